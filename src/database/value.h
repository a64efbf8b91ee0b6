#pragma once
// The four kinds of field value: text, exact two-decimal numbers, dates (or the
// empty date) and logicals.

#include <QDate>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace db {

// An exact fixed-point number with two decimals, held as a count of hundredths.
// Money and quantities never pass through binary floating point.
//
// Two limits hold for these numbers. A number field stores up to kFieldDigits integer digits and
// two decimals (what parse() takes); the store refuses to write a number past that. The entry
// boxes show at most kMaskDigits integer digits and two decimals, no sign (the mask
// "999999.99"). Arithmetic whose result a 64-bit count cannot hold throws Error Overflow rather
// than wrapping round.
class Fixed2 {
public:
    static constexpr int kFieldDigits = 15;
    static constexpr std::int64_t kFieldMaxCents = 99'999'999'999'999'999; // 999999999999999.99
    static constexpr int kMaskDigits = 6;
    static constexpr std::int64_t kMaskMaxCents = 99'999'999; // 999999.99

    constexpr Fixed2() = default;
    static constexpr Fixed2 fromCents(std::int64_t cents) { Fixed2 f; f.cents_ = cents; return f; }
    // Throws Error Overflow past the 64-bit count.
    static Fixed2 fromUnits(std::int64_t units);
    // The largest number a field stores, and the largest an entry box shows.
    static constexpr Fixed2 fieldMax() { return fromCents(kFieldMaxCents); }
    static constexpr Fixed2 maskMax() { return fromCents(kMaskMaxCents); }

    // Accepts an optional sign, digits, and at most two decimals ("12", "-3.5", ".25", "0.00"),
    // at most kFieldDigits digits before the point. Blanks around the text are ignored; an empty
    // text is 0. Anything else gives nullopt.
    static std::optional<Fixed2> parse(QStringView text);

    constexpr std::int64_t cents() const { return cents_; }
    constexpr bool isZero() const { return cents_ == 0; }
    // Whether a number field can store it (either sign).
    constexpr bool fitsField() const { return cents_ >= -kFieldMaxCents && cents_ <= kFieldMaxCents; }
    // Whether an entry box with the mask "999999.99" can show it (0 to 999999.99).
    constexpr bool fitsMask() const { return cents_ >= 0 && cents_ <= kMaskMaxCents; }

    // "1234.50", "-2.00": always two decimals, no grouping.
    QString toString() const;
    // "1,234.50": thousands grouped with a comma, for display.
    QString toDisplayString() const;

    // These throw Error Overflow where the 64-bit count cannot hold the result.
    Fixed2 operator+(Fixed2 o) const;
    Fixed2 operator-(Fixed2 o) const;
    Fixed2 operator-() const;
    constexpr auto operator<=>(const Fixed2&) const = default;

    // The product rounded to two decimals, half away from zero (price x quantity).
    Fixed2 times(Fixed2 other) const;

private:
    std::int64_t cents_ = 0;
};

// A field value. Text is stored without its fill blanks; a null QDate is the empty date.
using Value = std::variant<QString, Fixed2, QDate, bool>;

namespace text {
// Number of characters (code points) in a text.
int length(const QString& s);
// The first `width` characters of s (code points, never splitting a surrogate pair).
QString left(const QString& s, int width);
// What a text field stores: cut to its width, without trailing blanks, a NUL as U+FFFD.
QString forStorage(const QString& s, int width);
// The text without the blanks (U+0020) that fill it out at its end; other spaces stay. The one
// rule wherever trailing blanks are dropped or disregarded, for texts and UTF-8 bytes alike.
inline QString rtrimBlanks(QString s)
{
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] == u' ')
        --end;
    s.truncate(end);
    return s;
}
inline std::string_view rtrimBlanks(std::string_view utf8)
{
    while (!utf8.empty() && utf8.back() == ' ')
        utf8.remove_suffix(1);
    return utf8;
}
} // namespace text

namespace date {
// Dates as they are stored: "YYYY-MM-DD", or "" for the empty date.
QString toStorage(const QDate& d);
QDate fromStorage(const QString& s);
QDate fromStorage(const char* utf8, int bytes); // the stored text as the engine hands it over
} // namespace date

} // namespace db
