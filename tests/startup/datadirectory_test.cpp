// The data directory at start-up: built at the first start from the administrator the user
// gives, left untouched when the user cancels or when it is damaged.

#include "books_files.h"

#include "database/cursor.h"
#include "database/password.h"
#include "database/schema.h"
#include "startup/datadirectory.h"
#include "support/boxes.h"
#include "support/english.h"
#include "support/fulldisk.h"
#include "support/tempdir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>

using namespace testing_support;

namespace {

using startup_tests::contents;
using startup_tests::mustNotAsk;

// Every test here calls app::openDataDirectory on a temporary folder and reads its outcome from
// the returned store, the calls of the administrator callback and the boxes recorded by a Boxes
// object. The FirstStart tests begin with no directory or a partial one, so the callback decides
// what is built. The Damaged tests begin with a complete directory, spoil it through the case's
// apply function and compare the bytes of the whole home folder before and after. Stores on the
// directory under test are closed first, so that no open connection holds its files while they are
// copied, spoiled or opened again.
TEST(FirstStart, BuildsTheDataDirectoryFromTheAdministratorGiven)
{
    QTemporaryDir home;
    const QString dir = QDir(home.path()).filePath(QStringLiteral("database"));
    Boxes boxes;
    int asked = 0;
    auto store = app::openDataDirectory(dir, [&] {
        ++asked;
        return std::optional<db::FirstOperator>({QStringLiteral("0001"), QStringLiteral("王经理"), QStringLiteral("s3cret!")});
    });
    ASSERT_TRUE(store);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(db::Store::exists(dir));
    {
        // The cursor lives in a block of its own so that it is gone before the store it reads is
        // reset below.
        db::Cursor c(*store, db::tables::purview);
        ASSERT_TRUE(c.first());
        EXPECT_EQ(c.current().text("操作员编号"), QStringLiteral("0001"));
        EXPECT_EQ(c.current().text("操作员姓名"), QStringLiteral("王经理"));
        EXPECT_EQ(c.current().text("权限级别"), QStringLiteral("1"));
        EXPECT_TRUE(db::password::verify(c.current().text("密码"), QStringLiteral("s3cret!")));
        EXPECT_FALSE(c.current().text("密码").contains(QStringLiteral("s3cret!")));
        // A second row would mean that the new directory holds more operators than the one given.
        EXPECT_FALSE(c.next());
    }

    // The next start finds it and asks nothing.
    store.reset();
    // mustNotAsk fails the test if it is called, so this checks both that the directory is found
    // and that nobody is asked.
    EXPECT_TRUE(app::openDataDirectory(dir, mustNotAsk()));
}

TEST(FirstStart, AFullDiskIsSaidSoAndTheNextStartAsksAgain)
{
    QTemporaryDir home;
    const QString dir = QDir(home.path()).filePath(QStringLiteral("database"));
    const auto admin = [] {
        return std::optional<db::FirstOperator>({QStringLiteral("0001"), QStringLiteral("王经理"), QStringLiteral("s3cret!")});
    };
    {
        Boxes boxes;
        // The full disk lasts until the end of this block; the second start below has room again.
        FullDisk disk(40);
        EXPECT_FALSE(app::openDataDirectory(dir, admin));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.shown()[0].kind, msgbox::Kind::Stop);
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("系统启动"));
        EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("磁盘已满"))) << boxes.shown()[0].text.toStdString();
        EXPECT_FALSE(speaksEnglish(boxes.shown()[0].text, dir)) << boxes.shown()[0].text.toStdString();
    }
    // The home folder is listed with hidden entries, so a leftover of any name fails here, the
    // directory itself included.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    Boxes boxes;
    int asked = 0;
    EXPECT_TRUE(app::openDataDirectory(dir, [&] {
        ++asked;
        return admin();
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(boxes.count(), 0);
}

TEST(FirstStart, AFirstStartThatTheEarlierVersionLeftHalfDoneIsAskedAgain)
{
    // Killed while it built partsdb.db, the earlier first start had already put infodb.db in place.
    TempData old;
    old.close();
    QTemporaryDir home;
    const QString dir = QDir(home.path()).filePath(QStringLiteral("database"));
    QDir().mkpath(dir);
    ASSERT_TRUE(QFile::copy(QDir(old.dir()).filePath("infodb.db"), QDir(dir).filePath("infodb.db")));
    {
        // The filler stands for a file cut off while it was written: 4096 bytes of 0x01, which no
        // SQLite header begins with. The start must neither take it for a finished file nor be
        // stopped by it.
        QFile f(QDir(dir).filePath("partsdb.db.new"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x01'));
    }
    Boxes boxes;
    int asked = 0;
    auto store = app::openDataDirectory(dir, [&] {
        ++asked;
        return std::optional<db::FirstOperator>({QStringLiteral("0001"), QStringLiteral("王经理"), QStringLiteral("s3cret!")});
    });
    EXPECT_TRUE(store);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(boxes.count(), 0) << boxes.last().toStdString();
}

TEST(FirstStart, CancelCreatesNothing)
{
    QTemporaryDir home;
    const QString dir = QDir(home.path()).filePath(QStringLiteral("database"));
    Boxes boxes;
    // An empty optional is how the callback says that the user cancelled.
    EXPECT_FALSE(app::openDataDirectory(dir, [] { return std::optional<db::FirstOperator>(); }));
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// One way to spoil a complete, closed directory. The field what becomes the end of the test's
// name, where gtest takes only letters, digits and underscores.
struct Damage {
    const char* what;
    db::Container file; // the file the box must name
    const char* phrase; // what the box must say is wrong
    std::function<void(const QString& dir)> apply;
};

QString fileOf(const QString& dir, db::Container c)
{
    return QDir(dir).filePath(db::schema::fileName(c));
}

// ReadWrite opens the file without emptying it, where WriteOnly alone would truncate it. Only the
// leading bytes are replaced and the length of a longer file stays as it was.
void overwriteStart(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(bytes);
}

// sqlite3_open creates a file that does not exist, which the not_our_file case relies on. A failed
// ASSERT leaves this helper only, not the test that called it.
void runSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// gtest finds this overload by the argument's type and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

class Damaged : public ::testing::TestWithParam<Damage> {};

TEST_P(Damaged, GivesAStopBoxNamingTheFileAndChangesNothing)
{
    TempData data;
    data.close();
    GetParam().apply(data.dir());
    // An ASSERT that fails inside apply returns from that function only. Without this check the
    // test would go on with a directory that was never damaged as intended.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Taken after the damage and over the whole home folder, so that files added beside the data
    // directory are noticed too.
    const auto before = contents(data.home());
    Boxes boxes;
    EXPECT_FALSE(app::openDataDirectory(data.dir(), mustNotAsk()));
    ASSERT_EQ(boxes.count(), 1);
    const msgbox::Shown& box = boxes.shown()[0];
    EXPECT_EQ(box.kind, msgbox::Kind::Stop);
    EXPECT_EQ(box.title, QStringLiteral("系统启动"));
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(QDir(data.dir()).filePath(db::schema::fileName(GetParam().file)))))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QString::fromUtf8(GetParam().phrase))) << box.text.toStdString();
    // Chinese only: the engine's English never reaches the box.
    EXPECT_FALSE(speaksEnglish(box.text, data.dir())) << box.text.toStdString();
    // Comparing the two maps catches an added, a removed and a rewritten file alike, also a log
    // file that merely opening the database might leave behind.
    EXPECT_EQ(contents(data.home()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Damaged,
    ::testing::Values(
        Damage{"garbage_over_the_header", db::Container::Parts, "已损坏",
               [](const QString& d) { overwriteStart(fileOf(d, db::Container::Parts), QByteArray(64, '\x5a')); }},
        Damage{"second_file_missing", db::Container::Info, "缺少",
               [](const QString& d) { ASSERT_TRUE(QFile::remove(fileOf(d, db::Container::Info))); }},
        Damage{"not_our_file", db::Container::Info, "不是本程序的数据文件",
               [](const QString& d) {
                   // With the real file gone, runSql makes a new one in its place: a sound SQLite
                   // database that holds only a foreign table. The refusal must therefore come
                   // from its content, not from a read error.
                   ASSERT_TRUE(QFile::remove(fileOf(d, db::Container::Info)));
                   runSql(fileOf(d, db::Container::Info), "CREATE TABLE other(x)");
               }},
        Damage{"table_missing", db::Container::Parts, "tabkc",
               [](const QString& d) { runSql(fileOf(d, db::Container::Parts), "DROP TABLE tabkc"); }},
        Damage{"trigger_planted", db::Container::Parts, "触发器",
               [](const QString& d) {
                   // The trigger is valid SQL on existing tables, so the file stays readable and
                   // its tables complete; only the trigger itself gives it away.
                   runSql(fileOf(d, db::Container::Parts),
                          "CREATE TRIGGER keep_stock AFTER INSERT ON tabckdj BEGIN UPDATE tabkc SET 库存数量 = 0; END");
               }},
        Damage{"log_of_another_file", db::Container::Parts, "日志",
               [](const QString& d) {
                   TempData other;
                   // The checkpoint moves what building the directory had logged into the database
                   // file before the rows below fill the log again.
                   other.store().checkpoint();
                   db::Transaction tx(other.store());
                   for (int i = 1; i <= 300; ++i)
                       other.store().insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0'))},
                                                                      {"产品名称", QStringLiteral("刹车片%1").arg(i)}});
                   tx.commit();
                   // The log is copied while the other store is still open, because SQLite
                   // normally deletes it when the last connection closes. QFile::copy does not
                   // overwrite, so the copy also requires that the closed directory has no log of
                   // its own.
                   ASSERT_TRUE(QFile::copy(QDir(other.dir()).filePath("partsdb.db-wal"), QDir(d).filePath("partsdb.db-wal")));
               }}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
