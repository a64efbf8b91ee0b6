// The states, the lists, the product lookup, the amount and the line-entry step.

#include "screen_driver.h"

#include "widgets/grid.h"
#include "widgets/numberedit.h"
#include "menu/screens.h"
#include "widgets/tablecombo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace movements_test;
using testing_support::Q;
using testing_support::W;

namespace {

// Adds the products after the base fixture has set itself up, so that each test starts with a
// catalogue to look codes and part numbers up in.
class Entry : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        addGoods();
    }
};

// Names the controls that switch together with the state of the ticket: nine on a screen with one
// price, eleven with three. Text1 to Text7 are left out because they stay disabled in both states.
std::vector<const char*> entryControls(const form::MovementProfile& p)
{
    std::vector<const char*> c{"Combo1", "Combo2", "Combo3", "Combo4", "Combo5", "Combo6", "Text8", "Text9", "Text10"};
    if (p.threePrices)
        c.insert(c.end(), {"Text11", "Text12"});
    return c;
}

TEST_F(Entry, IdleAndOpenStatesOfEveryScreen)
{
    for (const form::MovementProfile* p : allScreens()) {
        // Adds the form name to a failure message; without it a failure in the loop would not tell
        // which screen it came from.
        SCOPED_TRACE(p->formName);
        Screen s(store(), *p);
        EXPECT_EQ(s->windowTitle(), p->caption);
        EXPECT_EQ(s->objectName(), p->formName);
        // Of the four screens only the purchase return has the maximize and minimize buttons.
        EXPECT_EQ(bool(s->windowFlags() & Qt::WindowMaximizeButtonHint), p == &rukuth());
        EXPECT_EQ(bool(s->windowFlags() & Qt::WindowMinimizeButtonHint), p == &rukuth());
        EXPECT_EQ(s->findChild<QWidget*>("Text11") != nullptr, p->threePrices);
        EXPECT_NE(s->findChild<QWidget*>("Commandgroup1"), nullptr);
        for (const char* b : {"cadd", "csave", "ccancel", "cexit"})
            EXPECT_EQ(s.button(b)->parentWidget()->objectName(), "Commandgroup1");
        std::vector<std::pair<const char*, const char*>> captions{{"cadd", "登记"}, {"csave", "保存"}, {"ccancel", "取消"}, {"cexit", "退出"}};
        for (auto& [b, caption] : captions)
            EXPECT_EQ(s.button(b)->text(), QString::fromUtf8(caption));

        // The two pairs of buttons are opposites: an open ticket can be saved or cancelled, an
        // idle screen can start one or be left. Checking it before, during and after a ticket
        // shows that cancelling restores the idle state.
        auto expectState = [&](bool open) {
            for (const char* c : entryControls(*p))
                EXPECT_EQ(s->findChild<QWidget*>(c)->isEnabled(), open) << c;
            for (const char* t : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7"})
                EXPECT_FALSE(s.text(t)->isEnabled()) << t;
            EXPECT_EQ(s.button("cadd")->isEnabled(), !open);
            EXPECT_EQ(s.button("cexit")->isEnabled(), !open);
            EXPECT_EQ(s.button("csave")->isEnabled(), open);
            EXPECT_EQ(s.button("ccancel")->isEnabled(), open);
        };
        expectState(false);
        s.click("cadd");
        expectState(true);
        EXPECT_EQ(QApplication::focusWidget(), s.combo("Combo4"));
        // Queued before the click, since cancelling asks its question within the click and the
        // answer must be waiting.
        boxes.yes();
        s.click("ccancel");
        expectState(false);
        s.click("cexit");
        // Either is accepted: a screen already destroyed or one merely hidden.
        EXPECT_TRUE(s.closed() || !s->isVisible());
    }
    // No answer left over means that the cancel on each screen did ask.
    EXPECT_EQ(boxes.pendingAnswers(), 0);
}

TEST_F(Entry, TheListsComeFromTheirTables)
{
    // Stock-in and purchase return list the suppliers, stock-out and its return the customers, so
    // the first name tells which table was read.
    struct Case {
        const form::MovementProfile* screen;
        const char* firstPartner;
    } cases[] = {{&rukudj(), "东风汽配供应公司"}, {&chukudj(), "城东运输公司"}, {&chukuth(), "城东运输公司"}, {&rukuth(), "东风汽配供应公司"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen->formName);
        Screen s(store(), *c.screen);
        s.click("cadd");
        EXPECT_EQ(s.combo("Combo4")->count(), 2);
        EXPECT_EQ(s.combo("Combo4")->itemText(0), QString::fromUtf8(c.firstPartner));
        EXPECT_EQ(s.combo("Combo5")->itemText(0), "admin");
        EXPECT_EQ(s.combo("Combo6")->itemText(1), "王芳");
        EXPECT_EQ(s.combo("Combo3")->count(), 5);
        EXPECT_FALSE(s.combo("Combo3")->isEditable());
        EXPECT_EQ(s.combo("Combo1")->itemText(2), "SP00003");
        EXPECT_EQ(s.combo("Combo2")->itemText(1), "3501-00120");
        // PageDown steps the partner, operator and handler combos; not the settlement method.
        for (const char* name : {"Combo4", "Combo5", "Combo6"}) {
            s.focus(s.combo(name));
            QTest::keyClick(s.combo(name), Qt::Key_PageDown);
            // From an empty combo the first step lands on the first row.
            EXPECT_EQ(s.combo(name)->value(), s.combo(name)->itemText(0)) << name;
        }
        s.focus(s.combo("Combo3"));
        QTest::keyClick(s.combo("Combo3"), Qt::Key_PageDown);
        // The same key leaves the settlement method empty, where it would otherwise have picked a
        // row.
        EXPECT_EQ(s.combo("Combo3")->value(), "");
        if (c.screen->partnerPickMovesToHandler) {
            s.focus(s.combo("Combo4"));
            // Emitting the signal stands for a pick from the drop-down list. It carries the row
            // number 1, so the second supplier must end up in the box and the focus must pass over
            // the operator to the handler.
            emit s.combo("Combo4")->activated(1);
            EXPECT_EQ(s.combo("Combo4")->value(), "华南配件批发部");
            EXPECT_EQ(QApplication::focusWidget(), s.combo("Combo6"));
            EXPECT_EQ(s.combo("Combo4")->toolTip(), "选择或输入供应商全称");
            EXPECT_EQ(s.quantity()->toolTip(), "输入退货数量");
            EXPECT_EQ(s.quantity()->statusTip(), "输入退货数量");
        }
    }
}

TEST_F(Entry, LookupByCodeOrPartNumberFillsTheProductAndLocksTheOtherCombo)
{
    // Enough on hand that the quantity of 1 entered below raises no stock question on the two
    // screens that check it.
    setStock("SP00001", "100", "5.00");
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        // Both ways of finding a product must fill the same boxes; they differ in which combo
        // stays open.
        for (bool byPart : {false, true}) {
            Screen s(store(), *p);
            s.click("cadd");
            if (byPart)
                s.lookupPart(" 3501-00120 ");
            else
                s.lookupCode("SP00002  ");
            // The code was given with blanks after it and the part number with blanks on both
            // sides, so a match shows that the lookup ignores them.
            EXPECT_EQ(s.combo("Combo1")->value().trimmed(), "SP00002");
            EXPECT_EQ(s.combo("Combo2")->value().trimmed(), "3501-00120");
            // The combo that was used stays enabled and the other is locked.
            EXPECT_EQ(s.combo("Combo1")->isEnabled(), !byPart);
            EXPECT_EQ(s.combo("Combo2")->isEnabled(), byPart);
            EXPECT_EQ(s.text("Text1")->text(), "刹车片");
            EXPECT_EQ(s.text("Text4")->text(), "解放CA141");
            EXPECT_EQ(s.text("Text5")->text(), "长春");
            EXPECT_EQ(s.text("Text6")->text(), "个");
            EXPECT_EQ(s.text("Text7")->text(), "A-01");
            EXPECT_EQ(s.price()->text(), "8.00"); // the catalogue's purchase price, also as unit price
            if (p->threePrices) {
                EXPECT_EQ(s.number("Text10")->text(), "9.50");
                EXPECT_EQ(s.number("Text11")->text(), "12.00");
            }
            EXPECT_EQ(s.amount()->text(), "0.00"); // not recomputed by the lookup
            EXPECT_EQ(QApplication::focusWidget(), s.price());
            // The locked combo stays locked for the rest of the ticket; 登记 unlocks it.
            if (byPart)
                s.lookupPart("1601-00012");
            else
                s.lookupCode("SP00001");
            s.enterQuantity("1");
            // The second product has been staged through the combo left open, without the
            // line-entry step unlocking the other one.
            EXPECT_EQ(staged(s->kind()), 1);
            EXPECT_EQ(s.combo(byPart ? "Combo1" : "Combo2")->isEnabled(), false);
            boxes.yes();
            s.click("ccancel");
            s.click("cadd");
            EXPECT_TRUE(s.combo("Combo1")->isEnabled());
            EXPECT_TRUE(s.combo("Combo2")->isEnabled());
            boxes.clear();
        }
    }
}

TEST_F(Entry, ALookupThatFindsNothingSaysSoAndEmptiesTheCombo)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        Screen s(store(), *p);
        s.click("cadd");
        // Only the whole code matches.
        s.lookupCode("SP0000");
        // The code tried is the beginning of stored codes such as SP00001, so a search by prefix
        // would have found a product and shown no box.
        EXPECT_EQ(boxes.last(), W(p->codeNotFound.title, p->codeNotFound.text));
        EXPECT_EQ(s.combo("Combo1")->value(), "");
        // The failed lookup keeps the focus in the emptied combo, ready for another try.
        EXPECT_EQ(QApplication::focusWidget(), s.combo("Combo1"));
        s.lookupPart("9999");
        EXPECT_EQ(boxes.last(), W(p->partNotFound.title, p->partNotFound.text));
        EXPECT_EQ(s.combo("Combo2")->value(), "");
        EXPECT_EQ(QApplication::focusWidget(), s.combo("Combo2"));
        EXPECT_EQ(s.text("Text1")->text(), "");
        boxes.clear();
    }
    // The loop compares with the profile the screen itself is built from, so a wrong wording there
    // would pass. This spells the message out for one screen.
    Screen out(store(), chukudj());
    out.click("cadd");
    out.lookupCode("XX");
    EXPECT_EQ(boxes.last(), W("操作错误", "无此编号！"));
}

TEST_F(Entry, APartNumberSharedByTwoProductsFindsTheFirstInCatalogueOrder)
{
    Screen s(store(), rukudj());
    s.click("cadd");
    // SP00001 and SP00003 both carry this number, and the lookup must settle on the first without
    // asking.
    s.lookupPart("1601-00012");
    EXPECT_EQ(s.combo("Combo1")->value(), "SP00001");
    EXPECT_EQ(s.text("Text1")->text(), "离合器片");
}

TEST_F(Entry, SteppingChangesOnlyTheCodeAndThePartNumberSteppingLocksTheCodeCombo)
{
    Screen s(store(), chukudj());
    s.click("cadd");
    s.focus(s.combo("Combo1"));
    QTest::keyClick(s.combo("Combo1"), Qt::Key_PageDown);
    QTest::keyClick(s.combo("Combo1"), Qt::Key_PageDown);
    // The first step goes from empty to SP00001, the second to SP00002; the product boxes stay
    // empty because stepping runs no lookup.
    EXPECT_EQ(s.combo("Combo1")->value(), "SP00002");
    EXPECT_EQ(s.combo("Combo2")->value(), "");
    EXPECT_EQ(s.text("Text1")->text(), "");
    EXPECT_TRUE(s.combo("Combo1")->isEnabled());

    s.focus(s.combo("Combo2"));
    // With three rows, the third press reaches the last and the fourth must not wrap round to the
    // first.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(s.combo("Combo2"), Qt::Key_PageDown); // stays on the last row
    EXPECT_EQ(s.combo("Combo2")->value(), "1601-00012");
    // The first and the third row have the same part number, so the code is what proves that the
    // row stepped to was used and not the first match.
    EXPECT_EQ(s.combo("Combo1")->value(), "SP00003");
    EXPECT_FALSE(s.combo("Combo1")->isEnabled());
    EXPECT_EQ(s.text("Text1")->text(), ""); // no lookup
    EXPECT_EQ(boxes.count(), 0);
}

// The step tests in this order: empty code, unknown code, zero quantity. Each refusal leaves the
// ticket open, so the next case follows on the same screen.
TEST_F(Entry, TheLineEntryStepRefusesEmptyCodesUnknownCodesAndZeroQuantities)
{
    struct Case {
        const form::MovementProfile* screen;
        const char* zero;
    } cases[] = {{&rukudj(), "入库数量为0！"}, {&chukudj(), "出库数量为0！"}, {&chukuth(), "退货数量为0！"}, {&rukuth(), "退货数量为0！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen->formName);
        Screen s(store(), *c.screen);
        s.click("cadd");
        s.enterQuantity("3");
        EXPECT_EQ(boxes.last(), W("操作失败！", "产品编号不能为空！"));
        // Sets the text without a lookup, so the unknown code survives until the line-entry step
        // tests it again.
        s.combo("Combo1")->setEditText(QStringLiteral("SP09999"));
        s.enterQuantity("3");
        EXPECT_EQ(boxes.last(), W("操作失败！", "无此产品！"));
        s.lookupCode("SP00001");
        boxes.clear();
        s.enterQuantity("0");
        // Compares the whole list: a zero quantity gives exactly one box, so no stock question
        // follows it on the screens that check the stock.
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W("操作失败！", QString::fromUtf8(c.zero))});
        EXPECT_EQ(staged(s->kind()), 0);
        // The line-entry step sent the focus to the product-code combo.
        EXPECT_EQ(QApplication::focusWidget(), s.combo("Combo1"));
        boxes.clear();
    }
}

// Follows one line from the boxes into the staging table. The ticket's own fields are copied into
// the row along with the product, so each line is complete by itself.
TEST_F(Entry, ALineCarriesTheTicketAndTheProductAndTheQuantityGoesBackTo0)
{
    Screen s(store(), rukudj());
    s.click("cadd");
    // This supplier is not in the list and has blanks around it, to show that free text is taken
    // and trimmed.
    s.combo("Combo4")->setEditText(QStringLiteral("  临时供应商 "));
    s.combo("Combo5")->setEditText(QStringLiteral("admin"));
    s.focus(s.combo("Combo6"));
    QTest::keyClick(s.combo("Combo6"), Qt::Key_PageDown);
    emit s.combo("Combo3")->activated(1);
    // Code, quantity and price. The typed 7.5 replaces the catalogue's 8.00, and the amount
    // becomes 4 x 7.50 = 30.00.
    s.line("SP00002", "4", "7.5");
    ASSERT_EQ(staged(s->kind()), 1);
    const db::Row r = store().rows(db::tables::lrkdj).at(0);
    // Made of the ticket's date, the letters rkd and a number padded to four digits.
    EXPECT_EQ(r.text("入库票号"), "2003-07-17rkd0001");
    EXPECT_EQ(r.text("产品编号"), "SP00002");
    EXPECT_EQ(r.text("零件号"), "3501-00120");
    EXPECT_EQ(r.text("产品名称"), "刹车片");
    EXPECT_EQ(r.text("车型"), "解放CA141");
    EXPECT_EQ(r.text("货位"), "A-01");
    EXPECT_EQ(r.number("数量"), num("4"));
    EXPECT_EQ(r.number("进价"), num("7.50"));
    // The wholesale and retail prices were not touched, so they still hold the catalogue values
    // filled in by the lookup.
    EXPECT_EQ(r.number("批发价"), num("9.50"));
    EXPECT_EQ(r.number("零售价"), num("12.00"));
    EXPECT_EQ(r.number("金额"), num("30.00"));
    EXPECT_EQ(r.text("供应商全称"), "临时供应商"); // any text, trimmed
    EXPECT_EQ(r.date("入库日期"), QDate(2003, 7, 17));
    EXPECT_EQ(r.text("操作员"), "admin");
    EXPECT_EQ(r.text("经手人"), "李明");
    EXPECT_EQ(r.text("结算方式"), s.combo("Combo3")->itemText(1));
    EXPECT_EQ(s.quantity()->text(), "0.00");
    auto* grid = s->findChild<widgets::Grid*>("Grid1");
    // The grid shows the staging table itself, so its row count must follow each line entered.
    EXPECT_EQ(grid->rows()->table()->name, db::tables::lrkdj);
    EXPECT_EQ(grid->rows()->rowCount(), 1);
    // Leaving the quantity again with a new quantity enters a second line of the same product.
    s.enterQuantity("2");
    // A repeated product gives a row of its own; the quantities are not added together.
    EXPECT_EQ(staged(s->kind()), 2);
    EXPECT_EQ(grid->rows()->rowCount(), 2);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Entry, TheStockIsCheckedAtLineEntryOnStockOutAndPurchaseReturn)
{
    setStock("SP00001", "10", "5.00");
    // The question comes as soon as the quantity reaches the stock: with 10 on hand, 9 passes but
    // 10 is already asked about, as it would leave nothing. The last two rows show that stock-in
    // and sales return do not ask.
    struct Case {
        const form::MovementProfile* screen;
        const char* qty;
        bool asked;
    } cases[] = {
        {&chukudj(), "9", false}, {&chukudj(), "10", true}, {&chukudj(), "11", true},
        {&rukuth(), "9", false},  {&rukuth(), "10", true},  {&rukuth(), "12", true},
        {&rukudj(), "11", false}, {&chukuth(), "11", false},
    };
    for (const Case& c : cases) {
        for (bool modify : {true, false}) {
            SCOPED_TRACE(std::string(c.screen->formName) + " " + c.qty + (modify ? " Yes" : " No"));
            // Clears lines staged by the round before, so that staged() counts this round alone.
            // The temporary screen serves to learn the table's name and is gone before the real
            // one is made.
            store().empty(Screen(store(), *c.screen)->kind().stagingTable);
            Screen s(store(), *c.screen);
            s.click("cadd");
            s.lookupCode("SP00001");
            boxes.clear();
            // An answer is queued only where a question is due; otherwise it would stay behind and
            // answer a later one.
            if (c.asked)
                boxes.answer(modify);
            s.enterQuantity(c.qty);
            if (!c.asked) {
                EXPECT_EQ(boxes.count(), 0);
                EXPECT_EQ(staged(s->kind()), 1);
                continue;
            }
            EXPECT_EQ(boxes.lines(), std::vector<QString>{Q(c.screen->stockTitle, "库存数量不足，修改吗？")});
            if (modify) {
                // Back to the quantity as typed, nothing staged.
                EXPECT_EQ(staged(s->kind()), 0);
                EXPECT_EQ(QApplication::focusWidget(), s.quantity());
                // The quantity is kept as typed, not set back to 0 as after a staged line, so the
                // user can correct it.
                EXPECT_EQ(s.quantity()->value(), num(c.qty));
            } else {
                // No means that the shortage is accepted: the line is staged all the same.
                EXPECT_EQ(staged(s->kind()), 1);
            }
        }
    }
    // A product never stocked has 0 on hand: asked too.
    Screen s(store(), chukudj());
    s.click("cadd");
    boxes.clear();
    s.lookupCode("SP00002");
    // Needed because even a quantity of 1 is over the 0 on hand.
    boxes.no();
    s.enterQuantity("1");
    EXPECT_EQ(boxes.last(), Q("出库登记表", "库存数量不足，修改吗？"));
}

TEST_F(Entry, TheAmountFollowsThePriceAndTheQuantity)
{
    // Ample stock keeps the stock question away, which the count of boxes at the end relies on.
    setStock("SP00001", "100", "5.00");
    // Stock-in: every change of the purchase price or the quantity.
    {
        Screen s(store(), rukudj());
        s.click("cadd");
        s.lookupCode("SP00001");
        s.type(s.price(), "2.5");
        // The quantity is still 0, so 2.5 x 0 gives 0.00; with the 3 typed next it is 7.50.
        EXPECT_EQ(s.amount()->text(), "0.00");
        s.type(s.quantity(), "3");
        EXPECT_EQ(s.amount()->text(), "7.50");
        EXPECT_FALSE(s.amount()->isEnabled()); // each recomputation disables it
        s.focus(s.combo("Combo1")); // leaving the quantity stages a line of 3
        EXPECT_EQ(staged(s->kind()), 1);
        s.type(s.price(), "4");
        EXPECT_EQ(s.amount()->text(), "0.00"); // 4 x 0: the line-entry step set the quantity to 0
    }
    // The others: the quantity at each change, the unit price only when it is left.
    for (const form::MovementProfile* p : {&chukudj(), &chukuth(), &rukuth()}) {
        SCOPED_TRACE(p->formName);
        Screen s(store(), *p);
        s.click("cadd");
        s.lookupCode("SP00001");
        s.type(s.quantity(), "3");
        // The unit price filled in by the lookup is 5.00, and 3 x 5.00 gives 15.00 while the
        // quantity is being typed.
        EXPECT_EQ(s.amount()->text(), "15.00");
        EXPECT_FALSE(s.amount()->isEnabled());
        s.focus(s.combo("Combo1")); // stages the line; the quantity goes back to 0, the amount stays
        ASSERT_EQ(staged(s->kind()), 1);
        // Puts the 3 back without entering the quantity box, so leaving it cannot stage a second
        // line.
        s.quantity()->setValue(num("3"));
        s.type(s.price(), "2.5");
        EXPECT_EQ(s.amount()->text(), "15.00"); // still in the unit-price box
        EXPECT_TRUE(s.amount()->isEnabled());   // entering it enabled the amount box
        // Leaving the price box is what recomputes: 3 x 2.5 = 7.50 replaces the old 15.00.
        s.focus(s.combo("Combo4"));
        EXPECT_EQ(s.amount()->text(), "7.50");
        EXPECT_FALSE(s.amount()->isEnabled());
    }
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Entry, OnTheStockInScreenAClickDisablesTheAmountAndATypedAmountIsStaged)
{
    Screen s(store(), rukudj());
    s.click("cadd");
    s.lookupCode("SP00001");
    // Set before the amount is typed, because on this screen a change of the quantity recomputes
    // the amount and would overwrite it.
    s.quantity()->setValue(num("3"));
    s.focus(s.price()); // enables the amount box without changing the price
    EXPECT_TRUE(s.amount()->isEnabled());
    s.type(s.amount(), "99");
    QTest::mouseClick(s.amount(), Qt::LeftButton);
    EXPECT_FALSE(s.amount()->isEnabled());
    s.focus(s.quantity());
    // Entering the quantity enables the amount again but does not recompute it, as the quantity
    // has not changed.
    EXPECT_TRUE(s.amount()->isEnabled());
    // Leaving the quantity box runs the line-entry step, which takes the amount as it stands.
    QTest::keyClick(s.quantity(), Qt::Key_Tab);
    ASSERT_EQ(staged(s->kind()), 1);
    // The typed 99 is stored beside the quantity of 3, so a staged amount need not equal price
    // times quantity.
    EXPECT_EQ(store().rows(db::tables::lrkdj).at(0).number("金额"), num("99.00"));
    EXPECT_EQ(store().rows(db::tables::lrkdj).at(0).number("数量"), num("3.00"));
}

} // namespace

namespace {

TEST_F(Entry, TheMenuOpensEachScreenUnderItsFormName)
{
    menu::registerScreens();
    // Parent of the screens opened below. It destroys them at the end of the test, before the
    // fixture's store goes.
    QWidget mainWindow;
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        ASSERT_TRUE(menu::hasScreen(QString::fromLatin1(p->formName)));
        QWidget* w = menu::openScreen(QString::fromLatin1(p->formName), store(), &mainWindow);
        // The registry returns a plain QWidget; the cast gives null if another kind of screen is
        // registered under the name.
        auto* screen = qobject_cast<form::MovementScreen*>(w);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->windowTitle(), p->caption);
        EXPECT_TRUE(screen->isWindow());
        EXPECT_TRUE(screen->isVisible());
        // A screen opened from the menu has no other owner that disposes of it on closing; without
        // the attribute closed screens would pile up under the main window.
        EXPECT_TRUE(screen->testAttribute(Qt::WA_DeleteOnClose));
    }
    // Further instances open beside the first ones.
    menu::openScreen(QStringLiteral("rukudj"), store(), &mainWindow);
    // Four from the loop and this one make 5, so a screen already open was not reused.
    EXPECT_EQ(mainWindow.findChildren<form::MovementScreen*>().size(), 5);
}

} // namespace
