// The laying out of pages: any page found directly is the page found by paging to it; a voucher's
// head never stands without its first line, nor its total without its last; the totals add up;
// and a long report is read only as far as the pages asked for.

#include "fixture.h"

#include "report/geometry.h"
#include "report/pages.h"
#include "report/rowsource.h"

#include <QFile>

using namespace reports_test;
using report::Band;

namespace {

// Rows made up as they are asked for: a register of any length that costs no memory, and that
// counts what was read of it.
class MadeUpLines : public report::RowSource {
public:
    MadeUpLines(qint64 lines, int perTicket) : lines_(lines), perTicket_(perTicket) {}
    const db::TableDef& table() const override { return db::schema::table(db::tables::ckdj); }
    std::vector<db::Row> read(qint64 first, int n) override
    {
        std::vector<db::Row> out;
        for (qint64 i = first; i < std::min(lines_, first + n); ++i) {
            db::Row r(table());
            // Tickets of 1 to perTicket lines, in ticket order.
            const qint64 t = ticketOf(i);
            r.set("出库票号", QStringLiteral("2003-07-17ckd%1").arg(t, 7, 10, QLatin1Char('0')));
            r.set("产品编号", QStringLiteral("SP%1").arg(i % 100000, 5, 10, QLatin1Char('0')));
            r.set("数量", db::Fixed2::fromCents(100 + i % 7));
            r.set("金额", db::Fixed2::fromCents(250 * (1 + i % 3)));
            r.setRowid(i + 1);
            out.push_back(std::move(r));
        }
        read_ += qint64(out.size());
        return out;
    }
    std::optional<qint64> size() override { return lines_; }
    qint64 rowsRead() const { return read_; }

private:
    // Ticket t has 1 + t % perTicket lines.
    qint64 ticketOf(qint64 line) const
    {
        const qint64 cycle = qint64(perTicket_) * (perTicket_ + 1) / 2; // lines in perTicket tickets
        const qint64 whole = line / cycle;
        qint64 rest = line % cycle;
        qint64 t = whole * perTicket_;
        for (int k = 1; rest >= k; ++k, ++t)
            rest -= k;
        return t;
    }
    qint64 lines_;
    int perTicket_;
    qint64 read_ = 0;
};

report::Layout chukuLayout()
{
    return report::Layout::load(report::layoutFile(QStringLiteral("chuku")), db::schema::table(db::tables::ckdj));
}

// A page in a few words: its bands and the rows they show.
QStringList summary(const report::Page& p)
{
    QStringList s;
    for (const Band& b : p.bands)
        s << QStringLiteral("%1:%2:%3").arg(int(b.kind)).arg(b.row.isNull() ? 0 : b.row.rowid()).arg(b.continued);
    return s;
}

TEST(Pages, APageFoundDirectlyIsThePageReachedByPaging)
{
    const report::Layout layout = chukuLayout();
    const report::Geometry g(layout);
    MadeUpLines walked(3000, 9), jumped(3000, 9);
    report::Paginator walk(layout, g, walked), jump(layout, g, jumped);
    std::vector<QStringList> pages;
    for (int n = 1;; ++n) {
        const std::optional<report::Page> p = walk.page(n);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->number, n);
        pages.push_back(summary(*p));
        if (p->last)
            break;
    }
    ASSERT_GT(pages.size(), 100u);
    EXPECT_EQ(walk.pageCount(), int(pages.size()));
    // Forward by leaps, then back, then to pages past the end.
    for (int n : {77, 3, 150, 1, 149, 78, 16, 17, 33}) {
        if (n > int(pages.size()))
            continue;
        const std::optional<report::Page> p = jump.page(n);
        ASSERT_TRUE(p);
        EXPECT_EQ(summary(*p), pages[size_t(n - 1)]) << n;
    }
    const std::optional<report::Page> past = jump.page(100000);
    ASSERT_TRUE(past);
    EXPECT_TRUE(past->last);
    EXPECT_EQ(past->number, int(pages.size()));
    EXPECT_EQ(summary(*past), pages.back());
}

TEST(Pages, NoVoucherHeadIsPartedFromItsFirstLineNorItsTotalFromItsLastLine)
{
    const report::Layout layout = chukuLayout();
    const report::Geometry g(layout);
    // Tickets of up to 40 lines: some longer than a page.
    MadeUpLines rows(4000, 40);
    report::Paginator pages(layout, g, rows);
    db::Fixed2 quantity, amount;
    qint64 lines = 0;
    bool continued = false;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        const std::optional<report::Page> p = pages.page(n);
        ASSERT_TRUE(p);
        const auto& b = p->bands;
        ASSERT_FALSE(b.empty());
        for (size_t i = 0; i < b.size(); ++i) {
            EXPECT_LE(b[i].top, g.bodyHeight());
            if (b[i].kind == Band::Kind::VoucherHead) {
                ASSERT_LT(i + 2, b.size());
                EXPECT_EQ(b[i + 1].kind, Band::Kind::ColumnHeads);
                EXPECT_EQ(b[i + 2].kind, Band::Kind::Line);
                EXPECT_EQ(b[i + 2].row.text("出库票号"), b[i].row.text("出库票号"));
                continued = continued || b[i].continued;
            }
            if (b[i].kind == Band::Kind::VoucherTotal) {
                ASSERT_GT(i, 0u);
                EXPECT_EQ(b[i - 1].kind, Band::Kind::Line);
            }
            if (b[i].kind == Band::Kind::Line) {
                quantity = quantity + b[i].row.number("数量");
                amount = amount + b[i].row.number("金额");
                ++lines;
            }
        }
        // Whatever comes first on a page is a voucher head (a carried-over voucher is headed again),
        // or the report's total.
        EXPECT_TRUE(b.front().kind == Band::Kind::VoucherHead || b.front().kind == Band::Kind::GrandTotal);
        // The bottom of the last band is within the page's body.
        EXPECT_LE(p->used, g.bodyHeight() + 1e-6);
        if (p->last) {
            ASSERT_EQ(b.back().kind, Band::Kind::GrandTotal);
            EXPECT_EQ(b.back().lines, 4000);
            EXPECT_EQ(b.back().sums, (std::vector<db::Fixed2>{quantity, amount}));
            break;
        }
    }
    EXPECT_TRUE(continued);
    EXPECT_EQ(lines, 4000);
}

TEST(Pages, PageTotalsAddUpToTheReportsTotal)
{
    const report::Layout layout = chukuLayout();
    const report::Geometry g(layout);
    MadeUpLines rows(777, 5);
    report::Paginator pages(layout, g, rows);
    std::vector<db::Fixed2> sum(2);
    for (int n = 1;; ++n) {
        const std::optional<report::Page> p = pages.page(n);
        db::Fixed2 q, a;
        for (const Band& b : p->bands)
            if (b.kind == Band::Kind::Line) {
                q = q + b.row.number("数量");
                a = a + b.row.number("金额");
            }
        EXPECT_EQ(p->sums, (std::vector<db::Fixed2>{q, a})) << n;
        sum[0] = sum[0] + q;
        sum[1] = sum[1] + a;
        if (p->last) {
            EXPECT_EQ(p->bands.back().sums, sum);
            break;
        }
    }
}

TEST(Pages, AMillionLinesAreReadOnlyAsFarAsThePagesAskedFor)
{
    const report::Layout layout = chukuLayout();
    const report::Geometry g(layout);
    MadeUpLines rows(1000000, 6);
    report::Paginator pages(layout, g, rows);
    ASSERT_TRUE(pages.page(1));
    // The first page reads one block, not the register.
    EXPECT_LE(rows.rowsRead(), 1024);
    EXPECT_FALSE(pages.pageCount());
    const std::optional<report::Page> p300 = pages.page(300);
    ASSERT_TRUE(p300);
    const qint64 upTo300 = rows.rowsRead();
    EXPECT_LE(upTo300, p300->rowsEnd + 2048);
    // Back to a page passed: laid out again from the nearest kept page start, not from the first.
    ASSERT_TRUE(pages.page(290));
    EXPECT_LE(rows.rowsRead() - upTo300, qint64(report::Paginator::kCheckpointEvery) * 20 + 1024);
    EXPECT_EQ(pages.pagesLaidOut(), 300);
}

TEST(Pages, LayingOutCanBeStoppedAndGoesOnWhereItStopped)
{
    const report::Layout layout = chukuLayout();
    const report::Geometry g(layout);
    MadeUpLines rows(200000, 6);
    report::Paginator pages(layout, g, rows);
    int told = 0;
    const std::optional<report::Page> stopped = pages.page(100000, [&](qint64 done, qint64) {
        EXPECT_GT(done, 0);
        return ++told < 3;
    });
    EXPECT_FALSE(stopped);
    EXPECT_EQ(told, 3);
    const int reached = pages.pagesLaidOut();
    EXPECT_GT(reached, 0);
    EXPECT_FALSE(pages.pageCount());
    const std::optional<report::Page> last = pages.page(100000);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->last);
    EXPECT_EQ(pages.pageCount(), last->number);
}

} // namespace
