#pragma once
// The running copies of the program on one data directory, and the screens in each that stage
// ticket lines. Each open store is one copy: it has a random token and holds a lock file of its own,
// `.sessions/<token>.lock` in the data directory, for as long as it is open. A screen that stages
// lines enlists with its copy and is named "<token>:<serial>". A screen is gone when it has been
// closed (its serial no longer enlisted in its copy) or when its copy is no longer running (its lock
// file can be taken: the copy closed its store, or it was killed and the lock it left is stale).

#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QLockFile;

namespace db {

namespace engine {
class Connection;
}
namespace server {
class Connection;
}

class Presence {
public:
    // Takes this copy's lock in `dir`. Throws Error Io when the lock file cannot be made.
    explicit Presence(const QString& dir);
    // On a server: the copy's token is a lock of the connection's own, which the server drops
    // when the connection ends (closed, or the desk gone), held by the store's connection.
    explicit Presence(engine::Connection& server);
    ~Presence();
    Presence(const Presence&) = delete;
    Presence& operator=(const Presence&) = delete;

    const QString& token() const { return token_; }

    // A new screen of this copy; its name.
    QString enlist();
    void release(const QString& name);

    // Whether the screen of that name is gone. A name of no known form (a line staged without
    // one) belongs to nobody and counts as gone. On a server, no other desk counts as gone for
    // kBackAfterRestartSeconds after this copy's connection was made again (the server
    // restarted): a restart drops every desk's lock, and a desk still running takes it again with
    // its next statement, at the latest with the store's idle tick (Store::checkpoint).
    bool gone(const QString& name);
    static constexpr int kBackAfterRestartSeconds = 90;

    // Whether another running copy of the program has the data directory open.
    bool othersRunning();
    // Whether any copy of the program has the books of this server's database open (asked by a
    // command that opens no books of its own).
    static bool desksOn(server::Connection& server);

private:
    QString lockPath(const QString& token) const;

    QString dir_;
    engine::Connection* server_ = nullptr;
    QString token_;
    std::unique_ptr<QLockFile> lock_;
    qint64 nextSerial_ = 1;
    std::set<qint64> live_;
    std::optional<std::chrono::steady_clock::time_point> backAt_; // when the server's connection was last made again
};

} // namespace db
