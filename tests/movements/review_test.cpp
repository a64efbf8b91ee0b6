// What a user meets on the movement screens beyond the ordinary path: product attributes that must
// belong to the line's product whichever way it was named.

#include "screen_driver.h"

#include "widgets/numberedit.h"
#include "widgets/tablecombo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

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

} // namespace
