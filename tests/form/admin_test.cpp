// The login form, driven through its widgets; every box answered by the hook.

#include "form/admin.h"
#include "menu/screens.h"
#include "widgets/tablecombo.h"
#include "session/session.h"
#include "support/boxes.h"
#include "support/keys.h"
#include "support/operators.h"
#include "support/tempdir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;
using app::Right;

namespace {

// Drives the login form as an operator would and checks what each try leaves behind: the boxes put
// up, whether the form has closed, and the state in app::login(). The fixture adds operators to
// the store and opens the form through the screen registry; a test then types, clicks or presses
// keys and reads the result. The login state outlives the form and is shared by the tests, so it
// is reset before and after each one. The form goes away through a posted event, so closed() has
// to deliver that event before the pointer can tell.
const QString kTitle = QStringLiteral("系统登录");
const QString kNoOperator = QStringLiteral("操作员错误，请重新输入！");
const QString kBadPassword = QStringLiteral("密码错误，请重新输入！");

class Login : public ::testing::Test {
protected:
    // Screens must be registered before open() asks for one by name. The operator admin with the
    // password secret is not added here though tests log in with it: the store already holds it.
    void SetUp() override
    {
        app::resetLogin();
        menu::registerScreens();
        // Inserted out of name order: the box must follow the order of 操作员姓名.
        addOperator(data.store(), QStringLiteral("0005"), QStringLiteral("赵三"), QStringLiteral("zs"), QStringLiteral("4"));
        addOperator(data.store(), QStringLiteral("0002"), QStringLiteral("bob"), QStringLiteral("pw2"), QStringLiteral("2"),
                    allRights());
        addOperator(data.store(), QStringLiteral("0003"), QStringLiteral("丁一"), QStringLiteral("dy"), QStringLiteral("3"));
        addOperator(data.store(), QStringLiteral("0004"), QStringLiteral("王二"), QStringLiteral("we"), QStringLiteral("3"));
    }

    // A test that closed the form leaves a null pointer here. A form still open is deleted now,
    // while the store and the main window it was opened with are still alive.
    void TearDown() override
    {
        if (form)
            delete form.data();
        app::resetLogin();
    }

    void open()
    {
        // The cast gives null if the registry opens some other kind of screen under this name.
        form = qobject_cast<form::Admin*>(menu::openScreen(QStringLiteral("admin"), data.store(), &mainWindow));
        ASSERT_TRUE(form);
        form->activateWindow();
        // Until the window is active QApplication::focusWidget() has no widget to give, and the
        // typing helpers send their keys there.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }

    // Keys go where the user's would: to the widget that has the focus.
    void typeName(const QString& s)
    {
        form->nameBox()->setFocus();
        // A refused attempt leaves its text in the box, so a second one would otherwise be typed
        // into the first.
        form->nameBox()->lineEdit()->clear();
        typeText(QApplication::focusWidget(), s);
    }
    void typePassword(const QString& s)
    {
        form->passwordBox()->setFocus();
        form->passwordBox()->clear();
        typeText(QApplication::focusWidget(), s);
    }
    // One whole try, name then password then the button. It returns nothing: the caller reads
    // app::login(), boxes and closed(). The form must still be open.
    void attempt(const QString& name, const QString& password)
    {
        typeName(name);
        typePassword(password);
        QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
    }
    // Whether the form has closed (it is deleted once closed).
    bool closed()
    {
        // A deferred delete waits for an event loop, and none runs between the steps of a test, so
        // the event is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
    }

    // Declared first and so destroyed last, after the widgets that work on its store.
    TempData data;
    Boxes boxes;
    QWidget mainWindow;
    // Turns null by itself when the form is deleted, which closed() and TearDown() rely on.
    QPointer<form::Admin> form;
};

TEST_F(Login, FormShowsItsCaptionsAndStartsInTheNameBox)
{
    open();
    EXPECT_EQ(form->windowTitle(), kTitle);
    EXPECT_EQ(form->confirmButton()->text(), QStringLiteral("确 定"));
    EXPECT_EQ(form->cancelButton()->text(), QStringLiteral("取 消"));
    QStringList labels;
    for (auto* l : form->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("操作员："))) << labels.join(u',').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("密  码："))) << labels.join(u',').toStdString();
    // Opened with mainWindow given, the form must still be a window of its own and not a child
    // drawn inside it.
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(QApplication::focusWidget(), form->nameBox());

    typePassword(QStringLiteral("秘密 pw"));
    // Two Chinese characters, a blank and two letters make five stars; text() still gives what was
    // typed.
    EXPECT_EQ(form->passwordBox()->displayText(), QStringLiteral("*****"));
    EXPECT_EQ(form->passwordBox()->text(), QStringLiteral("秘密 pw"));
}

// Four names come from SetUp() and admin from the store itself. Ordering by number would put bob
// (0002) before 丁一 (0003), and plain code point order would put admin and bob first, so either
// mistake shows.
TEST_F(Login, ListsEveryOperatorNameInNameOrder)
{
    open();
    widgets::TableComboBox* box = form->nameBox();
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // Stroke order: the Chinese names by their strokes (丁 2, 王 4, 赵 9), the others after them.
    EXPECT_EQ(items, (QStringList{"丁一", "王二", "赵三", "admin", "bob"}));
    EXPECT_EQ(box->value(), QString()); // nothing preset
}

// One login try and what must come of it.
struct Attempt {
    // Also becomes the test's name, so it must stay unique once its blanks and signs are turned
    // into underscores.
    const char* what;
    const char* name;
    const char* password;
    int purview; // 5: not logged in
    const char* box; // nullptr: none
};

// GoogleTest finds this by the argument's type, so it has to stand in the same namespace as
// Attempt; without it a failure would print the raw bytes of the struct.
void PrintTo(const Attempt& a, std::ostream* os) { *os << a.what; }

class LoginAttempt : public Login, public ::testing::WithParamInterface<Attempt> {};

// A case with a box expects a refusal, with the form left open and one failure counted; a case
// without one expects a login, no box and a closed form.
TEST_P(LoginAttempt, MatchesWholeTrimmedNamesAndPasswords)
{
    const Attempt& a = GetParam();
    open();
    attempt(QString::fromUtf8(a.name), QString::fromUtf8(a.password));
    EXPECT_EQ(app::login().purview, a.purview);
    if (a.box) {
        EXPECT_EQ(boxes.lines(), std::vector<QString>{S(kTitle, QString::fromUtf8(a.box))});
        EXPECT_EQ(app::login().cn, 1);
        // Stops here if the form is gone, since the next checks go through its pointer.
        ASSERT_FALSE(closed());
        // What was typed stays in the boxes.
        EXPECT_EQ(form->nameBox()->value(), QString::fromUtf8(a.name));
        EXPECT_EQ(form->passwordBox()->text(), QString::fromUtf8(a.password));
    } else {
        EXPECT_EQ(boxes.count(), 0) << boxes.last().toStdString();
        EXPECT_TRUE(closed());
    }
}

// The name is judged before the password: "Admin" with the right password still gets the operator
// message, while "admin" with bob's "pw2" gets the password one. Outer blanks are dropped from
// both, but a prefix, a longer text or another letter case does not match.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginAttempt,
    ::testing::Values(Attempt{"exact", "admin", "secret", 1, nullptr},
                      Attempt{"blanks around both", "   admin  ", "  secret   ", 1, nullptr},
                      Attempt{"chinese name", "丁一", "dy", 3, nullptr},
                      Attempt{"prefix of a name", "adm", "secret", 5, "操作员错误，请重新输入！"},
                      Attempt{"name with more after it", "admins", "secret", 5, "操作员错误，请重新输入！"},
                      Attempt{"other letter case", "Admin", "secret", 5, "操作员错误，请重新输入！"},
                      Attempt{"empty name", "", "secret", 5, "操作员错误，请重新输入！"},
                      Attempt{"another operator's password", "admin", "pw2", 5, "密码错误，请重新输入！"},
                      Attempt{"prefix of the password", "admin", "secr", 5, "密码错误，请重新输入！"},
                      Attempt{"empty password", "bob", "", 5, "密码错误，请重新输入！"}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in these names: "blanks around
        // both" becomes "blanks_around_both". The cast is needed because isalnum() is undefined
        // for negative char values.
        std::string s = info.param.what;
        for (char& c : s)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return s;
    });

// Two wrong passwords and one unknown name add up to three, so both kinds share one counter. The
// third failure still shows its box before the form closes.
TEST_F(Login, ThirdFailureOfEitherKindClosesTheForm)
{
    open();
    attempt(QStringLiteral("admin"), QStringLiteral("wrong"));
    attempt(QStringLiteral("admin"), QStringLiteral("wrong again"));
    ASSERT_FALSE(closed());
    EXPECT_EQ(app::login().cn, 2);
    attempt(QStringLiteral("nobody"), QStringLiteral("secret"));
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{S(kTitle, kBadPassword), S(kTitle, kBadPassword), S(kTitle, kNoOperator)}));
    EXPECT_TRUE(closed());
    // The count is kept in app::login(), so it can be read after the form is gone.
    EXPECT_EQ(app::login().cn, 3);
    EXPECT_EQ(app::login().purview, 5);
    for (bool f : app::login().flags)
        EXPECT_FALSE(f);
}

// If the left-over 2 were kept, the first failure would make it 3 and close the form. Counted from
// zero, two failures leave it open.
TEST_F(Login, CounterStartsAtZeroWhenTheFormOpens)
{
    app::login().cn = 2; // left over from elsewhere
    open();
    EXPECT_EQ(app::login().cn, 0);
    attempt(QStringLiteral("nobody"), QStringLiteral("x"));
    attempt(QStringLiteral("nobody"), QStringLiteral("x"));
    EXPECT_FALSE(closed());
}

TEST_F(Login, LoadsLevelAndFlagsInFieldOrder)
{
    // Rights chosen so that a shift or a reversal of the field order would show.
    addOperator(data.store(), QStringLiteral("0010"), QStringLiteral("孙七"), QStringLiteral("p"), QStringLiteral("4"),
                {Right::prkdj, Right::pkcpd, Right::pspinfo, Right::psjhf});
    open();
    attempt(QStringLiteral("孙七"), QStringLiteral("p"));
    ASSERT_TRUE(closed());
    EXPECT_EQ(app::login().purview, 4);
    // Goes through every right and not just the four given, so a flag set by mistake is caught as
    // well as one lost.
    for (int i = 0; i < app::kRightCount; ++i) {
        const Right r = Right(i);
        const bool want = r == Right::prkdj || r == Right::pkcpd || r == Right::pspinfo || r == Right::psjhf;
        EXPECT_EQ(app::login().flag(r), want) << "flag " << i;
    }
}

struct LevelText {
    const char* text;
    int purview;
};

// The quotes let the empty text and the single blank be told apart in a failure message.
void PrintTo(const LevelText& l, std::ostream* os) { *os << '"' << l.text << '"'; }

class LoginLevel : public Login, public ::testing::WithParamInterface<LevelText> {};

// A text that is no number gives level 0 and does not stop the login: the form closes all the
// same, and the rights are loaded whatever the level.
TEST_P(LoginLevel, LevelTextIsReadAsANumber)
{
    addOperator(data.store(), QStringLiteral("0011"), QStringLiteral("周八"), QStringLiteral("p"),
                QString::fromUtf8(GetParam().text), {Right::pkccx});
    open();
    attempt(QStringLiteral("周八"), QStringLiteral("p"));
    ASSERT_TRUE(closed());
    EXPECT_EQ(app::login().purview, GetParam().purview);
    EXPECT_TRUE(app::login().flag(Right::pkccx));
}

// 9 is taken as it stands, with no upper limit applied.
INSTANTIATE_TEST_SUITE_P(Cases, LoginLevel,
                         ::testing::Values(LevelText{"", 0}, LevelText{" ", 0}, LevelText{"x", 0}, LevelText{"2", 2},
                                           LevelText{"9", 9}));

TEST_F(Login, NoToTheQuestionKeepsWhatWasTyped)
{
    open();
    typeName(QStringLiteral("bob"));
    typePassword(QStringLiteral("half"));
    // The answer has to be set before the click, because the question is put and answered while
    // the click is being handled.
    boxes.no();
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(boxes.lines(), std::vector<QString>{Q(kTitle, QStringLiteral("真的想要退出吗？"))});
    ASSERT_FALSE(closed());
    EXPECT_EQ(form->nameBox()->value(), QStringLiteral("bob"));
    EXPECT_EQ(form->passwordBox()->text(), QStringLiteral("half"));

    boxes.yes();
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(closed());
    // Leaving through the question leaves the level at 5, as for nobody logged in.
    EXPECT_EQ(app::login().purview, 5);
}

TEST_F(Login, EnterMovesFromNameToPasswordAndThenConfirms)
{
    open();
    // No focus is set first: this relies on the form starting in the name box.
    typeText(QApplication::focusWidget(), QStringLiteral("bob"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->passwordBox());
    typeText(QApplication::focusWidget(), QStringLiteral("pw2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(closed());
    EXPECT_EQ(app::login().purview, 2);
}

TEST_F(Login, PageDownAndPageUpStepThroughTheOperatorsInNameOrder)
{
    open();
    form->nameBox()->setFocus();
    // Sends one key to the focused widget and gives the name the box then holds.
    auto step = [&](Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        return form->nameBox()->value();
    };
    QStringList down, up;
    // Six steps for five names: the first goes from the empty box to the first row, and the sixth
    // shows that the last row holds.
    for (int i = 0; i < 6; ++i)
        down << step(Qt::Key_PageDown);
    for (int i = 0; i < 6; ++i)
        up << step(Qt::Key_PageUp);
    // At the last row PageDown stays there; at the first row PageUp stays there.
    EXPECT_EQ(down, (QStringList{"丁一", "王二", "赵三", "admin", "bob", "bob"}));
    EXPECT_EQ(up, (QStringList{"admin", "赵三", "王二", "丁一", "丁一", "丁一"}));

    // The name reached logs in like a typed one.
    for (int i = 0; i < 4; ++i)
        step(Qt::Key_PageDown);
    // Four steps down from 丁一 in row 0 reach row 4, which is bob.
    ASSERT_EQ(form->nameBox()->value(), QStringLiteral("bob"));
    typePassword(QStringLiteral("pw2"));
    QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(closed());
    EXPECT_EQ(app::login().purview, 2);
}

TEST_F(Login, PickingFromTheListMovesTheStepsToThatRow)
{
    open();
    widgets::TableComboBox* box = form->nameBox();
    // The list has to be open before visualRect() can tell where a row lies, and that rectangle is
    // in the viewport's coordinates, where the click goes.
    box->showPopup();
    const int i = box->findText(QStringLiteral("丁一"));
    ASSERT_GE(i, 0);
    QAbstractItemView* list = box->view();
    const QPoint at = list->visualRect(list->model()->index(i, box->modelColumn())).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(box->value(), QStringLiteral("丁一"));
    box->setFocus();
    // Had the pick changed only the text, the step would start from no row and give 丁一 again; 王二
    // shows that the row moved too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_EQ(box->value(), QStringLiteral("王二"));
}

TEST_F(Login, MissingBackgroundPictureLeavesAPlainForm)
{
    const QString keep = QDir::currentPath();
    QDir::setCurrent(data.home()); // no images folder there
    open();
    // The current folder belongs to the whole process, so it is put back before any check can end
    // the test.
    QDir::setCurrent(keep);
    const QImage shot = form->grab().toImage();
    // Looks near the left and the right edge, so a picture covering either one would show.
    EXPECT_EQ(shot.pixelColor(2, 2), form->palette().color(QPalette::Window));
    EXPECT_EQ(shot.pixelColor(shot.width() - 3, 40), form->palette().color(QPalette::Window));
}

} // namespace
