#include "form/gysmanage.h"

#include "database/mastercode.h"

#include "form/khmanage.h"

namespace form {

RecordProfile GysManage::profile()
{
    RecordProfile p;
    p.table = db::tables::gys;
    p.codeField = "供应商编号";
    p.codePrefix = db::mastercode::of(p.table)->prefix;

    p.caption = QStringLiteral("供应商管理系统");
    p.detailPage = QStringLiteral("供应商基础信息");
    p.listPage = QStringLiteral("供应商列表");
    p.boxes = partnerBoxes("供应商编号", "供应商全称");
    p.searchColumns = {QStringLiteral("供应商编号"), QStringLiteral("供应商全称"), QStringLiteral("简称"),
                       QStringLiteral("所属地区")};

    p.questionTitle = QStringLiteral("供应商管理系统");
    p.notFound = QStringLiteral("供应商不存在");
    p.emptyCode = QStringLiteral("供应商编号不能为空");
    p.alreadyExists = QStringLiteral("供应商已经存在，要修改吗？");

    // What differs from the goods screen:
    // "=" is exact, "<" and ">" compare against the text followed by "*", "like" is plain
    // containment, and the result comes sorted by code;
    p.searchRules = RecordProfile::SearchRules::Exact;
    // an empty operator or text puts the focus in that box; otherwise the focus stays put;
    p.emptyConditionFocus = RecordProfile::EmptyConditionFocus::TheEmptyBox;
    p.searchEndsOnFirst = RecordProfile::FirstButtonFocus::Never;
    // a search that found rows leaves the navigation buttons as they were;
    p.foundSearchEnablesNavigation = false;
    // "下一个" looks at the active selection;
    p.nextLooksAtActiveSelection = true;
    // leaving the last box goes to "保存";
    p.lastBoxLeadsToSave = true;
    // Exit asks first.
    p.exitQuestion = RecordProfile::Question{QStringLiteral("供应商管理"), QStringLiteral("真的想要退出吗？")};
    return p;
}

GysManage::GysManage(db::Store& store, QWidget* mainWindow) : RecordScreen(store, mainWindow, profile()) {}

} // namespace form
