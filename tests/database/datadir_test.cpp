// Creating a fresh data directory, and refusing a damaged one without touching it.

#include "database/cursor.h"
#include "database/datadir.h"
#include "database/password.h"
#include "database/resultset.h"
#include "database/store.h"
#include "support/english.h"
#include "support/fulldisk.h"
#include "support/qtprint.h"
#include "support/tempdir.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>

using testing_support::FullDisk;
using testing_support::speaksEnglish;
using testing_support::TempData;

namespace {

// Only joins a path, so it serves as well for a file that is missing, about to be removed, or
// given the suffix -wal or -journal.
QString partsFile(const QString& dir) { return QDir(dir).filePath("partsdb.db"); }
QString infoFile(const QString& dir) { return QDir(dir).filePath("infodb.db"); }

// The name and content of every file in a folder.
std::map<QString, QByteArray> snapshotOf(const QString& dir)
{
    // Keyed by name, so comparing two snapshots shows a file added, removed or changed. Hidden
    // files count, subfolders do not.
    std::map<QString, QByteArray> out;
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(QDir(dir).filePath(f));
        file.open(QIODevice::ReadOnly);
        out[f] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return out;
}

// Every entry under a folder, files and folders, by relative path.
QStringList everythingUnder(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    // The iterator promises no order, and callers compare the result with a literal list, so the
    // paths must be sorted.
    out.sort();
    return out;
}


TEST(DataDirectory, FreshOneHoldsTheRowsThatComeWithTheData)
{
    TempData d;
    db::Store& s = d.store();
    for (auto& t : db::schema::tables()) {
        // Three tables start with rows, one, five and one. Every other table of the schema must be
        // empty, so a table added later is held to zero rows until it is named here.
        qint64 expected = t.name == db::tables::purview ? 1 : t.name == db::tables::jsfs ? 5 : t.name == db::tables::bdwdy ? 1 : 0;
        EXPECT_EQ(s.count(t.name), expected) << std::string(t.name);
    }
    auto admin = s.findFirst(db::tables::purview, {});
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->text("操作员编号"), "0001");
    EXPECT_EQ(admin->text("操作员姓名"), "admin");
    EXPECT_EQ(admin->text("权限级别"), "1");
    for (auto f : db::schema::rightFields())
        EXPECT_TRUE(admin->logical(f)) << std::string(f);
    // Only a hash of the password is kept.
    EXPECT_NE(admin->text("密码"), "secret");
    EXPECT_TRUE(db::password::verify(admin->text("密码"), "secret"));
    // One file per container, nothing else left behind once closed.
    d.close();
    // The list is in name order, as QDir sorts by default. A -wal or -shm file left after closing
    // would make it longer and fail the comparison.
    EXPECT_EQ(QDir(d.dir()).entryList(QDir::Files), QStringList({"infodb.db", "partsdb.db"}));
}

TEST(DataDirectory, CreationRefusesAnExistingDirectoryAndEmptyAdministrator)
{
    TempData d;
    // The administrator given here is complete, so the directory already being there is the reason
    // left for refusing.
    EXPECT_THROW(db::Store::create(d.dir(), {"0002", "x", "y"}), db::Error);
    QTemporaryDir tmp;
    const QString fresh = QDir(tmp.path()).filePath("database");
    // A name of one blank counts as no name. Neither refused call may leave behind something that
    // exists() would accept.
    EXPECT_THROW(db::Store::create(fresh, {"0001", " ", "pw"}), db::Error);
    EXPECT_THROW(db::Store::create(fresh, {"0001", "admin", ""}), db::Error);
    EXPECT_FALSE(db::Store::exists(fresh));
}

TEST(DataDirectory, ABackupFolderWithOnlyOneFileIsStillRecognised)
{
    TempData d;
    d.close();
    // Recognising is not validating: exists() is true with partsdb.db alone, while open() refuses
    // the same state in the "missing info file" case below.
    QFile::remove(infoFile(d.dir()));
    EXPECT_TRUE(db::Store::exists(d.dir()));
}

// A program stopped without closing leaves its last commits in the write-ahead log beside the
// file; the data directory is whole with it, and opening it keeps them.
TEST(DataDirectory, CommitsStillInTheLogOfAStoppedProgramAreKept)
{
    TempData d;
    // Moves earlier commits into the file, so that the customer inserted next is found in the log
    // and not in partsdb.db itself.
    d.store().checkpoint();
    d.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}});
    // Copy the files while the store is open, as a kill would leave them.
    QTemporaryDir copy;
    for (const QString& f : QDir(d.dir()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(d.dir()).filePath(f), QDir(copy.path()).filePath(f)));
    // Without a log in the copy the count below would say nothing about keeping logged commits.
    ASSERT_TRUE(QFile::exists(QDir(copy.path()).filePath("partsdb.db-wal")));
    auto reopened = db::Store::open(copy.path());
    EXPECT_EQ(reopened->count(db::tables::kh), 1);
}

// One case of the table below: apply spoils a whole, closed data directory, and open() must then
// refuse it with a message that contains mentions.
struct Damage {
    // Shown when a case is printed. It holds blanks, which a test name may not, so the test names
    // are built from the index instead.
    const char* name;
    std::function<void(const QString& dir)> apply;
    const char* mentions; // a part of the message naming what is wrong
};

// GoogleTest finds this by argument lookup; without it a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedDirectory : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedDirectory, IsRefusedWithAMessageAndLeftUntouched)
{
    const Damage& damage = GetParam();
    TempData d;
    // Closed first, so the damage is done to files that no store holds open, with no log beside
    // them that could cover it up.
    d.close();
    damage.apply(d.dir());
    // Taken after the damage and before open(), so the comparison at the end is about what the
    // refused open did. As new names count too, it also catches a log or lock file left behind.
    const auto before = snapshotOf(d.dir());
    try {
        db::Store::open(d.dir());
        FAIL() << "opened a damaged data directory";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(damage.mentions))) << e.message().toStdString();
        // The folder is passed along because the message may quote its path, which can hold Latin
        // letters of its own.
        EXPECT_FALSE(speaksEnglish(e.message(), d.dir())) << e.message().toStdString();
    }
    EXPECT_EQ(snapshotOf(d.dir()), before);
}

// Opened without the create flag, so a wrong path throws and does not make a new file. One call
// can run several statements parted by semicolons, and the connection is closed on return, before
// the snapshot is taken.
void withConnection(const QString& file, const char* sqlText)
{
    SQLite::Database conn(file.toStdString(), SQLite::OPEN_READWRITE);
    conn.exec(sqlText);
}

// The statements the program creates a table with, changed by `edit`, in place of the table.
void recreate(const QString& file, std::string_view table, const std::function<QString(QString)>& edit)
{
    SQLite::Database conn(file.toStdString(), SQLite::OPEN_READWRITE);
    conn.exec("DROP TABLE " + std::string(table));
    // The first statement is the one that creates the table, and only that one goes through edit.
    // The table comes back empty.
    const QStringList statements = db::datadir::ddl(db::schema::table(table));
    conn.exec(edit(statements.front()).toStdString());
    // Dropping the table dropped its indexes as well. The remaining statements run unchanged, so
    // that the edit is the one difference open() can complain about.
    for (qsizetype i = 1; i < statements.size(); ++i)
        conn.exec(statements[i].toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedDirectory,
    ::testing::Values(
        Damage{"missing parts file", [](const QString& dir) { QFile::remove(partsFile(dir)); }, "partsdb.db"},
        Damage{"missing info file", [](const QString& dir) { QFile::remove(infoFile(dir)); }, "infodb.db"},
        Damage{"garbage file",
               [](const QString& dir) {
                   // The bytes lack the header every SQLite database starts with, so the engine
                   // cannot read this as a database at all.
                   QFile f(partsFile(dir));
                   f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                   f.write(QByteArray(8192, 'x'));
               },
               "partsdb.db"},
        Damage{"empty file",
               [](const QString& dir) {
                   // Opening with Truncate is enough to leave zero bytes. SQLite takes such a file
                   // for a valid database without tables, so the engine alone would not object.
                   QFile f(infoFile(dir));
                   f.open(QIODevice::WriteOnly | QIODevice::Truncate);
               },
               "infodb.db"},
        Damage{"missing table", [](const QString& dir) { withConnection(partsFile(dir), "DROP TABLE tabkc"); }, "tabkc"},
        Damage{"missing field",
               [](const QString& dir) { withConnection(partsFile(dir), "ALTER TABLE tabkh DROP COLUMN 邮箱网址"); },
               "邮箱网址"},
        Damage{"field of another kind",
               [](const QString& dir) {
                   withConnection(infoFile(dir), "DROP TABLE tabbdwdy; CREATE TABLE tabbdwdy (单位名称 INTEGER, 电话 TEXT, 传真 TEXT, "
                                                 "地址 TEXT, 电子邮件 TEXT, 网址 TEXT, 邮政编码 TEXT, 财务主管 TEXT)");
               },
               "单位名称"},
        Damage{"missing index",
               [](const QString& dir) { withConnection(partsFile(dir), "DROP INDEX \"tabspinfo by 产品编号\""); },
               "tabspinfo"},
        Damage{"extra field that must be given",
               [](const QString& dir) {
                   // The last closing parenthesis ends the column list, so the new field becomes
                   // the last column and whatever follows the list stays in place. Being NOT NULL
                   // without a default, it would make every insert that does not name it fail.
                   recreate(partsFile(dir), db::tables::kh, [](QString q) { return q.insert(q.lastIndexOf(u')'), QStringLiteral(", \"备用\" TEXT NOT NULL")); });
               },
               "备用"},
        Damage{"view in place of a table",
               [](const QString& dir) {
                   // The view gives the same rows under the old name, so plain reads would still
                   // work. The message has to say that it is a view (视图).
                   withConnection(partsFile(dir), "ALTER TABLE tabjsfs RENAME TO old_jsfs; CREATE VIEW tabjsfs AS SELECT * FROM old_jsfs");
               },
               "视图"},
        Damage{"trigger planted in the file",
               [](const QString& dir) {
                   // Tables, fields and rows are all as they should be, yet each insert into
                   // tabrkdj would set every stock quantity to 0. Only a look at the triggers
                   // themselves shows it.
                   withConnection(partsFile(dir), "CREATE TRIGGER zero_stock AFTER INSERT ON tabrkdj BEGIN UPDATE tabkc SET 库存数量 = 0; END");
               },
               "zero_stock"},
        Damage{"index of unknown origin",
               [](const QString& dir) { withConnection(partsFile(dir), "CREATE INDEX by_name ON tabspinfo (产品名称)"); },
               "by_name"},
        Damage{"number field that takes text",
               [](const QString& dir) {
                   // Without STRICT an INTEGER column has mere affinity and stores text such as
                   // 'abc' as it is. The edit relies on the exact wording of the statement: if "
                   // STRICT" is not found, the table is rebuilt unharmed and open() succeeds,
                   // which fails the test.
                   recreate(partsFile(dir), db::tables::kc, [](QString q) { return q.remove(QStringLiteral(" STRICT")); });
               },
               "tabkc"},
        Damage{"default changed",
               [](const QString& dir) {
                   recreate(partsFile(dir), db::tables::spinfo, [](QString q) {
                       // Replaces nothing unless the generated definition reads exactly like this,
                       // so a change in how fields are written must be followed here. With the
                       // edit, a row inserted without the field would get 100 where the program
                       // counts on 0.
                       return q.replace(QStringLiteral("\"零售价\" INTEGER NOT NULL DEFAULT 0"), QStringLiteral("\"零售价\" INTEGER NOT NULL DEFAULT 100"));
                   });
               },
               "零售价"},
        Damage{"somebody else's database",
               [](const QString& dir) {
                   // The replacement is a sound SQLite database that passes the engine's own
                   // checks; it just holds none of the expected tables.
                   QFile::remove(partsFile(dir));
                   SQLite::Database other(partsFile(dir).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
                   other.exec("CREATE TABLE notes (text TEXT)");
               },
               "partsdb.db"}),
    [](const auto& info) { return "damage" + std::to_string(info.index); });

// ---- what another tool can do to a file ----

TEST(DataDirectory, ANumberFieldTakesNoTextFromAnotherTool)
{
    TempData d;
    // Three units are stored as the integer 300, the value read back at the end.
    d.store().insertNamed(db::tables::kc, {{"产品编号", QStringLiteral("SP00001")}, {"库存数量", db::Fixed2::fromUnits(3)}});
    d.close();
    SQLite::Database conn(partsFile(d.dir()).toStdString(), SQLite::OPEN_READWRITE);
    // Strict columns still convert what loses nothing, such as '12' into an integer, so each value
    // here is one that cannot be converted: text, a fraction and a blob for numbers, a blob for
    // text, and text for a key.
    for (const char* q : {"UPDATE tabkc SET 库存数量 = 'abc'", "UPDATE tabkc SET 进价 = 1.5", "UPDATE tabkc SET 库存金额 = x'00'",
                          "UPDATE tabkc SET 产品名称 = x'41'", "UPDATE tabkc SET _key_产品编号 = 'SP'"})
        EXPECT_THROW(conn.exec(q), SQLite::Exception) << q;
    // Every refused statement must have left the row as it was.
    EXPECT_EQ(conn.execAndGet("SELECT 库存数量 FROM tabkc").getInt64(), 300);
}

// ---- logs left beside a file ----

// The files of a data directory as a program killed now would leave them: the store stays open.
void copyAsAKillLeavesIt(const QString& from, const QString& to, const QStringList& names = {"partsdb.db", "partsdb.db-wal", "infodb.db"})
{
    // The default names leave out the -shm file, since the engine rebuilds that index from the
    // log. A caller may name fewer files, to put together a folder from two different stores.
    QDir().mkpath(to);
    for (const QString& f : names) {
        // QFile::copy does not overwrite, so an older file of that name has to go first.
        QFile::remove(QDir(to).filePath(f));
        // A failed ASSERT leaves this helper but not its caller, which goes on unless it checks
        // for fatal failures itself.
        ASSERT_TRUE(QFile::copy(QDir(from).filePath(f), QDir(to).filePath(f))) << f.toStdString();
    }
}

// Numbers run from `from` to from + n - 1, padded to five digits: 201 and 300 give KH00201 to
// KH00500. Ranges used on one store must not overlap if the counts are to add up.
void addCustomers(db::Store& s, int from, int n)
{
    // All rows go into one transaction, so they reach the log as a single commit.
    db::Transaction tx(s);
    for (int i = from; i < from + n; ++i)
        s.insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH%1").arg(i, 5, 10, QLatin1Char('0'))},
                                       {"客户全称", QStringLiteral("客户%1号有限公司").arg(i)},
                                       {"地址", QStringLiteral("长安路%1号").arg(i)}});
    tx.commit();
}

struct StrayLog {
    // Also used as the test's name, so it may hold only letters, digits and underscores and must
    // differ from case to case.
    const char* what;
    // Leaves, in the folder given, a data directory with a log that does not belong to its file
    // (or a file damaged under its log).
    std::function<void(const QString& dir)> make;
    // Tells the two kinds of refusal apart: 日志 for a log that is not the file's own, 已损坏 for a
    // file whose pages are damaged under its own log.
    const char* phrase;
};

void PrintTo(const StrayLog& c, std::ostream* os) { *os << c.what; }

class StrayLogs : public ::testing::TestWithParam<StrayLog> {};

TEST_P(StrayLogs, AreRefusedNamingTheFileAndNothingIsWritten)
{
    QTemporaryDir home;
    const QString dir = QDir(home.path()).filePath("database");
    GetParam().make(dir);
    // A failed ASSERT inside make only ends that function; without this check the test would go on
    // with a half-built folder.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const auto before = snapshotOf(dir);
    try {
        db::Store::open(dir);
        // Does not leave the test, unlike FAIL, so the snapshots are still compared when the open
        // wrongly succeeds.
        ADD_FAILURE() << "opened a data file with a log that is not its own";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), db::Error::Kind::Corrupt);
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(partsFile(dir)))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().phrase))) << e.message().toStdString();
        EXPECT_FALSE(speaksEnglish(e.message(), dir)) << e.message().toStdString();
    }
    // Not a byte written, no lock or index file made.
    EXPECT_EQ(snapshotOf(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StrayLogs,
    ::testing::Values(
        StrayLog{"log_of_another_data_directory",
                 [](const QString& dir) {
                     {
                         // Closed before it is copied, so the two files are whole by themselves
                         // and need no log.
                         TempData mine;
                         addCustomers(mine.store(), 1, 50);
                         mine.close();
                         copyAsAKillLeavesIt(mine.dir(), dir, {"partsdb.db", "infodb.db"});
                     }
                     TempData other;
                     other.store().checkpoint();
                     // The log is sound in itself, and SQLite's format does not tie a log to its
                     // file, so the engine alone would lay these pages over the fifty customers of
                     // the first store.
                     addCustomers(other.store(), 1000, 400);
                     copyAsAKillLeavesIt(other.dir(), dir, {"partsdb.db-wal"});
                 },
                 "日志"},
        StrayLog{"stale_log_beside_a_file_put_back_from_a_backup",
                 [](const QString& dir) {
                     TempData d;
                     addCustomers(d.store(), 1, 200);
                     d.store().checkpoint();
                     QTemporaryDir backup;
                     // The backup holds customers 1 to 200. Those from 201 to 500 are then
                     // checkpointed into the live file, and 501 to 800 stay in the log. Put beside
                     // the backup, that log builds on pages the backup never had.
                     ASSERT_TRUE(QFile::copy(partsFile(d.dir()), partsFile(backup.path())));
                     addCustomers(d.store(), 201, 300);
                     d.store().checkpoint();
                     addCustomers(d.store(), 501, 300);
                     copyAsAKillLeavesIt(d.dir(), dir);
                     QFile::remove(partsFile(dir));
                     ASSERT_TRUE(QFile::copy(partsFile(backup.path()), partsFile(dir)));
                 },
                 "日志"},
        StrayLog{"pages_damaged_under_the_log_of_a_crash",
                 [](const QString& dir) {
                     TempData d;
                     addCustomers(d.store(), 1, 100);
                     d.store().checkpoint();
                     addCustomers(d.store(), 101, 5);
                     copyAsAKillLeavesIt(d.dir(), dir);
                     QFile f(partsFile(dir));
                     ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                     // With pages of 4096 bytes, offset 36864 is the start of page 10, so pages 10
                     // to 12 are overwritten. The log holds just the last five customers and does
                     // belong to the file, which is why the message speaks of damage and not of a
                     // foreign log.
                     ASSERT_TRUE(f.seek(9 * 4096));
                     f.write(QByteArray(3 * 4096, '\x5a'));
                 },
                 "已损坏"},
        StrayLog{"rollback_journal_of_another_file",
                 [](const QString& dir) {
                     {
                         TempData mine;
                         mine.close();
                         copyAsAKillLeavesIt(mine.dir(), dir, {"partsdb.db", "infodb.db"});
                     }
                     // A transaction of another file, stopped half way: its journal is hot.
                     QTemporaryDir elsewhere;
                     const QString other = QDir(elsewhere.path()).filePath("partsdb.db");
                     SQLite::Database conn(other.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
                     // Two hundred blobs of 900 bytes make about 180000 bytes, far more than the
                     // cache of two pages set below can hold.
                     conn.exec("PRAGMA journal_mode=DELETE; CREATE TABLE t (x BLOB);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                               "INSERT INTO t SELECT randomblob(900) FROM n;");
                     // The small cache forces changed pages into the file before the commit, and
                     // the engine must first write their old content to the journal. That makes
                     // the journal hot: one that the next opener would play back.
                     conn.exec("PRAGMA cache_size = 2; BEGIN; UPDATE t SET x = randomblob(900);");
                     ASSERT_TRUE(QFile::copy(other + "-journal", partsFile(dir) + "-journal"));
                     // Must come after the copy, since rolling back deletes the journal in this
                     // mode.
                     conn.exec("ROLLBACK");
                 },
                 "日志"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(DataDirectory, WithTheStrayLogTakenAwayTheFileIsWholeAsItWas)
{
    QTemporaryDir home;
    const QString dir = QDir(home.path()).filePath("database");
    {
        TempData mine;
        addCustomers(mine.store(), 1, 50);
        mine.close();
        copyAsAKillLeavesIt(mine.dir(), dir, {"partsdb.db", "infodb.db"});
        TempData other;
        other.store().checkpoint();
        // The same mixture as in the first stray log case: files with customers 1 to 50, and a log
        // from a store that got 400 others.
        addCustomers(other.store(), 1000, 400);
        copyAsAKillLeavesIt(other.dir(), dir, {"partsdb.db-wal"});
    }
    // Both the refusal and what it leaves matter: had this open merged any of the log, removing
    // the log afterwards could not bring back the old file.
    EXPECT_THROW(db::Store::open(dir), db::Error);
    ASSERT_TRUE(QFile::remove(partsFile(dir) + "-wal"));
    auto s = db::Store::open(dir);
    EXPECT_EQ(s->count(db::tables::kh), 50);
    SQLite::Statement check(s->connection(), "PRAGMA integrity_check");
    ASSERT_TRUE(check.executeStep());
    EXPECT_EQ(check.getColumn(0).getString(), "ok");
}

// Copying the log into the file starts with the file's first page; a program killed right
// after it leaves a first page that counts pages the file does not have yet. File and log
// together are whole, and are opened.
TEST(DataDirectory, AProgramStoppedWhileCopyingItsLogIntoTheFileIsOpenedWhole)
{
    QTemporaryDir home;
    const QString dir = QDir(home.path()).filePath("database");
    {
        TempData d;
        d.store().checkpoint();
        // After the checkpoint these rows stand in the log, while the file keeps its earlier,
        // smaller size.
        addCustomers(d.store(), 1, 400);
        copyAsAKillLeavesIt(d.dir(), dir);
    }
    QFile wal(partsFile(dir) + "-wal");
    ASSERT_TRUE(wal.open(QIODevice::ReadOnly));
    const QByteArray log = wal.readAll();
    // The log's header gives the page size as a big-endian number at byte 8.
    const qint64 pageSize = qFromBigEndian<quint32>(log.constData() + 8);
    QByteArray firstPage;
    // A header of 32 bytes is followed by frames, each 24 bytes plus one page and starting with
    // its page number. With pages of 4096 bytes the frames begin at 32, 4152, 8272 and so on. A
    // later frame for page 1 replaces an earlier one, so the newest is kept, and a frame cut off
    // at the end is passed over.
    for (qint64 at = 32; at + 24 + pageSize <= log.size(); at += 24 + pageSize)
        if (qFromBigEndian<quint32>(log.constData() + at) == 1)
            firstPage = log.mid(at + 24, pageSize);
    ASSERT_EQ(firstPage.size(), pageSize) << "the log holds no first page";
    QFile f(partsFile(dir));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Byte 28 of the first page holds the database size in pages. The file must be shorter than
    // that, or the state wanted here has not been reached.
    ASSERT_LT(f.size(), qFromBigEndian<quint32>(firstPage.constData() + 28) * pageSize);
    // A file opened for reading and writing starts at offset 0, so this overwrites exactly the
    // first page.
    f.write(firstPage);
    f.close();
    auto s = db::Store::open(dir);
    EXPECT_EQ(s->count(db::tables::kh), 400);
}

// ---- creation ----

TEST(DataDirectory, CreationOnAFullDiskSaysSoAndLeavesNothing)
{
    QTemporaryDir home;
    const QString dir = QDir(home.path()).filePath("database");
    int refusals = 0;
    bool created = false;
    // The disk fills up at every step of the creation in turn.
    for (int writes = 0; !created; writes += 3) {
        // Ends the loop with a failure if creation never succeeds, however many writes it is
        // granted.
        ASSERT_LT(writes, 2000) << "creation never got through";
        FullDisk disk(writes);
        try {
            // Each round uses the same path, so the try after a refusal also shows that the one
            // before left nothing in its way.
            db::Store::create(dir, {"0001", "admin", "secret"});
            created = true;
        } catch (const db::Error& e) {
            ++refusals;
            EXPECT_EQ(e.kind(), db::Error::Kind::DiskFull) << writes << ": " << e.message().toStdString() << " / " << e.detail().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("磁盘已满"))) << e.message().toStdString();
            EXPECT_FALSE(speaksEnglish(e.message(), dir)) << e.message().toStdString();
        }
        if (!created) {
            // Shows that the error came from the full disk and not from some other cause.
            EXPECT_TRUE(disk.refused()) << writes;
            // Nothing is left that the next start would take for a data directory, or stumble on.
            EXPECT_FALSE(db::Store::exists(dir));
            EXPECT_EQ(everythingUnder(home.path()), QStringList()) << writes;
        }
        if (::testing::Test::HasFailure())
            break;
    }
    // Eleven refusals mean that creation failed with 0, 3 and so on up to 30 writes granted, so
    // the disk did fill at many different points.
    EXPECT_GT(refusals, 10);
    auto s = db::Store::open(dir);
    EXPECT_EQ(s->count(db::tables::purview), 1);
    EXPECT_EQ(s->count(db::tables::jsfs), 5);
}

TEST(DataDirectory, WhatAnInterruptedCreationOfTheEarlierKindLeftIsClearedAtTheNextFirstStart)
{
    // The earlier creation renamed infodb.db into place before partsdb.db was built.
    TempData old;
    old.close();
    QTemporaryDir home;
    const QString dir = QDir(home.path()).filePath("database");
    QDir().mkpath(dir);
    ASSERT_TRUE(QFile::copy(infoFile(old.dir()), infoFile(dir)));
    for (const char* name : {"partsdb.db.new", "partsdb.db.new-journal"}) {
        QFile f(QDir(dir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, '\x01'));
    }
    // infodb.db alone is no data directory, whereas partsdb.db alone is one, as the backup test
    // shows. This is what lets creation go ahead here.
    EXPECT_FALSE(db::Store::exists(dir));
    db::Store::create(dir, {"0002", "王经理", "secret"});
    // The two leftovers must be gone, and creation may leave no temporary files of its own.
    EXPECT_EQ(everythingUnder(home.path()), QStringList({"database", "database/infodb.db", "database/partsdb.db"}));
    auto s = db::Store::open(dir);
    EXPECT_EQ(s->findFirst(db::tables::purview, {})->text("操作员姓名"), QStringLiteral("王经理"));
}

TEST(DataDirectory, AnEmptyFolderIsFilledAndAFolderWithOtherFilesIsLeftAlone)
{
    QTemporaryDir home;
    const QString dir = QDir(home.path()).filePath("database");
    QDir().mkpath(dir);
    EXPECT_FALSE(db::Store::exists(dir));
    // The folder is there already but empty, which creation accepts; it refuses one that holds a
    // data directory.
    db::Store::create(dir, {"0001", "admin", "secret"});
    EXPECT_TRUE(db::Store::open(dir));

    // A log without its file: a data directory built beside it would take it for its own.
    QTemporaryDir home2;
    const QString dir2 = QDir(home2.path()).filePath("database");
    QDir().mkpath(dir2);
    {
        QFile f(partsFile(dir2) + "-wal");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x02'));
    }
    EXPECT_FALSE(db::Store::exists(dir2));
    try {
        db::Store::create(dir2, {"0001", "admin", "secret"});
        ADD_FAILURE() << "built a data directory beside a stray log";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(dir2))) << e.message().toStdString();
        EXPECT_FALSE(speaksEnglish(e.message(), dir2)) << e.message().toStdString();
    }
    // The stray log is still there and nothing was added beside it.
    EXPECT_EQ(everythingUnder(home2.path()), QStringList({"database", "database/partsdb.db-wal"}));
}

TEST(DataDirectory, OnlyItsOwnerCanReadIt)
{
    // Under this mask new folders would usually get 0755 and files 0644, so the narrower modes
    // below must come from the program. The mask belongs to the whole process and is put back
    // right after creation.
    const mode_t usual = ::umask(022);
    QTemporaryDir home;
    const QString dir = QDir(home.path()).filePath("database");
    db::Store::create(dir, {"0001", "admin", "secret"});
    ::umask(usual);
    auto modeOf = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        // Drops the file type bits, so the result compares directly with modes such as 0600.
        return st.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(partsFile(dir)), 0600u);
    EXPECT_EQ(modeOf(infoFile(dir)), 0600u);
    // The log and index files the engine makes beside the files later take their modes.
    auto s = db::Store::open(dir);
    addCustomers(*s, 1, 3);
    // Customers are kept in partsdb.db and this table in infodb.db, so both files get a write and
    // with it their own log and index files.
    s->insertNamed(db::tables::bdwdy, {{"单位名称", QStringLiteral("某汽配")}});
    for (const char* f : {"partsdb.db-wal", "partsdb.db-shm", "infodb.db-wal", "infodb.db-shm"}) {
        ASSERT_TRUE(QFile::exists(QDir(dir).filePath(f))) << f;
        EXPECT_EQ(modeOf(QDir(dir).filePath(f)), 0600u) << f;
    }
}

} // namespace

// Books whose sort keys were made under another version of the stroke collation (another ICU)
// have them made again as they open: the keyed fields' keys, and a register's value dictionary's
// least and greatest keys of each value's lines, so that lookups, orders and searches by ticket
// number find what they did.
TEST(DataDirectory, SortKeysOfAnotherCollationAreMadeAgainAtOpenRegisterValuesIncluded)
{
    TempData d;
    SKIP_ON_SERVER(d);
    db::Store& s = d.store();
    // Inserted in reverse, so finding SP00001 first later on shows the order of the keys and not
    // that of insertion.
    s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00002")}});
    s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00001")}});
    for (int i = 1; i <= 30; ++i) {
        db::Row line(db::schema::table(db::tables::rkdj));
        // The day runs from 01 to 09 and the number follows i: 1 gives 2024-03-02rkd0001, 9 gives
        // 2024-03-01rkd0009.
        line.set("入库票号", QStringLiteral("2024-03-%1rkd%2").arg(1 + i % 9, 2, 10, QChar(u'0')).arg(i, 4, 10, QChar(u'0')));
        line.set("产品编号", QStringLiteral("SP0000%1").arg(1 + i % 2));
        s.insert(line);
    }
    d.close();
    {
        // What another ICU would have left: other keys, other least and greatest keys.
        SQLite::Database conn(QDir(d.dir()).filePath("partsdb.db").toStdString(), SQLite::OPEN_READWRITE);
        // With one key for every row, neither order nor lookup can work until the keys are made
        // again.
        conn.exec("UPDATE tabspinfo SET \"_key_产品编号\" = x'01'");
        conn.exec("UPDATE tabrkdj SET \"_key_入库票号\" = x'01'");
        conn.exec("UPDATE \"_values_tabrkdj\" SET lo = x'02', hi = x'02'");
        // The stored collation version is changed along with the keys, so the file itself says
        // they were made elsewhere.
        conn.exec("UPDATE _ardenvo SET value = '1.0' WHERE key = 'collation'");
    }
    d.reopen();
    db::Store& again = d.store();
    db::Cursor goods(again, db::tables::spinfo);
    goods.setOrder("产品编号");
    ASSERT_TRUE(goods.first());
    EXPECT_EQ(goods.current().text("产品编号"), QStringLiteral("SP00001"));
    EXPECT_TRUE(goods.seek(QStringLiteral("SP00002")));
    db::ResultSet later = again.select(db::tables::rkdj, db::Condition::greater("入库票号", QStringLiteral("2024-03-05")), db::Order::by("入库票号"));
    // The same search is answered in two ways, as ordered rows and as a bare count, and they must
    // agree. The check for more than zero keeps two empty answers from passing.
    EXPECT_EQ(later.count(), again.count(db::tables::rkdj, db::Condition::greater("入库票号", QStringLiteral("2024-03-05"))));
    EXPECT_GT(later.count(), 0);
    // The dictionary's keys are those of its lines again.
    const db::Collator c;
    SQLite::Database conn(QDir(d.dir()).filePath("partsdb.db").toStdString(), SQLite::OPEN_READONLY);
    // This ticket number comes from i = 1 and stands on one line only, so its least and greatest
    // key are both the key of that very text.
    SQLite::Statement st(conn, "SELECT lo, hi FROM \"_values_tabrkdj\" WHERE field = 0 AND value = '2024-03-02rkd0001'");
    ASSERT_TRUE(st.executeStep());
    const QByteArray key = c.sortKey(QStringLiteral("2024-03-02rkd0001"));
    EXPECT_EQ(QByteArray(static_cast<const char*>(st.getColumn(0).getBlob()), st.getColumn(0).getBytes()), key);
    EXPECT_EQ(QByteArray(static_cast<const char*>(st.getColumn(1).getBlob()), st.getColumn(1).getBytes()), key);
}
