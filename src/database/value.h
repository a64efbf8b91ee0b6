#pragma once
// The four kinds of field value: text, exact two-decimal numbers, dates (or the
// empty date) and logicals.

#include <QDate>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>
#include <variant>

namespace db {

// An exact fixed-point number with two decimals, held as a count of hundredths.
// Money and quantities never pass through binary floating point.
class Fixed2 {
public:
    constexpr Fixed2() = default;
    static constexpr Fixed2 fromCents(std::int64_t cents) { Fixed2 f; f.cents_ = cents; return f; }
    static constexpr Fixed2 fromUnits(std::int64_t units) { return fromCents(units * 100); }

    // Accepts an optional sign, digits, and at most two decimals ("12", "-3.5", ".25", "0.00").
    // Blanks around the text are ignored; an empty text is 0. Anything else gives nullopt.
    static std::optional<Fixed2> parse(QStringView text);

    constexpr std::int64_t cents() const { return cents_; }
    constexpr bool isZero() const { return cents_ == 0; }

    // "1234.50", "-2.00": always two decimals, no grouping.
    QString toString() const;
    // "1,234.50": thousands grouped with a comma, for display.
    QString toDisplayString() const;

    constexpr Fixed2 operator+(Fixed2 o) const { return fromCents(cents_ + o.cents_); }
    constexpr Fixed2 operator-(Fixed2 o) const { return fromCents(cents_ - o.cents_); }
    constexpr Fixed2 operator-() const { return fromCents(-cents_); }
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
// What a text field stores: cut to its width, without trailing blanks.
QString forStorage(const QString& s, int width);
} // namespace text

namespace date {
// Dates as they are stored: "YYYY-MM-DD", or "" for the empty date.
QString toStorage(const QDate& d);
QDate fromStorage(const QString& s);
QDate fromStorage(const char* utf8, int bytes); // the stored text as the engine hands it over
} // namespace date

} // namespace db
