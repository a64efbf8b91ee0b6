#pragma once
// A screen's own place in a table: an order (stored order or an index tag) and a current row.
// Steps and seeks go by key, so they cost the same on ten rows as on ten million, and nothing is
// read that is not asked for.

#include "database/row.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <string_view>

namespace db {

class Store;

class Cursor {
public:
    Cursor(Store& store, std::string_view table);
    ~Cursor();
    Cursor(Cursor&&) noexcept;
    Cursor& operator=(Cursor&&) = delete;

    const TableDef& table() const { return *table_; }

    // Stored order (an empty tag) or one of the table's tags. The current row stays current.
    void setOrder(std::string_view tag = {});
    std::string_view order() const { return tag_; }

    // Finds the row whose key equals `key` in the current tag order (trailing blanks
    // disregarded). When none has it: reports false and leaves the cursor on the row that would
    // follow the key in that order, or past the last row.
    bool seek(const QString& key);

    // Each returns whether the cursor is now on a row. next() past the last row leaves the cursor
    // past the end (eof), previous() before the first leaves it before the start (bof); from
    // either state the opposite step comes back to the nearest row.
    bool first();
    bool last();
    bool next();
    bool previous();
    // Makes the row with this rowid current, if it still exists.
    bool goTo(qint64 rowid);

    bool onRow() const { return state_ == State::OnRow; }
    bool eof() const { return state_ == State::AfterLast; }
    bool bof() const { return state_ == State::BeforeFirst; }

    // The current row as read by the last step (a blank row of the table when not on a row).
    const Row& current() const { return row_; }
    // Reads the current row again; false (and past the end) when it has been removed since.
    bool refresh();

private:
    enum class State { BeforeFirst, OnRow, AfterLast };
    bool fetch(const char* which, bool bindKey, const QByteArray& key = {});
    void land(bool found, State otherwise);

    Store* store_;
    const TableDef* table_;
    std::string_view tag_;
    State state_ = State::BeforeFirst;
    Row row_;
    QByteArray key_; // sort key of the current row in the tag order
    struct Statements;
    std::unique_ptr<Statements> st_;
};

} // namespace db
