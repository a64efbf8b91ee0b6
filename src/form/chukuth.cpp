#include "form/chukuth.h"

namespace form::chukuth {

// A customer and a unit price, no stock checks: every return goes back to stock. The amount as on
// the stock-out screen; Cancel clears the combos and the product but leaves the ticket number, the
// date and the numbers on show.
const MovementProfile& profile()
{
    static const MovementProfile p = [] {
        MovementProfile p;
        p.formName = kFormName;
        p.caption = QStringLiteral("出库退货");
        p.movement = db::Movement::SalesReturn;
        p.numberLabel = QStringLiteral("退货票号：");
        p.dateLabel = QStringLiteral("退货日期：");
        p.partnerLabel = QStringLiteral("客户全称：");
        p.partnerTable = db::tables::kh;
        p.partnerField = "客户全称";
        p.partnerOrder = "客户编号";
        p.zeroQuantity = QStringLiteral("退货数量为0！");
        p.nothingToSave = QStringLiteral("退货票号不能为空！");
        p.saveTitle = QStringLiteral("出库退货");
        p.codeNotFound = {QStringLiteral("操作错误！"), QStringLiteral("无此编号")};
        p.partNotFound = {QStringLiteral("操作错误！"), QStringLiteral("无此编号")};
        p.amount = MovementProfile::Amount::OnLeavingPrice;
        p.cancelClears = MovementProfile::CancelClears::ProductAndPartners;
        return p;
    }();
    return p;
}

MovementScreen* create(db::Store& store, QWidget* mainWindow)
{
    return new MovementScreen(store, mainWindow, profile());
}

} // namespace form::chukuth
