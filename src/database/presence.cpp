#include "database/presence.h"

#include "database/engine.h"
#include "database/error.h"
#include "database/server.h"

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

// The server's locks of the copies on one set of books: this first number ("ards"), and a number
// made from the copy's token.
constexpr qint64 kLockClass = 0x61726473;

qint64 lockOf(const QString& token)
{
    // The token's first 31 bits: it is random, and the server's lock number is a signed int4.
    return qint64(token.left(8).toULongLong(nullptr, 16) & 0x7fffffff);
}

// The copies' locks of this database's books only: the server's lock list holds every database's.
const QString kOurLocks = QStringLiteral("SELECT count(*) FROM pg_catalog.pg_locks WHERE locktype = 'advisory' AND classid = ?1 AND objsubid = 2 "
                                         "AND granted AND database = (SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database())");

// Whether a connection holds the lock of this token (the statement names nothing of the user's).
bool heldOnServer(engine::Connection& c, const QString& token, bool othersOnly)
{
    const QString& ours = kOurLocks;
    auto st = c.prepare(othersOnly ? ours + QStringLiteral(" AND pid <> pg_backend_pid()") : ours + QStringLiteral(" AND objid = ?2"));
    st->bind(1, kLockClass);
    if (!othersOnly)
        st->bind(2, lockOf(token));
    st->step();
    const bool held = st->int64(0) > 0;
    st->release();
    return held;
}

} // namespace

Presence::Presence(engine::Connection& server) : server_(&server), token_(QUuid::createUuid().toString(QUuid::Id128))
{
    auto lock = [this] {
        auto st = server_->prepare(QStringLiteral("SELECT pg_advisory_lock(CAST(?1 AS integer), CAST(?2 AS integer))"));
        st->bind(1, kLockClass);
        st->bind(2, lockOf(token_));
        st->step();
        st->release();
    };
    lock();
    // A connection made again is a new session of the server's, without the lock: taken again,
    // so that this copy's screens are not taken for gone.
    server.whenReconnected([this, lock] {
        backAt_ = std::chrono::steady_clock::now();
        lock();
    });
}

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
    if (server_) {
        // Let go of before the store's connection closes: a closed connection's session ends on
        // the server a moment later, and another desk asking at once would take this copy for
        // running still. Where the connection is lost, the lock has gone with it.
        try {
            auto st = server_->prepare(QStringLiteral("SELECT pg_advisory_unlock(CAST(?1 AS integer), CAST(?2 AS integer))"));
            st->bind(1, kLockClass);
            st->bind(2, lockOf(token_));
            st->step();
            st->release();
        } catch (const std::exception&) {
        }
        return;
    }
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
    if (server_) {
        if (heldOnServer(*server_, token, false))
            return false;
        // Every desk's lock went with the connection this copy has just made again (the server
        // restarted), and a desk takes it again only as it next reaches the server (at the latest
        // by the store's idle tick): until every desk running has had the time to, a lock not
        // held says nothing of its desk.
        return !(backAt_ && std::chrono::steady_clock::now() - *backAt_ < std::chrono::seconds(kBackAfterRestartSeconds));
    }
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

bool Presence::desksOn(server::Connection& server)
{
    QString q = kOurLocks;
    q.replace(QStringLiteral("?1"), QStringLiteral("$1"));
    return server.exec(q, {QByteArray::number(kLockClass)}).number(0, 0) > 0;
}

bool Presence::othersRunning()
{
    if (server_)
        return heldOnServer(*server_, token_, true);
    const QStringList locks = QDir(QDir(dir_).filePath(kFolder)).entryList({QStringLiteral("*.lock")}, QDir::Files);
    for (const QString& file : locks) {
        const QString token = file.chopped(5);
        if (token != token_ && !gone(token + QStringLiteral(":0")))
            return true;
    }
    return false;
}

} // namespace db
