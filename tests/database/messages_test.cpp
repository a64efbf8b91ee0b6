// The store's failures as a user reads them: in Chinese only, the engine's own words kept apart
// for support.

#include "database/store.h"

#include <SQLiteCpp/Exception.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// The first two fields make the exception that is thrown, the third is the kind it must become.
struct Failure {
    // Also forms the test's name, so a code may appear only once in the table.
    int code;
    const char* engine; // the engine's words for it
    db::Error::Kind kind;
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.engine; }

class StoreFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(StoreFailures, SpeakChineseAndKeepTheEnginesWordsApart)
{
    const Failure& f = GetParam();
    try {
        // No database is needed: the exception is thrown by hand inside the wrapper that
        // translates it.
        db::translateSqliteErrors([&] { throw SQLite::Exception(f.engine, f.code); });
        FAIL() << "nothing thrown";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), f.kind);
        EXPECT_FALSE(e.message().isEmpty());
        // Chinese characters are letters to Qt too, so the bound 0x80 limits the ban to Latin
        // ones; digits and punctuation pass.
        for (QChar c : e.message())
            EXPECT_FALSE(c.isLetter() && c.unicode() < 0x80) << e.message().toStdString();
        EXPECT_TRUE(e.detail().contains(QString::fromUtf8(f.engine))) << e.detail().toStdString();
    }
}

// Two codes are extended ones, with the primary code in the low byte: SQLITE_IOERR_WRITE is 778,
// or 10 + 3 * 256. Comparing whole codes with SQLITE_IOERR would miss it.
INSTANTIATE_TEST_SUITE_P(
    Codes, StoreFailures,
    ::testing::Values(Failure{SQLITE_BUSY, "database is locked", db::Error::Kind::Busy},
                      Failure{SQLITE_FULL, "database or disk is full", db::Error::Kind::DiskFull},
                      Failure{SQLITE_IOERR_WRITE, "disk I/O error", db::Error::Kind::Io},
                      Failure{SQLITE_CANTOPEN, "unable to open database file", db::Error::Kind::Io},
                      Failure{SQLITE_CORRUPT, "database disk image is malformed", db::Error::Kind::Corrupt},
                      Failure{SQLITE_NOTADB, "file is not a database", db::Error::Kind::Corrupt},
                      Failure{SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: tabkh.x", db::Error::Kind::Other},
                      Failure{SQLITE_ERROR, "no such table: tabkh", db::Error::Kind::Other}),
    [](const auto& info) { return "code" + std::to_string(info.param.code); });

} // namespace
