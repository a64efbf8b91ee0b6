#include "form/kcreports.h"

namespace form::kcreports {

// Captioned as the stock query is; "All" or "数量>0" chosen from a list, in product-code order;
// after a selection that found nothing the focus is not moved.
const ReportProfile& profile()
{
    static const ReportProfile p = [] {
        ReportProfile p;
        p.formName = kFormName;
        p.caption = QStringLiteral("库存查询");
        p.table = db::tables::kc;
        p.orderField = "产品编号";
        p.layout = QStringLiteral("kucun");
        p.selection = ReportProfile::Selection::Quantity;
        p.nothingFound = QStringLiteral("产品不存在");
        p.afterNothing = ReportProfile::FocusAfterNothing::Unmoved;
        return p;
    }();
    return p;
}

ReportScreen* create(db::Store& store, QWidget* mainWindow)
{
    return new ReportScreen(store, mainWindow, profile());
}

} // namespace form::kcreports
