// The operator accounts screen and its user editor, driven through their widgets; every box is
// answered by the hook.

#include "operators.h"

#include "database/password.h"
#include "database/store.h"
#include "form/modifypassword.h"
#include "menu/screens.h"
#include "session/session.h"
#include "support/boxes.h"
#include "support/keys.h"
#include "support/operators.h"
#include "support/tempdir.h"
#include "widgets/tablecombo.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;
using app::Right;

namespace {

using admin_tests::Operators;

const QString kTitle = QStringLiteral("操作员管理");
const QString kFailed = QStringLiteral("操作失败！");
const QString kDone = QStringLiteral("操作成功！");
const QString kSure = QStringLiteral("确定要保存吗？");
// Asked after kSure when the number already has a row, so saving over an existing operator takes
// two answers where a new one takes one.
const QString kExists = QStringLiteral("该操作员已经存在，要修改吗？");
const QString kLevelOne = QStringLiteral("级别1为系统管理员，不能有多个，请重新输入！");


// ---- the main window ----

TEST_F(Operators, OpensWithTheCounterAtZeroAndOnlyTheConfirmationOpen)
{
    // Starting from 2 shows that the zero below comes from opening the screen and not from the
    // reset in SetUp().
    app::login().cn = 2;
    open();
    EXPECT_EQ(app::login().cn, 0);
    EXPECT_EQ(screen->windowTitle(), kTitle);
    // The texts are gathered first and then looked up, so the order in which findChildren()
    // returns the labels does not matter.
    QStringList labels;
    for (auto* l : screen->findChildren<QLabel*>())
        labels << l->text();
    for (const char* l : {"请选择操作员：", "请输入密码：", "请输入新密码：", "请确认新密码："})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(l))) << l;
    auto* note = screen->findChild<QGroupBox*>();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title(), " 说  明 ");
    EXPECT_EQ(screen->findChild<QLabel*>("note")->text(),
              "    在本对话框中，您可以修改自己的密码。                          如果您是系统管理员，那么您还可以为本系统"
              "增加新用户以及设置他们的密码，或者删除不再使用本系统的用户。");
    EXPECT_EQ(screen->usersButton()->text(), "增删用户");
    EXPECT_EQ(screen->changeButton()->text(), "修改密码");
    EXPECT_EQ(screen->confirmButton()->text(), "密码确定");
    EXPECT_EQ(screen->exitButton()->text(), "×退出");
    EXPECT_FALSE(screen->newPasswordBox()->isEnabled());
    EXPECT_FALSE(screen->confirmBox()->isEnabled());
    EXPECT_FALSE(screen->changeButton()->isEnabled());
    EXPECT_FALSE(screen->usersButton()->isEnabled());
    EXPECT_TRUE(screen->confirmButton()->isEnabled());
    // The editor exists as soon as the screen does, but hidden; the users button later shows it.
    EXPECT_FALSE(screen->editor()->isVisible());
    // The blank is masked like the other characters, so four typed characters give four asterisks.
    type(screen->passwordBox(), "ab c");
    EXPECT_EQ(screen->passwordBox()->displayText(), "****");
}

// Each failed confirmation raises login().cn, whichever answer is given: "adm" makes it 1,
// "nobody" makes it 2, and repeating "nobody" is the third failure.
TEST_F(Operators, AWrongNameIsAskedAboutAndTheThirdFailureClosesTheWindow)
{
    open();
    // Only a whole name is found; Yes empties the name box for a new one.
    boxes.yes();
    // "adm" is the beginning of "admin" and the password is the right one for admin, so a search
    // by prefix would let this through.
    confirmAs("adm", "secret");
    EXPECT_EQ(boxes.lines(), std::vector<QString>{Q(kTitle, "操作员错误，请重新输入！")});
    EXPECT_EQ(screen->nameBox()->value(), "");
    EXPECT_EQ(QApplication::focusWidget(), screen->nameBox());
    // No leaves it as typed.
    boxes.clear();
    boxes.no();
    confirmAs("nobody", "x");
    EXPECT_EQ(screen->nameBox()->value(), "nobody");
    EXPECT_EQ(app::login().cn, 2);
    EXPECT_FALSE(closed());
    // The third closes the window without a further message.
    boxes.clear();
    boxes.no();
    // Nothing is retyped: the No above left "nobody" in the name box, so the same name fails
    // again. The question is still asked this third time, which accounts for the one box.
    click(screen->confirmButton());
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_TRUE(closed());
}

TEST_F(Operators, AWrongPasswordIsAskedAboutAndNoClosesTheWindow)
{
    open();
    boxes.yes();
    // The blanks around the name are ignored: the question that follows is about the password, so
    // the operator was found.
    confirmAs(" admin ", "wrong");
    EXPECT_EQ(boxes.lines(), std::vector<QString>{Q(kTitle, "原密码错误，请重新输入！")});
    EXPECT_EQ(screen->passwordBox()->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), screen->passwordBox());
    // This is the second failure, still below the limit of three, so it is the answer No that
    // closes the window here. After a wrong name, No leaves it open.
    boxes.no();
    type(screen->passwordBox(), "wrong again");
    click(screen->confirmButton());
    EXPECT_TRUE(closed());
}

// Wrong names and wrong passwords share one counter: one unknown name and two wrong passwords add
// up to three.
TEST_F(Operators, TheThirdFailureOfEitherKindIsToldAndClosesTheWindow)
{
    open();
    // The answers are used up in the order given. The last Yes asks for another try at the
    // password, but the limit has been reached, so the refusal follows as a further box.
    boxes.no().yes().yes();
    confirmAs("nobody", "x");
    confirmAs("admin", "wrong");
    EXPECT_FALSE(closed());
    type(screen->passwordBox(), "wrong");
    click(screen->confirmButton());
    EXPECT_EQ(boxes.last(), W(kFailed, "对不起，您无权修改密码！"));
    EXPECT_TRUE(closed());
}

TEST_F(Operators, AConfirmedPasswordOpensTheNewPasswordAndTheEditor)
{
    open();
    // An operator of level 3 gets the users button as well, and the blanks around the password are
    // ignored. Name and password are then locked, so the new password belongs to the operator just
    // confirmed.
    confirmAs("王芳", " wf ");
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(screen->newPasswordBox()->isEnabled());
    EXPECT_TRUE(screen->confirmBox()->isEnabled());
    EXPECT_TRUE(screen->changeButton()->isEnabled());
    EXPECT_TRUE(screen->usersButton()->isEnabled());
    EXPECT_FALSE(screen->confirmButton()->isEnabled());
    EXPECT_FALSE(screen->nameBox()->isEnabled());
    EXPECT_FALSE(screen->passwordBox()->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), screen->newPasswordBox());
}

TEST_F(Operators, ANewPasswordMustBeConfirmedWholeAndIsStoredOnlyAsAHash)
{
    open();
    confirmAs("王芳", "wf");
    struct Case {
        const char* fresh;
        const char* again;
        const char* message;
    };
    // Blanks alone count as no password. The other rows differ from "newpass" by being shorter,
    // longer or led by a blank, so a comparison of the beginning alone, or one that trims the
    // front, would fail here.
    const Case refused[] = {
        {"   ", "   ", "请输入新密码！"},
        {"newpass", "newp", "新密码输入有误，请重新输入！"}, // only the beginning of the new password
        {"newpass", "newpass2", "新密码输入有误，请重新输入！"},
        {"newpass", " newpass", "新密码输入有误，请重新输入！"},
    };
    for (const Case& c : refused) {
        boxes.clear();
        type(screen->newPasswordBox(), c.fresh);
        type(screen->confirmBox(), c.again);
        click(screen->changeButton());
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W(kTitle, QString::fromUtf8(c.message))}) << c.again;
        // A refusal keeps the confirmation: the new password boxes stay open with the focus on the
        // first, which is why the loop can go on without confirming again.
        EXPECT_TRUE(screen->newPasswordBox()->isEnabled());
        EXPECT_FALSE(screen->nameBox()->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), screen->newPasswordBox());
        // The old password must still match after each refusal, which shows that nothing was
        // written before the check.
        EXPECT_TRUE(db::password::verify(operatorNumbered("0003").text("密码"), "wf"));
    }
    boxes.clear();
    type(screen->newPasswordBox(), "newpass");
    type(screen->confirmBox(), "newpass  "); // blanks after it do not count
    click(screen->changeButton());
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W(kTitle, "密码修改成功！")});
    // Read again from the store, since the row fetched inside the loop predates the change. The
    // new password must match and the old one must not.
    const QString stored = operatorNumbered("0003").text("密码");
    EXPECT_FALSE(stored.contains("newpass"));
    EXPECT_TRUE(db::password::verify(stored, "newpass"));
    EXPECT_FALSE(db::password::verify(stored, "wf"));
    for (QLineEdit* b : {screen->passwordBox(), screen->newPasswordBox(), screen->confirmBox()})
        EXPECT_EQ(b->text(), "");
    EXPECT_FALSE(screen->newPasswordBox()->isEnabled());
    EXPECT_FALSE(screen->confirmBox()->isEnabled());
    // A second change needs the window opened again.
    EXPECT_TRUE(screen->nameBox()->isEnabled());
    EXPECT_FALSE(screen->confirmButton()->isEnabled());
}

// ---- the user editor ----

TEST_F(Operators, TheEditorShowsTheFirstOperatorByNumberAndNeverAPassword)
{
    form::UserEditor* e = editor();
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->windowTitle(), "增删用户");
    EXPECT_TRUE(e->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(e->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(e->numberBox()->text(), "0001");
    EXPECT_EQ(e->levelBox()->text(), "1");
    EXPECT_EQ(e->nameBox()->text(), "admin");
    // The password box stays empty although the row holds a password hash.
    EXPECT_EQ(e->passwordBox()->text(), "");
    for (QLineEdit* b : {e->numberBox(), e->levelBox(), e->nameBox(), e->passwordBox()})
        EXPECT_FALSE(b->isEnabled());
    // Browsing and editing are opposite states: while browsing, the boxes, save and cancel are
    // disabled, and add, modify, remove and exit are enabled.
    EXPECT_FALSE(e->saveButton()->isEnabled());
    EXPECT_FALSE(e->cancelButton()->isEnabled());
    for (QPushButton* b : {e->addButton(), e->modifyButton(), e->removeButton(), e->exitButton()})
        EXPECT_TRUE(b->isEnabled());
}

TEST_F(Operators, TheNavigationButtonsStepByNumberAndSayWhenAnEndIsReached)
{
    form::UserEditor* e = editor();
    click(e->nextButton());
    EXPECT_EQ(e->numberBox()->text(), "0002");
    click(e->lastButton());
    EXPECT_EQ(e->numberBox()->text(), "0003");
    // Jumping to an end disables the two buttons that lead towards it at once. Stepping onto the
    // same row does not, as the clicks further down show.
    EXPECT_FALSE(e->nextButton()->isEnabled());
    EXPECT_FALSE(e->lastButton()->isEnabled());
    EXPECT_TRUE(e->previousButton()->isEnabled());
    click(e->previousButton());
    click(e->firstButton());
    EXPECT_EQ(e->numberBox()->text(), "0001");
    EXPECT_FALSE(e->firstButton()->isEnabled());
    EXPECT_FALSE(e->previousButton()->isEnabled());
    // Past either end the box says so and the end row stays.
    click(e->nextButton());
    // The second step from 0001 lands on 0003 with no box and the button still enabled. The third
    // click finds no further row, shows the box and disables the button.
    click(e->nextButton());
    EXPECT_EQ(boxes.count(), 0);
    click(e->nextButton());
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W("管理窗口", "已经是最后一条记录")});
    EXPECT_EQ(e->numberBox()->text(), "0003");
    EXPECT_FALSE(e->nextButton()->isEnabled());
    boxes.clear();
    click(e->previousButton());
    click(e->previousButton());
    EXPECT_EQ(e->numberBox()->text(), "0001");
    EXPECT_TRUE(e->previousButton()->isEnabled());
    EXPECT_EQ(boxes.count(), 0);
    click(e->previousButton());
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W("信息窗口", "已是第一个记录")});
    EXPECT_EQ(e->numberBox()->text(), "0001");
    EXPECT_FALSE(e->previousButton()->isEnabled());
    // Failing to go back at the first row disables the previous button and leaves the way forward
    // open.
    EXPECT_TRUE(e->nextButton()->isEnabled());
    EXPECT_EQ(e->passwordBox()->text(), "");
}

// One level to try and what saving it must give. For an accepted level, flags has kRightCount
// entries, so that it can equal the result of flagsOf().
struct NewOperator {
    const char* level;
    std::vector<bool> flags; // empty: refused
    const char* message;     // of the refusal
};

TEST_F(Operators, AnAddedOperatorGetsTheRightsOfItsLevelAndOtherLevelsAreRefused)
{
    // Level 4 expects firstTrue(0), a full list of false values; it is not empty, so it counts as
    // accepted. Compared as text, "5" and "x" come after "4" while "0" and "" come before "2", and
    // the two messages divide them the same way.
    const std::vector<NewOperator> cases = {
        {"2", firstTrue(17), ""},
        {"3", firstTrue(4), ""},
        {"4", firstTrue(0), ""},
        {"1", {}, "级别1为系统管理员，不能有多个，请重新输入！"},
        {"5", {}, "级别不能大于4，请重新输入"},
        {"x", {}, "级别不能大于4，请重新输入"},
        {"0", {}, "级别只能是2、3或4，请重新输入"},
        {"", {}, "级别只能是2、3或4，请重新输入"},
    };
    form::UserEditor* e = editor();
    int n = 10;
    for (const NewOperator& c : cases) {
        SCOPED_TRACE(c.level);
        // The numbers run from 11 to 18, one for each case, so no case meets a row saved by an
        // earlier one and the question about an existing operator does not come up.
        const QString number = QString::number(++n);
        boxes.clear();
        // Kept to compare after a refusal. The accepted cases come first and leave the editor on
        // their new row, so the refused ones start from and return to 13.
        const QString shown = e->numberBox()->text();
        click(e->addButton());
        EXPECT_TRUE(e->editing());
        EXPECT_EQ(QApplication::focusWidget(), e->numberBox());
        for (QLineEdit* b : {e->numberBox(), e->levelBox(), e->nameBox(), e->passwordBox()}) {
            EXPECT_TRUE(b->isEnabled());
            EXPECT_EQ(b->text(), "");
        }
        EXPECT_FALSE(e->addButton()->isEnabled());
        EXPECT_FALSE(e->nextButton()->isEnabled());
        type(e->numberBox(), number);
        type(e->levelBox(), QString::fromUtf8(c.level));
        type(e->nameBox(), "新人" + number);
        type(e->passwordBox(), "pw" + number);
        EXPECT_EQ(e->passwordBox()->displayText(), QString(e->passwordBox()->text().size(), u'*'));
        // One answer is enough for both outcomes: the save question comes before the level is
        // checked, and a refusal is a message that follows it.
        boxes.yes();
        click(e->saveButton());
        const db::Row row = operatorNumbered(number);
        if (c.flags.empty()) {
            EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(kTitle, kSure), W(kFailed, QString::fromUtf8(c.message))}));
            EXPECT_TRUE(row.isNull());
            // The boxes show the row they were on again, disabled.
            EXPECT_EQ(e->numberBox()->text(), shown);
        } else {
            EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(kTitle, kSure), W(kDone, "数据保存完毕")}));
            ASSERT_FALSE(row.isNull());
            EXPECT_EQ(row.text("操作员姓名"), "新人" + number);
            EXPECT_EQ(row.text("权限级别"), QString::fromUtf8(c.level));
            EXPECT_EQ(flagsOf(row), c.flags);
            EXPECT_TRUE(db::password::verify(row.text("密码"), "pw" + number));
            EXPECT_EQ(e->numberBox()->text(), number);
            EXPECT_EQ(e->passwordBox()->text(), "");
        }
        EXPECT_FALSE(e->editing());
        for (QLineEdit* b : {e->numberBox(), e->levelBox(), e->nameBox(), e->passwordBox()})
            EXPECT_FALSE(b->isEnabled());
        EXPECT_TRUE(e->addButton()->isEnabled());
        EXPECT_FALSE(e->saveButton()->isEnabled());
    }
}

TEST_F(Operators, ANewOperatorNeedsANumberAndAPassword)
{
    form::UserEditor* e = editor();
    // Level and name are acceptable in both cases, so the refusal can only come from the field
    // under test. A password of one blank counts as empty.
    for (auto [number, password, message] : {std::tuple{"", "pw", "操作员编号编号不能为空"}, std::tuple{"20", " ", "密码不能为空，请输入密码"}}) {
        boxes.clear();
        click(e->addButton());
        type(e->numberBox(), number);
        type(e->levelBox(), "3");
        type(e->nameBox(), "某人");
        type(e->passwordBox(), password);
        boxes.yes();
        click(e->saveButton());
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(kTitle, kSure), W(kFailed, message)}));
        // Still the administrator and the two operators from SetUp(); afterwards the boxes show
        // the administrator's row again, where the editor stood before the add.
        EXPECT_EQ(data.store().count(db::tables::purview), 3);
        EXPECT_EQ(e->nameBox()->text(), "admin");
    }
}

TEST_F(Operators, NoToTheSaveQuestionKeepsTheTypingGoing)
{
    form::UserEditor* e = editor();
    click(e->addButton());
    type(e->numberBox(), "0009");
    type(e->levelBox(), "3");
    // The password is still missing, yet No brings no complaint about it: the question comes
    // before the checks, and No goes back to the typing with the boxes as they were.
    boxes.no();
    click(e->saveButton());
    EXPECT_EQ(boxes.lines(), std::vector<QString>{Q(kTitle, kSure)});
    EXPECT_TRUE(e->editing());
    EXPECT_EQ(e->numberBox()->text(), "0009");
    EXPECT_TRUE(e->numberBox()->isEnabled());
    EXPECT_TRUE(operatorNumbered("0009").isNull());
    // Cancel drops the typed values without a question and returns to the row shown before the
    // add.
    click(e->cancelButton());
    EXPECT_FALSE(e->editing());
    EXPECT_EQ(e->numberBox()->text(), "0001");
}

TEST_F(Operators, ModifyThenSaveChangesNameAndPasswordAndKeepsTheFlags)
{
    form::UserEditor* e = editor();
    click(e->nextButton()); // 0002 李华, level 4 with two flags of its own
    // Adding an operator of level 4 sets no flags, so the two flags this one has would be lost if
    // a save applied the level's defaults. The copy taken here is compared after the save.
    const std::vector<bool> flags = flagsOf(operatorNumbered("0002"));
    click(e->modifyButton());
    // Number and level are locked during a change, so the save goes back to the same row with the
    // level shown.
    EXPECT_FALSE(e->numberBox()->isEnabled());
    EXPECT_FALSE(e->levelBox()->isEnabled());
    EXPECT_TRUE(e->nameBox()->isEnabled());
    EXPECT_TRUE(e->passwordBox()->isEnabled());
    EXPECT_EQ(e->passwordBox()->text(), "");
    type(e->nameBox(), "李华华");
    type(e->passwordBox(), "lhlh");
    // The first Yes answers the save question, the second the one about the number that already
    // exists.
    boxes.yes().yes();
    click(e->saveButton());
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(kTitle, kSure), Q(kTitle, kExists), W(kDone, "数据修改完毕")}));
    db::Row row = operatorNumbered("0002");
    EXPECT_EQ(row.text("操作员姓名"), "李华华");
    EXPECT_EQ(row.text("权限级别"), "4");
    EXPECT_EQ(flagsOf(row), flags);
    EXPECT_TRUE(db::password::verify(row.text("密码"), "lhlh"));
    EXPECT_EQ(e->nameBox()->text(), "李华华");
    EXPECT_EQ(e->passwordBox()->text(), "");

    // An empty password box leaves the password as it is; No to the second question writes nothing.
    boxes.clear();
    click(e->modifyButton());
    type(e->nameBox(), "李四");
    // The password box was left alone after the change began and is therefore empty. For an
    // existing operator that is accepted, unlike for a new one.
    boxes.yes().yes();
    click(e->saveButton());
    row = operatorNumbered("0002");
    EXPECT_EQ(row.text("操作员姓名"), "李四");
    EXPECT_TRUE(db::password::verify(row.text("密码"), "lhlh"));
    boxes.clear();
    click(e->modifyButton());
    type(e->nameBox(), "不要");
    // Yes to saving, then No to overwriting: a third box reports the return, and the name box goes
    // back to the stored name.
    boxes.yes().no();
    click(e->saveButton());
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(kTitle, kSure), Q(kTitle, kExists), W(kTitle, "返回")}));
    EXPECT_EQ(operatorNumbered("0002").text("操作员姓名"), "李四");
    EXPECT_EQ(e->nameBox()->text(), "李四");
}

TEST_F(Operators, TheSystemAdministratorIsChangedNowhereInTheEditor)
{
    form::UserEditor* e = editor();
    // The whole row is kept, so the comparison at the end covers name, level, password hash and
    // flags together.
    const db::Row before = operatorNumbered("0001");
    // Through "修改": the level shown is "1".
    click(e->modifyButton());
    type(e->nameBox(), "boss");
    type(e->passwordBox(), "other");
    // A single Yes is queued because the refusal comes before the question about the existing
    // number.
    boxes.yes();
    click(e->saveButton());
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(kTitle, kSure), W(kFailed, kLevelOne)}));
    // Through "添加" under the administrator's number with another level: it would take the
    // administrator's level away, and no screen can give it back.
    boxes.clear();
    click(e->addButton());
    type(e->numberBox(), "0001");
    type(e->levelBox(), "2");
    type(e->nameBox(), "boss");
    type(e->passwordBox(), "other");
    boxes.yes();
    click(e->saveButton());
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(kTitle, kSure), W(kFailed, kLevelOne)}));
    const db::Row after = operatorNumbered("0001");
    EXPECT_EQ(after.values(), before.values());
    // A refused save also ends the editing, so the boxes are locked again.
    EXPECT_FALSE(e->numberBox()->isEnabled());
    // Its password changes in the main window.
    ASSERT_TRUE(db::password::verify(after.text("密码"), "secret"));
}

TEST_F(Operators, AChangedLevelMustBeOneOfTheThree)
{
    form::UserEditor* e = editor();
    click(e->addButton());
    // The add button is used with a number that is already taken, because the level box is locked
    // in a change. The level is refused before the question about overwriting, and the stored 3
    // stays.
    type(e->numberBox(), "0003");
    type(e->levelBox(), "0");
    type(e->nameBox(), "王芳");
    boxes.yes();
    click(e->saveButton());
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(kTitle, kSure), W(kFailed, "级别只能是2、3或4，请重新输入")}));
    EXPECT_EQ(operatorNumbered("0003").text("权限级别"), "3");
    // An operator whose stored level is none of them can still be renamed, keeping it.
    addOperator(data.store(), "0005", "赵六", "zl", "");
    click(e->lastButton());
    ASSERT_EQ(e->numberBox()->text(), "0005");
    boxes.clear();
    click(e->modifyButton());
    type(e->nameBox(), "赵六六");
    boxes.yes().yes();
    click(e->saveButton());
    EXPECT_EQ(boxes.last(), W(kDone, "数据修改完毕"));
    EXPECT_EQ(operatorNumbered("0005").text("操作员姓名"), "赵六六");
}

TEST_F(Operators, RemovingANumberTakesOnlyThatWholeNumberAndTheBlankOnes)
{
    // With the three operators already there, these make seven rows. The number "1" is also the
    // beginning of "10" and "11", so a removal by prefix would take those too.
    addOperator(data.store(), "1", "一号", "1", "3");
    addOperator(data.store(), "10", "十号", "10", "3");
    addOperator(data.store(), "11", "十一号", "11", "3");
    addOperator(data.store(), "", "无号", "0", "3");
    form::UserEditor* e = editor();
    // Number order: "", 0001, 0002, 0003, 1, 10, 11.
    click(e->firstButton());
    // Numbers are ordered as text, so "1" comes after "0003". Starting from the blank number, four
    // steps reach it.
    while (e->numberBox()->text() != "1")
        click(e->nextButton());
    boxes.no();
    click(e->removeButton());
    EXPECT_EQ(boxes.lines(), std::vector<QString>{Q(kTitle, "确定要删除吗？")});
    EXPECT_EQ(data.store().count(db::tables::purview), 7);
    boxes.clear();
    boxes.yes();
    click(e->removeButton());
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(kTitle, "确定要删除吗？"), W(kDone, "删除完毕")}));
    QStringList left;
    for (const db::Row& r : data.store().rows(db::tables::purview, {}, db::Order::by("操作员编号")))
        left << r.text("操作员编号");
    // Five of the seven rows are left: "1" went because it was chosen, and the blank number went
    // with it. The editor then stands on the first remaining row.
    EXPECT_EQ(left, (QStringList{"0001", "0002", "0003", "10", "11"}));
    EXPECT_EQ(e->numberBox()->text(), "0001");
}

TEST_F(Operators, TheOnlySystemAdministratorIsNotRemoved)
{
    form::UserEditor* e = editor();
    ASSERT_EQ(e->numberBox()->text(), "0001");
    // The question comes first and the refusal after it, so Yes has to be given even for a row
    // that cannot be removed.
    boxes.yes();
    click(e->removeButton());
    EXPECT_EQ(boxes.lines(),
              (std::vector<QString>{Q(kTitle, "确定要删除吗？"), W(kFailed, "级别1为系统管理员，不能删除！系统中必须有一个系统管理员。")}));
    EXPECT_FALSE(operatorNumbered("0001").isNull());
    // The operator logged in may remove another, or itself when it is not the administrator.
    click(e->lastButton());
    boxes.clear();
    boxes.yes();
    click(e->removeButton());
    EXPECT_EQ(boxes.last(), W(kDone, "删除完毕"));
    EXPECT_TRUE(operatorNumbered("0003").isNull());
}

TEST_F(Operators, ClosingTheMainWindowLeavesAShownEditorUntilItsOwnExit)
{
    // A QPointer is needed here because the test asks whether the editor has been deleted; a plain
    // pointer could not tell.
    QPointer<form::UserEditor> e = editor();
    click(screen->exitButton());
    EXPECT_TRUE(closed());
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->isVisible());
    // It still works on the table.
    click(e->nextButton());
    EXPECT_EQ(e->numberBox()->text(), "0002");
    // With the screen gone, the exit button deletes the editor instead of hiding it. closed()
    // looks at the screen, so the pending deletion is delivered directly here.
    click(e->exitButton());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(e.isNull());

    // A hidden editor goes with the main window.
    open();
    QPointer<form::UserEditor> hidden = editor();
    // While its screen is open, the exit button just hides the editor, and the pointer stays valid
    // until the screen closes.
    click(hidden->exitButton());
    EXPECT_FALSE(hidden->isVisible());
    click(screen->exitButton());
    EXPECT_TRUE(closed());
    EXPECT_TRUE(hidden.isNull());
}

} // namespace
