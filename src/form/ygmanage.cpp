#include "form/ygmanage.h"

#include "database/mastercode.h"

namespace form {

RecordProfile YgManage::profile()
{
    RecordProfile p;
    p.table = db::tables::yginfo;
    p.codeField = "员工编号";
    p.codePrefix = db::mastercode::of(p.table)->prefix;

    p.caption = QStringLiteral("员工管理系统");
    p.detailPage = QStringLiteral("员工基本信息");
    p.listPage = QStringLiteral("员工列表");
    // The hiring date is a date box, the salary a number box, the remarks a multi-line box.
    p.boxes = {{"员工编号"}, {"员工性别"}, {"员工姓名"}, {"员工类别"}, {"职务"},
               {"聘用日期"}, {"薪金"},     {"备注", true, true}};
    p.searchColumns = {QStringLiteral("员工编号"), QStringLiteral("员工姓名"), QStringLiteral("员工类别"),
                       QStringLiteral("职务")};
    p.labelChars = 4;

    p.questionTitle = QStringLiteral("员工管理系统");
    p.notFound = QStringLiteral("员工不存在");
    p.emptyCode = QStringLiteral("员工编号不能为空");
    p.alreadyExists = QStringLiteral("员工已经存在，要修改吗？");

    // What differs from the goods screen:
    // the search is the supplier's (exact "=", "<"/">" against the text and "*", containment,
    // sorted by code, the focus put in an empty box), but a search that found rows enables the
    // navigation, and every search ends on "第一个" when that button is enabled;
    p.searchRules = RecordProfile::SearchRules::Exact;
    p.emptyConditionFocus = RecordProfile::EmptyConditionFocus::TheEmptyBox;
    p.searchEndsOnFirst = RecordProfile::FirstButtonFocus::Always;
    // nothing but the navigation buttons enables "第一个";
    p.firstEnabledOnlyByNavigation = true;
    // "下一个" looks at the active selection;
    p.nextLooksAtActiveSelection = true;
    // PageDown in the remarks box, or leaving it, goes to "保存";
    p.lastBoxLeadsToSave = true;
    p.pageDownInLastBoxLeadsToSave = true;
    // the first Add into an empty table switches every date to four-digit years.
    p.firstAddSwitchesToFourDigitYears = true;
    return p;
}

YgManage::YgManage(db::Store& store, QWidget* mainWindow) : RecordScreen(store, mainWindow, profile()) {}

} // namespace form
