// The shared boxes of the screens, driven through real key presses.

#include "widgets/dateedit.h"
#include "widgets/grid.h"
#include "widgets/numberedit.h"
#include "widgets/tablecombo.h"
#include "session/setting.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <sqlite3.h>

using testing_support::TempData;

namespace {

TEST(NumberEdit, TakesSixDigitsAndTwoDecimalsAndNothingElse)
{
    struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"123456.78", "123456.78"}, {"1234567", "123456"}, {"12.345", "12.34"}, {"-5", "5"},
        {"1a2", "12"},              {"3.5.1", "3.51"},     {".5", ".5"},         {"00012", "00012"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.typed);
        widgets::NumberEdit box;
        box.clear();
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box.text(), QString::fromLatin1(c.shown));
    }
    widgets::NumberEdit box;
    EXPECT_EQ(box.text(), "0.00");
    box.setValue(db::Fixed2::fromCents(1250));
    EXPECT_EQ(box.text(), "12.50");
    box.setText(".5");
    EXPECT_EQ(box.value(), db::Fixed2::fromCents(50));
    EXPECT_FALSE(widgets::NumberEdit::acceptable("-1"));
    EXPECT_FALSE(widgets::NumberEdit::acceptable("1234567"));
}

TEST(DateEdit, ReadsTheApplicationFormatAndFollowsTheSwitchToFourDigits)
{
    app::Settings::instance().resetForNewRun();
    widgets::DateEdit box;
    EXPECT_TRUE(box.isEmptyDate());
    box.setDate(QDate(2003, 7, 17));
    EXPECT_EQ(box.text(), "07.17.03");
    EXPECT_EQ(box.date(), QDate(2003, 7, 17));
    box.setText("02.30.03");
    EXPECT_FALSE(box.date().has_value()); // no 30 February
    box.setDate(QDate(1998, 1, 2));
    app::Settings::instance().useFourDigitYears();
    EXPECT_EQ(box.text(), "01.02.1998");
    EXPECT_EQ(box.date(), QDate(1998, 1, 2));
    box.clear();
    QTest::keyClicks(&box, "12312025");
    EXPECT_EQ(box.date(), QDate(2025, 12, 31));
    app::Settings::instance().resetForNewRun();
}

// A value past the mask is never shown cut or past the mask: setValue says so, the box stays
// empty, and the value it was given stands unseen (never 0 or a cut number in its place) until
// the user types over it.
TEST(NumberEdit, AValueTheMaskCannotShowIsNeverShown)
{
    const db::Fixed2 cases[] = {db::Fixed2::fromCents(100000000),      // 1000000.00, one past the mask
                                db::Fixed2::fromCents(99999998000000LL), // 999999.99 squared
                                db::Fixed2::fromCents(-1)};              // the box has no sign
    for (db::Fixed2 v : cases) {
        SCOPED_TRACE(v.cents());
        widgets::NumberEdit box;
        box.show();
        box.setValue(v);
        EXPECT_TRUE(widgets::NumberEdit::acceptable(box.text())) << box.text().toStdString();
        EXPECT_EQ(box.text(), "");
        EXPECT_EQ(box.placeholderText(), "超出范围");
        EXPECT_EQ(box.value(), v);
        EXPECT_TRUE(box.holdsUnshownValue());
        box.setFocus();
        QTest::keyClicks(&box, "12.5");
        EXPECT_FALSE(box.holdsUnshownValue());
        EXPECT_EQ(box.value(), db::Fixed2::fromCents(1250));
        EXPECT_EQ(box.placeholderText(), "");
    }
    widgets::NumberEdit box;
    EXPECT_TRUE(box.setValue(widgets::NumberEdit::kMax));
    EXPECT_EQ(box.text(), "999999.99");
    EXPECT_FALSE(box.setValue(db::Fixed2::fromCents(widgets::NumberEdit::kMax.cents() + 1)));
    EXPECT_TRUE(box.setValue(db::Fixed2()));
    EXPECT_EQ(box.text(), "0.00");
    EXPECT_FALSE(box.holdsUnshownValue());
}

// The date a box was given comes back exactly while its text is unchanged; only what is typed is
// read in the two-digit window around today.
TEST(DateEdit, KeepsTheDateItWasGivenWhileItsTextIsUnchanged)
{
    app::Settings::instance().resetForNewRun();
    const int now = QDate::currentDate().year();
    const QDate given[] = {QDate(1930, 5, 1), QDate(1945, 12, 31), QDate(2046, 1, 1), QDate(now - 81, 2, 3),
                           QDate(now + 20, 2, 3), QDate(1900, 2, 28)};
    for (const QDate& d : given) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        widgets::DateEdit box;
        box.setDate(d);
        EXPECT_EQ(box.text(), d.toString("MM.dd.yy"));
        EXPECT_EQ(box.date(), d);
        // Through the switch to four-digit years as well.
        app::Settings::instance().useFourDigitYears();
        EXPECT_EQ(box.text(), d.toString("MM.dd.yyyy"));
        EXPECT_EQ(box.date(), d);
        app::Settings::instance().resetForNewRun();
        EXPECT_EQ(box.date(), d);
    }
    // Typed two-digit years fall in the window: at most 80 years back, 19 ahead.
    struct {
        int year;
    } typed[] = {{now}, {now + 19}, {now - 80}, {now - 1}};
    for (auto& t : typed) {
        SCOPED_TRACE(t.year);
        widgets::DateEdit box;
        box.setDate(QDate(1930, 5, 1));
        box.setFocus();
        box.selectAll();
        QTest::keyClicks(&box, QStringLiteral("0102%1").arg(t.year % 100, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(box.date(), QDate(t.year, 1, 2));
    }
}

// A key that would make a date that no calendar has is refused as it is typed.
TEST(DateEdit, RefusesAsTypedWhatCanBeNoCalendarDate)
{
    struct {
        bool fourDigits;
        const char* keys;
        const char* text; // what the box holds afterwards (mask blanks left out)
        std::optional<QDate> date;
    } cases[] = {
        {false, "0230", "02.0.", std::nullopt},          // February has no day 3x: "3" refused
        {false, "1301", "10.1.", std::nullopt},          // no month 13: "3" refused, "0" taken
        {false, "000", "0..", std::nullopt},             // no month 00
        {false, "1200", "12.0.", std::nullopt},          // no day 00
        {false, "0431", "04.3.", std::nullopt},          // no 31 April
        {false, "022923", "02.29.2", std::nullopt},      // 2023 is no leap year
        {false, "022924", "02.29.24", QDate(2024, 2, 29)},
        {false, "123199", "12.31.99", QDate(1999, 12, 31)},
        {true, "02291900", "02.29.190", std::nullopt},   // nor is 1900
        {true, "02292000", "02.29.2000", QDate(2000, 2, 29)},
        {true, "01010000", "01.01.000", std::nullopt},   // there is no year 0
        {true, "07172003", "07.17.2003", QDate(2003, 7, 17)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.keys);
        app::Settings::instance().resetForNewRun();
        if (c.fourDigits)
            app::Settings::instance().useFourDigitYears();
        widgets::DateEdit box;
        box.show();
        box.activateWindow();
        box.setFocus();
        QTest::keyClicks(&box, QString::fromLatin1(c.keys));
        EXPECT_EQ(box.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(box.date(), c.date);
    }
    app::Settings::instance().resetForNewRun();
}

// Leaving a box that holds part of a date is refused: the focus stays, the entry is never taken
// as the empty date or as another day.
TEST(DateEdit, APartDateCannotBeLeft)
{
    app::Settings::instance().resetForNewRun();
    QWidget window;
    auto* box = new widgets::DateEdit(&window);
    auto* other = new QLineEdit(&window);
    QWidget::setTabOrder(box, other);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    box->setFocus();
    QTest::keyClicks(box, "0715");
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_FALSE(box->date().has_value());
    other->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), box);
    QTest::keyClicks(box, "03");
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), other);
    EXPECT_EQ(box->date(), QDate(2003, 7, 15));
    // An empty box is the empty date and may be left.
    box->setFocus();
    box->clear();
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), other);
    EXPECT_TRUE(box->isEmptyDate());
}

// Enter is taken on the empty date and a whole date (the record screens move on with it) and
// refused on a part of one; a part of a date outlives the switch to four-digit years as a part.
TEST(DateEdit, EnterAndTheSwitchOfFormatKeepAPartDateAPart)
{
    app::Settings::instance().resetForNewRun();
    widgets::DateEdit box;
    box.show();
    box.activateWindow();
    box.setFocus();
    int entered = 0;
    QObject::connect(&box, &QLineEdit::returnPressed, [&] { ++entered; });
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(entered, 1); // the empty date
    QTest::keyClicks(&box, "0715");
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(entered, 1);
    app::Settings::instance().useFourDigitYears();
    EXPECT_EQ(box.text(), "07.15.");
    EXPECT_FALSE(box.date().has_value());
    box.setCursorPosition(6);
    QTest::keyClicks(&box, "2003");
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(box.date(), QDate(2003, 7, 15));

    // A whole date typed in two-digit form is read in that form across the switch.
    app::Settings::instance().resetForNewRun();
    widgets::DateEdit typed;
    typed.show();
    typed.setFocus();
    QTest::keyClicks(&typed, "071503");
    app::Settings::instance().useFourDigitYears();
    EXPECT_EQ(typed.text(), "07.15.2003");
    EXPECT_EQ(typed.date(), QDate(2003, 7, 15));
    app::Settings::instance().resetForNewRun();
}

class TableCombo : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"王明", "丁一", "李四"})
            data.store().insertNamed(db::tables::yginfo, {{"员工编号", QStringLiteral("YG%1").arg(++n, 5, 10, QLatin1Char('0'))},
                                                          {"员工姓名", QString::fromUtf8(name)}});
        combo.bind(data.store(), db::tables::yginfo, "员工姓名", "员工编号");
        combo.show();
        combo.activateWindow();
        combo.setFocus();
    }
    void key(Qt::Key k) { QTest::keyClick(&combo, k); }
    TempData data;
    widgets::TableComboBox combo;
    int n = 0;
};

TEST_F(TableCombo, PageDownAndPageUpStepThroughTheTableAndStayAtTheEnds)
{
    EXPECT_EQ(combo.value(), "");
    std::vector<std::pair<Qt::Key, const char*>> steps = {
        {Qt::Key_PageDown, "王明"}, {Qt::Key_PageDown, "丁一"}, {Qt::Key_PageDown, "李四"},
        {Qt::Key_PageDown, "李四"}, {Qt::Key_PageUp, "丁一"},   {Qt::Key_PageUp, "王明"},
        {Qt::Key_PageUp, "王明"},
    };
    for (auto& [k, expected] : steps) {
        key(k);
        EXPECT_EQ(combo.value(), QString::fromUtf8(expected));
    }
    EXPECT_EQ(combo.reachedRow().text("员工编号"), "YG00001");
    combo.clearValue();
    EXPECT_EQ(combo.value(), "");
    key(Qt::Key_PageDown);
    EXPECT_EQ(combo.value(), "王明");
}

TEST_F(TableCombo, PickingFromTheListMovesTheSteppingThere)
{
    ASSERT_EQ(combo.count(), 3);
    int picked = 0;
    QObject::connect(&combo, &widgets::TableComboBox::picked, [&](const db::Row&) { ++picked; });
    emit combo.activated(1);
    EXPECT_EQ(combo.value(), "丁一");
    EXPECT_EQ(picked, 1);
    key(Qt::Key_PageDown);
    EXPECT_EQ(combo.value(), "李四");
}

TEST_F(TableCombo, TypedTextStandsAndEnterIsReported)
{
    int enters = 0;
    QObject::connect(&combo, &widgets::TableComboBox::enterPressed, [&] { ++enters; });
    QTest::keyClicks(&combo, "Zhang San");
    key(Qt::Key_Return);
    EXPECT_EQ(combo.value(), "Zhang San");
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(combo.count(), 3); // nothing was added to the list
}

TEST(Grid, ShowsALiveTableAndFollowsItsChanges)
{
    TempData data;
    widgets::Grid grid;
    grid.rows()->showTable(data.store(), db::tables::jsfs);
    EXPECT_EQ(grid.rows()->rowCount(), 5);
    EXPECT_EQ(grid.rows()->headerData(0, Qt::Horizontal).toString(), "结算方式");
    EXPECT_EQ(grid.rows()->index(0, 0).data().toString(), "现金");
    data.store().insertNamed(db::tables::jsfs, {{"结算方式", QStringLiteral("信用卡")}});
    grid.rows()->refresh();
    EXPECT_EQ(grid.rows()->rowCount(), 6);
    EXPECT_EQ(grid.rows()->index(5, 0).data().toString(), "信用卡");
    // A result set stays as it was when its query ran.
    grid.rows()->showResult(data.store().select(db::tables::jsfs, db::Condition::like("结算方式", "现"), db::Order::stored()));
    data.store().empty(db::tables::jsfs);
    EXPECT_EQ(grid.rows()->rowCount(), 1);
    EXPECT_EQ(grid.rows()->index(0, 0).data().toString(), "现金");
}

TEST(Grid, ALargeResultShowsItsFirstRowsAtOnceAndGrowsToTheWholeSet)
{
    TempData data;
    {
        db::Transaction tx(data.store());
        for (int i = 1; i <= 5000; ++i)
            data.store().insertNamed(db::tables::rkdj, {{"入库票号", QStringLiteral("2003-07-17rkd%1").arg(i, 4, 10, QChar(u'0'))}});
        tx.commit();
    }
    widgets::Grid grid;
    const db::ResultSet all = data.store().select(db::tables::rkdj, db::Condition(), db::Order::by("入库票号"));
    grid.rows()->showResult(all);
    EXPECT_GE(grid.rows()->rowCount(), 128);
    EXPECT_EQ(grid.rows()->index(0, 0).data().toString(), "2003-07-17rkd0001");
    // The rest comes in as the search gathers it, in the set's order.
    for (int waited = 0; waited < 5000 && grid.rows()->rowCount() < 5000; waited += 20)
        QTest::qWait(20);
    EXPECT_EQ(grid.rows()->rowCount(), 5000);
    EXPECT_EQ(grid.rows()->index(4999, 0).data().toString(), "2003-07-17rkd5000");
    EXPECT_EQ(grid.rows()->index(129, 0).data().toString(), "2003-07-17rkd0130");
}

TEST(Grid, SwitchedBetweenTwoSourcesItShowsEachAndListensOnlyToTheOneShown)
{
    TempData data;
    widgets::Grid grid;
    widgets::LazyTableModel methods(&grid), operators(&grid);
    methods.showTable(data.store(), db::tables::jsfs);
    operators.showTable(data.store(), db::tables::purview);
    for (int i = 0; i < 50; ++i) {
        grid.showRows(i % 2 ? &operators : &methods);
        ASSERT_EQ(grid.rows(), i % 2 ? &operators : &methods);
        ASSERT_EQ(grid.model(), grid.rows());
    }
    EXPECT_EQ(grid.rows()->table()->name, db::tables::purview);
    // Each switch leaves no selection model behind listening to a model.
    EXPECT_EQ(grid.findChildren<QItemSelectionModel*>().size(), 1);
    EXPECT_EQ(grid.horizontalHeader()->count(), int(db::schema::table(db::tables::purview).fields.size()));
}

TEST(Grid, ATableThatCannotBeReadLeavesTheListEmptyAndUsable)
{
    TempData data;
    SKIP_ON_SERVER(data);
    // Another program has damaged the file behind the open store: the table is gone.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((data.dir() + "/partsdb.db").toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE tabjsfs", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    widgets::Grid grid;
    QSignalSpy began(grid.rows(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy ended(grid.rows(), &QAbstractItemModel::modelReset);
    EXPECT_THROW(grid.rows()->showTable(data.store(), db::tables::jsfs), std::exception);
    EXPECT_EQ(began.count(), ended.count());
    EXPECT_EQ(grid.rows()->rowCount(), 0);
    grid.rows()->showTable(data.store(), db::tables::yginfo);
    EXPECT_EQ(began.count(), ended.count());
    EXPECT_EQ(grid.rows()->rowCount(), 0);
    EXPECT_EQ(grid.rows()->headerData(0, Qt::Horizontal).toString(), "员工编号");
}

// A text cut short in its cell shows the whole of it as a tooltip; one that fits shows none.
TEST(Grid, ACutTextShowsItsWholeTextAsATooltip)
{
    TempData data;
    const QString full = QStringLiteral("上海市浦东新区张江高科技园区汽车配件贸易有限责任公司第一分公司");
    const QString address = QStringLiteral("上海市浦东新区张江路一千二百三十四弄五十六号七楼");
    data.store().insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH00001")}, {"客户全称", full},
                                              {"简称", QStringLiteral("张江")}, {"地址", address}});
    widgets::Grid grid;
    grid.resize(900, 300);
    grid.rows()->showTable(data.store(), db::tables::kh);
    grid.show();
    QApplication::processEvents();
    const QAbstractItemModel* m = grid.model();
    EXPECT_EQ(m->index(0, 1).data(Qt::ToolTipRole).toString(), full);
    EXPECT_EQ(m->index(0, 3).data(Qt::ToolTipRole).toString(), address);

    auto tooltipAt = [&](int column) {
        QToolTip::hideText(); // hidden after a short delay
        for (int i = 0; i < 100 && QToolTip::isVisible(); ++i)
            QTest::qWait(20);
        EXPECT_FALSE(QToolTip::isVisible());
        const QRect cell = grid.visualRect(m->index(0, column));
        QHelpEvent e(QEvent::ToolTip, cell.center(), grid.viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid.viewport(), &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    ASSERT_LT(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance(full)); // the cell does cut it
    EXPECT_EQ(tooltipAt(1), full);
    EXPECT_EQ(tooltipAt(3), address);
    EXPECT_EQ(tooltipAt(2), QString()); // "张江" fits its cell
    QToolTip::hideText();
}

TEST(Grid, ShowsNumbersWithTwoDecimalsAndDatesInTheApplicationFormat)
{
    app::Settings::instance().resetForNewRun();
    TempData data;
    data.store().insertNamed(db::tables::yginfo, {{"员工编号", QStringLiteral("YG00001")}, {"聘用日期", QDate(2003, 7, 17)},
                                                  {"薪金", db::Fixed2::fromCents(123450)}});
    widgets::Grid grid;
    grid.rows()->showTable(data.store(), db::tables::yginfo);
    EXPECT_EQ(grid.rows()->index(0, 5).data().toString(), "07.17.03");
    EXPECT_EQ(grid.rows()->index(0, 6).data().toString(), "1234.50");
    app::Settings::instance().useFourDigitYears();
    EXPECT_EQ(grid.rows()->index(0, 5).data().toString(), "07.17.2003");
    app::Settings::instance().resetForNewRun();
}

} // namespace
