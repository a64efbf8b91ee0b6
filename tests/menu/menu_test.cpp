// The main menu: its entries, and which of them can be chosen at each rights level, both by the
// gating function and on the real menu after a group opens.

#include "database/schema.h"
#include "menu/gating.h"
#include "menu/menumain.h"
#include "session/session.h"
#include "support/boxes.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using app::Right;
using menu::Group;

namespace {

// Gives a menu as a list of texts with "-" for a separator, so one comparison covers the captions,
// their order and the places of the separators. Access keys and the text after a tab are kept.
QStringList listed(QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Installs the real menu with callbacks that only record: a chosen command adds its form name to
// opened, and quitting raises quits. No screen is opened, so these tests need no store.
class MainMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Done before install, so the menu is built with nobody logged in and a test that wants
        // more sets the login itself.
        app::resetLogin();
        menu::install(window, {[this](const QString& f) { opened << f; }, [this] { ++quits; }});
        window.resize(900, 600);
        window.show();
    }
    void TearDown() override { app::resetLogin(); }

    // Groups and commands are found by object name, which for a command is the form name passed to
    // the callback. Both lookups give null for an unknown name.
    QMenu* group(const char* name) { return window.menuBar()->findChild<QMenu*>(QString::fromLatin1(name)); }
    QAction* command(const QString& c) { return window.menuBar()->findChild<QAction*>(c); }

    QMainWindow window;
    QStringList opened;
    int quits = 0;
};

TEST_F(MainMenu, HoldsSevenGroupsAndEveryCommandInOrder)
{
    QStringList pads;
    for (QAction* a : window.menuBar()->actions())
        pads << a->text();
    EXPECT_EQ(pads, (QStringList{"日常业务(&G)", "库存管理(&K)", "查询统计(&Q)", "报表管理(&R)", "基础信息管理(&B)",
                                 "系统管理(&S)", "帮助(&H)"}));
    EXPECT_EQ(listed(group("daily")), (QStringList{"销售（出库）登记(&O)", "进货（入库）登记(&I)", "-", "销售（出库）退货(&T)",
                                                  "进货（入库）退货(&H)", "-", "退出(&X)\tALT+F4"}));
    EXPECT_EQ(listed(group("stock")), (QStringList{"库存查询", "-", "库存盘点"}));
    EXPECT_EQ(listed(group("query")),
              (QStringList{"销售（出库）查询", "进货（入库）查询", "-", "销售（出库）退货查询", "进货（入库）退货查询"}));
    EXPECT_EQ(listed(group("reports")), (QStringList{"销售（出库）报表", "进货（入库）报表", "-", "库存报表", "-", "商品标签打印"}));
    EXPECT_EQ(listed(group("basic")),
              (QStringList{"设置本单位信息", "-", "商品信息", "-", "员工信息", "-", "客户信息", "-", "供应商信息", "-",
                           "导入数据..."}));
    EXPECT_EQ(listed(group("system")), (QStringList{"操作员管理", "权限管理", "-", "数据备份", "数据恢复", "-", "账目核对"}));
    EXPECT_EQ(listed(group("help")), (QStringList{"帮助", "-", "关于本软件..."}));
    // The text after the tab in the caption is only what the menu displays; the key that works is
    // the action's shortcut, so it is checked separately.
    EXPECT_EQ(command(menu::kQuit)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
}

TEST_F(MainMenu, EachCommandOpensItsOwnFormAndExitEnds)
{
    // Level 1 with the flags set enables the commands below. Triggering a disabled action does
    // nothing, so a missing right would show as a gap in opened.
    app::login().purview = 1;
    app::login().flags.fill(true);
    // Writing to the login does not by itself reach the menu; the announcement makes it read the
    // values again.
    app::announceLogin();
    // Stands in menu order without the quit command, and opened is compared with it as a list, so
    // a wrong name, a double call or a changed order fails.
    const std::vector<QString> forms = {"chukudj", "rukudj", "chukuth", "rukuth", "kcquery", "kcpandian",
                                        "chukuquery", "rukuquery", "ckthquery", "rkthquery", "chukureports",
                                        "rukureports", "kcreports", "labelprint", "设置本单位信息", "spmanage", "ygmanage",
                                        "khmanage", "gysmanage", "importdata", "modifypassword", "fpurview", "databasebak",
                                        "databasebackup", "bookscheck", "help", "about"};
    for (const QString& f : forms) {
        QAction* a = command(f);
        ASSERT_TRUE(a) << f.toStdString();
        a->trigger();
    }
    EXPECT_EQ(opened, QStringList(forms.begin(), forms.end()));
    EXPECT_EQ(quits, 0);
    command(menu::kQuit)->trigger();
    EXPECT_EQ(quits, 1);
    // A command chosen again opens a further instance.
    command(QStringLiteral("kcquery"))->trigger();
    // One from the loop and one from the trigger just above make 2.
    EXPECT_EQ(opened.count(QStringLiteral("kcquery")), 2);
}

TEST_F(MainMenu, AltAndTheAccessKeyOpenAGroup)
{
    window.activateWindow();
    // Access keys are handled for the active window, so the key must wait until the activation has
    // happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The help group can be opened without a login, so none is set. The daily group has a command
    // with the same letter H, but its menu is closed and does not compete.
    QTest::keyClick(&window, Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), group("help"));
    if (QApplication::activePopupWidget())
        QApplication::activePopupWidget()->close();
}

TEST_F(MainMenu, AltF4EndsFromAnyWindow)
{
    // A second top-level window, child of the main one, has the activation when the key arrives,
    // so the shortcut has to reach beyond the window that holds the menu. Being a local, it is
    // destroyed before its parent.
    QWidget other(&window, Qt::Window);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(quits, 1);
}

// ---- gating: one table of cases, checked on the function and on the real menu ----

const std::vector<QString> kAll = menu::commands();

// One login and what it must allow. The same rows drive the function tests and the real menu, so
// the two cannot drift apart unnoticed.
struct Case {
    const char* what;
    int purview;
    std::vector<Right> flags;
    // Numbered from 1 to 7 in the order of the menu bar; Group(g) and pads[g - 1] both rely on
    // that.
    std::set<int> groups;            // the enabled groups
    std::vector<const char*> usable; // the commands that can be chosen; "*" for every one
};

// Relies on the rights being numbered from 0 to kRightCount - 1 without gaps.
std::vector<Right> all()
{
    std::vector<Right> v;
    for (int i = 0; i < app::kRightCount; ++i)
        v.push_back(Right(i));
    return v;
}
const std::vector<Right> kDaily = {Right::pckdj, Right::prkdj, Right::pckth, Right::prkth};
const std::set<int> kEveryGroup = {1, 2, 3, 4, 5, 6, 7};
// Usable in each case below, even with nobody logged in; their groups 1 and 7 are therefore open
// in each row too.
const std::vector<const char*> kAlways = {"myquit", "help", "about"};

// Takes the first list by value, so adding to it leaves kAlways unchanged.
std::vector<const char*> plus(std::vector<const char*> a, std::initializer_list<const char*> b)
{
    a.insert(a.end(), b);
    return a;
}

// Stands below the constants it copies, because objects in one file are initialised in the order
// of their definition. The rows show that a group may be open while its commands are not: level 1
// without flags has seven open groups but just the three constant commands. Level 3 is held to the
// four ticket commands whatever its flags, and levels of 0 or below behave like level 1.
const std::vector<Case> kCases = {
    {"nobody logged in", 5, {}, {1, 7}, kAlways},
    {"level 5 with every flag", 5, all(), {1, 7}, kAlways},
    {"level 9 with every flag", 9, all(), {1, 7}, kAlways},
    {"level 1 with every flag", 1, all(), kEveryGroup, {"*"}},
    {"level 1 without flags", 1, {}, kEveryGroup, kAlways},
    {"level 2 even with the administration flags", 2, all(), {1, 2, 3, 4, 5, 7},
     plus(kAlways, {"chukudj", "rukudj", "chukuth", "rukuth", "kcquery", "kcpandian", "chukuquery", "rukuquery",
                    "ckthquery", "rkthquery", "chukureports", "rukureports", "kcreports", "labelprint", "设置本单位信息",
                    "spmanage", "ygmanage", "khmanage", "gysmanage", "importdata"})},
    {"level 3 with the daily flags", 3, kDaily, {1, 7}, plus(kAlways, {"chukudj", "rukudj", "chukuth", "rukuth"})},
    {"level 3 with every flag", 3, all(), {1, 7}, plus(kAlways, {"chukudj", "rukudj", "chukuth", "rukuth"})},
    {"level 4 without flags", 4, {}, kEveryGroup, kAlways},
    {"level 4 by its own flags", 4, {Right::prkdj, Right::pkcpd, Right::prkthcx, Right::pkcbb, Right::pgysinfo, Right::pqxgl, Right::psjhf},
     kEveryGroup, plus(kAlways, {"rukudj", "kcpandian", "rkthquery", "kcreports", "gysmanage", "importdata", "fpurview", "databasebackup"})},
    {"goods flag without employees flag", 4, {Right::pspinfo, Right::pkhinfo}, kEveryGroup,
     plus(kAlways, {"设置本单位信息", "spmanage", "labelprint", "khmanage", "importdata"})},
    {"level 0 (blank level) with every flag", 0, all(), kEveryGroup, {"*"}},
    {"level 0 by its flags", 0, {Right::pkccx, Right::psjbf}, kEveryGroup, plus(kAlways, {"kcquery", "databasebak", "bookscheck"})},
    {"negative level", -3, all(), kEveryGroup, {"*"}},
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

app::LoginValues valuesOf(const Case& c)
{
    app::LoginValues v;
    v.purview = c.purview;
    for (Right r : c.flags)
        v.setFlag(r, true);
    return v;
}

// "*" matches whichever command is asked for. The names are read as UTF-8 since one of them is
// Chinese.
bool usable(const Case& c, const QString& cmd)
{
    for (const char* u : c.usable)
        if (QString::fromUtf8(u) == QStringLiteral("*") || QString::fromUtf8(u) == cmd)
            return true;
    return false;
}

class Gating : public MainMenu, public ::testing::WithParamInterface<Case> {};

TEST_P(Gating, FunctionGivesTheLevelTable)
{
    const Case& c = GetParam();
    const app::LoginValues v = valuesOf(c);
    // count() on a set gives 0 or 1, so the comparison turns membership into the expected bool.
    for (int g = 1; g <= 7; ++g)
        EXPECT_EQ(menu::groupEnabled(Group(g), v), c.groups.count(g) == 1) << "group " << g;
    for (const QString& cmd : kAll)
        EXPECT_EQ(menu::isEnabled(cmd, v), usable(c, cmd)) << cmd.toStdString();
}

TEST_P(Gating, MenuFollowsTheValuesEachTimeAGroupOpens)
{
    const Case& c = GetParam();
    // Written without announcing: opening a group is enough for the menu to follow.
    app::login() = valuesOf(c);
    for (QAction* pad : window.menuBar()->actions()) {
        QMenu* m = pad->menu();
        // popup() is called on the menu itself, so a group whose entry in the bar is disabled is
        // opened and checked as well. Unlike exec() it returns at once and lets the loop go on.
        m->popup(QPoint(10, 10));
        ASSERT_TRUE(m->isVisible());
        for (QAction* a : m->actions()) {
            if (!a->isSeparator()) {
                EXPECT_EQ(a->isEnabled(), usable(c, a->objectName())) << a->objectName().toStdString();
            }
        }
        m->hide();
    }
    const auto pads = window.menuBar()->actions();
    // The bar is checked after the menus have opened, since no announcement was made that could
    // have updated it before.
    for (int g = 1; g <= 7; ++g)
        EXPECT_EQ(pads[g - 1]->isEnabled(), c.groups.count(g) == 1) << "group " << g;
}

TEST_P(Gating, GroupsFollowALoginAtOnce)
{
    const Case& c = GetParam();
    app::login() = valuesOf(c);
    // Here no menu is opened: the announcement alone must bring the bar up to date.
    app::announceLogin();
    const auto pads = window.menuBar()->actions();
    for (int g = 1; g <= 7; ++g)
        EXPECT_EQ(pads[g - 1]->isEnabled(), c.groups.count(g) == 1) << "group " << g;
}

INSTANTIATE_TEST_SUITE_P(Levels, Gating, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string s = info.param.what;
    // Test names may hold only letters, digits and underscores, and must differ. "level 0 (blank
    // level) with every flag" becomes "level_0__blank_level__with_every_flag". The cast is needed
    // because isalnum is undefined for negative char values.
    for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
});

TEST(GatingEdges, StockCommandsTestOnlyTheirFlagsButTheirGroupStaysClosedAboveFour)
{
    app::LoginValues v;
    v.purview = 7;
    v.setFlag(Right::pkccx, true);
    // commandEnabled looks at the command alone and isEnabled at its group too: at level 7 with
    // its flag set, kcquery passes the first and fails the second.
    EXPECT_TRUE(menu::commandEnabled(QStringLiteral("kcquery"), v));
    EXPECT_FALSE(menu::commandEnabled(QStringLiteral("kcpandian"), v));
    EXPECT_FALSE(menu::isEnabled(QStringLiteral("kcquery"), v));
    // The ticket commands test the level as well as the flag.
    v.setFlag(Right::pckdj, true);
    EXPECT_FALSE(menu::commandEnabled(QStringLiteral("chukudj"), v));
    v.purview = 4;
    // The same flag that gave nothing at level 7 is enough at level 4.
    EXPECT_TRUE(menu::commandEnabled(QStringLiteral("chukudj"), v));
}

TEST(GatingEdges, UnknownCommandIsNeverEnabled)
{
    app::LoginValues v;
    v.purview = 1;
    v.flags.fill(true);
    // The right to do everything does not help a name that is no menu command, even if a screen is
    // registered under it.
    EXPECT_FALSE(menu::isEnabled(QStringLiteral("admin"), v));
    EXPECT_FALSE(menu::isEnabled(QString(), v));
}

} // namespace

namespace {

TEST(GatingEdges, TheImportOffersTheTablesWhoseScreensMayBeOpened)
{
    using app::Right;
    struct Row {
        int purview;
        std::vector<Right> flags;
        std::vector<std::string_view> tables;
    };
    // Level 2 with four flags gets four tables, while levels 3 and 5 get none from the same flags.
    // The last row shows that level 1 is not enough either: without a flag for one of the tables
    // the list is empty.
    const std::vector<Row> rows = {
        {5, {Right::pspinfo, Right::pyginfo, Right::pkhinfo, Right::pgysinfo}, {}},
        {3, {Right::pspinfo, Right::pyginfo, Right::pkhinfo, Right::pgysinfo}, {}},
        {2, {Right::pspinfo, Right::pyginfo, Right::pkhinfo, Right::pgysinfo},
         {db::tables::spinfo, db::tables::yginfo, db::tables::kh, db::tables::gys}},
        {4, {Right::pspinfo, Right::pkhinfo}, {db::tables::spinfo, db::tables::kh}},
        {4, {Right::pgysinfo, Right::psjbf}, {db::tables::gys}},
        {1, {Right::psjbf}, {}},
    };
    for (const Row& r : rows) {
        app::LoginValues v;
        v.purview = r.purview;
        for (Right f : r.flags)
            v.setFlag(f, true);
        // Compared as a vector, so the order goods, employees, customers, suppliers is part of the
        // result whatever the order of the flags.
        EXPECT_EQ(menu::importableTables(v), r.tables) << r.purview;
        // The command is there exactly when it has a table to offer.
        EXPECT_EQ(menu::isEnabled(QStringLiteral("importdata"), v), !r.tables.empty()) << r.purview;
    }
}

} // namespace
