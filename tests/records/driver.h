/*
 * Works a record screen much as a user does and reads back what it shows. A Driver takes over a
 * screen built by the caller, shows and activates it, then finds its widgets by object name: fixed
 * names for buttons, field names for boxes. Clicks and typing are real mouse and key events, so
 * disabled controls, masks and focus rules take part. The handlers run before a click returns, so
 * answers to message boxes must be prepared beforehand. The screen is deleted with the Driver,
 * which must go before the store.
 */
#pragma once
// Drives a record screen through its real widgets: clicks, typing, page tabs, the grid.

#include "database/store.h"
#include "widgets/dateedit.h"
#include "widgets/grid.h"
#include "widgets/numberedit.h"
#include "form/recordscreen.h"
#include "support/boxes.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>

namespace records_test {

using testing_support::Boxes;
using testing_support::Q;
using testing_support::TempData;
using testing_support::W;

// The length is passed because a string_view need not end in a null character.
inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// One record screen under test, opened over a data directory.
class Driver {
public:
    // Takes ownership: the destructor deletes the screen. The window is made active because Qt
    // gives keyboard focus only inside the active window.
    explicit Driver(form::RecordScreen* screen) : screen_(screen)
    {
        screen_->show();
        screen_->activateWindow();
        QApplication::setActiveWindow(screen_);
    }
    ~Driver() { delete screen_.data(); }

    form::RecordScreen* screen() const { return screen_; }
    // A closed screen may be hidden or already deleted; the null check comes first for the second
    // case.
    bool isOpen() const { return !screen_.isNull() && screen_->isVisible(); }

    QPushButton* button(const char* name) const
    {
        auto* b = screen_->findChild<QPushButton*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns
        // void.
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    void add() { click("cadd"); }
    void save() { click("csave"); }
    void cancel() { click("ccancel"); }
    void modify() { click("cmodify"); }
    void del() { click("cdel"); }
    void exit() { click("cexit"); }
    void first() { click("firstButton"); }
    void previous() { click("previousButton"); }
    void next() { click("nextButton"); }
    void last() { click("lastButton"); }

    QWidget* boxWidget(std::string_view field) const
    {
        auto* w = screen_->findChild<QWidget*>(qs(field));
        EXPECT_NE(w, nullptr) << field;
        return w;
    }
    // Null for a multi-line box such as 备注, which is no QLineEdit; use boxWidget() there.
    QLineEdit* box(std::string_view field) const { return qobject_cast<QLineEdit*>(boxWidget(field)); }
    QString text(std::string_view field) const
    {
        QWidget* w = boxWidget(field);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            return m->toPlainText();
        return qobject_cast<QLineEdit*>(w)->text();
    }
    // Tells read-only from editable, which is separate from enabled: a read-only box may still
    // take the focus.
    bool boxOpen(std::string_view field) const
    {
        QWidget* w = boxWidget(field);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            return !m->isReadOnly();
        return !qobject_cast<QLineEdit*>(w)->isReadOnly();
    }
    // Types ASCII into a box as a user would: focus, select all, type.
    void type(std::string_view field, const char* ascii)
    {
        QLineEdit* b = box(field);
        b->setFocus();
        // With the old text selected, the first accepted key replaces it instead of adding to it.
        b->selectAll();
        QTest::keyClicks(b, QString::fromLatin1(ascii));
    }
    // Chinese text cannot be typed through QTest; it is set the way an input method leaves it.
    void setText(std::string_view field, const QString& s) { box(field)->setText(s); }

    QTabWidget* pages() const { return screen_->findChild<QTabWidget*>(QStringLiteral("pages")); }
    void clickTab(int index)
    {
        QTabBar* bar = pages()->tabBar();
        // The click goes through the tab bar's own mouse handling, so a disabled tab stays closed.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    void listPage() { clickTab(1); }
    void detailPage() { clickTab(0); }
    widgets::Grid* grid() const { return screen_->findChild<widgets::Grid*>(QStringLiteral("grid")); }
    int gridRows() const { return grid()->model()->rowCount(); }
    QString gridCell(int row, int col) const { return grid()->model()->index(row, col).data().toString(); }

    // Column, operator and text of the search, then "查询".
    void search(const QString& column, const QString& op, const QString& text)
    {
        auto* col = screen_->findChild<QComboBox*>(QStringLiteral("searchColumn"));
        auto* ops = screen_->findChild<QComboBox*>(QStringLiteral("searchOperator"));
        // An unknown column gives -1, which clears the choice; the next line then reports it.
        col->setCurrentIndex(col->findText(column));
        EXPECT_GE(col->currentIndex(), 0) << column.toStdString();
        // An empty op stands for a user who has chosen no operator: -1 leaves the list without a
        // selection.
        ops->setCurrentIndex(op.isEmpty() ? -1 : ops->findText(op));
        screen_->findChild<QLineEdit*>(QStringLiteral("searchText"))->setText(text);
        click("searchButton");
    }

    QString focusName() const
    {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QStringLiteral("(none)");
    }

    // The enabled controls, compactly: "+" on, "-" off.
    QString states() const
    {
        QString s;
        auto mark = [&](const char* name, const char* tag) {
            s += QString::fromLatin1(tag) + (button(name)->isEnabled() ? u'+' : u'-');
        };
        mark("cadd", "add");
        mark("csave", " save");
        mark("ccancel", " cancel");
        mark("cmodify", " modify");
        mark("cdel", " del");
        mark("cexit", " exit");
        s += QStringLiteral(" |");
        mark("firstButton", " first");
        mark("previousButton", " prev");
        mark("nextButton", " next");
        mark("lastButton", " last");
        s += QStringLiteral(" |");
        mark("searchButton", " search");
        s += QStringLiteral(" list") + (pages()->isTabEnabled(1) ? u'+' : u'-');
        return s;
    }
    // The order is first, previous, next, last: "-+++" means that just "第一个" is off.
    QString navStates() const
    {
        QString s;
        for (const char* n : {"firstButton", "previousButton", "nextButton", "lastButton"})
            s += button(n)->isEnabled() ? u'+' : u'-';
        return s;
    }

private:
    QPointer<form::RecordScreen> screen_;
};

} // namespace records_test
