/*
 * Supplies a benchmark with its books on PostgreSQL. The first request that needs it starts a
 * server through the script; each such request creates a fresh database, moves the data directory
 * into it and returns the connection string. Books named by the environment are used instead once
 * their row counts agree, and then no server is started.
 */
#include "bench/throwaway_server.h"

#include "database/move.h"
#include "database/schema.h"
#include "database/store.h"
#include "database/server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace bench {

namespace {

// Ties the server's life to the object. The process id keeps runs sharing a cache apart, and the
// path is made absolute because it also serves as the socket directory in the connection strings.
struct Server {
    QString folder;
    explicit Server(const QString& cache)
        : folder(QDir(cache).absoluteFilePath(QStringLiteral("pg-screens-%1").arg(QCoreApplication::applicationPid())))
    {
        if (QProcess::execute(QStringLiteral(ARDENVO_SOURCE_DIR "/tools/pgserver.sh"), {QStringLiteral("start"), folder}) != 0)
            throw std::runtime_error("the benchmark's PostgreSQL server did not start (tools/pgserver.sh)");
    }
    ~Server() { QProcess::execute(QStringLiteral(ARDENVO_SOURCE_DIR "/tools/pgserver.sh"), {QStringLiteral("stop"), folder}); }
};

} // namespace

bool booksOnServerAsked()
{
    const char* asked = std::getenv("ARDENVO_BENCH_SERVER");
    // Only the exact value 1 counts; unset, empty or anything else means no.
    return asked && std::strcmp(asked, "1") == 0;
}

QString booksOnServer(const QString& dir, const QString& cache)
{
    // Books on a server already there, for trying a path again without moving the books anew:
    // they must hold the data set's goods and lines, or every path would be measured on others.
    if (const char* books = std::getenv("ARDENVO_BENCH_BOOKS"); books && *books) {
        const QString there = QString::fromLocal8Bit(books);
        auto here = db::Store::open(dir);
        auto server = db::Store::openServer(there);
        // Row counts are compared, not contents, so equal counts pass as the same data set.
        for (std::string_view t : {db::tables::spinfo, db::tables::kc, db::tables::rkdj, db::tables::ckdj, db::tables::ckth, db::tables::rkth})
            if (here->count(t) != server->count(t))
                throw std::runtime_error("ARDENVO_BENCH_BOOKS names books other than the data set's (" + std::string(t) + ")");
        return there;
    }
    // Started on the first call to get here and stopped at program exit. Later calls reuse it, and
    // their cache argument has no effect.
    static Server server(cache);
    static int databases = 0;
    const QString name = QStringLiteral("screens%1").arg(++databases);
    // CREATE DATABASE needs a connection to an existing database, hence postgres; this temporary
    // one closes with the statement.
    db::server::Connection(QStringLiteral("host=%1 dbname=postgres user=ardenvo").arg(server.folder)).exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    const QString books = QStringLiteral("host=%1 dbname=%2 user=ardenvo").arg(server.folder, name);
    QElapsedTimer t;
    t.start();
    db::move::toServer(dir, books); // (the move leaves the server its statistics)
    std::printf("Books moved onto the benchmark's server in %.1f s\n", double(t.elapsed()) / 1000);
    return books;
}

} // namespace bench
