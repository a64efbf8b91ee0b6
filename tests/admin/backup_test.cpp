// Backing the data directory up and restoring it, at the store: the copies are whole snapshots,
// a restore brings in only files that pass every check and otherwise changes nothing, and no
// log is ever copied or left behind.

#include "books.h"

#include "database/backup.h"
#include "database/cursor.h"
#include "database/store.h"
#include "support/english.h"
#include "support/fulldisk.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace testing_support;
using admin_tests::booksOf;
using admin_tests::filesIn;
using admin_tests::wait;

namespace {

QString partsIn(const QString& dir) { return QDir(dir).filePath("partsdb.db"); }
QString infoIn(const QString& dir) { return QDir(dir).filePath("infodb.db"); }

void addCustomer(db::Store& s, const QString& code, const QString& name)
{
    s.insertNamed(db::tables::kh, {{"客户编号", code}, {"客户全称", name}});
}

void setCompany(db::Store& s, const QString& name)
{
    s.update(db::tables::bdwdy, {}, {{"单位名称", [&](const db::Row&) { return db::Value(name); }}});
}

QString company(db::Store& s)
{
    return s.findFirst(db::tables::bdwdy, {})->text("单位名称");
}

// A backup into `folder`, run to its end.
std::optional<db::Error> backUp(db::Store& s, const QString& folder)
{
    db::BackupJob job(s, folder);
    wait(job);
    return job.failure();
}

// A restore from `folder`, run to its end and, when the copies passed, the replacement.
std::optional<db::Error> restore(db::Store& s, const QString& folder)
{
    try {
        db::RestoreJob job(s, folder);
        wait(job);
        if (auto f = job.failure())
            return f;
        job.replace();
    } catch (const db::Error& e) {
        return e;
    }
    return std::nullopt;
}

class Copies : public ::testing::Test {
protected:
    void SetUp() override
    {
        addCustomer(data.store(), "KH00001", "东风汽配");
        setCompany(data.store(), "旧名");
        folder = bak.path();
    }
    // What the user reads holds no word of the engine's or the system's.
    void expectChinese(const db::Error& e)
    {
        QString m = e.message();
        m.remove(QDir::toNativeSeparators(folder));
        EXPECT_FALSE(speaksEnglish(m, data.dir())) << e.message().toStdString();
    }

    TempData data;
    QTemporaryDir bak;
    QString folder;
};

TEST_F(Copies, ABackupIsBothFilesAloneAndARestoreBringsThemBack)
{
    ASSERT_FALSE(backUp(data.store(), folder));
    // The two files, whole on their own: no log, index, journal or part left beside them.
    EXPECT_EQ(filesIn(folder), (QStringList{"infodb.db", "partsdb.db"}));
    // The backup folder is a data directory that passes the start-up check.
    {
        auto copy = db::Store::open(folder);
        EXPECT_EQ(copy->count(db::tables::kh), 1);
        EXPECT_EQ(company(*copy), "旧名");
    }
    const QString backedUp = booksOf(data.store());

    addCustomer(data.store(), "KH00002", "一汽配件");
    setCompany(data.store(), "新名");
    ASSERT_FALSE(restore(data.store(), folder));
    // The same store, on the restored files.
    EXPECT_EQ(data.store().count(db::tables::kh), 1);
    EXPECT_EQ(company(data.store()), "旧名");
    EXPECT_EQ(booksOf(data.store()), backedUp);
    // It goes on working, and the restored directory opens as any other.
    addCustomer(data.store(), "KH00003", "三号");
    data.reopen();
    EXPECT_EQ(data.store().count(db::tables::kh), 2);
    EXPECT_FALSE(QFileInfo::exists(QDir(data.dir()).filePath(".restoring")));
}

TEST_F(Copies, BackingUpTwiceReplacesTheEarlierCopyAndRemovesALogLeftBesideIt)
{
    ASSERT_FALSE(backUp(data.store(), folder));
    addCustomer(data.store(), "KH00002", "一汽配件");
    // Something left a log beside the earlier copy; it would be applied to the new one.
    {
        QFile stray(partsIn(folder) + "-wal");
        ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
        stray.write(QByteArray(4096, 'w'));
    }
    ASSERT_FALSE(backUp(data.store(), folder));
    EXPECT_EQ(filesIn(folder), (QStringList{"infodb.db", "partsdb.db"}));
    auto copy = db::Store::open(folder);
    EXPECT_EQ(copy->count(db::tables::kh), 2);
}

TEST_F(Copies, ARestoreFromAFolderWithOnlyOneFileReplacesThatOneAndLeavesTheOther)
{
    SKIP_ON_SERVER(data); // of the data directory's files and logs
    ASSERT_FALSE(backUp(data.store(), folder));
    ASSERT_TRUE(QFile::remove(infoIn(folder)));
    // A file of the user's own in the data directory stays too.
    {
        QFile own(QDir(data.dir()).filePath("notes.txt"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("mine");
    }
    addCustomer(data.store(), "KH00002", "一汽配件");
    setCompany(data.store(), "新名");
    ASSERT_FALSE(restore(data.store(), folder));
    EXPECT_EQ(data.store().count(db::tables::kh), 1);
    EXPECT_EQ(company(data.store()), "新名");
    EXPECT_TRUE(QFile::exists(QDir(data.dir()).filePath("notes.txt")));
}

// A restore stopped at any step of replacing the two files (the program killed, the power cut)
// is finished the way it was going when the directory is next opened: both files the backup's,
// or both the directory's own, never one of each.
TEST_F(Copies, ARestoreStoppedBetweenItsFilesIsFinishedOneWayAtTheNextOpen)
{
    SKIP_ON_SERVER(data); // of the data directory's files and logs
    ASSERT_FALSE(backUp(data.store(), folder)); // the backup: one customer, "旧名"
    addCustomer(data.store(), "KH00002", "一汽配件");
    setCompany(data.store(), "新名"); // the directory's own: two customers, "新名"
    data.close();
    const QString replacer = QCoreApplication::applicationDirPath() + QStringLiteral("/restore_replacer");
    struct Round {
        int step;
        const char* what;
        bool flipBack; // the direction turned back, as a replacement undoing itself writes it
        int customers;
        const char* company;
    } rounds[] = {
        {0, "direction written, nothing replaced", false, 1, "旧名"},
        {1, "the first file kept aside", false, 1, "旧名"},
        {2, "the first file replaced", false, 1, "旧名"},
        {3, "the second file kept aside", false, 1, "旧名"},
        {4, "both files replaced", false, 1, "旧名"},
        {5, "both files checked", false, 1, "旧名"},
        {2, "the first file replaced, then undoing", true, 2, "新名"},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.what);
        QTemporaryDir round;
        for (const char* f : {"partsdb.db", "infodb.db"})
            ASSERT_TRUE(QFile::copy(QDir(data.dir()).filePath(f), QDir(round.path()).filePath(f)));
        QProcess child;
        child.start(replacer, {round.path(), folder, QString::number(r.step)});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        if (r.flipBack) {
            QFile direction(QDir(round.path()).filePath(".restoring/direction"));
            ASSERT_TRUE(direction.open(QIODevice::WriteOnly | QIODevice::Truncate));
            direction.write("back");
        }
        auto s = db::Store::open(round.path());
        EXPECT_EQ(s->count(db::tables::kh), r.customers);
        EXPECT_EQ(company(*s), QString::fromUtf8(r.company));
        EXPECT_FALSE(QFileInfo::exists(QDir(round.path()).filePath(".restoring")));
    }
}

// A restore stopped while it was still copying (no file replaced yet) leaves the directory as it
// was; its copies are no restore of their own.
TEST_F(Copies, CopiesOfARestoreStoppedBeforeReplacingAreNotBroughtIn)
{
    ASSERT_FALSE(backUp(data.store(), folder));
    addCustomer(data.store(), "KH00002", "一汽配件");
    data.close();
    const QString stage = QDir(data.dir()).filePath(".restoring");
    ASSERT_TRUE(QDir().mkpath(stage));
    ASSERT_TRUE(QFile::copy(partsIn(folder), QDir(stage).filePath("partsdb.db")));
    data.reopen();
    EXPECT_EQ(data.store().count(db::tables::kh), 2);
}

// The last commits of the files a restore replaces stand in their log; that log must neither
// survive beside the new files (it would be played into them) nor be lost before.
TEST_F(Copies, TheLogOfTheReplacedFilesNeverSurvivesARestore)
{
    SKIP_ON_SERVER(data); // of the data directory's files and logs
    ASSERT_FALSE(backUp(data.store(), folder));
    for (int i = 2; i < 50; ++i)
        addCustomer(data.store(), QStringLiteral("KH%1").arg(i, 5, 10, QLatin1Char('0')), "后来的客户");
    ASSERT_TRUE(QFileInfo(partsIn(data.dir()) + "-wal").size() > 0);
    ASSERT_FALSE(restore(data.store(), folder));
    EXPECT_EQ(data.store().count(db::tables::kh), 1);
    data.close();
    // Closed cleanly, nothing is left beside the files, and they are the backup's.
    EXPECT_FALSE(QFileInfo::exists(partsIn(data.dir()) + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(partsIn(data.dir()) + "-shm"));
    data.reopen();
    EXPECT_EQ(data.store().count(db::tables::kh), 1);
    SQLite::Database plain(partsIn(data.dir()).toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(plain.execAndGet("PRAGMA integrity_check").getString(), "ok");
}

// A backup folder taken from a data directory whose program was stopped without closing holds
// the last commits in a log beside the file: the restore takes them, through the same check.
TEST_F(Copies, ALogThatBelongsToTheBackedUpFileIsTakenWithIt)
{
    SKIP_ON_SERVER(data); // of the data directory's files and logs
    TempData other;
    addCustomer(other.store(), "KH00007", "另一个");
    other.store().checkpoint();
    addCustomer(other.store(), "KH00008", "只在日志中");
    for (const QString& f : QDir(other.dir()).entryList(QDir::Files)) {
        if (!f.endsWith("-shm")) {
            ASSERT_TRUE(QFile::copy(QDir(other.dir()).filePath(f), QDir(folder).filePath(f)));
        }
    }
    ASSERT_TRUE(QFile::exists(partsIn(folder) + "-wal"));
    ASSERT_FALSE(restore(data.store(), folder));
    EXPECT_EQ(data.store().count(db::tables::kh), 2);
    EXPECT_TRUE(data.store().findFirst(db::tables::kh, db::Condition::exact("客户编号", "KH00008")));
    // The folder is left as it was found.
    EXPECT_TRUE(QFile::exists(partsIn(folder) + "-wal"));
    EXPECT_FALSE(QFile::exists(partsIn(folder) + "-shm"));
}

struct Refusal {
    const char* name;
    std::function<void(const QString& folder)> spoil;
    const char* names; // the file the message must name
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusedRestore : public Copies, public ::testing::WithParamInterface<Refusal> {};

void overwrite(const QString& file, qint64 at, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    f.write(bytes);
}

// Filled with enough lines that the file has pages to spoil in its middle.
void fill(db::Store& s)
{
    db::Transaction tx(s);
    for (int i = 0; i < 400; ++i)
        s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0'))},
                                           {"产品名称", QStringLiteral("刹车片第%1号，加长型").arg(i)},
                                           {"商品说明", QString(60, QChar(u'说'))}});
    tx.commit();
}

TEST_P(RefusedRestore, StopsTheWholeRestoreNamingTheFileAndChangesNothing)
{
    fill(data.store());
    ASSERT_FALSE(backUp(data.store(), folder));
    GetParam().spoil(folder);
    addCustomer(data.store(), "KH00002", "一汽配件");
    setCompany(data.store(), "新名");
    const QString before = booksOf(data.store());
    const auto failure = restore(data.store(), folder);
    ASSERT_TRUE(failure);
    const QString named = QDir::toNativeSeparators(QDir(folder).filePath(QString::fromUtf8(GetParam().names)));
    EXPECT_TRUE(failure->message().contains(named)) << failure->message().toStdString();
    EXPECT_TRUE(failure->message().contains("数据没有恢复")) << failure->message().toStdString();
    expectChinese(*failure);
    // Neither file was replaced (the good one neither), and the store works on.
    EXPECT_EQ(booksOf(data.store()), before);
    EXPECT_EQ(company(data.store()), "新名");
    EXPECT_FALSE(QFileInfo::exists(QDir(data.dir()).filePath(".restoring")));
    addCustomer(data.store(), "KH00003", "三号");
    data.reopen();
    EXPECT_EQ(data.store().count(db::tables::kh), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedRestore,
    ::testing::Values(
        Refusal{"pages of the goods overwritten",
                [](const QString& f) {
                    // The goods lines fill the last quarter of the file.
                    const qint64 pages = QFileInfo(partsIn(f)).size() / 4096;
                    overwrite(partsIn(f), (pages * 3 / 4) * 4096, QByteArray(4 * 4096, '\x5a'));
                },
                "partsdb.db"},
        Refusal{"the file cut short",
                [](const QString& f) { QFile(partsIn(f)).resize(QFileInfo(partsIn(f)).size() / 2); }, "partsdb.db"},
        Refusal{"a text file under the name",
                [](const QString& f) {
                    QFile::remove(infoIn(f));
                    QFile t(infoIn(f));
                    t.open(QIODevice::WriteOnly);
                    t.write("单位名称,电话\n某公司,123\n");
                },
                "infodb.db"},
        Refusal{"another program's database",
                [](const QString& f) {
                    QFile::remove(partsIn(f));
                    SQLite::Database other(partsIn(f).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
                    other.exec("CREATE TABLE tabkh (客户编号 TEXT)");
                },
                "partsdb.db"},
        Refusal{"a table changed by another tool",
                [](const QString& f) {
                    SQLite::Database conn(partsIn(f).toStdString(), SQLite::OPEN_READWRITE);
                    conn.exec("ALTER TABLE tabkh DROP COLUMN 邮箱网址");
                    conn.exec("PRAGMA journal_mode=DELETE");
                },
                "partsdb.db"},
        Refusal{"a log from another data directory beside it",
                [](const QString& f) {
                    // A data directory's, wherever this run's books are.
                    QTemporaryDir home;
                    const QString dir = QDir(home.path()).filePath("database");
                    db::Store::create(dir, {"0001", "admin", "secret"});
                    auto other = db::Store::open(dir);
                    other->checkpoint();
                    addCustomer(*other, "KH00099", "别人的");
                    QFile::copy(partsIn(dir) + "-wal", partsIn(f) + "-wal");
                },
                "partsdb.db"},
        Refusal{"a rollback journal beside it",
                [](const QString& f) {
                    QFile j(infoIn(f) + "-journal");
                    j.open(QIODevice::WriteOnly);
                    j.write(QByteArray(512, 'j'));
                },
                "infodb.db"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(Copies, FoldersThatCannotBeUsedAreToldAtOnce)
{
    SKIP_ON_SERVER(data); // of the data directory's files and logs
    const QString missing = QDir(folder).filePath("nowhere");
    for (auto attempt : {std::function<void()>([&] { db::BackupJob job(data.store(), missing); }),
                         std::function<void()>([&] { db::RestoreJob::checkFolder(data.store(), missing); }),
                         std::function<void()>([&] { db::BackupJob job(data.store(), QString()); })}) {
        try {
            attempt();
            ADD_FAILURE() << "a missing folder was taken";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), db::Error::Kind::Missing);
            EXPECT_EQ(e.message(), "此路径不存在！");
        }
    }
    // The data directory itself, under another name too.
    const QString again = data.dir() + "/./";
    for (auto attempt : {std::function<void()>([&] { db::BackupJob job(data.store(), again); }),
                         std::function<void()>([&] { db::RestoreJob::checkFolder(data.store(), again); })}) {
        try {
            attempt();
            ADD_FAILURE() << "the data directory itself was taken";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains("数据目录本身")) << e.message().toStdString();
        }
    }
    // A folder with no data file in it.
    try {
        db::RestoreJob::checkFolder(data.store(), folder);
        ADD_FAILURE() << "an empty folder was taken";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains("没有备份的数据文件")) << e.message().toStdString();
    }
    EXPECT_EQ(filesIn(folder), QStringList());
}

TEST_F(Copies, ABackupOnAFullDiskSaysSoAndLeavesTheEarlierCopyAsItWas)
{
    ASSERT_FALSE(backUp(data.store(), folder));
    const auto earlier = admin_tests::contentsOf(folder);
    addCustomer(data.store(), "KH00002", "一汽配件");
    int refusals = 0;
    for (int writes = 0; writes < 40; writes += 3) {
        std::optional<db::Error> failure;
        {
            FullDisk disk(writes);
            failure = backUp(data.store(), folder);
        }
        if (!failure)
            break; // the disk held out: the copy went through
        ++refusals;
        EXPECT_EQ(failure->kind(), db::Error::Kind::DiskFull) << writes << failure->detail().toStdString();
        EXPECT_TRUE(failure->message().contains("磁盘已满")) << failure->message().toStdString();
        expectChinese(*failure);
        EXPECT_EQ(admin_tests::contentsOf(folder), earlier) << writes;
    }
    EXPECT_GT(refusals, 3);
    // With room again the backup goes through.
    ASSERT_FALSE(backUp(data.store(), folder));
    EXPECT_EQ(db::Store::open(folder)->count(db::tables::kh), 2);
}

TEST_F(Copies, ARestoreOnAFullDiskSaysSoAndChangesNothing)
{
    fill(data.store());
    ASSERT_FALSE(backUp(data.store(), folder));
    addCustomer(data.store(), "KH00002", "一汽配件");
    const QString before = booksOf(data.store());
    std::optional<db::Error> failure;
    {
        FullDisk disk(20);
        failure = restore(data.store(), folder);
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), db::Error::Kind::DiskFull) << failure->detail().toStdString();
    EXPECT_TRUE(failure->message().contains("数据没有恢复")) << failure->message().toStdString();
    expectChinese(*failure);
    EXPECT_EQ(booksOf(data.store()), before);
    EXPECT_FALSE(QFileInfo::exists(QDir(data.dir()).filePath(".restoring")));
}

TEST_F(Copies, ABackupIntoAFolderThatCannotBeWrittenSaysSoAndLeavesItAsItWas)
{
    ASSERT_FALSE(backUp(data.store(), folder));
    const auto earlier = admin_tests::contentsOf(folder);
    admin_tests::ReadOnlyFolder readOnly(folder);
    if (!readOnly.held())
        GTEST_SKIP() << "no way to make a folder read-only for this user";
    const auto failure = backUp(data.store(), folder);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), db::Error::Kind::Io) << failure->detail().toStdString();
    EXPECT_TRUE(failure->message().contains("无法在文件夹")) << failure->message().toStdString();
    expectChinese(*failure);
    readOnly.release();
    EXPECT_EQ(admin_tests::contentsOf(folder), earlier);
}

// A screen still reading the files (here: a cursor that has stepped) keeps them from being replaced.
TEST_F(Copies, FilesStillReadByAScreenAreNotReplaced)
{
    ASSERT_FALSE(backUp(data.store(), folder));
    addCustomer(data.store(), "KH00002", "一汽配件");
    const QString before = booksOf(data.store());
    db::RestoreJob job(data.store(), folder);
    wait(job);
    ASSERT_FALSE(job.failure());
    {
        db::Cursor reading(data.store(), db::tables::kh);
        ASSERT_TRUE(reading.first());
        try {
            job.replace();
            ADD_FAILURE() << "replaced under an open cursor";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), db::Error::Kind::Busy);
            EXPECT_TRUE(e.message().contains("窗口")) << e.message().toStdString();
        }
        EXPECT_EQ(booksOf(data.store()), before);
        EXPECT_TRUE(reading.next());
    }
    // Once nothing reads them, the same checked copies go in.
    job.replace();
    EXPECT_EQ(data.store().count(db::tables::kh), 1);
}

TEST_F(Copies, ACancelledRestoreChangesNothing)
{
    fill(data.store());
    ASSERT_FALSE(backUp(data.store(), folder));
    addCustomer(data.store(), "KH00002", "一汽配件");
    const QString before = booksOf(data.store());
    {
        db::RestoreJob job(data.store(), folder);
        job.cancel();
        EXPECT_TRUE(job.finished());
    }
    EXPECT_EQ(booksOf(data.store()), before);
    EXPECT_FALSE(QFileInfo::exists(QDir(data.dir()).filePath(".restoring")));
}

// ---- with another running copy of the program saving tickets ----

class Saving : public Copies {
protected:
    void start()
    {
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("ticket_writer");
        ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
        child.start(program, {data.location(), "7"});
        ASSERT_TRUE(child.waitForStarted());
    }
    void TearDown() override
    {
        if (child.state() != QProcess::NotRunning) {
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
        }
    }
    QProcess child;
};

TEST_F(Saving, BackupsTakenWhileTicketsAreSavedAreWholeBooks)
{
    start();
    // Tickets are being saved before the first backup begins.
    for (int i = 0; i < 200 && data.store().count(db::tables::rkdj) < 20; ++i)
        QThread::msleep(10);
    ASSERT_GE(data.store().count(db::tables::rkdj), 20);
    QStringList folders;
    qint64 linesSeen = 0;
    for (int i = 0; i < 12; ++i) {
        const QString f = QDir(folder).filePath(QString::number(i));
        ASSERT_TRUE(QDir().mkpath(f));
        ASSERT_FALSE(backUp(data.store(), f));
        folders << f;
        const qint64 lines = data.store().count(db::tables::rkdj);
        EXPECT_GE(lines, linesSeen);
        linesSeen = lines;
    }
    // The child went on saving through the backups, and no restore is let in meanwhile.
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
    const auto refused = restore(data.store(), folders.front());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), db::Error::Kind::Busy);
    EXPECT_TRUE(refused->message().contains(data.onServer() ? "另一处的本程序" : "另一个程序")) << refused->message().toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();

    qint64 previous = -1;
    for (const QString& f : folders) {
        SCOPED_TRACE(f.toStdString());
        auto copy = db::Store::open(f);
        admin_tests::expectWholeBooks(*copy);
        // Each later backup holds at least the tickets of the one before.
        const qint64 lines = copy->count(db::tables::rkdj) + copy->count(db::tables::ckdj);
        EXPECT_GE(lines, previous);
        previous = lines;
    }
    // Restored, the books are whole as well.
    ASSERT_FALSE(restore(data.store(), folders.back()));
    admin_tests::expectWholeBooks(data.store());
    data.reopen();
    admin_tests::expectWholeBooks(data.store());
}

} // namespace
