// 设置本单位信息: the one row of tabbdwdy, always open for input.

#include "form/companyinfo.h"
#include "menu/screens.h"
#include "driver.h"

namespace records_test {
namespace {

// These strings serve at once as column names, object names of the edit boxes and label texts, so
// one list drives the seeding, the lookup and the checks.
const std::vector<std::string_view> kFields = {"单位名称", "电话", "传真", "地址", "电子邮件", "网址", "邮政编码", "财务主管"};

// Each test begins with stored values made of "旧" and the field name, such as "旧电话", so a stored
// value cannot be mistaken for a typed one or for another field's.
class Company : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<db::Store::Assignment> set;
        for (auto f : kFields) {
            // The lambda takes its own copy of the text, because it runs in update() below, after
            // this variable is gone.
            const QString v = QStringLiteral("旧") + qs(f);
            set.push_back({f, [v](const db::Row&) { return db::Value(v); }});
        }
        // The empty condition singles out no row, so this relies on a fresh data directory already
        // holding the company row.
        data.store().update(db::tables::bdwdy, db::Condition(), set);
    }
    // Called by the test itself, not by SetUp, so that a test can change the table before the
    // screen reads it.
    void open()
    {
        screen = new form::CompanyInfo(data.store(), nullptr);
        screen->show();
        // Qt reports a focus widget only inside the active window, and the focus check after
        // Cancel depends on that.
        screen->activateWindow();
        QApplication::setActiveWindow(screen);
    }
    void TearDown() override { delete screen.data(); }
    QLineEdit* box(std::string_view f) { return screen->findChild<QLineEdit*>(qs(f)); }
    void click(const char* name) { QTest::mouseClick(screen->findChild<QPushButton*>(name), Qt::LeftButton); }
    db::Row stored() { return data.store().rows(db::tables::bdwdy).at(0); }

    TempData data;
    Boxes boxes;
    QPointer<form::CompanyInfo> screen;
};

TEST_F(Company, OpensWithTheStoredDetailsInOpenLabelledBoxes)
{
    open();
    EXPECT_EQ(screen->windowTitle(), "设置本单位信息");
    for (auto f : kFields) {
        ASSERT_NE(box(f), nullptr) << f;
        EXPECT_EQ(box(f)->text(), QStringLiteral("旧") + qs(f));
        EXPECT_FALSE(box(f)->isReadOnly());
        bool labelled = false;
        for (QLabel* l : screen->findChildren<QLabel*>())
            labelled = labelled || (l->buddy() == box(f) && l->text() == qs(f));
        EXPECT_TRUE(labelled) << f;
    }
    for (const char* b : {"csave", "ccancel", "cexit"})
        EXPECT_TRUE(screen->findChild<QPushButton*>(b)->isEnabled());
}

TEST_F(Company, SaveWritesAllEightTrimmedAfterTheQuestion)
{
    open();
    box("单位名称")->setText(QStringLiteral("  顺达汽配商行  "));
    box("电话")->setFocus();
    box("电话")->selectAll();
    QTest::keyClicks(box("电话"), " 010-66881234 ");
    box("网址")->clear();
    // The answer is prepared first because the click runs the whole Save, question included,
    // before it returns.
    boxes.yes();
    click("csave");
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q("本单位信息", "确定要保存吗？"), W("操作成功！", "数据修改完毕")}));
    const db::Row r = stored();
    EXPECT_EQ(r.text("单位名称"), "顺达汽配商行");
    EXPECT_EQ(r.text("电话"), "010-66881234");
    EXPECT_EQ(r.text("网址"), "");
    EXPECT_EQ(r.text("财务主管"), "旧财务主管");
    EXPECT_EQ(data.store().count(db::tables::bdwdy), 1);
}

TEST_F(Company, SaveWithEveryBoxEmptiedStoresEmptyTexts)
{
    open();
    for (auto f : kFields)
        box(f)->clear();
    boxes.yes();
    click("csave");
    EXPECT_EQ(boxes.last(), W("操作成功！", "数据修改完毕"));
    for (auto f : kFields)
        EXPECT_EQ(stored().text(f), "") << f;
}

TEST_F(Company, NoAndCancelBringTheStoredValuesBack)
{
    open();
    box("地址")->setText(QStringLiteral("新地址"));
    boxes.no();
    click("csave");
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(box("地址")->text(), "旧地址");
    EXPECT_EQ(stored().text("地址"), "旧地址");

    box("传真")->setText(QStringLiteral("123"));
    // Focus starts in a box other than the first, so the later check proves that Cancel moved it.
    box("传真")->setFocus();
    click("ccancel");
    EXPECT_EQ(box("传真")->text(), "旧传真");
    EXPECT_EQ(stored().text("传真"), "旧传真");
    EXPECT_EQ(QApplication::focusWidget(), box("单位名称"));
    EXPECT_EQ(boxes.count(), 1);
}

TEST_F(Company, ExitClosesAtOnceDroppingTheTyping)
{
    open();
    box("电话")->setText(QStringLiteral("999"));
    click("cexit");
    // Closing may delete the screen or merely hide it, so null is tested before the call on it.
    EXPECT_TRUE(screen.isNull() || !screen->isVisible());
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(stored().text("电话"), "旧电话");
}

TEST_F(Company, AMissingRowIsWrittenRatherThanReportedSavedAndLost)
{
    data.store().empty(db::tables::bdwdy);
    open();
    EXPECT_EQ(box("单位名称")->text(), "");
    box("单位名称")->setText(QStringLiteral("顺达汽配"));
    boxes.yes();
    click("csave");
    EXPECT_EQ(boxes.last(), W("操作成功！", "数据修改完毕"));
    ASSERT_EQ(data.store().count(db::tables::bdwdy), 1);
    EXPECT_EQ(stored().text("单位名称"), "顺达汽配");
}

TEST_F(Company, SaveWhileAnotherCopyIsWritingKeepsTheTyping)
{
    open();
    // The holder commits after the click has returned, on this same thread, so a longer wait could
    // not succeed and would just slow the test.
    data.store().setLockWait(50);
    auto other = data.openAnother();
    box("单位名称")->setText(QStringLiteral("新名称"));
    {
        db::Transaction holder(*other);
        // The write goes to a different table, so Save is stopped by the other copy's open
        // transaction and not by a change to the company row.
        other->insertNamed(db::tables::jsfs, {{"结算方式", QStringLiteral("held")}});
        boxes.yes();
        click("csave");
        holder.commit();
    }
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.shown().back().kind, msgbox::Kind::Stop);
    EXPECT_EQ(box("单位名称")->text(), "新名称");
    EXPECT_EQ(stored().text("单位名称"), "旧单位名称");
}

TEST(Registry, TheMenuOpensTheFiveScreensByFormName)
{
    TempData data;
    menu::registerScreens();
    const std::pair<const char*, const char*> screens[] = {{"spmanage", "商品信息管理系统"},
                                                           {"khmanage", "客户管理系统"},
                                                           {"gysmanage", "供应商管理系统"},
                                                           {"ygmanage", "员工管理系统"},
                                                           {"设置本单位信息", "设置本单位信息"}};
    for (auto [name, caption] : screens) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(menu::hasScreen(QString::fromUtf8(name)));
        QPointer<QWidget> w = menu::openScreen(QString::fromUtf8(name), data.store(), nullptr);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(caption));
        EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
        // The window was never closed, so delete-on-close has not removed it; it is deleted here
        // while the store still exists.
        delete w.data();
    }
}

} // namespace
} // namespace records_test
