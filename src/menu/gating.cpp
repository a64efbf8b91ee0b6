/*
 * Answers which menu entries can be chosen, from two constant tables (groups and entries) and the
 * login values the caller passes in. isEnabled looks the command up, asks the gate of its group
 * and then commandEnabled, which tests the command's own gate; a NoneOf gate goes back through
 * isEnabled for the commands it follows. The tables are built on first use and no result is
 * cached, so callers ask again when the login values change.
 */
#include "menu/gating.h"

#include "database/schema.h"

#include <algorithm>

namespace menu {

namespace {

// The record screens whose tables the import fills: it may fill a table whose screen may be opened.
const std::pair<const char16_t*, std::string_view> kImportScreens[] = {
    {u"spmanage", db::tables::spinfo}, {u"ygmanage", db::tables::yginfo},
    {u"khmanage", db::tables::kh},     {u"gysmanage", db::tables::gys}};

// Tells whether a gate blocks, so callers negate it. Level 4 is exempt from the two "NotFour"
// gates: under AboveTwoNotFour levels 3 and 5 are greyed while 1, 2 and 4 are not. The flag is
// read by AboveFourOrFlag and FlagOnly alone.
bool greyed(Gate gate, app::Right flag, const app::LoginValues& v)
{
    switch (gate) {
    case Gate::Never:
        return false;
    case Gate::AboveTwoNotFour:
        return v.purview > 2 && v.purview != 4;
    case Gate::AboveOneNotFour:
        return v.purview > 1 && v.purview != 4;
    case Gate::AboveFourOrFlag:
        // Level and flag both have to allow it: level 4 with the flag passes, level 5 is greyed
        // even with it.
        return v.purview > 4 || !v.flag(flag);
    case Gate::FlagOnly:
        return !v.flag(flag);
    case Gate::NoneOf:
        return false; // told by the commands it follows (commandEnabled)
    }
    // A value outside the enumeration ends here and is greyed rather than offered.
    return true;
}

Entry command(Group g, const char16_t* prompt, const char16_t* form, Gate gate = Gate::Never,
              app::Right flag = app::Right::pckdj)
{
    Entry e;
    e.group = g;
    e.prompt = QString::fromUtf16(prompt);
    e.command = QString::fromUtf16(form);
    e.gate = gate;
    e.flag = flag;
    return e;
}

Entry separator(Group g)
{
    Entry e;
    e.group = g;
    e.separator = true;
    return e;
}

} // namespace

const std::vector<GroupDef>& groups()
{
    static const std::vector<GroupDef> g = {
        {Group::Daily, QStringLiteral("日常业务(&G)"), QStringLiteral("daily"), Gate::Never},
        {Group::Stock, QStringLiteral("库存管理(&K)"), QStringLiteral("stock"), Gate::AboveTwoNotFour},
        {Group::Query, QStringLiteral("查询统计(&Q)"), QStringLiteral("query"), Gate::AboveTwoNotFour},
        {Group::Reports, QStringLiteral("报表管理(&R)"), QStringLiteral("reports"), Gate::AboveTwoNotFour},
        {Group::Basic, QStringLiteral("基础信息管理(&B)"), QStringLiteral("basic"), Gate::AboveTwoNotFour},
        {Group::System, QStringLiteral("系统管理(&S)"), QStringLiteral("system"), Gate::AboveOneNotFour},
        {Group::Help, QStringLiteral("帮助(&H)"), QStringLiteral("help"), Gate::Never},
    };
    return g;
}

// The order within a group is the order on the menu, because install walks this list once per
// group and keeps the matching entries.
const std::vector<Entry>& entries()
{
    using app::Right;
    constexpr Gate F = Gate::AboveFourOrFlag;
    static const std::vector<Entry> e = [] {
        std::vector<Entry> v = {
            command(Group::Daily, u"销售（出库）登记(&O)", u"chukudj", F, Right::pckdj),
            command(Group::Daily, u"进货（入库）登记(&I)", u"rukudj", F, Right::prkdj),
            separator(Group::Daily),
            command(Group::Daily, u"销售（出库）退货(&T)", u"chukuth", F, Right::pckth),
            command(Group::Daily, u"进货（入库）退货(&H)", u"rukuth", F, Right::prkth),
            separator(Group::Daily),
            command(Group::Daily, u"退出(&X)", u"myquit"),

            command(Group::Stock, u"库存查询", u"kcquery", Gate::FlagOnly, Right::pkccx),
            separator(Group::Stock),
            command(Group::Stock, u"库存盘点", u"kcpandian", Gate::FlagOnly, Right::pkcpd),

            command(Group::Query, u"销售（出库）查询", u"chukuquery", F, Right::pckcx),
            command(Group::Query, u"进货（入库）查询", u"rukuquery", F, Right::prkcx),
            separator(Group::Query),
            command(Group::Query, u"销售（出库）退货查询", u"ckthquery", F, Right::pckthcx),
            command(Group::Query, u"进货（入库）退货查询", u"rkthquery", F, Right::prkthcx),

            command(Group::Reports, u"销售（出库）报表", u"chukureports", F, Right::pckbb),
            command(Group::Reports, u"进货（入库）报表", u"rukureports", F, Right::prkbb),
            separator(Group::Reports),
            command(Group::Reports, u"库存报表", u"kcreports", F, Right::pkcbb),
            // Our own: labels with barcodes for goods and storage locations, a right of whoever
            // keeps the goods catalogue.
            separator(Group::Reports),
            command(Group::Reports, u"商品标签打印", u"labelprint", F, Right::pspinfo),

            // The company information has no flag of its own: it follows the goods catalogue.
            command(Group::Basic, u"设置本单位信息", u"设置本单位信息", F, Right::pspinfo),
            separator(Group::Basic),
            command(Group::Basic, u"商品信息", u"spmanage", F, Right::pspinfo),
            separator(Group::Basic),
            command(Group::Basic, u"员工信息", u"ygmanage", F, Right::pyginfo),
            separator(Group::Basic),
            command(Group::Basic, u"客户信息", u"khmanage", F, Right::pkhinfo),
            separator(Group::Basic),
            command(Group::Basic, u"供应商信息", u"gysmanage", F, Right::pgysinfo),
            // Our own: importing goods, customers, suppliers or employees from a spreadsheet,
            // into the tables whose screens the operator may open.
            separator(Group::Basic),
            command(Group::Basic, u"导入数据...", u"importdata", Gate::NoneOf),

            command(Group::System, u"操作员管理", u"modifypassword", F, Right::pczygl),
            command(Group::System, u"权限管理", u"fpurview", F, Right::pqxgl),
            separator(Group::System),
            command(Group::System, u"数据备份", u"databasebak", F, Right::psjbf),
            command(Group::System, u"数据恢复", u"databasebackup", F, Right::psjhf),
            // Our own: the books check, a right of whoever may back the data up.
            separator(Group::System),
            command(Group::System, u"账目核对", u"bookscheck", F, Right::psjbf),

            command(Group::Help, u"帮助", u"help"),
            separator(Group::Help),
            command(Group::Help, u"关于本软件...", u"about"),
        };
        for (Entry& x : v) {
            if (x.command == kQuit)
                x.shortcutText = QStringLiteral("ALT+F4");
            // Taken from kImportScreens so that this gate and importableTables follow the same
            // screens. With anyOf left empty the command would stay greyed for everyone, as any_of
            // over nothing is false.
            if (x.command == u"importdata")
                for (const auto& [screen, table] : kImportScreens)
                    x.anyOf.push_back(QString::fromUtf16(screen));
        }
        return v;
    }();
    return e;
}

std::vector<QString> commands()
{
    std::vector<QString> out;
    for (const Entry& e : entries())
        if (!e.separator)
            out.push_back(e.command);
    return out;
}

// Returns a copy of the first match, or nullopt for an unknown name. Skipping separators keeps an
// empty name from matching one.
std::optional<Entry> find(const QString& cmd)
{
    for (const Entry& e : entries())
        if (!e.separator && e.command == cmd)
            return e;
    return std::nullopt;
}

// The right passed to greyed is a filler, as no group in the table has a gate that reads a flag;
// one that did would be tested against pckdj. A group not in the table counts as disabled.
bool groupEnabled(Group g, const app::LoginValues& v)
{
    for (const GroupDef& d : groups())
        if (d.group == g)
            return !greyed(d.gate, app::Right::pckdj, v);
    return false;
}

bool commandEnabled(const QString& cmd, const app::LoginValues& v)
{
    const auto e = find(cmd);
    // Going through isEnabled makes the followed commands' groups count too. The recursion ends
    // because the four screens have flag gates; a command listed in its own anyOf would recurse
    // without end.
    if (e && e->gate == Gate::NoneOf)
        return std::any_of(e->anyOf.begin(), e->anyOf.end(), [&](const QString& c) { return isEnabled(c, v); });
    return e && !greyed(e->gate, e->flag, v);
}

// Both conditions matter: at level 3 with the pspinfo flag, spmanage passes its own gate (3 is not
// above 4) but the Basic group is greyed (3 is above 2 and not 4), so the result is false. At
// level 4 both pass. An unknown command gives false.
bool isEnabled(const QString& cmd, const app::LoginValues& v)
{
    const auto e = find(cmd);
    return e && groupEnabled(e->group, v) && commandEnabled(cmd, v);
}

// Keeps the order of kImportScreens. The result is empty exactly when importdata is greyed, since
// both ask isEnabled about the same four screens.
std::vector<std::string_view> importableTables(const app::LoginValues& v)
{
    std::vector<std::string_view> out;
    for (const auto& [command, table] : kImportScreens)
        if (isEnabled(QString::fromUtf16(command), v))
            out.push_back(table);
    return out;
}

} // namespace menu
