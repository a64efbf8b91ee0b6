#include "startup/datadirectory.h"

#include "form/msgbox.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace app {

namespace {
const QString kTitle = QStringLiteral("系统启动");

void report(const db::Error& e)
{
    msgbox::stop(nullptr, kTitle, e.message() + QStringLiteral("\n\n程序无法继续运行，即将退出。"));
}

// The side files SQLite keeps beside a data file in write-ahead mode.
QStringList sideFiles(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*-wal"), QStringLiteral("*-shm")}, QDir::Files | QDir::Hidden);
}

// Checking a directory opens its files read-only, and SQLite then leaves an empty log and its
// index beside a file in write-ahead mode. Those that the check made are taken away again, so
// that a refused directory is left exactly as it was found.
void removeSideFilesMadeSince(const QString& dir, const QStringList& before)
{
    const QSet<QString> had(before.begin(), before.end());
    const QDir d(dir);
    for (const QString& f : sideFiles(dir)) {
        if (had.contains(f))
            continue;
        if (f.endsWith(QStringLiteral("-wal")) && QFileInfo(d.filePath(f)).size() != 0)
            continue; // never a log that holds anything
        QFile::remove(d.filePath(f));
    }
}
} // namespace

std::unique_ptr<db::Store> openDataDirectory(const QString& dir, const AskFirstOperator& ask)
{
    try {
        if (!db::Store::exists(dir)) {
            const std::optional<db::FirstOperator> admin = ask();
            if (!admin)
                return nullptr;
            db::Store::create(dir, *admin);
        }
    } catch (const db::Error& e) {
        report(e);
        return nullptr;
    }
    const QStringList before = sideFiles(dir);
    try {
        return db::Store::open(dir);
    } catch (const db::Error& e) {
        removeSideFilesMadeSince(dir, before);
        report(e);
        return nullptr;
    }
}

} // namespace app
