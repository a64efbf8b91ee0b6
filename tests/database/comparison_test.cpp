// The comparison rules of searches: each figure checked on the rule itself and through a query
// on a real table, so that both paths agree.

#include "database/collation.h"
#include "database/comparison.h"
#include "database/resultset.h"
#include "database/store.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QStringList>

using db::Condition;
using testing_support::TempData;

namespace {

using Make = Condition (*)(std::string_view, const QString&);

// Each case is tried in two ways on the same stored values: by a query, and by matches() on rows
// read into memory; both must give the same list. QueryAndRowAgree takes the cases by index and
// refills one shared table for each. The tests after it use stores of their own for ticket numbers
// and for texts full of quotes and signs. The last two test the collator alone, on whose order the
// greater and less rules rest.
struct Case {
    const char* name;
    Make rule;
    QString text;
    QStringList values;   // stored in 产品编号 of tabkc (width 10)
    QStringList expected; // the values the condition finds, in stored order
};

// Asks for stored order, so the result can be compared with an expected list as it stands, without
// sorting.
QStringList found(db::Store& s, const Condition& c)
{
    db::ResultSet rs = s.select(db::tables::kc, c, db::Order::stored());
    QStringList out;
    for (int i = 0; i < rs.count(); ++i)
        out << rs.rowAt(i).text("产品编号");
    return out;
}

// Empties the table first, because the cases share one store. The order of the values becomes the
// stored order, which the expected lists must follow.
void fill(db::Store& s, const QStringList& values)
{
    s.empty(db::tables::kc);
    for (auto& v : values)
        s.insertNamed(db::tables::kc, {{"产品编号", v}});
}

// Both ends are included and the number is filled with zeros: prefix SP, 1 to 12 and 5 digits give
// SP00001 to SP00012.
QStringList codes(const char* prefix, int from, int to, int digits)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, digits, 10, QLatin1Char('0'));
    return out;
}

// Built on the first call and then kept, so an index names the same case throughout the run and
// references to a case stay valid.
const std::vector<Case>& cases()
{
    // Values count as filled with blanks to the field's width of 10. In "like A1_", 1234567A1 has
    // 9 characters, so the blank after it serves for the "_"; 12345678A1 takes all 10 and leaves
    // nothing to match. A like text may stand anywhere in the value: "1_3" finds 1233 by its first
    // three characters. The plain rules compare only as far as the text goes, so "> A" passes over
    // AB, which begins with A.
    static const std::vector<Case> all = {
        {"plain = SP0000 finds SP00001 to SP00009", &Condition::plainEqual, "SP0000",
         codes("SP", 1, 12, 5), codes("SP", 1, 9, 5)},
        {"plain = A1 finds A1, A10 and A1-3", &Condition::plainEqual, "A1",
         {"A1", "A10", "A1-3", "A2", "B1", "a1"}, {"A1", "A10", "A1-3"}},
        {"plain = A1-3 does not find A1", &Condition::plainEqual, "A1-3", {"A1", "A1-3", "A1-30"}, {"A1-3", "A1-30"}},
        {"> A finds B1 but neither A nor AB", &Condition::greater, "A", {"A", "AB", "B1", "0A"}, {"B1"}},
        {"< B does not find B2", &Condition::less, "B", {"A", "B2", "B", "C"}, {"A"}},
        {"< AB finds A (value filled with blanks)", &Condition::less, "AB", {"A", "AB", "AC", "AA"}, {"A", "AA"}},
        {"like 1_3 finds 123 and 1A3", &Condition::like, "1_3", {"123", "1A3", "13", "1233", "x1Z3y", "1二3"},
         {"123", "1A3", "1233", "x1Z3y", "1二3"}},
        {"like A1_ finds A1 where its fill follows, not at the field's end", &Condition::like, "A1_",
         {"A1", "A12", "B1", "1234567A1", "12345678A1"}, {"A1", "A12", "1234567A1"}},
        {"like _ finds a blank value", &Condition::like, "_", {"", "X"}, {"", "X"}},
        {"like A_B does not find A alone", &Condition::like, "A_B", {"A", "A B", "AXB"}, {"A B", "AXB"}},
        {"like % finds every value", &Condition::like, "%", {"A", "", "%", "B%C"}, {"A", "", "%", "B%C"}},
        {"like 0001 finds every code holding 0001", &Condition::like, "0001", {"SP00001", "SP00010", "SP10001", "SP00100"},
         {"SP00001", "SP00010", "SP10001"}},
        {"like with % inside", &Condition::like, "S%1", {"SP00001", "SP00010", "GYS1", "S1"}, {"SP00001", "SP00010", "GYS1", "S1"}},
        {"containment with % alone finds only texts holding %", &Condition::contains, "%", {"A", "5%", "%B", ""}, {"5%", "%B"}},
        {"containment takes _ as an ordinary character", &Condition::contains, "1_3", {"123", "1_3", "x1_3"}, {"1_3", "x1_3"}},
        {"supplier < GYS00003 finds GYS00001 to GYS00003", &Condition::lessThanStar, "GYS00003",
         codes("GYS", 1, 6, 5), codes("GYS", 1, 3, 5)},
        {"supplier > GYS00003 finds GYS00004 on", &Condition::greaterThanStar, "GYS00003",
         codes("GYS", 1, 6, 5), codes("GYS", 4, 6, 5)},
        {"> against text* finds longer values that begin with the text", &Condition::greaterThanStar, "AB",
         {"AB", "ABC", "AB1", "AA", "B"}, {"ABC", "AB1", "B"}},
        {"< against text* finds the text itself", &Condition::lessThanStar, "AB", {"AB", "ABC", "AA"}, {"AB", "AA"}},
        {"exact matches whole texts only", &Condition::exact, "SP00001", {"SP00001", "SP000011", "SP0000"}, {"SP00001"}},
        {"exact disregards trailing blanks of the text", &Condition::exact, "SP00001  ", {"SP00001"}, {"SP00001"}},
        {"letter case counts in exact", &Condition::exact, "sp00001", {"SP00001", "sp00001"}, {"sp00001"}},
        {"letter case counts in like", &Condition::like, "ab", {"AB", "ab", "xaby"}, {"ab", "xaby"}},
        {"letter case counts in plain =", &Condition::plainEqual, "ab", {"AB1", "ab1"}, {"ab1"}},
        {"Chinese in the stroke order: 王 after 丁", &Condition::greater, "丁", {"一", "丁", "王", "丁二"}, {"王"}},
    };
    return all;
}

class ComparisonRules : public ::testing::TestWithParam<size_t> {
protected:
    static TempData* data;
    // One data directory serves all the figures; it is made before the first and deleted after the
    // last.
    static void SetUpTestSuite() { data = new TempData(); }
    static void TearDownTestSuite() { delete data; data = nullptr; }
};
TempData* ComparisonRules::data = nullptr;

TEST_P(ComparisonRules, QueryAndRowAgree)
{
    const Case& c = cases()[GetParam()];
    // The test itself is known only by its index, so the case's name is added to any failure
    // message.
    SCOPED_TRACE(c.name);
    db::Store& s = data->store();
    fill(s, c.values);
    // The same condition object goes to the query and to the rows in memory, so a difference can
    // only come from how each applies it.
    const Condition cond = c.rule("产品编号", c.text);
    EXPECT_EQ(found(s, cond), c.expected);
    // The same rule applied to rows in memory.
    QStringList inMemory;
    for (auto& row : s.rows(db::tables::kc))
        if (cond.matches(row, s.collator()))
            inMemory << row.text("产品编号");
    EXPECT_EQ(inMemory, c.expected);
}

// The end of the range is excluded, so the indexes run from 0 to the last case, and a case added
// to the table is run without a change here.
INSTANTIATE_TEST_SUITE_P(Figures, ComparisonRules, ::testing::Range<size_t>(0, cases().size()));

// Ticket numbers: the date part compared against text*, as the stock-in query does.
TEST(ComparisonRules, DatePartOfTicketNumbers)
{
    TempData d;
    db::Store& s = d.store();
    for (const char* n : {"2003-07-16rkd0001", "2003-07-17rkd0002", "2003-07-17rkd0003", "2003-07-18rkd0004"})
        s.insertNamed(db::tables::rkdj, {{"入库票号", QString::fromLatin1(n)}});
    auto numbers = [&](const Condition& c) {
        QStringList out;
        for (auto& r : s.rows(db::tables::rkdj, c))
            out << r.text("入库票号");
        return out;
    };
    // The text stands as 2003-07-17*, and the tickets of that day go on with a letter, which sorts
    // after "*". So the 17th itself counts as greater.
    EXPECT_EQ(numbers(Condition::greaterThanStar("入库票号", "2003-07-17")),
              QStringList({"2003-07-17rkd0002", "2003-07-17rkd0003", "2003-07-18rkd0004"}));
    // For the same reason the tickets of the 17th are not less than the text, and only the 16th is
    // found.
    EXPECT_EQ(numbers(Condition::lessThanStar("入库票号", "2003-07-17")), QStringList({"2003-07-16rkd0001"}));
    EXPECT_EQ(numbers(Condition::exact("入库票号", "2003-07-17")), QStringList());
    EXPECT_EQ(numbers(Condition::exact("入库票号", "2003-07-17rkd0003")), QStringList({"2003-07-17rkd0003"}));
    // Plain = compares the first 10 characters here, so the date alone finds both tickets of that
    // day, while exact above finds none.
    EXPECT_EQ(numbers(Condition::plainEqual("入库票号", "2003-07-17")),
              QStringList({"2003-07-17rkd0002", "2003-07-17rkd0003"}));
    // A range that ends before it starts is accepted and finds nothing.
    EXPECT_EQ(numbers(Condition::dateBetween("入库日期", QDate(2003, 7, 17), QDate(2003, 7, 16))), QStringList());
}

// A search text is only ever a value: whatever it holds, the query does the same thing and raises
// no error.
TEST(ComparisonRules, HostileTextsAreOnlyValues)
{
    TempData d;
    db::Store& s = d.store();
    fill(s, {"A'B", "x\"y", "p%q", "[z]", "plain"});
    // If the zero character were dropped the text would read "plain", and if the text were cut
    // there it would read "pl"; both would find the stored "plain". The empty result expected
    // below rules out either.
    const QString nul = QStringLiteral("pl") + QChar(0) + QStringLiteral("ain");
    // Far longer than the field's 10 characters, so no stored value can hold it.
    const QString huge(10000, u'A');
    const std::vector<std::pair<QString, QStringList>> likeCases = {
        {"'", {"A'B"}},
        {"' OR 1=1 --", {}},
        {"\"", {"x\"y"}},
        {"[z]", {"[z]"}},
        {"); DROP TABLE tabkc; --", {}},
        {nul, {}},
        {huge, {}},
    };
    for (auto& [text, expected] : likeCases) {
        SCOPED_TRACE(text.left(20).toStdString());
        // None of these texts holds % or _, so like and containment must find the same values.
        EXPECT_EQ(found(s, Condition::like("产品编号", text)), expected);
        EXPECT_EQ(found(s, Condition::contains("产品编号", text)), expected);
        // What these four rules find differs from text to text; here it only matters that the
        // query runs.
        EXPECT_NO_THROW(found(s, Condition::exact("产品编号", text)));
        EXPECT_NO_THROW(found(s, Condition::plainEqual("产品编号", text)));
        EXPECT_NO_THROW(found(s, Condition::greater("产品编号", text)));
        EXPECT_NO_THROW(found(s, Condition::lessThanStar("产品编号", text)));
    }
    EXPECT_EQ(found(s, Condition::exact("产品编号", "p%q")), QStringList({"p%q"}));
    // All five rows are still there after every text, so none of them acted as a statement.
    EXPECT_EQ(s.count(db::tables::kc), 5);
}

TEST(ComparisonRules, StrokeCollationOrdersByStrokeCount)
{
    db::Collator c;
    // 一 (1 stroke) < 丁 (2) < 王 (4) < 张, 李 (7 each)
    QStringList names = {"李", "王", "一", "张", "丁"};
    // Equal texts compare as 0 and so are not less than each other, as std::sort requires.
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return c.compare(a, b) < 0; });
    // 张 and 李 have the same number of strokes, so the order between them is settled by the
    // collation and is fixed here too.
    EXPECT_EQ(names, QStringList({"一", "丁", "王", "张", "李"}));
    // A blank sorts before "*", which sorts before digits and letters.
    EXPECT_LT(c.compare(QStringLiteral(" "), QStringLiteral("*")), 0);
    // The comparisons against text* need this order: the blank fill of AB sorts before "AB*", so
    // AB is less, while ABC and AB1 are greater.
    EXPECT_LT(c.compare(QStringLiteral("*"), QStringLiteral("0")), 0);
    EXPECT_LT(c.compare(QStringLiteral("9"), QStringLiteral("A")), 0);
    // Sort keys order as the collation does.
    EXPECT_LT(c.sortKey(QStringLiteral("丁")), c.sortKey(QStringLiteral("王")));
    // A text's key must also sort before the key of a longer text that begins with it.
    EXPECT_LT(c.sortKey(QStringLiteral("A")), c.sortKey(QStringLiteral("AB")));
}

TEST(Collation, KeysOfATextAreTheSameFromUtf16AndFromUtf8)
{
    // The stored keys are made from UTF-8 inside SQLite, the keys sought with from QString.
    db::Collator c;
    // The hard cases are the empty text, blanks alone and at the end, a text of 301 characters,
    // characters that take two units in UTF-16, and half of such a pair, which UTF-8 cannot carry
    // and toUtf8() replaces.
    const QStringList texts = {"", " ", "A", "SP00001", "2003-07-17rkd0001", "左前刹车片（原厂）", "广州市恒通汽配有限公司 ",
                               QString(300, u'件') + "X", QString::fromUtf8("𠀀𠀁a"), QString(QChar(0xD800)) + "A"};
    for (const QString& t : texts) {
        const QByteArray u = t.toUtf8();
        // If the two keys differed, a search by key would miss a row that is stored.
        EXPECT_EQ(c.sortKey(t), c.sortKey(std::string_view(u.constData(), size_t(u.size())))) << t.toStdString();
    }
}

} // namespace
