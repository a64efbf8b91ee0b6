#include "form/khmanage.h"

#include "database/mastercode.h"

namespace form {

std::vector<RecordProfile::Box> partnerBoxes(std::string_view code, std::string_view fullName)
{
    return {{code},     {"简称"},   {fullName},     {"所属地区"},   {"地址"},     {"邮政编码"}, {"电话"},
            {"传真"},   {"联系人"}, {"联系人电话"}, {"开户银行"},   {"银行帐号"}, {"纳税人登记"}, {"邮箱网址"}};
}

RecordProfile KhManage::profile()
{
    RecordProfile p;
    p.table = db::tables::kh;
    p.codeField = "客户编号";
    p.codePrefix = db::mastercode::of(p.table)->prefix;

    p.caption = QStringLiteral("客户管理系统");
    p.detailPage = QStringLiteral("客户基本信息");
    p.listPage = QStringLiteral("客户列表");
    p.boxes = partnerBoxes("客户编号", "客户全称");
    p.searchColumns = {QStringLiteral("客户编号"), QStringLiteral("客户全称"), QStringLiteral("简称"),
                       QStringLiteral("所属地区")};

    p.questionTitle = QStringLiteral("客户管理系统");
    p.notFound = QStringLiteral("客户不存在");
    p.emptyCode.clear(); // never shown: see silentEmptyCodeSave
    p.alreadyExists = QStringLiteral("客户已经存在，要修改吗？");

    // What differs from the goods screen:
    // the warning about an empty condition leaves the focus on the operator list, and only a
    // search that found rows ends on "第一个";
    p.emptyConditionFocus = RecordProfile::EmptyConditionFocus::OperatorList;
    p.searchEndsOnFirst = RecordProfile::FirstButtonFocus::WhenFound;
    // "下一个" asks whether there is anything to step through, not whether the last search failed;
    p.nextLooksAtActiveSelection = true;
    // Save with an empty code (Modify on an empty table) writes nothing and says nothing;
    p.silentEmptyCodeSave = true;
    // leaving the last box goes to "保存".
    p.lastBoxLeadsToSave = true;
    return p;
}

KhManage::KhManage(db::Store& store, QWidget* mainWindow) : RecordScreen(store, mainWindow, profile()) {}

} // namespace form
