// Windows of a live table read by key: whatever order the windows are asked for in (the start, the
// end, next to one read, a far jump), they hold exactly the rows of the ordered list at those
// places, ties in stored order, with or without a condition.

#include "database/tablewindow.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <random>

using testing_support::TempData;

namespace {

// Reduces rows to their rowids, so a comparison tells apart rows that tie on the sort key and
// fails if ties come in another order.
std::vector<qint64> ids(const std::vector<db::Row>& rows)
{
    std::vector<qint64> out;
    for (const db::Row& r : rows)
        out.push_back(r.rowid());
    return out;
}

TEST(TableWindow, WindowsReadInAnyOrderHoldTheRowsOfTheirPlaces)
{
    TempData d;
    db::Store& s = d.store();
    // The fixed seed gives the same codes, names and jumps on each run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    {
        db::Transaction tx(s);
        // Names repeat, so that many rows tie on the key.
        for (int i = 0; i < 1000; ++i)
            s.insertNamed(db::tables::yginfo, {{"员工编号", QStringLiteral("YG%1").arg(int(rng() % 100000), 5, 10, QLatin1Char('0'))},
                                               {"员工姓名", QStringLiteral("员工%1").arg(int(rng() % 37))},
                                               {"职务", i % 3 ? QStringLiteral("店员") : QStringLiteral("经理")}});
        tx.commit();
    }
    struct Case {
        const char* what;
        db::Order order;
        db::Condition where;
    } cases[] = {
        {"stored order", db::Order::stored(), {}},
        {"by code", db::Order::by("员工编号"), {}},
        {"stored order, one post", db::Order::stored(), db::Condition::exact("职务", "经理")},
        {"by code, one post", db::Order::by("员工编号"), db::Condition::exact("职务", "店员")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole list, read straight from the store with the same condition and order, is the
        // yardstick for each window below.
        const std::vector<qint64> all = ids(s.rows(db::tables::yginfo, c.where, c.order));
        db::TableWindow w(s, db::tables::yginfo, c.order, c.where);
        // An assertion rather than an expectation, because the block count, the random starts and
        // the reads at the end are all worked out from this count.
        ASSERT_EQ(w.count(), qint64(all.size()));
        auto expectWindow = [&](qint64 first, int n) {
            SCOPED_TRACE("rows " + std::to_string(first) + "+" + std::to_string(n));
            std::vector<qint64> want;
            // The wanted slice is cut off at the end of the list: of 1000 rows, 64 asked for from
            // 960 give 40, and a start at 1000 gives none.
            for (qint64 i = first; i < std::min<qint64>(first + n, qint64(all.size())); ++i)
                want.push_back(all[size_t(i)]);
            EXPECT_EQ(ids(w.rows(first, n)), want);
        };
        const int block = 64;
        // Rounds up so that a partly filled last block is read too: 1000 rows make (1000 + 63) /
        // 64 = 16 blocks.
        const qint64 blocks = (w.count() + block - 1) / block;
        // Down from the start, up from the end, and jumps about.
        for (qint64 b = 0; b < blocks; ++b)
            expectWindow(b * block, block);
        // No row has changed here, so the same places must give the same rows after the call.
        w.invalidate();
        for (qint64 b = blocks - 1; b >= 0; --b)
            expectWindow(b * block, block);
        w.invalidate();
        // Starts run from 0 to count - 1 and lengths from 1 to 100, so a window may overlap
        // earlier ones or run past the end. The remainder needs a count above zero.
        for (int i = 0; i < 40; ++i)
            expectWindow(qint64(rng() % quint32(w.count())), 1 + int(rng() % 100));
        expectWindow(w.count() - 1, 10);
        expectWindow(w.count(), 10);
    }
}

TEST(TableWindow, ACountAndRowsReadAgainAfterAChange)
{
    TempData d;
    db::Store& s = d.store();
    for (int i = 0; i < 5; ++i)
        s.insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH0000%1").arg(i)}});
    db::TableWindow w(s, db::tables::kh, db::Order::by("客户编号"));
    ASSERT_EQ(w.rows(0, 10).size(), 5u);
    // A second row with an existing code goes in and another row goes out, so the count stays 5
    // and only the codes read below reveal the change.
    s.insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00002")}});
    s.removeMaster(db::tables::kh, "客户编号", QStringLiteral("KH00004"));
    w.invalidate();
    ASSERT_EQ(w.count(), 5);
    std::vector<QString> codes;
    for (const db::Row& r : w.rows(0, 10))
        codes.push_back(r.text("客户编号"));
    // The row added last stands beside its equal, because the window is ordered by code and not by
    // insertion.
    EXPECT_EQ(codes, (std::vector<QString>{"KH00000", "KH00001", "KH00002", "KH00002", "KH00003"}));
}

TEST(TableWindow, ARegisterCountsOnlyItsNewLinesAndTheRowsReadKeepTheirPlaces)
{
    TempData d;
    db::Store& s = d.store();
    // Writes numbers from up to but not including to: add(300, 305) ends with 304, which leaves
    // 0305 free for the other copy.
    auto add = [&](int from, int to) {
        db::Transaction tx(s);
        for (int i = from; i < to; ++i)
            s.insertNamed(db::tables::rkdj, {{"入库票号", QStringLiteral("2003-07-17rkd%1").arg(i, 4, 10, QLatin1Char('0'))}});
        tx.commit();
    };
    auto numbers = [](const std::vector<db::Row>& rows) {
        std::vector<int> out;
        for (const db::Row& r : rows)
            out.push_back(r.text("入库票号").right(4).toInt());
        return out;
    };
    add(0, 300);
    db::TableWindow w(s, db::tables::rkdj);
    ASSERT_EQ(w.count(), 300);
    EXPECT_EQ(numbers(w.rows(290, 20)), (std::vector<int>{290, 291, 292, 293, 294, 295, 296, 297, 298, 299}));
    add(300, 305);
    // Another running copy saves too.
    auto other = d.openAnother();
    other->insertNamed(db::tables::rkdj, {{"入库票号", QStringLiteral("2003-07-17rkd0305")}});
    w.invalidate();
    ASSERT_EQ(w.count(), 306);
    // This window spans rows counted before the additions (298, 299) and those added since by both
    // copies.
    EXPECT_EQ(numbers(w.rows(298, 20)), (std::vector<int>{298, 299, 300, 301, 302, 303, 304, 305}));
    EXPECT_EQ(numbers(w.rows(0, 2)), (std::vector<int>{0, 1}));
    // Emptied (as only a test does), it is counted whole again.
    s.empty(db::tables::rkdj);
    add(0, 3);
    w.invalidate();
    ASSERT_EQ(w.count(), 3);
    EXPECT_EQ(numbers(w.rows(0, 10)), (std::vector<int>{0, 1, 2}));
}

} // namespace
