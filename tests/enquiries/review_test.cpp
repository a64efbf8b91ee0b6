// "like" in the stock query and the stock-out query is stated on the stored value, which is filled
// out with blanks to the column's width: a "_" stands for any one character of it, a fill blank
// among them, so "A1_" finds the code A1 (stored "A1" and eight blanks) as well as A12, and "_"
// alone finds a row whose location is blank.

#include "driver.h"

#include "form/kcquery.h"

namespace enquiries_test {
namespace {

struct LikeCase {
    const char* column;
    QString text;
    std::vector<QString> found; // product codes, in stored order
};

TEST_F(Fixture, LikeCountsTheFillBlanksOfTheStoredValueAsCharacters)
{
    // Code (width 10), name (width 40), location (width 20).
    const struct {
        const char* code;
        const char* name;
        const char* place;
    } rows[] = {{"A1", "刹车", "A-01"}, {"A12", "刹车片", "A-01-3"}, {"B7", "机油滤清器", ""}};
    for (const auto& r : rows)
        store().insertNamed(db::tables::kc, {{"产品编号", QString::fromUtf8(r.code)}, {"产品名称", QString::fromUtf8(r.name)},
                                             {"货位", QString::fromUtf8(r.place)}});
    const LikeCase cases[] = {
        {"产品编号", "A1_", {"A1", "A12"}},
        {"产品名称", "刹车_", {"A1", "A12"}},
        {"货位", "A-01_", {"A1", "A12"}},
        {"货位", "_", {"A1", "A12", "B7"}},
    };
    // The stock query, and the stock-out query, whose "like" is the stock query's.
    for (const LikeCase& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " like " + c.text.toStdString());
        auto d = open(new form::KcQuery(store(), nullptr));
        d->condition(QString::fromUtf8(c.column), QStringLiteral("like"), c.text);
        d->search();
        EXPECT_EQ(d->gridColumn(), c.found);
        boxes.clear();
    }
    std::vector<Line> lines;
    for (const auto& r : rows)
        lines.push_back({QStringLiteral("2003-07-17ckd0001"), QString::fromUtf8(r.code), QString::fromUtf8(r.name)});
    addLines(db::tables::ckdj, lines);
    for (const LikeCase& c : {cases[0], cases[1]}) {
        SCOPED_TRACE(std::string("出库登记查询 ") + c.column + " like " + c.text.toStdString());
        auto d = open(chukuquery());
        d->tick("conditionCheck", true);
        d->condition(QString::fromUtf8(c.column), QStringLiteral("like"), c.text);
        d->search();
        EXPECT_EQ(d->gridColumn(1), c.found);
        boxes.clear();
    }
}

} // namespace
} // namespace enquiries_test
