// Round trips to the server per operation, once its statements are prepared: a cursor's step, seek
// and lookup and a first row are one each, whatever the size of the table; a search's first
// screenful of a register is the same small number on a register of a hundred lines and of ten
// times as many.

#include "database/cursor.h"
#include "database/engine.h"
#include "database/move.h"
#include "database/password.h"
#include "database/resultset.h"
#include "database/schema.h"
#include "database/store.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

using db::Condition;

namespace {

// Round trips an operation takes once its statements are prepared on the connections it uses (a
// search takes one of the pool's for its rows and another for its background gathering).
template <class F>
qint64 tripsOf(F&& op)
{
    for (int warm = 0; warm < 3; ++warm)
        op();
    const qint64 before = db::engine::serverRoundTrips();
    op();
    return db::engine::serverRoundTrips() - before;
}

void addLines(db::Store& s, int from, int to)
{
    db::Transaction tx(s);
    for (int i = from; i <= to; ++i) {
        db::Row line(db::schema::table(db::tables::rkdj));
        line.set("入库票号", QStringLiteral("2024-03-01rkd%1").arg(i, 4, 10, QChar(u'0')));
        line.set("产品编号", QStringLiteral("SP%1").arg(i % 50, 5, 10, QChar(u'0')));
        line.set("入库日期", QDate(2024, 3, 1));
        s.insert(line);
    }
    tx.commit();
}

} // namespace

TEST(RoundTrips, AreFewAndTheSameWhateverTheSizeOfTheRegister)
{
    db::password::setCost(db::password::Cost::Minimal);
    testing_support::ServerDatabase server;
    db::move::createOnServer(server.conninfo(), QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret"));
    auto store = db::Store::openServer(server.conninfo());
    std::vector<qint64> firstPage;
    for (int lines : {150, 1500}) {
        SCOPED_TRACE(lines);
        addLines(*store, int(firstPage.size()) * 150 + 1, lines);
        db::Cursor c(*store, db::tables::rkdj);
        c.setOrder("入库票号");
        ASSERT_TRUE(c.first());
        EXPECT_EQ(tripsOf([&] { c.next(); }), 1);
        EXPECT_EQ(tripsOf([&] { c.seek(QStringLiteral("2024-03-01rkd0100")); }), 1);
        EXPECT_EQ(tripsOf([&] { c.goTo(c.current().rowid()); }), 1);
        EXPECT_EQ(tripsOf([&] { store->findFirst(db::tables::rkdj, Condition::exact("入库票号", QStringLiteral("2024-03-01rkd0042"))); }), 1);
        EXPECT_EQ(tripsOf([&] { store->count(db::tables::rkdj); }), 1);
        // The first screenful of ">" on a ticket number, to its rows (the rest is left to the
        // background and not waited for).
        firstPage.push_back(tripsOf([&] {
            db::ResultSet set = store->select(db::tables::rkdj, Condition::greater("入库票号", QStringLiteral("2024-03-01rkd0010")),
                                              db::Order::by("入库票号"));
            ASSERT_EQ(set.rowsAt(0, 128).size(), 128u);
        }));
    }
    EXPECT_EQ(firstPage[0], firstPage[1]);
    EXPECT_LE(firstPage[1], 12);
}
