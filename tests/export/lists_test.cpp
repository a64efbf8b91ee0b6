// "导出..." on the lists of the screens, through their real widgets: every grid offers it in its
// context menu and with Ctrl+E; the file written (XLSX or CSV, by the name chosen) reads back as
// what the grid shows, cell by cell, headings included: the live table a list shows before a
// search, the result set after one, a movement screen's register or its own staged lines, a
// table of thousands of rows; numbers and dates as numbers and dates; a cancel, a full disk and a
// folder that is not there leave any earlier file as it was.

#include "lists.h"

#include "enquiries/driver.h"
#include "movements/screen_driver.h"

#include "database/ticket.h"
#include "form/kcpandian.h"
#include "form/kcquery.h"
#include "form/ygmanage.h"
#include "menu/screens.h"
#include "report/progressdialog.h"
#include "widgets/grid.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

using namespace export_test;
using testing_support::S;
using testing_support::W;

namespace {

// value() throws on a text that does not parse, so a mistyped figure stops the test instead of
// turning into zero.
db::Fixed2 num(const char* text) { return db::Fixed2::parse(QString::fromLatin1(text)).value(); }
QString u8(const char* s) { return QString::fromUtf8(s); }

// Holds the rows the tests share. The row counts and codes set up in seed() are written into the
// expectations below, so a row added there changes several tests.
class ListExport : public Fixture {
protected:
    // A few rows in every table a list shows; texts with commas, quotes and line breaks, numbers
    // with cents, dates and empty dates.
    void seed()
    {
        // The comma, the line break and the double quotes in the last text are the characters CSV
        // has to quote; handled wrongly, they would split the cell or the row.
        store().insertNamed(db::tables::spinfo, {{"产品编号", u8("SP00001")}, {"零件号", u8("1601-00012")}, {"产品名称", u8("离合器片")},
                                                 {"单位", u8("个")}, {"进价", num("1234.5")}, {"批发价", num("0.05")},
                                                 {"商品说明", u8("耐高温, 加厚\n\"原厂\"")}});
        store().insertNamed(db::tables::spinfo, {{"产品编号", u8("SP00002")}, {"产品名称", u8("刹车片")}, {"零售价", num("12")}});
        // Customers and suppliers get the same two rows under different field names, so one loop
        // fills both tables and kh picks the names.
        for (auto table : {db::tables::kh, db::tables::gys}) {
            const bool kh = table == db::tables::kh;
            store().insertNamed(table, {{kh ? "客户编号" : "供应商编号", u8(kh ? "KH00001" : "GYS00001")},
                                        {kh ? "客户全称" : "供应商全称", u8("城东运输公司")}, {"地址", u8("长春市, 人民大街 1 号")}});
            store().insertNamed(table, {{kh ? "客户编号" : "供应商编号", u8(kh ? "KH00002" : "GYS00002")},
                                        {kh ? "客户全称" : "供应商全称", u8("顺达汽修厂")}});
        }
        // The three differ in what is missing: the first is complete but for two unset fields, the
        // second has no hiring date, zero pay and an empty note, and the third has a comma and a
        // line break in its note.
        employee("YG00001", "李明", QDate(2003, 7, 17), "3200.50", "组长");
        employee("YG00002", "王芳", QDate(), "0", "");
        employee("YG00003", "王小军", QDate(1999, 12, 31), "2800", "夜班,\n兼管仓库");
        // The amount agrees with the other figures: 10 at 1234.5 is 12345. The second row has a
        // negative quantity, so a minus sign goes through the export too.
        store().insertNamed(db::tables::kc, {{"产品编号", u8("SP00001")}, {"产品名称", u8("离合器片")}, {"库存数量", num("10")},
                                             {"进价", num("1234.5")}, {"库存金额", num("12345")}});
        store().insertNamed(db::tables::kc, {{"产品编号", u8("SP00002")}, {"产品名称", u8("刹车片")}, {"库存数量", num("-2")}});
        // Each register gets three lines on two tickets, two of them for SP00001; the table of
        // screens and the register enquiry below count on these numbers.
        for (auto k : {db::Movement::StockIn, db::Movement::StockOut, db::Movement::SalesReturn, db::Movement::PurchaseReturn}) {
            const db::ticket::Kind& kind = db::ticket::Kind::of(k);
            line(kind, "2003-07-17", 1, "SP00001", "2", QDate(2003, 7, 17));
            line(kind, "2003-07-17", 1, "SP00002", "1.5", QDate(2003, 7, 17));
            line(kind, "2003-07-18", 2, "SP00001", "4", QDate(2003, 7, 18));
        }
    }
    void employee(const char* code, const char* name, const QDate& hired, const char* pay, const char* note)
    {
        store().insertNamed(db::tables::yginfo, {{"员工编号", u8(code)}, {"员工姓名", u8(name)}, {"员工性别", u8("男")},
                                                 {"聘用日期", hired}, {"薪金", num(pay)}, {"备注", u8(note)}});
    }
    void line(const db::ticket::Kind& k, const char* day, int seq, const char* code, const char* qty, const QDate& date)
    {
        // Day, the kind's letters and the sequence filled up to four digits, so seq 1 ends the
        // number in 0001.
        const QString number = u8(day) + QString::fromLatin1(k.letters) + QStringLiteral("%1").arg(seq, 4, 10, QLatin1Char('0'));
        // The amount simply repeats the quantity; the tests compare cells and do not add them up.
        store().insertNamed(k.registerTable, {{k.numberField, number}, {"产品编号", u8(code)}, {"产品名称", u8("离合器片")},
                                              {"数量", num(qty)}, {"金额", num(qty)}, {k.dateField, date}});
    }
    // Stock rows SP00001 ... in code order, each field of its own.
    void manyStockRows(int n)
    {
        // One transaction spans the loop and is committed once, rather than once for each of
        // several thousand rows.
        db::Transaction tx(store());
        for (int i = 1; i <= n; ++i) {
            // Filling up to five digits makes text order the same as number order, which the
            // search for codes after SP04990 relies on.
            const QString code = QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0'));
            // The figures follow from i: row 7 has quantity 7, price 12.57 and amount 87.99, while
            // row 50 has quantity 0 and amount 0.00. Every third name contains a comma.
            store().insertNamed(db::tables::kc, {{"产品编号", code}, {"零件号", QStringLiteral("16%1-0012").arg(i)},
                                                 {"产品名称", i % 3 ? u8("离合器片") : u8("刹车片, 前")}, {"单位", u8("个")},
                                                 {"库存数量", db::Fixed2::fromUnits(i % 50)}, {"进价", db::Fixed2::fromCents(1250 + i)},
                                                 {"库存金额", db::Fixed2::fromCents((1250 + i) * (i % 50))}});
        }
        tx.commit();
    }
    static widgets::Grid* gridOf(QWidget* screen, const char* name)
    {
        // A missing grid is recorded as a failure but still returned as null, so a caller has to
        // check before using it.
        auto* g = screen->findChild<widgets::Grid*>(QString::fromLatin1(name));
        EXPECT_NE(g, nullptr) << name;
        return g;
    }
    static QAction* exportAction(widgets::Grid* g) { return g->findChild<QAction*>(QStringLiteral("exportAction")); }
};

// Walks through the screens by form name, checks the action on each of their grids, then exports
// the named grid as CSV. The row count is asserted first, so an empty list cannot pass by matching
// an empty file.
TEST_F(ListExport, EveryListOffersItInItsContextMenuAndWithCtrlEAndWritesWhatItShows)
{
    seed();
    // openScreen finds a screen by its name, so the screens are registered before the loop.
    menu::registerScreens();
    struct Case {
        const char* form;
        const char* grid;
        int rows; // what the list shows when the screen opens
    } cases[] = {
        {"spmanage", "grid", 2},     {"khmanage", "grid", 2},     {"gysmanage", "grid", 2},    {"ygmanage", "grid", 3},
        {"rukudj", "Grid1", 3},      {"chukudj", "Grid1", 3},     {"chukuth", "Grid1", 3},     {"rukuth", "Grid1", 3},
        {"kcquery", "grid", 2},      {"kcpandian", "grid", 2},    {"rukuquery", "grid", 3},    {"chukuquery", "grid", 3},
        {"ckthquery", "grid", 3},    {"rkthquery", "grid", 3},    {"chukureports", "Grid1", 3}, {"rukureports", "Grid1", 3},
        {"kcreports", "Grid1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        QPointer<QWidget> w = menu::openScreen(QString::fromLatin1(c.form), store(), nullptr);
        ASSERT_TRUE(w);
        enquiries_test::Driver d(qobject_cast<form::Screen*>(w.data()));
        // Every grid of the screen has it.
        for (widgets::Grid* g : w->findChildren<widgets::Grid*>()) {
            QAction* a = exportAction(g);
            ASSERT_NE(a, nullptr) << g->objectName().toStdString();
            EXPECT_EQ(a->text(), u8("导出..."));
            EXPECT_EQ(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
            // With the shortcut bound to the focused widget, several grids in one window can each
            // have Ctrl+E without the key becoming ambiguous.
            EXPECT_EQ(a->shortcutContext(), Qt::WidgetShortcut);
            EXPECT_EQ(g->contextMenuPolicy(), Qt::ActionsContextMenu);
        }
        // Where a screen has pages, the list page is brought up first, so the right-click lands on
        // a grid that is showing.
        if (d.pages())
            d.listPage();
        widgets::Grid* g = gridOf(w, c.grid);
        ASSERT_TRUE(g);
        ASSERT_EQ(g->model()->rowCount(), c.rows);
        // asked grows with each dialog, so it is emptied to hold this screen's question alone.
        asked.clear();
        const QString file = QStringLiteral("%1.csv").arg(QLatin1String(c.form));
        // Taken before the export, so the file is measured against what the user saw when asking
        // for it.
        const Listed shown = shownBy(*g);
        EXPECT_EQ(exported(g, file.toLatin1().constData()), shown);
        // The dialog offers both kinds, a workbook first, named after the list and the day.
        const QString title = g->accessibleName().isEmpty() ? w->windowTitle() : g->accessibleName();
        // The dialog suggests an .xlsx name although the answer here ends in .csv: the suggestion
        // is fixed and the chosen name decides the type.
        EXPECT_EQ(asked, QStringList{u8("导出|") + title + u'-' + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                     u8(".xlsx|Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)")});
        EXPECT_TRUE(bytes(answer).startsWith("\xEF\xBB\xBF")) << "UTF-8 with its byte-order mark";
    }
}

// Takes one list through both file types and both ways of starting an export, then repeats the
// export on a search result, where rows left over from the full table would show up as a mismatch.
TEST_F(ListExport, ARecordListPageWritesItsTableAndAfterASearchItsResult)
{
    seed();
    enquiries_test::Driver d(new form::YgManage(store(), nullptr));
    d.listPage();
    widgets::Grid* g = d.grid();
    ASSERT_EQ(g->model()->rowCount(), 3);

    // A workbook: the Chinese headings, texts as texts, numbers as numbers, dates as dates.
    const Listed shown = shownBy(*g);
    // The headings are spelled out once, because comparing grid and file alone would not notice a
    // heading that is wrong in both.
    EXPECT_EQ(shown.headings, (QStringList{u8("员工编号"), u8("员工姓名"), u8("员工性别"), u8("员工类别"), u8("职务"), u8("聘用日期"), u8("薪金"), u8("备注")}));
    EXPECT_EQ(exported(g, "yg.xlsx"), shown);
    // Row 1 is the heading row: eight text cells, each with a style, unlike the plain text cells
    // of the data row checked next.
    EXPECT_EQ(cellTypes(out("yg.xlsx"), 1, 8), QStringList(8, QStringLiteral("t:inlineStr/styled")));
    // YG00001 李明 男, no 类别 or 职务, hired 17.7.2003, 3200.50, a note.
    EXPECT_EQ(cellTypes(out("yg.xlsx"), 2, 8),
              (QStringList{"t:inlineStr", "t:inlineStr", "t:inlineStr", "", "", "t:n/styled", "t:n/styled", "t:inlineStr"}));
    // A CSV file, by the key this time.
    answer = out("yg.csv");
    // exportByKey does not go through exported, so the boxes are cleared and the answer is set by
    // hand.
    boxes.clear();
    exportByKey(g);
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{W(u8("操作成功！"), u8("数据已导出到 %1。").arg(QDir::toNativeSeparators(answer)))}));
    // Nothing in the grid has changed since the workbook was written, so the same snapshot serves
    // for the CSV file.
    EXPECT_EQ(readBack(answer, kindsShownBy(*g)), shown);

    // A search: the list shows its result, and so does the file.
    d.condition(u8("员工姓名"), u8("like"), u8("王"));
    d.search();
    // Two of the three names contain 王. The assertion stops the test here if the search found
    // fewer, before the rows are indexed below. The first row found has no hiring date, so an
    // empty date cell goes through both formats.
    ASSERT_EQ(g->model()->rowCount(), 2);
    const Listed found = shownBy(*g);
    EXPECT_EQ(found.rows[0][0], u8("YG00002"));
    EXPECT_EQ(found.rows[1][0], u8("YG00003"));
    boxes.clear();
    EXPECT_EQ(exported(g, "found.xlsx"), found);
    EXPECT_EQ(exported(g, "found.csv"), found);
}

// The same grid shows the register before a ticket is begun and the staged lines afterwards. Two
// screens of one kind work on one store, to show that the export keeps to the lines of its own
// screen.
TEST_F(ListExport, AMovementGridWritesTheRegisterOrOnlyTheScreensOwnStagedLines)
{
    store().insertNamed(db::tables::spinfo, {{"产品编号", u8("SP00001")}, {"产品名称", u8("离合器片")}, {"进价", num("5")}});
    store().insertNamed(db::tables::spinfo, {{"产品编号", u8("SP00002")}, {"产品名称", u8("刹车片")}, {"进价", num("8.25")}});
    line(db::ticket::Kind::of(db::Movement::StockIn), "2003-07-17", 1, "SP00001", "2", QDate(2003, 7, 17));
    line(db::ticket::Kind::of(db::Movement::StockIn), "2003-07-17", 1, "SP00002", "3", QDate(2003, 7, 17));

    movements_test::Screen other(store(), movements_test::rukudj());
    movements_test::Screen s(store(), movements_test::rukudj());
    widgets::Grid* g = gridOf(s.widget(), "Grid1");
    // The register, before a ticket is begun.
    ASSERT_EQ(g->model()->rowCount(), 2);
    EXPECT_EQ(exported(g, "register.xlsx"), shownBy(*g));

    // Another screen's ticket is not this screen's business.
    other.click("cadd");
    other.line(u8("SP00002"), "7");
    // The other screen's line lies in the same staging table that this screen is about to use.
    ASSERT_EQ(store().count(db::tables::lrkdj), 1);
    s.click("cadd");
    s.line(u8("SP00001"), "4");
    s.line(u8("SP00002"), "1.5", "9");
    // Three lines are staged in the table, one from the other screen and two from this one, yet
    // the grid shows two; an export that read the table directly would write three.
    ASSERT_EQ(store().count(db::tables::lrkdj), 3);
    ASSERT_EQ(g->model()->rowCount(), 2);
    const Listed staged = shownBy(*g);
    // The product code is in column 1 of this grid, so these checks show whose lines were exported
    // and in what order.
    EXPECT_EQ(staged.rows[0][1], u8("SP00001"));
    EXPECT_EQ(staged.rows[1][1], u8("SP00002"));
    EXPECT_EQ(exported(g, "staged.xlsx"), staged);
    EXPECT_EQ(exported(g, "staged.csv"), staged);
    // Two answers are queued in advance, one for each of the cancels that follow.
    boxes.yes().yes();
    other.click("ccancel");
    s.click("ccancel");
}

// Uses enough rows to show that the export covers the whole table and not just the part in view,
// then narrows the list to check that the export follows the search.
TEST_F(ListExport, AnEnquiryWritesItsLiveTableOfThousandsOfRowsAndAfterASearchItsResult)
{
    manyStockRows(5000);
    enquiries_test::Driver d(new form::KcQuery(store(), nullptr));
    d.listPage();
    widgets::Grid* g = d.grid();
    ASSERT_EQ(g->model()->rowCount(), 5000);
    // One snapshot serves both formats; with 5000 rows a single lost, doubled or misplaced row
    // makes the comparison fail.
    const Listed all = shownBy(*g);
    EXPECT_EQ(exported(g, "all.xlsx"), all);
    EXPECT_EQ(exported(g, "all.csv"), all);

    // Codes after SP04990: ten rows.
    d.condition(u8("产品编号"), u8(">"), u8("SP04990"));
    d.search();
    // A search that finds something puts the focus on firstButton, so the list page is brought up
    // again before the grid's menu is used.
    d.listPage();
    ASSERT_EQ(g->model()->rowCount(), 10);
    const Listed found = shownBy(*g);
    // SP04990 itself is equal and not greater, so the result starts at SP04991 and runs to
    // SP05000.
    EXPECT_EQ(found.rows.front()[0], u8("SP04991"));
    EXPECT_EQ(exported(g, "found.xlsx"), found);
    EXPECT_EQ(exported(g, "found.csv"), found);
}

// Covers a result set drawn from a movement register rather than from a table of stock or
// employees.
TEST_F(ListExport, ARegisterEnquiryWritesTheLinesItFound)
{
    seed();
    enquiries_test::Driver d(new form::RegisterQuery(store(), nullptr, enquiries_test::chukuquery()));
    // This enquiry has a check box for its condition, ticked here before the condition is filled
    // in.
    d.tick("conditionCheck", true);
    d.condition(u8("产品编号"), u8("="), u8("SP00001"));
    d.search();
    d.listPage();
    widgets::Grid* g = d.grid();
    // Of the three seeded stock-out lines two are for SP00001, one on each ticket.
    ASSERT_EQ(g->model()->rowCount(), 2);
    const Listed found = shownBy(*g);
    EXPECT_EQ(found.headings.front(), u8("出库票号"));
    EXPECT_EQ(exported(g, "found.xlsx"), found);
    EXPECT_EQ(exported(g, "found.csv"), found);
}

// Hides one column and moves another, so an export that followed the model's order instead of the
// header's would differ in both headings and cells.
TEST_F(ListExport, TheColumnsAreThoseShownInTheOrderShown)
{
    seed();
    auto* w = new form::KcPandian(store(), nullptr);
    enquiries_test::Driver d(w);
    widgets::Grid* g = d.grid();
    QHeaderView* h = g->horizontalHeader();
    h->setSectionsMovable(true);
    g->setColumnHidden(1, true);                         // 零件号
    // moveSection works with positions on screen, so column 7 is first turned into its present
    // position.
    h->moveSection(h->visualIndex(7), 0);                // 库存数量 first
    const Listed shown = shownBy(*g);
    // Nine headings remain of ten: 零件号 is gone and 库存数量 has moved from its place near the end to
    // the front.
    ASSERT_EQ(shown.headings, (QStringList{u8("库存数量"), u8("产品编号"), u8("产品名称"), u8("车型"), u8("产地"), u8("货位"), u8("单位"),
                                           u8("进价"), u8("库存金额")}));
    EXPECT_EQ(exported(g, "kc.xlsx"), shown);
    EXPECT_EQ(exported(g, "kc.csv"), shown);
    // SP00001 has quantity 10, so 10.00 in the first cell shows that the values moved along with
    // their heading.
    EXPECT_EQ(shown.rows[0][0], u8("10.00"));
}

// Two ways to back out are tried: at the save dialog, before a file is chosen, and during the
// writing, when an earlier file of that name must survive.
TEST_F(ListExport, CancellingTheDialogOrTheProgressWritesNothingAndSaysNothing)
{
    // The list has to be long enough for the export to be still at work when the button is
    // pressed.
    manyStockRows(5000);
    enquiries_test::Driver d(new form::KcQuery(store(), nullptr));
    d.listPage();
    widgets::Grid* g = d.grid();

    // The dialog cancelled.
    answer.clear();
    EXPECT_EQ(exportByMenu(g), QStringList{u8("导出...|Ctrl+E")});
    EXPECT_EQ(boxes.count(), 0);
    // No names are passed, so any file in the folder, hidden ones included, would fail this.
    EXPECT_EQ(leftovers({}), QStringList());

    // The progress display's 取消 pressed as soon as it is up: the earlier file stays as it was.
    report::setProgressShownAfter(0);
    for (const char* name : {"out.csv", "out.xlsx"}) {
        SCOPED_TRACE(name);
        // The short text stands for a file the user already has; finding it unchanged shows that
        // the export did not write over it.
        writeFile(out(name), "earlier");
        answer = out(name);
        QString label;
        QTimer press;
        // An interval of 0 fires each time events are processed, so the press happens from inside
        // the running export, while exportByMenu has not yet returned.
        press.setInterval(0);
        QObject::connect(&press, &QTimer::timeout, [&] {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<QProgressDialog*>(t); p && p->isVisible()) {
                    // The label is noted before the click, as the dialog may be gone after it. It
                    // also proves that the display was seen: if it never appeared, label stays
                    // empty and the check after the export fails.
                    label = p->labelText();
                    for (auto* b : p->findChildren<QPushButton*>())
                        if (b->text() == u8("取消"))
                            QTest::mouseClick(b, Qt::LeftButton);
                }
        });
        press.start();
        exportByMenu(g);
        // Stopped before the checks, so the timer does not press buttons in anything that opens
        // later.
        press.stop();
        EXPECT_EQ(label, u8("正在导出……"));
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(bytes(out(name)), "earlier");
    }
    EXPECT_EQ(leftovers({QStringLiteral("out.csv"), QStringLiteral("out.xlsx")}), QStringList());
}

// Provokes two failures, a write that breaks off and a file that cannot be created. Each must give
// exactly one stop box with its own reason.
TEST_F(ListExport, AFullDiskOrAFolderThatIsNotThereIsToldAndTheEarlierFileStays)
{
    // The rows must make both kinds of file larger than the 8 KiB allowed below, the compressed
    // workbook as well; with fewer the export could succeed.
    manyStockRows(2000);
    enquiries_test::Driver d(new form::KcQuery(store(), nullptr));
    d.listPage();
    widgets::Grid* g = d.grid();
    struct Limit {
        // Files may grow to 8 KiB only; a write beyond fails as on a full disk.
        Limit()
        {
            // By default this signal ends the process when a file grows past the limit. Ignored,
            // it lets the write return an error that the export can report.
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit l = old;
            // The soft limit alone is lowered and the hard one kept, so the destructor may raise
            // it again without special rights.
            l.rlim_cur = 8 * 1024;
            setrlimit(RLIMIT_FSIZE, &l);
        }
        ~Limit() { setrlimit(RLIMIT_FSIZE, &old); }
        rlimit old{};
    };
    for (const char* name : {"out.csv", "out.xlsx"}) {
        SCOPED_TRACE(name);
        writeFile(out(name), "earlier");
        answer = out(name);
        boxes.clear();
        {
            // The limit lasts for this block, so the checks and the next round's files are not
            // held to it.
            Limit full;
            exportByMenu(g);
        }
        // Asserted rather than expected, because the lines below read the first box.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.shown()[0].kind, msgbox::Kind::Stop);
        EXPECT_EQ(boxes.shown()[0].title, u8("操作失败！"));
        EXPECT_TRUE(boxes.shown()[0].text.contains(u8("磁盘可能已满"))) << boxes.last().toStdString();
        // The message has to name the file in the platform's own notation, as the user would
        // recognise it.
        EXPECT_TRUE(boxes.shown()[0].text.contains(QDir::toNativeSeparators(answer))) << boxes.last().toStdString();
        EXPECT_EQ(bytes(out(name)), "earlier");
    }
    // The two earlier files are all that may remain; a partly written file from either failure
    // would be listed here.
    EXPECT_EQ(leftovers({QStringLiteral("out.csv"), QStringLiteral("out.xlsx")}), QStringList());

    // The folder is never created, so the export fails on opening the file and gives a different
    // reason from the full disk.
    answer = out("no such folder/out.xlsx");
    boxes.clear();
    exportByMenu(g);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, msgbox::Kind::Stop);
    EXPECT_TRUE(boxes.shown()[0].text.contains(u8("无法建立文件"))) << boxes.last().toStdString();
    // A failed export leaves the screen open, so the user can try again with another name.
    EXPECT_TRUE(d.isOpen());
}

} // namespace
