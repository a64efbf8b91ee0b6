#include "support/tempdir.h"

#include "database/password.h"

#include <QDir>

namespace testing_support {

TempData::TempData()
{
    db::password::setCost(db::password::Cost::Minimal);
    db::Store::create(dir(), {QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret")});
    store_ = db::Store::open(dir());
}

QString TempData::dir() const
{
    return QDir(tmp_.path()).filePath(QStringLiteral("database"));
}

void TempData::reopen()
{
    store_.reset();
    store_ = db::Store::open(dir());
}

} // namespace testing_support
