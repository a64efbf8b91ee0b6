// A server stopped at once under the program (as a power cut stops it) and started again: every
// operation meanwhile is told so in the program's words, nothing committed is lost, a transaction
// the loss broke leaves nothing, and the store goes on once the server is back, without a restart.

#include "database/cursor.h"
#include "database/error.h"
#include "database/move.h"
#include "database/password.h"
#include "database/presence.h"
#include "database/resultset.h"
#include "database/schema.h"
#include "database/store.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

using db::Condition;

namespace {

void addCustomer(db::Store& s, const char* code)
{
    s.insertNamed(db::tables::kh, {{"客户编号", QString::fromLatin1(code)}, {"客户全称", QStringLiteral("长春汽配")}});
}

// The failure of one operation while the server is away: an Io error in the program's words.
template <class F>
void toldTheServerIsAway(F&& f)
{
    try {
        f();
        ADD_FAILURE() << "no failure while the server was away";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), db::Error::Kind::Io) << e.message().toStdString() << " / " << e.detail().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("数据库服务器"))) << e.message().toStdString();
    }
}

} // namespace

TEST(ServerRestart, OperationsAreToldAndTheStoreGoesOnWhenTheServerIsBack)
{
    db::password::setCost(db::password::Cost::Minimal);
    testing_support::OwnServer server;
    const QString books = server.database(QStringLiteral("books"));
    db::move::createOnServer(books, QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret"));
    auto store = db::Store::openServer(books);
    addCustomer(*store, "KH00001");
    db::Cursor cursor(*store, db::tables::kh);
    cursor.setOrder("客户编号");
    ASSERT_TRUE(cursor.first());

    server.crash();
    // The first operation finds the connection gone, the next the server not there.
    toldTheServerIsAway([&] { addCustomer(*store, "KH00002"); });
    toldTheServerIsAway([&] { cursor.next(); });
    toldTheServerIsAway([&] { store->select(db::tables::kh, Condition(), db::Order::stored()).count(); });

    server.resume();
    // Back: the same store, cursor and searches go on; what was committed is there.
    addCustomer(*store, "KH00003");
    ASSERT_TRUE(cursor.first());
    EXPECT_EQ(cursor.current().text("客户编号"), QStringLiteral("KH00001"));
    ASSERT_TRUE(cursor.next());
    EXPECT_EQ(cursor.current().text("客户编号"), QStringLiteral("KH00003"));
    EXPECT_EQ(store->select(db::tables::kh, Condition(), db::Order::stored()).count(), 2);

    // A transaction the loss breaks: its later writes are refused, not made outside it, and
    // none of it stays.
    {
        db::Transaction tx(*store);
        addCustomer(*store, "KH00004");
        server.crash();
        server.resume();
        toldTheServerIsAway([&] { addCustomer(*store, "KH00005"); });
        toldTheServerIsAway([&] { tx.commit(); });
    }
    EXPECT_EQ(store->count(db::tables::kh), 2);
    // Writes sent ahead, to be answered with the next statement (a ticket's lines), when the
    // server goes: the commit is told, none of them stays.
    {
        db::Transaction tx(*store);
        for (int i = 1; i <= 5; ++i) {
            db::Row line(db::schema::table(db::tables::rkdj));
            line.set("入库票号", QStringLiteral("2024-03-01rkd%1").arg(i, 4, 10, QChar(u'0')));
            store->insert(line);
        }
        server.crash();
        server.resume();
        toldTheServerIsAway([&] { tx.commit(); });
    }
    EXPECT_EQ(store->count(db::tables::rkdj), 0);
    addCustomer(*store, "KH00006");
    EXPECT_EQ(store->count(db::tables::kh), 3);
    // The copy is still known as running to another desk (its lock taken again).
    auto other = db::Store::openServer(books);
    EXPECT_TRUE(other->presence().othersRunning());
}
