// Ticket numbers and the save of staged tickets, without screens.

#include "database/engine.h"
#include "database/sql.h"
#include "database/ticket.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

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

// A ticket whose stock would not fit its fields is refused whole: no register row, no stock
// change, the lines still staged.
TEST(TicketSave, AStockThatWouldOverflowLeavesTheBooksUnchanged)
{
    const db::Fixed2 largest = *db::Fixed2::parse(QStringLiteral("999999999999999.99"));
    struct Case {
        const char* name;
        db::Fixed2 onHand, price; // the product's stock row before the ticket
        db::Fixed2 qty, linePrice;
    } cases[] = {
        // The stock value would be 999999999999999.99 squared, far past any 64-bit count.
        {"value past every count", largest, db::Fixed2::fromCents(1), db::Fixed2(), largest},
        // The quantity would be one hundredth past what the field holds.
        {"quantity past the field", largest, db::Fixed2(), db::Fixed2::fromCents(1), db::Fixed2()},
        // Twice the largest quantity, as the second of many stock-ins of the largest quantity.
        {"second largest stock-in", largest, db::Fixed2(), largest, db::Fixed2()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempData d;
        db::Store& s = d.store();
        s.insertNamed(db::tables::kc, {{"产品编号", QStringLiteral("SP00001")}, {"库存数量", c.onHand},
                                       {"进价", c.price}, {"库存金额", db::Fixed2()}});
        const db::Row stockBefore = *s.findFirst(db::tables::kc, db::Condition::exact("产品编号", "SP00001"));
        // A first line that fits, then the one that does not: neither may be written.
        const db::ticket::Owner screen(s);
        stageLine(s, screen, "2003-07-17rkd0001", "SP00002");
        db::Row line(db::schema::table(in().stagingTable));
        line.set("入库票号", QStringLiteral("2003-07-17rkd0001"));
        line.set("产品编号", QStringLiteral("SP00001"));
        line.set("数量", c.qty);
        line.set("进价", c.linePrice);
        line.set("入库日期", QDate(2003, 7, 17));
        db::ticket::stage(s, in(), screen, line);

        try {
            db::ticket::save(s, in(), screen, [](const db::ticket::Ask&) { return true; });
            ADD_FAILURE() << "saved";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), db::Error::Kind::Overflow);
        }
        EXPECT_EQ(s.count(db::tables::rkdj), 0);
        EXPECT_EQ(s.count(db::tables::lrkdj), 2);
        EXPECT_EQ(s.count(db::tables::kc), 1);
        const db::Row stockAfter = *s.findFirst(db::tables::kc, db::Condition::exact("产品编号", "SP00001"));
        EXPECT_EQ(stockAfter.values(), stockBefore.values());
    }
}

} // namespace

namespace {

const db::ticket::Kind& outKind() { return db::ticket::Kind::of(db::Movement::StockOut); }

void stageOut(db::Store& s, const db::ticket::Owner& screen, const QString& number, const char* code, int qty)
{
    db::Row line(db::schema::table(outKind().stagingTable));
    line.set("出库票号", number);
    line.set("产品编号", QString::fromLatin1(code));
    line.set("数量", db::Fixed2::fromUnits(qty));
    db::ticket::stage(s, outKind(), screen, line);
}

std::vector<QString> numbersIn(db::Store& s, std::string_view table, std::string_view field)
{
    std::vector<QString> out;
    for (const db::Row& r : s.rows(table))
        out.push_back(r.text(field));
    return out;
}

// What the register's value dictionary holds for each value, as its lines say it should be: how
// many lines hold it, the first and the last of them, the least and greatest key of the
// register's order among them; and whether every line carries its values' numbers.
using ValueCounts = std::map<std::pair<int, std::string>, std::tuple<qint64, qint64, qint64, QByteArray, QByteArray>>;

ValueCounts countsOf(db::Store& s, const QString& sqlText)
{
    ValueCounts out;
    db::engine::Statement& st = s.cached(sqlText);
    db::engine::ReleaseAfter use{st};
    while (st.step())
        out[{int(st.int64(0)), std::string(st.text(1))}] = {st.int64(2), st.int64(3), st.int64(4), st.blob(5), st.blob(6)};
    return out;
}

TEST(TicketSave, TheRegistersValueCountsAreThoseOfItsLines)
{
    TempData d;
    db::Store& s = d.store();
    const db::TableDef& t = db::schema::table(db::tables::rkdj);
    // Tickets of many lines and of few, values new and seen before, lines of one product twice.
    for (int lines : {70, 3, 21}) {
        db::ticket::Owner screen(s);
        const auto drawn = db::ticket::draw(s, in(), QDate(2024, 5, lines));
        for (int i = 0; i < lines; ++i) {
            db::Row line(db::schema::table(in().stagingTable));
            line.set("入库票号", drawn->number);
            line.set("入库日期", QDate(2024, 5, 1 + i % 3));
            line.set("产品编号", QStringLiteral("SP%1").arg(i % 25, 5, 10, QChar(u'0')));
            line.set("产品名称", i % 2 ? QStringLiteral("刹车片") : QStringLiteral("机油滤清器%1").arg(i % 7));
            line.set("货位", QStringLiteral("A-%1").arg(i % 4));
            line.set("数量", db::Fixed2::fromUnits(1));
            db::ticket::stage(s, in(), screen, line);
        }
        ASSERT_EQ(db::ticket::save(s, in(), screen, [](const db::ticket::Ask&) { return true; }).written, lines);
    }
    s.insertNamed(db::tables::rkdj, {{"入库票号", QStringLiteral("2024-06-01rkd0001")}, {"产品编号", QStringLiteral("SP00003")}});
    ASSERT_EQ(s.count(db::tables::rkdj), 95);

    const QString dict = QStringLiteral("main.") + db::sql::quoted(db::schema::dictionaryTable(t));
    const QString key = db::sql::quoted(db::schema::sortKeyColumn(t.orderedBy));
    QStringList fromLines;
    for (auto f : t.dictionary)
        fromLines << QStringLiteral("SELECT %1, %2, count(*), min(rowid), max(rowid), min(%3), max(%3) FROM main.tabrkdj GROUP BY %2")
                         .arg(t.indexOf(f))
                         .arg(db::sql::quoted(f), key);
    const ValueCounts expected = countsOf(s, fromLines.join(QStringLiteral(" UNION ALL ")));
    const ValueCounts held = countsOf(s, QStringLiteral("SELECT field, value, lines, first, last, lo, hi FROM %1").arg(dict));
    EXPECT_EQ(held.size(), expected.size());
    EXPECT_TRUE(held == expected);
    for (auto f : t.valueIdFields()) {
        SCOPED_TRACE(std::string(f));
        db::engine::Statement& st = s.cached(QStringLiteral("SELECT count(*) FROM main.tabrkdj AS r WHERE r.%1 <> (SELECT id FROM %2 WHERE field = %3 AND value = r.%4)")
                                                 .arg(db::sql::quoted(db::schema::valueIdColumn(f)), dict)
                                                 .arg(t.indexOf(f))
                                                 .arg(db::sql::quoted(f)));
        db::engine::ReleaseAfter use{st};
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.int64(0), 0);
    }
}

TEST(TicketOwners, ASaveWritesItsOwnScreensLinesOnlyAndCancelRemovesOnlyThose)
{
    TempData d;
    db::ticket::Owner a(d.store()), b(d.store());
    ASSERT_NE(a.name(), b.name());
    stageLine(d.store(), a, "2003-07-17rkd0001");
    stageLine(d.store(), b, "2003-07-17rkd0002", "SP00002");
    stageLine(d.store(), a, "2003-07-17rkd0001");
    EXPECT_EQ(db::ticket::stagedCount(d.store(), in(), a), 2);
    auto out = db::ticket::save(d.store(), in(), a, [](const db::ticket::Ask&) { return true; });
    ASSERT_EQ(out.status, db::ticket::Outcome::Status::Saved);
    EXPECT_EQ(out.written, 2);
    EXPECT_EQ(numbersIn(d.store(), db::tables::rkdj, "入库票号"), (std::vector<QString>{"2003-07-17rkd0001", "2003-07-17rkd0001"}));
    // b's line is still staged, still b's; a has nothing left to save.
    ASSERT_EQ(db::ticket::staged(d.store(), in(), b).size(), 1u);
    EXPECT_EQ(db::ticket::save(d.store(), in(), a, [](const db::ticket::Ask&) { return true; }).status,
              db::ticket::Outcome::Status::Empty);
    stageLine(d.store(), a, "2003-07-17rkd0003");
    EXPECT_EQ(db::ticket::cancel(d.store(), in(), a), 1);
    EXPECT_EQ(db::ticket::stagedCount(d.store(), in(), b), 1);
    // The register rows carry no trace of the screen.
    EXPECT_EQ(db::schema::table(db::tables::rkdj).indexOf(db::schema::ownerField), -1);
}

TEST(TicketOwners, RegistrationTakesUpTheLinesOfScreensThatAreGoneAndOnlyThose)
{
    TempData d;
    db::Store& s = d.store();
    db::ticket::Owner mine(s);
    db::ticket::Owner live(s);
    stageLine(s, live, "2003-07-17rkd0001");
    {
        db::ticket::Owner closed(s); // a screen closed in the middle of its ticket
        stageLine(s, closed, "2003-07-17rkd0002");
        stageLine(s, closed, "2003-07-17rkd0002");
    }
    // A line that names no screen (left by an earlier version of the data) belongs to nobody.
    s.insertNamed(in().stagingTable, {{"入库票号", QStringLiteral("2003-07-17rkd0003")}, {"产品编号", QStringLiteral("SP00001")}, {"数量", db::Fixed2::fromUnits(1)}});
    // Another running copy with a ticket open.
    auto other = d.openAnother();
    auto otherScreen = std::make_unique<db::ticket::Owner>(*other);
    stageLine(*other, *otherScreen, "2003-07-17rkd0004");

    EXPECT_EQ(db::ticket::adopt(s, in(), mine), 3);
    EXPECT_EQ(db::ticket::stagedCount(s, in(), mine), 3);
    EXPECT_EQ(db::ticket::stagedCount(s, in(), live), 1);
    EXPECT_EQ(db::ticket::adopt(s, in(), mine), 0);
    // The other copy closes without saving: its lines are taken up too, by any screen of the kind.
    otherScreen.reset();
    other.reset();
    EXPECT_EQ(db::ticket::adopt(s, in(), live), 1);
    EXPECT_EQ(db::ticket::stagedCount(s, in(), live), 2);
    // Taken-up lines keep their own numbers.
    auto out = db::ticket::save(s, in(), mine, [](const db::ticket::Ask&) { return true; });
    EXPECT_EQ(out.written, 3);
    EXPECT_TRUE(out.renumbered.empty());
    EXPECT_EQ(numbersIn(s, db::tables::rkdj, "入库票号"),
              (std::vector<QString>{"2003-07-17rkd0002", "2003-07-17rkd0002", "2003-07-17rkd0003"}));
}

// A copy killed with a ticket open leaves its lock file behind, naming its process number; once
// that number is taken by another running program of the same name (a busy machine hands numbers
// out again within seconds), the copy is still gone: its lock is no longer held.
TEST(TicketOwners, ACopyKilledIsGoneWhateverRunsUnderItsNumberNow)
{
    TempData d;
    SKIP_ON_SERVER(d);
    db::Store& s = d.store();
    const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
    {
        QFile lock(QDir(d.dir()).filePath(QStringLiteral(".sessions/%1.lock").arg(token)));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        // What the lock file of a copy holds: its number, its name, its machine; here a process
        // that is running and has the program's name, this one.
        lock.write(QStringLiteral("%1\n%2\n%3\n")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QCoreApplication::applicationName(), QSysInfo::machineHostName())
                       .toUtf8());
    }
    s.insertNamed(in().stagingTable, {{"入库票号", QStringLiteral("2003-07-17rkd0001")},
                                      {"产品编号", QStringLiteral("SP00001")},
                                      {"数量", db::Fixed2::fromUnits(1)},
                                      {db::schema::ownerField, token + QStringLiteral(":1")}});
    db::ticket::Owner mine(s);
    EXPECT_EQ(db::ticket::adopt(s, in(), mine), 1);
    EXPECT_EQ(db::ticket::stagedCount(s, in(), mine), 1);
}

TEST(TicketOwners, AStockChangeThatWouldAskTheSameQuestionsDoesNotStopTheSave)
{
    struct Case {
        const char* what;
        int change;  // added to SP00001's stock while the question is open
        bool saved;
    } cases[] = {
        // 4 on hand, two lines of 3: the second line is asked about.
        {"more stock, the second line still short", 1, true},
        {"less stock, the first line still covered", -1, true},
        {"enough now for both: no question would be asked", 2, false},
        {"too little now for the first line: another question", -2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempData d;
        db::Store& s = d.store();
        db::ticket::Owner screen(s);
        s.insertNamed(db::tables::kc, {{"产品编号", QStringLiteral("SP00001")}, {"库存数量", db::Fixed2::fromUnits(4)}});
        stageOut(s, screen, "2003-07-17ckd0001", "SP00001", 3);
        stageOut(s, screen, "2003-07-17ckd0001", "SP00001", 3);
        auto other = d.openAnother();
        int asked = 0;
        auto out = db::ticket::save(s, outKind(), screen, [&](const db::ticket::Ask&) {
            ++asked;
            other->update(db::tables::kc, db::Condition::exact("产品编号", "SP00001"),
                          {{"库存数量", [&](const db::Row& r) { return db::Value(r.number("库存数量") + db::Fixed2::fromUnits(c.change)); }}});
            return true;
        });
        EXPECT_EQ(asked, 1);
        const db::Fixed2 onHand = s.findFirst(db::tables::kc, db::Condition::exact("产品编号", "SP00001"))->number("库存数量");
        if (c.saved) {
            EXPECT_EQ(out.status, db::ticket::Outcome::Status::Saved);
            EXPECT_EQ(out.written, 2);
            EXPECT_EQ(onHand, db::Fixed2::fromUnits(4 + c.change - 6)); // both changes count
        } else {
            // Refused truthfully: nothing written, the lines still staged.
            EXPECT_EQ(out.status, db::ticket::Outcome::Status::StockChanged);
            EXPECT_EQ(s.count(db::tables::ckdj), 0);
            EXPECT_EQ(db::ticket::stagedCount(s, outKind(), screen), 2);
            EXPECT_EQ(onHand, db::Fixed2::fromUnits(4 + c.change));
        }
    }
}

TEST(TicketLines, TheChecksOfALineAtEntry)
{
    TempData d;
    db::Store& s = d.store();
    s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00001")}});
    s.insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00002")}});
    s.insertNamed(db::tables::kc, {{"产品编号", QStringLiteral("SP00001")}, {"库存数量", db::Fixed2::fromUnits(10)}});
    using P = db::ticket::LineCheck::Problem;
    struct Case {
        db::Movement movement;
        const char* code;
        const char* qty;
        const char* price;
        P problem;
        bool short_;
    } cases[] = {
        {db::Movement::StockIn, "", "1", "1", P::NoCode, false},
        {db::Movement::StockIn, "  ", "1", "1", P::NoCode, false},
        {db::Movement::StockIn, "SP0000", "1", "1", P::NoProduct, false}, // the start of a code is no code
        {db::Movement::StockIn, "SP00001", "0", "1", P::ZeroQuantity, false},
        {db::Movement::StockIn, "SP00001", "2", "500000", P::AmountTooLarge, false},
        {db::Movement::StockIn, "SP00001", "2", "499999.99", P::None, false},
        {db::Movement::StockIn, "SP00001", "999999.99", "1", P::None, false},
        {db::Movement::StockIn, "SP00001", "-2", "500000", P::AmountTooLarge, false},
        {db::Movement::StockIn, "SP00002", "50", "1", P::None, false},   // stock-in checks no stock
        {db::Movement::SalesReturn, "SP00002", "50", "1", P::None, false},
        {db::Movement::StockOut, "SP00001", "9", "1", P::None, false},   // leaves 1
        {db::Movement::StockOut, "SP00001", "10", "1", P::None, true},   // leaves 0: asked
        {db::Movement::StockOut, "SP00002", "1", "1", P::None, true},    // no stock row: 0 on hand
        {db::Movement::PurchaseReturn, "SP00001", "11", "1", P::None, true},
        {db::Movement::StockOut, "SP00001", "0", "1", P::ZeroQuantity, false},
    };
    for (const Case& c : cases) {
        const auto& k = db::ticket::Kind::of(c.movement);
        SCOPED_TRACE(std::string(k.letters) + " " + c.code + " " + c.qty + " x " + c.price);
        db::Row line(db::schema::table(k.stagingTable));
        line.set("产品编号", QString::fromLatin1(c.code));
        line.set("数量", db::Fixed2::parse(QString::fromLatin1(c.qty)).value());
        line.set(db::priceField(c.movement), db::Fixed2::parse(QString::fromLatin1(c.price)).value());
        const auto check = db::ticket::checkLine(s, k, line);
        EXPECT_EQ(check.problem, c.problem);
        EXPECT_EQ(check.shortOfStock, c.short_);
        EXPECT_EQ(check.product.has_value(), c.problem != P::NoCode && c.problem != P::NoProduct);
    }
    EXPECT_EQ(db::ticket::amountOf(db::Fixed2::fromCents(99999999), db::Fixed2::fromUnits(1)), db::ticket::kLargestAmount);
    EXPECT_EQ(db::ticket::amountOf(db::Fixed2::fromCents(99999999), db::Fixed2::fromCents(99999999)), std::nullopt);
    EXPECT_EQ(db::ticket::amountOf(db::Fixed2::fromUnits(3), db::Fixed2::fromCents(150)), db::Fixed2::fromCents(450));
}

} // namespace
