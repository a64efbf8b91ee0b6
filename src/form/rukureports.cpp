#include "form/rukureports.h"

namespace form::rukureports {

// Lines by their stock-in date, in ticket order, under the caption "按日期查询"; the screen opens
// with the focus in the start date, and after a selection that found nothing the focus stays on
// 查询.
const ReportProfile& profile()
{
    static const ReportProfile p = [] {
        ReportProfile p;
        p.formName = kFormName;
        p.caption = QStringLiteral("入库报表");
        p.table = db::tables::rkdj;
        p.orderField = "入库票号";
        p.layout = QStringLiteral("ruku");
        p.selection = ReportProfile::Selection::DateRange;
        p.dateField = "入库日期";
        p.dateCaption = true;
        p.focusStartOnOpen = true;
        p.nothingFound = QStringLiteral("无产品入库！");
        p.afterNothing = ReportProfile::FocusAfterNothing::Query;
        return p;
    }();
    return p;
}

ReportScreen* create(db::Store& store, QWidget* mainWindow)
{
    return new ReportScreen(store, mainWindow, profile());
}

} // namespace form::rukureports
