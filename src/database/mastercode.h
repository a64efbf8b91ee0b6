#pragma once
// The codes of the master records: a prefix ("SP", "KH", "GYS", "YG") and five digits with leading
// zeros. The next code is the greatest code in the table, compared as text, plus one; the first is
// the prefix and "00001". The record screens' 添加 and the import draw codes through this one rule.

#include <QString>

#include <optional>
#include <string_view>

namespace db {

class Store;

namespace mastercode {

inline constexpr int kDigits = 5;
inline constexpr qint64 kLargest = 99999;

struct Rule {
    std::string_view table;
    std::string_view field; // the code field, also the order the screen steps through
    QString prefix;
};

// The rule of one of the four master tables (goods, customers, suppliers, employees); nullptr for
// any other table.
const Rule* of(std::string_view table);

// The prefix and the number in five digits ("SP", 12 -> "SP00012").
QString format(const Rule& r, qint64 number);
// The number of a well-formed code (the prefix and exactly five digits), else nullopt.
std::optional<qint64> numberOf(const Rule& r, const QString& code);
// The number the digits after the prefix of the greatest code stand for, as far as they go
// ("SP00041" -> 41, "" -> 0); nullopt once they are more than five.
std::optional<qint64> leadingNumber(const Rule& r, const QString& greatest);
// The code after the greatest code in the table; nullopt once the five digits are used up.
std::optional<QString> next(Store& store, const Rule& r);

} // namespace mastercode
} // namespace db
