// The program's ticket save killed at random moments: every time the books stay whole. The files
// pass SQLite's own integrity check, each product's stock equals the sum of its saved movements,
// each saved ticket has exactly the lines it was to have under a number of its own, and a ticket
// still staged is wholly staged, not in its register, and taken up by the next 登记 of its kind.

#include "database/ticket.h"
#include "killing.h"
#include "support/tempdir.h"

#include <QDir>


#include <gtest/gtest.h>

#include <map>


using testing_support::TempData;

namespace {

const db::Movement kAll[] = {db::Movement::StockIn, db::Movement::StockOut, db::Movement::SalesReturn,
                             db::Movement::PurchaseReturn};

struct Ticket {
    int lines = 0;
    int kept = 0;
    std::set<QString> declared;
};

void checkBooks(db::Store& s, int round, int& savedTickets)
{
    SCOPED_TRACE("after kill " + std::to_string(round));
    std::map<QString, std::int64_t> moved;
    savedTickets = 0;
    for (db::Movement m : kAll) {
        const auto& k = db::ticket::Kind::of(m);
        const int sign = db::addsStock(m) ? 1 : -1;
        std::map<QString, Ticket> saved;
        for (const db::Row& r : s.rows(k.registerTable)) {
            moved[r.text("产品编号")] += sign * r.number("数量").cents();
            Ticket& t = saved[r.text(k.numberField)];
            ++t.lines;
            t.declared.insert(r.text("货位"));
            EXPECT_EQ(r.text("车型"), "yes") << "a line answered No was written";
        }
        for (auto& [number, t] : saved) {
            ASSERT_EQ(t.declared.size(), 1u) << "two tickets share " << number.toStdString();
            EXPECT_EQ(QStringLiteral("n=%1").arg(t.lines), *t.declared.begin()) << "torn ticket " << number.toStdString();
        }
        savedTickets += int(saved.size());
        std::map<QString, Ticket> staged;
        for (const db::Row& r : s.rows(k.stagingTable)) {
            Ticket& t = staged[r.text(k.numberField)];
            ++t.lines;
            t.kept += r.text("车型") == QStringLiteral("yes");
            t.declared.insert(r.text("货位"));
        }
        for (auto& [number, t] : staged) {
            EXPECT_EQ(saved.count(number), 0u) << "staged and saved: " << number.toStdString();
            ASSERT_EQ(t.declared.size(), 1u);
            EXPECT_EQ(QStringLiteral("n=%1").arg(t.kept), *t.declared.begin()) << "torn staged ticket";
        }
    }
    std::map<QString, std::int64_t> stock;
    for (const db::Row& r : s.rows(db::tables::kc)) {
        stock[r.text("产品编号")] = r.number("库存数量").cents();
        EXPECT_EQ(r.number("库存金额"), r.number("库存数量").times(r.number("进价"))) << r.text("产品编号").toStdString();
    }
    for (auto& [code, sum] : moved)
        EXPECT_EQ(stock[code], sum) << code.toStdString();
    EXPECT_EQ(stock.size(), moved.size());
    // What the killed copy left staged is taken up whole by the next 登记 of its kind (and left
    // again when that screen goes, for the next copy to take up and save).
    db::ticket::Owner next(s);
    for (db::Movement m : kAll) {
        const auto& k = db::ticket::Kind::of(m);
        EXPECT_EQ(db::ticket::adopt(s, k, next), s.count(k.stagingTable)) << k.stagingTable;
    }
}

TEST(TicketCrash, KilledSavesLeaveTheBooksWhole)
{
    TempData d;
    const QString dir = d.location();
    {
        // Every product is stocked first, through the same save path.
        const auto& in = db::ticket::Kind::of(db::Movement::StockIn);
        db::ticket::Owner screen(d.store());
        const QString number = db::ticket::draw(d.store(), in, QDate(2003, 7, 16))->number;
        for (int i = 1; i <= 10; ++i) {
            db::Row line(db::schema::table(in.stagingTable));
            line.set(in.numberField, number);
            line.set("产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0')));
            line.set("车型", QStringLiteral("yes"));
            line.set("货位", QStringLiteral("n=10"));
            line.set("数量", db::Fixed2::fromUnits(50));
            line.set("进价", db::Fixed2::fromUnits(5));
            line.set("金额", db::Fixed2::fromUnits(250));
            db::ticket::stage(d.store(), in, screen, line);
        }
        ASSERT_EQ(db::ticket::save(d.store(), in, screen, [](const db::ticket::Ask&) { return true; }).written, 10);
    }
    d.close();
    int savedTickets = 0;
    const int killedWhileRunning = killing::killRepeatedly("movement_saver", dir, 20030717,
                                                           [&](db::Store& s, int round) { checkBooks(s, round, savedTickets); });
    EXPECT_EQ(killedWhileRunning, 50);
    // The savers got real work done between the kills.
    EXPECT_GT(savedTickets, 100);
}

} // namespace
