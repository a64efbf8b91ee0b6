#include "database/presence.h"

#include "database/error.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace db {

namespace {

const QString kFolder = QStringLiteral(".sessions");

} // namespace

Presence::Presence(const QString& dir) : dir_(dir), token_(QUuid::createUuid().toString(QUuid::Id128))
{
    QDir(dir_).mkpath(kFolder);
    lock_ = std::make_unique<QLockFile>(lockPath(token_));
    // Held for as long as the store is open, however long that is: never stale by age, only when
    // the process that holds it is no longer running.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0))
        throw Error(Error::Kind::Io, QStringLiteral("无法在数据目录 %1 中建立本程序的锁文件，数据目录可能不可写。")
                                         .arg(QDir::toNativeSeparators(dir_)));
}

Presence::~Presence()
{
    lock_->unlock();
    // The folder goes with the last copy that closes (it stays while another holds a lock in it).
    QDir(dir_).rmdir(kFolder);
}

QString Presence::lockPath(const QString& token) const
{
    return QDir(dir_).filePath(kFolder + u'/' + token + QStringLiteral(".lock"));
}

QString Presence::enlist()
{
    const qint64 serial = nextSerial_++;
    live_.insert(serial);
    return token_ + u':' + QString::number(serial);
}

void Presence::release(const QString& name)
{
    const qsizetype colon = name.lastIndexOf(u':');
    if (colon > 0 && name.left(colon) == token_)
        live_.erase(name.mid(colon + 1).toLongLong());
}

bool Presence::gone(const QString& name)
{
    const qsizetype colon = name.lastIndexOf(u':');
    if (colon <= 0)
        return true;
    const QString token = name.left(colon);
    if (token == token_) {
        bool ok = false;
        const qint64 serial = name.mid(colon + 1).toLongLong(&ok);
        return !ok || !live_.count(serial);
    }
    // A token is only ever made of letters and digits; anything else names no lock file.
    for (QChar c : token)
        if (!c.isLetterOrNumber())
            return true;
    // Another copy: running while it holds its lock file locked (the lock the system drops with
    // the process, whatever becomes of its number). Asking by the number written in the file
    // would take a later process of the same name under a reused number for the copy itself.
    const QByteArray path = QFile::encodeName(lockPath(token));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0; // any failure: taken for running
    if (!held)
        ::unlink(path.constData()); // the file of a copy that is gone, cleared away under its lock
    ::close(fd);
    return !held;
}

bool Presence::othersRunning()
{
    const QStringList locks = QDir(QDir(dir_).filePath(kFolder)).entryList({QStringLiteral("*.lock")}, QDir::Files);
    for (const QString& file : locks) {
        const QString token = file.chopped(5);
        if (token != token_ && !gone(token + QStringLiteral(":0")))
            return true;
    }
    return false;
}

} // namespace db
