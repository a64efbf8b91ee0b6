#pragma once
// Bare SQLite for the comparisons: a connection and statements through the C interface, each
// statement prepared once, with no layer in between. A row read is turned into the values the
// program works with (texts as QString, dates as QDate, numbers as integers), the least any
// caller of the engine does with what it finds.

#include "database/schema.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace bench::bare {

class Connection {
public:
    Connection(const QString& file, bool writable);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* handle() const { return db_; }
    void exec(const char* sql);

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(const Connection& c, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int i, std::string_view text);
    void bindBlob(int i, std::string_view bytes);
    void bind(int i, std::int64_t v);
    // SQLITE_ROW: true; SQLITE_DONE: false; anything else throws.
    bool step();
    void reset();
    sqlite3_stmt* get() const { return st_; }

    std::int64_t integer(int col) const;
    std::string_view text(int col) const;

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// rowid, then every field of the table, as the store's statements list them.
QString columns(const db::TableDef& t);
// Reads the columns of a row made with columns() (starting at `first`) and makes each one's value,
// folding them into a sum so that none of it can be left out.
std::uint64_t readRow(const Statement& st, const db::TableDef& t, int first = 0);

// The table and column names as SQL identifiers.
QString name(std::string_view identifier);

} // namespace bench::bare
