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

TEST(Grid, SwitchedBetweenTwoSourcesItShowsEachAndListensOnlyToTheOneShown)
{
    TempData data;
    widgets::Grid grid;
    widgets::LazyTableModel methods(&grid), operators(&grid);
    methods.showTable(data.store(), db::tables::jsfs);
    operators.showTable(data.store(), db::tables::purview);
    for (int i = 0; i < 50; ++i) {
        grid.show(i % 2 ? &operators : &methods);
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
