// The program started against a server: where the books are is the one setting beside the
// program; an empty database gets the books of a first start from the administrator the user
// gives; another program's database or another version's books are refused with a stop box and
// nothing is written.

#include "database/error.h"
#include "database/password.h"
#include "database/schema.h"
#include "database/server.h"
#include "database/store.h"
#include "startup/datadirectory.h"
#include "startup/home.h"
#include "support/boxes.h"
#include "support/pgserver.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::Boxes;
using testing_support::ServerDatabase;

namespace {

qint64 tablesOn(const ServerDatabase& server)
{
    db::server::Connection c(server.conninfo());
    return c.exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname NOT IN ('pg_catalog', 'information_schema')"))
        .number(0, 0);
}

std::optional<db::FirstOperator> admin()
{
    return db::FirstOperator{QStringLiteral("0001"), QStringLiteral("王经理"), QStringLiteral("s3cret!")};
}

} // namespace

TEST(ServerFirstStart, AnEmptyDatabaseGetsTheBooksOfTheAdministratorGivenAndIsNotAskedAgain)
{
    db::password::setCost(db::password::Cost::Minimal);
    ServerDatabase server;
    Boxes boxes;
    // Cancelled: nothing is written.
    EXPECT_FALSE(app::openBooks(server.conninfo(), [] { return std::optional<db::FirstOperator>(); }));
    EXPECT_EQ(tablesOn(server), 0);
    int asked = 0;
    auto store = app::openBooks(server.conninfo(), [&] {
        ++asked;
        return admin();
    });
    ASSERT_TRUE(store);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(store->onServer());
    const auto op = store->findFirst(db::tables::purview, db::Condition::exact("操作员编号", "0001"));
    ASSERT_TRUE(op);
    EXPECT_EQ(op->text("操作员姓名"), QStringLiteral("王经理"));
    EXPECT_TRUE(db::password::verify(op->text("密码"), QStringLiteral("s3cret!")));
    EXPECT_EQ(store->count(db::tables::jsfs), 5); // the settlement methods
    store.reset();
    // A second desk, or the next start: the books as they are, nobody asked.
    auto again = app::openBooks(server.conninfo(), [&] {
        ADD_FAILURE() << "asked for a first administrator";
        return admin();
    });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->count(db::tables::purview), 1);
    EXPECT_EQ(boxes.count(), 0);
}

TEST(ServerFirstStart, AnotherProgramsDatabaseOrAnotherVersionsBooksAreRefusedAndLeftAsTheyAre)
{
    db::password::setCost(db::password::Cost::Minimal);
    const auto mustNotAsk = [] {
        ADD_FAILURE() << "asked for a first administrator";
        return std::optional<db::FirstOperator>();
    };
    {
        ServerDatabase server;
        db::server::Connection(server.conninfo()).exec(QStringLiteral("CREATE TABLE orders (id integer)"));
        Boxes boxes;
        EXPECT_FALSE(app::openBooks(server.conninfo(), mustNotAsk));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().contains(QStringLiteral("不是本程序的数据库"))) << boxes.last().toStdString();
        EXPECT_EQ(tablesOn(server), 1);
    }
    {
        ServerDatabase server;
        ASSERT_TRUE(app::openBooks(server.conninfo(), admin));
        db::server::Connection(server.conninfo())
            .exec(QStringLiteral("UPDATE main._ardenvo SET value = value || '9' WHERE key = 'server schema'"));
        Boxes boxes;
        EXPECT_FALSE(app::openBooks(server.conninfo(), mustNotAsk));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().contains(QStringLiteral("另一版本"))) << boxes.last().toStdString();
    }
    {
        // A server that cannot be reached: said so, nobody asked.
        Boxes boxes;
        EXPECT_FALSE(app::openBooks(QStringLiteral("host=/nonexistent-folder dbname=books user=ardenvo"), mustNotAsk));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().contains(QStringLiteral("连接不上数据库服务器"))) << boxes.last().toStdString();
    }
    {
        // A database of that name missing on a server that answers: the server's own reason shown.
        ServerDatabase server;
        QString other = server.conninfo();
        other.replace(QRegularExpression(QStringLiteral("dbname=\\S+")), QStringLiteral("dbname=no_such_books"));
        Boxes boxes;
        EXPECT_FALSE(app::openBooks(other, mustNotAsk));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().contains(QStringLiteral("服务器的答复："))) << boxes.last().toStdString();
        EXPECT_TRUE(boxes.last().contains(QStringLiteral("\"no_such_books\""))) << boxes.last().toStdString(); // the reason names it quoted
    }
}

TEST(BooksPlace, IsTheDataDirectoryUnlessTheSettingsBesideTheProgramNameAServer)
{
    QTemporaryDir home;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    EXPECT_EQ(app::booksPlace(), QDir(home.path()).filePath(QStringLiteral("database")));
    EXPECT_FALSE(db::Store::namesServer(app::booksPlace()));
    {
        QFile ini(app::placeSettingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[books]\nserver=\"host=/run/postgresql dbname=books user=shop\"\n");
    }
    EXPECT_EQ(app::booksPlace(), QStringLiteral("host=/run/postgresql dbname=books user=shop"));
    EXPECT_TRUE(db::Store::namesServer(app::booksPlace()));
    QDir::setCurrent(before);
}
