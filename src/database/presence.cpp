#include "database/presence.h"

#include "database/error.h"

#include <QDir>
#include <QLockFile>
#include <QUuid>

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
    // Another copy: gone when its lock can be taken. Taking it also clears the stale file away.
    QLockFile other(lockPath(token));
    other.setStaleLockTime(0);
    if (!other.tryLock(0))
        return false;
    other.unlock();
    return true;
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
