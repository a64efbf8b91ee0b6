// The grid as a user checks lines by it all day: quantity, price and amount in view at the
// window's opening size whatever the texts before them, columns no wider than their content
// needs, the user's own widths kept, and the last row whole at the end of the scroll.

#include "screen_driver.h"

#include "widgets/grid.h"
#include "widgets/numberedit.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

using namespace movements_test;

namespace {

// Texts as long as their fields allow, where a line's own texts stand before its quantity.
const QString kLongName = QStringLiteral("前轮左侧盘式制动器刹车片总成（含报警线及安装附件）陶瓷配方低噪音长寿命型号");
const QString kLongPart = QStringLiteral("1K0-698-151-A/B/C-2003-2010-HB");
const QString kLongModel = QStringLiteral("一汽大众宝来1.6/1.8T/捷达/高尔夫4/奥迪A3/斯柯达明锐");
const QString kLongPartner = QStringLiteral("北京市丰台区南四环西路汽车配件城顺达汽车维修服务有限责任公司第一分公司");

class Layout : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        QApplication::processEvents();
        store().insertNamed(db::tables::spinfo, {{"产品编号", QStringLiteral("SP00001")},
                                                 {"零件号", kLongPart},
                                                 {"产品名称", kLongName},
                                                 {"单位", QStringLiteral("套")},
                                                 {"车型", kLongModel},
                                                 {"产地", QStringLiteral("德国沃尔夫斯堡")},
                                                 {"货位", QStringLiteral("A区-01排-03层-12号")},
                                                 {"进价", num("123456.78")}});
        setStock("SP00001", "900000", "1.00");
    }

    // Lines in the register of the screen's kind, each with the longest texts and figures.
    void fillRegister(const form::MovementProfile& p, int lines)
    {
        const auto& k = db::ticket::Kind::of(p.movement);
        for (int i = 0; i < lines; ++i) {
            db::Row r(db::schema::table(k.registerTable));
            r.set(k.numberField, db::ticket::formatNumber(k, QDate(2003, 7, 16), 1 + i / 3));
            r.set("产品编号", QStringLiteral("SP00001"));
            r.set("零件号", kLongPart);
            r.set("产品名称", kLongName);
            r.set("车型", kLongModel);
            r.set("产地", QStringLiteral("德国沃尔夫斯堡"));
            r.set("货位", QStringLiteral("A区-01排-03层-12号"));
            r.set("单位", QStringLiteral("套"));
            r.set("数量", num("999999.99"));
            r.set(db::priceField(k.movement), num("999999.99"));
            if (p.threePrices) {
                r.set("批发价", num("999999.99"));
                r.set("零售价", num("999999.99"));
            }
            r.set("金额", num("999999.99"));
            r.set(k.partnerField, kLongPartner);
            r.set(k.dateField, QDate(2003, 7, 16));
            r.set("操作员", QStringLiteral("admin"));
            store().insert(r);
        }
    }

    static widgets::Grid* grid(const Screen& s) { return s->findChild<widgets::Grid*>("Grid1"); }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // What a column needs to show the text of a cell whole: the text and the cell's margins
    // either side of it.
    static int needed(widgets::Grid* g, int row, int column)
    {
        const QString text = g->model()->index(row, column).data().toString();
        const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
        return g->fontMetrics().horizontalAdvance(text) + 2 * margin;
    }
    static int columnOf(widgets::Grid* g, const char* header)
    {
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (g->model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(header))
                return c;
        ADD_FAILURE() << "no column " << header;
        return -1;
    }
    // Quantity, price and amount stand whole within the grid's width, their figures uncut.
    static void expectFiguresInView(widgets::Grid* g, const char* price)
    {
        const int right = g->viewport()->width();
        EXPECT_EQ(g->horizontalScrollBar()->value(), 0);
        for (const char* h : {"数量", price, "金额"}) {
            const int c = columnOf(g, h);
            ASSERT_GE(c, 0);
            EXPECT_LE(g->columnViewportPosition(c) + g->columnWidth(c), right) << h;
            EXPECT_GE(g->columnWidth(c), needed(g, g->rowAt(0), c)) << h;
        }
    }
};

TEST_F(Layout, QuantityPriceAndAmountAreInViewAtTheOpeningSize)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        fillRegister(*p, 40);
        const char* price = p->threePrices ? "进价" : "单价";
        Screen s(store(), *p);
        // At its own opening size, and as it opens on this small desktop (800 by 600: centred
        // and made as narrow as it can be, where the texts before the figures must give way).
        const QSize opened = s->size();
        ASSERT_LT(opened.width(), s->sizeHint().width());
        for (QSize size : {s->sizeHint(), opened}) {
            SCOPED_TRACE(QString::number(size.width()).toStdString());
            s->resize(size);
            settle();
            widgets::Grid* g = grid(s);
            ASSERT_EQ(g->model()->rowCount(), 40);
            expectFiguresInView(g, price);
            if (size != s->sizeHint())
                continue;
            // The ticket number, the same on every line, takes what it needs and no more.
            const int number = needed(g, g->rowAt(0), 0);
            EXPECT_GE(g->columnWidth(0), number);
            EXPECT_LE(g->columnWidth(0), number + 30);
        }
        // With a ticket open, over the staged lines.
        s->resize(s->sizeHint());
        s.click("cadd");
        s.lookupCode("SP00001");
        s.type(s.price(), "1.5");
        s.enterQuantity("2");
        settle();
        ASSERT_EQ(grid(s)->model()->rowCount(), 1);
        expectFiguresInView(grid(s), price);
        boxes.yes();
        s.click("ccancel");
        store().empty(s->kind().registerTable);
    }
}

TEST_F(Layout, TheUsersOwnWidthIsKeptAcrossRefreshesAndTheTwoSources)
{
    fillRegister(rukudj(), 5);
    Screen s(store(), rukudj());
    s->resize(s->sizeHint());
    settle();
    widgets::Grid* g = grid(s);
    QHeaderView* h = g->horizontalHeader();
    const int name = columnOf(g, "产品名称");
    const int before = g->columnWidth(name);
    // Drag the right edge of the 产品名称 header 60 pixels to the right.
    const int edge = h->sectionViewportPosition(name) + h->sectionSize(name) - 1;
    const int y = h->height() / 2;
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(h->viewport(), QPoint(edge + 30, y));
    QTest::mouseMove(h->viewport(), QPoint(edge + 60, y));
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, y));
    settle();
    ASSERT_EQ(g->columnWidth(name), before + 60);

    s.click("cadd"); // the staged lines now, then a line staged, then the register again
    settle();
    EXPECT_EQ(g->columnWidth(name), before + 60);
    s.line("SP00001", "1");
    settle();
    EXPECT_EQ(g->columnWidth(name), before + 60);
    boxes.yes();
    s.click("ccancel");
    settle();
    EXPECT_EQ(g->columnWidth(name), before + 60);
    s->resize(s->width() - 100, s->height());
    settle();
    EXPECT_EQ(g->columnWidth(name), before + 60);
}

TEST_F(Layout, TheLastRowIsWholeAtTheEndOfTheScroll)
{
    for (const form::MovementProfile* p : allScreens()) {
        SCOPED_TRACE(p->formName);
        fillRegister(*p, 200);
        Screen s(store(), *p);
        widgets::Grid* g = grid(s);
        // As opened, and after the window has changed height in steps of a few pixels.
        for (int dh : {0, -7, -11, -5, 13, 9, -3}) {
            SCOPED_TRACE(dh);
            s->resize(s->width(), s->height() + dh);
            settle();
            const QRect last = g->visualRect(g->model()->index(199, 0));
            EXPECT_GE(last.top(), 0);
            EXPECT_LE(last.bottom(), g->viewport()->height() - 1);
        }
        store().empty(s->kind().registerTable);
    }
}

} // namespace
