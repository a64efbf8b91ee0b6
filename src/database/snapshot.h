#pragma once
// A read-only connection holding one read transaction open: everything read through it is as
// the data stood when it was opened. Result sets keep theirs for as long as they live; the
// connection then goes back to its store's pool for the next query.

#include "database/collation.h"
#include "database/row.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace db {

// A read-only connection with its own collator for the comparison functions.
struct ReadConnection {
    explicit ReadConnection(const QString& dir);
    Collator collator;
    std::unique_ptr<SQLite::Database> db;
    std::map<std::string_view, std::unique_ptr<SQLite::Statement>> byRowid;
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
    explicit Snapshot(std::shared_ptr<ReadPool> pool);
    ~Snapshot();

    SQLite::Database& db() { return *conn_->db; }
    // The row with this rowid as of the snapshot (a null Row if there is none).
    Row readRow(const TableDef& t, qint64 rowid);

private:
    std::shared_ptr<ReadPool> pool_;
    std::unique_ptr<ReadConnection> conn_;
};

} // namespace db
