#pragma once
// A read-only connection holding one read transaction open: everything read through it is as
// the data stood when it was opened. Result sets keep theirs for as long as they live.

#include "database/collation.h"
#include "database/row.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>
#include <memory>
#include <string_view>

namespace db {

class Snapshot {
public:
    explicit Snapshot(const QString& dir);
    ~Snapshot();

    SQLite::Database& db() { return *db_; }
    // The row with this rowid as of the snapshot (a null Row if there is none).
    Row readRow(const TableDef& t, qint64 rowid);

private:
    Collator collator_;
    std::unique_ptr<SQLite::Database> db_;
    std::map<std::string_view, std::unique_ptr<SQLite::Statement>> byRowid_;
};

} // namespace db
