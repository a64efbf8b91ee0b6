#include "form/chukuquery.h"

namespace form::chukuquery {

// Prefix comparisons ("=" the shorter agrees with the longer, "<" and ">" over the shorter length,
// "like" with "%" and "_"); the operator and the text checked together, and the two dates
// together; a refusal leaves everything as it was, the no-result flag too; the result in stored
// order and, once a search has found lines, the active selection for good.
const RegisterQueryProfile& profile()
{
    using P = RegisterQueryProfile;
    static const P p = [] {
        P p;
        p.formName = kFormName;
        p.caption = QStringLiteral("出库登记查询");
        p.table = db::tables::ckdj;
        p.ticketField = "出库票号";
        p.dateField = "出库日期";
        p.searchColumns = {QStringLiteral("出库票号"), QStringLiteral("产品编号"), QStringLiteral("零件号"),
                           QStringLiteral("产品名称"), QStringLiteral("产地"), QStringLiteral("货位")};
        p.detailPage = QStringLiteral("出库登记信息");
        p.listPage = QStringLiteral("出库列表");
        p.boxes = {"出库票号", "产品编号", "产品名称", "零件号", "客户全称", "货位", "车型", "数量",
                   "金额", "产地", "出库日期", "单价", "单位", "操作员", "经手人", "结算方式"};

        p.rules = ColumnRules::Prefix;
        const P::Check noCondition{P::Missing::OperatorOrText, QStringLiteral("请选择查询条件！"), P::Focus::OperatorList};
        p.checks.both = {noCondition, {P::Missing::StartOrEnd, QStringLiteral("请输入时间！"), P::Focus::StartDate}};
        p.checks.conditionOnly = {noCondition};
        p.checks.datesOnly = {{P::Missing::StartOrEnd, QStringLiteral("请输入起始时间！"), P::Focus::StartDate}};
        p.checks.neither = {{P::Missing::Always, QStringLiteral("请选择查询条件！"), P::Focus::ConditionBox}};
        p.refusalKeepsNoResult = true;
        p.notFound = QStringLiteral("产品不存在");
        p.nothingInRange = QStringLiteral("产品不存在");
        p.sortedByTicket = false;
        p.selection = P::Selection::ResultSet;
        p.conditionTickFocus = P::Focus::ColumnList;
        return p;
    }();
    return p;
}

RegisterQuery* create(db::Store& store, QWidget* mainWindow)
{
    return new RegisterQuery(store, mainWindow, profile());
}

} // namespace form::chukuquery
