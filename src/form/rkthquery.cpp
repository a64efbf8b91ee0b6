#include "form/rkthquery.h"

#include "form/rukuquery.h"

namespace form::rkthquery {

// The stock-in query over the purchase returns: its comparisons, sorted result and register
// selection in return-ticket order; with the condition box alone a missing operator puts the
// focus on the search text, and a date range with no returns says "无产品出库！".
const RegisterQueryProfile& profile()
{
    using P = RegisterQueryProfile;
    static const P p = [] {
        P p = rukuquery::profile();
        p.formName = kFormName;
        p.caption = QStringLiteral("入库退货查询");
        p.table = db::tables::rkth;
        p.ticketField = "退货票号";
        p.dateField = "退货日期";
        p.searchColumns.front() = QStringLiteral("退货票号");
        p.detailPage = QStringLiteral("入库退货信息");
        p.listPage = QStringLiteral("入库退货列表");
        // 客户全称 holds the supplier's full name in this register.
        p.boxes = {"退货票号", "产品编号", "产品名称", "零件号", "客户全称", "货位", "车型", "数量",
                   "金额", "产地", "退货日期", "单价", "单位", "操作员", "经手人", "结算方式"};
        p.checks.conditionOnly.front().focus = P::Focus::SearchText;
        p.nothingInRange = QStringLiteral("无产品出库！");
        return p;
    }();
    return p;
}

RegisterQuery* create(db::Store& store, QWidget* mainWindow)
{
    return new RegisterQuery(store, mainWindow, profile());
}

} // namespace form::rkthquery
