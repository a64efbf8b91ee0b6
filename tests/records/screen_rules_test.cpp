// What single screens do differently: the employee screen's dates, salary, "第一个" rule and
// remarks box; the way from the last box to "保存"; the goods screen's price boxes.

#include "screens.h"

#include "session/setting.h"

namespace records_test {
namespace {

// The year mode lives in a process-wide Settings object, so it is reset on both sides of a test: a
// switch to four digits would otherwise reach the next one.
class Employees : public ::testing::Test {
protected:
    void SetUp() override { app::Settings::instance().resetForNewRun(); }
    void TearDown() override { app::Settings::instance().resetForNewRun(); }
    Driver& open()
    {
        driver = std::make_unique<Driver>(kEmployees.open(data.store()));
        return *driver;
    }
    widgets::DateEdit* dateBox() { return qobject_cast<widgets::DateEdit*>(driver->box("聘用日期")); }
    TempData data;
    Boxes boxes;
    // Declared last and so destroyed first: the screen goes while the store and the box recorder
    // still exist.
    std::unique_ptr<Driver> driver;
};

TEST_F(Employees, TheFirstAddIntoAnEmptyTableSwitchesEveryDateToFourDigitYears)
{
    widgets::DateEdit elsewhere; // a date box of another screen
    elsewhere.setDate(QDate(1999, 3, 15));
    Driver& d = open();
    EXPECT_FALSE(app::Settings::instance().fourDigitYears());
    d.add();
    EXPECT_EQ(d.text("员工编号"), "YG00001");
    EXPECT_TRUE(app::Settings::instance().fourDigitYears());
    // This box was filled before the switch and not touched since, so the change of mode reaches
    // boxes that already exist.
    EXPECT_EQ(elsewhere.text(), "03.15.1999");
    // Digits alone are typed, month, day and four-digit year; the box supplies the separators.
    d.type("聘用日期", "07012024");
    d.setText("员工姓名", QStringLiteral("王芳"));
    boxes.yes();
    d.save();
    EXPECT_EQ(kEmployees.find(data.store(), 1)->date("聘用日期"), QDate(2024, 7, 1));
}

TEST_F(Employees, AnAddIntoATableWithRowsKeepsTwoDigitYears)
{
    kEmployees.seed(data.store(), {1});
    Driver& d = open();
    d.add();
    EXPECT_FALSE(app::Settings::instance().fourDigitYears());
    // Six digits suffice in two-digit mode: 03, 15 and 99, read as 1999.
    d.type("聘用日期", "031599");
    EXPECT_EQ(dateBox()->date(), QDate(1999, 3, 15));
}

TEST_F(Employees, ANewEmployeeWithoutADateStoresTheEmptyDateAndSalaryZero)
{
    kEmployees.seed(data.store(), {1});
    Driver& d = open();
    d.add();
    EXPECT_TRUE(dateBox()->isEmptyDate());
    EXPECT_EQ(d.text("薪金"), "0.00");
    d.setText("员工姓名", QStringLiteral("赵磊"));
    boxes.yes();
    d.save();
    auto row = kEmployees.find(data.store(), 2);
    ASSERT_TRUE(row);
    // An empty date box comes back from the table as an invalid QDate.
    EXPECT_FALSE(row->date("聘用日期").isValid());
    EXPECT_EQ(row->number("薪金"), db::Fixed2());
    EXPECT_EQ(row->text("员工姓名"), "赵磊");
}

TEST_F(Employees, TheSalaryGoesThroughTheMaskAndTheRemarksKeepTheirLines)
{
    kEmployees.seed(data.store(), {1});
    Driver& d = open();
    d.add();
    d.type("薪金", "1234567.891");
    // Six digits go in before the point, so the 7 is refused; after it 8 and 9 go in and the 1 is
    // refused. Nothing is rounded.
    EXPECT_EQ(d.text("薪金"), "123456.89");
    auto* remarks = qobject_cast<QPlainTextEdit*>(d.boxWidget("备注"));
    remarks->setFocus();
    QTest::keyClicks(remarks, "first line");
    QTest::keyClick(remarks, Qt::Key_Return);
    // The two spaces at the end are trimmed on saving; the line break inside stays.
    QTest::keyClicks(remarks, "second line  ");
    boxes.yes();
    d.save();
    auto row = kEmployees.find(data.store(), 2);
    EXPECT_EQ(row->number("薪金"), db::Fixed2::fromCents(12345689));
    EXPECT_EQ(row->text("备注"), "first line\nsecond line");
}

TEST_F(Employees, ADateThatDoesNotExistIsRefusedBeforeAnythingIsAsked)
{
    Driver& d = open();
    d.add();
    // The table is empty, so this Add has switched to four-digit years and eight digits fit. The
    // box takes them; Save is what rejects the date.
    d.type("聘用日期", "02302024"); // no 30 February
    // No answer is prepared, because the refusal must come before the question.
    d.save();
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W("操作失败！", "聘用日期不是有效的日期，请重新输入")});
    EXPECT_EQ(data.store().count(db::tables::yginfo), 0);
    EXPECT_EQ(d.focusName(), "聘用日期");
    EXPECT_TRUE(d.button("csave")->isEnabled()); // still adding
}

// In two-digit-year mode a hiring date outside the window of typed years is shown with two
// digits; a Save that did not touch the box keeps the stored date exactly.
TEST_F(Employees, AnUntouchedSaveKeepsEveryStoredDate)
{
    const QDate stored[] = {QDate(1930, 5, 1), QDate(1945, 12, 31), QDate(2046, 1, 1), QDate(2003, 7, 17)};
    int n = 0;
    for (const QDate& date : stored)
        data.store().insertNamed(db::tables::yginfo, {{"员工编号", kEmployees.code_(++n)}, {"聘用日期", date}});
    Driver& d = open();
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        if (i > 0)
            d.next();
        // 1930 shows as 05.01.30, just as 2030 would, so a Save that read the text back could not
        // recover the century.
        EXPECT_EQ(d.text("聘用日期"), stored[i].toString("MM.dd.yy"));
        d.modify();
        d.type("职务", "worker");
        // Saving an existing record asks twice: whether to save, then whether to change the record
        // that exists.
        boxes.yes().yes();
        d.save();
        EXPECT_EQ(boxes.last(), W("操作成功！", "数据修改完毕"));
        auto row = kEmployees.find(data.store(), i + 1);
        EXPECT_EQ(row->text("职务"), "worker");
        EXPECT_EQ(row->date("聘用日期"), stored[i]);
    }
    // A two-digit year typed over it is read in the window around today.
    const int year = QDate::currentDate().year() + 19;
    d.first();
    d.modify();
    // If the current year were 2030, year would be 2049 and the keys 050149. The zero padding
    // matters for a year such as 2105, which must be typed as 05.
    d.type("聘用日期", QStringLiteral("0501%1").arg(year % 100, 2, 10, QLatin1Char('0')).toLatin1().constData());
    boxes.yes().yes();
    d.save();
    EXPECT_EQ(kEmployees.find(data.store(), 1)->date("聘用日期"), QDate(year, 5, 1));
}

TEST_F(Employees, OnlyTheNavigationButtonsEnableFirst)
{
    kEmployees.seed(data.store(), {1, 2, 3});
    Driver& d = open();
    EXPECT_EQ(d.navStates(), "++++"); // at opening
    d.add();
    boxes.yes();
    d.save();
    EXPECT_EQ(d.navStates(), "-+++"); // Save's browsing state leaves it off
    d.listPage();
    d.detailPage();
    EXPECT_EQ(d.navStates(), "-+++");
    d.modify();
    EXPECT_EQ(d.navStates(), "-+++");
    d.cancel();
    EXPECT_EQ(d.navStates(), "-+++");
    d.next(); // at the last row: the message, and "第一个" on
    EXPECT_EQ(d.navStates(), "++--");

    // Add and Cancel leave "第一个" off before each button is tried. The earlier Save made a fourth
    // row: after lastButton nothing follows (++--), after previousButton there are rows on both
    // sides (++++).
    struct {
        const char* before; // a click that leaves "第一个" off
        const char* button;
        const char* after;
    } steps[] = {{"cadd", "lastButton", "++--"}, {"cadd", "previousButton", "++++"}};
    for (auto& s : steps) {
        SCOPED_TRACE(s.button);
        d.click(s.before);
        d.cancel();
        EXPECT_FALSE(d.button("firstButton")->isEnabled());
        d.click(s.button);
        EXPECT_EQ(d.navStates(), s.after);
    }
    d.first();
    EXPECT_EQ(d.navStates(), "--++");
}

TEST_F(Employees, PageDownInTheRemarksGoesToSaveAndEnterThereSaves)
{
    Driver& d = open();
    d.add();
    auto* remarks = d.boxWidget("备注");
    remarks->setFocus();
    // Return makes a new line in this box, so the keyboard needs another way out of it.
    QTest::keyClick(remarks, Qt::Key_PageDown);
    EXPECT_EQ(d.focusName(), "csave");
    boxes.yes();
    // The key goes to whichever widget has the focus, so it saves only if Page Down really reached
    // the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // A new record gets this message; a changed one gets "数据修改完毕".
    EXPECT_EQ(boxes.last(), W("操作成功！", "数据保存完毕"));
    EXPECT_EQ(data.store().count(db::tables::yginfo), 1);
}

// Leaving the last box forward goes to "保存", on the screens that have the rule.
struct LastBoxCase {
    const ScreenCase* screen;
    std::string_view lastBox;
    Qt::Key key;
};

std::ostream& operator<<(std::ostream& o, const LastBoxCase& c) { return o << c.screen->name << " " << c.key; }

class LastBox : public ::testing::TestWithParam<LastBoxCase> {
protected:
    // The employee case adds into an empty table, which switches the year mode.
    void TearDown() override { app::Settings::instance().resetForNewRun(); }
    TempData data;
    Boxes boxes;
};

TEST_P(LastBox, LeavingItGoesToSave)
{
    const LastBoxCase& k = GetParam();
    Driver d(k.screen->open(data.store()));
    d.add();
    QWidget* box = d.boxWidget(k.lastBox);
    box->setFocus();
    QTest::keyClick(box, k.key);
    EXPECT_EQ(d.focusName(), "csave");
}

// 备注 has no Return case, since Return starts a new line there.
INSTANTIATE_TEST_SUITE_P(Screens, LastBox,
                         ::testing::Values(LastBoxCase{&kCustomers, "邮箱网址", Qt::Key_Tab},
                                           LastBoxCase{&kCustomers, "邮箱网址", Qt::Key_Return},
                                           LastBoxCase{&kSuppliers, "邮箱网址", Qt::Key_Tab},
                                           LastBoxCase{&kSuppliers, "邮箱网址", Qt::Key_Return},
                                           LastBoxCase{&kEmployees, "备注", Qt::Key_Tab}),
                         [](const ::testing::TestParamInfo<LastBoxCase>& i) {
                             // The index keeps names unique where one screen has two cases:
                             // customers0 and customers1. Test names may hold just letters, digits
                             // and underscores.
                             return std::string(i.param.screen->name) + std::to_string(i.index);
                         });

TEST(Goods, PricesGoThroughTheMaskAndTextsFitTheirFields)
{
    TempData data;
    Boxes boxes;
    Driver d(kGoods.open(data.store()));
    d.add();
    d.type("进价", "1234567.891");
    // The letter is refused and typing goes on after it, leaving 12.5.
    d.type("批发价", "12a.5");
    // The third decimal is refused: 99.99 stays, where rounding would give 100.00.
    d.type("零售价", "99.999");
    EXPECT_EQ(d.text("进价"), "123456.89");
    EXPECT_EQ(d.text("批发价"), "12.5");
    EXPECT_EQ(d.text("零售价"), "99.99");
    // 36 characters are typed: 26 letters and 4 digits fill the field and the last six are
    // refused.
    d.type("零件号", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"); // 30 characters wide
    EXPECT_EQ(d.text("零件号"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    d.setText("产品名称", QStringLiteral("前刹车片"));
    boxes.yes();
    d.save();
    auto row = kGoods.find(data.store(), 1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->number("进价"), db::Fixed2::fromCents(12345689));
    EXPECT_EQ(row->number("批发价"), db::Fixed2::fromCents(1250));
    EXPECT_EQ(row->number("零售价"), db::Fixed2::fromCents(9999));
    EXPECT_EQ(row->text("零件号"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(row->text("产品名称"), "前刹车片");
    // Shown again from the table, the prices keep their two decimals.
    d.first();
    // Before saving, the box held 12.5 as typed; the reload formats the stored 1250 cents.
    EXPECT_EQ(d.text("批发价"), "12.50");
}

// A stored price that the "999999.99" box cannot show is not shown cut, and a Save never puts
// anything else in its place: the box says so and nothing is written until a price is typed.
TEST(Goods, APriceTheBoxCannotShowIsNeverOverwrittenUnseen)
{
    TempData data;
    Boxes boxes;
    // Seven digits before the point, one more than the box takes.
    const db::Fixed2 big = db::Fixed2::fromUnits(1234567);
    data.store().insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00001")}, {"进价", big},
                                                  {"批发价", db::Fixed2::fromUnits(5)}});
    Driver d(kGoods.open(data.store()));
    // Whatever the box shows instead must still be text that its mask accepts.
    EXPECT_TRUE(widgets::NumberEdit::acceptable(d.text("进价"))) << d.text("进价").toStdString();
    EXPECT_EQ(d.text("批发价"), "5.00");
    d.modify();
    d.setText("产品名称", QStringLiteral("前刹车片"));
    d.save();
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W("操作失败！", "进价超出了输入框的范围（最大999999.99），请重新输入")});
    EXPECT_EQ(d.focusName(), "进价");
    auto row = kGoods.find(data.store(), 1);
    EXPECT_EQ(row->number("进价"), big);
    // The name was entered in the same edit; its absence shows that the refusal stopped the whole
    // write.
    EXPECT_EQ(row->text("产品名称"), "");
    // A price typed in its place is saved.
    d.type("进价", "12.5");
    boxes.clear();
    boxes.yes().yes();
    d.save();
    EXPECT_EQ(boxes.last(), W("操作成功！", "数据修改完毕"));
    row = kGoods.find(data.store(), 1);
    EXPECT_EQ(row->number("进价"), db::Fixed2::fromCents(1250));
    EXPECT_EQ(row->text("产品名称"), "前刹车片");
}

} // namespace
} // namespace records_test
