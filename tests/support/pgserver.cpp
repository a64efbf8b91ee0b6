/*
 * Gives tests PostgreSQL databases of their own. Databases are created and dropped through a
 * connection to the "postgres" database of a server, which is either named by the environment or
 * started on first need through tools/pgserver.sh. A server's folder doubles as the host in its
 * connection strings, and a ServerDatabase lives on the server that host() picks.
 */
#include "support/pgserver.h"

#include "database/move.h"
#include "database/password.h"
#include "database/server.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace testing_support {

namespace {

QString newFolder()
{
    // Eight hex digits padded with zeros: 42 gives "ardenvo-pg-0000002a".
    return QDir::temp().filePath(QStringLiteral("ardenvo-pg-%1").arg(QRandomGenerator::system()->generate(), 8, 16, QChar(u'0')));
}

void serverTool(const QString& command, const QString& folder)
{
    if (QProcess::execute(QStringLiteral(ARDENVO_SOURCE_DIR "/tools/pgserver.sh"), {command, folder}) != 0)
        throw std::runtime_error(("tools/pgserver.sh " + command + " failed").toStdString());
}

QString host()
{
    // A variable that is set but empty counts as not set. This one wins over the engine's; there
    // "server@/tmp/x" yields "/tmp/x", the 7 being the length of the prefix.
    if (const char* named = std::getenv("ARDENVO_TEST_PGHOST"); named && *named)
        return QString::fromLocal8Bit(named);
    // The suites run again on the server name it with the engine: "server@<folder>".
    if (const char* engine = std::getenv("ARDENVO_TEST_ENGINE"); engine && std::strncmp(engine, "server@", 7) == 0 && engine[7])
        return QString::fromLocal8Bit(engine + 7);
    // A server started by this program when no run-wide one is named; stopped as it ends.
    static OwnServer own;
    return own.folder();
}

} // namespace

int transactionsOpen(const QString& conninfo)
{
    db::server::Connection c(conninfo);
    // xact_start is null for a session outside a transaction. The counting query is itself in one,
    // so its own session is left out.
    return int(c.exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_stat_activity WHERE datname = current_database() "
                                     "AND xact_start IS NOT NULL AND pid <> pg_backend_pid()"))
                   .number(0, 0));
}

OwnServer::OwnServer() : folder_(newFolder())
{
    serverTool(QStringLiteral("start"), folder_);
}

OwnServer::~OwnServer()
{
    // Run directly, not through serverTool(), whose exception would end the program if it left a
    // destructor.
    QProcess::execute(QStringLiteral(ARDENVO_SOURCE_DIR "/tools/pgserver.sh"), {QStringLiteral("stop"), folder_});
}

QString OwnServer::database(const QString& name)
{
    db::server::Connection c(QStringLiteral("host=%1 dbname=postgres user=ardenvo").arg(folder_));
    c.exec(QStringLiteral("CREATE DATABASE %1").arg(name)); // the test's own name, letters only
    return QStringLiteral("host=%1 dbname=%2 user=ardenvo").arg(folder_, name);
}

void OwnServer::crash()
{
    serverTool(QStringLiteral("crash"), folder_);
}

void OwnServer::resume()
{
    serverTool(QStringLiteral("resume"), folder_);
}

QString ServerDatabase::maintenance()
{
    return QStringLiteral("host=%1 dbname=postgres user=ardenvo").arg(host());
}

// The leading "t" lets the name stand unquoted in SQL, where an identifier cannot begin with a
// digit; 64 random bits keep parallel runs apart on a shared server.
ServerDatabase::ServerDatabase()
    : name_(QStringLiteral("t%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0')))
{
    db::server::Connection c(maintenance());
    // A name of hex digits only: nothing in it is read as SQL.
    c.exec(QStringLiteral("CREATE DATABASE %1").arg(name_));
}

ServerDatabase::~ServerDatabase()
{
    // The server may be gone by now, and an exception must not leave a destructor. FORCE ends
    // sessions still connected, which would otherwise make the drop fail.
    try {
        db::server::Connection c(maintenance());
        c.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    } catch (...) {
    }
}

QString ServerDatabase::conninfo() const
{
    return QStringLiteral("host=%1 dbname=%2 user=ardenvo").arg(host(), name_);
}

void makeBooks(const ServerDatabase& db)
{
    // Comes before the call that is given the password, so that hashing costs the tests little
    // time.
    db::password::setCost(db::password::Cost::Minimal);
    db::move::createOnServer(db.conninfo(), QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret"));
}

} // namespace testing_support
