#pragma once
// `lindeping`: the read-only rows a screen's query found, as they were when it ran. Each screen
// holds its own; its next query replaces it. The rows are read as they are shown, not all at once,
// and the set is stepped through like a table, with a current row that a list and a detail page
// can share.

#include "database/row.h"

#include <memory>
#include <vector>

namespace db {

class Snapshot;

class ResultSet {
public:
    ResultSet(); // empty, of no table
    // `first`: the rows at the start of the set where the query read them already (any number).
    ResultSet(std::shared_ptr<Snapshot> snap, const TableDef& table, std::vector<qint64> rowids, std::vector<Row> first = {});
    ~ResultSet();
    ResultSet(const ResultSet&);
    ResultSet& operator=(const ResultSet&);
    ResultSet(ResultSet&&) noexcept;
    ResultSet& operator=(ResultSet&&) noexcept;

    const TableDef* table() const { return table_; }
    int count() const;
    bool isEmpty() const { return count() == 0; }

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
    bool onRow() const { return pos_ >= 0 && pos_ < count(); }
    bool eof() const { return pos_ >= count(); }
    bool bof() const { return pos_ < 0; }
    Row current() const { return onRow() ? rowAt(pos_) : Row(); }

private:
    std::shared_ptr<Snapshot> snap_;
    const TableDef* table_ = nullptr;
    std::shared_ptr<const std::vector<qint64>> rowids_; // shared by copies
    std::shared_ptr<const std::vector<Row>> first_ = std::make_shared<const std::vector<Row>>();
    int pos_ = -1;
};

} // namespace db
