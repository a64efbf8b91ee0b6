#include "form/chukureports.h"

namespace form::chukureports {

// Lines by their stock-out date, in ticket order; after a selection that found nothing the focus
// goes back to the start date.
const ReportProfile& profile()
{
    static const ReportProfile p = [] {
        ReportProfile p;
        p.formName = kFormName;
        p.caption = QStringLiteral("出库报表");
        p.table = db::tables::ckdj;
        p.orderField = "出库票号";
        p.layout = QStringLiteral("chuku");
        p.selection = ReportProfile::Selection::DateRange;
        p.dateField = "出库日期";
        p.nothingFound = QStringLiteral("无产品出库！");
        p.afterNothing = ReportProfile::FocusAfterNothing::StartDate;
        return p;
    }();
    return p;
}

ReportScreen* create(db::Store& store, QWidget* mainWindow)
{
    return new ReportScreen(store, mainWindow, profile());
}

} // namespace form::chukureports
