// The books moved onto a PostgreSQL server and back: every table of both files the same, row for
// row (rowids, sort keys and value numbers included), the moved-back directory opened and checked
// like any other; and every move the user could ask for wrongly refused with a clear message,
// nothing written.

#include "database/backup.h"
#include "database/bookscheck.h"
#include "database/error.h"
#include "database/move.h"
#include "database/password.h"
#include "database/resultset.h"
#include "database/schema.h"
#include "database/server.h"
#include "database/store.h"
#include "database/ticket.h"
#include "startup/movecommand.h"
#include "support/pgserver.h"
#include "support/tempdir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using testing_support::ServerDatabase;
using testing_support::TempData;

namespace {

// Books with something in every kind of table: goods and stock, customers, a ticket of each
// movement saved the program's way (numbers, stock, value dictionary), lines staged and not saved.
void fill(db::Store& s)
{
    for (int i = 1; i <= 40; ++i) {
        s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0'))},
                                           {"零件号", QStringLiteral("LJ-%1").arg(i)},
                                           {"产品名称", i % 2 ? QStringLiteral("刹车片") : QStringLiteral("火花塞\t（双铱金）")}});
    }
    s.insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("K001")}, {"客户全称", QStringLiteral("长春汽配\\城")}});
    for (db::Movement m : {db::Movement::StockIn, db::Movement::StockIn, db::Movement::StockOut, db::Movement::SalesReturn, db::Movement::PurchaseReturn}) {
        const auto& k = db::ticket::Kind::of(m);
        db::ticket::Owner screen(s);
        for (int i = 1; i <= 6; ++i) {
            const auto drawn = db::ticket::draw(s, k, QDate(2024, 3, 1 + i));
            ASSERT_TRUE(drawn);
            db::Row line(db::schema::table(k.stagingTable));
            line.set(db::schema::table(k.stagingTable).fields.front().name, drawn->number);
            line.set("产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0')));
            line.set("数量", db::Fixed2::fromUnits(m == db::Movement::StockIn ? 10 : 1));
            db::ticket::stage(s, k, screen, line);
        }
        const auto out = db::ticket::save(s, k, screen, [](const db::ticket::Ask&) { return true; });
        ASSERT_EQ(out.status, db::ticket::Outcome::Status::Saved);
    }
}

using Table = std::vector<std::vector<std::string>>;

// Every row of every table of a data directory, each value with its kind, in rowid order.
std::map<std::string, Table> contents(const QString& dir)
{
    std::map<std::string, Table> out;
    for (const char* file : {"partsdb.db", "infodb.db"}) {
        SQLite::Database conn(QDir(dir).filePath(QString::fromLatin1(file)).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement tables(conn, "SELECT name, sql LIKE '%WITHOUT ROWID%' FROM sqlite_master WHERE type = 'table'");
        while (tables.executeStep()) {
            const std::string name = tables.getColumn(0).getString();
            const bool keyed = tables.getColumn(1).getInt() != 0;
            SQLite::Statement rows(conn, keyed ? "SELECT * FROM \"" + name + "\" ORDER BY 1, 2" : "SELECT rowid, * FROM \"" + name + "\" ORDER BY rowid");
            Table& t = out[std::string(file) + "/" + name];
            const bool facts = name == "_ardenvo";
            while (rows.executeStep()) {
                std::vector<std::string> row;
                for (int i = 0; i < rows.getColumnCount(); ++i) {
                    const SQLite::Column c = rows.getColumn(i);
                    row.push_back(std::to_string(c.getType()) + ":" + std::string(static_cast<const char*>(c.getBlob()), size_t(c.getBytes())));
                }
                // A file's identity is its own, and its facts are found by their key, not their place.
                if (name == "_ardenvo") {
                    if (row[1] == "3:identity")
                        continue;
                    row.erase(row.begin());
                }
                t.push_back(std::move(row));
            }
            if (facts)
                std::sort(t.begin(), t.end());
        }
    }
    return out;
}

db::Error::Kind refusal(const std::function<void()>& f, QString* message = nullptr)
{
    try {
        f();
    } catch (const db::Error& e) {
        if (message)
            *message = e.message();
        return e.kind();
    }
    ADD_FAILURE() << "not refused";
    return db::Error::Kind::Other;
}

qint64 tablesOn(const ServerDatabase& server)
{
    db::server::Connection c(server.conninfo());
    return c.exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname IN ('main', 'infodb', 'public')")).number(0, 0);
}

} // namespace

TEST(MoveToServer, AndBackGivesTheSameBooksRowForRow)
{
    TempData data;
    fill(data.store());
    const auto before = db::books::run(data.store());
    ASSERT_TRUE(before && before->sound());
    const int lines = int(data.store().count(db::tables::rkdj));
    data.close();

    ServerDatabase server;
    const db::move::Counts there = db::move::toServer(data.dir(), server.conninfo());
    std::map<QString, qint64> counted(there.begin(), there.end());
    EXPECT_EQ(counted[QStringLiteral("tabrkdj")], lines);
    EXPECT_EQ(counted[QStringLiteral("tabspinfo")], 40);
    {
        // The books come with their statistics and their rows seen by all: the server plans the
        // first searches knowing the tables, and need not visit every row again.
        db::server::Connection c(server.conninfo());
        const db::server::Result r = c.exec(QStringLiteral(
            "SELECT c.reltuples, c.relpages, c.relallvisible, (SELECT count(*) FROM pg_catalog.pg_stats s WHERE s.schemaname = 'main' AND s.tablename = 'tabrkdj') "
            "FROM pg_catalog.pg_class c WHERE c.oid = 'main.tabrkdj'::regclass"));
        EXPECT_EQ(r.number(0, 0), lines);
        EXPECT_GT(r.number(0, 1), 0);
        EXPECT_EQ(r.number(0, 2), r.number(0, 1));
        EXPECT_GT(r.number(0, 3), 0);
    }

    QTemporaryDir back;
    const QString dir = QDir(back.path()).filePath(QStringLiteral("database"));
    db::move::fromServer(server.conninfo(), dir);
    const auto want = contents(data.dir());
    const auto got = contents(dir);
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [name, rows] : want) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(got.count(name));
        EXPECT_EQ(got.at(name), rows);
    }
    // Opened and checked like any data directory; its books sound, its searches as before.
    auto moved = db::Store::open(dir);
    const auto after = db::books::run(*moved);
    ASSERT_TRUE(after && after->sound());
    const db::ResultSet found = moved->select(db::tables::rkdj, db::Condition::greaterThanStar("入库票号", QStringLiteral("2024-03-04")),
                                              db::Order::by("入库票号"));
    // That day's tickets and every later one: two of each of four days.
    EXPECT_EQ(found.count(), 8);
}

TEST(MoveToServer, RefusesWhatWouldLoseOrMixBooksAndWritesNothing)
{
    TempData data;
    fill(data.store());
    QString message;

    ServerDatabase busy;
    // Another copy still has the directory open (the store above).
    EXPECT_EQ(refusal([&] { db::move::toServer(data.dir(), busy.conninfo()); }, &message), db::Error::Kind::Busy);
    EXPECT_TRUE(message.contains(QStringLiteral("正被别的程序使用"))) << message.toStdString();
    EXPECT_EQ(tablesOn(busy), 0);
    data.close();

    // A password in the connection setting is refused before anything is sent.
    EXPECT_EQ(refusal([&] { db::move::toServer(data.dir(), busy.conninfo() + QStringLiteral(" password=secret")); }, &message),
              db::Error::Kind::Other);
    EXPECT_TRUE(message.contains(QStringLiteral("不能写密码"))) << message.toStdString();
    // A server that is not there.
    EXPECT_EQ(refusal([&] { db::move::toServer(data.dir(), QStringLiteral("host=/nonexistent dbname=x user=ardenvo")); }, &message),
              db::Error::Kind::Io);
    EXPECT_TRUE(message.contains(QStringLiteral("连接不上数据库服务器"))) << message.toStdString();

    // A database of another program's.
    ServerDatabase other;
    {
        db::server::Connection c(other.conninfo());
        c.exec(QStringLiteral("CREATE TABLE orders (id integer)"));
    }
    EXPECT_EQ(refusal([&] { db::move::toServer(data.dir(), other.conninfo()); }, &message), db::Error::Kind::Schema);
    EXPECT_EQ(tablesOn(other), 1);
    EXPECT_EQ(refusal([&] { db::move::fromServer(other.conninfo(), data.home() + QStringLiteral("/elsewhere")); }), db::Error::Kind::Schema);

    // Books already there are never overwritten; books moved back never overwrite a directory.
    ServerDatabase held;
    db::move::toServer(data.dir(), held.conninfo());
    const qint64 tables = tablesOn(held);
    EXPECT_EQ(refusal([&] { db::move::toServer(data.dir(), held.conninfo()); }, &message), db::Error::Kind::Exists);
    EXPECT_TRUE(message.contains(QStringLiteral("已经存有账本"))) << message.toStdString();
    EXPECT_EQ(tablesOn(held), tables);
    EXPECT_EQ(refusal([&] { db::move::fromServer(held.conninfo(), data.dir()); }), db::Error::Kind::Exists);

    // An empty database has no books to move back, and nothing is made.
    ServerDatabase empty;
    const QString nowhere = data.home() + QStringLiteral("/nothing");
    EXPECT_EQ(refusal([&] { db::move::fromServer(empty.conninfo(), nowhere); }), db::Error::Kind::Missing);
    EXPECT_FALSE(QDir(nowhere).exists());
    EXPECT_FALSE(QDir(nowhere + QStringLiteral(".creating")).exists());
}

// The command as a shop runs it from the program's folder: there and back, a wrong use told.
TEST(MoveCommand, MovesTheProgramsDataDirectoryAndSaysWhatItDid)
{
    TempData data;
    fill(data.store());
    data.close();
    ServerDatabase server;
    const QString saved = QDir::currentPath();
    EXPECT_FALSE(app::runMoveCommand({QStringLiteral("ardenvo")}, data.home()));
    EXPECT_EQ(app::runMoveCommand({QStringLiteral("ardenvo"), QStringLiteral("--move-to-server")}, data.home()), 2);
    EXPECT_EQ(app::runMoveCommand({QStringLiteral("ardenvo"), QStringLiteral("--move-to-server"), server.conninfo()}, data.home()), 0);
    EXPECT_GT(tablesOn(server), 20);
    // Back into the same folder once its data directory has been put aside.
    const auto before = contents(data.dir());
    ASSERT_TRUE(QDir().rename(data.dir(), data.dir() + QStringLiteral(".old")));
    EXPECT_EQ(app::runMoveCommand({QStringLiteral("ardenvo"), QStringLiteral("--move-from-server"), server.conninfo()}, data.home()), 0);
    EXPECT_EQ(contents(data.dir()), before);
    // A second move back finds the directory there and moves nothing.
    EXPECT_EQ(app::runMoveCommand({QStringLiteral("ardenvo"), QStringLiteral("--move-from-server"), server.conninfo()}, data.home()), 1);
    QDir::setCurrent(saved);
}

// A backup of the server's books is the two data files a backup of a data directory is: restored
// onto a shop's data directory, it gives the books that were moved; an earlier backup in the folder
// is replaced, and nothing of the passing copy is left there.
TEST(BackupFromServer, WritesTheDataFilesThatRestoreOntoADataDirectory)
{
    TempData data;
    fill(data.store());
    data.close();
    const auto moved = contents(data.dir());
    ServerDatabase server;
    db::move::toServer(data.dir(), server.conninfo());

    QTemporaryDir folder;
    EXPECT_EQ(refusal([&] { db::move::backupFromServer(server.conninfo(), folder.path() + QStringLiteral("/missing")); }),
              db::Error::Kind::Missing);
    // Something in the folder already: an earlier backup of other books.
    {
        TempData earlier;
        db::BackupJob job(earlier.store(), folder.path());
        while (!job.finished())
            QThread::msleep(10);
        ASSERT_FALSE(job.failure());
    }
    db::move::backupFromServer(server.conninfo(), folder.path());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({QStringLiteral("infodb.db"), QStringLiteral("partsdb.db")}));

    TempData shop;
    {
        db::RestoreJob job(shop.store(), folder.path());
        while (!job.finished())
            QThread::msleep(10);
        ASSERT_FALSE(job.failure());
        job.replace();
    }
    shop.close();
    EXPECT_EQ(contents(shop.dir()), moved);
}

// New books on an empty database of the server are what a first start makes: moved back they are
// a data directory with the settlement methods, the business's empty details and the first
// administrator, who can log in; a database holding anything is refused and left as it was.
TEST(CreateOnServer, MakesTheBooksAFirstStartMakes)
{
    db::password::setCost(db::password::Cost::Minimal);
    ServerDatabase server;
    db::move::createOnServer(server.conninfo(), QStringLiteral("0001"), QStringLiteral("王经理"), QStringLiteral("secret"));
    QTemporaryDir home;
    const QString dir = QDir(home.path()).filePath(QStringLiteral("database"));
    db::move::fromServer(server.conninfo(), dir);
    auto s = db::Store::open(dir);
    const auto admin = s->findFirst(db::tables::purview, {});
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->text("操作员编号"), QStringLiteral("0001"));
    EXPECT_EQ(admin->text("操作员姓名"), QStringLiteral("王经理"));
    EXPECT_TRUE(db::password::verify(admin->text("密码"), QStringLiteral("secret")));
    EXPECT_FALSE(db::password::verify(admin->text("密码"), QStringLiteral("Secret")));
    EXPECT_EQ(s->count(db::tables::jsfs), 5);
    EXPECT_EQ(s->count(db::tables::bdwdy), 1);
    EXPECT_EQ(s->count(db::tables::rkdj), 0);

    const qint64 tables = tablesOn(server);
    EXPECT_EQ(refusal([&] { db::move::createOnServer(server.conninfo(), QStringLiteral("0002"), QStringLiteral("李会计"), QStringLiteral("x")); }),
              db::Error::Kind::Exists);
    EXPECT_EQ(tablesOn(server), tables);
}
