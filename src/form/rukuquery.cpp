#include "form/rukuquery.h"

namespace form::rukuquery {

// Exact comparisons ("=" the whole value, "<" and ">" against the text followed by "*", "like" a
// plain substring); each input checked on its own, in the order the boxes stand; the result
// sorted by ticket number, and the buttons going through the whole register in that order.
const RegisterQueryProfile& profile()
{
    using P = RegisterQueryProfile;
    static const P p = [] {
        P p;
        p.formName = kFormName;
        p.caption = QStringLiteral("入库登记查询");
        p.table = db::tables::rkdj;
        p.ticketField = "入库票号";
        p.dateField = "入库日期";
        p.searchColumns = {QStringLiteral("入库票号"), QStringLiteral("产品编号"), QStringLiteral("零件号"),
                           QStringLiteral("产品名称"), QStringLiteral("产地"), QStringLiteral("货位")};
        p.detailPage = QStringLiteral("入库登记信息");
        p.listPage = QStringLiteral("入库列表");
        p.boxes = {"入库票号", "产品编号", "产品名称", "零件号", "供应商全称", "货位", "车型", "数量", "批发价",
                   "金额", "产地", "零售价", "入库日期", "进价", "单位", "操作员", "经手人", "结算方式"};

        p.rules = ColumnRules::Exact;
        const P::Check noOperator{P::Missing::Operator, QStringLiteral("请选择查询条件！"), P::Focus::OperatorList};
        const P::Check noText{P::Missing::Text, QStringLiteral("请输入查询条件！"), P::Focus::SearchText};
        const P::Check noStart{P::Missing::Start, QStringLiteral("请输入起始时间！"), P::Focus::StartDate};
        const P::Check noEnd{P::Missing::End, QStringLiteral("请输入结束时间！"), P::Focus::EndDate};
        p.checks.both = {noOperator, noText, noStart, noEnd};
        p.checks.conditionOnly = {noOperator, noText};
        p.checks.datesOnly = {noStart, noEnd};
        p.checks.neither = {{P::Missing::Always, QStringLiteral("请选择查询条件！"), P::Focus::ConditionBox}};
        p.refusalKeepsNoResult = false;
        p.notFound = QStringLiteral("产品不存在");
        p.nothingInRange = QStringLiteral("无产品入库！");
        p.sortedByTicket = true;
        p.selection = P::Selection::RegisterInTicketOrder;
        p.conditionTickFocus = P::Focus::ColumnList;
        return p;
    }();
    return p;
}

RegisterQuery* create(db::Store& store, QWidget* mainWindow)
{
    return new RegisterQuery(store, mainWindow, profile());
}

} // namespace form::rukuquery
