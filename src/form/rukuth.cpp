#include "form/rukuth.h"

namespace form::rukuth {

// A supplier and a unit price, with the stock checks of the stock-out screen; tooltips on the
// supplier and the quantity; picking a supplier moves on to the handler; Cancel clears as on the
// stock-in screen; the window has minimise and maximise buttons.
const MovementProfile& profile()
{
    static const MovementProfile p = [] {
        MovementProfile p;
        p.formName = kFormName;
        p.caption = QStringLiteral("入库退货");
        p.movement = db::Movement::PurchaseReturn;
        p.numberLabel = QStringLiteral("退货票号：");
        p.dateLabel = QStringLiteral("退货日期：");
        p.partnerLabel = QStringLiteral("供应商全称：");
        p.partnerTable = db::tables::gys;
        p.partnerField = "供应商全称";
        p.partnerOrder = "供应商编号";
        p.zeroQuantity = QStringLiteral("退货数量为0！");
        p.nothingToSave = QStringLiteral("退货票号不能为空！");
        p.saveTitle = QStringLiteral("入库退货");
        p.stockTitle = QStringLiteral("入库退货");
        p.codeNotFound = {QStringLiteral("操作错误！"), QStringLiteral("无此编号")};
        p.partNotFound = {QStringLiteral("操作错误！"), QStringLiteral("无此编号")};
        p.amount = MovementProfile::Amount::OnLeavingPrice;
        p.cancelClears = MovementProfile::CancelClears::Everything;
        p.partnerTip = QStringLiteral("选择或输入供应商全称");
        p.quantityTip = QStringLiteral("输入退货数量");
        p.partnerPickMovesToHandler = true;
        p.frame = Screen::Frame::MinMaxClose;
        return p;
    }();
    return p;
}

MovementScreen* create(db::Store& store, QWidget* mainWindow)
{
    return new MovementScreen(store, mainWindow, profile());
}

} // namespace form::rukuth
