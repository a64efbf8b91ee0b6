#pragma once
// What the operator lists of the enquiry screens mean: "like", "=", ">" and "<" on one column,
// in one of the two families of comparison rules the screens use.

#include "database/condition.h"

#include <QString>

#include <string_view>

namespace form {

enum class ColumnRules {
    // "=": the value and the text agree over the shorter of the two (every value that begins with
    // the text); ">" and "<": ordered over the shorter length, so a value that begins with the
    // text is neither; "like": contains, "%" any run of characters and "_" any one.
    Prefix,
    // "=": the whole value equals the text; ">" and "<": ordered against the text followed by "*";
    // "like": the text occurs in the value, "%" and "_" ordinary characters.
    Exact,
};

// The condition on `field` for the operator ("like", "=", ">" or "<") and the text; the text is
// only ever a value. Every row for an operator that is none of the four.
db::Condition columnTest(ColumnRules rules, std::string_view field, const QString& op, const QString& text);

// The operators the lists offer, in their order.
QStringList columnOperators();

} // namespace form
