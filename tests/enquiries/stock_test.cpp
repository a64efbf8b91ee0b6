// The stock query's search (its comparisons, the refused searches, where the focus goes) and the
// stock-taking list.

#include "driver.h"

#include "form/kcpandian.h"
#include "form/kcquery.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace enquiries_test {
namespace {

// Stored in this order.
const char* const kCodes[] = {"A1", "B2", "A10", "AB", "A1-3", "B1", "A", "123", "1A3", "12"};

struct SearchCase {
    const char* column;
    const char* op;
    QString text;
    std::vector<QString> found; // in the list's order; empty: nothing found
};

std::ostream& operator<<(std::ostream& o, const SearchCase& c)
{
    return o << c.column << " " << c.op << " [" << c.text.toStdString() << "]";
}

class StockSearch : public Fixture, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(StockSearch, FindsTheRowsOfThePrefixComparisonInStoredOrder)
{
    const SearchCase& k = GetParam();
    for (const char* c : kCodes)
        addStock(QString::fromLatin1(c), QStringLiteral("P%1").arg(QString::fromLatin1(c).toLower()),
                 QString::fromLatin1(c) == "AB" ? QStringLiteral("O'Neil (50%)") : QStringLiteral("名称") + QString::fromLatin1(c));
    auto d = open(new form::KcQuery(store(), nullptr));
    d->condition(QString::fromUtf8(k.column), QString::fromUtf8(k.op), k.text);
    d->search();
    EXPECT_EQ(d->gridColumn(), k.found);
    if (k.found.empty()) {
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W("信息窗口", "产品不存在")});
        EXPECT_TRUE(static_cast<form::KcQuery*>(d->screen())->noResult());
    } else {
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(d->field("产品编号"), k.found.front());
        EXPECT_EQ(d->focusName(), "firstButton");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Figures, StockSearch,
    ::testing::Values(
        // "=": every value that begins with the text.
        SearchCase{"产品编号", "=", "A1", {"A1", "A10", "A1-3"}},
        // ">" and "<" over the shorter length: a value that begins with the text is neither.
        SearchCase{"产品编号", ">", "A", {"B2", "B1"}},
        SearchCase{"产品编号", "<", "B", {"A1", "A10", "AB", "A1-3", "A", "123", "1A3", "12"}},
        SearchCase{"产品编号", "<", "1", {}},
        // "like": "_" any one character, "%" any run.
        SearchCase{"产品编号", "like", "1_3", {"A1-3", "123", "1A3"}},
        SearchCase{"产品编号", "like", "%", {"A1", "B2", "A10", "AB", "A1-3", "B1", "A", "123", "1A3", "12"}},
        SearchCase{"产品编号", "like", "A%3", {"A1-3", "1A3"}},
        // Blanks around the text are not searched; letter case counts; a quote is a character.
        SearchCase{"产品编号", "=", "  A1  ", {"A1", "A10", "A1-3"}},
        SearchCase{"产品编号", "=", "a1", {}},
        SearchCase{"零件号", "=", "Pa1", {"A1", "A10", "A1-3"}},
        SearchCase{"零件号", "=", "pa1", {}},
        SearchCase{"产品名称", "like", "O'Neil", {"AB"}},
        SearchCase{"产品名称", "like", "(50%)", {"AB"}},
        SearchCase{"产品名称", "=", "名称1", {"123", "1A3", "12"}}),
    [](const ::testing::TestParamInfo<SearchCase>& i) { return "case" + std::to_string(i.index); });

// A missing operator or text is refused; the focus goes to the operator list and nothing else
// changes.
TEST_F(Fixture, StockQueryRefusesAMissingOperatorOrText)
{
    for (const char* c : {"SP1", "SP2"})
        addStock(QString::fromLatin1(c));
    const struct {
        const char* op;
        const char* text;
    } cases[] = {{"", "SP"}, {"=", ""}, {"=", "   "}, {"", ""}};
    auto d = open(new form::KcQuery(store(), nullptr));
    d->next();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + "|" + c.text);
        boxes.clear();
        d->condition("产品编号", QString::fromLatin1(c.op), QString::fromLatin1(c.text));
        d->search();
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W("操作失败！", "请输入查询条件！")});
        EXPECT_EQ(d->focusName(), "searchOperator");
        EXPECT_EQ(d->field("产品编号"), "SP2");
        EXPECT_EQ(d->gridRows(), 2);
        EXPECT_EQ(d->nav(), "++++");
    }
}

// Each search begins by clearing the no-result flag, a refused one too: the buttons then move
// through the stock table again once the detail page frees them.
TEST_F(Fixture, StockQueryARefusedSearchClearsTheNoResultFlag)
{
    for (const char* c : {"SP1", "SP2"})
        addStock(QString::fromLatin1(c));
    auto d = open(new form::KcQuery(store(), nullptr));
    auto* screen = static_cast<form::KcQuery*>(d->screen());
    d->condition("产品编号", "=", "XX");
    d->search();
    ASSERT_TRUE(screen->noResult());
    d->condition("产品编号", "", "XX");
    d->search();
    EXPECT_FALSE(screen->noResult());
    EXPECT_EQ(d->nav(), "----");
    d->listPage();
    d->detailPage();
    boxes.clear();
    d->next();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(d->field("产品编号"), "SP2");
}

TEST_F(Fixture, StockQueryControlsAsTheUserFindsThem)
{
    auto d = open(new form::KcQuery(store(), nullptr));
    QComboBox* column = d->combo("searchColumn");
    QStringList offered;
    for (int i = 0; i < column->count(); ++i)
        offered << column->itemText(i);
    EXPECT_EQ(offered, (QStringList{"产品编号", "零件号", "产品名称", "产地", "货位"}));
    EXPECT_EQ(column->currentText(), "产品编号");
    EXPECT_FALSE(column->isEditable());
    QComboBox* op = d->combo("searchOperator");
    EXPECT_EQ(op->currentIndex(), -1);
    EXPECT_EQ(op->count(), 4);
    EXPECT_EQ(d->pages()->tabText(0), "库存基本信息");
    EXPECT_EQ(d->pages()->tabText(1), "库存列表");
    EXPECT_EQ(d->fields(), (std::vector<QString>{"产品编号", "零件号", "产品名称", "车型", "产地", "单位", "货位", "进价",
                                                 "库存数量", "库存金额"}));
    // Enter in the search text moves on to "查询".
    QApplication::setActiveWindow(d->screen());
    d->searchText()->setFocus();
    QTest::keyClick(d->searchText(), Qt::Key_Return);
    EXPECT_EQ(d->focusName(), "searchButton");
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Fixture, StockQueryExitAsksFirst)
{
    auto d = open(new form::KcQuery(store(), nullptr));
    boxes.no();
    d->click("cexit");
    EXPECT_EQ(boxes.lines(), std::vector<QString>{testing_support::Q("产品管理", "真的想要退出吗？")});
    EXPECT_TRUE(d->isOpen());
    boxes.yes();
    d->click("cexit");
    EXPECT_FALSE(d->isOpen());
}

// ---------------------------------------------------------------------------------------------
// Stock-taking

TEST_F(Fixture, StockTakingListsEveryRowAndAfterItsButtonOnlyWhatIsInStock)
{
    addStock("SP4", "", "", "3");
    addStock("SP2", "", "", "0");
    addStock("SP5", "", "", "-2.5");
    addStock("SP1", "", "", "0.01");
    addStock("SP3", "", "", "-0.01");
    auto d = open(new form::KcPandian(store(), nullptr));
    EXPECT_EQ(d->screen()->windowTitle(), "库存盘点");
    // Every row, zero and negative quantities too, in product-code order.
    EXPECT_EQ(d->gridColumn(), (std::vector<QString>{"SP1", "SP2", "SP3", "SP4", "SP5"}));
    EXPECT_EQ(d->gridColumn(7), (std::vector<QString>{"0.01", "0.00", "-0.01", "3.00", "-2.50"}));
    d->click("stocktakeButton");
    EXPECT_EQ(d->gridColumn(), (std::vector<QString>{"SP1", "SP4"}));
    EXPECT_EQ(d->focusName(), "cexit");
    EXPECT_EQ(boxes.count(), 0);
    d->click("cexit");
    EXPECT_FALSE(d->isOpen()); // at once, without a question
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Fixture, StockTakingWithNothingInStockShowsAnEmptyListAndSaysNothing)
{
    addStock("SP1", "", "", "0");
    addStock("SP2", "", "", "-4");
    auto d = open(new form::KcPandian(store(), nullptr));
    EXPECT_EQ(d->gridRows(), 2);
    d->click("stocktakeButton");
    EXPECT_EQ(d->gridRows(), 0);
    EXPECT_EQ(boxes.count(), 0);
    // Nothing is written.
    EXPECT_EQ(store().count(db::tables::kc), 2);
}

} // namespace
} // namespace enquiries_test
