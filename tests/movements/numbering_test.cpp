// 登记: the ticket number of each register, the date and the switch to four-digit years.

#include "screen_driver.h"

#include "widgets/grid.h"
#include "widgets/numberedit.h"
#include "widgets/tablecombo.h"
#include "session/setting.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace movements_test;
using testing_support::W;

namespace {

// Checks the ticket number that 登记 puts in Text2 against the tickets already in the store. The
// tests seed numbers through addTicket, open a Screen, click cadd and read what was drawn; the
// expected new numbers carry the date 2003-07-17. A number is ten characters of date, the letters
// of its register and a sequence of at least four digits. The sequence goes on from the latest
// number present, staged lines included, while the date is that of the new ticket. The year
// setting is a singleton shared by the screens, so the tests that depend on it must reset it
// themselves.
class Numbering : public Fixture {};

TEST_F(Numbering, TheFirstNumberOfAnEmptyRegisterAndTheSwitchToFourDigitYears)
{
    // Both numbers are drawn on one day: the first with the register empty, the second once a
    // ticket with the first number has been saved.
    struct Case {
        const form::MovementProfile* screen;
        const char* first;
        const char* second;
    } cases[] = {
        {&rukudj(), "2003-07-17rkd0001", "2003-07-17rkd0002"},
        {&chukudj(), "2003-07-17ckd0001", "2003-07-17ckd0002"},
        {&chukuth(), "2003-07-17cktd0001", "2003-07-17cktd0002"},
        {&rukuth(), "2003-07-17rktd0001", "2003-07-17rktd0002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen->formName);
        // The setting outlives a Screen. Starting from a reset makes the later check for true show
        // that this very 登记 switched it on.
        app::Settings::instance().resetForNewRun();
        Screen s(store(), *c.screen);
        EXPECT_EQ(s.text("Text2")->text(), "");
        s.click("cadd");
        EXPECT_EQ(s.text("Text2")->text(), c.first);
        EXPECT_EQ(s.text("Text2")->text().size(), s->kind().letters == std::string_view("rkd") || s->kind().letters == std::string_view("ckd") ? 17 : 18);
        EXPECT_TRUE(app::Settings::instance().fourDigitYears());
        EXPECT_EQ(s.text("Text3")->text(), "07.17.2003"); // the date box filled in the same step
        // A ticket saved under it: the next 登记 follows it and does not switch anything.
        addTicket(s->kind(), QString::fromLatin1(c.first));
        // The first 登记 left the setting on. It is put back so that the false expected below proves
        // the second 登记 did not touch it.
        app::Settings::instance().resetForNewRun();
        // The answer has to be waiting before the click, because the question comes up while
        // ccancel is being handled.
        boxes.yes();
        s.click("ccancel");
        EXPECT_FALSE(s->ticketOpen()) << "the Cancel question was not asked first";
        s.click("cadd");
        EXPECT_EQ(s.text("Text2")->text(), c.second);
        EXPECT_FALSE(app::Settings::instance().fourDigitYears());
        EXPECT_EQ(s.text("Text3")->text(), "07.17.03");
    }
}

// Going to a new day changes the date part but does not restart the sequence: 0042 saved on the
// 16th gives 0043 on the 17th.
TEST_F(Numbering, TheCounterRunsOnAcrossDaysOneCounterPerRegister)
{
    addTicket(db::ticket::Kind::of(db::Movement::StockIn), "2003-07-16rkd0042");
    addTicket(db::ticket::Kind::of(db::Movement::StockOut), "2003-07-15ckd0007");
    addTicket(db::ticket::Kind::of(db::Movement::SalesReturn), "2003-07-16cktd0100");
    // Stored after 0100 although it is lower. The expected 0101 shows that the greatest number
    // counts, not the row stored last.
    addTicket(db::ticket::Kind::of(db::Movement::SalesReturn), "2003-07-16cktd0099");
    addTicket(db::ticket::Kind::of(db::Movement::PurchaseReturn), "2003-07-16rktd0009");
    addTicket(db::ticket::Kind::of(db::Movement::PurchaseReturn), "2003-07-10rktd0011");
    struct Case {
        const form::MovementProfile* screen;
        const char* drawn;
    } cases[] = {
        {&rukudj(), "2003-07-17rkd0043"},
        {&chukudj(), "2003-07-17ckd0008"},
        {&chukuth(), "2003-07-17cktd0101"},
        // The latest date leads, whatever the sequences of earlier days; the sales returns count apart.
        {&rukuth(), "2003-07-17rktd0010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen->formName);
        Screen s(store(), *c.screen);
        s.click("cadd");
        EXPECT_EQ(s.text("Text2")->text(), c.drawn);
    }
    // Four-digit years come on with the first ticket of an empty register, and here the four
    // registers had tickets before their 登记.
    EXPECT_FALSE(app::Settings::instance().fourDigitYears());
}

TEST_F(Numbering, ANumberThatATicketAlreadyHasIsPassedBy)
{
    const auto& k = db::ticket::Kind::of(db::Movement::StockIn);
    // The computer's clock set back before the latest ticket's date.
    addTicket(k, "2003-07-20rkd0050");
    Screen s(store(), rukudj());
    s.click("cadd");
    // The sequence follows the latest ticket, 0050 of the 20th, while the date is still the
    // earlier one of the clock.
    EXPECT_EQ(s.text("Text2")->text(), "2003-07-17rkd0051");
    // The 20th still leads after this ticket is stored, so counting from the leader gives 0051
    // once more. The draw has to notice that this number is taken and go on to 0052.
    addTicket(k, "2003-07-17rkd0051");
    boxes.yes();
    s.click("ccancel");
    s.click("cadd");
    EXPECT_EQ(s.text("Text2")->text(), "2003-07-17rkd0052"); // not 0051 a second time
}

// Four digits are the least width, not a limit: 9999 is followed by 10000, with no wrap to 0000.
TEST_F(Numbering, PastSequence9999TheNumberWidensAndStaysUnique)
{
    struct Case {
        std::vector<const char*> saved;
        const char* drawn;
    } cases[] = {
        {{"2003-07-16rkd9999"}, "2003-07-17rkd10000"},
        // On the day the counter passes 9999, "rkd9999" is still the greatest text.
        {{"2003-07-17rkd9999", "2003-07-17rkd10000"}, "2003-07-17rkd10001"},
        {{"2003-07-16rkd10041"}, "2003-07-17rkd10042"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        // The cases share one store. Rows left by the second case, dated the 17th, would outrank
        // 2003-07-16rkd10041 and spoil the third.
        store().empty(db::tables::rkdj);
        for (const char* n : c.saved)
            addTicket(db::ticket::Kind::of(db::Movement::StockIn), QString::fromLatin1(n));
        Screen s(store(), rukudj());
        s.click("cadd");
        EXPECT_EQ(s.text("Text2")->text(), c.drawn);
    }
}

// After 9999999 comes 10000000, eight digits, which would make 10 + 3 + 8 = 21 characters in a
// field of twenty.
TEST_F(Numbering, ANumberThatNoLongerFitsItsFieldIsRefused)
{
    // Twenty characters: ten of date, three letters, seven digits at most.
    addTicket(db::ticket::Kind::of(db::Movement::StockIn), "2003-07-16rkd9999999");
    Screen s(store(), rukudj());
    s.click("cadd");
    EXPECT_EQ(boxes.last(), W("操作失败！", "票号已用完，无法再编新票号，不能登记新票。"));
    EXPECT_FALSE(s->ticketOpen());
    // A refusal leaves the screen idle with 登记 still usable, as before the click.
    EXPECT_TRUE(s.button("cadd")->isEnabled());
}

TEST_F(Numbering, LinesLeftByAnInterruptedTicketKeepTheirNumberAndTheNewTicketFollowsIt)
{
    addGoods();
    const auto& k = db::ticket::Kind::of(db::Movement::StockIn);
    addTicket(k, "2003-07-16rkd0042");
    {
        // The inner block ends this screen's life before the second one is opened, so the staged
        // line is taken up from the store and not from a living form.
        Screen s(store(), rukudj());
        s.click("cadd");
        ASSERT_EQ(s.text("Text2")->text(), "2003-07-17rkd0043");
        s.line("SP00001", "3");
        ASSERT_EQ(staged(k), 1);
        s.closeWindow(); // the close box: nothing asked, the line stays staged
        EXPECT_TRUE(s.closed());
    }
    Screen s(store(), rukudj());
    auto* grid = s->findChild<widgets::Grid*>("Grid1");
    EXPECT_EQ(grid->rows()->table()->name, db::tables::rkdj); // the register
    s.click("cadd");
    EXPECT_EQ(grid->rows()->table()->name, db::tables::lrkdj); // the staging table, old line on show
    EXPECT_EQ(grid->rows()->rowCount(), 1);
    // The register ends at 0042, but the staged line holds 0043, so the draw must look at both
    // tables to arrive at 0044.
    EXPECT_EQ(s.text("Text2")->text(), "2003-07-17rkd0044");
    s.line("SP00002", "2");
    boxes.yes();
    s.click("csave");
    EXPECT_EQ(boxes.last(), W("操作成功！", "数据保存完毕！"));
    std::vector<std::pair<QString, QString>> lines;
    for (const db::Row& r : register_(k))
        lines.emplace_back(r.text("入库票号"), r.text("产品编号"));
    // One save moves both tickets, and the old line goes in under 0043 and not under the number
    // now in Text2.
    EXPECT_EQ(lines, (std::vector<std::pair<QString, QString>>{{"2003-07-16rkd0042", "SP00001"},
                                                              {"2003-07-17rkd0043", "SP00001"},
                                                              {"2003-07-17rkd0044", "SP00002"}}));
    EXPECT_EQ(staged(k), 0);
}

} // namespace
