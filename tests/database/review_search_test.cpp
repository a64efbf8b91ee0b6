// Register searches of every rule on every searched field, alone, in pairs and with a date range,
// drawn at random over registers whose values mix what the comparisons tell apart only at their
// edges (letter case, full-width characters, blanks, empty values, "%" and "_" in the texts): each
// search finds exactly the lines the condition holds for, one line at a time, in the set's order.

#include "database/collation.h"
#include "database/cursor.h"
#include "database/resultset.h"
#include "database/store.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using db::Condition;
using testing_support::TempData;

namespace {

// The suite fills four registers once with random lines, and the single test then compares two
// answers to the same condition. One comes from the store's select, the other from testing the
// condition on copies of the lines held in memory and sorting what passes. Both random sequences
// start from fixed seeds, so a failing search comes back on the next run. The test only reads the
// registers, which is why they can be shared.
constexpr int kLines = 6000;

const char* const kNames[] = {"刹车片", "前刹车片", "机油滤清器", "火花塞", "雨刮片", "空气滤芯", "机油（50%）", "配件_A",
                              "O'Neil \"垫片\"", "",         "Brake Pad", "brake pad", "刹车",       "ＳＰ垫片", "减震器 左"};
const char* const kPlaces[] = {"A-01-03", "A-01", "a-01", "B-02-11", "", "一楼A架", "C-1", "C-10", "Ａ-01", "A 01"};

QString pick(std::mt19937& rng, const char* const* from, size_t n)
{
    return QString::fromUtf8(from[rng() % n]);
}

// A text a user might type to find some of these values: part of one, changed a little, or one of
// the usual short texts.
QString textFor(std::mt19937& rng, const QString& value)
{
    static const char* const usual[] = {"2003", "2003-0", "2003-03-1", "A", "a", "刹", "%", "_", "SP0001", "zz", "０", "rkd", "-0_-", "A-0%",
                                        "Ａ", "车片", "1_"};
    // An empty value has to leave here: the remainders by len below would divide by zero.
    if (value.isEmpty() || rng() % 4 == 0)
        return QString::fromUtf8(usual[rng() % std::size(usual)]);
    const int len = int(value.size());
    // Two times in three the text starts where the value starts; otherwise it may start at any
    // character.
    const int from = rng() % 3 == 0 ? int(rng() % len) : 0;
    // At least one character is taken and never more than remain: with len 10 and from 7, one to
    // three. The "_" case below relies on t not being empty.
    QString t = value.mid(from, 1 + int(rng() % (len - from)));
    switch (rng() % 6) {
    case 0: t = t.toLower(); break;
    case 1: t = t.toUpper(); break;
    case 2: t[int(rng() % t.size())] = u'_'; break;
    // The size plus one lets the "%" also land after the last character.
    case 3: t.insert(int(rng() % (t.size() + 1)), u'%'); break;
    default: break;
    }
    // A cut that took only a blank, as from "A 01", is empty once trimmed, so "A" stands in for
    // it.
    t = t.trimmed();
    return t.isEmpty() ? QStringLiteral("A") : t;
}

Condition termFor(std::mt19937& rng, std::string_view field, const QString& text)
{
    switch (rng() % 10) {
    case 0: return Condition::exact(field, text);
    case 1: return Condition::plainEqual(field, text);
    case 2: return Condition::less(field, text);
    case 3: return Condition::greater(field, text);
    case 4: return Condition::lessThanStar(field, text);
    case 5: return Condition::greaterThanStar(field, text);
    case 6: return Condition::like(field, text);
    case 7: return Condition::contains(field, text);
    case 8: return Condition::notBefore(field, text);
    default: return Condition::notAfter(field, text);
    }
}

class RandomSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        data_ = new TempData;
        std::mt19937 rng(20031);
        for (std::string_view table : {db::tables::rkdj, db::tables::ckdj, db::tables::ckth, db::tables::rkth}) {
            const db::TableDef& t = db::schema::table(table);
            // The ticket number is taken to be the first field of the table's definition; the test
            // relies on the same.
            const std::string_view number = t.fields.front().name;
            const std::string_view date = table == db::tables::rkdj ? "入库日期" : table == db::tables::ckdj ? "出库日期" : "退货日期";
            const QString letters = table == db::tables::rkdj ? "rkd" : table == db::tables::ckdj ? "ckd" : table == db::tables::ckth ? "cktd" : "rktd";
            std::vector<db::Row> lines;
            for (int i = 0; i < kLines; ++i) {
                // Twelve lines a day, so 6000 lines cover 500 days, 2003-01-01 to 2004-05-14.
                const QDate day = QDate(2003, 1, 1).addDays(i / 12);
                db::Row r(t);
                QString ticket = day.toString(QStringLiteral("yyyy-MM-dd")) + letters + QStringLiteral("%1").arg(i / 3, 4, 10, QChar(u'0'));
                // About one line in ten has its number altered. The draw is made per line, so
                // lines of one ticket may end up with different numbers.
                switch (rng() % 40) {
                case 0: ticket = ticket.toUpper(); break;
                case 1: ticket.replace(u'0', QChar(0xFF10)); break; // full-width noughts
                // The number's date runs 300 days behind the line's own date, so number order and
                // date order differ.
                case 2: ticket = day.addDays(-300).toString(QStringLiteral("yyyy-MM-dd")) + letters + u'9'; break;
                case 3: ticket = ticket.left(10); break;
                default: break;
                }
                r.set(number, ticket);
                const int code = int(rng() % 700) + 1;
                r.set("产品编号", (rng() % 30 == 0 ? QStringLiteral("sp%1") : QStringLiteral("SP%1")).arg(code, 5, 10, QChar(u'0')));
                // Derived from the code, so equal codes give equal part numbers unless left empty:
                // code 10 gives "1K0 070".
                r.set("零件号", rng() % 10 == 0 ? QString() : QStringLiteral("%1K0 %2").arg(code % 9).arg(code * 7 % 1000, 3, 10, QChar(u'0')));
                r.set("产品名称", pick(rng, kNames, std::size(kNames)));
                r.set("产地", rng() % 2 ? QStringLiteral("上海") : QStringLiteral("长春"));
                r.set("货位", pick(rng, kPlaces, std::size(kPlaces)));
                // About one line in fifty has a null date, to be met by the date ranges.
                r.set(date, rng() % 50 == 0 ? QDate() : day);
                lines.push_back(std::move(r));
            }
            data_->store().insertAll(lines);
        }
    }
    static void TearDownTestSuite()
    {
        delete data_;
        data_ = nullptr;
    }
    static TempData* data_;
};

TempData* RandomSearch::data_ = nullptr;

TEST_F(RandomSearch, EveryConditionFindsExactlyTheLinesItHoldsForInTheSetsOrder)
{
    db::Store& s = data_->store();
    const db::Collator& coll = s.collator();
    std::mt19937 rng(7);
    const int kCases = 80;
    for (std::string_view table : {db::tables::rkdj, db::tables::ckdj, db::tables::ckth, db::tables::rkth}) {
        const db::TableDef& t = db::schema::table(table);
        const std::string_view number = t.fields.front().name;
        const std::string_view dateField = table == db::tables::rkdj ? "入库日期" : table == db::tables::ckdj ? "出库日期" : "退货日期";
        // A table that declares no order is searched in stored order; its order.field is then
        // empty, which the sort key below checks.
        const db::Order order = t.orderedBy.empty() ? db::Order::stored() : db::Order::by(number);
        std::vector<db::Row> every;
        db::Cursor cur(s, table);
        for (bool on = cur.first(); on; on = cur.next())
            every.push_back(cur.current());
        s.prepareSearches(table);
        const std::string_view fields[] = {number, "产品编号", "零件号", "产品名称", "产地", "货位"};
        for (int k = 0; k < kCases; ++k) {
            Condition c;
            const int terms = 1 + int(rng() % 2);
            QString what;
            for (int i = 0; i < terms; ++i) {
                const std::string_view f = fields[rng() % std::size(fields)];
                // The text is cut from a random line's value in the same field, so it resembles
                // what the field holds. A second term draws its own field and line, so a pair may
                // test one field twice or match nothing.
                const QString text = textFor(rng, every[rng() % every.size()].text(f));
                c = c && termFor(rng, f, text);
                what += QString::fromUtf8(f.data(), qsizetype(f.size())) + u' ' + text + u';';
            }
            if (rng() % 3 == 0) {
                // Starts run from 10 days before the first line's day to 10 days after the last
                // one's.
                const QDate from = QDate(2003, 1, 1).addDays(int(rng() % 520) - 10);
                // The end lies 20 days before to 179 days after the start, so some ranges are
                // reversed.
                const QDate to = from.addDays(int(rng() % 200) - 20);
                c = c && Condition::dateBetween(dateField, from, to);
                what += from.toString(Qt::ISODate) + u'~' + to.toString(Qt::ISODate);
            }
            SCOPED_TRACE(std::string(table) + ": " + what.toStdString());
            std::vector<std::pair<QByteArray, qint64>> found;
            for (const db::Row& line : every)
                if (c.matches(line, coll))
                    found.emplace_back(order.field.empty() ? QByteArray() : coll.sortKey(line.text(order.field)), line.rowid());
            // Pairs compare by key, then rowid: equal keys fall into rowid order, and in stored
            // order, where the keys are all empty, rowid alone decides.
            std::stable_sort(found.begin(), found.end());
            std::vector<qint64> want;
            for (auto& [key, rowid] : found)
                want.push_back(rowid);
            const db::ResultSet rs = s.select(table, c, order);
            std::vector<qint64> got;
            for (const db::Row& r : rs.rowsAt(0, rs.count()))
                got.push_back(r.rowid());
            // Sizes go first so that a wrong count fails with two numbers instead of two long
            // lists.
            ASSERT_EQ(got.size(), want.size());
            ASSERT_EQ(got, want);
        }
    }
}

} // namespace

