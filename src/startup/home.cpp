#include "startup/home.h"

#include <QCoreApplication>
#include <QDir>

namespace app {

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

bool enterHomeFolder(const QString& folder)
{
    return QDir::setCurrent(folder);
}

QString dataDirectory()
{
    return QDir::current().absoluteFilePath(QStringLiteral("database"));
}

} // namespace app
