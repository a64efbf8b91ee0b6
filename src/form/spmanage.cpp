#include "form/spmanage.h"

#include "database/mastercode.h"

namespace form {

// The goods screen is the record screen as it stands: prefix search in stored order, "第一个"
// after every search, "下一个" by the no-result flag, Exit without a question.
RecordProfile SpManage::profile()
{
    RecordProfile p;
    p.table = db::tables::spinfo;
    p.codeField = "产品编号";
    p.codePrefix = db::mastercode::of(p.table)->prefix;

    p.caption = QStringLiteral("商品信息管理系统");
    p.detailPage = QStringLiteral("商品基本信息");
    p.listPage = QStringLiteral("商品列表");
    p.boxes = {{"产品编号"}, {"零件号"}, {"产品名称"}, {"简称"}, {"车型"}, {"单位"}, {"产地"},
               {"货位"},     {"进价"},   {"批发价"},   {"商品说明"}, {"零售价"}, {"供货信息"}};
    p.searchColumns = {QStringLiteral("产品编号"), QStringLiteral("零件号"), QStringLiteral("产品名称"),
                       QStringLiteral("简称"), QStringLiteral("产地"), QStringLiteral("货位")};
    p.labelChars = 4;

    p.questionTitle = QStringLiteral("产品管理系统");
    p.notFound = QStringLiteral("产品不存在");
    p.emptyCode = QStringLiteral("产品编号不能为空");
    p.alreadyExists = QStringLiteral("产品已经存在，要修改吗？");
    // A product label's barcode is its code, or its part number.
    p.scanFields = {"产品编号", "零件号"};
    return p;
}

SpManage::SpManage(db::Store& store, QWidget* mainWindow) : RecordScreen(store, mainWindow, profile()) {}

} // namespace form
