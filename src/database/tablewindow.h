#pragma once
// Reads a live table in an order a window of rows at a time, for grids and lists that show a
// table itself rather than a result set: only the rows in view are read, so a table of a million
// rows opens and scrolls to its end at once.
//
// Rows are read by key, as the cursors step: a window next to one already read continues from
// that one's first or last row (`(key, rowid) > (?, ?) ... LIMIT n`), the first windows from the
// start and the last ones backwards from the end, so that reading a whole list costs each row
// once. Only a jump far from every row read skips rows, from the nearest one known.

#include "database/condition.h"
#include "database/row.h"
#include "database/store.h"

#include <QByteArray>

#include <map>
#include <string_view>
#include <vector>

namespace db {

class TableWindow {
public:
    // `order` is stored order or a keyed field of the table; `where` keeps only the rows that meet
    // it (every row by default).
    TableWindow(Store& store, std::string_view table, Order order = Order::stored(), Condition where = {});

    const TableDef& table() const { return *table_; }
    qint64 count();
    // Rows [first, first + n) in the order; fewer at the end of the table.
    std::vector<Row> rows(qint64 first, int n);
    // Reads the count and the rows again on the next call (after a change in the table). A whole
    // table that only grows at its end, in stored order, counts only the rows added past the last
    // one it counted, and the rows it has read keep their places.
    void invalidate();

private:
    // A row read: its place in the order, its sort key (empty in stored order) and rowid.
    struct Mark {
        QByteArray key;
        qint64 rowid = 0;
    };
    void remember(qint64 place, const Row& row, const QByteArray& key);

    Store* store_;
    const TableDef* table_;
    Order order_;
    Condition where_;
    bool growsAtEnd() const;

    qint64 count_ = 0;
    bool countKnown_ = false;
    qint64 lastRowid_ = 0;  // the greatest rowid counted, for a table that grows at its end
    bool tailToCount_ = false;
    std::map<qint64, Mark> marks_; // by place
};

} // namespace db
