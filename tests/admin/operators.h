/*
 * A GoogleTest fixture that seeds a store in SetUp() and lets a test work the screen as a user
 * would. open() shows the screen, confirmAs() enters a name and password, and editor() goes on to
 * the user editor, first making up whichever of those two steps is still to do. Message boxes are
 * answered through boxes, so a test queues its answers before the click that raises them. What was
 * stored is read back with operatorNumbered() and flagsOf().
 */
#pragma once
// The operator accounts screen opened from a main window on a data directory with two operators
// beside its administrator, for the tests that drive it and its user editor through their widgets.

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
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace admin_tests {

using testing_support::Boxes;
using testing_support::TempData;
using testing_support::addOperator;
using testing_support::typeText;
using app::Right;

class Operators : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The login is reached through a free function and outlives the fixture, so it is reset
        // here and again in TearDown() to keep one test's failure count out of the next.
        app::resetLogin();
        menu::registerScreens();
        // The administrator 0001 / admin / secret comes with the data directory.
        addOperator(data.store(), "0003", "王芳", "wf", "3", {Right::pckdj, Right::prkdj, Right::pckth, Right::prkth});
        addOperator(data.store(), "0002", "李华", "lh", "4", {Right::pkccx, Right::psjbf});
    }
    void TearDown() override
    {
        for (QWidget* w : mainWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isWindow())
                delete w;
        app::resetLogin();
    }

    void open()
    {
        screen = qobject_cast<form::ModifyPassword*>(menu::openScreen("modifypassword", data.store(), &mainWindow));
        ASSERT_TRUE(screen);
        screen->activateWindow();
        QApplication::setActiveWindow(screen);
    }
    // Replaces what the box holds. The keys go to the widget with the focus, so the window must be
    // active and the box enabled, or they land elsewhere.
    void type(QWidget* box, const QString& text)
    {
        box->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->clear();
        if (auto* combo = qobject_cast<QComboBox*>(box))
            combo->lineEdit()->clear();
        typeText(QApplication::focusWidget(), text);
    }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    void confirmAs(const QString& name, const QString& password)
    {
        type(screen->nameBox(), name);
        type(screen->passwordBox(), password);
        click(screen->confirmButton());
    }
    bool closed()
    {
        // No event loop runs between a test's steps, so pending deferred deletions are delivered
        // by hand; the QPointer then turns null if the screen was among them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull();
    }
    // The editor, opened through the main window after the administrator's password.
    form::UserEditor* editor()
    {
        if (!screen)
            open();
        if (!screen->usersButton()->isEnabled())
            confirmAs("admin", "secret");
        click(screen->usersButton());
        form::UserEditor* e = screen->editor();
        e->activateWindow();
        QApplication::setActiveWindow(e);
        return e;
    }
    db::Row operatorNumbered(const QString& number)
    {
        auto r = data.store().findFirst(db::tables::purview, db::Condition::exact("操作员编号", number));
        return r ? *r : db::Row();
    }
    static std::vector<bool> flagsOf(const db::Row& r)
    {
        std::vector<bool> out;
        for (auto f : db::schema::rightFields())
            out.push_back(r.logical(f));
        return out;
    }
    // Expected flags in the order of rightFields(), as flagsOf() returns them: firstTrue(4) sets
    // indexes 0 to 3 and leaves the rest false. n must not exceed kRightCount.
    static std::vector<bool> firstTrue(int n)
    {
        std::vector<bool> out(app::kRightCount, false);
        for (int i = 0; i < n; ++i)
            out[size_t(i)] = true;
        return out;
    }

    // Members are destroyed in reverse order, so mainWindow and whatever is still under it go
    // before the store.
    TempData data;
    Boxes boxes;
    QWidget mainWindow;
    QPointer<form::ModifyPassword> screen;
};

} // namespace admin_tests
