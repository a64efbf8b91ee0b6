#pragma once
// Fresh books for one test: a data directory in a temporary folder, or, where the tests run on a
// server (ARDENVO_TEST_ENGINE=server, set by ctest for the suites that run on both engines), a
// database of their own on the tests' PostgreSQL server. The same tests run on both.

#include "database/store.h"

#include <QTemporaryDir>

#include <memory>

namespace testing_support {

class ServerDatabase;

// Whether this run's books are on the tests' server.
bool testsOnServer();

class TempData {
public:
    // Creates the books with a level-1 operator "0001" / "admin" / "secret".
    TempData();
    ~TempData();
    QString home() const { return tmp_.path(); }
    // The data directory (on a server, a folder that is never made).
    QString dir() const;
    bool onServer() const { return server_ != nullptr; }
    // The server's connection string of these books (on a server).
    QString conninfo() const;
    // Where the books are, as Store::openAt takes it: the connection string or the directory.
    QString location() const { return onServer() ? conninfo() : dir(); }
    db::Store& store() { return *store_; }
    // Another store on the same books, as another copy of the program opens them.
    std::unique_ptr<db::Store> openAnother() const;
    // Closes and opens the store again (as a restart would).
    void reopen();
    void close() { store_.reset(); }

private:
    QTemporaryDir tmp_;
    std::unique_ptr<ServerDatabase> server_;
    std::unique_ptr<db::Store> store_;
};

// Whether the books have taken no write since `stamp` (their store's changeStamp then). On a server
// the log's place moves with the writes of every database there, and the tests share one server:
// there the store's own writes are compared.
inline bool nothingWrittenSince(TempData& d, std::pair<qint64, quint64> stamp)
{
    const auto now = d.store().changeStamp();
    return d.onServer() ? now.second == stamp.second : now == stamp;
}

} // namespace testing_support

// For a test of what only a data directory has (its files, their log, their locks).
#define SKIP_ON_SERVER(d)                                                                                                          \
    do {                                                                                                                           \
        if ((d).onServer())                                                                                                        \
            GTEST_SKIP() << "of the data directory's files";                                                                       \
    } while (0)
