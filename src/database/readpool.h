#pragma once
// Read-only connections on a data directory, kept in a pool: preparing a connection and its
// statements costs more than most searches do. A connection holds no transaction while it waits
// in the pool; a search takes one for as long as it reads, and gives it back.

#include "database/collation.h"
#include "database/heldvalues.h"
#include "database/row.h"
#include "database/sql.h"


#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {

// A read-only connection with its own collator for the comparison functions. It is used by one
// thread at a time.
struct ReadConnection {
    explicit ReadConnection(const sql::Location& where);
    // A kept statement for this SQL text; the caller resets it when done.
    engine::Statement& cached(const QString& sqlText);
    // A kept statement found by a key of the caller's, its text built only the first time.
    engine::Statement& cachedBy(const std::string& key, const std::function<QString()>& sqlText);
    // Runs a kept statement that returns no rows (BEGIN, COMMIT).
    void run(const QString& sqlText);

    // The rows with these rowids, in their order, read a batch at a time (a null Row where there
    // is none). Each batch is one statement; outside a transaction each is a read of its own.
    std::vector<Row> readRows(const TableDef& t, const qint64* rowids, size_t n);

    // The statement of a search, found by a key of its table, condition shape and order, and
    // built the first time from what follows its column list (" FROM … WHERE … ORDER BY …").
    // Where an index gives the order it lists every column, so that the rows are read as the
    // search finds them; where the engine has to sort it lists the rowid alone, so that only
    // rowids are sorted, not whole rows.
    struct Select {
        std::unique_ptr<engine::Statement> statement;
        bool readsRows = false;
    };
    Select& select(const TableDef& t, const std::string& key, const std::function<QString()>& fromWhereOrder);

    Collator collator;
    std::unique_ptr<engine::Connection> db;
    // How many of the temporary tables of passing values (m0, m1, …) the connection has made (on
    // the embedded engine; a server's are made where they are used).
    int valueTables = 0;
    // Declared after db, so that they are finalized before it closes.
    std::map<std::pair<std::string_view, int>, std::unique_ptr<engine::Statement>> byRowid; // table, batch size
    std::unordered_map<QString, std::unique_ptr<engine::Statement>> bySql;
    std::unordered_map<std::string, std::unique_ptr<engine::Statement>> byKey;
    std::unordered_map<std::string, Select> selects;
};

// The idle read connections of one store. It outlives the store while result sets still use it.
class ReadPool {
public:
    explicit ReadPool(sql::Location where) : where_(std::move(where)) {}
    std::unique_ptr<ReadConnection> take();
    void give(std::unique_ptr<ReadConnection> c);
    // Drops the idle connections and those given back later (the files are about to be replaced).
    void close();

    // The register's ticket numbers as the searches of every connection share them; read in the
    // background from now on where `prepare` is set.
    HeldValues& held(const TableDef& t, bool prepare = false);

private:
    sql::Location where_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<ReadConnection>> idle_;
    bool closed_ = false;
    // Last: they are gone (their background reads ended) before the connections.
    std::map<std::string_view, std::unique_ptr<HeldValues>> held_;
};

// A connection taken from a pool for one use and given back after it.
class PooledConnection {
public:
    explicit PooledConnection(std::shared_ptr<ReadPool> pool) : pool_(std::move(pool)), conn_(pool_->take()) {}
    ~PooledConnection();
    PooledConnection(const PooledConnection&) = delete;
    PooledConnection& operator=(const PooledConnection&) = delete;
    ReadConnection* operator->() { return conn_.get(); }
    ReadConnection& operator*() { return *conn_; }

private:
    std::shared_ptr<ReadPool> pool_;
    std::unique_ptr<ReadConnection> conn_;
};

} // namespace db
