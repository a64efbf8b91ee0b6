// The help group of the menu before a login, and F1 in the screens the registry opens: each
// opens a help browser beside it on that screen's topic.

#include "form/about.h"
#include "menu/gating.h"
#include "form/help.h"
#include "form/helptopics.h"
#include "menu/menumain.h"
#include "menu/screens.h"
#include "session/session.h"
#include "support/boxes.h"
#include "support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using testing_support::Boxes;
using testing_support::TempData;

namespace {

// Runs each test on a main window that acts as parent of the screens and browsers opened in it, so
// a test finds them by searching the window's children. The login is shared by the whole process,
// so it is reset both before and after a test.
class HelpKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::resetLogin();
        menu::registerScreens();
        window.resize(900, 600);
        window.show();
    }
    void TearDown() override
    {
        // Open screens are direct children with a window of their own; embedded children such as
        // the menu bar fail isWindow() and stay. The list is a separate copy, so deleting a child
        // does not disturb the loop.
        for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isWindow())
                delete w;
        app::resetLogin();
    }
    QList<form::Help*> browsers()
    {
        // A widget queued with deleteLater stays a child until its event is delivered, and no
        // event loop runs here to deliver it. Without this call a closed browser would still be
        // counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.findChildren<form::Help*>();
    }
    // The pane's plain text separates lines with a bare line feed, so a text stored with CR LF
    // would never compare equal without the replacement.
    static QString text(const char* topic) { return form::help::texts().text(QString::fromUtf8(topic)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
    // F1 pressed where the user is: in the box that has the focus, or the window itself.
    static void pressF1(QWidget* screen)
    {
        // Activating the screen again matters for a second press: the browser opened by the first
        // may have taken the activation.
        screen->activateWindow();
        QApplication::setActiveWindow(screen);
        // focusWidget() gives the child that holds or last held the focus within the screen, and
        // null when there is none.
        QWidget* at = screen->focusWidget() ? screen->focusWidget() : screen;
        QTest::keyClick(at, Qt::Key_F1);
    }

    TempData data;
    Boxes boxes;
    // Declared after the store's holder, so it is destroyed first, and widgets it still owns go
    // while the data exists.
    QMainWindow window;
};

TEST_F(HelpKey, HelpAndAboutOpenFromTheMenuBeforeALogin)
{
    // The first callback receives the form name of the chosen command and opens it through the
    // registry; the second is for quitting and does nothing here.
    menu::install(window, {[this](const QString& f) { menu::openScreen(f, data.store(), &window); }, [] {}});
    QAction* help = window.menuBar()->findChild<QAction*>(QStringLiteral("help"));
    QAction* about = window.menuBar()->findChild<QAction*>(QStringLiteral("about"));
    // An ASSERT, because findChild returns null for a missing name and the next lines dereference
    // both.
    ASSERT_TRUE(help && about);
    ASSERT_TRUE(help->isEnabled());
    ASSERT_TRUE(about->isEnabled());
    help->trigger();
    ASSERT_EQ(browsers().size(), 1);
    form::Help* b = browsers().front();
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(b->isWindow());
    // Opened from the menu the browser has no topic chosen, unlike the F1 cases below.
    EXPECT_TRUE(b->pane()->toPlainText().isEmpty());
    about->trigger();
    auto abouts = window.findChildren<form::About*>();
    ASSERT_EQ(abouts.size(), 1);
    EXPECT_TRUE(abouts.front()->isVisible());
    EXPECT_EQ(abouts.front()->windowTitle(), "关于Ardenvo");
}

TEST_F(HelpKey, F1InAScreenOpensTheBrowserOnItsTopic)
{
    struct Case {
        const char* form;
        const char* topic; // empty: the screen has no topic of its own
    };
    const std::vector<Case> cases = {
        {"chukudj", "出库登记"}, {"rukudj", "入库登记"}, {"chukuth", "出库退货"}, {"rukuth", "入库退货"},
        {"spmanage", "商品信息"}, {"ygmanage", "员工信息"}, {"khmanage", "客户信息"}, {"gysmanage", "供应商信息"},
        {"about", "帮助"},        {"设置本单位信息", ""},  {"admin", ""},
        {"chukureports", "出库报表"}, {"rukureports", "入库报表"}, {"kcreports", "库存报表"},
    };
    for (const Case& c : cases) {
        const QString form = QString::fromUtf8(c.form);
        QWidget* screen = menu::openScreen(form, data.store(), &window);
        ASSERT_TRUE(screen) << c.form;
        // Holds only if the previous round's browser is gone and opening the screen brought up
        // none itself, so the one counted next comes from F1.
        ASSERT_TRUE(browsers().isEmpty());
        pressF1(screen);
        const auto opened = browsers();
        ASSERT_EQ(opened.size(), 1) << c.form;
        form::Help* b = opened.front();
        EXPECT_TRUE(b->isVisible()) << c.form;
        // The browser belongs to the main window, not to the screen, so destroying the screen does
        // not destroy it as a child.
        EXPECT_EQ(b->parentWidget(), &window) << c.form;
        // Tests the first character: "" marks a screen for which the browser must open with an
        // empty pane.
        if (*c.topic) {
            EXPECT_EQ(b->pane()->toPlainText(), text(c.topic)) << c.form;
            ASSERT_TRUE(b->tree()->currentItem()) << c.form;
            EXPECT_EQ(b->tree()->currentItem()->text(0), QString::fromUtf8(c.topic)) << c.form;
            // parent() is null for a top-level item, in which case there is no group to be
            // expanded.
            if (QTreeWidgetItem* group = b->tree()->currentItem()->parent()) {
                EXPECT_TRUE(group->isExpanded()) << c.form;
            }
        } else {
            EXPECT_TRUE(b->pane()->toPlainText().isEmpty()) << c.form;
        }
        // The screen stays open beside the browser.
        EXPECT_TRUE(screen->isVisible()) << c.form;
        b->close();
        screen->close();
        // Delivers deletions queued by the two closes before the next screen opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(HelpKey, F1InTheBrowserShowsItsOwnTopicWithoutOpeningAnother)
{
    QWidget* first = menu::openScreen(QStringLiteral("help"), data.store(), &window);
    ASSERT_TRUE(first);
    pressF1(first);
    // The browser opened above is itself the one counted, so a size of 2 would mean that F1 had
    // opened another.
    ASSERT_EQ(browsers().size(), 1);
    EXPECT_EQ(browsers().front()->pane()->toPlainText(), text("帮助"));
}

TEST_F(HelpKey, EachF1OpensAFurtherBrowser)
{
    QWidget* screen = menu::openScreen(QStringLiteral("spmanage"), data.store(), &window);
    ASSERT_TRUE(screen);
    pressF1(screen);
    pressF1(screen);
    EXPECT_EQ(browsers().size(), 2);
}

// ---- the texts are true to the menu and to the screens that are built ----

QString plain(QString prompt)
{
    // Without the access key ("(&O)") and the colon of a label.
    static const QRegularExpression accessKey(QStringLiteral("\\(&.\\)$"));
    // Works on the end of the prompt only: "商品标签(&P)" becomes "商品标签", but "退出(&X)\tALT+F4" does
    // not end with the key and becomes "退出(X)\tALT+F4" through the next step.
    prompt.remove(accessKey);
    prompt.remove(u'&');
    // Tests for the full-width colon; an ASCII colon stays in the result.
    if (prompt.endsWith(u'：'))
        prompt.chop(1);
    return prompt;
}

TEST(HelpTruth, EveryMenuPathInTheTextsIsAGroupAndOneOfItsCommands)
{
    // Captures the group and the command: "[库存管理]→[库存查询]" gives 库存管理 and 库存查询, which are compared
    // with the prompts after plain() has stripped those.
    static const QRegularExpression path(QStringLiteral("\\[([^\\]]+)\\]→\\[([^\\]]+)\\]"));
    // Counts the matches so that a pattern that finds nothing cannot pass. With n topics the least
    // is (n - 1) + 2 = n + 1, as one topic names two paths.
    int paths = 0;
    for (const auto& [topic, lines] : form::help::texts().lines) {
        for (const QString& line : lines) {
            for (auto it = path.globalMatch(line); it.hasNext();) {
                const auto m = it.next();
                ++paths;
                bool found = false;
                for (const menu::GroupDef& g : menu::groups()) {
                    if (plain(g.prompt) != m.captured(1))
                        continue;
                    // The command must lie in the group named before the arrow; the same prompt in
                    // another group does not count, nor does a separator.
                    for (const menu::Entry& e : menu::entries())
                        found = found || (e.group == g.group && !e.separator && plain(e.prompt) == m.captured(2));
                }
                EXPECT_TRUE(found) << topic.toStdString() << ": " << m.captured(0).toStdString();
            }
        }
    }
    // Every topic but the help menu's own begins with the way to its screen; that has two.
    EXPECT_GE(paths, int(form::help::topicNames().size()) + 1);
}

TEST_F(HelpKey, ButtonsPagesBoxesAndWindowsNamedInATopicAreOnItsScreen)
{
    // Matches a path with one or more arrows as a whole. It is cut from the line first, or its
    // group and command names would be looked for among the buttons.
    static const QRegularExpression menuPath(QStringLiteral("\\[[^\\]]+\\](→\\[[^\\]]+\\])+"));
    static const QRegularExpression bracketed(QStringLiteral("\\[([^\\]]+)\\]"));
    // The word after the closing quote is captured too, since it decides which list of captions is
    // searched.
    static const QRegularExpression quoted(QStringLiteral("“([^”]+)”(框|复选框|列表|窗口)"));
    int checked = 0;
    for (const form::help::Group& g : form::help::tree()) {
        for (const form::help::Topic& t : g.topics) {
            // Screens still to be built are checked once they are registered.
            if (!menu::hasScreen(t.formName))
                continue;
            QWidget* screen = menu::openScreen(t.formName, data.store(), &window);
            ASSERT_TRUE(screen) << t.formName.toStdString();
            // The list of windows starts with the screen's own title, because findChildren does
            // not return the screen itself.
            QStringList buttons, pages, labels, checks, windows{screen->windowTitle()};
            for (auto* b : screen->findChildren<QPushButton*>())
                buttons << plain(b->text());
            for (auto* tabs : screen->findChildren<QTabBar*>())
                for (int i = 0; i < tabs->count(); ++i)
                    pages << plain(tabs->tabText(i));
            for (auto* l : screen->findChildren<QLabel*>())
                labels << plain(l->text());
            for (auto* c : screen->findChildren<QCheckBox*>())
                checks << plain(c->text());
            for (auto* w : screen->findChildren<QWidget*>())
                if (w->isWindow())
                    windows << w->windowTitle();
            // A second window may be made only when its button is pressed.
            windows << buttons;
            for (const QString& full : form::help::texts().lines.at(t.name)) {
                QString line = full;
                line.remove(menuPath);
                for (auto it = bracketed.globalMatch(line); it.hasNext();) {
                    const QString caption = it.next().captured(1);
                    EXPECT_TRUE(buttons.contains(caption) || pages.contains(caption))
                        << t.name.toStdString() << ": [" << caption.toStdString() << "]";
                    ++checked;
                }
                for (auto it = quoted.globalMatch(line); it.hasNext();) {
                    const auto m = it.next();
                    // Quoted names go through plain() like the captions, whereas a bracketed name
                    // must be written exactly as the stripped caption.
                    const QString caption = plain(m.captured(1));
                    const QString kind = m.captured(2);
                    // The pattern admits four kinds; 框 and 列表 both fall through to the labels, as
                    // a box or list is named by the label beside it.
                    const QStringList& among = kind == QStringLiteral("窗口") ? windows
                                               : kind == QStringLiteral("复选框") ? checks
                                                                                  : labels;
                    EXPECT_TRUE(among.contains(caption)) << t.name.toStdString() << ": “" << caption.toStdString() << "”" << kind.toStdString();
                    ++checked;
                }
            }
            screen->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Keeps the test from passing on few matches, for instance when screens are not registered or
    // the texts use other brackets.
    EXPECT_GT(checked, 50);
}

} // namespace
