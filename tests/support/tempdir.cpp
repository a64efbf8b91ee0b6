/*
 * Gives a test its own books and keeps one store open on them. The constructor asks the
 * environment for the engine; afterwards the other methods go by whether server_ is set, so
 * openAnother and reopen reach the same books.
 */
#include "support/tempdir.h"

#include "database/move.h"
#include "database/password.h"
#include "support/pgserver.h"

#include <QDir>

#include <cstdlib>
#include <cstring>

namespace testing_support {

bool testsOnServer()
{
    // "server", or "server@" and the folder of the run's server.
    const char* engine = std::getenv("ARDENVO_TEST_ENGINE");
    // The word must end there or go on with "@": "server@/tmp/x" counts, "servers" does not, nor
    // does an unset variable.
    return engine && std::strncmp(engine, "server", 6) == 0 && (engine[6] == '\0' || engine[6] == '@');
}

TempData::TempData()
{
    db::password::setCost(db::password::Cost::Minimal);
    if (testsOnServer()) {
        server_ = std::make_unique<ServerDatabase>();
        db::move::createOnServer(server_->conninfo(), QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret"));
        store_ = db::Store::openServer(server_->conninfo());
        return;
    }
    db::Store::create(dir(), {QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret")});
    store_ = db::Store::open(dir());
}

TempData::~TempData()
{
    store_.reset(); // before its database is dropped
}

QString TempData::dir() const
{
    return QDir(tmp_.path()).filePath(QStringLiteral("database"));
}

QString TempData::conninfo() const
{
    return server_ ? server_->conninfo() : QString();
}

std::unique_ptr<db::Store> TempData::openAnother() const
{
    return server_ ? db::Store::openServer(server_->conninfo()) : db::Store::open(dir());
}

void TempData::reopen()
{
    // Closed first, so the two stores never overlap; references taken from store() earlier dangle.
    store_.reset();
    store_ = openAnother();
}

} // namespace testing_support
