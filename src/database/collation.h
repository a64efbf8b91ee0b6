#pragma once
// The stroke-count collation of Chinese text (ICU "zh@collation=stroke"), used by every
// order and every ordered comparison of text.

#include <QByteArray>
#include <QString>

#include <string_view>

struct UCollator;

namespace db {

class Collator {
public:
    Collator(); // throws std::runtime_error when ICU lacks the collation
    ~Collator();
    Collator(const Collator&) = delete;
    Collator& operator=(const Collator&) = delete;

    // <0, 0 or >0 as a sorts before, equal to or after b. Both are UTF-8.
    int compare(std::string_view a, std::string_view b) const;
    int compare(const QString& a, const QString& b) const;

    // A byte string whose plain byte order is the collation order of the texts.
    QByteArray sortKey(std::string_view utf8) const;
    QByteArray sortKey(const QString& s) const;

    // Identifies the ICU collation rules; sort keys made under other rules must be rebuilt.
    static QString version();

private:
    UCollator* coll_ = nullptr;
};

} // namespace db
