// Ticket numbers and the save of staged tickets, without screens.

#include "database/ticket.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using testing_support::TempData;

namespace {

const db::ticket::Kind& in() { return db::ticket::Kind::of(db::Movement::StockIn); }

void stageLine(db::Store& s, const db::ticket::Owner& screen, const QString& number, const char* code = "SP00001")
{
    db::Row line(db::schema::table(in().stagingTable));
    line.set("入库票号", number);
    line.set("产品编号", QString::fromLatin1(code));
    line.set("数量", db::Fixed2::fromUnits(1));
    line.set("入库日期", db::date::fromStorage(number.left(10)));
    db::ticket::stage(s, in(), screen, line);
}

void saveLine(db::Store& s, const QString& number)
{
    s.insertNamed(db::tables::rkdj, {{"入库票号", number}, {"产品编号", QStringLiteral("SP00009")}});
}

TEST(TicketNumber, FormAndSequence)
{
    const auto& ret = db::ticket::Kind::of(db::Movement::SalesReturn);
    struct {
        const db::ticket::Kind* k;
        qint64 seq;
        const char* number;
        bool fits;
    } cases[] = {
        {&in(), 1, "2003-07-17rkd0001", true},
        {&in(), 42, "2003-07-17rkd0042", true},
        {&in(), 10000, "2003-07-17rkd10000", true},
        {&in(), 9999999, "2003-07-17rkd9999999", true},
        {&in(), 10000000, "2003-07-17rkd10000000", false},
        {&ret, 7, "2003-07-17cktd0007", true},
        {&ret, 999999, "2003-07-17cktd999999", true},
        {&ret, 1000000, "2003-07-17cktd1000000", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(db::ticket::formatNumber(*c.k, QDate(2003, 7, 17), c.seq), c.number);
        EXPECT_EQ(db::ticket::sequenceOf(*c.k, QString::fromLatin1(c.number)), c.seq);
        EXPECT_EQ(db::ticket::fits(*c.k, QString::fromLatin1(c.number)), c.fits);
    }
    EXPECT_EQ(db::ticket::sequenceOf(in(), "2003-07-17rkdabcd"), 0);
}

TEST(TicketSave, NothingStagedWritesNothing)
{
    TempData d;
    db::ticket::Owner screen(d.store());
    auto out = db::ticket::save(d.store(), in(), screen, [](const db::ticket::Ask&) { return true; });
    EXPECT_EQ(out.status, db::ticket::Outcome::Status::Empty);
}

TEST(TicketSave, StagedTicketsWhoseNumbersWereTakenMeanwhileTakeTheNextFreeNumbers)
{
    TempData d;
    db::ticket::Owner screen(d.store());
    stageLine(d.store(), screen, "2003-07-17rkd0005");
    stageLine(d.store(), screen, "2003-07-17rkd0005");
    stageLine(d.store(), screen, "2003-07-17rkd0006");
    stageLine(d.store(), screen, "2003-07-17rkd0009");
    // Saved meanwhile by another copy.
    saveLine(d.store(), "2003-07-17rkd0005");
    saveLine(d.store(), "2003-07-17rkd0006");
    saveLine(d.store(), "2003-07-17rkd0007");
    auto out = db::ticket::save(d.store(), in(), screen, [](const db::ticket::Ask&) { return true; });
    ASSERT_EQ(out.status, db::ticket::Outcome::Status::Saved);
    ASSERT_EQ(out.renumbered.size(), 2u);
    // 0008 is free; 0009 belongs to a ticket of this very save, so the second goes to 0010.
    EXPECT_EQ(out.renumbered[0].from, "2003-07-17rkd0005");
    EXPECT_EQ(out.renumbered[0].to, "2003-07-17rkd0008");
    EXPECT_EQ(out.renumbered[1].from, "2003-07-17rkd0006");
    EXPECT_EQ(out.renumbered[1].to, "2003-07-17rkd0010");
    std::map<QString, int> lines;
    for (auto& r : d.store().rows(db::tables::rkdj))
        ++lines[r.text("入库票号")];
    EXPECT_EQ(lines, (std::map<QString, int>{{"2003-07-17rkd0005", 1}, {"2003-07-17rkd0006", 1},
                                             {"2003-07-17rkd0007", 1}, {"2003-07-17rkd0008", 2},
                                             {"2003-07-17rkd0009", 1}, {"2003-07-17rkd0010", 1}}));
    EXPECT_EQ(d.store().count(db::tables::lrkdj), 0);
}

TEST(TicketSave, WithNoFreeNumberLeftNothingIsWritten)
{
    TempData d;
    db::ticket::Owner screen(d.store());
    stageLine(d.store(), screen, "2003-07-17rkd9999999");
    saveLine(d.store(), "2003-07-17rkd9999999");
    auto out = db::ticket::save(d.store(), in(), screen, [](const db::ticket::Ask&) { return true; });
    EXPECT_EQ(out.status, db::ticket::Outcome::Status::NoFreeNumber);
    EXPECT_EQ(d.store().count(db::tables::rkdj), 1);
    EXPECT_EQ(d.store().count(db::tables::lrkdj), 1);
    EXPECT_EQ(d.store().count(db::tables::kc), 0);
}

TEST(TicketSave, TheQuestionsComeInStagingOrderAgainstTheRunningStock)
{
    TempData d;
    const auto& out = db::ticket::Kind::of(db::Movement::StockOut);
    db::ticket::Owner screen(d.store());
    d.store().insertNamed(db::tables::kc, {{"产品编号", QStringLiteral("SP00001")}, {"库存数量", db::Fixed2::fromUnits(5)}});
    const int qty[] = {3, 3, 1, 2};
    const char* codes[] = {"SP00001", "SP00001", "SP00002", "SP00001"};
    for (int i = 0; i < 4; ++i) {
        db::Row line(db::schema::table(out.stagingTable));
        line.set("出库票号", QStringLiteral("2003-07-17ckd0001"));
        line.set("产品编号", QString::fromLatin1(codes[i]));
        line.set("数量", db::Fixed2::fromUnits(qty[i]));
        db::ticket::stage(d.store(), out, screen, line);
    }
    std::vector<std::tuple<db::ticket::Ask::What, int, std::int64_t>> asked;
    auto o = db::ticket::save(d.store(), out, screen, [&](const db::ticket::Ask& a) {
        asked.emplace_back(a.what, a.line, a.onHand.cents());
        return false; // drop the overdraw: the next line sees the stock it left
    });
    using W = db::ticket::Ask::What;
    EXPECT_EQ(asked, (std::vector<std::tuple<W, int, std::int64_t>>{{W::Overdraw, 1, 200}, {W::NoStockRow, 2, 0}}));
    EXPECT_EQ(o.written, 2);
    EXPECT_EQ(o.dropped, 2);
    EXPECT_EQ(d.store().findFirst(db::tables::kc, db::Condition::exact("产品编号", "SP00001"))->number("库存数量"), db::Fixed2());
}

} // namespace
