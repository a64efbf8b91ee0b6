// The rights screen at one desk while another desk changes the same operator: what the other desk
// wrote while "确定要保存吗？" stood open is kept, and a save that wrote nothing is not called done.

#include "database/store.h"
#include "form/fpurview.h"
#include "form/modifypassword.h"
#include "menu/screens.h"
#include "session/session.h"
#include "support/keys.h"
#include "support/operators.h"
#include "support/qtprint.h"
#include "support/tempdir.h"
#include "widgets/msgbox.h"
#include "widgets/tablecombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace testing_support;

namespace {

// Two stores work on the same data: data.store() belongs to the desk with the screen, `other` to
// the second desk. A test puts the second desk's change into whileAsked, and the message box hook
// runs it while the question stands open. That fixes the order of the two desks without threads or
// waiting.
class RightsBesideAnotherDesk : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::resetLogin();
        menu::registerScreens();
        addOperator(data.store(), "0003", "赵三", "zs", "3");
        other = data.openAnother();
        // Every box answered; the question is where the other desk does its part.
        msgbox::setHook([this](const msgbox::Shown& s) {
            shown.push_back(s.text);
            // Emptied before it is called, so the change happens once even if another question
            // follows.
            if (s.kind == msgbox::Kind::Question && whileAsked)
                std::exchange(whileAsked, {})();
            return true;
        });
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it is removed before the fixture goes.
        msgbox::clearHook();
        // Null if the screen has already gone by itself, which keeps it from being deleted twice.
        if (screen)
            delete screen.data();
        app::resetLogin();
    }
    void openAndChoose(const QString& name)
    {
        screen = qobject_cast<form::FPurview*>(menu::openScreen("fpurview", data.store(), &mainWindow));
        ASSERT_TRUE(screen);
        screen->activateWindow();
        QApplication::setActiveWindow(screen);
        widgets::TableComboBox* list = screen->nameList();
        const int target = list->findText(name);
        ASSERT_GE(target, 0);
        list->setFocus();
        list->showPopup();
        QAbstractItemView* v = list->view();
        // With no current row, the first Down makes one current; after that each press moves one
        // row. From row 0 to target 2 takes two presses. The loop only goes down and stops after
        // 20 presses, and the final check on the text catches a list that never got there.
        if (!v->currentIndex().isValid())
            QTest::keyClick(v, Qt::Key_Down);
        for (int i = 0; i < 20 && v->currentIndex().row() < target; ++i)
            QTest::keyClick(v, Qt::Key_Down);
        QTest::keyClick(v, Qt::Key_Return);
        ASSERT_EQ(list->currentText(), name);
    }
    void makeLevel(const char* level)
    {
        screen->levelBox()->setFocus();
        screen->levelBox()->selectAll();
        // The keys go to whichever widget holds the focus after setFocus, which need not be the
        // level box itself.
        typeText(QApplication::focusWidget(), QString::fromLatin1(level));
    }
    std::optional<db::Row> stored(const char* number)
    {
        // Read from the store at each call, so it shows what the other desk wrote as well; empty
        // when the row is gone.
        return data.store().findFirst(db::tables::purview, db::Condition::exact("操作员编号", QString::fromLatin1(number)));
    }

    TempData data;
    std::unique_ptr<db::Store> other;
    std::vector<QString> shown;
    std::function<void()> whileAsked;
    QWidget mainWindow;
    QPointer<form::FPurview> screen;
};

} // namespace

TEST_F(RightsBesideAnotherDesk, APasswordChangedMeanwhileIsKept)
{
    openAndChoose(QStringLiteral("赵三"));
    makeLevel("2");
    // Both desks change the same row but different fields. The save must write the level without
    // putting back the password the screen read earlier.
    whileAsked = [this] {
        other->update(db::tables::purview, db::Condition::exact("操作员编号", QStringLiteral("0003")),
                      {{"密码", [](const db::Row&) { return db::Value(QStringLiteral("changed-at-the-other-desk")); }}});
    };
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(stored("0003"));
    EXPECT_EQ(stored("0003")->text("权限级别"), QStringLiteral("2"));
    EXPECT_EQ(stored("0003")->text("密码"), QStringLiteral("changed-at-the-other-desk"));
}

TEST_F(RightsBesideAnotherDesk, AnOperatorRemovedMeanwhileIsNotSaidToBeSaved)
{
    openAndChoose(QStringLiteral("赵三"));
    makeLevel("2");
    whileAsked = [this] { other->removeWhere(db::tables::purview, db::Condition::exact("操作员编号", QStringLiteral("0003"))); };
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(stored("0003"));
    ASSERT_FALSE(shown.empty());
    // The question was recorded too, so the last text is the one that tells how the save ended.
    EXPECT_EQ(shown.back(), QStringLiteral("请先选择操作员，数据没有保存。"));
}

namespace {

// Adds the way to the operator editor, which is opened from the password screen after a login.
class OperatorsBesideAnotherDesk : public RightsBesideAnotherDesk {
protected:
    void type(QWidget* box, const QString& text)
    {
        box->setFocus();
        // Only a line edit is emptied first; in other boxes the typing starts from what they hold.
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->clear();
        typeText(QApplication::focusWidget(), text);
    }
    form::UserEditor* editor()
    {
        accounts = qobject_cast<form::ModifyPassword*>(menu::openScreen("modifypassword", data.store(), &mainWindow));
        EXPECT_TRUE(accounts);
        accounts->activateWindow();
        QApplication::setActiveWindow(accounts);
        type(accounts->nameBox(), QStringLiteral("admin"));
        type(accounts->passwordBox(), QStringLiteral("secret"));
        QTest::mouseClick(accounts->confirmButton(), Qt::LeftButton);
        QTest::mouseClick(accounts->usersButton(), Qt::LeftButton);
        form::UserEditor* e = accounts->editor();
        e->activateWindow();
        QApplication::setActiveWindow(e);
        return e;
    }
    void TearDown() override
    {
        // Only the windows are deleted here; plain child widgets are left to their parent. It
        // comes before the base TearDown, so the hook is still set while they go.
        for (QWidget* w : mainWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isWindow())
                delete w;
        RightsBesideAnotherDesk::TearDown();
    }
    QPointer<form::ModifyPassword> accounts;
};

} // namespace

// The operator editor's modify: the operator removed at another desk while "该操作员已经存在，要修改吗？"
// stood open is not said to be changed.
TEST_F(OperatorsBesideAnotherDesk, AnOperatorRemovedMeanwhileIsNotSaidToBeChanged)
{
    form::UserEditor* e = editor();
    ASSERT_TRUE(e);
    QTest::mouseClick(e->nextButton(), Qt::LeftButton); // 0003 赵三
    ASSERT_EQ(e->numberBox()->text(), QStringLiteral("0003"));
    QTest::mouseClick(e->modifyButton(), Qt::LeftButton);
    type(e->nameBox(), QStringLiteral("赵三三"));
    // Two questions come up on the way to the save, and the removal belongs to the second.
    // whileAsked would run at the first, so this test sets a hook of its own.
    int asked = 0;
    msgbox::setHook([&](const msgbox::Shown& s) {
        shown.push_back(s.text);
        // The count goes up only for questions, because the kind is tested first; other boxes do
        // not shift it.
        if (s.kind == msgbox::Kind::Question && ++asked == 2)
            other->removeWhere(db::tables::purview, db::Condition::exact("操作员编号", QStringLiteral("0003")));
        return true;
    });
    QTest::mouseClick(e->saveButton(), Qt::LeftButton);
    // A different number of questions would mean that the removal came at another moment or not at
    // all.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(stored("0003"));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), QStringLiteral("该操作员已被删除，数据没有保存。"));
}
