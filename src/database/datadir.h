#pragma once
// Creating a fresh data directory and checking an existing one against the schema.

#include "database/schema.h"

#include <QString>

#include <functional>
#include <memory>

namespace SQLite {
class Database;
}

namespace db {

struct FirstOperator;
struct TableDef;

namespace datadir {

// Each file's own table of the store's facts about it (its identity, the collation of its sort
// keys, the removals of register lines), as key and value.
inline constexpr const char* kMetaTable = "_ardenvo";

// Whether dir holds a data directory (either of its files), and not merely what an interrupted
// creation left.
bool exists(const QString& dir);
// Each file's whole schema must be the declared one, and a log beside a file must be its own
// and pass the engine's check with it. Throws Error naming the file and what is missing, wrong
// or foreign; writes nothing.
void check(const QString& dir);
// One file as check() checks each: `path` must be a whole file of the kind `c` (the restore checks
// the files it would bring in with this, where they stand and again as copied).
void checkFile(const QString& path, Container c);
// The checks of checkFile() on a file already opened (by openChecked()): a file of this program and
// version, holding exactly the declared schema and its identity. Throws Error naming `file`.
void checkOpened(SQLite::Database& conn, Container c, const QString& file);
// A file that checkFile() passed, read-only as it read it: with the log beside it when there is
// one, and without writing a byte or making a file beside it.
std::unique_ptr<SQLite::Database> openChecked(const QString& path);
// All or nothing: builds both files in a folder beside dir and renames it into place, owner-only.
// Clears what an interrupted creation left first. Throws Error Exists when a data directory is
// there already, DiskFull when the disk is full (leaving nothing behind).
void create(const QString& dir, const FirstOperator& admin);

// Creates a data directory as `create` does (whole or not at all), its files filled by `fill`
// after the schema and the file's own facts are in place (one transaction a file).
using Fill = std::function<void(SQLite::Database& conn, Container c)>;
void createWith(const QString& dir, const Fill& fill);
// Sort keys depend on the collation rules of the ICU in use; after an ICU upgrade they are
// computed again so that every order stays right.
void refreshSortKeys(SQLite::Database& conn);

// The statements that create a table and its indexes.
QStringList ddl(const TableDef& t);

// The settlement methods a fresh data directory comes with.
QStringList defaultSettlementMethods();

} // namespace datadir
} // namespace db
