/*
 * Matches sheet columns to table fields, judges the rows against the stored records, and then
 * writes those that passed. guessMapping() compares cleaned-up column names, and a mapping of that
 * form goes to dryRun(), which reads each row alone, then looks for codes that occur twice, and
 * last settles each row's outcome. Reasons gather in a row along the way, and a row that has any
 * ends up refused. write() takes the finished plan, looks each record up once more and stores the
 * additions and changes in one transaction.
 */
#include "database/importer.h"

#include "database/condition.h"
#include "database/error.h"
#include "database/store.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace db::import {

namespace {

// The other names a spreadsheet commonly gives a field. The code field of every table also goes
// by the names under "编号".
const std::map<std::string_view, QStringList>& otherNames()
{
    // A name may stand under several fields, as “名称” does, because only the lists of the imported
    // table's own fields are consulted. Within a list the earlier name is tried first and wins
    // when the sheet has columns for several.
    static const std::map<std::string_view, QStringList> names = {
        {"编号", {QStringLiteral("编号"), QStringLiteral("代码"), QStringLiteral("编码")}},
        {"产品编号", {QStringLiteral("商品编号"), QStringLiteral("产品代码"), QStringLiteral("商品代码")}},
        {"零件号", {QStringLiteral("零件编号"), QStringLiteral("配件号"), QStringLiteral("图号")}},
        {"产品名称", {QStringLiteral("名称"), QStringLiteral("商品名称"), QStringLiteral("品名"), QStringLiteral("配件名称")}},
        {"单位", {QStringLiteral("计量单位")}},
        {"车型", {QStringLiteral("适用车型")}},
        {"货位", {QStringLiteral("库位"), QStringLiteral("仓位")}},
        {"进价", {QStringLiteral("进货价"), QStringLiteral("采购价")}},
        {"批发价", {QStringLiteral("批发价格")}},
        {"零售价", {QStringLiteral("零售价格"), QStringLiteral("售价")}},
        {"商品说明", {QStringLiteral("说明"), QStringLiteral("描述")}},
        {"供货信息", {QStringLiteral("供货")}},
        {"客户全称", {QStringLiteral("全称"), QStringLiteral("名称"), QStringLiteral("客户名称")}},
        {"供应商全称", {QStringLiteral("全称"), QStringLiteral("名称"), QStringLiteral("供应商名称")}},
        {"所属地区", {QStringLiteral("地区")}},
        {"邮政编码", {QStringLiteral("邮编")}},
        {"电话", {QStringLiteral("电话号码")}},
        {"传真", {QStringLiteral("传真号码")}},
        {"开户银行", {QStringLiteral("开户行"), QStringLiteral("银行")}},
        {"银行帐号", {QStringLiteral("银行账号"), QStringLiteral("帐号"), QStringLiteral("账号")}},
        {"纳税人登记", {QStringLiteral("税号"), QStringLiteral("纳税人识别号")}},
        {"邮箱网址", {QStringLiteral("邮箱"), QStringLiteral("电子邮件"), QStringLiteral("网址"), QStringLiteral("email"),
                      QStringLiteral("e-mail")}},
        {"员工编号", {QStringLiteral("工号")}},
        {"员工姓名", {QStringLiteral("姓名")}},
        {"员工性别", {QStringLiteral("性别")}},
        {"员工类别", {QStringLiteral("类别")}},
        {"职务", {QStringLiteral("职位")}},
        {"聘用日期", {QStringLiteral("入职日期")}},
        {"薪金", {QStringLiteral("工资"), QStringLiteral("薪水")}},
    };
    return names;
}

// A column name as it is compared: without blanks, a closing colon or star, or a note in brackets
// ("进价（元）"), in lower case.
QString normalized(const QString& name)
{
    // The two kinds of bracket may be mixed in a pair. The note is removed before the closing
    // marks, so that a mark in front of it is then at the end: “进价*（元）” becomes “进价*” and at last
    // “进价”.
    static const QRegularExpression note(QStringLiteral("[（(][^）)]*[）)]"));
    QString s = name;
    s.remove(note);
    s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
    while (!s.isEmpty() && (s.endsWith(u'：') || s.endsWith(u':') || s.endsWith(u'*')))
        s.chop(1);
    return s.toLower();
}

QString quotedName(std::string_view field)
{
    return QStringLiteral("“%1”").arg(QString::fromUtf8(field.data(), qsizetype(field.size())));
}

// A number as a spreadsheet may show it: digits grouped by commas are taken without them.
QString ungrouped(const QString& s)
{
    // Only full groups of three digits count as grouping: “1,234.50” becomes “1234.50”, while
    // “12,34” keeps its comma and is not silently turned into 1234.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    if (s.contains(u',') && grouped.match(s).hasMatch())
        return QString(s).remove(u',');
    return s;
}

std::optional<QDate> readDate(const QString& s, const Options& o)
{
    // The whole cell must match, so one with a time after the day is left to typedDate. The
    // separators are not tied to each other: “2024年3-5” reads as 5 March 2024 too.
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?$"));
    if (const auto m = yearFirst.match(s); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // A cell of this form that names no real day, such as 2023-02-30, ends here as no date;
        // typedDate is not asked for a second reading of it.
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    if (o.typedDate)
        if (auto d = o.typedDate(s); d && d->isValid())
            return d;
    return std::nullopt;
}

// The cell of a row, trimmed ("" past the row's end).
QString cellOf(const QStringList& row, int column)
{
    // A row may hold fewer cells than the header, so the column is tested against this row's own
    // size.
    return column >= 0 && column < row.size() ? row[column].trimmed() : QString();
}

bool blankRow(const QStringList& row)
{
    // Also true of a row with no cells at all.
    return std::all_of(row.begin(), row.end(), [](const QString& c) { return c.trimmed().isEmpty(); });
}

// Whether two values are the same as stored.
bool sameStored(const FieldDef& f, const Value& a, const Value& b)
{
    // Texts are compared in the form storage gives them at the field's width, so a difference that
    // would be lost on saving does not make a row count as changed.
    if (f.kind == Kind::Text)
        return text::forStorage(std::get<QString>(a), f.width) == text::forStorage(std::get<QString>(b), f.width);
    return a == b;
}

} // namespace

const std::vector<Target>& targets()
{
    // The code pointers lead into the static list inside mastercode::of(), which is never altered,
    // so they stay good for the whole run. This list is static for the same reason: a Plan keeps a
    // pointer to its Target.
    static const std::vector<Target> all = {
        {tables::spinfo, mastercode::of(tables::spinfo), QStringLiteral("商品信息"), {}},
        {tables::yginfo, mastercode::of(tables::yginfo), QStringLiteral("员工信息"), {"备注"}},
        {tables::kh, mastercode::of(tables::kh), QStringLiteral("客户信息"), {}},
        {tables::gys, mastercode::of(tables::gys), QStringLiteral("供应商信息"), {}},
    };
    return all;
}

const Target* targetOf(std::string_view table)
{
    for (const Target& t : targets())
        if (t.table == table)
            return &t;
    return nullptr;
}

QString columnName(const QStringList& header, int column)
{
    // The column counts from 0 and must not be negative; the name made up for it counts from 1, so
    // column 2 without a name becomes “第3列”.
    const QString name = column < header.size() ? header[column].trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("第%1列").arg(column + 1) : name;
}

Mapping guessMapping(const Target& target, const QStringList& header)
{
    const TableDef& t = schema::table(target.table);
    const int fields = t.shownFields();
    Mapping m(size_t(fields), -1);
    std::vector<bool> used(size_t(header.size()), false);
    QStringList names;
    for (const QString& h : header)
        names << normalized(h);
    // Gives the field the leftmost free column of that name. A field that already has a column
    // keeps it, so the order of the calls below decides which name wins.
    auto take = [&](int field, const QString& name) {
        if (m[size_t(field)] >= 0 || name.isEmpty())
            return;
        for (int c = 0; c < names.size(); ++c)
            if (!used[size_t(c)] && names[c] == name) {
                m[size_t(field)] = c;
                used[size_t(c)] = true;
                return;
            }
    };
    // The fields' own names first, so that a column named as the field is never taken by another
    // field's other name.
    for (int f = 0; f < fields; ++f)
        take(f, normalized(t.fields[size_t(f)].qname()));
    // With the header “编号, 名称” on the goods table, neither is a field's own name. Here 产品编号 finds
    // nothing under its own list and takes “编号” through the general code names, and 产品名称 takes
    // “名称”.
    for (int f = 0; f < fields; ++f) {
        const std::string_view name = t.fields[size_t(f)].name;
        if (auto it = otherNames().find(name); it != otherNames().end())
            for (const QString& other : it->second)
                take(f, normalized(other));
        if (name == target.code->field)
            for (const QString& other : otherNames().at("编号"))
                take(f, normalized(other));
    }
    return m;
}

int Plan::count(Outcome o) const
{
    return int(std::count_if(rows.begin(), rows.end(), [o](const RowPlan& r) { return r.outcome == o; }));
}

std::optional<Plan> dryRun(Store& store, const Target& target, const spreadsheet::Sheet& sheet, const Mapping& mapping,
                           const Options& options, const Progress& progress)
{
    const TableDef& t = schema::table(target.table);
    const mastercode::Rule& rule = *target.code;
    const int codeIndex = t.indexOf(rule.field);
    const int fields = t.shownFields();
    Plan plan;
    plan.target = &target;
    // Both passes count one step a row and the end counts one more. For 2,000 rows the total is
    // 4,001: the first pass reports from 0, the second from 2,000, and only the last report
    // reaches 1.
    const double total = double(sheet.rows.size()) * 2 + 1;
    auto report = [&](double done) { return !progress || progress(done / total); };

    // Each row on its own: the values read as their fields' kinds, and what is wrong with them.
    std::vector<std::vector<bool>> given; // per row: which fields the file gives
    // Blank rows get no entry, so from here on an index into plan.rows is not an index into
    // sheet.rows. given is filled in step with plan.rows and shares its index.
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        const QStringList& cells = sheet.rows[i];
        if (blankRow(cells))
            continue;
        if ((i % 1024) == 0 && !report(double(i)))
            return std::nullopt;
        RowPlan rp;
        // Without a recorded number the row is counted from below a header in row 1: the first
        // one, i = 0, is row 2.
        rp.rowNumber = i < sheet.rowNumbers.size() ? sheet.rowNumbers[i] : int(i) + 2;
        rp.row = Row(t);
        std::vector<bool> has(size_t(fields), false);
        for (int f = 0; f < fields && f < int(mapping.size()); ++f) {
            const int column = mapping[size_t(f)];
            if (column < 0)
                continue;
            // Set for an empty cell too: a mapped column with an empty text or date cell blanks
            // the stored value, while an unmapped column leaves it alone.
            has[size_t(f)] = true;
            const FieldDef& def = t.fields[size_t(f)];
            QString cell = cellOf(cells, column);
            if (f == codeIndex) {
                rp.code = cell;
                // An empty code is no error yet; whether one can be drawn is settled in the last
                // pass, when the greatest number is known.
                if (!cell.isEmpty() && !mastercode::numberOf(rule, cell))
                    rp.reasons << QStringLiteral("编号“%1”不合规则：应为“%2”加五位数字").arg(cell, rule.prefix);
                rp.row.setAt(f, cell);
                continue;
            }
            switch (def.kind) {
            case Kind::Text: {
                const bool multi = std::find(target.multiLine.begin(), target.multiLine.end(), def.name) != target.multiLine.end();
                // CR LF is reduced first; otherwise it would turn into two line breaks, and into
                // two blanks in a field of one line.
                cell.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
                if (!multi)
                    cell = cell.replace(u'\n', u' ').trimmed(); // a box of one line holds no line break
                const int length = text::length(cell);
                if (length > def.width) {
                    if (options.longText == LongText::Cut) {
                        // Trimmed again because the cut can fall just after a blank. The note uses
                        // the length from before the cut: 13 characters in a field of 10 report 3
                        // cut off.
                        cell = text::left(cell, def.width).trimmed();
                        rp.notes << QStringLiteral("%1长于%2个字，已截去后面的%3个字").arg(quotedName(def.name)).arg(def.width).arg(length - def.width);
                    } else {
                        rp.reasons << QStringLiteral("%1长于%2个字（有%3个字）").arg(quotedName(def.name)).arg(def.width).arg(length);
                    }
                }
                rp.row.setAt(f, cell);
                break;
            }
            case Kind::Number: {
                const std::optional<Fixed2> n = Fixed2::parse(ungrouped(cell));
                if (!n)
                    rp.reasons << QStringLiteral("%1不是数字（最多两位小数）：“%2”").arg(quotedName(def.name), cell);
                else if (!n->fitsMask())
                    rp.reasons << QStringLiteral("%1超出“999999.99”的范围：%2").arg(quotedName(def.name), cell);
                else
                    rp.row.setAt(f, *n);
                break;
            }
            case Kind::Date: {
                // An empty date is accepted, and the field keeps what a new Row holds.
                if (cell.isEmpty())
                    break;
                if (const std::optional<QDate> d = readDate(cell, options))
                    rp.row.setAt(f, *d);
                else
                    rp.reasons << QStringLiteral("%1不是有效的日期：“%2”").arg(quotedName(def.name), cell);
                break;
            }
            case Kind::Logical:
                break; // the four tables have none
            }
        }
        // Refused until found sound below.
        rp.outcome = Outcome::Refuse;
        plan.rows.push_back(std::move(rp));
        given.push_back(std::move(has));
    }

    // A code given twice in the file: which of the rows is right, nobody can tell.
    QHash<QString, std::vector<size_t>> byCode;
    for (size_t i = 0; i < plan.rows.size(); ++i)
        if (!plan.rows[i].code.isEmpty())
            byCode[plan.rows[i].code].push_back(i);
    // A largest code with too many digits gives no number; kLargest then stands in, so that no
    // code is drawn at all rather than one that might collide.
    qint64 greatest = mastercode::leadingNumber(rule, store.largestText(rule.table, rule.field)).value_or(mastercode::kLargest);
    for (auto it = byCode.begin(); it != byCode.end(); ++it) {
        // Codes in the file raise the mark even when their rows are refused, so a drawn code
        // cannot equal one of them. With SP00120 greatest in the table and SP00125 in the file,
        // the first one drawn is SP00126.
        if (auto n = mastercode::numberOf(rule, it.key()))
            greatest = std::max(greatest, *n);
        if (it.value().size() < 2)
            continue;
        QStringList where;
        for (size_t i : it.value())
            where << QString::number(plan.rows[i].rowNumber);
        // All the rows sharing the code are refused, the first included, and each lists the row
        // numbers of the whole group.
        for (size_t i : it.value())
            plan.rows[i].reasons << QStringLiteral("编号“%1”在文件中出现了%2次（第%3行）")
                                        .arg(it.key())
                                        .arg(it.value().size())
                                        .arg(where.join(QStringLiteral("、")));
    }

    // Rows with a code: added, or compared with the stored record of that code. Rows without one:
    // the codes after the greatest in the table and in the file, in file order.
    auto refusing = [](const RowPlan& rp) { return !rp.reasons.isEmpty(); };
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        if ((i % 1024) == 0 && !report(double(sheet.rows.size() + i)))
            return std::nullopt;
        RowPlan& rp = plan.rows[i];
        if (rp.code.isEmpty()) {
            // A row already refused for its values passes through without drawing, so it uses up
            // no number.
            if (!options.drawCodes)
                rp.reasons << QStringLiteral("编号是空的");
            else if (!refusing(rp) && greatest >= mastercode::kLargest)
                rp.reasons << QStringLiteral("编号已用到%1，无法再编号").arg(mastercode::format(rule, mastercode::kLargest));
            if (refusing(rp))
                continue;
            rp.code = mastercode::format(rule, ++greatest);
            rp.codeDrawn = true;
            rp.row.setAt(codeIndex, rp.code);
            // The greatest code was found by text order, which need not reveal every code in use,
            // so the drawn one is looked up as well. If it is taken, the row is refused and its
            // number stays used; the next row tries the one after.
            if (store.findFirst(rule.table, Condition::exact(rule.field, rp.code))) {
                rp.reasons << QStringLiteral("自动编号%1已被占用").arg(rp.code);
                continue;
            }
            rp.outcome = Outcome::Add;
            continue;
        }
        if (refusing(rp))
            continue;
        std::optional<Row> stored = store.findFirst(rule.table, Condition::exact(rule.field, rp.code));
        if (!stored) {
            rp.outcome = Outcome::Add;
            continue;
        }
        // The stored record, with the values the file gives.
        Row merged = *stored;
        // Values are written into a copy of the stored record, so fields the file does not give
        // keep their contents. The code is skipped, as the record was found by it.
        for (int f = 0; f < fields; ++f) {
            if (!given[i][size_t(f)] || f == codeIndex)
                continue;
            if (!sameStored(t.fields[size_t(f)], stored->at(f), rp.row.at(f)))
                rp.changed.push_back(f);
            merged.setAt(f, rp.row.at(f));
        }
        rp.outcome = rp.changed.empty() ? Outcome::Same : Outcome::Change;
        // The comparison above needs both the stored record and the file's values, so they are
        // replaced only now. before keeps the rowid and values that write() checks against.
        rp.before = std::move(*stored);
        rp.row = std::move(merged);
        rp.row.setRowid(rp.before.rowid());
    }
    if (!report(total))
        return std::nullopt;
    return plan;
}

std::optional<Written> write(Store& store, const Plan& plan, const Progress& progress)
{
    const mastercode::Rule& rule = *plan.target->code;
    Written done;
    const auto changedSince = [] {
        return Error(Error::Kind::Other, QStringLiteral("预览之后，表中的数据已被改动（也许是另一个窗口或另一台电脑）。"
                                                       "数据没有导入，请重新预览。"));
    };
    // Opened before the first lookup, so that the checks and the writes they allow belong to one
    // transaction. Leaving without commit(), by a return or a throw, undoes the rows already
    // written.
    Transaction tx(store);
    const double total = double(plan.rows.size()) + 1;
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        if ((i % 512) == 0 && progress && !progress(double(i) / total))
            return std::nullopt; // the transaction rolls back
        const RowPlan& rp = plan.rows[i];
        if (rp.outcome != Outcome::Add && rp.outcome != Outcome::Change)
            continue;
        const std::optional<Row> now = store.findFirst(rule.table, Condition::exact(rule.field, rp.code));
        if (rp.outcome == Outcome::Add) {
            if (now)
                throw changedSince();
            store.insert(rp.row);
            ++done.added;
        } else {
            // The rowid is compared as well as the values, so a record deleted and entered again
            // under the same code is noticed when its rowid differs.
            if (!now || now->rowid() != rp.before.rowid() || now->values() != rp.before.values())
                throw changedSince();
            store.replace(rp.before.rowid(), rp.row);
            ++done.changed;
        }
    }
    // The last chance to cancel, asked before the commit because nothing can be taken back after
    // it.
    if (progress && !progress(1.0))
        return std::nullopt;
    tx.commit();
    return done;
}

} // namespace db::import
