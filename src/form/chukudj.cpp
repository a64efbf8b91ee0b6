#include "form/chukudj.h"

namespace form::chukudj {

// A customer and a unit price; the stock is checked at line entry and again at Save; the amount
// follows the quantity and is recomputed when the unit price is left; the product-code lookup has
// a wording of its own; Cancel clears nothing.
const MovementProfile& profile()
{
    static const MovementProfile p = [] {
        MovementProfile p;
        p.formName = kFormName;
        p.caption = QStringLiteral("销售（出库）登记");
        p.movement = db::Movement::StockOut;
        p.numberLabel = QStringLiteral("出库票号：");
        p.dateLabel = QStringLiteral("出库日期：");
        p.partnerLabel = QStringLiteral("客户全称：");
        p.partnerTable = db::tables::kh;
        p.partnerField = "客户全称";
        p.partnerOrder = "客户编号";
        p.zeroQuantity = QStringLiteral("出库数量为0！");
        p.nothingToSave = QStringLiteral("出库票号不能为空！");
        p.saveTitle = QStringLiteral("出库登记表");
        p.stockTitle = QStringLiteral("出库登记表");
        p.codeNotFound = {QStringLiteral("操作错误"), QStringLiteral("无此编号！")};
        p.partNotFound = {QStringLiteral("操作错误！"), QStringLiteral("无此编号")};
        p.amount = MovementProfile::Amount::OnLeavingPrice;
        p.cancelClears = MovementProfile::CancelClears::Nothing;
        return p;
    }();
    return p;
}

MovementScreen* create(db::Store& store, QWidget* mainWindow)
{
    return new MovementScreen(store, mainWindow, profile());
}

} // namespace form::chukudj
