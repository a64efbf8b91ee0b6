// Two screens of one kind open at once, each with a ticket of its own: each shows, saves and
// cancels its own lines; the lines of a screen closed in the middle of a ticket are taken up by the
// next 登记 of that kind.

#include "screen_driver.h"

#include "widgets/grid.h"
#include "widgets/numberedit.h"
#include "widgets/tablecombo.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace movements_test;
using testing_support::Q;
using testing_support::W;

namespace {

class Sharing : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        addGoods();
        for (const char* code : {"SP00001", "SP00002", "SP00003"})
            setStock(code, "100", "5.00");
    }
    widgets::Grid* grid(Screen& s) { return s->findChild<widgets::Grid*>("Grid1"); }
    // Lines in the register by ticket number: code and quantity of each.
    std::map<QString, std::vector<QString>> registerByNumber(const db::ticket::Kind& k)
    {
        std::map<QString, std::vector<QString>> out;
        for (const db::Row& r : register_(k))
            out[r.text(k.numberField)].push_back(r.text("产品编号") + u'x' + r.number("数量").toString());
        return out;
    }
    QString number(const db::ticket::Kind& k, int seq) { return db::ticket::formatNumber(k, QDate(2003, 7, 17), seq); }
};

TEST_F(Sharing, TwoScreensOfOneKindEachSaveTheirOwnTicket)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        const auto& k = db::ticket::Kind::of(p->movement);
        Screen a(store(), *p);
        Screen b(store(), *p);
        a.click("cadd");
        a.line("SP00001", "1");
        b.click("cadd");
        b.line("SP00002", "2");
        b.line("SP00003", "3");
        a.line("SP00001", "4");
        ASSERT_EQ(staged(k), 4);
        // Each grid shows its own ticket only.
        EXPECT_EQ(grid(a)->rows()->rowCount(), 2);
        EXPECT_EQ(grid(b)->rows()->rowCount(), 2);
        EXPECT_EQ(grid(a)->rows()->rowAt(1).text("产品编号"), "SP00001");
        EXPECT_EQ(grid(b)->rows()->rowAt(0).text("产品编号"), "SP00002");
        // The hidden column that names the screen is never shown.
        EXPECT_EQ(grid(a)->rows()->columnCount(), int(db::schema::table(k.registerTable).fields.size()));

        boxes.yes();
        a.click("csave");
        EXPECT_EQ(boxes.last(), W("操作成功！", "数据保存完毕！"));
        EXPECT_EQ(registerByNumber(k), (std::map<QString, std::vector<QString>>{{number(k, 1), {"SP00001x1.00", "SP00001x4.00"}}}));
        // b's ticket is still staged, whole, and still b's.
        EXPECT_EQ(staged(k), 2);
        EXPECT_TRUE(b->ticketOpen());
        EXPECT_EQ(grid(b)->rows()->rowCount(), 2);

        boxes.clear();
        boxes.yes();
        b.click("csave");
        EXPECT_EQ(boxes.last(), W("操作成功！", "数据保存完毕！"));
        EXPECT_EQ(registerByNumber(k), (std::map<QString, std::vector<QString>>{
                                           {number(k, 1), {"SP00001x1.00", "SP00001x4.00"}},
                                           {number(k, 2), {"SP00002x2.00", "SP00003x3.00"}}}));
        EXPECT_EQ(staged(k), 0);
        // The stock moved by each line once.
        const db::Fixed2 hundred = num("100");
        EXPECT_EQ(stock("SP00001")->number("库存数量"), db::addsStock(p->movement) ? hundred + num("5") : hundred - num("5"));
        EXPECT_EQ(stock("SP00003")->number("库存数量"), db::addsStock(p->movement) ? hundred + num("3") : hundred - num("3"));
        store().empty(db::tables::kc);
        for (const char* code : {"SP00001", "SP00002", "SP00003"})
            setStock(code, "100", "5.00");
        boxes.clear();
    }
}

TEST_F(Sharing, CancelThrowsAwayOnlyTheScreensOwnLines)
{
    const auto& k = db::ticket::Kind::of(rukudj().movement);
    Screen a(store(), rukudj());
    Screen b(store(), rukudj());
    a.click("cadd");
    a.line("SP00001", "1");
    b.click("cadd");
    b.line("SP00002", "2");
    boxes.yes();
    a.click("ccancel");
    ASSERT_EQ(staged(k), 1);
    EXPECT_EQ(store().rows(k.stagingTable).at(0).text("产品编号"), "SP00002");
    boxes.yes();
    b.click("csave");
    EXPECT_EQ(saved(k), 1);
}

TEST_F(Sharing, TheLinesOfAScreenClosedMidTicketAreTakenUpByTheNextRegistration)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        const auto& k = db::ticket::Kind::of(p->movement);
        Screen other(store(), *p); // open all along, idle
        // A screen that is open with a ticket of its own keeps it: it is never taken up.
        Screen busy(store(), *p);
        busy.click("cadd");
        busy.line("SP00003", "9");
        {
            Screen gone(store(), *p);
            gone.click("cadd");
            gone.line("SP00001", "1");
            gone.line("SP00002", "2");
            gone.closeWindow(); // the close box during a ticket: nothing asked, the lines stay
            EXPECT_TRUE(gone.closed());
        }
        ASSERT_EQ(staged(k), 3);

        other.click("cadd");
        // The left lines show beside a new number, which passes theirs and busy's.
        EXPECT_EQ(grid(other)->rows()->rowCount(), 2);
        EXPECT_EQ(other.text("Text2")->text(), number(k, 3));
        other.line("SP00003", "3");
        EXPECT_EQ(grid(other)->rows()->rowCount(), 3);
        EXPECT_EQ(grid(busy)->rows()->rowCount(), 1);
        boxes.yes();
        other.click("csave");
        // Old and new lines saved, each under its own ticket number; busy's ticket still staged.
        EXPECT_EQ(registerByNumber(k), (std::map<QString, std::vector<QString>>{
                                           {number(k, 2), {"SP00001x1.00", "SP00002x2.00"}},
                                           {number(k, 3), {"SP00003x3.00"}}}));
        ASSERT_EQ(staged(k), 1);
        EXPECT_EQ(store().rows(k.stagingTable).at(0).number("数量"), num("9"));
        boxes.clear();
        boxes.yes();
        busy.click("ccancel");
        store().empty(k.registerTable);
        boxes.clear();
    }
}

TEST_F(Sharing, AnAmountBeyond999999Point99IsRefusedAtLineEntry)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        Screen s(store(), *p);
        s.click("cadd");
        s.lookupCode("SP00001");
        s.type(s.price(), "500000");
        s.type(s.quantity(), "2"); // 1,000,000.00
        // Never shown in the amount box.
        EXPECT_NE(s.amount()->text(), "1000000.00");
        EXPECT_TRUE(s.amount()->value().isZero()) << s.amount()->text().toStdString();
        boxes.clear();
        QTest::keyClick(s.quantity(), Qt::Key_Tab); // leaves the box: the line-entry step
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W("操作失败！", "金额超出范围！")});
        EXPECT_EQ(staged(s->kind()), 0);
        // One cent less fits: 499999.99 × 2 = 999999.98.
        s.type(s.price(), "499999.99");
        boxes.clear();
        s.enterQuantity("2");
        ASSERT_EQ(staged(s->kind()), 1);
        EXPECT_EQ(store().rows(s->kind().stagingTable).at(0).number("金额"), num("999999.98"));
        boxes.clear();
        boxes.yes();
        s.click("ccancel");
        boxes.clear();
    }
}

} // namespace
