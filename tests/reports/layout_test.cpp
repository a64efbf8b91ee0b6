// Layout files: the shipped ones read for their tables; a damaged one is refused whole, with a
// message that names the file and says what is wrong where.

#include "report/layout.h"

#include "support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The stock-out register, which the damaged and the default layouts below are read against.
const db::TableDef& ckdj() { return db::schema::table(db::tables::ckdj); }

TEST(Layouts, TheShippedLayoutsReadForTheirTables)
{
    // One row per shipped layout, with what a reader of the report would notice if the file were
    // changed by mistake.
    struct Case {
        const char* name;
        std::string_view table;
        const char* title;
        const char* voucher; // "" for a list
        int columns;
    } cases[] = {
        {"chuku", db::tables::ckdj, "销售（出库）报表", "出库单", 10},
        {"ruku", db::tables::rkdj, "进货（入库）报表", "入库单", 12},
        {"kucun", db::tables::kc, "库存报表", "", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const report::Layout l = report::Layout::load(report::layoutFile(QString::fromLatin1(c.name)), db::schema::table(c.table));
        EXPECT_EQ(l.title, QString::fromUtf8(c.title));
        EXPECT_EQ(l.name, QString::fromLatin1(c.name));
        // Looks at the first character of the expected title: "" begins with the closing zero, so
        // kucun must have no voucher, while the other two must have one.
        EXPECT_EQ(l.voucher.has_value(), *c.voucher != 0);
        if (l.voucher) {
            EXPECT_EQ(l.voucher->title, QString::fromUtf8(c.voucher));
            // Both kinds of voucher have six fields in their head.
            EXPECT_EQ(l.voucher->fields.size(), 6u);
        }
        EXPECT_EQ(int(l.columns.size()), c.columns);
        EXPECT_TRUE(l.hasTotals());
        EXPECT_TRUE(l.landscape);
        // The paper size is given as already turned, so a landscape layout must be wider than it
        // is high.
        EXPECT_GT(l.paper.width(), l.paper.height());
        EXPECT_EQ(l.fontFamily, "WenQuanYi Micro Hei");
        // A layout is for its own table only.
        const db::TableDef& other = db::schema::table(c.table == db::tables::kc ? db::tables::ckdj : db::tables::kc);
        EXPECT_THROW(report::Layout::load(report::layoutFile(QString::fromLatin1(c.name)), other), report::LayoutError);
    }
}

// Goes from broken JSON through unknown, missing and mistyped items to values that do not fit the
// table or the paper. A misspelt name such as "colums" must be refused and not passed over, or the
// author of a layout would never learn why a setting has no effect.
TEST(Layouts, ADamagedLayoutIsRefusedWithAMessageNamingTheFileAndTheFault)
{
    // The smallest layout the cases start from: a title, a table and one column. Most of the cases
    // differ from it in a single point.
    const QString good = QStringLiteral(R"({"title": "出库", "table": "tabckdj", "columns": [{"field": "产品编号"}]})");
    // The expected text is only a part of the message, enough to tell this fault from the others;
    // the file name is checked apart from it.
    struct Case {
        QString json;
        const char* says;
    } cases[] = {
        {QStringLiteral("{\n  \"title\": \"出库\",\n  \"table\": \"tabckdj\"\n  \"columns\": []\n}"), "第 4 行第 4 列缺少逗号"},
        {QStringLiteral("{\"title\": \"出库\", \"table\": \"tabckdj\", \"columns\": [{\"field\": \"产品编号\"}]"), "第 1 行"},
        {QStringLiteral("[1, 2]"), "用 { } 括起来"},
        {QStringLiteral(""), "第 1 行"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "colums": [{"field": "产品编号"}]})"), "不认识的项“colums”"},
        {QStringLiteral(R"({"table": "tabckdj", "columns": [{"field": "产品编号"}]})"), "缺少“title”"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj"})"), "缺少“columns”"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "columns": []})"), "没有列"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "columns": [{"field": "产品编码"}]})"), "没有字段“产品编码”"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "columns": [{"field": "产品编号", "hading": "x"}]})"), "columns 第 1 列 中不认识的项“hading”"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "columns": [{"field": "产品名称", "total": true}]})"), "不是数，不能合计"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "columns": [{"field": "数量", "width": 0}]})"), "width"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "columns": [{"field": "数量", "width": "8"}]})"), "应是数"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "columns": ["数量"]})"), "第 1 项"},
        {QStringLiteral(R"({"title": 3, "table": "tabckdj", "columns": [{"field": "数量"}]})"), "“title”应是文字"},
        {QStringLiteral(R"({"title": "出库", "table": "tabrkdj", "columns": [{"field": "数量"}]})"), "表 tabrkdj"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "paper": {"size": "A9"}, "columns": [{"field": "数量"}]})"), "不认识的纸张“A9”"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "paper": {"orientation": "sideways"}, "columns": [{"field": "数量"}]})"), "orientation"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "paper": {"margins": [10, 10, 10]}, "columns": [{"field": "数量"}]})"), "四个数"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "paper": {"size": {"width": 160, "height": 60}, "orientation": "landscape"}, "voucher": {"title": "出库单", "key": "出库票号"}, "columns": [{"field": "数量"}]})"), "放不下一张单据"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "voucher": {"title": "出库单", "key": "票号"}, "columns": [{"field": "数量"}]})"), "voucher.key"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "voucher": {"title": "出库单", "key": "出库票号", "fields": [{"label": "客户", "field": "客户"}]}, "columns": [{"field": "数量"}]})"), "voucher.fields 第 1 项"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "font": {"size": 100}, "columns": [{"field": "数量"}]})"), "font.size"},
        {QStringLiteral(R"({"title": "出库", "table": "tabckdj", "page_head": {"company_details": ["网站"]}, "columns": [{"field": "数量"}]})"), "表 tabbdwdy 没有字段“网站”"},
    };
    QTemporaryDir dir;
    // All the cases use one file name, which every message has to contain.
    const QString file = QDir(dir.path()).filePath("chuku.json");
    // The good one reads, so that each case fails for its own fault.
    EXPECT_NO_THROW(report::Layout::parse(good.toUtf8(), file, ckdj()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        QFile f(file);
        // Truncated each time, so that nothing of a longer case before it is left behind a shorter
        // one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.json.toUtf8());
        f.close();
        try {
            // Read through load from a real file, whereas the good layout was handed to parse
            // directly. Coming back without an exception is itself the failure, and the text that
            // was accepted is shown.
            report::Layout::load(file, ckdj());
            ADD_FAILURE() << "read: " << c.json.toStdString();
        } catch (const report::LayoutError& e) {
            // The path is compared in the platform's own form, as the message is meant for the
            // user.
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(file))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
    }
}

TEST(Layouts, AMissingOrUnreadableFileIsRefused)
{
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath("nothing.json");
    try {
        report::Layout::load(missing, ckdj());
        ADD_FAILURE();
    } catch (const report::LayoutError& e) {
        // Here the whole message is compared: a missing file has a wording of its own and no place
        // in the text to point to.
        EXPECT_EQ(e.message(), QStringLiteral("找不到报表格式文件 %1。").arg(QDir::toNativeSeparators(missing)));
    }
    // A folder where the file should be.
    const QString folder = QDir(dir.path()).filePath("chuku.json");
    // The name exists this time, so a check for existence alone would not be enough; reading it
    // has to fail and be reported as a layout error.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_THROW(report::Layout::load(folder, ckdj()), report::LayoutError);
    // Bytes that are not UTF-8.
    const QString binary = QDir(dir.path()).filePath("bin.json");
    QFile f(binary);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes FF and FE never occur in UTF-8. The rest is a complete layout for this table, so
    // the refusal can come only from these two bytes in the title; a lenient decoder would put
    // replacement characters there and accept the file.
    f.write("{\"title\": \"\xff\xfe\", \"table\": \"tabckdj\", \"columns\": [{\"field\": \"数量\"}]}");
    f.close();
    EXPECT_THROW(report::Layout::load(binary, ckdj()), report::LayoutError);
}

// The first column gives only its field and shows the defaults; the second sets heading, width and
// total, to show that given values win over them.
TEST(Layouts, WhatALayoutLeavesOutTakesItsDefault)
{
    // parse works on bytes in memory, and the name is just a label here: no x.json has to exist.
    const report::Layout l = report::Layout::parse(
        QByteArray(R"({"title": "出库", "table": "tabckdj", "columns": [{"field": "产品名称"}, {"field": "数量", "heading": "件数", "width": 5, "total": true}]})"),
        QStringLiteral("x.json"), ckdj());
    EXPECT_FALSE(l.landscape);
    // Without a paper item the page is upright A4, 210 by 297 mm; the tolerance allows for sizes
    // that are not held as exact millimetres.
    EXPECT_NEAR(l.paper.width(), 210, 0.5);
    EXPECT_NEAR(l.paper.height(), 297, 0.5);
    // Must hold before the columns are reached by index below.
    ASSERT_EQ(l.columns.size(), 2u);
    // Without a heading of its own a column takes the name of its field.
    EXPECT_EQ(l.columns[0].heading, "产品名称");
    EXPECT_EQ(l.columns[0].width, 10);
    EXPECT_FALSE(l.columns[0].total);
    EXPECT_EQ(l.columns[1].heading, "件数");
    // A column keeps the place of its field in the table, not the name, so a layout fits only the
    // table it was read for.
    EXPECT_EQ(l.columns[1].field, ckdj().indexOf("数量"));
    EXPECT_TRUE(l.columns[1].total);
    EXPECT_FALSE(l.voucher);
    // The default still has its {page} mark, so the number is not yet filled in when the layout is
    // read.
    EXPECT_EQ(l.pageNumberText, "第 {page} 页");
    // With nothing given, the label for page totals is empty.
    EXPECT_TRUE(l.pageTotalLabel.isEmpty());
}

} // namespace
