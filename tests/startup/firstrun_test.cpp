// The first-start dialog, through its widgets.

#include "startup/firstrun.h"
#include "support/boxes.h"
#include "support/keys.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Fills in app::FirstRunDialog by keyboard, presses its buttons by mouse and then reads its
// result, its boxes and any message recorded. The table of entries below runs through one
// parameterised test, which expects either a warning with the dialog still open or acceptance with
// trimmed values. The dialogs are opened with show() and not exec(), so the test keeps control and
// can look at them after each click. Typing follows the keyboard focus, so the tests that call
// fill first wait until the window is active.
const QString kTitle = QStringLiteral("首次使用");

struct Entry {
    const char* what;
    const char* number;
    const char* name;
    const char* password;
    const char* repeat;
    const char* refusal; // nullptr: accepted
};

// Names the case in gtest's messages, which would otherwise show the struct's bytes, mere
// pointers.
void PrintTo(const Entry& e, std::ostream* os) { *os << e.what; }

class FirstRunEntry : public ::testing::TestWithParam<Entry> {};

// Each text is typed into whichever widget has the focus after setFocus, so a box that cannot take
// the focus shows up as a wrong entry. QApplication::focusWidget() is null while no window of the
// program is active.
void fill(app::FirstRunDialog& d, const Entry& e)
{
    const std::pair<QLineEdit*, const char*> boxes[] = {
        {d.numberBox(), e.number}, {d.nameBox(), e.name}, {d.passwordBox(), e.password}, {d.repeatBox(), e.repeat}};
    for (auto [box, text] : boxes) {
        box->setFocus();
        typeText(QApplication::focusWidget(), QString::fromUtf8(text));
    }
}

TEST_P(FirstRunEntry, RefusesIncompleteEntriesAndTakesTrimmedValues)
{
    const Entry& e = GetParam();
    Boxes boxes;
    app::FirstRunDialog d;
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    fill(d, e);
    QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
    if (e.refusal) {
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W(kTitle, QString::fromUtf8(e.refusal))});
        EXPECT_TRUE(d.isVisible());
        // 0 is also the value of QDialog::Rejected, so only together with the visible dialog does
        // it mean that nothing has been decided yet.
        EXPECT_EQ(d.result(), 0);
    } else {
        EXPECT_EQ(boxes.count(), 0) << boxes.last().toStdString();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.isVisible());
        const db::FirstOperator v = d.values();
        // Blanks go at the ends only: " 0001 " is expected as "0001", while "pass word" keeps the
        // blank inside it. The blanks_around case also shows that " pw " and "pw" count as the
        // same password.
        EXPECT_EQ(v.number, QString::fromUtf8(e.number).trimmed());
        EXPECT_EQ(v.name, QString::fromUtf8(e.name).trimmed());
        EXPECT_EQ(v.password, QString::fromUtf8(e.password).trimmed());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstRunEntry,
                         ::testing::Values(Entry{"complete", "0001", "王经理", "pass word", "pass word", nullptr},
                                           Entry{"blanks_around", " 0001 ", " 王经理 ", " pw ", "pw", nullptr},
                                           Entry{"no_number", "", "王经理", "pw", "pw", "请输入管理员编号！"},
                                           Entry{"blank_number", "   ", "王经理", "pw", "pw", "请输入管理员编号！"},
                                           Entry{"no_name", "0001", " ", "pw", "pw", "请输入管理员姓名！"},
                                           Entry{"no_password", "0001", "王经理", "  ", "  ", "请输入密码！"},
                                           Entry{"passwords_differ", "0001", "王经理", "pw1", "pw2",
                                                 "两次输入的密码不一致，请重新输入！"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(FirstRun, DifferingPasswordsEmptyTheRepeatBoxAndPutTheCursorThere)
{
    Boxes boxes;
    app::FirstRunDialog d;
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // The case name is left empty and the refusal null because fill reads neither.
    fill(d, {"", "0001", "王经理", "abc", "abd", nullptr});
    QTest::mouseClick(d.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(d.repeatBox()->text(), QString());
    EXPECT_EQ(d.passwordBox()->text(), QStringLiteral("abc"));
    EXPECT_EQ(QApplication::focusWidget(), d.repeatBox());
}

TEST(FirstRun, CancelRejectsWithoutAQuestion)
{
    Boxes boxes;
    app::FirstRunDialog d;
    d.show();
    QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(boxes.count(), 0);
}

TEST(FirstRun, EntriesAreHeldToTheWidthOfTheirFields)
{
    app::FirstRunDialog d;
    d.show();
    d.nameBox()->setFocus();
    typeText(d.nameBox(), QString(30, QChar(u'张')));
    // The limit counts characters, not bytes: of 30 typed, 20 stay, although each takes three
    // bytes in UTF-8.
    EXPECT_EQ(d.nameBox()->text().size(), 20);
    typeText(d.numberBox(), QString(30, QChar(u'9')));
    EXPECT_EQ(d.numberBox()->text().size(), 10);
    EXPECT_EQ(d.passwordBox()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.repeatBox()->echoMode(), QLineEdit::Password);
}

} // namespace
