/*
 * Builds and reads the codes of the master tables, a prefix followed by a zero-filled number.
 * numberOf() accepts only that exact form, while leadingNumber() also gets a number out of a
 * looser text. next() passes the largest stored code through leadingNumber() and format() to get
 * the one after it.
 */
#include "database/mastercode.h"

#include "database/schema.h"
#include "database/store.h"

#include <vector>

namespace db::mastercode {

const Rule* of(std::string_view table)
{
    static const std::vector<Rule> rules = {
        {tables::spinfo, "产品编号", QStringLiteral("SP")},
        {tables::kh, "客户编号", QStringLiteral("KH")},
        {tables::gys, "供应商编号", QStringLiteral("GYS")},
        {tables::yginfo, "员工编号", QStringLiteral("YG")},
    };
    for (const Rule& r : rules)
        if (r.table == table)
            return &r;
    return nullptr;
}

QString format(const Rule& r, qint64 number)
{
    return r.prefix + QStringLiteral("%1").arg(number, kDigits, 10, QLatin1Char('0'));
}

std::optional<qint64> numberOf(const Rule& r, const QString& code)
{
    if (code.size() != r.prefix.size() + kDigits || !code.startsWith(r.prefix))
        return std::nullopt;
    qint64 n = 0;
    for (QChar c : QStringView(code).mid(r.prefix.size())) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// The prefix is skipped by its length and not compared. Reading stops at the first other
// character: SP00012A gives 12, and no digits give 0. More than kDigits digits give nullopt, and
// next() then draws nothing.
std::optional<qint64> leadingNumber(const Rule& r, const QString& greatest)
{
    qint64 n = 0;
    int digits = 0;
    for (QChar c : greatest.mid(r.prefix.size()).trimmed()) {
        if (c < u'0' || c > u'9')
            break;
        if (++digits > kDigits)
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

std::optional<QString> next(Store& store, const Rule& r)
{
    const QString greatest = store.largestText(r.table, r.field);
    if (greatest.isEmpty())
        return format(r, 1);
    const std::optional<qint64> n = leadingNumber(r, greatest);
    if (!n || *n + 1 > kLargest)
        return std::nullopt;
    return format(r, *n + 1);
}

} // namespace db::mastercode
