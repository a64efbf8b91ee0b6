// 保存 and 取消: what reaches the register and the stock, the questions and their order.

#include "screen_driver.h"

#include "widgets/grid.h"
#include "widgets/numberedit.h"
#include "widgets/tablecombo.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace movements_test;
using testing_support::Q;
using testing_support::W;

namespace {

// Follows staged lines through 保存 and 取消 and checks where they end up: in the register, in the
// stock, or nowhere. Tests queue their answers in boxes, click csave or ccancel, then compare the
// messages in order and the rows left in the tables. Across the cases the stock follows one rule:
// a line adds or subtracts its quantity, its price replaces the stock price, and the stock value
// becomes the new quantity times that price. Answers must be queued in the order of the questions,
// and boxes cleared where earlier questions would blur the list.
class Save : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        addGoods();
    }
    // Figures are written as text and turned into fixed-point numbers by num, so comparisons are
    // exact.
    struct Stock {
        const char* qty;
        const char* price;
        const char* value;
    };
    // A missing row ends this helper only, not the calling test; the code in the message tells
    // which product it was.
    void expectStock(const char* code, const Stock& want)
    {
        auto r = stock(code);
        ASSERT_TRUE(r.has_value()) << code;
        EXPECT_EQ(r->number("库存数量"), num(want.qty)) << code;
        EXPECT_EQ(r->number("进价"), num(want.price)) << code;
        EXPECT_EQ(r->number("库存金额"), num(want.value)) << code;
    }
    // The table behind this grid tells the screen's state: the register when idle, the staging
    // table while lines are being gathered.
    widgets::Grid* grid(Screen& s) { return s->findChild<widgets::Grid*>("Grid1"); }
};

// Closes the expected list of a save that went through, also when some of its lines were dropped
// on the way.
const QString kSaved = W("操作成功！", "数据保存完毕！");

TEST_F(Save, StockInFigures)
{
    // A product never stocked, two lines of 3 and 2 at 5.00: created from the first, updated by the second.
    {
        Screen s(store(), rukudj());
        s.click("cadd");
        s.line("SP00001", "3");
        // Without a new lookup the product still on show is used again, so this stages a second
        // line of SP00001.
        s.enterQuantity("2");
        boxes.yes();
        s.click("csave");
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q("入库登记表", "确定要保存吗？"), kSaved}));
        // 3 + 2 = 5 at 5.00 gives 25.00.
        expectStock("SP00001", {"5", "5.00", "25.00"});
        EXPECT_EQ(stock("SP00001")->text("产品名称"), "离合器片");
        EXPECT_EQ(stock("SP00001")->text("零件号"), "1601-00012");
        EXPECT_EQ(saved(s->kind()), 2);
        EXPECT_EQ(staged(s->kind()), 0);
        EXPECT_EQ(grid(s)->rows()->table()->name, db::tables::rkdj);
        EXPECT_FALSE(s->ticketOpen());
        // The values stay on show, disabled, until the next 登记.
        EXPECT_EQ(s.text("Text2")->text(), "2003-07-17rkd0001");
        EXPECT_EQ(s.text("Text1")->text(), "离合器片");
    }
    // Quantity 10 at 5.00, and a line of 4 at 6.00.
    setStock("SP00002", "10", "5.00");
    {
        Screen s(store(), rukudj());
        s.click("cadd");
        s.line("SP00002", "4", "6");
        boxes.yes();
        s.click("csave");
        // 10 + 4 = 14, and the whole stock is revalued at the line's 6.00: 84.00, not the 50.00 +
        // 24.00 = 74.00 of adding amounts.
        expectStock("SP00002", {"14", "6.00", "84.00"});
        // The catalogue's own prices are never changed.
        EXPECT_EQ(store().findFirst(db::tables::spinfo, db::Condition::exact("产品编号", "SP00002"))->number("进价"), num("8.00"));
    }
}

TEST_F(Save, AStockRowCreatedFromAnAmountOtherThanPriceTimesQuantityTakesThatAmount)
{
    Screen s(store(), rukudj());
    s.click("cadd");
    s.lookupCode("SP00001");
    // The quantity is set before the amount is typed, so that the 99 is the last word on the
    // amount.
    s.quantity()->setValue(num("3"));
    s.focus(s.price());
    s.type(s.amount(), "99");
    s.focus(s.quantity());
    // Leaving the quantity box is what stages the line, here with 99.00 in place of 3 × 5.00 =
    // 15.00.
    s.focus(s.combo("Combo1"));
    s.line("SP00001", "1");
    boxes.yes();
    s.click("csave");
    expectStock("SP00001", {"4", "5.00", "20.00"}); // created at 99.00, then recomputed
    // The register keeps the typed amount; the recomputing by the second line touches the stock
    // row alone.
    EXPECT_EQ(register_(s->kind()).at(0).number("金额"), num("99.00"));
}

TEST_F(Save, StockOutAndPurchaseReturnFigures)
{
    // The two screens that take goods out, and so the ones that ask about short stock.
    for (const form::MovementProfile* p : {&chukudj(), &rukuth()}) {
        SCOPED_TRACE(p->formName);
        store().empty(db::tables::kc);
        // 10 of 10: asked at line entry, answered No; not asked at Save.
        setStock("SP00001", "10", "5.00");
        {
            Screen s(store(), *p);
            s.click("cadd");
            s.lookupCode("SP00001");
            // Line entry already asks when a line would leave 0, and No keeps the line. Save is
            // less strict: 10 from 10 leaves 0 and passes without a question.
            boxes.no();
            s.enterQuantity("10");
            // Drops the question asked at line entry, so the list compared below holds the
            // messages of Save alone.
            boxes.clear();
            boxes.yes();
            s.click("csave");
            EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(p->saveTitle, "确定要保存吗？"), kSaved}));
            expectStock("SP00001", {"0", "5.00", "0.00"});
        }
        // 3 at 8.00 from 10 at 5.00.
        store().empty(db::tables::kc);
        setStock("SP00001", "10", "5.00");
        {
            Screen s(store(), *p);
            s.click("cadd");
            s.line("SP00001", "3", "8");
            boxes.yes();
            s.click("csave");
            // 10 - 3 = 7, valued at the 8.00 of the outgoing line: 56.00.
            expectStock("SP00001", {"7", "8.00", "56.00"});
            EXPECT_EQ(stock("SP00001")->text("产品名称"), "离合器片"); // the line's name
        }
    }
}

TEST_F(Save, TwoLinesOf6Against10AskAtSaveForTheSecond)
{
    for (const form::MovementProfile* p : {&chukudj(), &rukuth()}) {
        for (bool yes : {true, false}) {
            SCOPED_TRACE(std::string(p->formName) + (yes ? " Yes" : " No"));
            store().empty(db::tables::kc);
            // The Screen is a temporary, opened to learn the name of its register table. The
            // register is emptied because the Yes pass leaves two rows there that would be counted
            // again in the No pass.
            store().empty(Screen(store(), *p)->kind().registerTable);
            setStock("SP00002", "10", "8.00");
            Screen s(store(), *p);
            s.click("cadd");
            s.line("SP00002", "6", "9");
            s.enterQuantity("6"); // each line against the current stock: both pass unasked
            ASSERT_EQ(staged(s->kind()), 2);
            boxes.clear();
            // The first answer goes to the save question, the second to the shortage question for
            // the second line.
            boxes.yes().answer(yes);
            s.click("csave");
            EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(p->saveTitle, "确定要保存吗？"),
                                                           Q(p->stockTitle, "刹车片 库存数量不足，保存吗？"), kSaved}));
            if (yes) {
                // The first line leaves 10 - 6 = 4 and the second 4 - 6 = -2. A confirmed shortage
                // may take the stock below zero, and the value follows: -2 × 9.00 = -18.00.
                expectStock("SP00002", {"-2", "9.00", "-18.00"});
                EXPECT_EQ(saved(s->kind()), 2);
            } else {
                // With the second line refused, the first still counts: 4 left at its price of
                // 9.00.
                expectStock("SP00002", {"4", "9.00", "36.00"});
                EXPECT_EQ(saved(s->kind()), 1);
            }
            EXPECT_EQ(staged(s->kind()), 0); // the dropped line is discarded
        }
    }
}

TEST_F(Save, AProductNeverStockedIsDroppedWithAMessageAndTheSaveGoesOn)
{
    for (const form::MovementProfile* p : {&chukudj(), &rukuth()}) {
        SCOPED_TRACE(p->formName);
        store().empty(db::tables::kc);
        setStock("SP00002", "10", "8.00");
        Screen s(store(), *p);
        s.click("cadd");
        s.lookupCode("SP00001");
        boxes.no();
        s.enterQuantity("2"); // 0 on hand: asked, No stages it
        s.line("SP00002", "1");
        boxes.clear();
        // One answer is enough: a product without a stock row brings a message and not a question,
        // and its line is dropped without a choice.
        boxes.yes();
        s.click("csave");
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q(p->saveTitle, "确定要保存吗？"), W("操作失败！", "库存中无此商品！"), kSaved}));
        EXPECT_FALSE(stock("SP00001").has_value()); // never created by a stock-out
        // The line after the dropped one is still carried out: 10 - 1 = 9 at 8.00.
        expectStock("SP00002", {"9", "8.00", "72.00"});
        ASSERT_EQ(saved(s->kind()), 1);
        EXPECT_EQ(register_(s->kind()).at(0).text("产品编号"), "SP00002");
        EXPECT_EQ(staged(s->kind()), 0);
    }
}

TEST_F(Save, SalesReturnFigures)
{
    setStock("SP00002", "-2", "8.00"); // left by a confirmed stock-out
    Screen s(store(), chukuth());
    s.click("cadd");
    // Typed text that was not picked from the list; the customer's name has to reach the register
    // as it stands.
    s.combo("Combo4")->setEditText(QStringLiteral("从未买过的客户"));
    s.line("SP00001", "2");         // never stocked: created with the line's values
    s.line("SP00002", "2", "4");
    boxes.yes();
    s.click("csave");
    // Goods coming back raise the stock, so no shortage question appears, not even for the product
    // standing at -2.
    EXPECT_EQ(boxes.lines(), (std::vector<QString>{Q("出库退货", "确定要保存吗？"), kSaved}));
    expectStock("SP00001", {"2", "5.00", "10.00"});
    // -2 + 2 = 0, so the value is 0.00 while the price still becomes the line's 4.00.
    expectStock("SP00002", {"0", "4.00", "0.00"});
    EXPECT_EQ(register_(s->kind()).at(0).text("客户全称"), "从未买过的客户");
    EXPECT_EQ(register_(s->kind()).at(0).text("退货票号"), "2003-07-17cktd0001");
}

TEST_F(Save, APurchaseReturnKeepsTheSupplierIn客户全称)
{
    setStock("SP00001", "3", "5.00");
    Screen s(store(), rukuth());
    s.click("cadd");
    s.focus(s.combo("Combo4"));
    // Stands for the user picking the first entry of the list, which the last check shows to be
    // the supplier's name.
    emit s.combo("Combo4")->activated(0);
    s.lookupCode("SP00001");
    boxes.no();
    s.enterQuantity("5");
    // Two answers: the save question, then the shortage, as 3 - 5 = -2.
    boxes.yes().yes();
    s.click("csave");
    expectStock("SP00001", {"-2", "5.00", "-10.00"});
    EXPECT_EQ(register_(s->kind()).at(0).text("客户全称"), "东风汽配供应公司");
}

TEST_F(Save, NothingStagedOrSaveAnsweredNo)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        // 100 in stock keeps the single-piece line below from raising a shortage question, so the
        // lists hold just the Save messages.
        setStock("SP00001", "100", "5.00");
        Screen s(store(), *p);
        s.click("cadd");
        s.click("csave");
        // With no line staged, Save does not ask for confirmation. It reports this and closes the
        // ticket, leaving the grid on the staging table.
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W("操作失败！", p->nothingToSave)});
        EXPECT_FALSE(s->ticketOpen());
        EXPECT_EQ(grid(s)->rows()->table()->name, s->kind().stagingTable);

        s.click("cadd");
        s.line("SP00001", "1");
        boxes.clear();
        boxes.no();
        s.click("csave");
        EXPECT_EQ(boxes.lines(), std::vector<QString>{Q(p->saveTitle, "确定要保存吗？")});
        EXPECT_FALSE(s->ticketOpen());
        EXPECT_EQ(saved(s->kind()), 0);
        // No at the save question closes the ticket but discards nothing: the line waits in the
        // staging table.
        EXPECT_EQ(staged(s->kind()), 1);
        EXPECT_EQ(grid(s)->rows()->table()->name, s->kind().stagingTable);
        // The lines reappear at the next 登记 and are saved with it.
        s.click("cadd");
        EXPECT_EQ(grid(s)->rows()->rowCount(), 1);
        boxes.yes();
        s.click("csave");
        EXPECT_EQ(saved(s->kind()), 1);
        // Removes what this screen's save left in stock, so the next screen starts from the figure
        // set at the head of the loop.
        store().empty(db::tables::kc);
        boxes.clear();
    }
}

TEST_F(Save, CancelAsksThenEmptiesTheStagingTableAndClearsWhatEachScreenClears)
{
    // The flags record that the screens differ in what Cancel clears. Stock-out keeps its boxes as
    // they were, and the sales return empties the product boxes but keeps ticket number, date and
    // figures.
    struct Case {
        const form::MovementProfile* screen;
        bool numbersTo0;     // the amount, prices and quantity set to 0
        bool ticketCleared;  // ticket number and date emptied
        bool productCleared; // the combos and product boxes emptied
    } cases[] = {
        {&rukudj(), true, true, true},
        {&chukudj(), false, false, false},
        {&chukuth(), false, false, true},
        {&rukuth(), true, true, true},
    };
    setStock("SP00002", "100", "8.00");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen->formName);
        Screen s(store(), *c.screen);
        s.click("cadd");
        s.combo("Combo5")->setEditText(QStringLiteral("admin"));
        s.line("SP00002", "2");
        s.type(s.quantity(), "3"); // typed, not yet left
        ASSERT_EQ(staged(s->kind()), 1);
        // Answering No must leave the ticket open with its lines, including the one staged by the
        // click itself.
        boxes.no();
        s.click("ccancel"); // leaving the quantity stages a second line first
        EXPECT_TRUE(s->ticketOpen());
        EXPECT_EQ(staged(s->kind()), 2);
        boxes.yes();
        s.click("ccancel");
        EXPECT_EQ(boxes.last(), Q("产品管理", "数据没有保存，要取消操作吗？"));
        EXPECT_FALSE(s->ticketOpen());
        EXPECT_EQ(staged(s->kind()), 0);
        EXPECT_EQ(saved(s->kind()), 0);
        // Cancel returns the grid to the register, unlike a Save answered No, which leaves it on
        // the staging table.
        EXPECT_EQ(grid(s)->rows()->table()->name, s->kind().registerTable);
        // Comparing two truth values tests both directions: a screen flagged false fails here if
        // it does clear the box.
        EXPECT_EQ(s.amount()->text() == "0.00", c.numbersTo0);
        EXPECT_EQ(s.price()->text() == "0.00", c.numbersTo0);
        EXPECT_EQ(s.text("Text2")->text().isEmpty(), c.ticketCleared);
        EXPECT_EQ(s.text("Text3")->text().isEmpty(), c.ticketCleared);
        EXPECT_EQ(s.text("Text1")->text().isEmpty(), c.productCleared);
        EXPECT_EQ(s.text("Text7")->text().isEmpty(), c.productCleared);
        EXPECT_EQ(s.combo("Combo1")->value().isEmpty(), c.productCleared);
        EXPECT_EQ(s.combo("Combo5")->value().isEmpty(), c.productCleared);
        // The next 登记 clears them all.
        s.click("cadd");
        EXPECT_EQ(s.text("Text1")->text(), "");
        EXPECT_EQ(s.combo("Combo1")->value(), "");
        EXPECT_EQ(s.amount()->text(), "0.00");
        boxes.clear();
    }
}

} // namespace
