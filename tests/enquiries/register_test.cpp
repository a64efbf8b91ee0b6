// The four register queries: their controls, the check boxes, the checks of each mode with their
// messages and focus, the comparisons of both families, the date range, the order of the result,
// and which rows the buttons move through afterwards.

#include "driver.h"

#include "form/help.h"
#include "menu/screens.h"
#include "session/setting.h"
#include "widgets/dateedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace enquiries_test {
namespace {

using P = form::RegisterQueryProfile;

QString letters(const P& p)
{
    return p.table == db::tables::rkdj ? "rkd" : p.table == db::tables::ckdj ? "ckd" : p.table == db::tables::ckth ? "cktd" : "rktd";
}

// Ticket n of the day: "2003-07-17rkd0002".
QString ticket(const P& p, int day, int n)
{
    return QStringLiteral("2003-07-%1").arg(day) + letters(p) + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

class Registers : public Fixture {
protected:
    // Four tickets stored out of their order: T2 (17 July, three lines), T4 (18 July), T1 (16 July),
    // T3 (17 July).
    void seed(const P& p)
    {
        addLines(p.table, {{ticket(p, 17, 2), "A1", "刹车片"},
                           {ticket(p, 17, 2), "B1", "机油滤清器"},
                           {ticket(p, 17, 2), "A10", "刹车盘"},
                           {ticket(p, 18, 4), "A1-3", "火花塞"},
                           {ticket(p, 18, 4), "AB", "雨刮片"},
                           {ticket(p, 16, 1), "A", "空气滤清器"},
                           {ticket(p, 16, 1), "B2", "刹车片"},
                           {ticket(p, 17, 3), "12%", "机油（50%）"},
                           {ticket(p, 17, 3), "A1", "刹车片"}});
    }
    // Each line of the list as "T<ticket>:<code>".
    static std::vector<QString> listed(const Driver& d)
    {
        std::vector<QString> out;
        for (int r = 0; r < d.gridRows(); ++r)
            out.push_back(QStringLiteral("T") + d.gridCell(r, 0).right(1) + u':' + d.gridCell(r, 1));
        return out;
    }
    static form::RegisterQuery* query(const Driver& d) { return static_cast<form::RegisterQuery*>(d.screen()); }
};

// ---------------------------------------------------------------------------------------------
// Controls

TEST_F(Registers, EachScreenOpensOnItsRegistersFirstStoredLine)
{
    struct Expect {
        const P* p;
        const char* caption;
        QStringList columns;
        const char* detail;
        const char* list;
        std::vector<QString> boxes;
    };
    const QStringList outColumns = {"产品编号", "零件号", "产品名称", "产地", "货位"};
    const std::vector<QString> returnBoxes = {"退货票号", "产品编号", "产品名称", "零件号", "客户全称", "货位", "车型", "数量",
                                              "金额",     "产地",     "退货日期", "单价",   "单位",     "操作员", "经手人", "结算方式"};
    const Expect cases[] = {
        {&rukuquery(), "入库登记查询", QStringList{"入库票号"} + outColumns, "入库登记信息", "入库列表",
         {"入库票号", "产品编号", "产品名称", "零件号", "供应商全称", "货位", "车型", "数量", "批发价", "金额", "产地", "零售价",
          "入库日期", "进价", "单位", "操作员", "经手人", "结算方式"}},
        {&chukuquery(), "出库登记查询", QStringList{"出库票号"} + outColumns, "出库登记信息", "出库列表",
         {"出库票号", "产品编号", "产品名称", "零件号", "客户全称", "货位", "车型", "数量", "金额", "产地", "出库日期", "单价",
          "单位", "操作员", "经手人", "结算方式"}},
        {&ckthquery(), "出库退货查询", QStringList{"退货票号"} + outColumns, "出库退货信息", "出库退货列表", returnBoxes},
        {&rkthquery(), "入库退货查询", QStringList{"退货票号"} + outColumns, "入库退货信息", "入库退货列表", returnBoxes},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.p->formName);
        seed(*e.p);
        auto d = open(*e.p);
        EXPECT_EQ(d->screen()->windowTitle(), e.caption);
        QComboBox* column = d->combo("searchColumn");
        QStringList offered;
        for (int i = 0; i < column->count(); ++i)
            offered << column->itemText(i);
        EXPECT_EQ(offered, e.columns);
        EXPECT_EQ(column->currentIndex(), 0);
        EXPECT_FALSE(column->isEditable());
        EXPECT_EQ(d->combo("searchOperator")->currentIndex(), -1);
        EXPECT_EQ(d->check("conditionCheck")->text(), "请选择查询条件：");
        EXPECT_EQ(d->check("dateCheck")->text(), "按日期查询");
        for (const char* c : {"conditionCheck", "dateCheck"})
            EXPECT_FALSE(d->check(c)->isChecked()) << c;
        for (QWidget* w : std::initializer_list<QWidget*>{column, d->combo("searchOperator"), d->searchText(),
                                                          d->date("startDate"), d->date("endDate")})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(d->date("startDate")->isEmptyDate());
        for (auto [label, box] : {std::pair{"请输入起始日期：", "startDate"}, std::pair{"请输入结束日期：", "endDate"}}) {
            QLabel* found = nullptr;
            for (QLabel* l : d->screen()->findChildren<QLabel*>())
                if (l->text() == QString::fromUtf8(label))
                    found = l;
            ASSERT_NE(found, nullptr) << label;
            EXPECT_EQ(found->buddy(), d->date(box));
        }
        EXPECT_EQ(d->pages()->tabText(0), e.detail);
        EXPECT_EQ(d->pages()->tabText(1), e.list);
        EXPECT_EQ(d->pages()->currentIndex(), 0);
        EXPECT_EQ(d->fields(), e.boxes);
        // Every box is captioned by its column's name.
        for (QLabel* l : d->screen()->findChild<QWidget*>("detailPage")->findChildren<QLabel*>())
            EXPECT_EQ(l->buddy()->objectName(), l->text());
        EXPECT_EQ(d->field(e.p->ticketField), ticket(*e.p, 17, 2));
        EXPECT_EQ(d->field("产品编号"), "A1");
        EXPECT_EQ(d->field(e.p->dateField), "07.17.03");
        EXPECT_EQ(d->gridRows(), 9);
        EXPECT_EQ(d->nav(), "++++");
        // Exit closes at once.
        d->click("cexit");
        EXPECT_FALSE(d->isOpen());
        EXPECT_EQ(boxes.count(), 0);
    }
}

// Ticking the condition box enables its three controls and puts the focus on the column list (the
// sales-return query: on the operator list); clearing it disables them and moves to the date box.
TEST_F(Registers, TheCheckBoxesEnableWhatTheyGovernAndMoveTheFocus)
{
    const std::pair<const P*, const char*> cases[] = {
        {&rukuquery(), "searchColumn"}, {&chukuquery(), "searchColumn"}, {&ckthquery(), "searchOperator"}, {&rkthquery(), "searchColumn"}};
    for (auto [p, focus] : cases) {
        SCOPED_TRACE(p->formName);
        auto d = open(*p);
        d->tick("conditionCheck", true);
        EXPECT_EQ(d->focusName(), focus);
        for (const char* c : {"searchColumn", "searchOperator"})
            EXPECT_TRUE(d->combo(c)->isEnabled());
        EXPECT_TRUE(d->searchText()->isEnabled());
        EXPECT_FALSE(d->date("startDate")->isEnabled());
        d->tick("conditionCheck", false);
        EXPECT_EQ(d->focusName(), "dateCheck");
        EXPECT_FALSE(d->searchText()->isEnabled());
        d->tick("dateCheck", true);
        EXPECT_EQ(d->focusName(), "startDate");
        EXPECT_TRUE(d->date("startDate")->isEnabled());
        EXPECT_TRUE(d->date("endDate")->isEnabled());
        d->tick("dateCheck", false);
        EXPECT_FALSE(d->date("endDate")->isEnabled());
        EXPECT_EQ(boxes.count(), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The checks of each mode

struct Inputs {
    const char* what;
    bool condition, dates;
    const char* op;
    const char* text;
    bool start, end;
};

const Inputs kInputs[] = {
    {"neither box", false, false, "=", "A", true, true},
    {"condition, no operator", true, false, "", "A", false, false},
    {"condition, no text", true, false, "=", "", false, false},
    {"condition, blanks for text", true, false, "=", "   ", false, false},
    {"condition, neither", true, false, "", "", false, false},
    {"both, no operator", true, true, "", "A", true, true},
    {"both, no text", true, true, "=", "", false, false},
    {"both, no start", true, true, "=", "A", false, true},
    {"both, no end", true, true, "=", "A", true, false},
    {"dates, no start", false, true, "", "", false, true},
    {"dates, no end", false, true, "", "", true, false},
    {"dates, neither", false, true, "", "", false, false},
};

struct Refusal {
    const char* message;
    const char* focus;
};

// One line per input above, for each screen.
const std::vector<std::pair<const P*, std::vector<Refusal>>>& refusals()
{
    static const std::vector<std::pair<const P*, std::vector<Refusal>>> r = {
        {&rukuquery(),
         {{"请选择查询条件！", "conditionCheck"},
          {"请选择查询条件！", "searchOperator"},
          {"请输入查询条件！", "searchText"},
          {"请输入查询条件！", "searchText"},
          {"请选择查询条件！", "searchOperator"},
          {"请选择查询条件！", "searchOperator"},
          {"请输入查询条件！", "searchText"}, // the dates are not looked at yet
          {"请输入起始时间！", "startDate"},
          {"请输入结束时间！", "endDate"},
          {"请输入起始时间！", "startDate"},
          {"请输入结束时间！", "endDate"},
          {"请输入起始时间！", "startDate"}}},
        {&rkthquery(),
         {{"请选择查询条件！", "conditionCheck"},
          {"请选择查询条件！", "searchText"}, // the condition box alone: the focus goes to the text
          {"请输入查询条件！", "searchText"},
          {"请输入查询条件！", "searchText"},
          {"请选择查询条件！", "searchText"},
          {"请选择查询条件！", "searchOperator"}, // both boxes: to the operator list
          {"请输入查询条件！", "searchText"},
          {"请输入起始时间！", "startDate"},
          {"请输入结束时间！", "endDate"},
          {"请输入起始时间！", "startDate"},
          {"请输入结束时间！", "endDate"},
          {"请输入起始时间！", "startDate"}}},
        {&chukuquery(),
         {{"请选择查询条件！", "conditionCheck"},
          {"请选择查询条件！", "searchOperator"},
          {"请选择查询条件！", "searchOperator"},
          {"请选择查询条件！", "searchOperator"},
          {"请选择查询条件！", "searchOperator"},
          {"请选择查询条件！", "searchOperator"},
          {"请选择查询条件！", "searchOperator"},
          {"请输入时间！", "startDate"},
          {"请输入时间！", "startDate"},
          {"请输入起始时间！", "startDate"},
          {"请输入起始时间！", "startDate"},
          {"请输入起始时间！", "startDate"}}},
        {&ckthquery(),
         {{"请选择查询条件！", "conditionCheck"},
          {"请选择查询条件！", "searchOperator"},
          {"请选择查询条件！", "searchOperator"},
          {"请选择查询条件！", "searchOperator"},
          {"请选择查询条件！", "searchOperator"},
          {"请选择查询条件！", "searchOperator"},
          {"请选择查询条件！", "searchOperator"},
          {"请输入时间！", "startDate"},
          {"请输入时间！", "startDate"},
          {"请输入起始时间！", "startDate"},
          {"请输入起始时间！", "startDate"},
          {"请输入起始时间！", "startDate"}}},
    };
    return r;
}

TEST_F(Registers, EachModeRefusesAMissingInputWithItsMessageAndFocus)
{
    for (const auto& [p, expected] : refusals()) {
        ASSERT_EQ(expected.size(), std::size(kInputs));
        seed(*p);
        auto d = open(*p);
        d->next(); // on the second stored line
        for (size_t i = 0; i < expected.size(); ++i) {
            const Inputs& in = kInputs[i];
            SCOPED_TRACE(std::string(p->formName) + ": " + in.what);
            d->tick("conditionCheck", in.condition);
            d->tick("dateCheck", in.dates);
            if (in.condition)
                d->condition("产品编号", QString::fromUtf8(in.op), QString::fromUtf8(in.text));
            d->setDate("startDate", in.start ? QDate(2003, 7, 16) : QDate());
            d->setDate("endDate", in.end ? QDate(2003, 7, 18) : QDate());
            boxes.clear();
            d->search();
            EXPECT_EQ(boxes.lines(), std::vector<QString>{W("操作失败！", QString::fromUtf8(expected[i].message))});
            EXPECT_EQ(d->focusName(), expected[i].focus);
            // Nothing else changes.
            EXPECT_EQ(d->gridRows(), 9);
            EXPECT_EQ(d->field("产品编号"), "B1");
            EXPECT_EQ(d->nav(), "++++");
        }
        d.reset();
        store().empty(p->table);
    }
}

// A date box the user left holding part of a date (the mouse went straight to "查询") is neither
// empty nor a day: the search is refused and the focus goes back to it.
TEST_F(Registers, APartDateIsRefusedNotTakenAsEmptyOrAsAnotherDay)
{
    for (const P* p : registerQueries()) {
        SCOPED_TRACE(p->formName);
        seed(*p);
        auto d = open(*p);
        d->tick("dateCheck", true);
        d->typeDate("startDate", "0716");
        d->typeDate("endDate", "071803");
        ASSERT_FALSE(d->date("startDate")->date().has_value());
        boxes.clear();
        d->search();
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W("操作失败！", "起始日期不是有效的日期，请重新输入")});
        EXPECT_EQ(d->focusName(), "startDate");
        EXPECT_EQ(d->gridRows(), 9);
        // A key that makes no calendar date is refused as it is typed: 30 February never comes about.
        d->typeDate("endDate", "023003");
        EXPECT_FALSE(d->date("endDate")->date().has_value());
        d->typeDate("startDate", "071603");
        boxes.clear();
        d->search();
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W("操作失败！", "结束日期不是有效的日期，请重新输入")});
        EXPECT_EQ(d->focusName(), "endDate");
        d.reset();
        store().empty(p->table);
    }
}

// ---------------------------------------------------------------------------------------------
// The comparisons and the order of the result

struct SearchCase {
    const P* p;
    const char* column; // empty: the ticket-number column
    const char* op;
    QString text;
    std::vector<QString> found; // "T<ticket>:<code>" in the list's order
};

std::ostream& operator<<(std::ostream& o, const SearchCase& c)
{
    return o << c.p->formName << " " << (*c.column ? c.column : "ticket") << " " << c.op << " [" << c.text.toStdString() << "]";
}

class RegisterSearch : public Registers, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(RegisterSearch, FindsTheLinesOfTheComparisonInTheScreensOrder)
{
    const SearchCase& k = GetParam();
    seed(*k.p);
    auto d = open(*k.p);
    d->tick("conditionCheck", true);
    d->condition(*k.column ? QString::fromUtf8(k.column) : qs(k.p->ticketField), QString::fromUtf8(k.op), k.text);
    d->search();
    EXPECT_EQ(listed(*d), k.found);
    if (k.found.empty()) {
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W("信息窗口", "产品不存在")});
        EXPECT_TRUE(query(*d)->noResult());
        EXPECT_EQ(d->nav(), "----");
    } else {
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(d->nav(), "++++");
        EXPECT_EQ(d->focusName(), "firstButton");
    }
}

const std::vector<QString> kAllStored = {"T2:A1", "T2:B1", "T2:A10", "T4:A1-3", "T4:AB", "T1:A", "T1:B2", "T3:12%", "T3:A1"};
const std::vector<QString> kAllByTicket = {"T1:A", "T1:B2", "T2:A1", "T2:B1", "T2:A10", "T3:12%", "T3:A1", "T4:A1-3", "T4:AB"};

INSTANTIATE_TEST_SUITE_P(
    Figures, RegisterSearch,
    ::testing::Values(
        // Stock-in: "=" is the whole value; "<" and ">" go against the text followed by "*" (a
        // blank before it, a digit or letter after it); "like" is a plain substring. Sorted by
        // ticket, each ticket's lines as stored.
        SearchCase{&rukuquery(), "产品编号", "=", "A1", {"T2:A1", "T3:A1"}},
        SearchCase{&rukuquery(), "产品编号", "=", "A", {"T1:A"}},
        SearchCase{&rukuquery(), "产品编号", ">", "A", {"T1:B2", "T2:A1", "T2:B1", "T2:A10", "T3:A1", "T4:A1-3", "T4:AB"}},
        SearchCase{&rukuquery(), "产品编号", "<", "A", {"T1:A", "T3:12%"}},
        SearchCase{&rukuquery(), "产品编号", "like", "1", {"T2:A1", "T2:B1", "T2:A10", "T3:12%", "T3:A1", "T4:A1-3"}},
        SearchCase{&rukuquery(), "产品编号", "like", "%", {"T3:12%"}},
        SearchCase{&rukuquery(), "产品名称", "like", "%", {"T3:12%"}},
        SearchCase{&rukuquery(), "产品名称", "like", "滤清", {"T1:A", "T2:B1"}},
        SearchCase{&rukuquery(), "产品编号", "=", "a1", {}}, // letter case counts
        // The ticket number: the whole number finds its ticket, the date part alone nothing; ">"
        // with the date part finds that day and later, "<" only earlier days.
        SearchCase{&rukuquery(), "", "=", "2003-07-17rkd0002", {"T2:A1", "T2:B1", "T2:A10"}},
        SearchCase{&rukuquery(), "", "=", "2003-07-17", {}},
        SearchCase{&rukuquery(), "", ">", "2003-07-17", {"T2:A1", "T2:B1", "T2:A10", "T3:12%", "T3:A1", "T4:A1-3", "T4:AB"}},
        SearchCase{&rukuquery(), "", "<", "2003-07-17", {"T1:A", "T1:B2"}},
        // Stock-out: "=" takes every value that begins with the text, ">" and "<" over the shorter
        // length, "like" with wildcards (on the value filled out to its width: "A_" finds A by its
        // first fill blank); the register's stored order.
        SearchCase{&chukuquery(), "产品编号", "=", "A1", {"T2:A1", "T2:A10", "T4:A1-3", "T3:A1"}},
        SearchCase{&chukuquery(), "产品编号", ">", "A", {"T2:B1", "T1:B2"}},
        SearchCase{&chukuquery(), "产品编号", "<", "B", {"T2:A1", "T2:A10", "T4:A1-3", "T4:AB", "T1:A", "T3:12%", "T3:A1"}},
        SearchCase{&chukuquery(), "产品编号", "like", "A_", {"T2:A1", "T2:A10", "T4:A1-3", "T4:AB", "T1:A", "T3:A1"}},
        SearchCase{&chukuquery(), "产品名称", "like", "%", kAllStored},
        SearchCase{&chukuquery(), "", "=", "2003-07-17", {"T2:A1", "T2:B1", "T2:A10", "T3:12%", "T3:A1"}},
        SearchCase{&chukuquery(), "", "=", "2003-07-17ckd0002", {"T2:A1", "T2:B1", "T2:A10"}},
        // The return queries follow their models.
        SearchCase{&ckthquery(), "", "=", "2003-07-17", {"T2:A1", "T2:B1", "T2:A10", "T3:12%", "T3:A1"}},
        SearchCase{&ckthquery(), "产品编号", "=", "A1", {"T2:A1", "T2:A10", "T4:A1-3", "T3:A1"}},
        SearchCase{&rkthquery(), "", "=", "2003-07-18rktd0004", {"T4:A1-3", "T4:AB"}},
        SearchCase{&rkthquery(), "", "=", "2003-07-18", {}},
        SearchCase{&rkthquery(), "", "like", "rktd", kAllByTicket},
        SearchCase{&rkthquery(), "产品编号", "like", "A%", {}},
        SearchCase{&rkthquery(), "产品编号", ">", "B1", {"T1:B2"}},
        SearchCase{&rkthquery(), "产品编号", "<", "B1", {"T1:A", "T2:A1", "T2:B1", "T2:A10", "T3:12%", "T3:A1", "T4:A1-3", "T4:AB"}}),
    [](const ::testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.p->formName) + std::to_string(i.index); });

// Dates typed in the application's format: the lines of the days in the range, both ends
// included; a start after the end finds nothing, with the screen's own message.
TEST_F(Registers, TheDateRangeIncludesBothEndsAndAStartAfterTheEndFindsNothing)
{
    const std::pair<const P*, const char*> cases[] = {
        {&rukuquery(), "无产品入库！"}, {&chukuquery(), "产品不存在"}, {&ckthquery(), "产品不存在"}, {&rkthquery(), "无产品出库！"}};
    for (auto [p, nothing] : cases) {
        SCOPED_TRACE(p->formName);
        seed(*p);
        auto d = open(*p);
        d->tick("dateCheck", true);
        d->typeDate("startDate", "071703");
        d->typeDate("endDate", "071803");
        d->search();
        EXPECT_EQ(boxes.count(), 0);
        if (p->sortedByTicket)
            EXPECT_EQ(listed(*d), (std::vector<QString>{"T2:A1", "T2:B1", "T2:A10", "T3:12%", "T3:A1", "T4:A1-3", "T4:AB"}));
        else
            EXPECT_EQ(listed(*d), (std::vector<QString>{"T2:A1", "T2:B1", "T2:A10", "T4:A1-3", "T4:AB", "T3:12%", "T3:A1"}));

        d->typeDate("startDate", "071803");
        d->typeDate("endDate", "071703");
        d->search();
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W("信息窗口", QString::fromUtf8(nothing))});
        EXPECT_EQ(d->gridRows(), 0);
        EXPECT_EQ(d->nav(), "----");
        EXPECT_TRUE(query(*d)->noResult());

        // Both boxes: a line must meet both.
        boxes.clear();
        d->tick("conditionCheck", true);
        d->condition("产品名称", "like", "刹车");
        d->typeDate("startDate", "071603");
        d->typeDate("endDate", "071703");
        d->search();
        EXPECT_EQ(boxes.count(), 0);
        if (p->sortedByTicket)
            EXPECT_EQ(listed(*d), (std::vector<QString>{"T1:B2", "T2:A1", "T2:A10", "T3:A1"}));
        else
            EXPECT_EQ(listed(*d), (std::vector<QString>{"T2:A1", "T2:A10", "T1:B2", "T3:A1"}));
        // A search with the condition box that finds nothing says "产品不存在" on every screen.
        d->condition("产品名称", "like", "轮胎");
        d->search();
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W("信息窗口", "产品不存在")});
        d.reset();
        store().empty(p->table);
        boxes.clear();
    }
}

TEST_F(Registers, FourDigitYearsAreTypedOnceTheRunUsesThem)
{
    app::Settings::instance().useFourDigitYears();
    seed(chukuquery());
    auto d = open(chukuquery());
    d->tick("dateCheck", true);
    d->typeDate("startDate", "07162003");
    d->typeDate("endDate", "07162003");
    d->search();
    EXPECT_EQ(listed(*d), (std::vector<QString>{"T1:A", "T1:B2"}));
    EXPECT_EQ(d->field("出库日期"), "07.16.2003");
}

// ---------------------------------------------------------------------------------------------
// What the buttons move through after a search

// A match on the third line of a ticket lists that line alone; the detail page shows the ticket's
// first line, and two clicks on "下一个" reach the matched one.
TEST_F(Registers, TicketOrderScreensStartAtTheFirstLineOfTheFirstTicketFound)
{
    for (const P* p : {&rukuquery(), &rkthquery()}) {
        SCOPED_TRACE(p->formName);
        seed(*p);
        auto d = open(*p);
        d->tick("conditionCheck", true);
        d->condition("产品编号", "=", "A10");
        d->search();
        EXPECT_EQ(listed(*d), std::vector<QString>{"T2:A10"});
        EXPECT_EQ(d->field("产品编号"), "A1");
        EXPECT_EQ(d->field(p->ticketField), ticket(*p, 17, 2));
        d->next();
        d->next();
        EXPECT_EQ(d->field("产品编号"), "A10");
        // The buttons go through the whole register in ticket order.
        d->next();
        EXPECT_EQ(d->field(p->ticketField), ticket(*p, 17, 3));
        d->first();
        EXPECT_EQ(d->field(p->ticketField), ticket(*p, 16, 1));
        d->last();
        EXPECT_EQ(d->field("产品编号"), "AB");
        // The list shows the result, not the register: a pick there moves nothing.
        d->listPage();
        d->pickRow(0);
        d->detailPage();
        EXPECT_EQ(d->field("产品编号"), "AB");
        EXPECT_FALSE(query(*d)->onResult());
        // A later search that finds nothing leaves the detail page on its line.
        d->condition("产品编号", "=", "ZZ");
        d->search();
        EXPECT_EQ(d->field("产品编号"), "AB");
        d.reset();
        store().empty(p->table);
        boxes.clear();
    }
}

// Once a stock-out search has found lines its result is the active selection for good: a later
// search that finds nothing shows blank boxes. Before that, one that finds nothing leaves the
// register line on show.
TEST_F(Registers, ResultSetScreensStayOnTheResultOnceASearchFoundLines)
{
    for (const P* p : {&chukuquery(), &ckthquery()}) {
        SCOPED_TRACE(p->formName);
        seed(*p);
        auto d = open(*p);
        d->tick("conditionCheck", true);
        d->condition("产品编号", "=", "ZZ");
        d->search();
        EXPECT_EQ(d->field("产品编号"), "A1"); // the register's first line, still
        EXPECT_FALSE(query(*d)->onResult());
        d->condition("产品编号", "=", "B");
        d->search();
        EXPECT_TRUE(query(*d)->onResult());
        EXPECT_EQ(d->field("产品编号"), "B1");
        d->next();
        EXPECT_EQ(d->field("产品编号"), "B2");
        d->condition("产品编号", "=", "ZZ");
        boxes.clear();
        d->search();
        EXPECT_EQ(boxes.lines(), std::vector<QString>{W("信息窗口", "产品不存在")});
        for (const QString& f : d->fields())
            EXPECT_EQ(d->field(f.toStdString()), "") << f.toStdString();
        d->detailPage();
        d->listPage();
        d->detailPage();
        d->next();
        EXPECT_EQ(boxes.last(), W("管理窗口", "已经是最后一条记录"));
        d.reset();
        store().empty(p->table);
        boxes.clear();
    }
}

// A refused search leaves the earlier result on both pages. The stock-out family keeps its
// no-result flag as well; the stock-in family clears the flag first, as each of its searches
// begins.
TEST_F(Registers, ARefusedSearchLeavesTheEarlierResultAndFlagAsTheScreenHasIt)
{
    for (const P* p : registerQueries()) {
        SCOPED_TRACE(p->formName);
        const bool keepsFlag = p == &chukuquery() || p == &ckthquery();
        seed(*p);
        auto d = open(*p);
        d->tick("conditionCheck", true);
        d->condition("产品编号", "=", "B1");
        d->search();
        ASSERT_EQ(listed(*d), std::vector<QString>{"T2:B1"});
        const QString shown = d->field("产品编号");
        d->tick("dateCheck", true); // both boxes, no dates
        d->search();
        EXPECT_EQ(listed(*d), std::vector<QString>{"T2:B1"});
        EXPECT_EQ(d->field("产品编号"), shown);
        EXPECT_EQ(d->nav(), "++++");

        d->tick("dateCheck", false);
        d->condition("产品编号", "=", "ZZ");
        d->search();
        ASSERT_TRUE(query(*d)->noResult());
        d->tick("conditionCheck", false); // neither box: refused
        d->search();
        EXPECT_EQ(query(*d)->noResult(), keepsFlag);
        EXPECT_EQ(d->nav(), "----");
        d->listPage();
        d->detailPage();
        boxes.clear();
        d->previous();
        if (keepsFlag)
            EXPECT_EQ(boxes.lines(), std::vector<QString>{W("信息窗口", "已经是第一个记录")});
        else
            EXPECT_EQ(boxes.count(), 0); // a step back through the register
        d.reset();
        store().empty(p->table);
        boxes.clear();
    }
}

// The navigation messages over an empty register, and after a search that found nothing.
TEST_F(Registers, AnEmptyRegisterShowsBlankBoxesAndTheButtonsSaySo)
{
    for (const P* p : registerQueries()) {
        SCOPED_TRACE(p->formName);
        auto d = open(*p);
        EXPECT_EQ(d->field(p->ticketField), "");
        EXPECT_EQ(d->field("数量"), "");
        d->previous();
        d->next();
        EXPECT_EQ(boxes.lines(), (std::vector<QString>{W("信息窗口", "已是第一个记录"), W("管理窗口", "已经是最后一条记录")}));
        boxes.clear();
    }
}

TEST_F(Registers, TheMenuOpensEachScreenUnderItsFormName)
{
    menu::registerScreens();
    QWidget mainWindow;
    for (const P* p : registerQueries()) {
        SCOPED_TRACE(p->formName);
        QWidget* w = menu::openScreen(QString::fromLatin1(p->formName), store(), &mainWindow);
        auto* screen = qobject_cast<form::RegisterQuery*>(w);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->windowTitle(), p->caption);
        EXPECT_TRUE(screen->isWindow());
        EXPECT_TRUE(screen->isVisible());
        EXPECT_TRUE(screen->testAttribute(Qt::WA_DeleteOnClose));
    }
    for (const char* f : {"kcquery", "kcpandian"}) {
        QWidget* w = menu::openScreen(QString::fromLatin1(f), store(), &mainWindow);
        ASSERT_NE(w, nullptr) << f;
        EXPECT_TRUE(w->isVisible()) << f;
    }
    EXPECT_EQ(mainWindow.findChildren<form::RegisterQuery*>().size(), 4);
}

// F1 in each screen opens the help browser on the screen's own topic.
TEST_F(Registers, F1OpensTheHelpOnTheScreensTopic)
{
    menu::registerScreens();
    QWidget mainWindow;
    const std::pair<const char*, const char*> cases[] = {{"kcquery", "库存查询"},  {"kcpandian", "库存盘点"},
                                                         {"rukuquery", "入库查询"}, {"chukuquery", "出库查询"},
                                                         {"ckthquery", "出库退货查询"}, {"rkthquery", "入库退货查询"}};
    for (auto [f, topic] : cases) {
        SCOPED_TRACE(f);
        QWidget* w = menu::openScreen(QString::fromLatin1(f), store(), &mainWindow);
        ASSERT_NE(w, nullptr);
        QApplication::setActiveWindow(w);
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_F1);
        const auto browsers = mainWindow.findChildren<form::Help*>();
        ASSERT_EQ(browsers.size(), 1);
        ASSERT_NE(browsers.front()->tree()->currentItem(), nullptr);
        EXPECT_EQ(browsers.front()->tree()->currentItem()->text(0), QString::fromUtf8(topic));
        delete browsers.front();
        delete w;
    }
}

} // namespace
} // namespace enquiries_test
