#include "database/value.h"

#include <algorithm>

#include <cstdlib>

namespace db {

std::optional<Fixed2> Fixed2::parse(QStringView input)
{
    QStringView s = input.trimmed();
    if (s.isEmpty())
        return Fixed2();
    bool negative = false;
    if (s.front() == u'-' || s.front() == u'+') {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    if (s.isEmpty())
        return std::nullopt;
    std::int64_t units = 0;
    int i = 0;
    int intDigits = 0;
    for (; i < s.size() && s[i] != u'.'; ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return std::nullopt;
        if (++intDigits > 15)
            return std::nullopt;
        units = units * 10 + (s[i].unicode() - u'0');
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    if (i < s.size()) {
        ++i; // the point
        for (; i < s.size(); ++i) {
            if (s[i] < u'0' || s[i] > u'9' || ++fracDigits > 2)
                return std::nullopt;
            frac = frac * 10 + (s[i].unicode() - u'0');
        }
        if (fracDigits == 1)
            frac *= 10;
        if (intDigits == 0 && fracDigits == 0)
            return std::nullopt;
    }
    std::int64_t cents = units * 100 + frac;
    return fromCents(negative ? -cents : cents);
}

QString Fixed2::toString() const
{
    std::int64_t a = cents_ < 0 ? -cents_ : cents_;
    QString s = QString::number(a / 100) + u'.' + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return cents_ < 0 ? u'-' + s : s;
}

QString Fixed2::toDisplayString() const
{
    std::int64_t a = cents_ < 0 ? -cents_ : cents_;
    QString whole = QString::number(a / 100);
    for (int pos = whole.size() - 3; pos > 0; pos -= 3)
        whole.insert(pos, u',');
    QString s = whole + u'.' + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return cents_ < 0 ? u'-' + s : s;
}

Fixed2 Fixed2::times(Fixed2 other) const
{
    // hundredths x hundredths = ten-thousandths; round to hundredths half away from zero.
    __int128 p = static_cast<__int128>(cents_) * other.cents_;
    __int128 q = p / 100;
    __int128 r = p % 100;
    if (r >= 50)
        ++q;
    else if (r <= -50)
        --q;
    return fromCents(static_cast<std::int64_t>(q));
}

namespace text {

int length(const QString& s)
{
    int n = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

QString left(const QString& s, int width)
{
    int n = 0;
    int i = 0;
    for (; i < s.size() && n < width; ++i, ++n) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
    }
    return s.left(i);
}

QString forStorage(const QString& s, int width)
{
    QString cut = left(s, width);
    int end = cut.size();
    while (end > 0 && cut[end - 1] == u' ')
        --end;
    cut.truncate(end);
    return cut;
}

} // namespace text

namespace date {

QString toStorage(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QDate fromStorage(const QString& s)
{
    if (s.isEmpty())
        return {};
    // Every row read carries its dates through here, and Qt's format parser costs more than the
    // rest of the row: the form the store writes is read directly, anything else by the parser.
    auto digit = [&](int i) { return s[i] >= u'0' && s[i] <= u'9' ? s[i].unicode() - u'0' : -1; };
    if (s.size() == 10 && s[4] == u'-' && s[7] == u'-') {
        const int d[] = {digit(0), digit(1), digit(2), digit(3), digit(5), digit(6), digit(8), digit(9)};
        if (std::all_of(std::begin(d), std::end(d), [](int v) { return v >= 0; })) {
            const QDate date(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3], d[4] * 10 + d[5], d[6] * 10 + d[7]);
            if (date.isValid())
                return date;
        }
    }
    return QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
}

} // namespace date

} // namespace db
