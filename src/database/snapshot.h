#pragma once
// A read-only connection holding one read transaction open: everything read through it is as
// the data stood when it was opened. Result sets keep theirs for as long as they live; the
// connection then goes back to its store's pool for the next query.

#include "database/collation.h"
#include "database/row.h"
#include "database/sql.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {

// A read-only connection with its own collator for the comparison functions. Its statements are
// prepared once and kept with it in the pool: preparing costs more than most searches do.
struct ReadConnection {
    explicit ReadConnection(const QString& dir);
    // A kept statement for this SQL text; the caller resets it when done.
    SQLite::Statement& cached(const QString& sqlText);
    Collator collator;
    std::unique_ptr<SQLite::Database> db;
    // Declared after db, so that they are finalized before it closes.
    std::map<std::pair<std::string_view, int>, std::unique_ptr<sql::RawStatement>> byRowid; // table, batch size
    std::unordered_map<QString, std::unique_ptr<SQLite::Statement>> bySql;
    // The statement of a select, found by a key of its table, condition shape and order, and
    // built the first time from what follows its column list (" FROM … WHERE … ORDER BY …").
    // Where an index gives the order it lists every column, so that the rows are read as the
    // search finds them; where the engine has to sort it lists the rowid alone, so that only
    // rowids are sorted, not whole rows.
    struct Select {
        std::unique_ptr<sql::RawStatement> statement;
        bool readsRows = false;
    };
    Select& select(const TableDef& t, const std::string& key, const std::function<QString()>& fromWhereOrder);
    std::unordered_map<std::string, Select> selects;
};

// The idle read connections of one store. It outlives the store while snapshots still use it.
class ReadPool {
public:
    explicit ReadPool(const QString& dir) : dir_(dir) {}
    std::unique_ptr<ReadConnection> take();
    void give(std::unique_ptr<ReadConnection> c);
    // Drops the idle connections and those given back later (the files are about to be replaced).
    void close();

private:
    QString dir_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<ReadConnection>> idle_;
    bool closed_ = false;
};

class Snapshot {
public:
    // With `pinNow` the read starts on both files at once; without, each file's read starts with
    // the first statement that reads it (a select's own statement pins its table's file, and
    // skipping the reads of the other saves a lock on each of them).
    explicit Snapshot(std::shared_ptr<ReadPool> pool, bool pinNow = true);
    ~Snapshot();

    SQLite::Database& db() { return *conn_->db; }
    ReadConnection::Select& select(const TableDef& t, const std::string& key, const std::function<QString()>& fromWhereOrder)
    {
        return conn_->select(t, key, fromWhereOrder);
    }
    // The row with this rowid as of the snapshot (a null Row if there is none).
    Row readRow(const TableDef& t, qint64 rowid);
    // The rows with these rowids, in their order, read a batch at a time (a null Row where
    // there is none).
    std::vector<Row> readRows(const TableDef& t, const qint64* rowids, size_t n);

private:
    std::shared_ptr<ReadPool> pool_;
    std::unique_ptr<ReadConnection> conn_;
};

} // namespace db
