// Register searches go by the value dictionary and by whichever index tells most, and walk the
// register over the stretch their lines lie in: whatever the path, a search finds exactly the
// lines its condition holds for, in the set's order. Each case is checked against every line of
// the register tested one by one in memory.

#include "database/collation.h"
#include "database/cursor.h"
#include "database/resultset.h"
#include "database/rowstream.h"
#include "database/store.h"
#include "support/tempdir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

using db::Condition;
using testing_support::TempData;

namespace {

// Enough lines that a search of many of them takes the walk rather than an index.
constexpr int kLines = 24000;

QString nameOf(int i)
{
    // A few common names, many rarer ones, and one that three lines hold.
    static const char* common[] = {"刹车片", "火花塞", "机油滤清器", "雨刮片", "空气滤芯"};
    if (i % 8000 == 17)
        return QStringLiteral("罕见的配件");
    if (i % 3 == 0)
        return QString::fromUtf8(common[i % 5]);
    return QStringLiteral("配件%1号").arg(i % 997);
}

class SearchPlan : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        data_ = new TempData;
        db::Store& s = data_->store();
        for (std::string_view table : {db::tables::rkdj, db::tables::ckdj}) {
            const db::TableDef& t = db::schema::table(table);
            const std::string_view number = t.fields.front().name;
            const char* letters = table == db::tables::rkdj ? "rkd" : "ckd";
            std::vector<db::Row> lines; // written together, as a ticket's are (a server takes them in minutes one by one)
            for (int i = 0; i < kLines; ++i) {
                // About twenty-four lines a day over a thousand days; now and then a ticket whose
                // number's date is not its own (a clock set back), so that date and number
                // order differ.
                const QDate day = QDate(2003, 1, 1).addDays(i / 24);
                const QDate numbered = i % 500 == 7 ? day.addDays(-400) : day;
                db::Row r(t);
                r.set(number, numbered.toString(QStringLiteral("yyyy-MM-dd")) + QString::fromLatin1(letters)
                                  + QStringLiteral("%1").arg(i / 3 % 10000, 4, 10, QChar(u'0')));
                r.set("产品编号", QStringLiteral("SP%1").arg((i * 7919) % 2000 + 1, 5, 10, QChar(u'0')));
                r.set("零件号", QStringLiteral("LJ-%1").arg(i % 311));
                r.set("产品名称", nameOf(i));
                r.set("产地", i % 2 ? QStringLiteral("上海") : QStringLiteral("长春"));
                r.set("货位", QStringLiteral("A-%1").arg(i % 40));
                r.set("车型", QStringLiteral("桑塔纳"));
                r.set(table == db::tables::rkdj ? "入库日期" : "出库日期", day);
                lines.push_back(std::move(r));
            }
            s.insertAll(lines);
        }
    }
    static void TearDownTestSuite()
    {
        delete data_;
        data_ = nullptr;
    }

    // The rowids of the lines the condition holds for, in the set's order, one line at a time.
    static std::vector<qint64> expected(std::string_view table, const Condition& c, const db::Order& order)
    {
        db::Store& s = data_->store();
        const db::Collator& coll = s.collator();
        std::vector<std::pair<QByteArray, qint64>> found;
        db::Cursor cur(s, table);
        for (bool on = cur.first(); on; on = cur.next())
            if (c.matches(cur.current(), coll))
                found.emplace_back(order.field.empty() ? QByteArray() : coll.sortKey(cur.current().text(order.field)), cur.current().rowid());
        std::stable_sort(found.begin(), found.end());
        std::vector<qint64> out;
        for (auto& [key, rowid] : found)
            out.push_back(rowid);
        return out;
    }

    static std::vector<qint64> searched(std::string_view table, const Condition& c, const db::Order& order)
    {
        const db::ResultSet rs = data_->store().select(table, c, order);
        std::vector<qint64> out;
        for (const db::Row& r : rs.rowsAt(0, rs.count()))
            out.push_back(r.rowid());
        return out;
    }

    static TempData* data_;
};

TempData* SearchPlan::data_ = nullptr;

TEST_F(SearchPlan, EveryPathFindsExactlyTheLinesInTheSetsOrder)
{
    const QDate d0(2003, 1, 1);
    struct Case {
        const char* what;
        std::string_view table;
        Condition condition;
    } cases[] = {
        {"a common name, contained", db::tables::rkdj, Condition::contains("产品名称", QStringLiteral("刹车"))},
        {"a rare name", db::tables::rkdj, Condition::contains("产品名称", QStringLiteral("罕见"))},
        {"a name no line holds", db::tables::rkdj, Condition::contains("产品名称", QStringLiteral("不存在"))},
        // More lines than a walk passes for a screenful, too few to walk: sorted from the index.
        {"two names spread over every day", db::tables::rkdj, Condition::contains("产品名称", QStringLiteral("片"))},
        {"two names spread over every day, stored order", db::tables::ckdj, Condition::contains("产品名称", QStringLiteral("片"))},
        {"like with both wildcards", db::tables::ckdj, Condition::like("产品名称", QStringLiteral("配件_%号"))},
        {"like % alone", db::tables::ckdj, Condition::like("产品名称", QStringLiteral("%"))},
        {"an exact code", db::tables::rkdj, Condition::exact("产品编号", QStringLiteral("SP00042"))},
        {"codes after a text and a star", db::tables::rkdj, Condition::greaterThanStar("产品编号", QStringLiteral("SP019"))},
        {"numbers after a date", db::tables::rkdj, Condition::greaterThanStar("入库票号", QStringLiteral("2005-06-01"))},
        {"numbers before a date", db::tables::rkdj, Condition::lessThanStar("入库票号", QStringLiteral("2003-02-01"))},
        {"numbers containing a day", db::tables::rkdj, Condition::contains("入库票号", QStringLiteral("-03-1"))},
        {"stock-out numbers after a date", db::tables::ckdj, Condition::greater("出库票号", QStringLiteral("2005-06-01"))},
        {"stock-out numbers of a day", db::tables::ckdj, Condition::plainEqual("出库票号", QStringLiteral("2004-02-29"))},
        {"stock-out numbers of a year", db::tables::ckdj, Condition::plainEqual("出库票号", QStringLiteral("2004"))},
        {"an exact ticket number", db::tables::rkdj, Condition::exact("入库票号", QStringLiteral("2003-01-05rkd0033"))},
        {"numbers after a month, most of them", db::tables::rkdj, Condition::greaterThanStar("入库票号", QStringLiteral("2003-01"))},
        {"every day, in number order", db::tables::rkdj, Condition::dateBetween("入库日期", d0.addDays(-10), d0.addDays(2000))},
        {"a common name on most days", db::tables::rkdj,
         Condition::like("产品名称", QStringLiteral("%")) && Condition::dateBetween("入库日期", d0.addDays(20), d0.addDays(2000))},
        {"a day", db::tables::rkdj, Condition::dateBetween("入库日期", d0.addDays(300), d0.addDays(300))},
        // Lines that lie together: walked over their stretch, however few.
        {"two months", db::tables::rkdj, Condition::dateBetween("入库日期", d0.addDays(100), d0.addDays(159))},
        {"two months, stored order", db::tables::ckdj, Condition::dateBetween("出库日期", d0.addDays(100), d0.addDays(159))},
        {"the last two years", db::tables::rkdj, Condition::dateBetween("入库日期", d0.addDays(270), d0.addDays(2000))},
        {"every day", db::tables::ckdj, Condition::dateBetween("出库日期", d0.addDays(-10), d0.addDays(2000))},
        {"the last half of the days", db::tables::ckdj, Condition::dateBetween("出库日期", d0.addDays(500), d0.addDays(2000))},
        {"a start after the end", db::tables::rkdj, Condition::dateBetween("入库日期", d0.addDays(9), d0.addDays(3))},
        {"a name within a date range", db::tables::rkdj,
         Condition::contains("产品名称", QStringLiteral("火花")) && Condition::dateBetween("入库日期", d0.addDays(600), d0.addDays(900))},
        {"a location within late numbers", db::tables::ckdj,
         Condition::contains("货位", QStringLiteral("A-3")) && Condition::greater("出库票号", QStringLiteral("2004-06"))},
        {"a name and a location, each tested on every value", db::tables::ckdj,
         Condition::contains("产品名称", QStringLiteral("片")) && Condition::like("货位", QStringLiteral("A-%"))},
        {"a field without a dictionary", db::tables::rkdj, Condition::contains("车型", QStringLiteral("桑塔"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const db::Order order = c.table == db::tables::rkdj ? db::Order::by("入库票号") : db::Order::stored();
        const std::vector<qint64> want = expected(c.table, c.condition, order);
        EXPECT_EQ(searched(c.table, c.condition, order), want);
        const db::ResultSet rs = data_->store().select(c.table, c.condition, order);
        EXPECT_EQ(rs.count(), int(want.size()));
        // Read whole in blocks, the same lines in the same order.
        db::RowStream stream(data_->store(), c.table, c.condition, order, 1000);
        std::vector<qint64> streamed;
        for (auto block = stream.next(); !block.empty(); block = stream.next())
            for (const db::Row& r : block)
                streamed.push_back(r.rowid());
        EXPECT_EQ(streamed, want);
    }
}

TEST_F(SearchPlan, AStreamReadsTheRegisterAsItStoodAndHoldsNothingBetweenBlocks)
{
    db::Store& s = data_->store();
    const QString wal = data_->dir() + QStringLiteral("/partsdb.db-wal");
    db::RowStream stream(s, db::tables::rkdj, Condition::contains("产品名称", QStringLiteral("刹车")), db::Order::by("入库票号"), 500);
    const std::vector<qint64> want = expected(db::tables::rkdj, Condition::contains("产品名称", QStringLiteral("刹车")), db::Order::by("入库票号"));
    std::vector<qint64> streamed;
    for (auto block = stream.next(); !block.empty(); block = stream.next()) {
        for (const db::Row& r : block)
            streamed.push_back(r.rowid());
        // A line saved meanwhile, one that would sort first: the stream goes on as it began,
        // and between blocks the log is copied into the file and reset.
        db::Row line(db::schema::table(db::tables::rkdj));
        line.set("入库票号", QStringLiteral("2002-01-01rkd0001"));
        line.set("产品名称", QStringLiteral("刹车片"));
        s.insert(line);
        s.checkpoint();
        EXPECT_EQ(QFileInfo(wal).size(), 0);
    }
    EXPECT_EQ(streamed, want);
}

} // namespace

// "最后一个" right after a search: the set's last line, whether it has been gathered yet or is
// read ahead from the end; then the steps back from it and the whole set as gathered.
TEST_F(SearchPlan, TheLastLineIsTheSetsLastBeforeAndAfterItIsGathered)
{
    for (const auto& [table, c] : {std::pair{db::tables::rkdj, Condition::greaterThanStar("入库票号", QStringLiteral("2003-03"))},
                                   std::pair{db::tables::ckdj, Condition::like("产品名称", QStringLiteral("%"))},
                                   std::pair{db::tables::ckdj, Condition::contains("产品名称", QStringLiteral("片"))}}) {
        SCOPED_TRACE(std::string(table));
        const db::Order order = table == db::tables::rkdj ? db::Order::by("入库票号") : db::Order::stored();
        const std::vector<qint64> want = expected(table, c, order);
        ASSERT_GT(want.size(), 1000u);
        db::ResultSet rs = data_->store().select(table, c, order);
        ASSERT_TRUE(rs.last());
        EXPECT_EQ(rs.current().rowid(), want.back());
        ASSERT_TRUE(rs.previous());
        EXPECT_EQ(rs.current().rowid(), want[want.size() - 2]);
        EXPECT_EQ(rs.count(), int(want.size()));
        EXPECT_EQ(rs.rowAt(rs.count() - 1).rowid(), want.back());
    }
}

// The ticket numbers a search tests in memory follow the register: lines added by this copy or by
// another, and a register emptied and filled again to the same number of lines with other numbers.
// The numbers mix what the stroke order tells apart only at its finer levels (letter case, tone
// marks, blanks, full-width digits), so that every rule is held to the line-by-line answer.
TEST(HeldTicketNumbers, FollowTheRegisterAndAnswerEveryRuleAsTheLinesDo)
{
    TempData data;
    db::Store& s = data.store();
    const char* odd[] = {"2003-01-01rkd", "2003-01-01RKD", "2003-01-01Rkd", "2003-01-01 rkd", "2003-01-01", "2003-01-0",
                         "2003-01-01Ákd", "2003-01-01akd", "２００３-01-01", "2003-01-01-", "2003-01-02", "2002-12-31rkd",
                         "2003-01-01rkd0001", "2003", "2003-01-01ｒｋｄ", "刹车2003"};
    int serial = 0;
    auto add = [&](db::Store& into, std::string_view table, int lines) {
        const db::TableDef& t = db::schema::table(table);
        std::vector<db::Row> rows;
        for (int i = 0; i < lines; ++i, ++serial) {
            db::Row r(t);
            const QString number = serial % 3 == 0 ? QString::fromUtf8(odd[serial / 3 % std::size(odd)])
                                                   : QDate(2003, 1, 1).addDays(serial % 40).toString(QStringLiteral("yyyy-MM-dd")) + u'x' +
                                                         QString::number(serial % 7);
            r.set(t.fields.front().name, number);
            r.set("产品编号", QStringLiteral("SP%1").arg(serial % 50));
            r.set("产品名称", nameOf(serial));
            rows.push_back(std::move(r));
        }
        into.insertAll(rows);
    };
    auto expectEveryRule = [&](const char* when) {
        for (std::string_view table : {db::tables::rkdj, db::tables::ckdj}) {
            const std::string_view number = db::schema::table(table).fields.front().name;
            const db::Order order = table == db::tables::rkdj ? db::Order::by(number) : db::Order::stored();
            // Every line, read once by a cursor in stored order, then tested one by one for each rule.
            std::vector<db::Row> every;
            db::Cursor cur(s, table);
            for (bool on = cur.first(); on; on = cur.next())
                every.push_back(cur.current());
            for (const QString& text : {QStringLiteral("2003-01-01"), QStringLiteral("2003-01-01r"), QStringLiteral("2003-01-01R"),
                                        QStringLiteral("2003-01-01 "), QStringLiteral("2003"), QStringLiteral("２００３"),
                                        QStringLiteral("rkd"), QStringLiteral("-0_-"), QStringLiteral("刹"), QStringLiteral("zzz")}) {
                for (const Condition& c : {Condition::greater(number, text), Condition::less(number, text), Condition::greaterThanStar(number, text),
                                           Condition::lessThanStar(number, text), Condition::notBefore(number, text) && Condition::notAfter(number, text + u'9'),
                                           Condition::like(number, text), Condition::contains(number, text),
                                           Condition::contains(number, text) && Condition::contains("产品名称", QStringLiteral("片"))}) {
                    SCOPED_TRACE(std::string(when) + ", " + std::string(table) + ", " + text.toStdString());
                    std::vector<std::pair<QByteArray, qint64>> found;
                    for (const db::Row& line : every)
                        if (c.matches(line, s.collator()))
                            found.emplace_back(order.field.empty() ? QByteArray() : s.collator().sortKey(line.text(number)), line.rowid());
                    std::stable_sort(found.begin(), found.end());
                    std::vector<qint64> want;
                    for (auto& [key, rowid] : found)
                        want.push_back(rowid);
                    const db::ResultSet rs = s.select(table, c, order);
                    std::vector<qint64> got;
                    for (const db::Row& r : rs.rowsAt(0, rs.count()))
                        got.push_back(r.rowid());
                    ASSERT_EQ(got, want);
                }
            }
        }
    };
    for (std::string_view table : {db::tables::rkdj, db::tables::ckdj}) {
        add(s, table, 600);
        s.prepareSearches(table);
    }
    expectEveryRule("as first read");
    for (std::string_view table : {db::tables::rkdj, db::tables::ckdj})
        add(s, table, 45);
    expectEveryRule("after lines added here");
    {
        auto other = data.openAnother();
        for (std::string_view table : {db::tables::rkdj, db::tables::ckdj})
            add(*other, table, 30);
    }
    expectEveryRule("after lines added by another copy");
    for (std::string_view table : {db::tables::rkdj, db::tables::ckdj}) {
        const int lines = s.count(table);
        s.empty(table);
        serial += 1; // other numbers at the same places
        add(s, table, lines);
    }
    expectEveryRule("after the registers were emptied and filled again as long");
}

// Where the ordered rule keeps the register's order, the numbers that pass are one stretch of it,
// read by the order's keys alone; a number outside the stretch whose key is an end's (texts that
// differ only in a character the order disregards) keeps the rule tested on each line.
TEST(HeldTicketNumbers, AStretchOfKeysFindsNoLineOfAnEqualKeyOutsideIt)
{
    TempData data;
    db::Store& s = data.store();
    const QString ignored = QStringLiteral("b") + QChar(0x01) + QStringLiteral("c");
    ASSERT_EQ(s.collator().sortKey(ignored), s.collator().sortKey(QStringLiteral("bc")));
    std::vector<db::Row> lines;
    for (const QString& number : {QStringLiteral("a"), ignored, QStringLiteral("bc"), QStringLiteral("c")})
        for (int i = 0; i < 300; ++i) {
            db::Row r(db::schema::table(db::tables::rkdj));
            r.set("入库票号", number);
            r.set("产品编号", QStringLiteral("SP%1").arg(i));
            lines.push_back(r);
        }
    s.insertAll(lines);
    for (const auto& [c, want] : {std::pair{Condition::greater("入库票号", QStringLiteral("bb")), 600},
                                  std::pair{Condition::notBefore("入库票号", QStringLiteral("bc")), 600},
                                  std::pair{Condition::less("入库票号", QStringLiteral("bc")), 600},
                                  std::pair{Condition::greater("入库票号", QStringLiteral("a")), 900}}) {
        const db::ResultSet rs = s.select(db::tables::rkdj, c, db::Order::by("入库票号"));
        int found = 0;
        for (const db::Row& r : rs.rowsAt(0, rs.count()))
            found += c.matches(r, s.collator()) ? 1 : 0;
        EXPECT_EQ(rs.count(), want);
        EXPECT_EQ(found, want);
    }
    // A number added later that breaks the order of first characters ("B" sorts before "bc" and
    // after "b" over one character): ">" "b" takes "B" and "c", not the "b…" between them.
    lines.resize(300);
    for (db::Row& r : lines)
        r.set("入库票号", QStringLiteral("B"));
    s.insertAll(lines);
    const Condition afterB = Condition::greater("入库票号", QStringLiteral("b"));
    const db::ResultSet rs = s.select(db::tables::rkdj, afterB, db::Order::by("入库票号"));
    EXPECT_EQ(rs.count(), 600);
    for (const db::Row& r : rs.rowsAt(0, rs.count()))
        EXPECT_TRUE(r.text("入库票号") == QStringLiteral("B") || r.text("入库票号") == QStringLiteral("c")) << r.text("入库票号").toStdString();
}
