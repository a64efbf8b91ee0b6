// The labels of a selection as a row source: copies, labels of a field's values, reading any
// place again after reading further.

#include "report/labelrows.h"
#include "database/schema.h"

#include <gtest/gtest.h>

namespace {

const db::TableDef& goods() { return db::schema::table(db::tables::spinfo); }

// Rows in memory, counting what is read.
class MemoryRows : public report::RowSource {
public:
    explicit MemoryRows(std::vector<db::Row> rows) : rows_(std::move(rows)) {}
    const db::TableDef& table() const override { return goods(); }
    std::vector<db::Row> read(qint64 first, int n) override
    {
        ++reads;
        std::vector<db::Row> out;
        for (qint64 i = first; i < qint64(rows_.size()) && int(out.size()) < n; ++i)
            out.push_back(rows_[size_t(i)]);
        return out;
    }
    std::optional<qint64> size() override { return qint64(rows_.size()); }
    int reads = 0;

private:
    std::vector<db::Row> rows_;
};

db::Row product(int i, const QString& location)
{
    db::Row r(goods());
    r.set("产品编号", QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0')));
    r.set("货位", location);
    return r;
}

QStringList codes(const std::vector<db::Row>& rows, const char* field = "产品编号")
{
    QStringList out;
    for (const db::Row& r : rows)
        out << r.text(field);
    return out;
}

TEST(LabelRows, EachRowAsManyTimesAsItsCopiesInOrder)
{
    std::vector<db::Row> rows;
    for (int i = 1; i <= 4; ++i)
        rows.push_back(product(i, {}));
    // 1, 0, 3 and 2 labels.
    report::LabelRows labels(std::make_shared<MemoryRows>(rows), [](const db::Row& r) {
        const int i = r.text("产品编号").right(1).toInt();
        return i == 2 ? 0 : i == 3 ? 3 : i == 4 ? 2 : 1;
    });
    EXPECT_EQ(codes(labels.read(0, 100)), (QStringList{"SP00001", "SP00003", "SP00003", "SP00003", "SP00004", "SP00004"}));
    EXPECT_EQ(labels.size(), 6);
    EXPECT_EQ(codes(labels.read(2, 3)), (QStringList{"SP00003", "SP00003", "SP00004"}));
    EXPECT_TRUE(labels.read(6, 10).empty());
    EXPECT_EQ(labels.count(), 6);
}

TEST(LabelRows, OneLabelPerRunOfAFieldsValueBlankOnesLeftOut)
{
    const std::vector<db::Row> rows = {product(1, "A-01"), product(2, "A-01"), product(3, ""), product(4, "A-02"),
                                       product(5, "A-02 "), product(6, "B-01")};
    report::LabelRows labels(std::make_shared<MemoryRows>(rows), [](const db::Row&) { return 2; }, goods().indexOf("货位"));
    EXPECT_EQ(codes(labels.read(0, 100), "货位"), (QStringList{"A-01", "A-01", "A-02", "A-02", "B-01", "B-01"}));
}

TEST(LabelRows, AnyPlaceReadAgainAfterReadingFurtherGivesTheSameLabels)
{
    // 3,000 rows of 1 to 3 copies: marks every 256 rows, blocks of 512.
    std::vector<db::Row> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back(product(i, {}));
    auto source = std::make_shared<MemoryRows>(rows);
    auto copies = [](const db::Row& r) { return 1 + r.text("产品编号").right(2).toInt() % 3; };
    report::LabelRows labels(source, copies);
    const qint64 total = labels.count();
    qint64 expected = 0;
    for (const db::Row& r : rows)
        expected += copies(r);
    EXPECT_EQ(total, expected);
    // The whole run in one go, against reads here and there, backwards too.
    report::LabelRows fresh(std::make_shared<MemoryRows>(rows), copies);
    const std::vector<db::Row> whole = fresh.read(0, int(total));
    ASSERT_EQ(qint64(whole.size()), total);
    for (qint64 at : {qint64(5000), qint64(17), qint64(3999), qint64(1), total - 3, qint64(2048)}) {
        const std::vector<db::Row> part = labels.read(at, 7);
        ASSERT_FALSE(part.empty()) << at;
        for (size_t i = 0; i < part.size(); ++i)
            EXPECT_EQ(part[i].text("产品编号"), whole[size_t(at) + i].text("产品编号")) << at;
    }
    // Going back reads from a mark, not from the first row: a few blocks, not the whole selection.
    const int before = source->reads;
    labels.read(total - 10, 5);
    labels.read(total / 2, 5);
    EXPECT_LE(source->reads - before, 4);
}

} // namespace
