#pragma once
// Creating a fresh data directory and checking an existing one against the schema.

#include <QString>

namespace SQLite {
class Database;
}

namespace db {

struct FirstOperator;
struct TableDef;

namespace datadir {

bool exists(const QString& dir);
// Throws Error naming the file, table or field that is missing or wrong; changes nothing.
void check(const QString& dir);
// Throws Error Exists when a data directory is there already.
void create(const QString& dir, const FirstOperator& admin);
// Sort keys depend on the collation rules of the ICU in use; after an ICU upgrade they are
// computed again so that every order stays right.
void refreshSortKeys(SQLite::Database& conn);

// The statements that create a table and its indexes.
QStringList ddl(const TableDef& t);

// The settlement methods a fresh data directory comes with.
QStringList defaultSettlementMethods();

} // namespace datadir
} // namespace db
