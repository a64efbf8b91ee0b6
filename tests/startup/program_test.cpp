// The start-up program from launch to a login, and the shutdown handler, on a real data
// directory in a temporary home folder.

#include "database/schema.h"
#include "form/admin.h"
#include "form/help.h"
#include "form/screen.h"
#include "menu/screens.h"
#include "widgets/tablecombo.h"
#include "startup/desktopcover.h"
#include "startup/firstrun.h"
#include "startup/home.h"
#include "startup/mainwindow.h"
#include "startup/myquit.h"
#include "startup/program.h"
#include "session/session.h"
#include "support/boxes.h"
#include "support/keys.h"
#include "support/operators.h"
#include "support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Runs app::Program whole, with its main window, splash, login form and screens, on a directory
// made by TempData. The Start fixture closes that directory, starts the program on its home folder
// and afterwards restores what outlives a test: the end-of-run handler, the current directory and
// the login. Tests get past the splash by a key or by its timer and look for forms among the main
// window's children. Quit repeats one shutdown check for several kinds of request, and
// FirstStartProgram removes the data directory first. The counters closings and ends record how a
// shutdown went.
constexpr int kLong = 3600 * 1000; // a splash that only a key ends

// Counts the closing steps that ran.
int closings = 0;
// A bare screen for the registry. Its close event counts in closings, so a test can tell screens
// that were really closed from screens that merely vanished with their parent.
class Dummy : public form::Screen {
public:
    Dummy(db::Store& s, QWidget* mw, const QString& caption) : form::Screen(s, mw, caption) { resize(200, 100); }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++closings;
        e->accept();
    }
};

// The program is not started in SetUp, so that a test can first prepare the data, the login or the
// registered screens and then call start() itself.
class Start : public ::testing::Test {
protected:
    void SetUp() override
    {
        closings = 0;
        // The handler counts in this fixture instead of ending the process. It holds a pointer to
        // the fixture, so TearDown has to take it away again.
        app::setEndOfRun([this] { ++ends; });
        data.close(); // the program opens the directory itself
    }
    void TearDown() override
    {
        // The program is destroyed first, while the handler set in SetUp still points at a living
        // fixture.
        program.reset();
        app::setEndOfRun(nullptr);
        // The program made the temporary home its current directory. Leaving it here lets TempData
        // remove the folder, which Windows refuses for a current directory.
        QDir::setCurrent(keep);
        app::resetLogin();
    }

    // Returns what Program::start returns. By default the splash stays until a key ends it, so no
    // timer interferes with a test, and ask is empty, in which case a first start shows the
    // program's own dialog.
    bool start(int splashMs = kLong, app::AskFirstOperator ask = {})
    {
        app::Program::Options o;
        o.home = data.home();
        o.splashMs = splashMs;
        o.askFirstOperator = std::move(ask);
        program = std::make_unique<app::Program>(o);
        return program->start();
    }
    // Usable only after start(), which creates the program; after a start that failed it returns
    // null.
    app::MainWindow* mw() { return program->mainWindow(); }
    // The login form now open, if any.
    form::Admin* login()
    {
        // Forms closed with deleteLater stay children of the main window until their deletion
        // event is handled. Handling it here keeps a closed login from being counted as open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto all = mw()->findChildren<form::Admin*>();
        // Null stands for no login and also for more than one; logins() tells the two apart.
        return all.size() == 1 ? all[0] : nullptr;
    }
    int logins() { return int(mw()->findChildren<form::Admin*>().size()); }
    void keyInSplash()
    {
        // These ASSERTs return from the helper only, so tests that need the login check login()
        // afterwards.
        ASSERT_TRUE(program->splash());
        ASSERT_TRUE(QTest::qWaitForWindowActive(program->splash()));
        // The key goes to the native window and not straight to the widget, so it is delivered by
        // way of the focus like a real one.
        QTest::keyClick(program->splash()->windowHandle(), Qt::Key_Return);
    }

    QString keep = QDir::currentPath();
    TempData data;
    Boxes boxes;
    std::unique_ptr<app::Program> program;
    int ends = 0;
};

TEST_F(Start, ShowsTheMainWindowMaximisedWithCaptionMenuAndDesktopBehindTheSplash)
{
    app::login().purview = 1; // whatever was there, nobody is logged in at start
    ASSERT_TRUE(start());
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(data.home()).canonicalPath());
    EXPECT_EQ(program->store()->directory(), app::dataDirectory());
    ASSERT_TRUE(mw());
    EXPECT_TRUE(mw()->isVisible());
    EXPECT_TRUE(mw()->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(mw()->windowTitle(), app::mainCaption());
    EXPECT_TRUE(mw()->windowTitle().startsWith(QStringLiteral("Ardenvo")));
    EXPECT_TRUE(mw()->windowTitle().contains(QStringLiteral("www.")));
    auto* cover = qobject_cast<app::DesktopCover*>(mw()->centralWidget());
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->objectName(), QStringLiteral("ncover"));
    EXPECT_EQ(mw()->menuBar()->actions().size(), 7);
    // The start has to replace the 1 set above, or the program would open with the rights of an
    // earlier login.
    EXPECT_EQ(app::login().purview, 5);

    ASSERT_TRUE(program->splash());
    EXPECT_TRUE(program->splash()->isVisible());
    EXPECT_EQ(program->splash()->parentWidget(), mw());
    EXPECT_TRUE(QTest::qWaitForWindowActive(program->splash()));
    EXPECT_EQ(QApplication::focusWidget(), program->splash());
    EXPECT_EQ(logins(), 0);
}

TEST_F(Start, TheCaptionIsTheProductTitleFollowedDirectlyByTheAddress)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(mw()->windowTitle(), QStringLiteral("Ardenvowww.ardenvo.example"));
}

// Every screen opens in the middle of the main window below its menu bar, never over the bar.
// On this desktop, 800 pixels wide, a movement screen is made narrower to fit there; one whose
// least width is wider than that keeps its left edge on the ground.
TEST_F(Start, ScreensOpenOverTheMiddleOfTheMainWindowBelowItsMenuBar)
{
    ASSERT_TRUE(start());
    // Lets the maximised window and its menu bar take their final geometry before positions are
    // measured from them.
    QApplication::processEvents();
    const QMenuBar* bar = mw()->menuBar();
    ASSERT_TRUE(bar->isVisible());
    // The first row of pixels under the menu bar, in screen coordinates.
    const int below = bar->mapToGlobal(QPoint(0, bar->height())).y();
    const QRect main(mw()->mapToGlobal(QPoint(0, 0)), mw()->size());
    const QRect ground(QPoint(main.left(), below), main.bottomRight());
    struct Case {
        const char* form;
        bool madeSmaller; // its own size does not fit the ground
    } cases[] = {{"rukudj", true}, {"chukudj", true}, {"chukuth", true}, {"rukuth", true},
                 {"spmanage", false}, {"ygmanage", false}, {"设置本单位信息", false}, {"about", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        QWidget* w = mw()->openScreen(QString::fromUtf8(c.form));
        ASSERT_TRUE(w);
        QApplication::processEvents();
        const QRect f = w->frameGeometry();
        // What the window's frame adds to its width and height; size() leaves the frame out and
        // frameGeometry() includes it.
        const QSize frame = f.size() - w->size();
        EXPECT_GE(f.top(), below);
        // Checked in both directions: the movement screens must come out narrower than they would
        // like, the others must not.
        EXPECT_EQ(w->width() < w->sizeHint().width(), c.madeSmaller);
        // On ground 800 wide, a screen whose least width with its frame is 780 must be centred and
        // end within the ground, while one of 820 cannot fit and must start at the left edge.
        if (w->minimumSizeHint().width() + frame.width() <= ground.width()) {
            // One pixel of difference is allowed because the centre of a QRect is rounded to whole
            // pixels when the widths differ in parity.
            EXPECT_LE(std::abs(f.center().x() - ground.center().x()), 1);
            EXPECT_LE(f.right(), ground.right());
        } else {
            EXPECT_EQ(f.left(), ground.left());
        }
        EXPECT_LE(std::abs(f.center().y() - ground.center().y()), 1);
        EXPECT_LE(f.bottom(), ground.bottom());
        w->close();
    }

    // A main window lower than a movement screen: the screen is made lower, its top edge below
    // the menu bar.
    mw()->setWindowState(Qt::WindowNoState);
    mw()->setGeometry(40, 30, 760, 520);
    QApplication::processEvents();
    // Measured anew, as the window has just moved and the earlier value of below no longer holds.
    const int barEnd = bar->mapToGlobal(QPoint(0, bar->height())).y();
    // A QRect made from two points includes both, hence the last pixel at width - 1 and height -
    // 1.
    const QRect low(QPoint(mw()->mapToGlobal(QPoint(0, 0)).x(), barEnd), mw()->mapToGlobal(QPoint(mw()->width() - 1, mw()->height() - 1)));
    // The window's top was set to 30, so a smaller value would mean that the bar's new position
    // has not arrived yet.
    ASSERT_GT(barEnd, 30);
    QWidget* w = mw()->openScreen(QStringLiteral("chukudj"));
    ASSERT_TRUE(w);
    QApplication::processEvents();
    const QRect f = w->frameGeometry();
    EXPECT_LT(w->height(), w->sizeHint().height());
    EXPECT_GE(f.top(), barEnd);
    EXPECT_LE(f.bottom(), low.bottom());
    EXPECT_LE(std::abs(f.center().y() - low.center().y()), 1);
    w->close();
}

TEST_F(Start, KeyInTheSplashOpensTheLoginAtOnceAndOnlyOnce)
{
    ASSERT_TRUE(start(60));
    keyInSplash();
    ASSERT_TRUE(login());
    EXPECT_TRUE(login()->isVisible());
    // The splash may be gone or merely hidden at this point; both are accepted.
    EXPECT_FALSE(program->splash() && program->splash()->isVisible());
    QTest::qWait(200); // past the splash's interval: its timer must not open a second login
    EXPECT_EQ(logins(), 1);
}

TEST_F(Start, SplashTimerOpensTheLogin)
{
    ASSERT_TRUE(start(10));
    EXPECT_EQ(logins(), 0);
    // Polls while events are handled, so the timer can fire; the five seconds are only an upper
    // limit for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(login() != nullptr, 5000);
    EXPECT_FALSE(program->splash());
}

TEST_F(Start, LoginGivesTheMenuTheOperatorsRights)
{
    {
        // The store is closed again at the end of this block, before the program opens the same
        // directory.
        auto store = db::Store::open(data.dir());
        addOperator(*store, QStringLiteral("0007"), QStringLiteral("刘会计"), QStringLiteral("kj"), QStringLiteral("3"),
                    {app::Right::pckdj, app::Right::prkth});
    }
    ASSERT_TRUE(start());
    QMenuBar* bar = mw()->menuBar();
    auto groupsEnabled = [&] {
        QList<bool> out;
        for (QAction* a : bar->actions())
            out << a->isEnabled();
        return out;
    };
    EXPECT_EQ(groupsEnabled(), (QList<bool>{true, false, false, false, false, false, true}));

    keyInSplash();
    form::Admin* form = login();
    ASSERT_TRUE(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_EQ(QApplication::focusWidget(), form->nameBox());
    typeText(QApplication::focusWidget(), QStringLiteral("刘会计"));
    form->passwordBox()->setFocus();
    typeText(QApplication::focusWidget(), QStringLiteral("kj"));
    QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(boxes.count(), 0) << boxes.last().toStdString();
    EXPECT_FALSE(login());

    // The same groups as before the login: this operator's rights lie within the first one, so the
    // difference shows only in its entries, read next.
    EXPECT_EQ(groupsEnabled(), (QList<bool>{true, false, false, false, false, false, true}));
    QMenu* daily = bar->findChild<QMenu*>(QStringLiteral("daily"));
    // popup() returns at once, unlike exec(), and announces the menu before showing it, so entries
    // that are set at that moment are up to date when read.
    daily->popup(QPoint(0, 0));
    QStringList usable;
    for (QAction* a : daily->actions())
        if (!a->isSeparator() && a->isEnabled())
            usable << a->objectName();
    daily->hide();
    // The operator's two rights leave two screens usable, and the exit command is available
    // besides them.
    EXPECT_EQ(usable, (QStringList{"chukudj", "rukuth", "myquit"}));
}

TEST_F(Start, MenuCommandsOpenFurtherInstancesAndUnbuiltScreensNothing)
{
    // Registers a dummy under the name of a real menu command, so that triggering the command goes
    // through the menu and the registry without needing the real screen.
    menu::addScreen(QStringLiteral("kcquery"),
                    [](db::Store& s, QWidget* mw) { return new Dummy(s, mw, QStringLiteral("库存查询")); });
    ASSERT_TRUE(start());
    app::login().purview = 1;
    app::login().flags.fill(true);
    // The login was set by hand, so the menu has to be told. Its entries would otherwise stay
    // disabled, and trigger() does nothing on a disabled action.
    app::announceLogin();
    QAction* query = mw()->menuBar()->findChild<QAction*>(QStringLiteral("kcquery"));
    query->trigger();
    query->trigger();
    auto screens = mw()->findChildren<Dummy*>();
    // Two triggers must give two windows, not the first one raised again.
    ASSERT_EQ(screens.size(), 2);
    for (Dummy* d : screens) {
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->isWindow());
    }
    // A command whose screen the registry cannot make opens nothing.
    menu::addScreen(QStringLiteral("kcreports"), [](db::Store&, QWidget*) -> QWidget* { return nullptr; });
    // Counted beforehand because the two dummies are still open; only the difference matters.
    const int open = int(app::openScreens(mw()).size());
    mw()->menuBar()->findChild<QAction*>(QStringLiteral("kcreports"))->trigger();
    EXPECT_EQ(int(app::openScreens(mw()).size()), open);
}

TEST_F(Start, F1OpensTheHelpBrowserOverTheDesktopAndOnAScreensTopic)
{
    ASSERT_TRUE(start());
    auto browsers = [this] { return mw()->findChildren<form::Help*>(); };
    mw()->activateWindow();
    // Makes the window active for Qt at once, without waiting for the window system to grant it.
    QApplication::setActiveWindow(mw());
    QTest::keyClick(mw(), Qt::Key_F1);
    ASSERT_EQ(browsers().size(), 1);
    EXPECT_TRUE(browsers()[0]->isVisible());
    EXPECT_TRUE(browsers()[0]->pane()->toPlainText().isEmpty());

    QWidget* goods = mw()->openScreen(QStringLiteral("spmanage"));
    ASSERT_TRUE(goods);
    goods->activateWindow();
    QApplication::setActiveWindow(goods);
    // Sent to the screen's focused child if it has one, as a real key would be; otherwise to the
    // screen itself.
    QTest::keyClick(goods->focusWidget() ? goods->focusWidget() : goods, Qt::Key_F1);
    ASSERT_EQ(browsers().size(), 2);
    EXPECT_EQ(browsers()[1]->tree()->currentItem()->text(0), QStringLiteral("商品信息"));
}

// ---- the shutdown handler, for each kind of request ----

struct Request {
    const char* what;
    std::function<void(app::MainWindow*)> make;
};

void PrintTo(const Request& r, std::ostream* os) { *os << r.what; }

// Joins the Start fixture with a request as parameter, so each request is made on a program
// freshly started.
class Quit : public Start, public ::testing::WithParamInterface<Request> {};

TEST_P(Quit, ClosesEveryOpenScreenAndEndsWithoutAQuestion)
{
    menu::addScreen(QStringLiteral("dummyA"), [](db::Store& s, QWidget* mw) { return new Dummy(s, mw, QStringLiteral("甲")); });
    menu::addScreen(QStringLiteral("dummyB"), [](db::Store& s, QWidget* mw) { return new Dummy(s, mw, QStringLiteral("乙")); });
    ASSERT_TRUE(start());
    keyInSplash(); // the login is open too
    ASSERT_TRUE(login());
    for (const char* f : {"dummyA", "dummyA", "dummyB"})
        ASSERT_TRUE(mw()->openScreen(QString::fromLatin1(f)));
    // Three dummies, two of them from the same registered name, and the login form.
    ASSERT_EQ(app::openScreens(mw()).size(), 4);

    GetParam().make(mw());

    // Three and not four, because the login form is no Dummy and does not count here.
    EXPECT_EQ(closings, 3);
    EXPECT_TRUE(app::openScreens(mw()).isEmpty());
    EXPECT_FALSE(login());
    // Exactly once: closing the main window and the screens on the way must not end the run a
    // second time.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(boxes.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Quit,
    ::testing::Values(
        Request{"exit_command",
                [](app::MainWindow* mw) {
                    QMenu* daily = mw->menuBar()->findChild<QMenu*>(QStringLiteral("daily"));
                    daily->popup(QPoint(0, 0));
                    QAction* exit = mw->menuBar()->findChild<QAction*>(QStringLiteral("myquit"));
                    ASSERT_TRUE(exit->isEnabled());
                    // Clicks the spot where the open menu draws the entry, which is why the menu
                    // was popped up first; actionGeometry needs a menu that has been laid out.
                    QTest::mouseClick(daily, Qt::LeftButton, {}, daily->actionGeometry(exit).center());
                }},
        Request{"alt_f4_in_a_screen",
                [](app::MainWindow* mw) {
                    QWidget* screen = mw->findChildren<Dummy*>().first();
                    screen->activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
                    // The shortcut is pressed in a screen and not in the main window, yet the
                    // whole program has to end.
                    QTest::keyClick(screen, Qt::Key_F4, Qt::AltModifier);
                }},
        Request{"main_window_closed", [](app::MainWindow* mw) { mw->close(); }},
        Request{"session_ends",
                [](app::MainWindow*) { QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection); }}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- a first start and a damaged data directory, through the program ----

class FirstStartProgram : public Start {
protected:
    void SetUp() override
    {
        Start::SetUp();
        // TempData has built a complete directory; with it removed, the next start is a first one,
        // in a home folder that otherwise stays as it was.
        QDir(data.dir()).removeRecursively();
    }
    // Answers the first-start dialog when it is shown.
    void whenAsked(std::function<void(app::FirstRunDialog*)> answer)
    {
        // Has to be called before start(), which blocks in the modal dialog. The timer of 0 ms
        // fires once events are handled, and by then that is the dialog's own loop; answer is
        // copied because whenAsked has long returned.
        QTimer::singleShot(0, [answer] {
            auto* d = qobject_cast<app::FirstRunDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            answer(d);
        });
    }
};

TEST_F(FirstStartProgram, DialogBuildsTheDataDirectoryAndTheLoginKnowsTheAdministrator)
{
    whenAsked([](app::FirstRunDialog* d) {
        d->numberBox()->setText(QStringLiteral("0001"));
        d->nameBox()->setText(QStringLiteral("王经理"));
        d->passwordBox()->setText(QStringLiteral("a-long-secret"));
        d->repeatBox()->setText(QStringLiteral("a-long-secret"));
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    });
    // Returns only after the dialog has been answered by the function queued above.
    ASSERT_TRUE(start());
    EXPECT_TRUE(db::Store::exists(data.dir()));
    keyInSplash();
    form::Admin* form = login();
    ASSERT_TRUE(form);
    form->nameBox()->setValue(QStringLiteral("王经理"));
    form->passwordBox()->setText(QStringLiteral("a-long-secret"));
    QTest::mouseClick(form->confirmButton(), Qt::LeftButton);
    // Logging in with the name and password just entered gives level 1, the level the first start
    // writes for its administrator.
    EXPECT_EQ(app::login().purview, 1);
}

TEST_F(FirstStartProgram, CancelEndsTheProgramAndCreatesNothing)
{
    whenAsked([](app::FirstRunDialog* d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); });
    EXPECT_FALSE(start());
    EXPECT_FALSE(program->mainWindow());
    // The directory was removed in SetUp, so its absence shows that the cancelled start did not
    // make it again.
    EXPECT_FALSE(QDir(data.dir()).exists());
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Start, DamagedDataDirectoryEndsTheProgramAfterAStopBox)
{
    // One of the directory's files is missing while another remains, which must count as damage
    // and not as a first start.
    ASSERT_TRUE(QFile::remove(QDir(data.dir()).filePath(db::schema::fileName(db::Container::Info))));
    EXPECT_FALSE(start());
    EXPECT_FALSE(program->mainWindow());
    EXPECT_FALSE(program->splash());
    ASSERT_EQ(boxes.count(), 1);
    // A recorded box reads as kind, title and text joined by bars; S is the stop box.
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("S|系统启动|")));
    EXPECT_TRUE(boxes.last().contains(db::schema::fileName(db::Container::Info)));
}

} // namespace
