// The embedded engine under the store: statements on SQLite's own interface, for reads that run
// for every row shown.

#include "database/engine.h"
#include "database/sql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

namespace db::engine {

std::int64_t Column::getInt64() const { return st_.int64(i_); }
// Stays valid as a C string because text() hands back a view of a NUL-terminated buffer, or of the
// literal "" when the column is NULL.
const char* Column::getText() const { return st_.text(i_).data(); }
int Column::getBytes() const { return int(st_.text(i_).size()); }
std::string Column::getString() const { return std::string(st_.text(i_)); }
QByteArray Column::getBlob() const { return st_.blob(i_); }
bool Column::isNull() const { return st_.isNull(i_); }

namespace {

// Members are initialised in declaration order, so raw_ must stay ahead of st_, which is the
// handle raw_ prepared.
class EmbeddedStatement final : public Statement {
public:
    EmbeddedStatement(sqlite3* db, const QString& sqlText) : db_(db), raw_(db, sqlText), st_(raw_.get()) {}

    // SQLite refuses a bind on a statement that has been stepped and not yet reset; check() turns
    // that into an exception.
    void bind(int i, std::int64_t v) override { check(sqlite3_bind_int64(st_, i, v)); }
    void bind(int i, std::string_view s) override { check(sqlite3_bind_text(st_, i, s.data(), int(s.size()), SQLITE_TRANSIENT)); }
    // A null pointer would make SQLite bind NULL, so "" stands in for it and an empty blob stays a
    // blob of length 0.
    void bind(int i, const void* p, int n) override { check(sqlite3_bind_blob(st_, i, p ? p : "", n, SQLITE_TRANSIENT)); }
    void bindNull(int i) override { check(sqlite3_bind_null(st_, i)); }
    void bindInPlace(int i, std::string_view s) override { check(sqlite3_bind_text(st_, i, s.data(), int(s.size()), SQLITE_STATIC)); }
    void bindBlobInPlace(int i, const void* p, int n) override { check(sqlite3_bind_blob(st_, i, p ? p : "", n, SQLITE_STATIC)); }

    bool step() override { return raw_.step(); }
    int exec() override
    {
        while (step()) {
        }
        // Rows are stepped past unread. The count is the connection's, from its latest INSERT,
        // UPDATE or DELETE, so after a BEGIN or a SELECT it still shows the earlier write.
        return sqlite3_changes(db_);
    }
    void reset() noexcept override { raw_.reset(); }
    void clearBindings() noexcept override { sqlite3_clear_bindings(st_); }

    bool isNull(int c) const override { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
    std::int64_t int64(int c) const override { return sqlite3_column_int64(st_, c); }
    std::string_view text(int c) const override
    {
        // The text first: asking for it settles the form whose length is then asked for.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
        // The length is in UTF-8 bytes, not characters: "é" gives 2.
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(st_, c))) : std::string_view("", 0);
    }
    QByteArray blob(int c) const override
    {
        const void* p = sqlite3_column_blob(st_, c);
        // The bytes are copied, so the result outlives the next step. SQLite gives a null pointer
        // for an empty blob as well as for NULL; both come back empty, and only isNull() tells
        // them apart.
        return QByteArray(static_cast<const char*>(p), p ? sqlite3_column_bytes(st_, c) : 0);
    }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw SQLite::Exception(db_, rc);
    }
    sqlite3* db_;
    sql::RawStatement raw_;
    sqlite3_stmt* st_;
};

class EmbeddedConnection final : public Connection {
public:
    explicit EmbeddedConnection(std::unique_ptr<SQLite::Database> db) : db_(std::move(db)) {}
    // The kept statements go before db_, since SQLite will not close a connection that still has
    // statements.
    ~EmbeddedConnection() override
    {
        begin_.reset();
        beginRead_.reset();
    }
    Kind kind() const override { return Kind::Embedded; }
    std::unique_ptr<Statement> prepare(const QString& sqlText) override
    {
        return std::make_unique<EmbeddedStatement>(db_->getHandle(), sqlText);
    }
    int exec(const QString& sqlText) override { return db_->exec(sqlText.toStdString()); }
    // Autocommit is off exactly while a transaction is open.
    bool inTransaction() override { return sqlite3_get_autocommit(db_->getHandle()) == 0; }
    void beginWrite() override
    {
        if (!begin_)
            begin_ = prepare(QStringLiteral("BEGIN IMMEDIATE"));
        // Resets the kept statement even when exec() throws, for instance on a busy lock, so the
        // next call can run it again.
        ReleaseAfter release{*begin_};
        begin_->exec();
    }
    void beginRead() override
    {
        if (!beginRead_)
            beginRead_ = prepare(QStringLiteral("BEGIN"));
        // A plain BEGIN is deferred: the snapshot is fixed by the first read after it, not here.
        ReleaseAfter release{*beginRead_};
        beginRead_->exec();
    }
    void interrupt() noexcept override { sqlite3_interrupt(db_->getHandle()); }
    bool fitForReuse() noexcept override
    {
        // An open transaction is rolled back; if that fails, the connection is reported unfit.
        if (!inTransaction())
            return true;
        try {
            db_->exec("ROLLBACK");
            return true;
        } catch (...) {
            return false;
        }
    }
    void setLockWait(int ms) override { sqlite3_busy_timeout(db_->getHandle(), ms); }
    SQLite::Database* embedded() override { return db_.get(); }
    // Both are prepared again by the next beginWrite() or beginRead().
    void dropOwnStatements() override
    {
        begin_.reset();
        beginRead_.reset();
    }
    // Counts begin_ and beginRead_ too, so once either exists this is true until
    // dropOwnStatements() runs.
    bool statementsAlive() override { return sqlite3_next_stmt(db_->getHandle(), nullptr) != nullptr; }

private:
    std::unique_ptr<SQLite::Database> db_;
    std::unique_ptr<Statement> begin_, beginRead_; // before db_ closes
};

} // namespace

std::unique_ptr<Connection> embedded(std::unique_ptr<SQLite::Database> db)
{
    return std::make_unique<EmbeddedConnection>(std::move(db));
}

} // namespace db::engine
