// Draws every movement screen as its user sees it: idle over its register, and with a ticket open
// and lines staged. With ARDENVO_RENDER_DIR naming a folder, the pictures are written there as PNG
// files (<form>-idle.png, <form>-ticket.png) to be looked at.

#include "screen_driver.h"

#include "widgets/grid.h"
#include "widgets/numberedit.h"
#include "widgets/tablecombo.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace movements_test;

namespace {

// Seeds a store with products, stock and saved tickets, then photographs each movement screen
// twice: idle, and with two lines staged. SetUp writes the register rows straight into the store,
// without going through a form, so the idle grid has something to show. The test walks through the
// screens and hands them to shoot, which checks the picture and writes it to disk when a folder is
// named in the environment. The application font is shared by the whole process, so it is replaced
// in SetUp and put back in TearDown.
class Render : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Must be read before setFont below, or TearDown would restore the replacement.
        saved_ = QApplication::font();
        QFont f(QStringLiteral("WenQuanYi Micro Hei"), 10);
        QApplication::setFont(f);
        addGoods();
        addProduct({"SP00004", "3001-00410", "机油滤清器", "12.50", "15.00", "18.00"});
        addProduct({"SP00005", "1109-00020", "空气滤芯", "9.80", "12.00", "14.50"});
        for (const char* c : {"SP00001", "SP00002", "SP00003", "SP00004", "SP00005"})
            setStock(c, "200", "5.00");
        // A register with a few saved tickets.
        for (const form::MovementProfile* p : allScreens()) {
            const auto& k = db::ticket::Kind::of(p->movement);
            // Six tickets of three lines make the 18 rows that the test expects in the idle grid.
            for (int t = 1; t <= 6; ++t) {
                for (int l = 0; l < 3; ++l) {
                    db::Row r(db::schema::table(k.registerTable));
                    const char* codes[] = {"SP00001", "SP00002", "SP00004", "SP00005", "SP00003"};
                    auto prod = store().findFirst(db::tables::spinfo, db::Condition::exact("产品编号", QString::fromLatin1(codes[(t + l) % 5])));
                    for (auto f : {"产品编号", "零件号", "产品名称", "车型", "产地", "货位", "单位"})
                        r.set(f, prod->text(f));
                    // Ticket t is dated the 10th plus t, so they run from 1 on the 11th to 6 on
                    // the 16th, with date and sequence rising together.
                    r.set(k.numberField, db::ticket::formatNumber(k, QDate(2003, 7, 10 + t), t));
                    const db::Fixed2 qty = db::Fixed2::fromUnits(2 + (t * l) % 7);
                    const db::Fixed2 price = prod->number("进价");
                    r.set("数量", qty);
                    r.set(db::priceField(k.movement), price);
                    if (p->threePrices) {
                        r.set("批发价", prod->number("批发价"));
                        r.set("零售价", prod->number("零售价"));
                    }
                    r.set("金额", qty.times(price));
                    // The column comes from the kind and the name from the partner table, since a
                    // purchase return keeps a supplier in a customer column.
                    r.set(k.partnerField, p->partnerTable == db::tables::gys ? QStringLiteral("东风汽配供应公司") : QStringLiteral("顺达汽修厂"));
                    r.set(k.dateField, QDate(2003, 7, 10 + t));
                    r.set("操作员", QStringLiteral("admin"));
                    r.set("经手人", QStringLiteral("李明"));
                    r.set("结算方式", QStringLiteral("现金"));
                    store().insert(r);
                }
            }
        }
    }
    void TearDown() override
    {
        QApplication::setFont(saved_);
        Fixture::TearDown();
    }
    void shoot(Screen& s, const QString& name)
    {
        // Lets pending layout and paint events run first, so the picture shows the state just set.
        QApplication::processEvents();
        const QPixmap shot = s->grab();
        ASSERT_FALSE(shot.isNull());
        // A pixmap is measured in device pixels: at a ratio of 2, a 1040 by 680 window gives 2080
        // by 1360.
        EXPECT_EQ(shot.size(), s->size() * shot.devicePixelRatio());
        const QString dir = qEnvironmentVariable("ARDENVO_RENDER_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(shot.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
        }
    }
    QFont saved_;
};

TEST_F(Render, EveryScreenIdleAndWithATicketOpen)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        Screen s(store(), *p);
        s->resize(1040, 680);
        auto* grid = s->findChild<widgets::Grid*>("Grid1");
        EXPECT_EQ(grid->rows()->rowCount(), 18);
        shoot(s, QString::fromLatin1(p->formName) + QStringLiteral("-idle"));

        s.click("cadd");
        s.combo("Combo4")->setValue(p->partnerTable == db::tables::gys ? QStringLiteral("东风汽配供应公司") : QStringLiteral("城东运输公司"));
        s.combo("Combo5")->setValue(QStringLiteral("admin"));
        s.combo("Combo6")->setValue(QStringLiteral("李明"));
        s.combo("Combo3")->setValue(s.combo("Combo3")->itemText(0));
        s.line("SP00004", "4");
        s.line("SP00002", "10", "9.5");
        // This third product is looked up and its quantity typed but not left, so the picture
        // shows a line in progress while the grid still counts two.
        s.lookupCode("SP00005");
        s.type(s.quantity(), "6");
        EXPECT_EQ(grid->rows()->rowCount(), 2);
        // The 200 in stock cover the quantities entered, so no shortage question may have come up
        // on the screens that take goods out.
        EXPECT_EQ(boxes.count(), 0);
        shoot(s, QString::fromLatin1(p->formName) + QStringLiteral("-ticket"));
        boxes.yes();
        s.click("ccancel");
        // Forgets the Cancel question, which would otherwise break the next screen's check for no
        // boxes.
        boxes.clear();
    }
}

} // namespace
