#include "form/operatorrights.h"

#include "database/row.h"

namespace form::rights {

namespace {

// Flags 1 to 4 are the daily business, 5 to 17 the enquiries, reports and master data, 18 to 21
// the administration.
constexpr int kDaily = 4;
constexpr int kDailyAndData = 17;

Flags firstOn(int n)
{
    Flags f{};
    for (int i = 0; i < n; ++i)
        f[size_t(i)] = true;
    return f;
}

} // namespace

std::optional<Flags> fixedBy(const QString& level)
{
    const QString t = level.trimmed();
    if (t == u"2")
        return firstOn(kDailyAndData);
    if (t == u"3")
        return firstOn(kDaily);
    return std::nullopt;
}

std::optional<Flags> forNewOperator(const QString& level)
{
    if (level.trimmed() == u"4")
        return Flags{};
    return fixedBy(level);
}

bool isAdministrator(const db::Row& operatorRow)
{
    return operatorRow.text("权限级别").trimmed() == u"1";
}

} // namespace form::rights
