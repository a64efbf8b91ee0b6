// The help browser and the About box, driven through their widgets; the topic texts and the
// reading of their data file.

#include "form/about.h"
#include "form/help.h"
#include "form/helptopics.h"
#include "widgets/picture.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>

using testing_support::TempData;
namespace help = form::help;

namespace {

// The lines each topic has, in tree order.
const std::vector<std::pair<const char*, int>> kLineCounts = {
    {"出库登记", 12}, {"入库登记", 12}, {"出库退货", 12}, {"入库退货", 12}, {"库存查询", 7}, {"库存盘点", 3},
    {"出库查询", 7}, {"入库查询", 7}, {"出库退货查询", 7}, {"入库退货查询", 7}, {"出库报表", 7}, {"入库报表", 7},
    {"库存报表", 5}, {"商品信息", 9}, {"员工信息", 12}, {"客户信息", 9}, {"供应商信息", 9}, {"操作员管理", 9},
    {"权限管理", 9}, {"数据备份", 4}, {"数据恢复", 4}, {"帮助", 2},
};

// at() throws for a topic the texts do not hold, so a misspelt name fails the test and is not
// compared with an empty list.
QStringList linesOf(const char* topic)
{
    return help::texts().lines.at(QString::fromUtf8(topic));
}

// Opens the browser and works its tree by mouse, the way a user does. node() finds an item by its
// text, click() and clickSign() turn it into a point in the viewport, openTopic() joins the two,
// and shown() and shownLines() read the pane.
class HelpBrowser : public ::testing::Test {
protected:
    // With no texts given the form uses its own default; a test passes its own to try an unusable
    // or incomplete file.
    void open(const help::Texts* texts = nullptr)
    {
        screen = texts ? new form::Help(data.store(), nullptr, *texts) : new form::Help(data.store(), nullptr);
        screen->show();
        screen->activateWindow();
        QApplication::setActiveWindow(screen);
    }
    // When the test has already closed the browser the pointer is null, and deleting null does
    // nothing.
    void TearDown() override { delete screen.data(); }

    QTreeWidget* tree() { return screen->tree(); }
    // The whole text must match, so 帮助 finds one node and not every text containing it. Names must
    // be unique in the whole tree; when nothing is found the result is null and the check has
    // already reported it.
    QTreeWidgetItem* node(const char* text)
    {
        const auto found = tree()->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << text;
        return found.value(0);
    }
    // A click on the node's text, as the user makes it.
    void click(QTreeWidgetItem* item)
    {
        // An item scrolled out of sight lies outside the viewport, where a click would not reach
        // it, so it is brought into view before its rectangle is taken.
        tree()->scrollToItem(item);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item).center());
    }
    void click(const char* text) { click(node(text)); }
    // A click on the plus or minus sign in front of the node.
    void clickSign(const char* text)
    {
        // The sign is drawn in the indentation to the left of the item's rectangle, so half an
        // indentation back hits its middle: with an indentation of 20 and a rectangle starting at
        // x = 20, the click falls at x = 10.
        const QRect r = tree()->visualItemRect(node(text));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(r.left() - tree()->indentation() / 2, r.center().y()));
    }
    void openTopic(const char* topic)
    {
        QTreeWidgetItem* item = node(topic);
        // The sign toggles, so it is clicked only when the group is closed; a second click would
        // hide the topic. 帮助 has no parent and needs no opening.
        if (item->parent() && !item->parent()->isExpanded())
            clickSign(item->parent()->text(0).toUtf8().constData());
        ASSERT_TRUE(!item->parent() || item->parent()->isExpanded()) << topic;
        click(item);
    }
    QString shown() { return screen->pane()->toPlainText(); }
    // Gives one string for each paragraph of the pane. An empty document still has one empty
    // paragraph, so an empty pane gives a list of one empty string; tests for emptiness use
    // shown() instead.
    QStringList shownLines()
    {
        QStringList out;
        for (QTextBlock b = screen->pane()->document()->begin(); b.isValid(); b = b.next())
            out << b.text();
        return out;
    }

    TempData data;
    QPointer<form::Help> screen;
};

TEST_F(HelpBrowser, TreeHoldsTheGroupsWithTheirKeysIconsAndTopicsInOrder)
{
    // What one top-level node must hold; topics are its children in order.
    struct G {
        const char* name;
        const char* key;
        int icon;
        std::vector<const char*> topics;
    };
    // 帮助 is the exception among the top-level nodes: no key and no children, since it is a topic
    // itself.
    const std::vector<G> expected = {
        {"日常业务", "rcyw", 1, {"出库登记", "入库登记", "出库退货", "入库退货"}},
        {"库存管理", "kcgl", 2, {"库存查询", "库存盘点"}},
        {"查询统计", "cxtj", 3, {"出库查询", "入库查询", "出库退货查询", "入库退货查询"}},
        {"报表管理", "bbgl", 4, {"出库报表", "入库报表", "库存报表"}},
        {"基础信息管理", "jcxxgl", 5, {"商品信息", "员工信息", "客户信息", "供应商信息"}},
        {"系统管理", "sysgl", 6, {"操作员管理", "权限管理", "数据备份", "数据恢复"}},
        {"帮助", "", 7, {}},
    };
    open();
    EXPECT_EQ(screen->windowTitle(), "帮助");
    EXPECT_TRUE(tree()->rootIsDecorated());
    EXPECT_TRUE(tree()->itemsExpandable());
    // Asserted and not merely expected, because the loop indexes the tree by the size of the
    // table.
    ASSERT_EQ(tree()->topLevelItemCount(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        const G& g = expected[size_t(i)];
        QTreeWidgetItem* item = tree()->topLevelItem(i);
        EXPECT_EQ(item->text(0), QString::fromUtf8(g.name));
        EXPECT_EQ(item->data(0, form::Help::kKeyRole).toString(), QString::fromUtf8(g.key)) << g.name;
        EXPECT_EQ(item->data(0, form::Help::kIconRole).toInt(), g.icon) << g.name;
        // Two icons have the same cache key only when they are copies of one icon, so this asks
        // icon() to hand out a shared icon and not draw a new one at each call.
        EXPECT_EQ(item->icon(0).cacheKey(), help::icon(g.icon).cacheKey()) << g.name;
        EXPECT_FALSE(item->isExpanded()) << g.name;
        ASSERT_EQ(item->childCount(), int(g.topics.size())) << g.name;
        for (int k = 0; k < item->childCount(); ++k) {
            QTreeWidgetItem* t = item->child(k);
            EXPECT_EQ(t->text(0), QString::fromUtf8(g.topics[size_t(k)]));
            EXPECT_EQ(t->data(0, form::Help::kIconRole).toInt(), help::kTopicIcon);
            EXPECT_EQ(t->icon(0).cacheKey(), help::icon(help::kTopicIcon).cacheKey());
            EXPECT_EQ(t->childCount(), 0);
        }
    }
    // Nothing is chosen when the browser opens, so the pane starts empty.
    EXPECT_TRUE(shown().isEmpty());
    auto* exit = screen->findChild<QPushButton*>(QStringLiteral("cexit"));
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->text(), "退出");
}

TEST_F(HelpBrowser, TheImageListHoldsEightIconsEachOfItsOwn)
{
    std::vector<QImage> images;
    // Icons are numbered from 1, not 0.
    for (int n = 1; n <= help::kIconCount; ++n) {
        const QImage img = help::icon(n).pixmap(16, 16).toImage();
        ASSERT_FALSE(img.isNull()) << n;
        EXPECT_EQ(img.size(), QSize(16, 16));
        // Something is drawn: not a blank square.
        EXPECT_NE(img.pixelColor(8, 8).alpha() + img.pixelColor(4, 8).alpha(), 0) << n;
        // Each icon is compared with all earlier ones, which covers every pair once. images[k]
        // holds icon k + 1, hence the number in the message.
        for (size_t k = 0; k < images.size(); ++k)
            EXPECT_NE(img, images[k]) << n << " and " << k + 1;
        images.push_back(img);
    }
    // The numbers just below and just above the range give a null icon.
    EXPECT_TRUE(help::icon(0).isNull());
    EXPECT_TRUE(help::icon(9).isNull());
}

TEST_F(HelpBrowser, PlusSignOpensAGroupAndMinusClosesIt)
{
    open();
    clickSign("日常业务");
    EXPECT_TRUE(node("日常业务")->isExpanded());
    clickSign("日常业务");
    EXPECT_FALSE(node("日常业务")->isExpanded());
    // The sign opens the group without choosing it.
    EXPECT_TRUE(shown().isEmpty());
}

// A group has no text of its own, so a click on it must neither clear nor replace what is shown.
// Tried with an empty pane, with the group of the topic shown, and with another group.
TEST_F(HelpBrowser, TopicClickFillsThePaneAndAGroupClickLeavesIt)
{
    open();
    click("日常业务");
    EXPECT_TRUE(shown().isEmpty());
    openTopic("出库登记");
    EXPECT_EQ(shownLines(), linesOf("出库登记"));
    click("日常业务");
    EXPECT_EQ(shownLines(), linesOf("出库登记"));
    openTopic("库存盘点");
    EXPECT_EQ(shownLines(), linesOf("库存盘点"));
    click("系统管理");
    EXPECT_EQ(shownLines(), linesOf("库存盘点"));
}

// This node stands at the top level like a group, yet a click on it fills the pane.
TEST_F(HelpBrowser, TheHelpNodeIsATopicWithItsTwoLines)
{
    open();
    click("帮助");
    const QStringList lines = shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1、[帮助]→[帮助]")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2、[帮助]→[关于本软件...]")));
}

TEST_F(HelpBrowser, EachTopicShowsItsLinesOneToALine)
{
    open();
    // Keeps the table in step with the tree: a topic added to one and not the other fails here and
    // does not go untested.
    ASSERT_EQ(int(kLineCounts.size()), int(help::topicNames().size()));
    for (auto [topic, count] : kLineCounts) {
        openTopic(topic);
        EXPECT_EQ(screen->pane()->document()->blockCount(), count) << topic;
        EXPECT_EQ(shownLines(), linesOf(topic)) << topic;
        // The text is the lines joined by CR LF, and by nothing else.
        const QString text = help::texts().text(QString::fromUtf8(topic));
        EXPECT_EQ(text.split(QStringLiteral("\r\n")), linesOf(topic)) << topic;
        // A topic of n lines needs n - 1 separators: 出库登记 has 12 lines and so 11 LF and 11 CR.
        // Together with the split above this rules out a lone CR or LF inside a line.
        EXPECT_EQ(text.count(u'\n'), count - 1) << topic;
        EXPECT_EQ(text.count(u'\r'), count - 1) << topic;
    }
}

TEST_F(HelpBrowser, KeyboardMovesThroughTheTopicsAsClicksDo)
{
    open();
    openTopic("出库登记");
    // The click that opened the topic also made it the current item, so the keys start from there.
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_Down);
    EXPECT_EQ(tree()->currentItem()->text(0), "入库登记");
    EXPECT_EQ(shownLines(), linesOf("入库登记"));
    QTest::keyClick(tree(), Qt::Key_Up);
    // The first Up goes back to 出库登记 and fills the pane; the second lands on the group, which
    // leaves that text standing.
    QTest::keyClick(tree(), Qt::Key_Up);
    EXPECT_EQ(tree()->currentItem()->text(0), "日常业务");
    EXPECT_EQ(shownLines(), linesOf("出库登记"));
}

TEST_F(HelpBrowser, ShowTopicOpensItsGroupAndSelectsIt)
{
    open();
    // Takes the name of a form, finds its topic and opens the closed group around it without any
    // click.
    ASSERT_TRUE(screen->showTopicOfForm(QStringLiteral("databasebak")));
    EXPECT_TRUE(node("系统管理")->isExpanded());
    EXPECT_EQ(tree()->currentItem(), node("数据备份"));
    EXPECT_EQ(shownLines(), linesOf("数据备份"));
    // A form without a topic of its own changes nothing.
    EXPECT_FALSE(screen->showTopicOfForm(QStringLiteral("设置本单位信息")));
    // A group's name is not a topic, so the call says no and the pane keeps its text.
    EXPECT_FALSE(screen->showTopic(QStringLiteral("日常业务")));
    EXPECT_EQ(shownLines(), linesOf("数据备份"));
}

// F1 here does not explain the chosen topic: it leaves 入库报表 and goes to the topic of the browser
// itself.
TEST_F(HelpBrowser, F1InTheBrowserShowsItsOwnTopic)
{
    open();
    openTopic("入库报表");
    QTest::keyClick(tree(), Qt::Key_F1);
    EXPECT_EQ(tree()->currentItem(), node("帮助"));
    EXPECT_EQ(shownLines(), linesOf("帮助"));
}

TEST_F(HelpBrowser, ExitClosesTheBrowser)
{
    open();
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("cexit")), Qt::LeftButton);
    // The closed browser is only marked for deletion; delivering the event by hand lets the
    // pointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull());
}

TEST_F(HelpBrowser, AnUnusableHelpFileIsSaidInThePaneWhereTheTopicWouldBe)
{
    help::Texts broken;
    // An error takes the place of all topics: the same message stands whether a topic or a group
    // is clicked.
    broken.error = QStringLiteral("帮助文件 x 无法打开（没有这个文件）。");
    open(&broken);
    click("帮助");
    EXPECT_EQ(shown(), broken.error);
    click("日常业务");
    EXPECT_EQ(shown(), broken.error);
    // open() overwrites the pointer, and TearDown() deletes only the last browser, so the first
    // has to go here.
    delete screen.data();

    help::Texts partial;
    // No error is set, so the texts count as usable, and a topic they lack gets a message naming
    // it while the one they have is shown as usual.
    partial.lines[QStringLiteral("帮助")] = QStringList{QStringLiteral("一行")};
    open(&partial);
    openTopic("出库登记");
    EXPECT_EQ(shown(), QStringLiteral("帮助文件中没有“出库登记”的说明。"));
    click("帮助");
    EXPECT_EQ(shown(), QStringLiteral("一行"));
}

// ---- the texts themselves ----

TEST(HelpTexts, TheFileHoldsATextForEveryTopicOfTheTreeAndNoOther)
{
    const help::Texts& t = help::texts();
    // Stops with the reader's own message; comparing names would say little if the file could not
    // be read.
    ASSERT_TRUE(t.ok()) << t.error.toStdString();
    QStringList inFile;
    for (const auto& [name, lines] : t.lines)
        inFile << name;
    QStringList inTree = help::topicNames();
    // The tree's order and the container's order need not agree, so both lists are sorted. Equal
    // lists then mean that no topic is missing and none is extra.
    inFile.sort();
    inTree.sort();
    EXPECT_EQ(inFile, inTree);
}

TEST(HelpTexts, StepsAreNumberedInTurnAndNotesIndentedAfterTheirHeading)
{
    // Digits, the mark 、 and then at once a character that is not a blank.
    static const QRegularExpression step(QStringLiteral("^(\\d+)、\\S"));
    for (auto [topic, count] : kLineCounts) {
        int next = 1;
        // Once the heading 注： has been met, the rest of the topic is notes: steps cannot follow
        // them.
        bool inNotes = false;
        for (const QString& line : linesOf(topic)) {
            if (inNotes) {
                // A note starts with two full-width blanks and has some text after them.
                EXPECT_TRUE(line.startsWith(QStringLiteral("　　")) && !line.trimmed().isEmpty()) << topic << ": " << line.toStdString();
                continue;
            }
            if (line == QStringLiteral("注：")) {
                inNotes = true;
                continue;
            }
            const auto m = step.match(line);
            ASSERT_TRUE(m.hasMatch()) << topic << ": " << line.toStdString();
            // Numbers must run 1, 2, 3 without a gap or repeat: a topic going from 1 to 3 fails
            // with 3 against the expected 2.
            EXPECT_EQ(m.captured(1).toInt(), next++) << topic;
        }
    }
}

// If step 2 were broken over two lines, the comparison would stand in lines[2] and step 3 would
// move down; the count of seven and the start of lines[2] both guard against that.
TEST(HelpTexts, RegisterQueriesKeepTheSecondStepAndItsComparisonOnOneLine)
{
    for (const char* topic : {"出库查询", "入库查询", "出库退货查询", "入库退货查询"}) {
        const QStringList lines = linesOf(topic);
        ASSERT_EQ(lines.size(), 7) << topic;
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2、选中“请选择查询条件：”复选框"))) << topic;
        EXPECT_TRUE(lines[1].contains(QStringLiteral("比较方式“like”"))) << topic;
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("3、"))) << topic;
    }
}

TEST(HelpTexts, TopicsNameTheirFormsForF1)
{
    // Two forms may share a topic: help and about both lead to 帮助.
    const std::vector<std::pair<const char*, const char*>> forms = {
        {"chukudj", "出库登记"},   {"rukudj", "入库登记"},     {"chukuth", "出库退货"},      {"rukuth", "入库退货"},
        {"kcquery", "库存查询"},   {"kcpandian", "库存盘点"},  {"chukuquery", "出库查询"},   {"rukuquery", "入库查询"},
        {"ckthquery", "出库退货查询"}, {"rkthquery", "入库退货查询"}, {"chukureports", "出库报表"},
        {"rukureports", "入库报表"}, {"kcreports", "库存报表"}, {"spmanage", "商品信息"},     {"ygmanage", "员工信息"},
        {"khmanage", "客户信息"},  {"gysmanage", "供应商信息"}, {"modifypassword", "操作员管理"}, {"fpurview", "权限管理"},
        {"databasebak", "数据备份"}, {"databasebackup", "数据恢复"}, {"help", "帮助"},       {"about", "帮助"},
    };
    // value_or() turns a missing topic into an empty text, so the failure shows what was expected
    // and the loop goes on.
    for (auto [f, topic] : forms)
        EXPECT_EQ(help::topicOfForm(QString::fromUtf8(f)).value_or(QString()), QString::fromUtf8(topic)) << f;
    // These must give no topic at all, the empty name included.
    for (const char* none : {"设置本单位信息", "admin", "", "nosuchform"})
        EXPECT_FALSE(help::topicOfForm(QString::fromUtf8(none))) << none;
}

// ---- reading a data file ----

class HelpFile : public ::testing::Test {
protected:
    // Writes the bytes as given, with no translation of line ends, and returns the path. The file
    // is closed when f goes out of scope, so it is complete before the caller reads it. A second
    // call in the same test replaces the first file.
    QString write(const QByteArray& bytes)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("topics.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(HelpFile, LinesAreReadAsTheyStandWithCommentsAndBlankLinesLeftOut)
{
    // Mixes CR LF and LF line ends on purpose. Blanks at the end of a line are dropped, but the
    // full-width blanks in front of a note are kept, and the blank lines after 甲 do not become
    // part of it.
    const QString path = write("# a comment\r\n\r\n@甲\r\n1、第一行  \r\n注：\r\n　　一条说明\r\n\n@乙\n只有一行\n");
    const help::Texts t = help::readTexts(path);
    ASSERT_TRUE(t.ok()) << t.error.toStdString();
    EXPECT_EQ(t.lines.size(), 2u);
    EXPECT_EQ(t.lines.at(QStringLiteral("甲")), (QStringList{"1、第一行", "注：", "　　一条说明"}));
    // The text is joined with CR LF whatever line ends the file had.
    EXPECT_EQ(t.text(QStringLiteral("甲")), QStringLiteral("1、第一行\r\n注：\r\n　　一条说明"));
    EXPECT_EQ(t.text(QStringLiteral("乙")), QStringLiteral("只有一行"));
    // Asking text() for an unknown topic gives an empty text, unlike at() on the lines.
    EXPECT_EQ(t.text(QStringLiteral("丙")), QString());
}

TEST_F(HelpFile, AFileThatCannotBeUsedGivesAClearMessageAndNoTopics)
{
    struct Case {
        const char* what;
        QByteArray bytes; // empty: no file at all
        const char* says;
    };
    const std::vector<Case> cases = {
        {"missing", {}, "无法打开"},
        {"text before the first topic", "一行\n@甲\n1、x\n", "第 1 行：第一个主题之前不应有文字"},
        {"a topic twice", "@甲\n1、x\n\n@甲\n1、y\n", "第 4 行：主题“甲”出现了两次"},
        {"a topic without a name", "@甲\n1、x\n@  \n", "第 3 行：主题没有名称"},
        {"not UTF-8", "@\xd6\xd0\xce\xc4\n1\xa1\xa2x\n", "不是 UTF-8 文本"},
    };
    for (const Case& c : cases) {
        // The missing case writes nothing and names a file that was never made in the folder.
        const QString path = c.bytes.isEmpty() ? QDir(dir.path()).filePath(QStringLiteral("none.txt")) : write(c.bytes);
        const help::Texts t = help::readTexts(path);
        EXPECT_FALSE(t.ok()) << c.what;
        EXPECT_TRUE(t.error.contains(path)) << c.what << ": " << t.error.toStdString();
        EXPECT_TRUE(t.error.contains(QString::fromUtf8(c.says))) << c.what << ": " << t.error.toStdString();
        // Topics read before the fault are dropped as well: in the repeated case the first 甲 was
        // good, and still none is given.
        EXPECT_TRUE(t.lines.empty()) << c.what;
    }
}

// ---- the About box ----

struct KeepCurrentDir {
    // Taken when the object is made and put back by the destructor, so the folder is restored even
    // when an assertion ends the test early.
    QString keep = QDir::currentPath();
    ~KeepCurrentDir() { QDir::setCurrent(keep); }
};

class AboutBox : public ::testing::Test {
protected:
    TempData data;
    KeepCurrentDir keep;
};

TEST_F(AboutBox, ShowsTheSpacedTitleAndTheVersionOverItsPictureAndOkCloses)
{
    // The picture is looked for from the current folder, so the folder is set before either the
    // test or the form loads it.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    const QPixmap pic = widgets::picture(widgets::pictures::about);
    ASSERT_FALSE(pic.isNull());
    // Made with new because the OK button ends in the form deleting itself, which an object on the
    // stack could not survive.
    QPointer<form::About> about = new form::About(data.store(), nullptr);
    about->show();
    EXPECT_EQ(about->windowTitle(), "关于Ardenvo");
    EXPECT_EQ(about->titleLabel()->text(), "A  r  d  e  n  v  o");
    EXPECT_EQ(about->versionLabel()->text(), "版本号：v3.0");
    EXPECT_EQ(about->okButton()->text(), "确定");
    // The box takes its size from the picture.
    EXPECT_EQ(about->size(), pic.size());
    // The picture is the ground: a corner shows the picture's own colour.
    const QImage shot = about->grab().toImage();
    EXPECT_EQ(shot.pixelColor(3, 3), pic.toImage().pixelColor(3, 3));
    QTest::mouseClick(about->okButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());
}

TEST_F(AboutBox, WithoutItsPictureItOpensOnAPlainGround)
{
    QTemporaryDir empty;
    QDir::setCurrent(empty.path());
    // On the stack this time, since nothing in this test closes the box.
    form::About about(data.store(), nullptr);
    about.show();
    const QImage shot = about.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // Opposite corners are compared with each other, so the test needs no fixed colour: a plain
    // ground has the same one in both.
    EXPECT_EQ(shot.pixelColor(3, 3), shot.pixelColor(shot.width() - 3, shot.height() - 3));
    EXPECT_EQ(about.titleLabel()->text(), "A  r  d  e  n  v  o");
}

// The blanks stand only between characters: seven letters get six gaps of two, 19 characters in
// all, while a single letter gets none and an empty text stays empty.
TEST(AboutTitle, TwoBlanksStandBetweenSuccessiveCharacters)
{
    EXPECT_EQ(form::About::spacedTitle(QStringLiteral("Ardenvo")), "A  r  d  e  n  v  o");
    EXPECT_EQ(form::About::spacedTitle(QStringLiteral("A")), "A");
    EXPECT_EQ(form::About::spacedTitle(QString()), "");
}

} // namespace
