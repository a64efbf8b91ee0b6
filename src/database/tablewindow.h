#pragma once
// Reads a live table in an order a window of rows at a time, for grids and lists that show a
// table itself rather than a result set: only the rows in view are read, so a table of a million
// rows opens and scrolls to its end at once.

#include "database/row.h"
#include "database/store.h"

#include <string_view>
#include <vector>

namespace db {

class TableWindow {
public:
    // `order` is stored order or a keyed field of the table.
    TableWindow(Store& store, std::string_view table, Order order = Order::stored());

    const TableDef& table() const { return *table_; }
    qint64 count();
    // Rows [first, first + n) in the order; fewer at the end of the table.
    std::vector<Row> rows(qint64 first, int n);
    // Reads the count again on the next call (after a change in the table).
    void invalidate() { countKnown_ = false; }

private:
    Store* store_;
    const TableDef* table_;
    Order order_;
    qint64 count_ = 0;
    bool countKnown_ = false;
    // In stored order rowids without gaps map a place straight to its row.
    qint64 firstRowid_ = 0;
    bool dense_ = false;
};

} // namespace db
