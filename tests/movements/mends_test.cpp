// The sound save: what happens when the stock or the staged lines change while the questions are
// open, when the data directory is busy, when two tickets drew one number; and a line's product
// attributes belonging to its code.

#include "screen_driver.h"

#include "widgets/grid.h"
#include "widgets/numberedit.h"
#include "widgets/tablecombo.h"

#include <QApplication>
#include <SQLiteCpp/Database.h>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace movements_test;
using testing_support::Q;
using testing_support::S;
using testing_support::W;

namespace {

class Mends : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        addGoods();
    }
    // Save answered Yes, and the write refused: the second box is the stop box with the reason
    // and the promise that the staged lines are kept.
    void saveFails(Screen& s, const QString& reason)
    {
        boxes.clear();
        boxes.yes();
        s.click("csave");
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.shown().at(1).kind, msgbox::Kind::Stop);
        EXPECT_EQ(boxes.shown().at(1).title, "操作失败！");
        EXPECT_TRUE(boxes.shown().at(1).text.startsWith(reason)) << boxes.last().toStdString();
        EXPECT_TRUE(boxes.shown().at(1).text.contains(QStringLiteral("暂存的商品仍然保留")));
    }
};

TEST_F(Mends, StockChangedWhileTheQuestionsWereOpenWritesNothingAndKeepsTheLines)
{
    for (const form::MovementProfile* p : {&chukudj(), &rukuth()}) {
        SCOPED_TRACE(p->formName);
        store().empty(db::tables::kc);
        setStock("SP00002", "10", "8.00");
        Screen s(store(), *p);
        s.click("cadd");
        s.line("SP00002", "6");
        s.enterQuantity("6");
        // While the overdraw question is open another running copy saves a stock-in of the product.
        auto other = data.openAnother();
        msgbox::setHook([&](const msgbox::Shown& b) {
            if (b.text.endsWith(QStringLiteral("库存数量不足，保存吗？")))
                other->update(db::tables::kc, db::Condition::exact("产品编号", "SP00002"),
                              {{"库存数量", [](const db::Row& r) { return db::Value(r.number("库存数量") + num("5")); }}});
            return true;
        });
        s.click("csave");
        msgbox::clearHook();
        testing_support::Boxes after;
        EXPECT_EQ(saved(s->kind()), 0);
        EXPECT_EQ(staged(s->kind()), 2);
        EXPECT_EQ(stock("SP00002")->number("库存数量"), num("15")); // only the other copy's change
        EXPECT_TRUE(s->ticketOpen()); // Save can be pressed again
    }
}

TEST_F(Mends, StockChangedMessageAndASecondSaveThatGoesThrough)
{
    setStock("SP00002", "10", "8.00");
    Screen s(store(), chukudj());
    s.click("cadd");
    s.line("SP00002", "6");
    s.enterQuantity("6");
    auto other = data.openAnother();
    boxes.yes(); // 确定要保存吗？
    std::vector<QString> seen;
    msgbox::setHook([&](const msgbox::Shown& b) {
        seen.push_back(testing_support::line(b.kind, b.title, b.text));
        if (b.text.endsWith(QStringLiteral("库存数量不足，保存吗？")))
            other->update(db::tables::kc, db::Condition::exact("产品编号", "SP00002"),
                          {{"库存数量", [](const db::Row& r) { return db::Value(r.number("库存数量") + num("5")); }}});
        return true;
    });
    s.click("csave");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], Q("出库登记表", "刹车片 库存数量不足，保存吗？"));
    EXPECT_TRUE(seen[2].startsWith(QStringLiteral("W|操作失败！|在回答询问期间，本票商品的库存已被其他窗口或程序改动，数据没有保存。")));
    seen.clear();
    s.click("csave");
    msgbox::clearHook();
    // 15 on hand now: both lines pass unasked.
    EXPECT_EQ(seen, (std::vector<QString>{Q("出库登记表", "确定要保存吗？"), W("操作成功！", "数据保存完毕！")}));
    EXPECT_EQ(saved(s->kind()), 2);
    EXPECT_EQ(stock("SP00002")->number("库存数量"), num("3"));
}

TEST_F(Mends, LinesStagedByAnotherWindowWhileTheQuestionsWereOpenStopTheSave)
{
    setStock("SP00002", "10", "8.00");
    Screen s(store(), chukudj());
    s.click("cadd");
    s.line("SP00002", "6");
    s.enterQuantity("6");
    const db::Row extra = store().rows(db::tables::lckdj).at(0);
    msgbox::setHook([&](const msgbox::Shown& b) {
        if (b.text.endsWith(QStringLiteral("库存数量不足，保存吗？")))
            db::ticket::stage(store(), s->kind(), s->owner(), extra);
        return true;
    });
    s.click("csave");
    msgbox::clearHook();
    EXPECT_EQ(saved(s->kind()), 0);
    EXPECT_EQ(staged(s->kind()), 3);
    EXPECT_EQ(stock("SP00002")->number("库存数量"), num("10"));
}

TEST_F(Mends, ASaveThatCannotGetTheWriteLockSaysSoAndWritesNothing)
{
    setStock("SP00001", "10", "5.00");
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        Screen s(store(), *p);
        s.click("cadd");
        s.line("SP00001", "2");
        ASSERT_EQ(staged(s->kind()), 1);
        store().setLockWait(100);
        {
            auto other = data.openAnother();
            db::Transaction held(*other); // another running copy in the middle of a write
            saveFails(s, QStringLiteral("数据正被另一个程序写入"));
        }
        store().setLockWait(db::Store::kLockWaitMs);
        EXPECT_EQ(saved(s->kind()), 0);
        EXPECT_EQ(staged(s->kind()), 1);
        EXPECT_EQ(stock("SP00001")->number("库存数量"), num("10"));
        EXPECT_TRUE(s->ticketOpen());
        // Once the other copy is done, the same ticket saves.
        boxes.yes();
        s.click("csave");
        EXPECT_EQ(boxes.last(), W("操作成功！", "数据保存完毕！"));
        EXPECT_EQ(saved(s->kind()), 1);
        store().empty(db::tables::kc);
        setStock("SP00001", "10", "5.00");
    }
}

TEST_F(Mends, ASaveOnAFullDiskSaysSoAndWritesNothing)
{
    SKIP_ON_SERVER(data);
    Screen s(store(), rukudj());
    s.click("cadd");
    s.line("SP00001", "2");
    const auto& k = s->kind();
    // A long ticket, so that its register rows need room the file cannot get.
    for (int i = 0; i < 6; ++i)
        store().appendAll(k.stagingTable, k.stagingTable);
    ASSERT_EQ(staged(k), 64);
    auto& conn = store().connection();
    const int pages = conn.execAndGet("PRAGMA main.page_count").getInt();
    conn.exec("PRAGMA main.max_page_count = " + std::to_string(pages)); // the disk is full
    saveFails(s, QStringLiteral("磁盘已满"));
    EXPECT_EQ(saved(k), 0);
    EXPECT_EQ(staged(k), 64);
    EXPECT_FALSE(stock("SP00001").has_value());
    EXPECT_TRUE(s->ticketOpen());
    // With room again, the same ticket saves whole.
    conn.exec("PRAGMA main.max_page_count = 1073741823");
    boxes.yes();
    s.click("csave");
    EXPECT_EQ(boxes.last(), W("操作成功！", "数据保存完毕！"));
    EXPECT_EQ(saved(k), 64);
    EXPECT_EQ(staged(k), 0);
    EXPECT_EQ(stock("SP00001")->number("库存数量"), num("128"));
}

TEST_F(Mends, TwoScreensThatDrewTheSameNumberSaveUnderTwoNumbers)
{
    setStock("SP00001", "100", "5.00");
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        const auto& k = db::ticket::Kind::of(p->movement);
        const QString first = db::ticket::formatNumber(k, QDate(2003, 7, 17), 1);
        const QString second = db::ticket::formatNumber(k, QDate(2003, 7, 17), 2);
        Screen a(store(), *p);
        Screen b(store(), *p);
        a.click("cadd");
        b.click("cadd");
        ASSERT_EQ(a.text("Text2")->text(), first);
        ASSERT_EQ(b.text("Text2")->text(), first);
        a.line("SP00001", "1");
        boxes.yes();
        a.click("csave");
        setStock("SP00002", "50", "8.00");
        b.line("SP00002", "1", "9");
        b.line("SP00002", "1", "9");
        boxes.clear();
        boxes.yes();
        b.click("csave");
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{
                                     Q(p->saveTitle, "确定要保存吗？"),
                                     W("票号已更改", QStringLiteral("票号 %1 已被另一张票使用，本票已改用票号 %2 保存。").arg(first, second)),
                                     W("操作成功！", "数据保存完毕！")}));
        EXPECT_EQ(b.text("Text2")->text(), second);
        std::vector<QString> numbers;
        for (const db::Row& r : register_(k))
            numbers.push_back(r.text(k.numberField));
        EXPECT_EQ(numbers, (std::vector<QString>{first, second, second}));
        store().empty(db::tables::kc);
        setStock("SP00001", "100", "5.00");
        boxes.clear();
    }
}

TEST_F(Mends, ACodeSteppedWithoutEnterIsLookedUpBeforeAnyLineGoesIn)
{
    setStock("SP00002", "100", "8.00");
    setStock("SP00003", "100", "20.00");
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        Screen s(store(), *p);
        s.click("cadd");
        s.line("SP00003", "1");
        ASSERT_EQ(staged(s->kind()), 1);
        // PageUp to SP00002 without Enter (stepping goes on from the product looked up): the boxes
        // still show SP00003's attributes.
        s.focus(s.combo("Combo1"));
        QTest::keyClick(s.combo("Combo1"), Qt::Key_PageUp);
        ASSERT_EQ(s.combo("Combo1")->value(), "SP00002");
        ASSERT_EQ(s.text("Text1")->text(), "离合器压盘");
        s.enterQuantity("2");
        // Nothing staged; the boxes now show SP00002 and the focus is on the price.
        EXPECT_EQ(staged(s->kind()), 1);
        EXPECT_EQ(s.text("Text1")->text(), "刹车片");
        EXPECT_EQ(s.price()->text(), "8.00");
        EXPECT_EQ(s.combo("Combo2")->value(), "3501-00120");
        EXPECT_EQ(QApplication::focusWidget(), s.price());
        // Leaving the quantity again stages the line with SP00002's own attributes.
        s.enterQuantity("2");
        ASSERT_EQ(staged(s->kind()), 2);
        const db::Row r = store().rows(s->kind().stagingTable).at(1);
        EXPECT_EQ(r.text("产品编号"), "SP00002");
        EXPECT_EQ(r.text("产品名称"), "刹车片");
        EXPECT_EQ(r.text("零件号"), "3501-00120");
        EXPECT_EQ(r.number(db::priceField(p->movement)), num("8.00"));
        EXPECT_EQ(boxes.count(), 0);
        boxes.yes();
        s.click("ccancel");
        boxes.clear();
    }
}

TEST_F(Mends, APartNumberSteppedWithoutEnterIsLookedUpByTheCodeItShows)
{
    Screen s(store(), rukudj());
    s.click("cadd");
    s.lookupPart("3501-00120");
    s.enterQuantity("1");
    ASSERT_EQ(staged(s->kind()), 1);
    s.focus(s.combo("Combo2"));
    QTest::keyClick(s.combo("Combo2"), Qt::Key_PageDown);
    QTest::keyClick(s.combo("Combo2"), Qt::Key_PageDown);
    QTest::keyClick(s.combo("Combo2"), Qt::Key_PageDown);
    ASSERT_EQ(s.combo("Combo1")->value(), "SP00003"); // shares its part number with SP00001
    s.enterQuantity("1");
    EXPECT_EQ(staged(s->kind()), 1);
    EXPECT_EQ(s.text("Text1")->text(), "离合器压盘");
    EXPECT_FALSE(s.combo("Combo1")->isEnabled()); // still entered through the part number
    EXPECT_TRUE(s.combo("Combo2")->isEnabled());
    s.enterQuantity("1");
    ASSERT_EQ(staged(s->kind()), 2);
    EXPECT_EQ(store().rows(db::tables::lrkdj).at(1).text("产品名称"), "离合器压盘");
    EXPECT_EQ(store().rows(db::tables::lrkdj).at(1).number("进价"), num("20.00"));
}

} // namespace
