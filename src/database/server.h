#pragma once
// A connection to a PostgreSQL server (libpq): statements with bound text parameters only, the
// engine's copy protocol for moving whole tables, and failures as the store's errors in the
// program's words. The connection string names host or socket, database and user; a password is
// never written in it (it would stand in the clear in settings and command lines): the server's
// own authentication or the user's password file (~/.pgpass) provides it.

#include "database/error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace db::server {

class Result {
public:
    explicit Result(pg_result* r);
    ~Result();
    Result(Result&&) noexcept;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QByteArray bytes(int row, int column) const; // the text form as the server sent it
    QString text(int row, int column) const;
    qint64 number(int row, int column) const;
    pg_result* raw() const { return r_; }

private:
    pg_result* r_;
};

class Connection {
public:
    // Throws db::Error: a connection string with a password in it, or a server that cannot be
    // reached or refuses the user.
    explicit Connection(const QString& conninfo);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    using Params = std::vector<std::optional<QByteArray>>; // text forms; nullopt is NULL
    Result exec(const QString& sql, const Params& params = {});
    // A statement prepared once under a name of the caller's, then run by it.
    void prepare(const QByteArray& name, const QString& sql, int params);
    Result execPrepared(const QByteArray& name, const Params& params = {});
    // COPY … FROM STDIN: `next` fills one chunk of rows in the copy's text form and returns false
    // when there are no more.
    void copyIn(const QString& copySql, const std::function<bool(QByteArray&)>& next);
    // COPY … TO STDOUT: every row, in the copy's text form, without its line end.
    void copyOut(const QString& copySql, const std::function<void(const char* row, int length)>& row);

    QString describe() const; // the server as the user named it, for messages
    pg_conn* raw() const { return c_; }
    // The failure of a statement (its result, or nullptr for the connection's) as the store's error.
    [[noreturn]] void fail(const QString& what, pg_result* r = nullptr) const;

private:
    void endCopy(const QString& copySql);
    pg_conn* c_ = nullptr;
    QString named_;
};

// A server's failure in the program's words: a lock not had or a conflict of desks is Busy (the
// user tries again), a full disk DiskFull, a lost connection Io.
db::Error errorOf(pg_conn* c, pg_result* r, const QString& server, const QString& what);

// The copy's text form of one value.
void appendText(QByteArray& out, const char* s, int n);
void appendBytes(QByteArray& out, const void* data, int n); // bytea: \\x followed by hex
// The copy's text form read back: fields of one row, each unescaped (nullopt: NULL).
std::vector<std::optional<QByteArray>> splitCopyRow(const char* row, int length);
// A bytea value in the server's hex text form, decoded.
QByteArray fromHexBytes(const QByteArray& text);

} // namespace db::server
