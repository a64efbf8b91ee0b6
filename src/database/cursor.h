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
    // either state the opposite step comes back to the nearest row. A step from a row that has
    // been removed since it was read goes to that row's neighbour in the cursor's order: the
    // cursor keeps the key and rowid of its row, and steps from them.
    bool first();
    bool last();
    bool next();
    bool previous();
    // Makes the row with this rowid current, if it still exists; otherwise the cursor stays where
    // it was and false is returned.
    bool goTo(qint64 rowid);
    // Makes this row (read from the table earlier) current. When it has been removed since, the
    // cursor stands in its place, between its neighbours, and false is returned.
    bool goTo(const Row& row);

    bool onRow() const { return state_ == State::OnRow; }
    bool eof() const { return state_ == State::AfterLast; }
    bool bof() const { return state_ == State::BeforeFirst; }

    // The current row as read by the last step (a blank row of the table when not on a row).
    const Row& current() const { return onRow() ? row_ : blank_; }
    // Reads the current row again. False when it has been removed since: the cursor then stands
    // in its place, so that next() and previous() go on to its neighbours.
    bool refresh();

private:
    // Removed: the row the cursor stood on is gone; key_ and rowid_ still hold its place.
    enum class State { BeforeFirst, OnRow, Removed, AfterLast };
    // The statements of the cursor, one per kind of fetch.
    enum class Fetch { First, Last, Next, Previous, Seek, GoTo };
    static constexpr int kFetches = int(Fetch::GoTo) + 1;
    QString statementText(Fetch which) const;
    // Runs one fetch with the key (?1) and rowid (?2) it takes; on a row, reads it into row_,
    // key_ and rowid_ and returns true. Otherwise changes nothing.
    bool fetch(Fetch which, const QByteArray& key = {}, qint64 rowid = 0);
    void land(bool found, State otherwise);
    // The key of a row in the current order, as the table stores it.
    QByteArray keyOf(const Row& r) const;

    Store* store_;
    const TableDef* table_;
    std::string_view tag_;
    State state_ = State::BeforeFirst;
    Row row_;   // the row last read (kept while Removed, for the place it held)
    Row blank_; // what current() gives off a row
    QByteArray key_; // sort key of the current row in the tag order
    qint64 rowid_ = 0;
    struct Statements;
    std::unique_ptr<Statements> st_;
};

} // namespace db
