#pragma once
// What the store asks of the engine that holds the books: the embedded one (two SQLite files in
// a data directory) or a PostgreSQL server. Statements are written once, in the embedded
// engine's SQL; a server connection reads them in its own dialect (see engine_server.cpp), and
// the server's database carries the few functions and the collation they name. The calls are
// named as the embedded engine's own wrapper names them, so that the store reads the same over
// both. Nothing outside src/database uses this.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace SQLite {
class Database;
}

namespace db::engine {

class Statement;

// One column of the row a statement stands on.
class Column {
public:
    Column(const Statement& st, int index) : st_(st), i_(index) {}
    std::int64_t getInt64() const;
    // NUL-terminated; "" for NULL. Valid until the statement steps again.
    const char* getText() const;
    int getBytes() const;
    std::string getString() const;
    QByteArray getBlob() const;
    bool isNull() const;

private:
    const Statement& st_;
    int i_;
};

class Statement {
public:
    virtual ~Statement() = default;
    // Values are numbered from 1. Texts and blobs are copied, except by the InPlace forms, whose
    // bytes must stay until the statement is reset.
    virtual void bind(int i, std::int64_t v) = 0;
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, std::int64_t> && !std::is_same_v<I, bool>)
    void bind(int i, I v)
    {
        bind(i, std::int64_t(v));
    }
    virtual void bind(int i, std::string_view utf8) = 0;
    void bind(int i, const std::string& utf8) { bind(i, std::string_view(utf8)); }
    void bind(int i, const char* utf8) { bind(i, std::string_view(utf8)); }
    virtual void bind(int i, const void* blob, int n) = 0;
    virtual void bindNull(int i) = 0;
    virtual void bindInPlace(int i, std::string_view utf8) { bind(i, utf8); }
    virtual void bindBlobInPlace(int i, const void* blob, int n) { bind(i, blob, n); }

    // The next row: true on one, false when there are no more.
    virtual bool step() = 0;
    bool executeStep() { return step(); }
    // Runs the statement to its end; the number of rows it changed.
    virtual int exec() = 0;
    // Runs a statement whose outcome is not wanted at once (it reads nothing, its count is not
    // asked). Inside a writing transaction a server sends it with the statements that follow and
    // answers it with the next one the program waits for (which reports its failure, and the
    // transaction's end does at the latest); otherwise it is exec.
    virtual void execLater() { exec(); }
    // The statement's rows are few (a screenful, a batch asked by rowid): a server sends them all
    // in one answer, where a read that may be long comes a row at a time.
    virtual void fewRows() {}
    // Ready to run again, with the same values; clearBindings lets them go.
    virtual void reset() noexcept = 0;
    virtual void clearBindings() noexcept = 0;
    void release() noexcept
    {
        reset();
        clearBindings();
    }

    virtual bool isNull(int c) const = 0;
    virtual std::int64_t int64(int c) const = 0;
    virtual std::string_view text(int c) const = 0; // valid until the next step
    virtual QByteArray blob(int c) const = 0;
    Column getColumn(int c) const { return Column(*this, c); }
};

// Resets a statement when a use of it ends, so that no read stays open on the connection.
struct ReleaseAfter {
    Statement& st;
    ~ReleaseAfter() { st.release(); }
};

enum class Kind { Embedded, Server };

class Connection {
public:
    virtual ~Connection() = default;
    virtual Kind kind() const = 0;
    // Failures of the embedded engine are thrown as SQLite::Exception, a server's as db::Error.
    virtual std::unique_ptr<Statement> prepare(const QString& sqlText) = 0;
    // One or more statements that bind nothing; the rows the last one changed.
    virtual int exec(const QString& sqlText) = 0;
    virtual bool inTransaction() = 0;
    // Begins a transaction that writes, holding the books' write lock from its start (another
    // writer waits for it as long as setLockWait says, then is told Busy).
    virtual void beginWrite() = 0;
    // Begins a transaction that only reads, every statement of it the data of one moment. A server
    // sends it with the transaction's first statement, answered in that statement's round trip
    // (which must then be one of few rows).
    virtual void beginRead() = 0;
    // How the rest of the read transaction's statements are planned (a server's; undone with the
    // transaction, sent with the next statement). For their values each time: a search whose best
    // index depends on them (a name and a year), where a server, after five runs of a statement,
    // may settle on a plan made for no values in particular, which for a year of dates read five
    // times as long. Once for any values: a walk of the order's index over a stretch of it, the
    // same plan whatever the stretch's ends, which a server would otherwise plan anew each time
    // and take longer to plan than to run. Walking the order: for their values, and by a walk of
    // the index that holds the statement's order where there is one, never a sort of every row
    // that passes (a report's next block: the server sorted what was left of a year for each).
    // Outside a transaction, nothing.
    enum class Planning { ForTheirValues, OnceForAny, WalkingTheOrder };
    virtual void plan(Planning how) { (void)how; }
    // Stops the statement running on the connection, from another thread.
    virtual void interrupt() noexcept = 0;
    // Whether the connection can be used again after what it last ran (a pool asks before it keeps
    // it). It ends a transaction left open; a server's is not fit once lost, and after
    // interrupt() it first spends the cancel, which could otherwise stop the next statement sent.
    virtual bool fitForReuse() noexcept { return true; }
    // How long a write waits for another's lock before it is reported busy.
    virtual void setLockWait(int ms) = 0;
    // Runs f whenever the connection has been made again after it was lost (a server restarted):
    // what the connection held for the program (its locks) is to be taken again.
    virtual void whenReconnected(std::function<void()> f) { (void)f; }
    // Whether any statement made on the connection is still there (a screen's cursor).
    virtual bool statementsAlive() = 0;
    // Lets go of the statements the connection keeps for itself (before its files are replaced).
    virtual void dropOwnStatements() {}
    // The embedded engine's own connection; nullptr on a server.
    virtual SQLite::Database* embedded() { return nullptr; }
};

// How many round trips to servers the calling thread has made so far on the program's connections
// (every statement sent and waited for, every preparation, every connection made again), for the
// benchmarks and tests that count them: a search's gathering in the background, which no screen
// waits for, is its own thread's.
qint64 serverRoundTrips();

// Wraps an open connection of the embedded engine.
std::unique_ptr<Connection> embedded(std::unique_ptr<SQLite::Database> db);
// Connects to a server's books (a connection string without a password). Throws db::Error.
std::unique_ptr<Connection> server(const QString& conninfo);

// The embedded engine's statement text in a server's dialect: values numbered $1, $2, … and the
// few words the two say differently. A server takes only the values a statement names, so they
// are numbered anew in order; `places`, where given, tells each value of the embedded text
// (from 1) its number there, 0 for one the text does not name.
std::string serverDialect(const QString& sqlText, std::vector<int>* places = nullptr);

} // namespace db::engine
