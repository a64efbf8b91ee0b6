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

// A scanner's burst: the characters and Enter at once, through the window as a keyboard's keys come.
void scan(QWidget* w, const QString& code)
{
    QWindow* window = w->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    for (QChar c : code)
        QTest::keyClick(window, c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    QTest::keyClick(window, Qt::Key_Return, Qt::NoModifier);
}

// Left out of the suite: what a scan in a number box should do is still to be settled (see the
// review's report). Today the digits of the code go into the price or the quantity box: two scans
// of SP00003 after SP00002's stage SP00002 at quantity 3 and price 3.00.
TEST_F(Review, DISABLED_ACodeScannedIntoTheUnitPriceOrQuantityIsNeverTakenForANumber)
{
    Screen s(store(), chukudj());
    s.click("cadd");
    s.focus(s.combo("Combo1"));
    scan(s.widget(), QStringLiteral("SP00002"));
    ASSERT_EQ(QApplication::focusWidget(), s.price()); // where the lookup sends the focus
    scan(s.widget(), QStringLiteral("SP00003"));      // the next product scanned at once
    scan(s.widget(), QStringLiteral("SP00003"));
    for (const db::Row& r : store().rows(db::tables::lckdj)) {
        EXPECT_NE(r.number("单价"), num("3.00"));
        EXPECT_NE(r.number("数量"), num("3.00"));
    }
    EXPECT_NE(s.price()->text(), "00003");
}

} // namespace
