#include "form/rukudj.h"

namespace form::rukudj {

// The pattern's own screen: a supplier, three prices, no stock checks, and the amount follows
// every change of the purchase price or the quantity.
const MovementProfile& profile()
{
    static const MovementProfile p = [] {
        MovementProfile p;
        p.formName = kFormName;
        p.caption = QStringLiteral("入库登记");
        p.movement = db::Movement::StockIn;
        p.numberLabel = QStringLiteral("入库票号：");
        p.dateLabel = QStringLiteral("入库日期：");
        p.partnerLabel = QStringLiteral("供应商全称：");
        p.partnerTable = db::tables::gys;
        p.partnerField = "供应商全称";
        p.partnerOrder = "供应商编号";
        p.threePrices = true;
        p.zeroQuantity = QStringLiteral("入库数量为0！");
        p.nothingToSave = QStringLiteral("入库票号不能为空！");
        p.saveTitle = QStringLiteral("入库登记表");
        p.codeNotFound = {QStringLiteral("操作错误！"), QStringLiteral("无此编号")};
        p.partNotFound = {QStringLiteral("操作错误！"), QStringLiteral("无此编号")};
        p.amount = MovementProfile::Amount::OnEachChange;
        p.clickDisablesAmount = true;
        p.cancelClears = MovementProfile::CancelClears::Everything;
        return p;
    }();
    return p;
}

MovementScreen* create(db::Store& store, QWidget* mainWindow)
{
    return new MovementScreen(store, mainWindow, profile());
}

} // namespace form::rukudj
