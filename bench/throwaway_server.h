#pragma once
// A PostgreSQL server of a benchmark's own (tools/pgserver.sh, its cluster beside the benchmark
// data, fsync off), holding the books of a data directory moved onto it; stopped and removed as
// the program ends. For running a screen benchmark with its books on a server
// (ARDENVO_BENCH_SERVER=1).

#include <QString>

namespace bench {

// Whether the run asks for the books on a server.
bool booksOnServerAsked();
// Starts the server (once), moves the books of `dir` onto a new database of it and returns the
// database's connection string (its Unix socket). ARDENVO_BENCH_BOOKS, where set, names books on
// a server already there instead (they must be those of `dir`).
QString booksOnServer(const QString& dir, const QString& cache);

} // namespace bench
