#pragma once
// Moving a shop's books between a data directory and a database on a PostgreSQL server, both
// ways, each a consistent copy of every table (the lines' rowids, sort keys and value numbers
// included) or nothing at all.

#include <QString>

namespace db::server {
class Connection;
}

#include <utility>
#include <vector>

namespace db::move {

// How many rows each table holds after a move (on the side moved to).
using Counts = std::vector<std::pair<QString, qint64>>;

// The data directory onto the server's database, which must hold no tables: the declared schema is
// made there and every table copied, in one transaction of the server's. Refused while another
// copy of the program has the directory open. Replacing (a restore), the database may hold this
// program's books of this version: they are dropped in the same transaction.
enum class Onto { Empty, Replacing };
Counts toServer(const QString& dir, const QString& conninfo, Onto onto = Onto::Empty);

// A new data directory from the server's database, read as it stood at one moment; the directory
// must not exist yet, and is made whole or not at all. `Leaving::Server` (the move back, not a
// backup): refused while a desk has the books open, whose later writes would be on the server
// alone.
enum class Leaving { Copy, Server };
Counts fromServer(const QString& conninfo, const QString& dir, Leaving leaving = Leaving::Copy);

// New books on the server's empty database, as a first start makes them in a data directory: the
// declared schema, the settlement methods, the business's empty details and the first
// administrator. Refused, nothing written, on a database that holds any table.
void createOnServer(const QString& conninfo, const QString& number, const QString& name, const QString& password);

// A backup of the server's books into `folder`: the same two data files a backup of a data
// directory writes (so that it restores onto either), replacing an earlier backup there only once
// both are whole. The books are moved back into a passing folder inside `folder` first.
void backupFromServer(const QString& conninfo, const QString& folder);

// The statements that make the declared schema on a server.
std::vector<QString> serverSchema();

// What a server's database holds: nothing, this program's books (their schema's mark in *mark),
// or something else.
enum class Holds { Nothing, Books, Other };
Holds whatItHolds(server::Connection& pg, QString* mark = nullptr);
// The mark of this program's schema.
QString schemaMark();

} // namespace db::move
