// The navigation buttons of the enquiry screens, on the stock query (the stock table as the active
// selection) and on the stock-out query (the result set): each transition of the four buttons with
// the no-result flag set and clear, the messages at either end, the page rules and the list page's
// selection.

#include "driver.h"

#include "form/kcquery.h"

#include <QItemSelectionModel>

namespace enquiries_test {
namespace {

const QString kFirst = W("信息窗口", "已是第一个记录");
const QString kFirstNoResult = W("信息窗口", "已经是第一个记录");
const QString kLast = W("管理窗口", "已经是最后一条记录");

class Navigation : public Fixture {
protected:
    // Stored in this order; in product-code order SP1, SP2, SP3, SP4.
    void stock()
    {
        for (const char* c : {"SP3", "SP1", "SP4", "SP2"})
            addStock(QString::fromLatin1(c), QStringLiteral("P-") + QString::fromLatin1(c));
    }
    std::unique_ptr<Driver> stockQuery() { return open(new form::KcQuery(store(), nullptr)); }
};

TEST_F(Navigation, StockQueryOpensOnTheFirstStoredRowWithEveryButtonEnabled)
{
    stock();
    auto d = stockQuery();
    EXPECT_EQ(d->screen()->windowTitle(), "库存查询");
    EXPECT_EQ(d->pages()->currentIndex(), 0);
    EXPECT_EQ(d->field("产品编号"), "SP3");
    EXPECT_EQ(d->nav(), "++++");
    EXPECT_TRUE(d->button("cexit")->isEnabled());
    // The list shows the stock table itself, in stored order.
    EXPECT_EQ(d->gridColumn(), (std::vector<QString>{"SP3", "SP1", "SP4", "SP2"}));
    EXPECT_EQ(boxes.count(), 0);
}

// Each click from a known row: the row shown afterwards, the buttons and the message.
TEST_F(Navigation, TheFourButtonsStepThroughTheStoredOrderAndStopAtEitherEnd)
{
    stock();
    auto d = stockQuery();
    struct Step {
        void (Driver::*click)();
        const char* shown;
        const char* nav;
        QString box; // empty: none
    };
    // A disabled button cannot be clicked: each click is one the buttons allow at that point.
    const Step steps[] = {
        {&Driver::previous, "SP3", "--++", kFirst}, // at opening, on the first row
        {&Driver::next, "SP1", "++++", {}},
        {&Driver::next, "SP4", "++++", {}},
        {&Driver::next, "SP2", "++++", {}},
        {&Driver::next, "SP2", "++--", kLast},
        {&Driver::previous, "SP4", "++++", {}},
        {&Driver::first, "SP3", "--++", {}},
        {&Driver::last, "SP2", "++--", {}},
        {&Driver::previous, "SP4", "++++", {}},
        {&Driver::previous, "SP1", "++++", {}},
        {&Driver::previous, "SP3", "++++", {}},
        {&Driver::previous, "SP3", "--++", kFirst},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        boxes.clear();
        ((*d).*s.click)();
        EXPECT_EQ(d->field("产品编号"), s.shown);
        EXPECT_EQ(d->nav(), s.nav);
        EXPECT_EQ(boxes.lines(), s.box.isEmpty() ? std::vector<QString>{} : std::vector<QString>{s.box});
    }
}

TEST_F(Navigation, TheListPageLocksTheButtonsAndTheDetailPageFreesAllFour)
{
    stock();
    auto d = stockQuery();
    d->last();
    EXPECT_EQ(d->nav(), "++--");
    d->listPage();
    EXPECT_EQ(d->nav(), "----");
    EXPECT_TRUE(d->button("cexit")->isEnabled());
    EXPECT_TRUE(d->button("searchButton")->isEnabled());
    d->detailPage();
    EXPECT_EQ(d->nav(), "++++"); // whatever the row: the last one here
    EXPECT_EQ(d->field("产品编号"), "SP2");
}

// After a search that found nothing the buttons move nothing; a visit to the list page and back
// frees them, and each click locks them again, with its own message or none.
TEST_F(Navigation, AfterASearchThatFoundNothingTheButtonsMoveNothing)
{
    stock();
    auto d = stockQuery();
    d->next(); // on SP1
    d->condition("产品编号", "=", "XX");
    d->search();
    EXPECT_EQ(boxes.lines(), std::vector<QString>{W("信息窗口", "产品不存在")});
    EXPECT_EQ(d->nav(), "----");
    EXPECT_EQ(d->field("产品编号"), "SP1"); // the detail page keeps its row
    EXPECT_EQ(d->gridRows(), 0);
    const struct {
        void (Driver::*click)();
        QString box;
    } clicks[] = {{&Driver::previous, kFirstNoResult}, {&Driver::next, kLast}, {&Driver::first, {}}, {&Driver::last, {}}};
    for (const auto& c : clicks) {
        d->listPage();
        d->detailPage();
        ASSERT_EQ(d->nav(), "++++");
        boxes.clear();
        ((*d).*c.click)();
        EXPECT_EQ(boxes.lines(), c.box.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.box});
        EXPECT_EQ(d->nav(), "----");
        EXPECT_EQ(d->field("产品编号"), "SP1");
    }
}

TEST_F(Navigation, AnEmptyStockTableShowsBlankBoxesAndNothingMoves)
{
    auto d = stockQuery();
    for (const QString& f : d->fields())
        EXPECT_EQ(d->field(f.toStdString()), "") << f.toStdString();
    d->previous();
    EXPECT_EQ(boxes.lines(), std::vector<QString>{kFirst});
    EXPECT_EQ(d->nav(), "--++");
    boxes.clear();
    d->next();
    EXPECT_EQ(boxes.lines(), std::vector<QString>{kLast});
    EXPECT_EQ(d->nav(), "----");
    d->detailPage();
    d->first();
    d->last();
    EXPECT_EQ(d->field("产品编号"), "");
    EXPECT_EQ(d->field("库存数量"), "");
}

// A search by name whose matches lie apart: the list shows them in stored order, the detail page
// starts at the first of them, and the buttons then go through the whole table in product-code
// order, found or not.
TEST_F(Navigation, AfterAFoundSearchTheButtonsGoThroughTheWholeTableInCodeOrder)
{
    addStock("SP5", "", "刹车片");
    addStock("SP2", "", "机油");
    addStock("SP3", "", "刹车盘");
    addStock("SP1", "", "刹车片");
    addStock("SP4", "", "雨刮");
    auto d = stockQuery();
    d->condition("产品名称", "like", "刹车");
    d->search();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(d->gridColumn(), (std::vector<QString>{"SP5", "SP3", "SP1"}));
    EXPECT_EQ(d->field("产品编号"), "SP5");
    EXPECT_EQ(d->nav(), "++++");
    EXPECT_EQ(d->focusName(), "firstButton");
    d->previous();
    EXPECT_EQ(d->field("产品编号"), "SP4"); // not found, but next before SP5 in code order
    d->first();
    EXPECT_EQ(d->field("产品编号"), "SP1");
    d->next();
    EXPECT_EQ(d->field("产品编号"), "SP2");
    d->last();
    EXPECT_EQ(d->field("产品编号"), "SP5");
}

// Before the first search the list shows the stock table itself: a row picked there is where the
// detail page and the buttons go on from. Afterwards it shows a result, and a pick moves nothing.
TEST_F(Navigation, AListPickMovesTheCurrentRowOnlyWhileTheListShowsTheTable)
{
    stock();
    auto d = stockQuery();
    d->listPage();
    d->pickRow(2); // SP4
    d->detailPage();
    EXPECT_EQ(d->field("产品编号"), "SP4");
    d->next();
    EXPECT_EQ(d->field("产品编号"), "SP2"); // stored order

    d->condition("产品编号", "like", "SP");
    d->search();
    EXPECT_EQ(d->field("产品编号"), "SP3"); // the first found, stored first
    d->listPage();
    d->pickRow(3);
    d->detailPage();
    EXPECT_EQ(d->field("产品编号"), "SP3");
    d->next();
    EXPECT_EQ(d->field("产品编号"), "SP4"); // code order from SP3
}

// The stock-out query's result is the active selection: the list and the detail page share its
// current line, and the buttons move the list's selection with them.
TEST_F(Navigation, AResultSetSelectionIsSharedByTheListAndTheDetailPage)
{
    for (const form::RegisterQueryProfile* p : {&chukuquery(), &ckthquery()}) {
        SCOPED_TRACE(p->formName);
        const QString t = QStringLiteral("2003-07-17") + (p == &chukuquery() ? "ckd" : "cktd");
        addLines(p->table, {{t + "0001", "SP1"}, {t + "0001", "X9"}, {t + "0002", "SP2"}, {t + "0003", "SP3"}, {t + "0003", "X8"}});
        auto d = open(*p);
        d->tick("conditionCheck", true);
        d->condition("产品编号", "=", "SP");
        d->search();
        ASSERT_EQ(d->gridColumn(1), (std::vector<QString>{"SP1", "SP2", "SP3"}));
        EXPECT_EQ(d->field("产品编号"), "SP1");
        EXPECT_EQ(d->focusName(), "firstButton");
        d->next();
        d->next();
        EXPECT_EQ(d->field("产品编号"), "SP3");
        EXPECT_EQ(boxes.count(), 0);
        d->next();
        EXPECT_EQ(boxes.lines(), std::vector<QString>{kLast});
        EXPECT_EQ(d->field("产品编号"), "SP3");
        EXPECT_EQ(d->nav(), "++--");
        EXPECT_EQ(d->grid()->selectionModel()->currentIndex().row(), 2);

        d->listPage();
        d->pickRow(1);
        d->detailPage();
        EXPECT_EQ(d->field("产品编号"), "SP2");
        d->previous();
        EXPECT_EQ(d->field("产品编号"), "SP1");
        EXPECT_EQ(d->grid()->selectionModel()->currentIndex().row(), 0);
        boxes.clear();
    }
}

} // namespace
} // namespace enquiries_test
