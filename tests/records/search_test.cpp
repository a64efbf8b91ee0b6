// The searches of the record screens: the four comparisons of each screen, the order of the
// result, the row shown afterwards, and where the focus ends.

#include "screens.h"

namespace records_test {
namespace {

// The rows each screen's searches run over, stored in the order given.
void seedFor(const ScreenCase& s, db::Store& store)
{
    // Callers give plain text pairs. The range constructor turns each QString into a db::Value,
    // because insertNamed() is handed the values in that form.
    auto put = [&](std::vector<std::pair<std::string_view, QString>> values) {
        std::vector<std::pair<std::string_view, db::Value>> v(values.begin(), values.end());
        store.insertNamed(s.table, v);
    };
    if (s.table == db::tables::spinfo) {
        // Twelve rows, so that the codes 10 to 12 share the beginning "SP0001" with each other and
        // not with 1 to 9. Every third part number starts with lower-case "cd-", which gives 3, 6,
        // 9 and 12 for the search on that prefix. Only row 7 has a name with an apostrophe. The
        // other names count up with the row, so "刹车片1" begins the names of 1, 10, 11 and 12.
        for (int n = 1; n <= 12; ++n)
            put({{"产品编号", s.code_(n)}, {"零件号", n % 3 ? QStringLiteral("AB-%1").arg(n) : QStringLiteral("cd-%1").arg(n)},
                 {"产品名称", n == 7 ? QStringLiteral("O'Neil 机油滤清器") : QStringLiteral("刹车片%1号").arg(n)}});
    } else if (s.table == db::tables::kh) {
        // Rows 1 and 3 share the beginning "华北汽配" and differ after it, so a prefix search finds
        // both, while the longer "华北汽配城" leaves only row 3.
        put({{"客户编号", s.code_(1)}, {"客户全称", QStringLiteral("华北汽配有限公司")}, {"所属地区", QStringLiteral("华北")}});
        put({{"客户编号", s.code_(2)}, {"客户全称", QStringLiteral("华南汽配")}, {"所属地区", QStringLiteral("华南")}});
        put({{"客户编号", s.code_(3)}, {"客户全称", QStringLiteral("华北汽配城")}, {"所属地区", QStringLiteral("华北")}});
    } else if (s.table == db::tables::gys) {
        // Stored out of code order, so a result that comes back as 1, 2, 3 shows that the screen
        // sorts it. Row 10 supplies a code that continues "GYS0001" with one more digit.
        for (int n : {5, 2, 4, 1, 3, 10})
            put({{"供应商编号", s.code_(n)}, {"供应商全称", QStringLiteral("长城汽车配件%1厂").arg(n)}});
    } else {
        // The two rows named "张伟" are stored as 3, then 2, while the case expects 2, 3: storage
        // order would fail it. "张伟强" contains that name without being equal to it, which separates
        // "like" from "=".
        const std::pair<int, const char*> staff[] = {{3, "张伟"}, {1, "李娜"}, {2, "张伟"}, {4, "张伟强"}};
        for (auto [n, name] : staff)
            put({{"员工编号", s.code_(n)}, {"员工姓名", QString::fromUtf8(name)}});
    }
}

// One search and its expected result. The texts are UTF-8 literals and become QString only in the
// test body.
struct SearchCase {
    const ScreenCase* screen;
    const char* column;
    const char* op;
    const char* text;
    std::vector<int> found; // code numbers in the order of the result; empty: nothing found
};

// googletest prints the parameter of a failing case with this operator. Without it the report
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& o, const SearchCase& c)
{
    return o << c.screen->name << " " << c.column << " " << c.op << " " << c.text;
}

// googletest builds a new fixture for each case, so no case sees the rows or the message boxes of
// another.
class Search : public ::testing::TestWithParam<SearchCase> {
protected:
    TempData data;
    Boxes boxes;
};

TEST_P(Search, FindsTheRowsOfTheComparison)
{
    const SearchCase& k = GetParam();
    const ScreenCase& s = *k.screen;
    seedFor(s, data.store());
    Driver d(s.open(data.store()));
    // Opening already shows the first row. Moving to the last one beforehand means that a case
    // expecting code 1 passes only if the search itself changed the row shown.
    d.last();
    d.search(QString::fromUtf8(k.column), QString::fromUtf8(k.op), QString::fromUtf8(k.text));
    // Column 0 of the list holds the code. Cutting off the prefix leaves the digits: "SP00010"
    // gives "00010" and then 10. A cell that is no number would give 0, which no expected list
    // contains.
    std::vector<int> found;
    for (int r = 0; r < d.gridRows(); ++r)
        found.push_back(d.gridCell(r, 0).mid(s.prefix.size()).toInt());
    // Compares whole vectors, so a wrong order or an extra row fails as much as a missing one.
    EXPECT_EQ(found, k.found);
    // An empty result has two signs, exactly one message with the text of that screen and the
    // no-result flag. A result with rows must bring no message at all.
    if (k.found.empty()) {
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W("信息窗口", s.notFound)});
        EXPECT_TRUE(d.screen()->noResult());
    } else {
        EXPECT_EQ(boxes.count(), 0);
        // The row shown is the first found: the smallest code where the result is sorted by code.
        EXPECT_EQ(d.text(s.code), s.code_(k.found.front()));
    }
}

// Each list follows from seedFor(). For goods, "<" with "SP0001" compares six characters: "SP0000"
// of rows 1 to 9 is less, and rows 10 to 12 are equal there and drop out. For suppliers, "<" with
// "GYS00003" includes row 3 itself, because the code is shorter than "GYS00003*" and so sorts
// before it. ">" with "GYS0001" finds row 10, since "0" sorts after "*". The index in the case
// name is needed because googletest demands unique names and one screen has many cases.
INSTANTIATE_TEST_SUITE_P(
    Figures, Search,
    ::testing::Values(
        // Goods: "=" is a prefix, "<" and ">" compare over the shorter length, "like" has wildcards.
        SearchCase{&kGoods, "产品编号", "=", "SP0000", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        SearchCase{&kGoods, "产品编号", "like", "0001", {1, 10, 11, 12}},
        SearchCase{&kGoods, "产品编号", "like", "SP%2", {2, 12}},
        SearchCase{&kGoods, "产品编号", "like", "SP0001_", {10, 11, 12}},
        SearchCase{&kGoods, "产品编号", "<", "SP00005", {1, 2, 3, 4}},
        SearchCase{&kGoods, "产品编号", ">", "SP00005", {6, 7, 8, 9, 10, 11, 12}},
        SearchCase{&kGoods, "产品编号", ">", "SP0001", {}}, // SP0001x begins with it: neither greater nor less
        SearchCase{&kGoods, "产品编号", "<", "SP0001", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        SearchCase{&kGoods, "零件号", "like", "ab", {}}, // letter case counts
        SearchCase{&kGoods, "零件号", "=", "cd-", {3, 6, 9, 12}},
        SearchCase{&kGoods, "产品名称", "like", "O'Neil", {7}}, // a quote is only a character
        SearchCase{&kGoods, "产品名称", "=", "刹车片1", {1, 10, 11, 12}},
        // Customers: "=" on the first half of a full name finds every name that begins with it.
        SearchCase{&kCustomers, "客户全称", "=", "华北汽配", {1, 3}},
        SearchCase{&kCustomers, "客户全称", "=", "华北汽配城", {3}},
        SearchCase{&kCustomers, "客户全称", "like", "南", {2}},
        SearchCase{&kCustomers, "所属地区", "=", "华东", {}},
        // Suppliers: exact "=", "<"/">" against the text and "*", containment, sorted by code.
        SearchCase{&kSuppliers, "供应商编号", "<", "GYS00003", {1, 2, 3}},
        SearchCase{&kSuppliers, "供应商编号", ">", "GYS00003", {4, 5, 10}},
        SearchCase{&kSuppliers, "供应商编号", ">", "GYS0001", {10}}, // a longer code that goes on with a digit
        SearchCase{&kSuppliers, "供应商全称", "=", "长城汽车配件4厂", {4}},
        SearchCase{&kSuppliers, "供应商全称", "=", "长城汽车", {}},
        SearchCase{&kSuppliers, "供应商编号", "like", "0001", {1, 10}},
        SearchCase{&kSuppliers, "供应商编号", "like", "GYS%1", {}}, // "%" is an ordinary character here
        SearchCase{&kSuppliers, "简称", "like", "x", {}},
        // Employees: the supplier rules, sorted by code.
        SearchCase{&kEmployees, "员工姓名", "=", "张伟", {2, 3}},
        SearchCase{&kEmployees, "员工姓名", "like", "伟", {2, 3, 4}},
        SearchCase{&kEmployees, "员工编号", "<", "YG00002", {1, 2}},
        SearchCase{&kEmployees, "员工姓名", "=", "王", {}}),
    [](const ::testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.screen->name) + std::to_string(i.index); });

// ---------------------------------------------------------------------------------------------
// Focus

enum class Outcome { EmptyOperator, EmptyText, NothingFound, Found };

// One way for a search to end on one screen, with the object name of the widget that must then
// have the focus.
struct FocusCase {
    const ScreenCase* screen;
    Outcome outcome;
    bool firstDisabled; // an Add and a Cancel before the search
    const char* focus;  // where the focus ends
};

// A scoped enum does not stream by itself, hence the cast. The number printed is the position in
// Outcome: 0 for EmptyOperator up to 3 for Found.
std::ostream& operator<<(std::ostream& o, const FocusCase& c)
{
    return o << c.screen->name << " " << int(c.outcome) << (c.firstDisabled ? " first off" : "");
}

class SearchFocus : public ::testing::TestWithParam<FocusCase> {
protected:
    // The settings object is one instance for the whole process, so what a test changes there
    // would reach the next one. TearDown() runs before the members are destroyed, while the data
    // directory is still in place.
    void TearDown() override { app::Settings::instance().resetForNewRun(); }
    TempData data;
    Boxes boxes;
};

TEST_P(SearchFocus, EndsWhereTheScreenPutsIt)
{
    const FocusCase& k = GetParam();
    const ScreenCase& s = *k.screen;
    // Two rows are enough: the digit 2 occurs only in the second code, so the Found search has
    // exactly one match.
    s.seed(data.store(), {1, 2});
    Driver d(s.open(data.store()));
    // Add switches "第一个" off and Cancel does not switch it on again where only navigation does.
    // The employee cases show the effect: after a search with rows the focus ends on "firstButton"
    // without this step and on "searchButton" with it.
    if (k.firstDisabled) {
        d.add();
        d.cancel();
    }
    const QString column = qs(s.code);
    // Each refused search lacks just one half of the condition, the operator or the text, so the
    // two refusals are told apart. "none" is the beginning of no code and equal to none, so it
    // finds nothing under either meaning of "=".
    switch (k.outcome) {
    case Outcome::EmptyOperator: d.search(column, "", "1"); break;
    case Outcome::EmptyText: d.search(column, "=", ""); break;
    case Outcome::NothingFound: d.search(column, "=", "none"); break;
    case Outcome::Found: d.search(column, "like", "2"); break;
    }
    // Compares object names, so renaming a widget of the screens breaks these cases.
    EXPECT_EQ(d.focusName(), k.focus);
}

// A search that finds nothing ends on "searchButton" on all four screens. The other outcomes
// differ from screen to screen, so an expectation cannot be carried over from one to another.
INSTANTIATE_TEST_SUITE_P(
    Screens, SearchFocus,
    ::testing::Values(
        FocusCase{&kGoods, Outcome::EmptyOperator, false, "firstButton"},
        FocusCase{&kGoods, Outcome::EmptyText, false, "firstButton"},
        FocusCase{&kGoods, Outcome::NothingFound, false, "searchButton"}, // "第一个" is locked
        FocusCase{&kGoods, Outcome::Found, false, "firstButton"},
        FocusCase{&kCustomers, Outcome::EmptyOperator, false, "searchOperator"},
        FocusCase{&kCustomers, Outcome::EmptyText, false, "searchOperator"},
        FocusCase{&kCustomers, Outcome::NothingFound, false, "searchButton"},
        FocusCase{&kCustomers, Outcome::Found, false, "firstButton"},
        FocusCase{&kSuppliers, Outcome::EmptyOperator, false, "searchOperator"},
        FocusCase{&kSuppliers, Outcome::EmptyText, false, "searchText"},
        FocusCase{&kSuppliers, Outcome::NothingFound, false, "searchButton"},
        FocusCase{&kSuppliers, Outcome::Found, false, "searchButton"},
        FocusCase{&kEmployees, Outcome::EmptyOperator, false, "firstButton"},
        FocusCase{&kEmployees, Outcome::EmptyText, false, "firstButton"},
        FocusCase{&kEmployees, Outcome::NothingFound, false, "searchButton"},
        FocusCase{&kEmployees, Outcome::Found, false, "firstButton"},
        FocusCase{&kEmployees, Outcome::EmptyOperator, true, "searchOperator"},
        FocusCase{&kEmployees, Outcome::EmptyText, true, "searchText"},
        FocusCase{&kEmployees, Outcome::Found, true, "searchButton"}),
    [](const ::testing::TestParamInfo<FocusCase>& i) { return std::string(i.param.screen->name) + std::to_string(i.index); });

// Works the widgets directly with key presses instead of Driver::search(), since the path of the
// Return key is what is tested.
TEST(SearchText, EnterMovesOnToTheSearchButtonAndEnterThereSearches)
{
    TempData data;
    Boxes boxes;
    kGoods.seed(data.store(), {1, 2, 3});
    Driver d(kGoods.open(data.store()));
    auto* ops = d.screen()->findChild<QComboBox*>(QStringLiteral("searchOperator"));
    // Chosen by its text and not by a fixed index, so the order of the operators does not matter
    // here.
    ops->setCurrentIndex(ops->findText("="));
    auto* text = d.screen()->findChild<QLineEdit*>(QStringLiteral("searchText"));
    text->setFocus();
    QTest::keyClicks(text, "SP00003");
    QTest::keyClick(text, Qt::Key_Return);
    // The first Return only moves the focus on; the search belongs to the second one.
    EXPECT_EQ(d.focusName(), "searchButton");
    // Sent to whichever widget has the focus, so it reaches the search button only if the first
    // Return moved there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The list held all three rows at opening and the detail page showed SP00001, so both values
    // can come only from the search.
    EXPECT_EQ(d.gridRows(), 1);
    EXPECT_EQ(d.text("产品编号"), "SP00003");
}

TEST(SearchControls, OfferTheScreensColumnsAndAnEmptyOperator)
{
    // The column names are listed in the order in which the box must offer them, because the
    // comparison below is between whole lists.
    struct {
        const ScreenCase* screen;
        QStringList columns;
        const char* caption;
        const char* detail;
        const char* list;
    } cases[] = {
        {&kGoods, {"产品编号", "零件号", "产品名称", "简称", "产地", "货位"}, "商品信息管理系统", "商品基本信息", "商品列表"},
        {&kCustomers, {"客户编号", "客户全称", "简称", "所属地区"}, "客户管理系统", "客户基本信息", "客户列表"},
        {&kSuppliers, {"供应商编号", "供应商全称", "简称", "所属地区"}, "供应商管理系统", "供应商基础信息", "供应商列表"},
        {&kEmployees, {"员工编号", "员工姓名", "员工类别", "职务"}, "员工管理系统", "员工基本信息", "员工列表"},
    };
    // No rows are stored: captions, columns and labels must be there on an empty table too.
    TempData data;
    for (auto& k : cases) {
        // Adds the screen's name to a failure inside the loop, where the line alone would not tell
        // which of the four it was.
        SCOPED_TRACE(k.screen->name);
        Driver d(k.screen->open(data.store()));
        auto* col = d.screen()->findChild<QComboBox*>(QStringLiteral("searchColumn"));
        auto* ops = d.screen()->findChild<QComboBox*>(QStringLiteral("searchOperator"));
        QStringList offered;
        for (int i = 0; i < col->count(); ++i)
            offered << col->itemText(i);
        EXPECT_EQ(offered, k.columns);
        // The column starts on the first entry, while the operator below starts on nothing.
        EXPECT_EQ(col->currentText(), k.columns.front());
        EXPECT_FALSE(col->isEditable());
        QStringList operators;
        for (int i = 0; i < ops->count(); ++i)
            operators << ops->itemText(i);
        EXPECT_EQ(operators, (QStringList{"like", "=", ">", "<"}));
        // The empty text is not among the four operators, so the user has to pick one before a
        // search can run.
        EXPECT_EQ(ops->currentText(), "");
        EXPECT_EQ(d.screen()->windowTitle(), QString::fromUtf8(k.caption));
        // The detail page is tab 0 and the list page tab 1, the same indexes the tests of the
        // shared behaviour rely on.
        EXPECT_EQ(d.pages()->tabText(0), QString::fromUtf8(k.detail));
        EXPECT_EQ(d.pages()->tabText(1), QString::fromUtf8(k.list));
        // Every box carries its column's name through its label.
        for (auto& b : d.screen()->profile().boxes) {
            QWidget* w = d.boxWidget(b.column);
            bool labelled = false;
            // Both conditions must hold for the same label. A label with the right text that is
            // tied to another box does not count. Once a match is found, the later labels cannot
            // undo it.
            for (QLabel* l : d.screen()->findChildren<QLabel*>())
                labelled = labelled || (l->buddy() == w && l->text() == qs(b.column));
            EXPECT_TRUE(labelled) << b.column;
        }
        // No minimise or maximise button.
        EXPECT_FALSE(d.screen()->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(d.screen()->windowFlags() & Qt::WindowMaximizeButtonHint);
    }
}

} // namespace
} // namespace records_test
