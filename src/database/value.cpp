/*
 * Carries out exact two-decimal arithmetic on a 64-bit count of hundredths and converts numbers,
 * texts and dates between their in-memory and written forms. Sums, differences and products that
 * do not fit end in one shared throw, while unreadable input is reported through the return value:
 * nullopt for a number, an invalid QDate for a date. Dates take a direct route for the plain
 * ten-character form and fall back on Qt for the rest. No function keeps state between calls.
 */
#include "database/value.h"

#include "database/error.h"

#include <algorithm>

#include <cstdlib>

namespace db {

namespace {

[[noreturn]] void overflow()
{
    // The message tells the user that no data changed, which holds only while the calculation runs
    // before any write or inside one that is rolled back.
    throw Error(Error::Kind::Overflow, QStringLiteral("计算结果超出了数值的范围，未能完成，数据没有改动。"));
}

} // namespace

Fixed2 Fixed2::fromUnits(std::int64_t units)
{
    std::int64_t cents = 0;
    if (__builtin_mul_overflow(units, std::int64_t(100), &cents))
        overflow();
    return fromCents(cents);
}

Fixed2 Fixed2::operator+(Fixed2 o) const
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(cents_, o.cents_, &sum))
        overflow();
    return fromCents(sum);
}

Fixed2 Fixed2::operator-(Fixed2 o) const
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(cents_, o.cents_, &difference))
        overflow();
    return fromCents(difference);
}

Fixed2 Fixed2::operator-() const
{
    // Going through the checked subtraction makes the most negative count throw, as it has no
    // positive counterpart in 64 bits.
    return Fixed2() - *this;
}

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
        // Leading zeros count towards the limit too. The limit also keeps the sums below from
        // overflowing: 15 digits and two decimals stay under 10^17.
        if (++intDigits > kFieldDigits)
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
        // A single decimal means tenths: "3.5" gives units 3 and frac 5, made 50, so 350
        // hundredths.
        if (fracDigits == 1)
            frac *= 10;
        // A lone "." is refused, but "12." and ".25" pass.
        if (intDigits == 0 && fracDigits == 0)
            return std::nullopt;
    }
    std::int64_t cents = units * 100 + frac;
    return fromCents(negative ? -cents : cents);
}

QString Fixed2::toString() const
{
    // The sign is set aside and put back at the end, since -5 / 100 is 0 and "-0.05" would lose
    // its minus.
    std::int64_t a = cents_ < 0 ? -cents_ : cents_;
    QString s = QString::number(a / 100) + u'.' + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return cents_ < 0 ? u'-' + s : s;
}

QString Fixed2::toDisplayString() const
{
    std::int64_t a = cents_ < 0 ? -cents_ : cents_;
    QString whole = QString::number(a / 100);
    // Working from the right keeps the remaining positions valid after each insertion: "1234567"
    // becomes "1234,567", then "1,234,567".
    for (int pos = whole.size() - 3; pos > 0; pos -= 3)
        whole.insert(pos, u',');
    QString s = whole + u'.' + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return cents_ < 0 ? u'-' + s : s;
}

Fixed2 Fixed2::times(Fixed2 other) const
{
    // hundredths x hundredths = ten-thousandths; round to hundredths half away from zero.
    __int128 p = static_cast<__int128>(cents_) * other.cents_;
    // Division truncates towards zero and the remainder takes the sign of p, hence the two
    // rounding branches: 0.05 x 0.10 gives p = 50, q = 0, r = 50, so 0.01; with one factor
    // negative it gives -0.01.
    __int128 q = p / 100;
    __int128 r = p % 100;
    if (r >= 50)
        ++q;
    else if (r <= -50)
        --q;
    if (q > INT64_MAX || q < INT64_MIN)
        overflow();
    return fromCents(static_cast<std::int64_t>(q));
}

namespace text {

int length(const QString& s)
{
    int n = 0;
    for (int i = 0; i < s.size(); ++i) {
        // A surrogate pair counts as one character; an unpaired half counts as one by itself.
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
    // Here i counts UTF-16 units and n characters, so i may exceed width.
    return s.left(i);
}

QString forStorage(const QString& s, int width)
{
    // Cutting comes before trimming because the cut can expose blanks: "ab  cd" at width 4 becomes
    // "ab  ", then "ab".
    QString out = rtrimBlanks(left(s, width));
    // A NUL (a CSV file can carry one) ends a text for much that reads the files, and a server's
    // texts cannot hold it: both engines store the replacement character in its place.
    if (out.contains(QChar(u'\0')))
        out.replace(QChar(u'\0'), QChar(0xFFFD));
    return out;
}

} // namespace text

namespace date {

QString toStorage(const QDate& d)
{
    // Every row written carries its dates through here: built directly, not by Qt's formatter.
    if (!d.isValid())
        return QString();
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    char16_t out[10];
    // Fills the digits from the right, so short values get leading zeros: month 3 is written as
    // "03".
    auto put = [&](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, year, 4);
    out[4] = u'-';
    put(5, month, 2);
    out[7] = u'-';
    put(8, day, 2);
    return QString(reinterpret_cast<const QChar*>(out), 10);
}

namespace {

// Every row read carries its dates through here, and Qt's format parser costs more than the rest
// of the row: the form the store writes is read directly, anything else goes to the parser.
template <class At>
QDate storedForm(int n, At at)
{
    if (n != 10 || at(4) != '-' || at(7) != '-')
        return {};
    int d[8];
    const int place[] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (int i = 0; i < 8; ++i) {
        // A character below '0' gives a negative difference, so both bounds are needed to reject
        // non-digits.
        d[i] = int(at(place[i])) - '0';
        if (d[i] < 0 || d[i] > 9)
            return {};
    }
    // An impossible day such as 2023-02-30 yields an invalid QDate, which the callers treat like
    // an unrecognised form.
    return QDate(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3], d[4] * 10 + d[5], d[6] * 10 + d[7]);
}

} // namespace

QDate fromStorage(const QString& s)
{
    if (s.isEmpty())
        return {};
    if (QDate d = storedForm(int(s.size()), [&](int i) { return s[i].unicode(); }); d.isValid())
        return d;
    return QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
}

QDate fromStorage(const char* p, int n)
{
    // Besides the empty date, this stops a negative size, which fromUtf8 would take as a request
    // to read up to a NUL.
    if (n <= 0)
        return {};
    if (QDate d = storedForm(n, [&](int i) { return char16_t(static_cast<unsigned char>(p[i])); }); d.isValid())
        return d;
    return QDate::fromString(QString::fromUtf8(p, n), QStringLiteral("yyyy-MM-dd"));
}

} // namespace date

} // namespace db
