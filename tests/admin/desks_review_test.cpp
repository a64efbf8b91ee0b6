// The rights screen at one desk while another desk changes the same operator: what the other desk
// wrote while "确定要保存吗？" stood open is kept, and a save that wrote nothing is not called done.

#include "database/store.h"
#include "form/fpurview.h"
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
            if (s.kind == msgbox::Kind::Question && whileAsked)
                std::exchange(whileAsked, {})();
            return true;
        });
    }
    void TearDown() override
    {
        msgbox::clearHook();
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
        typeText(QApplication::focusWidget(), QString::fromLatin1(level));
    }
    std::optional<db::Row> stored(const char* number)
    {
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
    EXPECT_NE(shown.back(), QStringLiteral("数据保存完毕"));
}
