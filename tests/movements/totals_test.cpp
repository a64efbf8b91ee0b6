// The line under the grid: how many lines the ticket has and what their quantities and amounts
// come to, as lines are staged, taken up and saved; empty between tickets until one is saved.

#include "screen_driver.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace movements_test;

namespace {

class Totals : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        addGoods(); // SP00001 5.00, SP00002 8.00, SP00003 20.00
        for (const char* c : {"SP00001", "SP00002", "SP00003"})
            setStock(c, "500", "5.00");
    }
    static QString shown(const Screen& s)
    {
        auto* l = s->findChild<QLabel*>("ticketTotals");
        EXPECT_NE(l, nullptr);
        return l ? l->text() : QString();
    }
};

TEST_F(Totals, FollowTheStagedLinesAndTellWhatASaveWrote)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        Screen s(store(), *p);
        EXPECT_EQ(shown(s), ""); // nothing at opening
        s.click("cadd");
        EXPECT_EQ(shown(s), "本票共 0 行，数量合计 0.00，金额合计 0.00");
        s.line("SP00001", "3");          // 15.00
        EXPECT_EQ(shown(s), "本票共 1 行，数量合计 3.00，金额合计 15.00");
        s.line("SP00002", "2.5", "9.6"); // 24.00
        s.line("SP00003", "10");         // 200.00
        EXPECT_EQ(shown(s), "本票共 3 行，数量合计 15.50，金额合计 239.00");

        // Save answered No: idle over the staged lines, and their totals stay beside them.
        boxes.no();
        s.click("csave");
        EXPECT_EQ(shown(s), "本票共 3 行，数量合计 15.50，金额合计 239.00");
        s.click("cadd");
        boxes.clear();
        boxes.yes();
        s.click("csave");
        EXPECT_EQ(shown(s), "已保存：共 3 行，数量合计 15.50，金额合计 239.00");

        // The next ticket counts only its own lines; Cancel leaves the line empty.
        s.click("cadd");
        EXPECT_EQ(shown(s), "本票共 0 行，数量合计 0.00，金额合计 0.00");
        s.line("SP00002", "1");
        EXPECT_EQ(shown(s), "本票共 1 行，数量合计 1.00，金额合计 8.00");
        boxes.clear();
        boxes.yes();
        s.click("ccancel");
        EXPECT_EQ(shown(s), "");
        boxes.clear();
    }
}

TEST_F(Totals, CountLinesTakenUpFromAnInterruptedTicketButNotAnotherScreens)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        Screen busy(store(), *p); // a screen with a ticket of its own, open all along
        busy.click("cadd");
        busy.line("SP00003", "7");
        {
            Screen gone(store(), *p);
            gone.click("cadd");
            gone.line("SP00001", "1");
            gone.line("SP00002", "2");
            gone.closeWindow(); // closed mid-ticket: its lines stay staged
        }
        Screen s(store(), *p);
        s.click("cadd"); // takes up the two lines of the closed screen
        EXPECT_EQ(shown(s), "本票共 2 行，数量合计 3.00，金额合计 21.00");
        s.line("SP00001", "4");
        EXPECT_EQ(shown(s), "本票共 3 行，数量合计 7.00，金额合计 41.00");
        EXPECT_EQ(shown(busy), "本票共 1 行，数量合计 7.00，金额合计 140.00");
        boxes.yes();
        s.click("ccancel");
        boxes.yes();
        busy.click("ccancel");
        boxes.clear();
    }
}

// A stock-out line left out at Save is not among what the save wrote.
TEST_F(Totals, ASavedTicketCountsOnlyTheLinesWritten)
{
    for (const form::MovementProfile* p : {&chukudj(), &rukuth()}) {
        SCOPED_TRACE(p->formName);
        store().empty(db::tables::kc);
        setStock("SP00002", "10", "8.00");
        Screen s(store(), *p);
        s.click("cadd");
        s.lookupCode("SP00001");
        boxes.no();
        s.enterQuantity("2"); // never stocked: asked at entry, No stages it
        s.line("SP00002", "1");
        EXPECT_EQ(shown(s), "本票共 2 行，数量合计 3.00，金额合计 18.00");
        boxes.clear();
        boxes.yes();
        s.click("csave"); // SP00001 has no stock row: dropped with a message
        EXPECT_EQ(saved(s->kind()), 1);
        EXPECT_EQ(shown(s), "已保存：共 1 行，数量合计 1.00，金额合计 8.00");
        boxes.clear();
    }
}

// Sums that no number can hold are said to be out of range; the count still stands.
TEST_F(Totals, ASumPastWhatANumberHoldsIsShownAsOutOfRange)
{
    Screen s(store(), rukudj());
    s.click("cadd");
    const auto& k = s->kind();
    // Lines of the largest quantity a field holds, with small amounts: only the quantities
    // overflow (92 of them pass what 64 bits of hundredths hold).
    for (int i = 0; i < 93; ++i) {
        db::Row r(db::schema::table(k.stagingTable));
        r.set(k.numberField, s.text("Text2")->text());
        r.set("产品编号", QStringLiteral("SP00001"));
        r.set("数量", db::Fixed2::fieldMax());
        r.set("金额", num("1.50"));
        db::ticket::stage(store(), k, s->owner(), r);
    }
    s.line("SP00001", "1");
    EXPECT_EQ(shown(s), "本票共 94 行，数量合计超出范围，金额合计 144.50");
    boxes.yes();
    s.click("ccancel");
}

} // namespace
