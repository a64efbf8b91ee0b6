/*
 * Turns an operator picked from a list and the text typed beside it into a database condition,
 * with the rule family deciding which of two comparisons each operator stands for.
 */
#include "form/columntest.h"

#include <QStringList>

namespace form {

db::Condition columnTest(ColumnRules rules, std::string_view field, const QString& op, const QString& text)
{
    const bool prefix = rules == ColumnRules::Prefix;
    if (op == u"like")
        return prefix ? db::Condition::like(field, text) : db::Condition::contains(field, text);
    if (op == u"=")
        return prefix ? db::Condition::plainEqual(field, text) : db::Condition::exact(field, text);
    if (op == u">")
        return prefix ? db::Condition::greater(field, text) : db::Condition::greaterThanStar(field, text);
    if (op == u"<")
        return prefix ? db::Condition::less(field, text) : db::Condition::lessThanStar(field, text);
    return {};
}

QStringList columnOperators()
{
    // These must stay the strings columnTest() compares with; an operator added only here would
    // fall through to its empty condition.
    return {QStringLiteral("like"), QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<")};
}

} // namespace form
