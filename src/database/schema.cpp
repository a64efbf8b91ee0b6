/*
 * Declares the program's tables in code and answers questions about them. build() puts the list
 * together from shared column layouts, then marks the four registers and adds the staging tables;
 * tables() runs it once and keeps the result for the life of the program. Lookups by name return
 * references or pointers into that one list, which rows and streams hold on to. The remaining
 * functions derive file, column and index names from the same declaration, so the code that
 * creates a name and the code that uses it agree.
 */
#include "database/schema.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace db {

// The position found here is also the position of the field's value in a Row, so reordering a
// table's fields moves its values too.
int TableDef::indexOf(std::string_view f) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == f)
            return int(i);
    return -1;
}

int TableDef::shownFields() const
{
    // Counts back from the end and stops at the first field that is not hidden. A hidden field
    // placed before a shown one would therefore be counted as shown.
    int n = int(fields.size());
    while (n > 0 && fields[size_t(n - 1)].hidden)
        --n;
    return n;
}

const FieldDef& TableDef::field(std::string_view f) const
{
    int i = indexOf(f);
    if (i < 0)
        throw std::logic_error("table " + std::string(name) + " has no field " + std::string(f));
    return fields[size_t(i)];
}

bool TableDef::isKeyed(std::string_view f) const
{
    // Tags and extras count alike here: 出库票号 of tabckdj is only an extra, yet RowStream accepts it
    // as an order.
    for (auto t : tags)
        if (t == f)
            return true;
    for (auto t : keyedExtra)
        if (t == f)
            return true;
    return false;
}

bool TableDef::hasPlainIndex(std::string_view f) const
{
    return std::find(plainIndexes.begin(), plainIndexes.end(), f) != plainIndexes.end();
}

bool TableDef::inDictionary(std::string_view f) const
{
    return std::find(dictionary.begin(), dictionary.end(), f) != dictionary.end();
}

std::vector<std::string_view> TableDef::valueIdFields() const
{
    std::vector<std::string_view> out;
    // For tabrkdj, 入库票号 and 入库日期 have plain indexes, which leaves 产品编号, 零件号, 产品名称, 产地 and 货位.
    for (auto f : dictionary)
        if (!hasPlainIndex(f))
            out.push_back(f);
    return out;
}

std::vector<std::string_view> TableDef::keyedFields() const
{
    // Tags come first, in their own order; an extra that repeats a tag is left out, so no field
    // gets a second sort key.
    std::vector<std::string_view> all = tags;
    for (auto f : keyedExtra)
        if (std::find(all.begin(), all.end(), f) == all.end())
            all.push_back(f);
    return all;
}

namespace {

constexpr Kind T = Kind::Text;
constexpr Kind N = Kind::Number;
constexpr Kind D = Kind::Date;
constexpr Kind L = Kind::Logical;

// The columns every register and staging table shares after its ticket number.
std::vector<FieldDef> productColumns()
{
    return {{"产品编号", T, 10}, {"零件号", T, 30}, {"产品名称", T, 40}, {"车型", T, 40},
            {"产地", T, 30},     {"货位", T, 20},   {"单位", T, 8}};
}

std::vector<FieldDef> stockInLine()
{
    std::vector<FieldDef> f{{"入库票号", T, 20}};
    for (auto& c : productColumns())
        f.push_back(c);
    f.insert(f.end(), {{"数量", N}, {"进价", N}, {"批发价", N}, {"零售价", N}, {"金额", N},
                       {"供应商全称", T, 60}, {"入库日期", D}, {"操作员", T, 20}, {"经手人", T, 20},
                       {"结算方式", T, 20}});
    return f;
}

// Stock-out, sales-return and purchase-return lines share one layout.
std::vector<FieldDef> outLine(std::string_view number, std::string_view dateField)
{
    // The caller's names are kept as views, not copied, so they must be string literals or live as
    // long as the table list.
    std::vector<FieldDef> f{{number, T, 20}};
    for (auto& c : productColumns())
        f.push_back(c);
    f.insert(f.end(), {{"数量", N}, {"单价", N}, {"金额", N}, {"客户全称", T, 60}, {dateField, D},
                       {"操作员", T, 20}, {"经手人", T, 20}, {"结算方式", T, 20}});
    return f;
}

std::vector<FieldDef> partnerColumns(std::string_view code, std::string_view fullName)
{
    // Customers and suppliers differ only in the names of their first two columns.
    return {{code, T, 10},          {fullName, T, 60},   {"简称", T, 20},      {"地址", T, 80},
            {"所属地区", T, 20},    {"邮政编码", T, 10}, {"电话", T, 30},      {"传真", T, 30},
            {"联系人", T, 20},      {"联系人电话", T, 30}, {"开户银行", T, 40}, {"银行帐号", T, 40},
            {"纳税人登记", T, 30},  {"邮箱网址", T, 60}};
}

const std::vector<std::string_view> kRightFields = {
    "出库登记", "入库登记", "出库退货", "入库退货", "库存查询", "库存盘点", "出库查询",
    "入库查询", "出库退货查询", "入库退货查询", "出库报表", "入库报表", "库存报表", "商品信息",
    "员工信息", "客户信息", "供应商信息", "操作员管理", "权限管理", "数据备份", "数据恢复"};

std::vector<TableDef> build()
{
    std::vector<TableDef> t;
    const Container P = Container::Parts;

    TableDef purview{"tabpurview", P,
                     {{"操作员编号", T, 10}, {"操作员姓名", T, 20}, {"密码", T, schema::passwordWidth, true},
                      {"权限级别", T, 1}},
                     {"操作员姓名", "操作员编号"}, {}, {}};
    // The flags follow the four fixed fields, in the order of kRightFields, making 25 fields. They
    // have to be added before the push_back, which copies purview.
    for (auto f : kRightFields)
        purview.fields.push_back({f, L});
    t.push_back(purview);

    t.push_back({"tabkh", P, partnerColumns("客户编号", "客户全称"), {"客户编号"}, {}, {}});
    t.push_back({"tabgys", P, partnerColumns("供应商编号", "供应商全称"), {"供应商编号"}, {}, {}});
    t.push_back({"tabyginfo", P,
                 {{"员工编号", T, 10}, {"员工姓名", T, 20}, {"员工性别", T, 4}, {"员工类别", T, 20},
                  {"职务", T, 20}, {"聘用日期", D}, {"薪金", N}, {"备注", T, 1000}},
                 {"员工编号"}, {}, {}});
    t.push_back({"tabspinfo", P,
                 {{"产品编号", T, 10}, {"零件号", T, 30}, {"产品名称", T, 40}, {"简称", T, 20},
                  {"单位", T, 8}, {"车型", T, 40}, {"产地", T, 30}, {"货位", T, 20}, {"进价", N},
                  {"批发价", N}, {"零售价", N}, {"商品说明", T, 200}, {"供货信息", T, 200}},
                 {"产品编号"}, {}, {"零件号"}});
    t.push_back({"tabkc", P,
                 {{"产品编号", T, 10}, {"零件号", T, 30}, {"产品名称", T, 40}, {"车型", T, 40},
                  {"产地", T, 30}, {"货位", T, 20}, {"单位", T, 8}, {"库存数量", N}, {"进价", N},
                  {"库存金额", N}},
                 {"产品编号"}, {}, {}});
    // The ticket number is a tag in tabrkdj and tabrkth but an extra in tabckdj and tabckth. Both
    // are keyed; the difference decides orderedBy below.
    t.push_back({"tabrkdj", P, stockInLine(), {"入库票号"}, {}, {"入库票号", "入库日期"}});
    t.push_back({"tabckdj", P, outLine("出库票号", "出库日期"), {}, {"出库票号"}, {"出库票号", "出库日期"}});
    t.push_back({"tabckth", P, outLine("退货票号", "退货日期"), {}, {"退货票号"}, {"退货票号", "退货日期"}});
    t.push_back({"tabrkth", P, outLine("退货票号", "退货日期"), {"退货票号"}, {}, {"退货票号", "退货日期"}});
    // The registers: lines are only ever added; the fields their enquiries search by any rule
    // keep a value dictionary.
    for (auto& table : t) {
        if (table.name != "tabrkdj" && table.name != "tabckdj" && table.name != "tabckth" && table.name != "tabrkth")
            continue;
        // RowStream relies on this: it reads such a table only up to the largest rowid at its
        // start, which shuts out later lines because lines are only added.
        table.appendOnly = true;
        // Must name a field the table declares; both return registers use 退货日期.
        const std::string_view date = table.name == "tabrkdj" ? "入库日期" : table.name == "tabckdj" ? "出库日期" : "退货日期";
        table.dictionary = {table.fields.front().name, "产品编号", "零件号", "产品名称", "产地", "货位", date};
        table.heldValues = table.fields.front().name;
        // Set for tabrkdj and tabrkth only. The other two have no tags, so their orderedBy stays
        // empty, meaning stored order.
        if (!table.tags.empty())
            table.orderedBy = table.tags.front();
    }
    t.push_back({"tabjsfs", P, {{"结算方式", T, 20}}, {}, {}, {}});
    t.push_back({"tabbdwdy", Container::Info,
                 {{"单位名称", T, 60}, {"电话", T, 30}, {"传真", T, 30}, {"地址", T, 80},
                  {"电子邮件", T, 60}, {"网址", T, 60}, {"邮政编码", T, 10}, {"财务主管", T, 20}},
                 {}, {}, {}});
    // A staging table holds the fields of its register and, hidden after them, the screen that
    // staged each line ("<copy>:<screen>"), so that each screen saves and cancels its own lines.
    auto staging = [](std::vector<FieldDef> f) {
        // Added last so that shownFields() leaves it out: ltabrkdj has 19 fields and shows 18. The
        // two flags are mustFit and hidden, so an owner name over 64 characters is refused, not
        // cut to look like another screen's.
        f.push_back({schema::ownerField, T, 64, true, true});
        return f;
    };
    t.push_back({"ltabrkdj", P, staging(stockInLine()), {}, {}, {}});
    t.push_back({"ltabckdj", P, staging(outLine("出库票号", "出库日期")), {}, {}, {}});
    t.push_back({"ltabckth", P, staging(outLine("退货票号", "退货日期")), {}, {}, {}});
    t.push_back({"ltabrkth", P, staging(outLine("退货票号", "退货日期")), {}, {}, {}});
    return t;
}

} // namespace

namespace schema {

const std::vector<TableDef>& tables()
{
    // Built on the first call, once even when threads race for it, and const afterwards, so the
    // TableDef pointers held by rows and streams stay valid.
    static const std::vector<TableDef> all = build();
    return all;
}

const TableDef* find(std::string_view name)
{
    // An unknown name gives null here, while table() below turns it into an exception.
    for (auto& t : tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

const TableDef& table(std::string_view name)
{
    if (auto* t = find(name))
        return *t;
    throw std::logic_error("no table " + std::string(name));
}

QString fileName(Container c)
{
    return c == Container::Parts ? QStringLiteral("partsdb.db") : QStringLiteral("infodb.db");
}

const char* attachName(Container c)
{
    // "main" is SQLite's own name for the database a connection is opened on; the other file is
    // attached beside it.
    return c == Container::Parts ? "main" : "infodb";
}

QString sortKeyColumn(std::string_view field)
{
    // For 产品编号 this gives _key_产品编号. The prefix keeps the column apart from the field it is
    // derived from.
    return QStringLiteral("_key_") + QString::fromUtf8(field.data(), qsizetype(field.size()));
}

QString valueIdColumn(std::string_view field)
{
    return QStringLiteral("_id_") + QString::fromUtf8(field.data(), qsizetype(field.size()));
}

QString dictionaryTable(const TableDef& t)
{
    return QStringLiteral("_values_") + t.qname();
}

QString keyIndexName(const TableDef& t, std::string_view f)
{
    // For example "tabkh by 客户编号". The index names contain spaces, so SQL has to quote them.
    return QStringLiteral("%1 by %2").arg(t.qname(), QString::fromUtf8(f.data(), qsizetype(f.size())));
}

QString plainIndexName(const TableDef& t, std::string_view f)
{
    // "on" marks an index on the field itself, as in "tabrkdj on 入库日期". The differing words
    // matter: 入库票号 of tabrkdj has both a sort key and a plain index, and the two names must not
    // clash.
    return QStringLiteral("%1 on %2").arg(t.qname(), QString::fromUtf8(f.data(), qsizetype(f.size())));
}

QString valueIdIndexName(const TableDef& t, std::string_view f)
{
    // For example "tabrkdj by value of 零件号", for a field that valueIdFields() returns.
    return QStringLiteral("%1 by value of %2").arg(t.qname(), QString::fromUtf8(f.data(), qsizetype(f.size())));
}

const std::vector<std::string_view>& rightFields()
{
    return kRightFields;
}

} // namespace schema
} // namespace db
