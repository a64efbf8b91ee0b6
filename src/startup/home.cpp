#include "startup/home.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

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

QString placeSettingsFile()
{
    return QDir::current().absoluteFilePath(QStringLiteral("ardenvo.ini"));
}

QString booksPlace()
{
    // A shop with one desk has no such file: the data directory is the default.
    const QSettings settings(placeSettingsFile(), QSettings::IniFormat);
    const QString server = settings.value(QStringLiteral("books/server")).toString().trimmed();
    return server.isEmpty() ? dataDirectory() : server;
}

} // namespace app
