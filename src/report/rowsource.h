#pragma once
// The rows a report or an export runs over, read a block at a time: never all at once, never a
// row at a time. A report over a screen's result set prints exactly the rows that the screen's
// list shows, as they were when its query ran; an export of a live table reads it through the
// store's streaming read.

#include "database/resultset.h"
#include "database/row.h"
#include "database/rowstream.h"

#include <memory>
#include <optional>
#include <vector>

namespace db {
class Store;
}

namespace report {

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual const db::TableDef& table() const = 0;
    // Up to n rows from the place `first` (0-based) on, in the source's order; fewer at the end.
    // Throws db::Error when the rows cannot be read.
    virtual std::vector<db::Row> read(qint64 first, int n) = 0;
    // The number of rows, where it can be had without reading them (for a progress display).
    virtual std::optional<qint64> size() = 0;
};

// Rows read through a stream of blocks. Reading on from where the last read ended costs one
// block; reading from an earlier place starts the stream again.
class StreamedRows : public RowSource {
public:
    std::vector<db::Row> read(qint64 first, int n) override;

    static constexpr int kBlockRows = 2048;

protected:
    virtual std::unique_ptr<db::RowStream> startStream() = 0;
    std::optional<qint64> size_; // known once the stream has ended

private:
    void restart();

    std::unique_ptr<db::RowStream> stream_;
    std::vector<db::Row> block_; // the block read last
    qint64 blockFirst_ = 0;      // its place
};

// A screen's result set (`lindeping`): its rows as they were at the query. A register's set is
// read as a stream of its lines up to the last there was at the query; any other table's set
// (a copy of its own) by place.
class ResultRows : public StreamedRows {
public:
    explicit ResultRows(db::ResultSet rows);
    const db::TableDef& table() const override { return *table_; }
    std::vector<db::Row> read(qint64 first, int n) override;
    std::optional<qint64> size() override;

protected:
    std::unique_ptr<db::RowStream> startStream() override { return rows_.stream(kBlockRows); }

private:
    db::ResultSet rows_;
    const db::TableDef* table_;
};

// A selection of a live table through the store's streaming read.
class StreamRows : public StreamedRows {
public:
    StreamRows(db::Store& store, std::string_view table, db::Condition where, db::Order order);
    const db::TableDef& table() const override { return *table_; }
    std::optional<qint64> size() override;

protected:
    std::unique_ptr<db::RowStream> startStream() override;

private:
    db::Store& store_;
    const db::TableDef* table_;
    db::Condition where_;
    db::Order order_;
};

} // namespace report
