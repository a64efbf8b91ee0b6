// Label layouts: the shipped files, and the files that are refused, each with what is wrong.

#include "report/layout.h"
#include "database/schema.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// The table whose columns the field names of a layout are checked against.
const db::TableDef& goods() { return db::schema::table(db::tables::spinfo); }

report::Layout parse(const QString& json)
{
    // The path is a label for error messages, which quote it; the content comes from the string.
    // The expected messages below depend on this exact path.
    return report::Layout::parse(json.toUtf8(), QStringLiteral("/tmp/x.json"), goods());
}

// Turns both outcomes into text, so a case can be checked with one comparison and a wrongly
// accepted layout shows up as "(accepted)". An exception of another type passes through and fails
// the test.
QString refusal(const QString& json)
{
    try {
        parse(json);
    } catch (const report::LayoutError& e) {
        return e.message();
    }
    return QStringLiteral("(accepted)");
}

// A sheet of labels with its paper, label sheet and items given.
QString sheet(const QString& paper, const QString& labels, const QString& items = QStringLiteral(R"([{"barcode": "产品编号", "at": [1, 1], "size": [40, 15]}])"))
{
    // The paper and items are whole JSON values, but labels is a bare list of members without
    // braces, which lets a case slip in an unknown key. The default barcode reaches 41 × 16 mm, so
    // it fits a 50 × 30 label and does not disturb cases about something else.
    return QStringLiteral(R"({"title": "t", "table": "tabspinfo", "paper": %1, "labels": {%2, "items": %3}})").arg(paper, labels, items);
}

TEST(LabelLayouts, TheShippedFilesAreLabelLayoutsOfTheGoods)
{
    report::setLayoutFolder(QString());
    const auto listed = report::labelLayouts(goods());
    std::vector<QString> names;
    for (auto& [name, title] : listed)
        names.push_back(name);
    // Compares the whole list, so a newly shipped label layout has to be added here, in name
    // order.
    EXPECT_EQ(names, (std::vector<QString>{"label-a4", "label-roll", "location-a4", "location-roll"}));
    const report::Layout a4 = report::Layout::load(report::layoutFile(QStringLiteral("label-a4")), goods());
    // Fatal, because the lines below dereference labels.
    ASSERT_TRUE(a4.labels);
    EXPECT_EQ(a4.labels->perPage(), 21);
    // -1 means that no column groups the rows, so each product gets its own labels. The location
    // layouts name 货位 here instead and print one label per location.
    EXPECT_EQ(a4.labels->distinct, -1);
    // The third label of the second row.
    EXPECT_NEAR(a4.labels->at(5, a4.margins).x(), 7.25 + 2 * (63.5 + 2.5), 1e-9);
    EXPECT_NEAR(a4.labels->at(5, a4.margins).y(), 15.15 + 38.1, 1e-9);
    const report::Layout roll = report::Layout::load(report::layoutFile(QStringLiteral("location-roll")), goods());
    // The paper of the roll is the size of one label, in millimetres.
    EXPECT_EQ(roll.paper, QSizeF(50, 30));
    EXPECT_EQ(roll.labels->distinct, goods().indexOf("货位"));
    // The report layouts are not offered as labels.
    for (auto& [name, title] : listed)
        EXPECT_FALSE(name == QStringLiteral("kucun"));
}

// Compares whole messages, so a change of wording in the parser has to be made here too. The
// closing check sets the boundary: a 50 × 30 label on 50 × 30 paper without margins is accepted,
// even with rows and columns left out.
TEST(LabelLayouts, ALayoutThatDoesNotFitItsSheetIsRefusedSayingWhy)
{
    // Portrait A4, 210 × 297 mm, with four equal margins, so their order plays no part in the sums
    // below.
    const QString a4 = QStringLiteral(R"({"size": "A4", "margins": [10, 10, 10, 10]})");
    struct Case {
        QString json;
        QString message;
    };
    // The sums behind the first messages: 3 × 63.5 + 2 × 2.5 + 20 = 215.5, over 210 wide; 8 × 35 +
    // 7 × 1 + 20 = 307, over 297 high. The third item ends at 2 + 40 = 42 and 20 + 12 = 32, so its
    // height alone is too much for 50 × 30. 库存数量 is refused because it belongs to the stock table.
    // The last case also has empty items, yet the unknown key is what gets reported.
    const std::vector<Case> cases = {
        {sheet(a4, QStringLiteral(R"("rows": 7, "columns": 3, "width": 63.5, "height": 38.1, "gap": [2.5, 0])")),
         QStringLiteral("报表格式文件 /tmp/x.json 有误：标签排不下：每行 3 张 63.5 毫米宽的标签、2 个 2.5 毫米的间距，加上左右边距 10 和 10 "
                        "毫米，共 215.5 毫米，比纸宽 210 毫米还宽。")},
        {sheet(a4, QStringLiteral(R"("rows": 8, "columns": 2, "width": 90, "height": 35, "gap": [0, 1])")),
         QStringLiteral("报表格式文件 /tmp/x.json 有误：标签排不下：每列 8 张 35 毫米高的标签、7 个 1 毫米的间距，加上上下边距 10 和 10 "
                        "毫米，共 307 毫米，比纸高 297 毫米还高。")},
        {sheet(a4, QStringLiteral(R"("rows": 1, "columns": 1, "width": 50, "height": 30)"),
               QStringLiteral(R"([{"field": "产品名称", "at": [2, 20], "size": [40, 12]}])")),
         QStringLiteral("报表格式文件 /tmp/x.json 有误：labels.items 第 1 项超出了标签：它到 42 × 32 毫米，标签只有 50 × 30 毫米。")},
        {sheet(a4, QStringLiteral(R"("rows": 1, "columns": 1, "width": 50, "height": 30)"),
               QStringLiteral(R"([{"field": "产品名称", "barcode": "产品编号", "at": [0, 0], "size": [4, 4]}])")),
         QStringLiteral("报表格式文件 /tmp/x.json 有误：labels.items 第 1 项应写出“field”（印文字）或“barcode”（印条码），二者之一。")},
        {sheet(a4, QStringLiteral(R"("rows": 1, "columns": 1, "width": 50, "height": 30)"),
               QStringLiteral(R"([{"barcode": "产品编号", "symbology": "pdf417", "at": [0, 0], "size": [4, 4]}])")),
         QStringLiteral("报表格式文件 /tmp/x.json 有误：labels.items 第 1 项：不认识的条码“pdf417”（可用 code128、ean13、qr）。")},
        {sheet(a4, QStringLiteral(R"("rows": 1, "columns": 1, "width": 50, "height": 30)"),
               QStringLiteral(R"([{"barcode": "库存数量", "at": [0, 0], "size": [4, 4]}])")),
         QStringLiteral("报表格式文件 /tmp/x.json 有误：labels.items 第 1 项：表 tabspinfo 没有字段“库存数量”。")},
        {sheet(a4, QStringLiteral(R"("rows": 1, "columns": 1, "width": 50, "height": 30, "colour": "red")")),
         QStringLiteral("报表格式文件 /tmp/x.json 有误：labels 中不认识的项“colour”。")},
        {sheet(a4, QStringLiteral(R"("rows": 1.5, "columns": 1, "width": 50, "height": 30)")),
         QStringLiteral("报表格式文件 /tmp/x.json 有误：“labels.rows”和“labels.columns”应是整数。")},
        {sheet(a4, QStringLiteral(R"("rows": 1, "columns": 1, "width": 50, "height": 30)"), QStringLiteral("[]")),
         QStringLiteral("报表格式文件 /tmp/x.json 有误：“labels.items”中没有要印的内容。")},
        // A label layout has no columns of a table.
        {QStringLiteral(R"({"title": "t", "table": "tabspinfo", "columns": [], "labels": {"width": 50, "height": 30, "items": []}})"),
         QStringLiteral("报表格式文件 /tmp/x.json 有误：不认识的项“columns”。")},
    };
    // The checks are non-fatal, so one run shows every case that differs, each with its JSON.
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.json), c.message) << c.json.toStdString();
    // Exactly filling the paper is no fault.
    EXPECT_EQ(refusal(sheet(QStringLiteral(R"({"size": {"width": 50, "height": 30}, "orientation": "landscape", "margins": [0, 0, 0, 0]})"),
                            QStringLiteral(R"("width": 50, "height": 30)"))),
              QStringLiteral("(accepted)"));
}

} // namespace
