// A process saving tickets is killed at random moments; every time, the books stay whole: the
// files pass SQLite's own integrity check (with no functions of ours registered), each product's
// stock equals the sum of its saved movements, and each ticket is wholly there or wholly absent.

#include "database/store.h"
#include "killing.h"
#include "support/tempdir.h"

#include <QDir>


#include <gtest/gtest.h>

#include <map>


using testing_support::TempData;

namespace {

void checkBooks(db::Store& s, int round)
{
    SCOPED_TRACE("after kill " + std::to_string(round));
    std::map<QString, std::int64_t> moved;
    std::map<QString, int> linesOf;
    std::map<QString, int> declared;
    auto collect = [&](std::string_view reg, std::string_view numberField, int sign) {
        for (auto& r : s.rows(reg)) {
            moved[r.text("产品编号")] += sign * r.number("数量").cents();
            const QString t = r.text(numberField);
            ++linesOf[t];
            declared[t] = r.text("货位").mid(2).toInt();
        }
    };
    collect(db::tables::rkdj, "入库票号", +1);
    collect(db::tables::ckdj, "出库票号", -1);
    for (auto& [ticket, n] : linesOf)
        EXPECT_EQ(n, declared[ticket]) << "torn ticket " << ticket.toStdString();
    std::map<QString, std::int64_t> stock;
    for (auto& r : s.rows(db::tables::kc))
        stock[r.text("产品编号")] = r.number("库存数量").cents();
    for (auto& [code, sum] : moved)
        EXPECT_EQ(stock[code], sum) << code.toStdString();
    EXPECT_EQ(stock.size(), moved.size());
}

TEST(Crash, KilledSavesLeaveTheBooksWhole)
{
    TempData d;
    const QString dir = d.location();
    d.close();
    const int killedWhileRunning = killing::killRepeatedly("ticket_writer", dir, 20261222,
                                                           [&](db::Store& s, int round) { checkBooks(s, round); });
    auto s = db::Store::openAt(dir);
    EXPECT_EQ(killedWhileRunning, 50);
    // The writers got real work done between the kills.
    EXPECT_GT(s->count(db::tables::rkdj), 50);
    EXPECT_GT(s->count(db::tables::ckdj), 10);
}

} // namespace
