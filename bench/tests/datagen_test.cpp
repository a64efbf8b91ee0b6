// The generated data: the counts asked for, ticket numbers as the registers number them, stock
// that adds up to the movements, sort keys the store can seek by, and the same rows for the same
// seed.

#include "bench/datagen.h"

#include "database/cursor.h"
#include "database/resultset.h"
#include "database/store.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using db::Condition;

// Small, mutually different counts, so that a table filled with another table's count would show
// up, save for the two kinds of returns, which share one.
bench::Sizes tiny()
{
    bench::Sizes s;
    s.products = 60;
    s.stockInLines = 400;
    s.stockOutLines = 300;
    s.returnLines = 50;
    s.stockRows = 45; // fewer than the products: the others have never moved
    s.customers = 12;
    s.suppliers = 9;
    s.employees = 7;
    return s;
}

// The data is generated once for the whole suite, as it is the slow part, and a store is opened on
// it anew for each test. The tests share the directory, so they must only read. The store belongs
// to the test object and is closed before TearDownTestSuite deletes the directory under it.
class Generated : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        tmp_ = new QTemporaryDir;
        dir_ = QDir(tmp_->path()).filePath("database");
        // The fixed seed keeps a failure repeatable.
        bench::generate(dir_, tiny(), 7);
    }
    static void TearDownTestSuite()
    {
        delete tmp_;
        tmp_ = nullptr;
    }
    void SetUp() override { store_ = db::Store::open(dir_); }

    std::vector<db::Row> all(std::string_view table) { return store_->rows(table); }

    static QTemporaryDir* tmp_;
    static QString dir_;
    std::unique_ptr<db::Store> store_;
};

QTemporaryDir* Generated::tmp_ = nullptr;
QString Generated::dir_;

TEST_F(Generated, HoldsTheRowsAskedFor)
{
    const bench::Sizes s = tiny();
    EXPECT_EQ(store_->count(db::tables::spinfo), s.products);
    EXPECT_EQ(store_->count(db::tables::rkdj), s.stockInLines);
    EXPECT_EQ(store_->count(db::tables::ckdj), s.stockOutLines);
    EXPECT_EQ(store_->count(db::tables::ckth), s.returnLines);
    EXPECT_EQ(store_->count(db::tables::rkth), s.returnLines);
    EXPECT_EQ(store_->count(db::tables::kc), s.stockRows);
    EXPECT_EQ(store_->count(db::tables::kh), s.customers);
    EXPECT_EQ(store_->count(db::tables::gys), s.suppliers);
    EXPECT_EQ(store_->count(db::tables::yginfo), s.employees);
    // The sizes name no count for this table, so only its not being empty is checked.
    EXPECT_GE(store_->count(db::tables::purview), 1);
    for (auto t : {db::tables::lrkdj, db::tables::lckdj, db::tables::lckth, db::tables::lrkth})
        EXPECT_EQ(store_->count(t), 0) << std::string(t);
}

// Describes one register for the numbering test: its table, the columns of the ticket number and
// date, and the letters that stand between date and sequence in the number.
struct RegisterOf {
    std::string_view table;
    const char* number;
    const char* date;
    const char* letters;
};

TEST_F(Generated, NumbersTicketsWithTheirDateAndOneRunningSequence)
{
    for (const RegisterOf reg : {RegisterOf{db::tables::rkdj, "入库票号", "入库日期", "rkd"},
                                 RegisterOf{db::tables::ckdj, "出库票号", "出库日期", "ckd"},
                                 RegisterOf{db::tables::ckth, "退货票号", "退货日期", "cktd"},
                                 RegisterOf{db::tables::rkth, "退货票号", "退货日期", "rktd"}}) {
        SCOPED_TRACE(std::string(reg.table));
        // The form is date, letters, four digits. With the letters rkd, 2020-03-05rkd0012 gives
        // capture 1 as 2020-03-05, to be held against the row's date column, and capture 2 as
        // 0012, the sequence.
        const QRegularExpression form(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})%1(\\d{4})$").arg(QLatin1String(reg.letters)));
        QString previous;
        int sequence = 0;
        int lines = 0, longest = 0;
        // The walk takes rows as the store returns them and relies on the lines of a ticket being
        // adjacent: a ticket whose lines were split would show up again as a new number and fail
        // the sequence check.
        for (const db::Row& r : all(reg.table)) {
            const QString number = r.text(reg.number);
            const auto m = form.match(number);
            ASSERT_TRUE(m.hasMatch()) << number.toStdString();
            EXPECT_EQ(m.captured(1), r.date(reg.date).toString("yyyy-MM-dd"));
            EXPECT_GE(r.date(reg.date), bench::firstTicketDate());
            EXPECT_LE(r.date(reg.date), bench::lastTicketDate());
            // A changed number starts a ticket. The sequence runs on across dates and wraps after
            // four digits: from 0 the first ticket must be 1, after 12 comes 13, after 9999 comes
            // 1.
            if (number != previous) {
                // Lines of one ticket are stored together; each ticket takes the next number.
                EXPECT_EQ(m.captured(2).toInt(), sequence % 9999 + 1) << number.toStdString();
                // Plain string order works because the date leads the number and the sequence is
                // zero-padded; the empty string before the first ticket sorts below it.
                EXPECT_LT(previous, number);
                sequence = m.captured(2).toInt();
                // The count of a ticket is taken when the next one begins, so the last ticket's
                // lines do not enter into it.
                longest = std::max(longest, lines);
                lines = 0;
                previous = number;
            }
            ++lines;
        }
        EXPECT_GT(longest, 1); // several lines a ticket
        // The kept order agrees: the largest number is the last ticket's.
        EXPECT_EQ(store_->largestText(reg.table, reg.number), previous);
    }
}

// Recomputes the stock from the four registers and compares it with the stock table in both
// directions: stock rows must equal the sums, and no moved product may lack a stock row.
TEST_F(Generated, StockAddsUpToTheMovements)
{
    std::map<QString, db::Fixed2> moved;
    // Goods received and goods returned by customers raise the sum, goods sold and goods sent back
    // lower it: 10 in, 4 out and 1 returned from a sale leave 7.
    auto add = [&](std::string_view table, bool adds) {
        for (const db::Row& r : all(table))
            moved[r.text("产品编号")] = moved[r.text("产品编号")] + (adds ? r.number("数量") : -r.number("数量"));
    };
    add(db::tables::rkdj, true);
    add(db::tables::ckdj, false);
    add(db::tables::ckth, true);
    add(db::tables::rkth, false);
    const std::vector<db::Row> stock = all(db::tables::kc);
    ASSERT_FALSE(stock.empty());
    for (const db::Row& r : stock) {
        const QString code = r.text("产品编号");
        EXPECT_EQ(r.number("库存数量"), moved[code]) << code.toStdString();
        EXPECT_EQ(r.number("库存金额"), r.number("库存数量").times(r.number("进价"))) << code.toStdString();
        // Checked products are struck off, so what is left after the loop moved without having a
        // stock row.
        moved.erase(code);
    }
    EXPECT_TRUE(moved.empty()) << "lines name a product without a stock row";
}

// A register line copies its product's fields rather than only pointing to it, so the copies are
// compared with the catalogue row of the same code.
TEST_F(Generated, LinesCarryTheirProductsAttributes)
{
    std::map<QString, db::Row> catalogue;
    for (const db::Row& p : all(db::tables::spinfo))
        catalogue.emplace(p.text("产品编号"), p);
    for (const db::Row& r : all(db::tables::rkdj)) {
        auto p = catalogue.find(r.text("产品编号"));
        ASSERT_NE(p, catalogue.end());
        for (auto f : {"零件号", "产品名称", "车型", "产地", "货位", "单位"})
            EXPECT_EQ(r.text(f), p->second.text(f)) << f;
        EXPECT_EQ(r.number("进价"), p->second.number("进价"));
        // The amount must come from the same fixed-point multiplication, so the comparison can be
        // exact.
        EXPECT_EQ(r.number("金额"), r.number("数量").times(r.number("进价")));
        EXPECT_FALSE(r.text("供应商全称").isEmpty());
    }
}

TEST_F(Generated, CodesAreSoughtInTheKeptOrder)
{
    db::Cursor c(*store_, db::tables::spinfo);
    c.setOrder("产品编号");
    int n = 0;
    QString previous;
    for (bool on = c.first(); on; on = c.next(), ++n) {
        const QString code = c.current().text("产品编号");
        // The code follows from the position: n = 0 expects SP00001 and n = 59 expects SP00060.
        EXPECT_EQ(code, QStringLiteral("SP%1").arg(n + 1, 5, 10, QLatin1Char('0')));
        // Order is judged by the store's own collator, which is the order a seek has to agree
        // with, not by comparing code units.
        EXPECT_LT(store_->collator().compare(previous, code), 0);
        previous = code;
    }
    EXPECT_EQ(n, tiny().products);
    // The walk has run off the end by now, so this also shows that a seek works from there.
    EXPECT_TRUE(c.seek("SP00031"));
    EXPECT_EQ(c.current().text("产品编号"), "SP00031");
}

TEST(Generate, TheSameSeedGivesTheSameRowsAndAnotherSeedOthers)
{
    QTemporaryDir tmp;
    bench::Sizes s = tiny();
    // Only the receipts are read back, so the other registers are left empty to keep the three
    // runs short.
    s.stockInLines = 100;
    s.stockOutLines = s.returnLines = 0;
    // Generates into a directory of its own and reduces each receipt line to one string, so that a
    // list comparison covers both the values and their order.
    auto lines = [&](const QString& name, unsigned seed) {
        const QString dir = QDir(tmp.path()).filePath(name);
        bench::generate(dir, s, seed);
        auto store = db::Store::open(dir);
        QStringList out;
        for (const db::Row& r : store->rows(db::tables::rkdj))
            out << r.text("入库票号") + r.text("产品编号") + r.text("产品名称") + r.number("数量").toString();
        return out;
    };
    const QStringList a = lines("a", 1), b = lines("b", 1), c = lines("c", 2);
    EXPECT_EQ(a.size(), 100);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(Sizes, ScaleEveryCountAndKeepStockWithinTheCatalogue)
{
    const bench::Sizes s = bench::Sizes::full().scaled(0.01);
    EXPECT_EQ(s.products, 1000);
    EXPECT_EQ(s.stockInLines, 10000);
    EXPECT_EQ(s.returnLines, 1000);
    EXPECT_EQ(s.customers, 100);
    // At a millionth the counts would fall below one; they are expected to stop at 1, so that no
    // table ends up empty.
    const bench::Sizes t = bench::Sizes::full().scaled(0.000001);
    EXPECT_EQ(t.products, 1);
    EXPECT_EQ(t.stockRows, 1);
    EXPECT_EQ(t.stockInLines, 1);
    EXPECT_NE(s.key(), t.key());
}

TEST(CachedData, IsMadeOnceAndFoundAfterwards)
{
    QTemporaryDir tmp;
    bench::Sizes s = tiny();
    s.stockInLines = 20;
    s.stockOutLines = s.returnLines = 0;
    // The first call has to generate; the second, with equal sizes and seed, must find the same
    // directory and generate nothing.
    const bench::CachedData first = bench::cachedData(tmp.path(), s, 3);
    EXPECT_TRUE(first.generated);
    EXPECT_TRUE(db::Store::exists(first.dir));
    const bench::CachedData again = bench::cachedData(tmp.path(), s, 3);
    EXPECT_FALSE(again.generated);
    EXPECT_EQ(again.dir, first.dir);
    // Other sizes or another seed are other data.
    EXPECT_NE(bench::cachedData(tmp.path(), s, 4).dir, first.dir);
    // Nothing half-made is left beside them.
    EXPECT_TRUE(QDir(tmp.path()).entryList({"*.partial-*"}, QDir::Dirs).isEmpty());
}

} // namespace
