#pragma once
// A database of its own for one test on the tests' throwaway PostgreSQL server (the one ctest
// starts for the run, named by ARDENVO_TEST_PGHOST; run alone, the test program starts one of
// its own), dropped when the test ends.

#include <QString>

namespace testing_support {

// How many connections to the database of this connection string hold a transaction open.
int transactionsOpen(const QString& conninfo);

// A server of the test's own (its cluster in a temporary folder), for the tests that stop it under
// the program; stopped and removed with the object.
class OwnServer {
public:
    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;
    // A new database on it; its connection string.
    QString database(const QString& name);
    void crash();  // stopped at once, as by a power cut
    void resume(); // started again on the same cluster
    const QString& folder() const { return folder_; } // its socket's

private:
    QString folder_;
};

class ServerDatabase {
public:
    ServerDatabase();
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;
    // "host=<socket folder> dbname=<this database> user=ardenvo"
    QString conninfo() const;
    // The same server's maintenance database, for making and dropping databases.
    static QString maintenance();
    const QString& name() const { return name_; }

private:
    QString name_;
};

// The books of a first start on the database (administrator 0001 "admin", password "secret"),
// passwords hashed at the cheapest cost: where most server tests begin.
void makeBooks(const ServerDatabase& db);

} // namespace testing_support
