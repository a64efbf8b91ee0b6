#pragma once
// Reads a selection of a table whole, a block of rows at a time, for reports and exports that go
// through every line of a register. Each block is one statement of its own that starts after the
// last row of the block before (by key), so nothing is held between blocks: the reader may take
// its time, other screens save tickets meanwhile, the log is reset as usual. A register is read as
// it stood when the stream began (its rows only ever grow at the end, so lines saved later are
// left out); any other table as it stands when each block is read.

#include "database/condition.h"
#include "database/row.h"
#include "database/store.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

namespace db {

class ReadPool;

class RowStream {
public:
    RowStream(Store& store, std::string_view table, const Condition& where, Order order, int blockRows = 1024);
    // The same on a pool of read connections, a register bounded to its lines up to `lastRowid`
    // (a result set read again as a stream: its lines, none saved after its search).
    RowStream(std::shared_ptr<ReadPool> pool, const TableDef& table, const Condition& where, Order order, int blockRows,
              std::optional<qint64> lastRowid);
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    const TableDef& table() const { return *table_; }
    // The next block of rows in the order; empty at the end. Throws db::Error when it cannot be read.
    std::vector<Row> next();
    bool atEnd() const { return done_; }

private:
    struct Reader; // the connection the stream reads on (holding no transaction), its statements

    const TableDef* table_;
    Order order_;
    int blockRows_;
    std::unique_ptr<Reader> reader_;
    bool started_ = false;
    bool done_ = false;
    QByteArray key_;                   // sort key and rowid of the last row read
    qint64 rowid_ = 0;
};

} // namespace db
