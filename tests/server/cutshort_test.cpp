// A search whose gathering in the background is cut off (the server restarted, its connection
// killed) never passes for the whole set: its count tells the failure, and a list that shows it
// tells the user that it holds only the rows read so far.

#include "database/password.h"
#include "database/resultset.h"
#include "database/schema.h"
#include "database/server.h"
#include "database/store.h"
#include "support/boxes.h"
#include "support/pgserver.h"
#include "widgets/grid.h"
#include "widgets/lazytablemodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int kGoods = 60000;

class CutShort : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::password::setCost(db::password::Cost::Minimal);
        testing_support::makeBooks(server);
        store = db::Store::openServer(server.conninfo());
        db::Transaction tx(*store);
        for (int i = 1; i <= kGoods; ++i)
            store->insertNamed(db::tables::spinfo,
                               {{"产品编号", QStringLiteral("SP%1").arg(i, 6, 10, QChar(u'0'))}, {"产品名称", QStringLiteral("刹车片")}});
        tx.commit();
    }

    db::ResultSet search() const
    {
        return store->select(db::tables::spinfo, db::Condition::like("产品名称", QStringLiteral("刹车%")), db::Order::by("产品编号"));
    }

    // Ends the connection that gathers the rest of the set, as a server's restart ends it; false
    // where the set was whole before it could be.
    bool cutOff(const db::ResultSet& set) const
    {
        db::server::Connection watcher(server.conninfo());
        for (int i = 0; i < 5000 && !set.complete(); ++i)
            if (watcher
                    .exec(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = current_database() "
                                         "AND state = 'active' AND pid <> pg_backend_pid()"))
                    .number(0, 0)
                > 0)
                return true;
        return false;
    }

    testing_support::ServerDatabase server;
    std::unique_ptr<db::Store> store;
};

TEST_F(CutShort, ASetCutOffNeverGivesTheRowsReadSoFarForItsCount)
{
    db::ResultSet set = search();
    if (!cutOff(set))
        GTEST_SKIP() << "the set was gathered before it could be cut off";
    // Either the whole set was gathered after all, or its count tells the failure.
    std::optional<int> counted;
    try {
        counted = set.count();
    } catch (const db::Error&) {
        EXPECT_TRUE(set.failure());
        EXPECT_LT(set.available(), kGoods);
    }
    if (counted) {
        EXPECT_EQ(*counted, kGoods);
    }
    // The next search, once the connection is made again, is whole.
    EXPECT_EQ(search().count(), kGoods);
}

TEST_F(CutShort, AListShowingASetCutOffSaysSo)
{
    testing_support::Boxes boxes;
    widgets::Grid grid;
    db::ResultSet set = search();
    grid.rows()->showResult(set);
    if (!cutOff(set))
        GTEST_SKIP() << "the set was gathered before it could be cut off";
    QElapsedTimer t;
    t.start();
    while (boxes.count() == 0 && t.elapsed() < 10000)
        QTest::qWait(20);
    if (!set.failure()) {
        EXPECT_EQ(boxes.count(), 0);
        GTEST_SKIP() << "the set was whole before its gathering was cut off";
    }
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, msgbox::Kind::Stop);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("列表中只有在此之前读到的 %1 行").arg(grid.rows()->rowCount())))
        << boxes.shown()[0].text.toStdString();
    EXPECT_LT(grid.rows()->rowCount(), kGoods);
}

} // namespace
