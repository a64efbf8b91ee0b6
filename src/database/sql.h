#pragma once
// The store's own SQL helpers: quoting of schema names, binding and reading values, and
// opening a connection on a data directory. Nothing outside src/database uses this.

#include "database/condition.h"
#include "database/engine.h"
#include "database/row.h"
#include "database/schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

struct Order;
class Collator;

namespace sql {

QString quoted(std::string_view name);
QString quoted(const QString& name);
// "main"."tabkc" or "infodb"."tabbdwdy".
const QString& qualified(const TableDef& t);
// rowid, then every field in order.
const QString& columns(const TableDef& t);
// ORDER BY clause for an order, stored order breaking ties.
QString orderBy(const TableDef& t, const Order& o, bool descending = false);

inline std::string utf8(const QString& s) { return s.toStdString(); }

// A statement on the engine's own interface, for reads that run for every row shown. Errors are
// thrown as SQLite::Exception, like those of the statements above.
class RawStatement {
public:
    RawStatement(sqlite3* db, const QString& sqlText);
    ~RawStatement();
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;
    sqlite3_stmt* get() const { return st_; }
    bool step(); // true on a row, false when done
    void reset() noexcept;
    // Resets the statement and lets go of the values bound to it (they are bound in place).
    void release() noexcept;

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// Whether the engine's plan for this query sorts its rows itself (no index gives their order).
bool planSorts(SQLite::Database& db, const QString& sqlText);
// On a server: taken to sort (see sql.cpp).
bool planSorts(engine::Connection& c, const QString& sqlText);

// Reads rowid and the fields from a row of a statement made with columns().
Row readRow(engine::Statement& st, const TableDef& t);

// The same for the rows of one statement in turn: a text a column repeats from the row before (a
// ticket's number, supplier and operator on each of its lines, a unit on most) is that row's
// text, shared, not decoded and allocated again.
class RowReader {
public:
    explicit RowReader(const TableDef& t);
    Row read(engine::Statement& st);

private:
    struct Last {
        std::string bytes;
        QString text;
        bool set = false;
    };
    const TableDef* t_;
    std::vector<Last> last_;
};

// Binds a field value as the store writes it: text cut to width without trailing blanks (or
// refused with Error TooLong for a field that must fit), numbers as hundredths (refused with
// Error Overflow past what a number field stores), dates as YYYY-MM-DD, logicals as 0 or 1.
void bindValue(engine::Statement& st, int index, const FieldDef& f, const Value& v);
void bindValue(SQLite::Statement& st, int index, const FieldDef& f, const Value& v);
// Binds the sort key of a keyed field's text as the field stores it.
void bindSortKey(engine::Statement& st, int index, const FieldDef& f, const QString& text, const Collator& c);
void bindBound(engine::Statement& st, int index, const Condition::Bound& b);
// Binds the values of a compiled condition starting at index; returns the next free index.
int bindAll(engine::Statement& st, int index, const std::vector<Condition::Bound>& binds);
// The same in place, without copies: `binds` must outlive the statement's run (see release()).
int bindAllInPlace(engine::Statement& st, int index, const std::vector<Condition::Bound>& binds);

// Opens a connection on the data directory, with infodb attached, the comparison functions
// registered and the store's settings applied.
std::unique_ptr<SQLite::Database> open(const QString& dir, bool readOnly, const Collator* c);

// Where the books are: a data directory, or a server's database (its connection string).
struct Location {
    QString dir;
    QString server;
    bool onServer() const { return !server.isEmpty(); }
};
// A connection of the store's on them (a reader's on a data directory is read-only).
std::unique_ptr<engine::Connection> connect(const Location& where, bool readOnly, const Collator* c);

} // namespace sql
} // namespace db
