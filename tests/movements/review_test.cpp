// What a user meets on the movement screens beyond the ordinary path: product attributes that must
// belong to the line's product whichever way it was named; a barcode scanned while the focus is in
// a number box.

#include "screen_driver.h"

#include "widgets/numberedit.h"
#include "widgets/tablecombo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <map>
#include <set>

#include <gtest/gtest.h>

using namespace movements_test;
using testing_support::W;

namespace {

class Review : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        addGoods();
        for (const char* c : {"SP00001", "SP00002", "SP00003"})
            setStock(c, "100", "5.00");
    }
};

TEST_F(Review, APartNumberTypedWithoutEnterIsLookedUpBeforeAnyLineGoesIn)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        Screen s(store(), *p);
        s.click("cadd");
        s.lookupPart("3501-00120"); // SP00002 刹车片; the code combo is locked
        s.enterQuantity("2");
        ASSERT_EQ(staged(s->kind()), 1);
        // Another part number typed over it, no Enter: the code combo still shows SP00002.
        s.focus(s.combo("Combo2"));
        s.combo("Combo2")->setEditText("1601-00012");
        s.enterQuantity("3");
        // Nothing staged under SP00002 with another product's part number: the typed part number
        // was looked up, and the boxes show its first product, SP00001.
        EXPECT_EQ(staged(s->kind()), 1);
        EXPECT_EQ(s.combo("Combo1")->value(), "SP00001");
        EXPECT_EQ(s.text("Text1")->text(), "离合器片");
        EXPECT_EQ(s.price()->text(), "5.00");
        EXPECT_FALSE(s.combo("Combo1")->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), s.price());
        s.enterQuantity("3");
        ASSERT_EQ(staged(s->kind()), 2);
        const db::Row r = store().rows(s->kind().stagingTable).at(1);
        EXPECT_EQ(r.text("产品编号"), "SP00001");
        EXPECT_EQ(r.text("零件号"), "1601-00012");
        EXPECT_EQ(r.text("产品名称"), "离合器片");
        // A part number no product has: the lookup's own message, the combo emptied, nothing staged.
        s.focus(s.combo("Combo2"));
        s.combo("Combo2")->setEditText("9999-99999");
        boxes.clear();
        s.enterQuantity("1");
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{W(p->partNotFound.title, p->partNotFound.text)}));
        EXPECT_EQ(staged(s->kind()), 2);
        EXPECT_EQ(s.combo("Combo2")->value(), "");
        boxes.yes();
        s.click("ccancel");
        boxes.clear();
    }
}

// The numeric keypad's Enter (a key with the keypad's modifier) moves on from a number box as the
// main Enter does: leaving the quantity with it enters the line.
TEST_F(Review, TheKeypadEnterLeavesANumberBoxAsEnterDoes)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        Screen s(store(), *p);
        s.click("cadd");
        s.lookupCode("SP00002");
        ASSERT_EQ(QApplication::focusWidget(), s.price());
        s.type(s.price(), "9.5");
        QTest::keyClick(s.price(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_NE(QApplication::focusWidget(), s.price());
        s.type(s.quantity(), "3");
        QTest::keyClick(s.quantity(), Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_EQ(staged(s->kind()), 1);
        const db::Row r = store().rows(s->kind().stagingTable).at(0);
        EXPECT_EQ(r.number("数量"), num("3"));
        EXPECT_EQ(r.number(db::priceField(p->movement)), num("9.50"));
        EXPECT_EQ(r.number("金额"), num("28.50"));
        EXPECT_EQ(QApplication::focusWidget(), s.combo("Combo1"));
        boxes.yes();
        s.click("ccancel");
        boxes.clear();
    }
}

// With NumLock off, the numeric keypad's 3 is PageDown (and 9 PageUp), with the keypad's modifier:
// it steps the combo as the other PageDown does.
TEST_F(Review, TheKeypadPageDownStepsAsPageDownDoes)
{
    Screen s(store(), rukudj());
    s.click("cadd");
    s.focus(s.combo("Combo1"));
    for (const char* want : {"SP00001", "SP00002", "SP00003"}) {
        QTest::keyClick(s.combo("Combo1"), Qt::Key_PageDown, Qt::KeypadModifier);
        EXPECT_EQ(s.combo("Combo1")->value(), want);
    }
    QTest::keyClick(s.combo("Combo1"), Qt::Key_PageUp, Qt::KeypadModifier);
    EXPECT_EQ(s.combo("Combo1")->value(), "SP00002");
}

// A product found by its typed code or part number is where stepping goes on from: PageDown in the
// combo in use shows the next product in its order, not the table's first.
TEST_F(Review, PageDownAfterALookupGoesOnFromTheProductFound)
{
    Screen s(store(), rukudj());
    s.click("cadd");
    s.lookupCode("SP00002");
    s.focus(s.combo("Combo1"));
    QTest::keyClick(s.combo("Combo1"), Qt::Key_PageDown);
    EXPECT_EQ(s.combo("Combo1")->value(), "SP00003");
    QTest::keyClick(s.combo("Combo1"), Qt::Key_PageUp);
    QTest::keyClick(s.combo("Combo1"), Qt::Key_PageUp);
    EXPECT_EQ(s.combo("Combo1")->value(), "SP00001");
}

// Two screens that drew one number before either staged a line hold two tickets under it. When one
// is closed in the middle of its ticket and the other takes its lines up, the two tickets are still
// two: saved, each number is one supplier's.
TEST_F(Review, ATicketTakenUpUnderANumberTheTakerHoldsTooStaysATicketOfItsOwn)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        const db::ticket::Kind& k = db::ticket::Kind::of(p->movement);
        const bool suppliers = p->partnerTable == db::tables::gys;
        const QString first = suppliers ? QStringLiteral("东风汽配供应公司") : QStringLiteral("城东运输公司");
        const QString second = suppliers ? QStringLiteral("华南配件批发部") : QStringLiteral("顺达汽修厂");
        const QString n1 = db::ticket::formatNumber(k, QDate(2003, 7, 17), 1);
        const QString n2 = db::ticket::formatNumber(k, QDate(2003, 7, 17), 2);
        const QString n3 = db::ticket::formatNumber(k, QDate(2003, 7, 17), 3);
        Screen b(store(), *p);
        {
            Screen a(store(), *p);
            a.click("cadd");
            b.click("cadd");
            ASSERT_EQ(a.text("Text2")->text(), n1);
            ASSERT_EQ(b.text("Text2")->text(), n1);
            a.combo("Combo4")->setValue(first);
            a.line("SP00001", "1");
            a.closeWindow(); // in the middle of its ticket: the line stays
        }
        b.combo("Combo4")->setValue(second);
        b.line("SP00002", "2");
        boxes.no(); // 确定要保存吗？ No: b's line stays staged, the screen idle
        b.click("csave");
        b.click("cadd"); // takes up a's line
        EXPECT_EQ(b.text("Text2")->text(), n3);
        b.combo("Combo4")->setValue(second);
        b.line("SP00003", "3");
        boxes.yes();
        b.click("csave");
        EXPECT_EQ(boxes.last(), W("操作成功！", "数据保存完毕！"));
        std::map<QString, std::set<QString>> partners;
        for (const db::Row& r : register_(k))
            partners[r.text(k.numberField)].insert(r.text(k.partnerField));
        EXPECT_EQ(partners, (std::map<QString, std::set<QString>>{{n1, {second}}, {n2, {first}}, {n3, {second}}}));
        boxes.clear();
        store().empty(k.registerTable);
    }
}

// A scanner's burst: the characters and Enter at once, through the window as a keyboard's keys come.
void scan(QWidget* w, const QString& code)
{
    QWindow* window = w->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    for (QChar c : code)
        QTest::keyClick(window, c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    QTest::keyClick(window, Qt::Key_Return, Qt::NoModifier);
}

// A code scanned while the focus is in a number box (the lookup sends it to the price, and a hurried
// user scans the next product before typing the quantity) counts for nothing: neither its digits
// nor its Enter reach the ticket, the box keeps what it held, and the user is told where to scan.
TEST_F(Review, ACodeScannedIntoANumberBoxIsNeverTakenForANumber)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        Screen s(store(), *p);
        s.click("cadd");
        s.focus(s.combo("Combo1"));
        scan(s.widget(), QStringLiteral("SP00002"));
        ASSERT_EQ(QApplication::focusWidget(), s.price()); // where the lookup sends the focus
        const QString price = s.price()->text();
        boxes.clear();
        scan(s.widget(), QStringLiteral("SP00003"));
        EXPECT_EQ(s.price()->text(), price);
        EXPECT_EQ(QApplication::focusWidget(), s.price());
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{W("操作失败！", "条码“SP00003”扫进了数字框，没有作数。请在产品编号框中扫描产品。")}));
        // A quantity typed by hand, then a scan in the quantity box: the typed quantity stands.
        s.focus(s.quantity());
        QTest::keyClicks(s.quantity(), "2");
        boxes.clear();
        scan(s.widget(), QStringLiteral("SP00003"));
        EXPECT_EQ(s.quantity()->text(), "2");
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(staged(s->kind()), 0);
        // Entered by hand, the line is the first product's at its own price and the typed quantity.
        QTest::keyClick(s.quantity(), Qt::Key_Return);
        ASSERT_EQ(staged(s->kind()), 1);
        const db::Row r = store().rows(s->kind().stagingTable).at(0);
        EXPECT_EQ(r.text("产品编号"), "SP00002");
        EXPECT_EQ(r.number("数量"), num("2"));
        boxes.yes();
        s.click("ccancel");
        boxes.clear();
    }
}

} // namespace
