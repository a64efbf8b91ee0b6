#include "form/ckthquery.h"

#include "form/chukuquery.h"

namespace form::ckthquery {

// The stock-out query over the sales returns: its comparisons, checks, messages, unsorted result
// and result-set selection; ticking the condition box puts the focus on the operator list.
const RegisterQueryProfile& profile()
{
    using P = RegisterQueryProfile;
    static const P p = [] {
        P p = chukuquery::profile();
        p.formName = kFormName;
        p.caption = QStringLiteral("出库退货查询");
        p.table = db::tables::ckth;
        p.ticketField = "退货票号";
        p.dateField = "退货日期";
        p.searchColumns.front() = QStringLiteral("退货票号");
        p.detailPage = QStringLiteral("出库退货信息");
        p.listPage = QStringLiteral("出库退货列表");
        p.boxes = {"退货票号", "产品编号", "产品名称", "零件号", "客户全称", "货位", "车型", "数量",
                   "金额", "产地", "退货日期", "单价", "单位", "操作员", "经手人", "结算方式"};
        p.conditionTickFocus = P::Focus::OperatorList;
        return p;
    }();
    return p;
}

RegisterQuery* create(db::Store& store, QWidget* mainWindow)
{
    return new RegisterQuery(store, mainWindow, profile());
}

} // namespace form::ckthquery
