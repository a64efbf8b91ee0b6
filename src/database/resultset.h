#pragma once
// `lindeping`: the read-only rows a screen's query found, as they were when it ran. Each screen
// holds its own; its next query replaces it. The set is stepped through like a table, with a
// current row that a list and a detail page can share.
//
// A result set holds no transaction while its screen sits idle, so that it never keeps the log
// from being reset nor removed rows readable in the files. The rows stay as they were found all
// the same: a register only ever gains rows, so its lines are read again by rowid when they are
// shown; the rows of any other table are copied, when there are more than a screenful, into a
// private temporary table of the set's own. The first screenful comes with the search; the rest
// of a large set is gathered in the background, and reading past what is gathered waits for it.

#include "database/condition.h"
#include "database/error.h"
#include "database/row.h"

#include <memory>
#include <optional>
#include <vector>

namespace db {

class Collator;
class ReadPool;
class RowStream;
struct Order;

class ResultSet {
public:
    ResultSet(); // empty, of no table
    ~ResultSet();
    ResultSet(const ResultSet&);
    ResultSet& operator=(const ResultSet&);
    ResultSet(ResultSet&&) noexcept;
    ResultSet& operator=(ResultSet&&) noexcept;

    // Runs a search. Throws db::Error when it cannot be read.
    static ResultSet search(std::shared_ptr<ReadPool> pool, const Collator& collator, const TableDef& table,
                            const Condition& where, const Order& order);

    const TableDef* table() const;
    // The number of rows; waits until the whole set is gathered (throws failure(), where it ended
    // early).
    int count() const;
    bool isEmpty() const { return available() == 0 && count() == 0; }
    // The rows gathered so far (never waits), and whether that is all of them.
    int available() const;
    bool complete() const;
    // The failure that ended the gathering before the set's end (the connection to the server
    // lost, the data file unreadable): the rows gathered are then not the whole set, and count()
    // throws it rather than give their number for the set's.
    std::optional<Error> failure() const;

    // The row at a place, 0-based; a null Row out of range.
    Row rowAt(int index) const;
    std::vector<Row> rowsAt(int first, int n) const;

    // The current row: -1 before the first, count() past the last. A new set starts on its first
    // row (past the end when it is empty).
    int position() const { return pos_; }
    void setPosition(int index);
    bool first();
    bool last();
    bool next();     // false past the last row (eof)
    bool previous(); // false before the first row (bof)
    bool onRow() const { return pos_ >= 0 && has(pos_); }
    bool eof() const { return pos_ >= 0 && !has(pos_); }
    bool bof() const { return pos_ < 0; }
    Row current() const { return onRow() ? rowAt(pos_) : Row(); }

    // A register's set read whole as a stream of blocks, in its order (reports and exports): the
    // same lines, read at the speed of one statement. Waits until the set is gathered; nullptr
    // for a set that is not a register's (its copy is read by place at that speed already).
    std::unique_ptr<RowStream> stream(int blockRows = 1024) const;

    struct Rows; // the shared rows of a set and its copies

private:
    explicit ResultSet(std::shared_ptr<Rows> rows);
    // Whether the set has a row at this place (waits only as far as needed to know).
    bool has(int index) const;
    // Reads the last row of a large register set ahead of its gathering.
    void readTail() const;

    std::shared_ptr<Rows> rows_;
    int pos_ = -1;
};

} // namespace db
