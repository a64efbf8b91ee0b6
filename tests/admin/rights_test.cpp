// The rights assignment screen, driven through its widgets; every box is answered by the hook.

#include "database/store.h"
#include "form/fpurview.h"
#include "menu/screens.h"
#include "session/session.h"
#include "support/boxes.h"
#include "support/keys.h"
#include "support/operators.h"
#include "support/tempdir.h"
#include "widgets/tablecombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;
using app::Right;

namespace {

const QString kTitle = QStringLiteral("权限管理");
const QString kSure = QStringLiteral("确定要保存吗？");
const QString kSaved = QStringLiteral("数据保存完毕");

using Flags = std::vector<bool>;

// Flags run in the order of the screen's boxes, so firstTrue(17) is the level-2 set, all but the
// last four, and firstTrue(4) is the level-3 set, the four registration rights. n must not exceed
// app::kRightCount, or the loop writes past the end.
Flags firstTrue(int n)
{
    Flags out(app::kRightCount, false);
    for (int i = 0; i < n; ++i)
        out[size_t(i)] = true;
    return out;
}

// Each test gets its own store with three operators added beside admin, which the store already
// holds. A test calls open() first, since the other helpers reach through screen, then drives the
// widgets and compares shown() with storedFlags(), that is, the screen with the database.
class Rights : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::resetLogin();
        menu::registerScreens();
        // In name order: 丁一 (4), 王二 (2), 赵三 (4, every right), admin (1).
        addOperator(data.store(), "0002", "王二", "we", "2",
                    {Right::pckdj, Right::prkdj, Right::pckth, Right::prkth, Right::pkccx, Right::pkcpd, Right::pckcx,
                     Right::prkcx, Right::pckthcx, Right::prkthcx, Right::pckbb, Right::prkbb, Right::pkcbb, Right::pspinfo,
                     Right::pyginfo, Right::pkhinfo, Right::pgysinfo});
        // Starts with every right, so a save at level 3 has rights to take away.
        addOperator(data.store(), "0003", "赵三", "zs", "4", allRights());
        // A single right, so the boxes loaded for this operator cannot be mistaken for the
        // all-ticked state the screen opens with.
        addOperator(data.store(), "0004", "丁一", "dy", "4", {Right::pkccx});
    }
    void TearDown() override
    {
        // The exit button may already have destroyed the screen, in which case the QPointer is
        // null. Otherwise it goes here, while the store and the parent window still exist.
        if (screen)
            delete screen.data();
        app::resetLogin();
    }
    void open()
    {
        screen = qobject_cast<form::FPurview*>(menu::openScreen("fpurview", data.store(), &mainWindow));
        ASSERT_TRUE(screen);
        screen->activateWindow();
        // Keyboard focus follows the active window, and typeLevel() sends its keys to the focus
        // widget.
        QApplication::setActiveWindow(screen);
    }
    // Chosen from the open list with the arrow keys and Enter.
    void choose(const QString& name)
    {
        widgets::TableComboBox* list = screen->nameList();
        const int target = list->findText(name);
        ASSERT_GE(target, 0) << name.toStdString();
        list->setFocus();
        list->showPopup();
        QAbstractItemView* v = list->view();
        ASSERT_TRUE(v->isVisible());
        // With nothing chosen yet there is no current row, so one Down enters the list. From there
        // the loops walk to the target: admin, row 3, takes three more.
        if (!v->currentIndex().isValid())
            QTest::keyClick(v, Qt::Key_Down);
        // The limit of 20 presses turns a list that ignores the keys into a failed check below
        // instead of an endless loop.
        for (int i = 0; i < 20 && v->currentIndex().row() < target; ++i)
            QTest::keyClick(v, Qt::Key_Down);
        for (int i = 0; i < 20 && v->currentIndex().row() > target; ++i)
            QTest::keyClick(v, Qt::Key_Up);
        QTest::keyClick(v, Qt::Key_Return);
        ASSERT_FALSE(v->isVisible());
        ASSERT_EQ(list->currentText(), name);
    }
    void typeLevel(const QString& text)
    {
        screen->levelBox()->setFocus();
        // The typed text has to replace the old level; without the selection a "2" would be added
        // to the "4" already there.
        screen->levelBox()->selectAll();
        // An empty text has no key to press, so Backspace deletes the selection instead.
        if (text.isEmpty())
            QTest::keyClick(screen->levelBox(), Qt::Key_Backspace);
        else
            typeText(QApplication::focusWidget(), text);
    }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    Flags shown() const
    {
        Flags out;
        for (QCheckBox* b : screen->flagBoxes())
            out.push_back(b->isChecked());
        return out;
    }
    // The boxes are expected to switch together. If 20 were enabled and one disabled, both all and
    // none would end false, the check would fail and the result would be false.
    bool boxesEnabled() const
    {
        bool all = true, none = true;
        for (QCheckBox* b : screen->flagBoxes()) {
            all = all && b->isEnabled();
            none = none && !b->isEnabled();
        }
        EXPECT_TRUE(all || none);
        return all;
    }
    // Looks up by number because names can repeat. The result is dereferenced unchecked, so the
    // number must exist. The fields come in rightFields() order, which has to match the order of
    // the boxes for comparisons with shown() to mean anything.
    Flags storedFlags(const QString& number)
    {
        const db::Row r = *data.store().findFirst(db::tables::purview, db::Condition::exact("操作员编号", number));
        Flags out;
        for (auto f : db::schema::rightFields())
            out.push_back(r.logical(f));
        return out;
    }
    QString storedLevel(const QString& number)
    {
        return data.store().findFirst(db::tables::purview, db::Condition::exact("操作员编号", number))->text("权限级别");
    }

    // Declared first and so destroyed last: the store outlives the window and whatever was opened
    // on it.
    TempData data;
    Boxes boxes;
    QWidget mainWindow;
    QPointer<form::FPurview> screen;
};

TEST_F(Rights, OpensWithEveryBoxTickedAndDisabledAndNothingChosen)
{
    open();
    EXPECT_EQ(screen->windowTitle(), kTitle);
    // The hint combines the minimize and maximize bits, so a false result means that neither is
    // set.
    EXPECT_FALSE(screen->windowFlags() & Qt::WindowMinMaxButtonsHint);
    QStringList captions;
    for (QCheckBox* b : screen->flagBoxes())
        captions << b->text();
    // The order matters as much as the words: other tests click boxes by index, such as 0 for 出库登记
    // and 20 for 数据恢复, and firstTrue() counts from the front.
    EXPECT_EQ(captions, (QStringList{"出库登记", "入库登记", "出库退货", "入库退货", "库存查询", "库存盘点", "出库查询",
                                     "入库查询", "出库退货查询", "入库退货查询", "出库报表", "入库报表", "库存报表", "商品信息",
                                     "员工信息", "客户信息", "供应商信息", "操作员管理", "权限管理", "数据备份", "数据恢复"}));
    EXPECT_EQ(shown(), Flags(21, true));
    EXPECT_FALSE(boxesEnabled());
    EXPECT_EQ(screen->nameList()->currentIndex(), -1);
    EXPECT_EQ(screen->levelBox()->text(), "");
    EXPECT_FALSE(screen->nameList()->isEditable());
    QStringList names;
    for (int i = 0; i < screen->nameList()->count(); ++i)
        names << screen->nameList()->itemText(i);
    // admin comes last, which plain code-point order would not give, as Latin letters precede
    // Chinese ones there.
    EXPECT_EQ(names, (QStringList{"丁一", "王二", "赵三", "admin"}));
    EXPECT_EQ(screen->saveButton()->text(), "确 定");
    EXPECT_EQ(screen->exitButton()->text(), "退 出");
    EXPECT_EQ(screen->revertButton()->text(), "取 消");
    EXPECT_TRUE(screen->exitButton()->isEnabled());
    QStringList labels;
    for (auto* l : screen->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains("操作员姓名："));
    EXPECT_TRUE(labels.contains("权限级别："));
}

TEST_F(Rights, ChoosingAnOperatorShowsItsRightsAndOnlyLevelFourCanBeTicked)
{
    open();
    choose("admin");
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W(kTitle, "权限不可修改")});
    EXPECT_EQ(screen->levelBox()->text(), "1");
    EXPECT_EQ(shown(), Flags(21, true));
    EXPECT_FALSE(boxesEnabled());

    // Boxes pile up until cleared, so the warning for admin would otherwise be counted against 丁一.
    boxes.clear();
    choose("丁一");
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(screen->levelBox()->text(), "4");
    EXPECT_EQ(shown(), storedFlags("0004"));
    EXPECT_TRUE(boxesEnabled());

    choose("王二");
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W(kTitle, "权限不可修改")});
    EXPECT_EQ(shown(), firstTrue(17));
    EXPECT_FALSE(boxesEnabled());

    // Any other level leaves the boxes as they were.
    addOperator(data.store(), "0009", "无级", "x", "");
    // The operator was added after the screen had filled its list, so choose() would not find the
    // name without this.
    screen->nameList()->refreshList();
    // Puts the boxes in the enabled state first. Coming straight from 王二 they would be disabled,
    // and the check below expects them enabled.
    choose("丁一");
    choose("无级");
    EXPECT_EQ(screen->levelBox()->text(), "");
    EXPECT_TRUE(boxesEnabled());
    // Choosing is not a change: the screen can still be left.
    EXPECT_TRUE(screen->exitButton()->isEnabled());
}

TEST_F(Rights, TheArrowKeysChooseEveryOperatorTheyRunOver)
{
    open();
    widgets::TableComboBox* list = screen->nameList();
    list->setFocus();
    // The list stays closed here: each press is itself a choice, and the first one goes from no
    // selection to row 0.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentText(), "丁一");
    EXPECT_TRUE(boxesEnabled());
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentText(), "王二");
    EXPECT_EQ(screen->levelBox()->text(), "2");
    EXPECT_FALSE(boxesEnabled());
    // One line in all since opening, so passing over 丁一 raised no box.
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W(kTitle, "权限不可修改")});
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(screen->levelBox()->text(), "4");
    EXPECT_TRUE(boxesEnabled());
    EXPECT_EQ(shown(), Flags(21, true));
    // Typing picks nothing: the list only chooses.
    typeText(list, "丁");
    // An ordinary combo box would jump to 丁一, the entry starting with the typed character.
    EXPECT_EQ(list->currentText(), "赵三");
}

TEST_F(Rights, TypingALevelReactsAtOnce)
{
    open();
    choose("丁一");
    struct Case {
        const char* typed;
        bool enabled;
        const char* box; // "" for none
        const char* left; // what the level box holds afterwards
    };
    // The rows run in order on one screen, and some depend on the row before: "0", "a" and the
    // empty text leave the boxes enabled only because "7" ended with them enabled.
    const Case cases[] = {
        {"2", false, "", "2"},
        {"4", true, "", "4"},
        {"1", false, "W|权限管理|级别1为系统管理员，不能有多个，请重新输入！", "1"},
        {"3", false, "", "3"},
        {"4", true, "", "4"},
        {"7", true, "W|操作失败！|级别不能大于4，请重新输入", "4"}, // back to the stored level
        {"0", true, "", "0"},
        {"a", true, "", "a"},
        {"", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        typeLevel(QString::fromUtf8(c.typed));
        EXPECT_EQ(boxesEnabled(), c.enabled);
        if (*c.box)
            EXPECT_EQ(boxes.lines(), std::vector<QString>{QString::fromUtf8(c.box)});
        else
            EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(screen->levelBox()->text(), QString::fromUtf8(c.left));
        // Holds for every row, even where the box ends at the stored "4": typing counts as a
        // change whether or not the value differs in the end.
        EXPECT_TRUE(screen->revertButton()->isEnabled());
        EXPECT_FALSE(screen->exitButton()->isEnabled());
    }
    // "7" leaves the cursor in the box.
    typeLevel("7");
    // typeLevel() sets the focus before typing, so this checks that the warning and the reset of
    // the level did not move it away.
    EXPECT_EQ(QApplication::focusWidget(), screen->levelBox());
}

TEST_F(Rights, ALevelTwoMadeFourWritesWhatIsTickedAtSaveTime)
{
    open();
    choose("王二");
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W(kTitle, "权限不可修改")});
    boxes.clear();
    typeLevel("4");
    EXPECT_TRUE(boxesEnabled());
    EXPECT_EQ(shown(), firstTrue(17)); // still the level-2 set
    click(screen->flagBoxes()[0]);     // 出库登记 off
    click(screen->flagBoxes()[20]);    // 数据恢复 on
    Flags expected = firstTrue(17);
    expected[0] = false;
    expected[20] = true;
    EXPECT_EQ(shown(), expected);
    // The answer is set before the click, because the question is raised and answered while the
    // click is being handled.
    boxes.yes();
    click(screen->saveButton());
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(kTitle, kSure), W("操作成功！", kSaved)}));
    EXPECT_EQ(storedLevel("0002"), "4");
    EXPECT_EQ(storedFlags("0002"), expected);
    EXPECT_FALSE(screen->revertButton()->isEnabled());
    EXPECT_TRUE(screen->exitButton()->isEnabled());
    EXPECT_TRUE(boxesEnabled());
    EXPECT_EQ(screen->nameList()->currentText(), "王二");
    EXPECT_EQ(shown(), expected);
}

TEST_F(Rights, SavingLevelThreeOrTwoWritesTheirFixedFlagsWhateverTheBoxesShow)
{
    open();
    choose("赵三"); // level 4 with every right
    typeLevel("3");
    boxes.yes();
    click(screen->saveButton());
    EXPECT_EQ(boxes.last(), W("操作成功！", kSaved));
    EXPECT_EQ(storedLevel("0003"), "3");
    // The boxes still showed all 21 rights when saving; the level alone decided that four are
    // written.
    EXPECT_EQ(storedFlags("0003"), firstTrue(4));
    EXPECT_EQ(shown(), firstTrue(4));

    boxes.clear();
    choose("丁一");
    typeLevel("2");
    boxes.yes();
    click(screen->saveButton());
    // A fixed level adds rights too: this operator had one and now has 17.
    EXPECT_EQ(storedFlags("0004"), firstTrue(17));
    // No to the question writes nothing.
    typeLevel("4");
    boxes.no();
    click(screen->saveButton());
    // Still the "2" of the save before; the typed "4" stayed on the screen only.
    EXPECT_EQ(storedLevel("0004"), "2");
}

// Two operators share a name, one at level 4 and one at level 3. The save goes by name, so both
// rows change, and only their numbers can tell them apart afterwards.
TEST_F(Rights, EveryOperatorOfTheNameIsWritten)
{
    addOperator(data.store(), "0008", "丁一", "dy2", "3");
    open();
    choose("丁一");
    ASSERT_EQ(screen->levelBox()->text(), "4"); // the first in name order
    typeLevel("2");
    boxes.yes();
    click(screen->saveButton());
    EXPECT_EQ(storedLevel("0004"), "2");
    EXPECT_EQ(storedLevel("0008"), "2");
    EXPECT_EQ(storedFlags("0008"), firstTrue(17));
}

TEST_F(Rights, WhatCannotBeSavedIsSaidAndNothingIsWritten)
{
    const auto before = data.store().rows(db::tables::purview);
    // Compares row by row and value by value with the copy taken before the screen opened. The
    // size check comes first so that before[i] stays in range.
    auto unchanged = [&] {
        const auto now = data.store().rows(db::tables::purview);
        ASSERT_EQ(now.size(), before.size());
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_EQ(now[i].values(), before[i].values()) << i;
    };
    open();
    // Nobody chosen.
    click(screen->saveButton());
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W(kTitle, "请先选择操作员，数据没有保存。")});
    unchanged();
    // The system administrator, as shown or with another level typed.
    for (const char* level : {"1", "2"}) {
        boxes.clear();
        choose("admin");
        typeLevel(QString::fromUtf8(level));
        // Choosing admin and typing "1" raise boxes of their own. Clearing again leaves just the
        // refusal, which also shows that the save question was never asked.
        boxes.clear();
        click(screen->saveButton());
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W(kTitle, "系统管理员的权限不可修改，数据没有保存。")}) << level;
        unchanged();
    }
    // A level nobody's rights are written for: "1" typed for another, or none at all.
    for (const char* level : {"1", "", "0"}) {
        boxes.clear();
        choose("丁一");
        typeLevel(QString::fromUtf8(level));
        boxes.clear();
        click(screen->saveButton());
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W(kTitle, "权限级别只能是2、3或4，数据没有保存。")}) << level;
        unchanged();
        // Still changed and not saved: the screen cannot be left until saved or reverted.
        EXPECT_FALSE(screen->exitButton()->isEnabled());
    }
}

TEST_F(Rights, RevertShowsTheStoredRightsAgain)
{
    open();
    choose("丁一");
    typeLevel("2");
    EXPECT_FALSE(boxesEnabled());
    click(screen->revertButton());
    EXPECT_EQ(screen->levelBox()->text(), "4");
    EXPECT_EQ(shown(), storedFlags("0004"));
    EXPECT_TRUE(boxesEnabled());
    EXPECT_TRUE(screen->exitButton()->isEnabled());
    EXPECT_FALSE(screen->revertButton()->isEnabled());

    choose("王二");
    typeLevel("4");
    // Unticks 入库退货, so the revert has both a box and the level to put back.
    click(screen->flagBoxes()[3]);
    EXPECT_FALSE(screen->exitButton()->isEnabled());
    click(screen->revertButton());
    EXPECT_EQ(shown(), firstTrue(17));
    EXPECT_FALSE(boxesEnabled());
    // Leaving works again.
    click(screen->exitButton());
    // The closed screen is deleted through a deferred event, which has to be delivered by hand
    // here because no event loop is running to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull());
}

// Coming back to the window from another one keeps what was shown and typed.
TEST_F(Rights, ReturningToTheWindowKeepsItsState)
{
    open();
    choose("丁一");
    // Ticks 库存盘点, which 丁一 does not have in the store, so reloading on activation would lose it
    // and show up below.
    click(screen->flagBoxes()[5]);
    const Flags edited = shown();
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    screen->activateWindow();
    QApplication::setActiveWindow(screen);
    QApplication::processEvents();
    EXPECT_EQ(shown(), edited);
    EXPECT_TRUE(boxesEnabled());
    EXPECT_EQ(screen->levelBox()->text(), "4");
}

} // namespace
