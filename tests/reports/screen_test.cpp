// The report screens through their real widgets: what they list when they open and after each
// 查询, their checks in order with their messages and where the focus goes, and the output
// buttons enabled and disabled as the selection says.

#include "fixture.h"

#include "report/output.h"
#include "report/previewwindow.h"
#include "widgets/dateedit.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace reports_test;
using testing_support::S;
using testing_support::W;

namespace {

// The tests fill the store with rows, open a Screen over it, work it by typed dates, choices and
// clicks, and then read back the grid, the focus, the previews and the message boxes gathered in
// `boxes`. Rows meant to be listed on opening must be added before the Screen is built, since
// later ones show only after another query. `boxes` goes on gathering, so a test that checks more
// than one step clears it in between.
class Screens : public Fixture {
protected:
    // Three stock-out tickets written out of ticket order, lines of one ticket in stored order.
    void stockOutTickets()
    {
        // Day 15 is stored before day 12, and its SP00003 before SP00002, so neither stored order
        // nor sorting by product code gives the expected list: SP00001, SP00005, SP00003, SP00002,
        // SP00004.
        addOut(ticket("ckd", 15, 2), "SP00003", "刹车片", "1.00", "8.00");
        addOut(ticket("ckd", 12, 1), "SP00001", "离合器片", "2.00", "5.00");
        addOut(ticket("ckd", 15, 2), "SP00002", "火花塞", "3.00", "4.00");
        addOut(ticket("ckd", 20, 3), "SP00004", "雨刮片", "4.00", "6.00");
        addOut(ticket("ckd", 12, 1), "SP00005", "空气滤芯", "5.00", "9.00");
    }
    // Two tickets with three lines, of which only the one on the 11th falls between the 11th and
    // the 15th; the stock-out lines have four there, so the two reports cannot be mistaken for
    // each other.
    void stockInTickets()
    {
        addIn(ticket("rkd", 16, 2), "SP00002", "火花塞", "3.00", "4.00");
        addIn(ticket("rkd", 11, 1), "SP00001", "离合器片", "2.00", "5.00");
        addIn(ticket("rkd", 16, 2), "SP00003", "刹车片", "1.00", "8.00");
    }
    // This and outputDisabled each ask for both buttons, so one is not the negation of the other:
    // with a single button enabled both return false, and either expectation fails.
    static bool outputEnabled(Screen& s) { return s.button("cpreview")->isEnabled() && s.button("cprint")->isEnabled(); }
    static bool outputDisabled(Screen& s) { return !s.button("cpreview")->isEnabled() && !s.button("cprint")->isEnabled(); }
};

TEST_F(Screens, CaptionsAndControlsAreThoseOfTheirForms)
{
    struct Case {
        const form::ReportProfile* p;
        const char* caption;
        QStringList labels;
    } cases[] = {
        {&chuku(), "出库报表", {"请输入起始日期：", "请输入结束日期："}},
        {&ruku(), "入库报表", {"按日期查询", "请输入起始日期：", "请输入结束日期："}},
        {&kucun(), "库存查询", {"请选择查询条件："}},
    };
    for (const Case& c : cases) {
        Screen s(store(), *c.p);
        EXPECT_EQ(s->windowTitle(), QString::fromUtf8(c.caption));
        QStringList labels;
        // The search goes through the whole widget tree and the list is compared whole, so an
        // extra label or a changed order fails as surely as a wrong text.
        for (auto* l : s->findChildren<QLabel*>())
            labels << l->text();
        EXPECT_EQ(labels, c.labels) << c.caption;
        for (const char* b : {"cquery", "cpreview", "cprint", "cexit"})
            EXPECT_TRUE(s.button(b)) << b;
        EXPECT_EQ(s.button("cquery")->text(), "查询");
        EXPECT_EQ(s.button("cpreview")->text(), "打印预览");
        EXPECT_EQ(s.button("cprint")->text(), "打印");
        EXPECT_EQ(s.button("cexit")->text(), "退出");
        // The profile's selection decides which controls the screen has: two date boxes, or the
        // list of conditions.
        if (c.p->selection == form::ReportProfile::Selection::DateRange) {
            EXPECT_TRUE(s.start()->isEmptyDate());
            EXPECT_TRUE(s.end()->isEmptyDate());
        } else {
            // Index -1 means nothing is chosen yet; the refusal tested in
            // TheStockQueryWantsAChoiceFirst starts from this state.
            EXPECT_EQ(s.condition()->currentIndex(), -1);
            EXPECT_EQ(s.condition()->currentText(), "");
            EXPECT_FALSE(s.condition()->isEditable());
        }
    }
}

TEST_F(Screens, OpeningListsEveryLineInTicketOrderAndPreviewsItAtOnce)
{
    stockOutTickets();
    Screen s(store(), chuku());
    // Ticket order; the lines of one ticket in the order they were stored.
    EXPECT_EQ(s.listed(), (QStringList{ticket("ckd", 12, 1) + "|SP00001", ticket("ckd", 12, 1) + "|SP00005",
                                       ticket("ckd", 15, 2) + "|SP00003", ticket("ckd", 15, 2) + "|SP00002",
                                       ticket("ckd", 20, 3) + "|SP00004"}));
    EXPECT_EQ(s.grid()->model()->columnCount(), 16); // every column of the register
    EXPECT_EQ(s.grid()->model()->headerData(12, Qt::Horizontal).toString(), "出库日期");
    ASSERT_TRUE(outputEnabled(s));
    s.click("cpreview");
    ASSERT_EQ(s.previews().size(), 1);
    report::PreviewWindow* p = s.previews().front();
    EXPECT_TRUE(p->isVisible());
    EXPECT_FALSE(p->pageImage().isNull());
    // The preview runs over the same lines in the same order, each ticket a voucher.
    const std::optional<report::Page> page = p->document().pages().page(1);
    // The first page must also be the last, or the bands gathered below would be only part of the
    // report.
    ASSERT_TRUE(page && page->last);
    QStringList printed;
    // Only voucher heads and lines are gathered, in page order; other kinds of band are passed
    // over. A head's ticket number comes from the row its band carries.
    for (const report::Band& b : page->bands) {
        if (b.kind == report::Band::Kind::VoucherHead)
            printed << "head " + b.row.text("出库票号");
        else if (b.kind == report::Band::Kind::Line)
            printed << b.row.text("产品编号");
    }
    EXPECT_EQ(printed, (QStringList{"head " + ticket("ckd", 12, 1), "SP00001", "SP00005", "head " + ticket("ckd", 15, 2), "SP00003",
                                    "SP00002", "head " + ticket("ckd", 20, 3), "SP00004"}));
    EXPECT_EQ(boxes.count(), 0);
}

// One screen runs both queries, so the second shows that buttons disabled by an empty result come
// back. Both ends of a range count: the stock-out lines on the 12th and the 15th, two each, make 4
// and the 20th stays out; the stock-in line on the 11th makes 1 and the two on the 16th stay out.
TEST_F(Screens, ARangeWithoutLinesDisablesBothButtonsAndALaterRangeWithLinesEnablesThem)
{
    stockOutTickets();
    stockInTickets();
    struct Case {
        const form::ReportProfile* p;
        const char* nothing;
        // The screens differ here: after an empty result stock-out puts the focus in the start
        // date, while stock-in has it on the query button.
        const char* focusAfterNothing; // object name
        int inRange;                   // lines from the 11th to the 15th
    } cases[] = {
        {&chuku(), "无产品出库！", "startDate", 4},
        {&ruku(), "无产品入库！", "cquery", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nothing);
        boxes.clear();
        Screen s(store(), *c.p);
        // Dates are typed as month, day and two-digit year, so this range is the whole of August,
        // while the tickets are from July.
        s.typeDate(s.start(), "080103");
        s.typeDate(s.end(), "083103");
        s.click("cquery");
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{W("信息窗口", QString::fromUtf8(c.nothing))}));
        EXPECT_EQ(s.grid()->model()->rowCount(), 0);
        EXPECT_TRUE(outputDisabled(s));
        EXPECT_EQ(s.focused()->objectName(), QString::fromLatin1(c.focusAfterNothing));
        // Cleared so that the count of 0 below speaks of the second query alone.
        boxes.clear();
        s.typeDate(s.start(), "071103");
        s.typeDate(s.end(), "071503");
        s.click("cquery");
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(s.grid()->model()->rowCount(), c.inRange);
        EXPECT_TRUE(outputEnabled(s));
        EXPECT_EQ(s.focused(), s.button("cpreview"));
        // The output runs over what the list shows.
        s.click("cpreview");
        ASSERT_EQ(s.previews().size(), 1);
        EXPECT_EQ(s.previews().front()->document().rows().size(), c.inRange);
    }
}

TEST_F(Screens, AMissingDateIsRefusedWithItsMessageAndTheFocusInItsBox)
{
    stockOutTickets();
    stockInTickets();
    struct Case {
        const form::ReportProfile* p;
        const char* start; // typed digits, "" for none
        const char* end;
        const char* message;
        const char* focus;
    } cases[] = {
        {&chuku(), "", "", "请输入起始时间！", "startDate"},
        {&chuku(), "", "071503", "请输入起始时间！", "startDate"},
        {&chuku(), "071103", "", "请输入结束时间！", "endDate"},
        {&chuku(), "0711", "071503", "请输入起始时间！", "startDate"}, // a date typed only in part
        {&ruku(), "071103", "", "请输入结束时间！", "endDate"},
        {&ruku(), "", "", "请输入起始时间！", "startDate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " " + c.start + "-" + c.end);
        boxes.clear();
        Screen s(store(), *c.p);
        // First a range without lines, so that "as they were" means something: empty list, no output.
        s.typeDate(s.start(), "080103");
        s.typeDate(s.end(), "083103");
        s.click("cquery");
        boxes.clear();
        // The August dates are taken out again; left in place, they would stand in for the date a
        // case means to be missing.
        s.start()->clear();
        s.end()->clear();
        // The end first: a box holding part of a date cannot be left for the other one.
        if (*c.end)
            s.typeDate(s.end(), QString::fromLatin1(c.end));
        if (*c.start)
            s.typeDate(s.start(), QString::fromLatin1(c.start));
        s.click("cquery");
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{W("操作失败！", QString::fromUtf8(c.message))}));
        EXPECT_EQ(s.focused()->objectName(), QString::fromLatin1(c.focus));
        // The list was already empty before the refusal, so this shows only that it was not
        // refilled; the next test covers a list with rows.
        EXPECT_EQ(s.grid()->model()->rowCount(), 0);
        EXPECT_TRUE(outputDisabled(s));
    }
}

// Only the end date is typed. The five lines listed on opening must stay: a query run up to the
// 15th in spite of the refusal would leave four, without the line of the 20th.
TEST_F(Screens, ARefusalLeavesAListWithRowsAndItsButtonsAsTheyWere)
{
    stockOutTickets();
    Screen s(store(), chuku());
    s.typeDate(s.end(), "071503");
    s.click("cquery");
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{W("操作失败！", "请输入起始时间！")}));
    EXPECT_EQ(s.grid()->model()->rowCount(), 5);
    EXPECT_TRUE(outputEnabled(s));
}

// Dates the wrong way round are neither swapped nor refused as a missing date is; they give the
// ordinary message for an empty range.
TEST_F(Screens, AFirstDayAfterTheLastSelectsNothing)
{
    stockOutTickets();
    Screen s(store(), chuku());
    s.typeDate(s.start(), "072003");
    s.typeDate(s.end(), "071203");
    s.click("cquery");
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{W("信息窗口", "无产品出库！")}));
    EXPECT_EQ(s.grid()->model()->rowCount(), 0);
    EXPECT_TRUE(outputDisabled(s));
    // The same two days the right way round take both ends in.
    boxes.clear();
    s.typeDate(s.start(), "071203");
    s.typeDate(s.end(), "072003");
    s.click("cquery");
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(s.grid()->model()->rowCount(), 5);
}

TEST_F(Screens, TheStockInReportOpensWithTheFocusInTheStartDate)
{
    Screen s(store(), ruku());
    // Events still waiting are handled first, so that a focus change among them has taken effect
    // before the check.
    QApplication::processEvents();
    EXPECT_EQ(s.focused(), s.start());
}

TEST_F(Screens, StockAllListsZeroAndNegativeQuantitiesAndAboveZeroLeavesThemOut)
{
    addStock("SP00004", "雨刮片", "0.00", "6.00");
    addStock("SP00002", "火花塞", "3.00", "4.00");
    addStock("SP00003", "刹车片", "-2.00", "8.00");
    addStock("SP00001", "离合器片", "0.01", "5.00");
    Screen s(store(), kucun());
    const QStringList all{"SP00001|离合器片", "SP00002|火花塞", "SP00003|刹车片", "SP00004|雨刮片"};
    // The pattern removes the field between the first two bars, so that SP00001|x|离合器片 becomes
    // SP00001|离合器片 and only code and name are compared.
    EXPECT_EQ(s.listed(3).replaceInStrings(QRegularExpression("\\|[^|]*\\|"), "|"), all);
    EXPECT_TRUE(outputEnabled(s));
    // The arrow keys step through the two entries.
    s.choose(1);
    EXPECT_EQ(s.condition()->currentText(), "数量>0");
    s.click("cquery");
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(s.listed(3).replaceInStrings(QRegularExpression("\\|[^|]*\\|"), "|"), (QStringList{"SP00001|离合器片", "SP00002|火花塞"}));
    EXPECT_EQ(s.focused(), s.button("cpreview"));
    // Going back to the first entry must bring the dropped rows back, so a query has to select
    // from the table again and not from the rows on show.
    s.choose(0);
    EXPECT_EQ(s.condition()->currentText(), "All");
    s.click("cquery");
    EXPECT_EQ(s.listed(3).replaceInStrings(QRegularExpression("\\|[^|]*\\|"), "|"), all);
    EXPECT_EQ(boxes.count(), 0);
}

// The list opens with no entry chosen, so the query is refused; the row listed on opening and the
// enabled buttons stay as they were.
TEST_F(Screens, TheStockQueryWantsAChoiceFirst)
{
    addStock("SP00001", "离合器片", "1.00", "5.00");
    Screen s(store(), kucun());
    s.click("cquery");
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{W("操作失败！", "请选择查询条件！")}));
    EXPECT_EQ(s.focused(), s.condition());
    EXPECT_EQ(s.grid()->model()->rowCount(), 1);
    EXPECT_TRUE(outputEnabled(s));
}

TEST_F(Screens, AnEmptyStockTableSaysNoProductForEitherChoiceAndLeavesTheFocus)
{
    // Opening over no rows leaves the buttons enabled; it is a query finding nothing that disables
    // them, as the loop below shows.
    Screen s(store(), kucun());
    // Over an empty table the output buttons are enabled all the same, and give the layout over no rows.
    EXPECT_TRUE(outputEnabled(s));
    s.click("cpreview");
    ASSERT_EQ(s.previews().size(), 1);
    // No rows still make one page, not none.
    EXPECT_EQ(s.previews().front()->pageCount(), 1);
    s.previews().front()->close();
    for (int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        boxes.clear();
        s.choose(choice);
        s.click("cquery");
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{W("信息窗口", "产品不存在")}));
        EXPECT_EQ(s.grid()->model()->rowCount(), 0);
        EXPECT_TRUE(outputDisabled(s));
        // The focus is not moved: it stays where the click put it.
        EXPECT_EQ(s.focused(), s.button("cquery"));
    }
    // A later selection with rows enables them again.
    addStock("SP00001", "离合器片", "1.00", "5.00");
    boxes.clear();
    // The loop's last choice, 数量>0, still stands, and the new row's 1.00 meets it.
    s.click("cquery");
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(outputEnabled(s));
}

// The list and its preview keep to the five lines selected on opening. The line of the 13th is
// counted only once the July query has run, making six.
TEST_F(Screens, LinesSavedAfterTheQueryAppearOnlyAfterTheNextQuery)
{
    stockOutTickets();
    Screen s(store(), chuku());
    addOut(ticket("ckd", 13, 4), "SP00009", "火花塞", "1.00", "4.00");
    s.click("cpreview");
    ASSERT_EQ(s.previews().size(), 1);
    EXPECT_EQ(s.previews().front()->document().rows().size(), 5);
    EXPECT_EQ(s.grid()->model()->rowCount(), 5);
    s.typeDate(s.start(), "070103");
    s.typeDate(s.end(), "073103");
    s.click("cquery");
    EXPECT_EQ(s.grid()->model()->rowCount(), 6);
    s.click("cpreview");
    // The first preview was not closed, so the new one is taken from the end of the list.
    EXPECT_EQ(s.previews().back()->document().rows().size(), 6);
}

TEST_F(Screens, PrintWithoutAPrinterSaysSoAndLosesNothing)
{
    if (report::hasDefaultPrinter())
        GTEST_SKIP() << "this machine has a default printer; the path without one cannot be taken here";
    stockOutTickets();
    for (const form::ReportProfile* p : {&chuku(), &ruku(), &kucun()}) {
        boxes.clear();
        Screen s(store(), *p);
        // Only stock-out has rows here, so the count is 5 for the first screen and 0 for the
        // others; each is compared with its own count from before the click.
        const int rows = s.grid()->model()->rowCount();
        s.click("cprint");
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{S("操作失败！", report::noPrinterText())}));
        EXPECT_EQ(s.grid()->model()->rowCount(), rows);
        EXPECT_TRUE(outputEnabled(s));
        EXPECT_TRUE(s.previews().isEmpty());
        EXPECT_FALSE(s.closed());
    }
    EXPECT_EQ(store().count(db::tables::ckdj), 5);
}

TEST_F(Screens, ADamagedOrMissingLayoutGivesAStopBoxNamingItsFileAndPrintsNothing)
{
    stockOutTickets();
    QTemporaryDir folder;
    // The folder is set for the whole program, not for one screen, so it is set back at the end;
    // later tests would otherwise look for layouts in a temporary folder that is gone.
    report::setLayoutFolder(folder.path());
    struct Case {
        const char* contents; // nullptr: no file at all
        const char* says;
    } cases[] = {
        {nullptr, "找不到报表格式文件"},
        {"{\"title\": \"x\", \"table\": \"tabckdj\", \"columns\": [", "第 1 行"},
        {"{\"title\": \"x\", \"table\": \"tabkc\", \"columns\": [{\"field\": \"产品编号\"}]}", "表 tabkc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const QString file = QDir(folder.path()).filePath("chuku.json");
        // Each case starts without the file of the one before.
        QFile::remove(file);
        if (c.contents) {
            // The file is closed, and so written out, when this block ends, before a button is
            // clicked.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.contents);
        }
        Screen s(store(), chuku());
        for (const char* button : {"cpreview", "cprint"}) {
            boxes.clear();
            s.click(button);
            // Exactly one box: for 打印 too the layout's fault is told by itself, with no message
            // about a missing printer beside it.
            ASSERT_EQ(boxes.count(), 1) << button;
            EXPECT_EQ(boxes.shown()[0].kind, msgbox::Kind::Stop);
            EXPECT_TRUE(boxes.shown()[0].text.contains(QDir::toNativeSeparators(file))) << boxes.last().toStdString();
            EXPECT_TRUE(boxes.shown()[0].text.contains(QString::fromUtf8(c.says))) << boxes.last().toStdString();
            EXPECT_TRUE(s.previews().isEmpty());
            EXPECT_TRUE(outputEnabled(s));
        }
    }
    report::setLayoutFolder({});
}

TEST_F(Screens, ExitClosesAtOnceWithItsPreviews)
{
    stockOutTickets();
    Screen s(store(), chuku());
    s.click("cpreview");
    // A QPointer turns null when its object is destroyed, which tells a preview deleted from one
    // merely hidden.
    QPointer<report::PreviewWindow> p = s.previews().front();
    s.click("cexit");
    // Deletions put off with deleteLater wait for an event loop, and none runs here; this carries
    // them out at once, before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.closed());
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(boxes.count(), 0);
}

} // namespace
