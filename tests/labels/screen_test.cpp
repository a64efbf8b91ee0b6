// The label screen through its real widgets: its refusals, the selection it lists, the preview it
// opens, a layout file that does not fit its sheet, and a machine without a printer.

#include "fixture.h"

#include "menu/screens.h"
#include "report/output.h"
#include "report/previewwindow.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace labels_test;
using testing_support::S;
using testing_support::W;

namespace {

// Adds the sample goods on top of the base fixture and reads the screen back through its child
// widgets, found by object name, so that the tests check what a user would see rather than the
// screen's internals. The expectations below rest on those goods being coded SP00001 to SP00006.
class LabelScreen : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        addGoods();
    }
    // Collects the first column of the grid's model, which holds the product codes, in the order
    // shown. The tests thus check the sorting as well as the choice of rows.
    QStringList listed()
    {
        QStringList out;
        auto* rows = screen().findChild<widgets::Grid*>(QStringLiteral("Grid1"))->model();
        for (int r = 0; r < rows->rowCount(); ++r)
            out << rows->index(r, 0).data().toString();
        return out;
    }
    // findChild gives null when no button has that object name, and the callers use the result
    // unchecked, so a renamed button has to be renamed here as well.
    QPushButton* button(const char* name) { return screen().findChild<QPushButton*>(QString::fromLatin1(name)); }
};

// The screen is opened by its menu name and without a parent, so nothing else owns it and the test
// deletes it at the end. Both output buttons must start disabled because no goods are selected
// yet.
TEST_F(LabelScreen, OpensFromTheMenuWithNothingSelected)
{
    menu::registerScreens();
    QWidget* w = menu::openScreen(QStringLiteral("labelprint"), store(), nullptr);
    ASSERT_NE(qobject_cast<form::LabelPrint*>(w), nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("商品标签打印"));
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("cpreview"))->isEnabled());
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("cprint"))->isEnabled());
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("searchColumn"))->count(), 6);
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("labelLayout"))->count(), 4);
    delete w;
}

TEST_F(LabelScreen, SelectsAsTheGoodsScreenSearchesAndByRanges)
{
    // Each case runs its own query on the same screen, so a later case also shows that the earlier
    // selection was replaced and not added to.
    struct Case {
        std::function<void()> select;
        QStringList codes;
    };
    const std::vector<Case> cases = {
        // "=" is a plain equality: SP0000 finds every code that begins with it; in code order.
        {[&] { selectBy(QStringLiteral("产品编号"), QStringLiteral("="), QStringLiteral("SP0000")); },
         {"SP00001", "SP00002", "SP00003", "SP00004", "SP00005", "SP00006"}},
        {[&] { selectBy(QStringLiteral("零件号"), QStringLiteral("like"), QStringLiteral("1601%")); }, {"SP00001", "SP00003"}},
        // Ordered over the shorter length: a value that begins with the text is neither after it.
        {[&] { selectBy(QStringLiteral("货位"), QStringLiteral(">"), QStringLiteral("A-01")); }, {"SP00003", "SP00004"}},
        {[&] { selectCodes(QStringLiteral("SP00002"), QStringLiteral("SP00004")); }, {"SP00002", "SP00003", "SP00004"}},
        {[&] { selectCodes(QStringLiteral("SP00005"), QString()); }, {"SP00005", "SP00006"}},
        // Locations in location order; an end that a location begins with takes it in.
        {[&] { selectLocations(QStringLiteral("A-01"), QStringLiteral("A-01")); }, {"SP00001", "SP00006", "SP00002"}},
        {[&] { selectLocations(QString(), QStringLiteral("A")); }, {"SP00005", "SP00001", "SP00006", "SP00002", "SP00003"}},
    };
    // The codes expected above also tell the location order: SP00004 comes after A-01 in the \">\"
    // case but is missing from the range ending at A, so its location sorts past everything
    // beginning with A.
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].select();
        EXPECT_EQ(listed(), cases[i].codes) << i;
        EXPECT_TRUE(button("cpreview")->isEnabled()) << i;
        // A successful query moves the focus to the preview button, so the keyboard can go
        // straight on from there.
        EXPECT_EQ(QApplication::focusWidget(), button("cpreview")) << i;
        EXPECT_EQ(screen().findChild<QLabel*>(QStringLiteral("selectedCount"))->text(),
                  QStringLiteral("已选 %1 种商品").arg(cases[i].codes.size()));
    }
    EXPECT_EQ(boxes.count(), 0);
}

// A selection larger than a screenful is listed at once and its count shown once it is gathered;
// the count shown is always the last 查询's, never one still coming from the one before.
TEST_F(LabelScreen, TheCountOfALargeSelectionIsTheLastQuerysOnceGathered)
{
    {
        // The block commits the 600 rows and ends the transaction before the screen queries them.
        // The codes run from SP10000 to SP10599. The sample goods SP00001 to SP00006 sort before
        // SP1, so a range starting at SP1 with no end holds exactly 600.
        db::Transaction tx(store());
        for (int i = 0; i < 600; ++i)
            store().insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP1%1").arg(i, 4, 10, QChar(u'0'))}});
        tx.commit();
    }
    QLabel* count = screen().findChild<QLabel*>(QStringLiteral("selectedCount"));
    selectCodes(QStringLiteral("SP1"), QString());
    // value(0) gives an empty string for an empty list, so a query that found nothing fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(listed().value(0), QStringLiteral("SP10000"));
    EXPECT_TRUE(button("cpreview")->isEnabled());
    // The count arrives later through the event loop, so this keeps processing events until the
    // text matches or the time runs out. A plain comparison could run too early.
    QTRY_COMPARE(count->text(), QStringLiteral("已选 600 种商品"));

    // The second query follows without the test processing events in between, so the count of 600
    // may still be on its way when the small selection replaces it.
    selectCodes(QStringLiteral("SP1"), QString());
    selectCodes(QStringLiteral("SP00002"), QStringLiteral("SP00003"));
    EXPECT_EQ(count->text(), QStringLiteral("已选 2 种商品"));
    QTest::qWait(200); // longer than the screen waits to look at a count again
    // Checked a second time after the wait, because a late count from the replaced query would
    // only overwrite the label once events had run.
    EXPECT_EQ(count->text(), QStringLiteral("已选 2 种商品"));
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(LabelScreen, RefusalsAndNothingFound)
{
    // With the operator left empty the query is refused, and the focus goes to the box that still
    // has to be filled in.
    selectBy(QStringLiteral("产品名称"), QString(), QStringLiteral("刹车"));
    EXPECT_EQ(boxes.last(), W(QStringLiteral("操作失败！"), QStringLiteral("请输入查询条件！")));
    EXPECT_EQ(QApplication::focusWidget(), screen().findChild<QComboBox*>(QStringLiteral("searchOperator")));
    // An end made only of spaces counts as empty, so this range has no limit at all and is refused
    // rather than selecting all the goods.
    selectCodes(QString(), QStringLiteral("  "));
    EXPECT_EQ(boxes.last(), W(QStringLiteral("操作失败！"), QStringLiteral("请输入查询条件！")));
    EXPECT_FALSE(button("cpreview")->isEnabled());

    // A good selection first, so that the checks after the failed search prove that the list is
    // emptied and the buttons are disabled again, not merely that they were never filled or
    // enabled.
    selectCodes(QStringLiteral("SP00002"), QStringLiteral("SP00002"));
    EXPECT_TRUE(button("cpreview")->isEnabled());
    // A quote or a bracket is only a character of the text searched.
    selectBy(QStringLiteral("产品名称"), QStringLiteral("like"), QStringLiteral("x' OR '1'='1"));
    EXPECT_EQ(boxes.last(), W(QStringLiteral("信息窗口"), QStringLiteral("产品不存在")));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(button("cpreview")->isEnabled());
    EXPECT_FALSE(button("cprint")->isEnabled());
}

TEST_F(LabelScreen, ThePreviewShowsTheFirstSheetAtOnce)
{
    chooseLayout("label-a4");
    selectCodes(QStringLiteral("SP00001"), QStringLiteral("SP00006"));
    click("cpreview");
    // The preview is looked for among the screen's children, and exactly one must have been opened
    // by the single click.
    auto previews = screen().findChildren<report::PreviewWindow*>();
    ASSERT_EQ(previews.size(), 1);
    report::PreviewWindow* p = previews.front();
    EXPECT_EQ(p->currentPage(), 1);
    EXPECT_FALSE(p->pageImage().isNull());
    EXPECT_EQ(p->pageCount(), std::optional<int>(1));
    // Labels are pages, not rows: no workbook or CSV of them.
    EXPECT_FALSE(p->findChild<QPushButton*>(QStringLiteral("xlsxButton"))->isVisible());
    EXPECT_TRUE(p->findChild<QPushButton*>(QStringLiteral("pdfButton"))->isVisible());
    // The picture is a label sheet: some of it inked, most of it paper.
    const QImage img = p->pageImage().convertToFormat(QImage::Format_Grayscale8);
    // Counts pixels with a grey level below 100, each comparison adding 0 or 1. On an image of
    // 1000 by 1000 pixels the count must be over 20,000 and under 333,333, which rules out both a
    // blank page and one mostly black.
    qint64 dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(dark, qint64(img.width()) * img.height() / 50);
    EXPECT_LT(dark, qint64(img.width()) * img.height() / 3);
}

TEST_F(LabelScreen, ALayoutThatDoesNotFitItsSheetIsRefusedAndNothingPrinted)
{
    QTemporaryDir folder;
    report::setLayoutFolder(folder.path());
    QFile f(QDir(folder.path()).filePath(QStringLiteral("label-big.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"title": "大标签", "table": "tabspinfo", "paper": {"size": "A4"},
               "labels": {"rows": 2, "columns": 2, "width": 100, "height": 100,
                          "items": [{"field": "产品名称", "at": [0, 0], "size": [10, 10]}]}})");
    f.close();
    // Good when the screen opens: the file is read again at each preview.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Only the width changes; the height stays 100. Two labels of 90 mm and margins of 12 mm on
    // either side take 204 mm, which fits the 210 mm of the paper.
    const QByteArray good = f.readAll().replace("\"width\": 100", "\"width\": 90");
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(good);
    f.close();
    chooseLayout("label-big");
    selectCodes(QStringLiteral("SP00001"), QStringLiteral("SP00003"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The width goes back to 100 after the layout and the goods were chosen, so only a fresh read
    // of the file at the click can notice it.
    f.write(QByteArray(good).replace("\"width\": 90", "\"width\": 100"));
    f.close();
    click("cpreview");
    // The message carries the sum: 12 + 2 × 100 + 1 × 0 + 12 = 224 mm, against 210 mm of paper.
    EXPECT_EQ(boxes.last(),
              S(QStringLiteral("操作失败！"),
                QStringLiteral("报表格式文件 %1 有误：标签排不下：每行 2 张 100 毫米宽的标签、1 个 0 毫米的间距，加上左右边距 12 和 12 毫米，"
                               "共 224 毫米，比纸宽 210 毫米还宽。\n标签没有打印。")
                    .arg(QDir::toNativeSeparators(f.fileName()))));
    EXPECT_TRUE(screen().findChildren<report::PreviewWindow*>().isEmpty());
}

TEST_F(LabelScreen, ALayoutWithAFaultWhenTheScreenOpensIsListedAndRefusedWhenUsed)
{
    QTemporaryDir folder;
    report::setLayoutFolder(folder.path());
    // The file object is local to the lambda, so its destructor flushes and closes the file before
    // the screen reads the folder.
    auto write = [&](const char* name, const QByteArray& json) {
        QFile f(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    };
    write("label-big.json", R"({"title": "大标签", "table": "tabspinfo", "paper": {"size": "A4"},
                                "labels": {"rows": 2, "columns": 2, "width": 100, "height": 100,
                                           "items": [{"field": "产品名称", "at": [0, 0], "size": [10, 10]}]}})");
    // The JSON breaks off in the middle, so not even the title can be read from it.
    write("label-cut.json", R"({"title": "断了", "table": "tabspinfo", "labels": {"rows": 2,)");
    write("notes.json", R"({"title": "别的", "table": "tabspinfo"})");
    auto* list = screen().findChild<QComboBox*>(QStringLiteral("labelLayout"));
    QStringList titles;
    for (int i = 0; i < list->count(); ++i)
        titles << list->itemText(i);
    // A file that parses but does not fit is listed under its own title, while one that cannot be
    // parsed is listed under its file name. notes.json, which has neither the label- prefix nor a
    // labels section, is not listed.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("大标签（格式文件有误）"), QStringLiteral("label-cut.json（格式文件有误）")}));
    EXPECT_EQ(screen().layouts(), (std::vector<QString>{"label-big", "label-cut"}));

    chooseLayout("label-big");
    selectCodes(QStringLiteral("SP00001"), QStringLiteral("SP00003"));
    click("cpreview");
    EXPECT_EQ(boxes.last(),
              S(QStringLiteral("操作失败！"),
                QStringLiteral("报表格式文件 %1 有误：标签排不下：每行 2 张 100 毫米宽的标签、1 个 0 毫米的间距，加上左右边距 12 和 12 毫米，"
                               "共 224 毫米，比纸宽 210 毫米还宽。\n标签没有打印。")
                    .arg(QDir::toNativeSeparators(QDir(folder.path()).filePath(QStringLiteral("label-big.json"))))));
    chooseLayout("label-cut");
    // The goods selected for the first layout are still selected after the layout changes, so the
    // preview can be asked for again without a new query.
    click("cpreview");
    // Only the start and the end of the message are compared, which leaves the description of the
    // parse error between them free to vary.
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("S|操作失败！|报表格式文件 ")));
    EXPECT_TRUE(boxes.last().endsWith(QStringLiteral("\n标签没有打印。"))) << boxes.last().toStdString();
    EXPECT_TRUE(screen().findChildren<report::PreviewWindow*>().isEmpty());
}

TEST_F(LabelScreen, AMachineWithoutAPrinterSaysSoAndLosesNothing)
{
    // With a default printer the click below would not meet the refusal this test is about, and
    // could print real labels.
    if (report::hasDefaultPrinter())
        GTEST_SKIP() << "this machine has a default printer";
    selectCodes(QStringLiteral("SP00001"), QStringLiteral("SP00003"));
    click("cprint");
    EXPECT_EQ(boxes.last(), S(QStringLiteral("操作失败！"), report::noPrinterText()));
    // The refusal must leave the list and both buttons as they were, so the user can still
    // preview, or print again, without repeating the query.
    EXPECT_EQ(listed(), (QStringList{"SP00001", "SP00002", "SP00003"}));
    EXPECT_TRUE(button("cprint")->isEnabled());
    EXPECT_TRUE(button("cpreview")->isEnabled());
}

} // namespace
