// Round trips to the server per operation, once its statements are prepared: a cursor's step, seek
// and lookup and a first row are one each, whatever the size of the table; a search's first
// screenful of a register is the same small number on a register of a hundred lines and of ten
// times as many; a ticket's save is the same small number for a ticket of two lines and of sixty.

#include "database/cursor.h"
#include "database/engine.h"
#include "database/resultset.h"
#include "database/schema.h"
#include "database/store.h"
#include "database/ticket.h"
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
    testing_support::ServerDatabase server;
    testing_support::makeBooks(server);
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
        // background and not waited for, nor is the set's end after).
        qint64 trips = 0;
        for (int warm = 0; warm < 4; ++warm) {
            const qint64 before = db::engine::serverRoundTrips();
            db::ResultSet set = store->select(db::tables::rkdj, Condition::greater("入库票号", QStringLiteral("2024-03-01rkd0010")),
                                              db::Order::by("入库票号"));
            ASSERT_EQ(set.rowsAt(0, 128).size(), 128u);
            trips = db::engine::serverRoundTrips() - before;
        }
        firstPage.push_back(trips);
    }
    EXPECT_EQ(firstPage[0], firstPage[1]);
    EXPECT_LE(firstPage[1], 2); // its read begun with the held numbers checked, then the screenful
}

namespace {

// Stages a ticket of `lines` lines of as many products (half of them new to the stock on a
// stock-in) and saves it; returns the round trips of the save alone.
qint64 saveTrips(db::Store& s, db::Movement m, int lines, int round)
{
    const auto& k = db::ticket::Kind::of(m);
    db::ticket::Owner screen(s);
    const auto drawn = db::ticket::draw(s, k, QDate(2024, 5, 1));
    for (int i = 0; i < lines; ++i) {
        db::Row line(db::schema::table(k.stagingTable));
        line.set(k.numberField, drawn->number);
        line.set(k.dateField, QDate(2024, 5, 1));
        // A stock-in brings products never stocked (its even lines); a stock-out takes from the
        // stocked ones; each ticket's last line repeats a product.
        const int product = i % 2 ? i : m == db::Movement::StockIn ? 1000 * round + i : 1;
        line.set("产品编号", QStringLiteral("SP%1").arg(i + 1 == lines ? 0 : product, 5, 10, QChar(u'0')));
        const int units = m == db::Movement::StockIn ? 2 : 1;
        line.set("数量", db::Fixed2::fromUnits(units));
        line.set(db::priceField(m), db::Fixed2::fromUnits(3));
        line.set("金额", db::Fixed2::fromUnits(3 * units));
        db::ticket::stage(s, k, screen, line);
    }
    const qint64 before = db::engine::serverRoundTrips();
    const auto out = db::ticket::save(s, k, screen, [](const db::ticket::Ask&) { return true; });
    const qint64 trips = db::engine::serverRoundTrips() - before;
    EXPECT_EQ(out.status, db::ticket::Outcome::Status::Saved);
    EXPECT_EQ(out.written, lines);
    return trips;
}

} // namespace

TEST(RoundTrips, ATicketSaveIsTheSameFewWhateverTheTicketsSize)
{
    testing_support::ServerDatabase server;
    testing_support::makeBooks(server);
    auto store = db::Store::openServer(server.conninfo());
    int round = 0;
    for (db::Movement m : {db::Movement::StockIn, db::Movement::StockOut}) {
        SCOPED_TRACE(int(m));
        std::vector<qint64> trips;
        for (int lines : {2, 60}) {
            // Once to prepare what the save of this size runs, then counted.
            saveTrips(*store, m, lines, ++round);
            trips.push_back(saveTrips(*store, m, lines, ++round));
        }
        EXPECT_EQ(trips[0], trips[1]);
        // The write lock, the staged lines, whether the number is taken (with where the lines
        // go), the stock rows, the end; the writes go with them. A stock-out also reads its lines
        // and the stock for its questions before.
        EXPECT_LE(trips[1], m == db::Movement::StockIn ? 5 : 7);
    }
    // Every line reached the stock: each stock-in line added two, each stock-out line took one.
    qint64 units = 0;
    for (const db::Row& r : store->rows(db::tables::kc))
        units += r.number("库存数量").cents();
    const int in = 2 * (2 + 60), out = 2 * (2 + 60);
    EXPECT_EQ(units, 100 * (2 * in - out));
    EXPECT_EQ(store->count(db::tables::rkdj), in);
    EXPECT_EQ(store->count(db::tables::ckdj), out);
}
