/*
 * Builds conditions as lists of terms joined by AND, and turns them into an SQL expression with
 * bound values or into a test in memory. The factories make one-term conditions, && joins them,
 * and the query methods pick terms out or tell whether ranges can answer them. SQL text and bound
 * values both come from compile(), which takes the form of a term from formOf(), as shape() does,
 * so the two agree. matches() and valueTest() apply the rules without SQL, so a change to a rule
 * has to reach all three. A term holds its field name as a view, whose characters must outlive the
 * condition.
 */
#include "database/condition.h"

#include "database/collation.h"
#include "database/comparison.h"
#include "database/row.h"
#include "database/schema.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace db {

namespace {

// Makes an SQL identifier of a name. Quotes inside it are doubled so that they cannot end it
// early: a"b becomes "a""b".
QString q(QString s)
{
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString q(std::string_view name)
{
    return q(QString::fromUtf8(name.data(), qsizetype(name.size())));
}

} // namespace

// The initializer is positional and follows the members of Term: rule, field, text, from, to,
// number, truth. A member added or moved there must be added or moved here and in the three
// factories written out below. The macro also counts on parameters called field and text.
#define ARD_TERM(RULE)                                                                                  \
    Condition c;                                                                                        \
    c.terms_.push_back(Term{Rule::RULE, field, text, {}, {}, {}, false});                               \
    return c

Condition Condition::exact(std::string_view field, const QString& text) { ARD_TERM(Exact); }
Condition Condition::plainEqual(std::string_view field, const QString& text) { ARD_TERM(PlainEqual); }
Condition Condition::less(std::string_view field, const QString& text) { ARD_TERM(Less); }
Condition Condition::greater(std::string_view field, const QString& text) { ARD_TERM(Greater); }
Condition Condition::lessThanStar(std::string_view field, const QString& text) { ARD_TERM(LessThanStar); }
Condition Condition::greaterThanStar(std::string_view field, const QString& text) { ARD_TERM(GreaterThanStar); }
Condition Condition::like(std::string_view field, const QString& text) { ARD_TERM(Like); }
Condition Condition::contains(std::string_view field, const QString& text) { ARD_TERM(Contains); }
Condition Condition::notBefore(std::string_view field, const QString& text) { ARD_TERM(NotBefore); }
Condition Condition::notAfter(std::string_view field, const QString& text) { ARD_TERM(NotAfter); }
#undef ARD_TERM

Condition Condition::dateBetween(std::string_view field, const QDate& from, const QDate& to)
{
    Condition c;
    // The dates are taken unchecked. With an invalid end formOf() gives 0 and the term finds
    // nothing; with from after to the range is simply empty.
    c.terms_.push_back(Term{Rule::DateBetween, field, {}, from, to, {}, false});
    return c;
}

Condition Condition::numberAbove(std::string_view field, Fixed2 limit)
{
    Condition c;
    c.terms_.push_back(Term{Rule::NumberAbove, field, {}, {}, {}, limit, false});
    return c;
}

Condition Condition::logicalIs(std::string_view field, bool value)
{
    Condition c;
    c.terms_.push_back(Term{Rule::LogicalIs, field, {}, {}, {}, {}, value});
    return c;
}

// The terms of this condition come first, then the other's, with duplicates kept. The order
// matters: it is the order of the bound values and of the letters in shape(), so a && b and b && a
// have different shapes.
Condition Condition::operator&&(const Condition& other) const
{
    Condition c = *this;
    c.terms_.insert(c.terms_.end(), other.terms_.begin(), other.terms_.end());
    return c;
}

std::vector<std::string_view> Condition::fields() const
{
    std::vector<std::string_view> out;
    for (const Term& t : terms_)
        if (std::find(out.begin(), out.end(), t.field) == out.end())
            out.push_back(t.field);
    return out;
}

// A field without terms gives an empty condition, which passes every row rather than none.
Condition Condition::on(std::string_view field) const
{
    Condition c;
    for (const Term& t : terms_)
        if (t.field == field)
            c.terms_.push_back(t);
    return c;
}

Condition Condition::without(std::string_view field) const
{
    Condition c;
    for (const Term& t : terms_)
        if (t.field != field)
            c.terms_.push_back(t);
    return c;
}

// One exact term is enough whatever else is tested, because the terms are joined by AND and the
// others can only narrow the result.
bool Condition::fixes(std::string_view field) const
{
    return !field.empty()
           && std::any_of(terms_.begin(), terms_.end(), [&](const Term& t) { return t.rule == Rule::Exact && t.field == field; });
}

namespace {

// The form of a term's SQL where one rule has more than one: an exact text found through the
// sort-key index, a plain equality with an index range, a date range that can match at all.
bool exactByKey(const TableDef& table, const FieldDef& f)
{
    // A plain index on the field takes precedence: the column is then compared directly and the
    // sort key is left out, even on a keyed field.
    const bool plainIndexed = std::find(table.plainIndexes.begin(), table.plainIndexes.end(), f.name) != table.plainIndexes.end();
    return table.isKeyed(f.name) && !plainIndexed;
}

bool plainRanged(const QString& text, const FieldDef& f)
{
    // Outside these limits a match can lie below the range's lower end. With width 3, the value
    // "ABC" matches the text "ABCD" and the value "AB" matches "AB ", yet both sort before the
    // text. An empty text is a prefix of every value, so a range would narrow nothing.
    return !text.isEmpty() && !text.endsWith(u' ') && text::length(text) <= f.width;
}

} // namespace

// Gives 1 for the form that uses a key or a range and 0 for the other. shape() writes the result
// as one digit, so it must stay within 0 to 9, and two forms with different SQL must never share a
// number.
int Condition::formOf(const Term& t, const TableDef& table)
{
    const FieldDef& f = table.field(t.field);
    switch (t.rule) {
    case Rule::Exact: return exactByKey(table, f) ? 1 : 0;
    case Rule::PlainEqual: return plainRanged(t.text, f) ? 1 : 0;
    case Rule::DateBetween: return t.from.isValid() && t.to.isValid() ? 1 : 0;
    default: return 0;
    }
}

bool Condition::rangedOnIndex(const TableDef& table) const
{
    // Without terms there is no range to look up, so the answer is false although the condition
    // passes every row.
    if (terms_.empty())
        return false;
    for (const Term& t : terms_) {
        if (!table.hasPlainIndex(t.field))
            return false;
        // An exact text counts whatever its form, since formOf() gives it 0 when the field has a
        // plain index.
        const bool ranged = t.rule == Rule::Exact || ((t.rule == Rule::PlainEqual || t.rule == Rule::DateBetween) && formOf(t, table) == 1);
        if (!ranged)
            return false;
    }
    return true;
}

bool Condition::rangedOnValues(const TableDef& table) const
{
    return !terms_.empty() && std::all_of(terms_.begin(), terms_.end(), [&](const Term& t) {
        return t.rule == Rule::Exact || ((t.rule == Rule::PlainEqual || t.rule == Rule::DateBetween) && formOf(t, table) == 1);
    });
}

bool Condition::onlyExact() const
{
    return !terms_.empty() && std::all_of(terms_.begin(), terms_.end(), [](const Term& t) { return t.rule == Rule::Exact; });
}

// Terms on other fields are ignored. A field with no term at all gives false, not true.
bool Condition::onlyExact(std::string_view field) const
{
    bool any = false;
    for (const Term& t : terms_) {
        if (t.field != field)
            continue;
        if (t.rule != Rule::Exact)
            return false;
        any = true;
    }
    return any;
}

Condition::Sql Condition::toSqlOnValues(const TableDef& table, const Collator& coll, const QString& column) const
{
    // The column goes into the SQL as given, without quoting, because it may be an expression and
    // not just a name.
    return compile(table, coll, true, &column);
}

std::string Condition::shape(const TableDef& table) const
{
    std::string out;
    for (const Term& t : terms_) {
        // Each term is a letter for the rule, the field's index and one digit for the form. A
        // keyed exact text on field 3 gives "a31"; a plain equality on field 12 without a range
        // gives "b120". The letter starts each term and the form is its last digit, so terms need
        // no separator.
        out += char('a' + int(t.rule));
        out += std::to_string(table.indexOf(t.field));
        out += char('0' + formOf(t, table));
    }
    return out;
}

Condition::Sql Condition::toSql(const TableDef& table, const Collator& coll) const
{
    return compile(table, coll, true);
}

std::vector<Condition::Bound> Condition::binds(const TableDef& table, const Collator& coll) const
{
    // Runs the same pass without building text, so the values come in the order of the
    // placeholders in a statement made earlier for the same shape.
    return compile(table, coll, false).binds;
}

// In each case the values pushed must equal the placeholders in number and order, and the pushes
// stay outside the withText checks, or binds() would differ from toSql(). A rule without a case
// here would add no test and so let every row pass.
Condition::Sql Condition::compile(const TableDef& table, const Collator& coll, bool withText, const QString* valueColumn) const
{
    Sql out;
    QStringList parts;
    for (const Term& t : terms_) {
        const FieldDef& f = table.field(t.field);
        // On a column of distinct values an exact text is a plain comparison: no sort key there.
        const int form = valueColumn && t.rule == Rule::Exact ? 0 : formOf(t, table);
        const QString col = !withText ? QString() : valueColumn ? *valueColumn : q(f.name);
        const QString w = withText ? QString::number(f.width) : QString();
        const QByteArray text = t.rule == Rule::Exact ? QByteArray() : t.text.toUtf8();
        switch (t.rule) {
        case Rule::Exact: {
            // The key and the text are both made from the trimmed form, so "AB  " looks for "AB".
            const QString trimmed = text::rtrimBlanks(t.text);
            if (form == 1) {
                // Equal texts have equal sort keys: the keyed index finds the candidates.
                if (withText)
                    parts << QStringLiteral("(%1 = ? AND %2 = ?)").arg(q(schema::sortKeyColumn(f.name)), col);
                // The pair marks the key as a blob. SQLite never finds a text equal to a blob, so
                // the key must not go in as a plain QByteArray, which stands for text.
                out.binds.push_back(std::pair<QByteArray, bool>(coll.sortKey(trimmed), true));
            } else if (withText) {
                // The field's own index finds it.
                parts << col + QStringLiteral(" = ?");
            }
            // Bound in both forms: second after the key, or alone.
            out.binds.push_back(trimmed.toUtf8());
            break;
        }
        case Rule::PlainEqual:
            // A value matches when it begins with the text (for texts no wider than the field and
            // not ending in a blank); the range lets an index on the field find the candidates.
            if (form == 1) {
                if (withText)
                    parts << QStringLiteral("(%1 >= ? AND %1 < ? AND ard_plain_eq(%1, %2, ?))").arg(col, w);
                out.binds.push_back(text);
                // The open upper end is the text followed by the highest code point of UTF-8, so
                // values that go on from the text with a lower character sort before it. For "AB"
                // the range takes "AB" and "ABZ" but not "AC". The text is then bound a third
                // time, for ard_plain_eq.
                out.binds.push_back(text + QByteArray("\xF4\x8F\xBF\xBF"));
            } else if (withText) {
                parts << QStringLiteral("ard_plain_eq(%1, %2, ?)").arg(col, w);
            }
            out.binds.push_back(text);
            break;
        // The ordered rules test the sign of a comparison over the shorter length. The value
        // "A-05-3" against the text "A-05" gives 0, so it is neither less nor greater.
        case Rule::Less:
            if (withText)
                parts << QStringLiteral("ard_ordered(%1, %2, ?) < 0").arg(col, w);
            out.binds.push_back(text);
            break;
        case Rule::Greater:
            if (withText)
                parts << QStringLiteral("ard_ordered(%1, %2, ?) > 0").arg(col, w);
            out.binds.push_back(text);
            break;
        case Rule::LessThanStar:
            if (withText)
                parts << QStringLiteral("ard_ordered_star(%1, %2, ?) < 0").arg(col, w);
            out.binds.push_back(text);
            break;
        case Rule::NotBefore:
        case Rule::NotAfter:
            if (withText)
                parts << QStringLiteral("ard_ordered(%1, %2, ?) %3 0").arg(col, w, t.rule == Rule::NotBefore ? QStringLiteral(">=") : QStringLiteral("<="));
            out.binds.push_back(text);
            break;
        case Rule::GreaterThanStar:
            if (withText)
                parts << QStringLiteral("ard_ordered_star(%1, %2, ?) > 0").arg(col, w);
            out.binds.push_back(text);
            break;
        case Rule::Like:
            if (withText)
                parts << QStringLiteral("ard_like(%1, %2, ?)").arg(col, w);
            out.binds.push_back(text);
            break;
        case Rule::Contains:
            if (withText)
                // The engine's own substring test: the same rule (an unbroken run, "%" and "_" as
                // they stand) without a call into the program for every row.
                parts << QStringLiteral("instr(%1, ?) > 0").arg(col);
            out.binds.push_back(text);
            break;
        case Rule::DateBetween:
            // This form has no placeholders and binds nothing, unlike the other, which is why the
            // form has to be part of shape().
            if (form == 0) {
                if (withText)
                    parts << QStringLiteral("FALSE");
            } else {
                if (withText)
                    parts << QStringLiteral("(%1 >= ? AND %1 <= ?)").arg(col);
                // The ends are compared with the column as texts, which relies on the storage form
                // sorting in date order.
                out.binds.push_back(date::toStorage(t.from).toUtf8());
                out.binds.push_back(date::toStorage(t.to).toUtf8());
            }
            break;
        case Rule::NumberAbove:
            if (withText)
                parts << QStringLiteral("%1 > ?").arg(col);
            out.binds.push_back(t.number.cents());
            break;
        case Rule::LogicalIs:
            if (withText)
                parts << QStringLiteral("(%1 <> 0) = ?").arg(col);
            // Any stored number other than 0 counts as true, so 5 matches a bound 1. A NULL stays
            // NULL through both comparisons and matches neither truth value.
            out.binds.push_back(std::int64_t(t.truth ? 1 : 0));
            break;
        }
    }
    // An empty condition still yields a valid expression, so a caller can always put it after
    // WHERE. Without text, where stays empty.
    if (withText)
        out.where = parts.isEmpty() ? QStringLiteral("TRUE") : parts.join(QStringLiteral(" AND "));
    return out;
}

bool Condition::matches(const Row& row, const Collator& c) const
{
    for (const Term& t : terms_) {
        const FieldDef& f = row.table().field(t.field);
        // Starts as false, so a rule without a case below would reject the row.
        bool ok = false;
        switch (t.rule) {
        case Rule::Exact: ok = compare::exact(row.text(t.field), t.text); break;
        case Rule::PlainEqual: ok = compare::plainEqual(row.text(t.field), f.width, t.text); break;
        case Rule::Less: ok = compare::ordered(c, row.text(t.field), f.width, t.text) < 0; break;
        case Rule::Greater: ok = compare::ordered(c, row.text(t.field), f.width, t.text) > 0; break;
        case Rule::LessThanStar: ok = compare::orderedAgainstStar(c, row.text(t.field), f.width, t.text) < 0; break;
        case Rule::GreaterThanStar: ok = compare::orderedAgainstStar(c, row.text(t.field), f.width, t.text) > 0; break;
        case Rule::NotBefore: ok = compare::ordered(c, row.text(t.field), f.width, t.text) >= 0; break;
        case Rule::NotAfter: ok = compare::ordered(c, row.text(t.field), f.width, t.text) <= 0; break;
        case Rule::Like: ok = compare::like(row.text(t.field), f.width, t.text); break;
        case Rule::Contains: ok = compare::contains(row.text(t.field), t.text); break;
        case Rule::DateBetween: {
            QDate d = row.date(t.field);
            // All three dates are checked because Qt orders an invalid date before every valid
            // one: an invalid from would otherwise admit all dates up to to. This agrees with the
            // FALSE that compile() writes.
            ok = d.isValid() && t.from.isValid() && t.to.isValid() && t.from <= d && d <= t.to;
            break;
        }
        case Rule::NumberAbove: ok = row.number(t.field) > t.number; break;
        case Rule::LogicalIs: ok = row.logical(t.field) == t.truth; break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Conversions and patterns are prepared once per term here, not once per value. The test holds its
// own copies of texts and widths, so the condition may go away before it. It does not know the
// field: the caller must pass values of the right one.
std::function<bool(std::string_view)> Condition::valueTest(const TableDef& table, const Collator& c) const
{
    std::vector<std::function<bool(std::string_view)>> tests;
    for (const Term& t : terms_) {
        const int width = table.field(t.field).width;
        const std::string text = t.text.toStdString();
        switch (t.rule) {
        case Rule::Exact: tests.push_back([text](std::string_view v) { return compare::exact(v, text); }); break;
        case Rule::PlainEqual: tests.push_back([text, width](std::string_view v) { return compare::plainEqual(v, width, text); }); break;
        case Rule::Less:
        case Rule::Greater:
        case Rule::NotBefore:
        case Rule::NotAfter:
        case Rule::LessThanStar:
        case Rule::GreaterThanStar: {
            const bool star = t.rule == Rule::LessThanStar || t.rule == Rule::GreaterThanStar;
            // std::function has to be copyable, so the test is held by shared pointer. Copies of
            // the returned function therefore share one OrderedTest and whatever it keeps between
            // calls.
            auto test = std::make_shared<compare::OrderedTest>(c, text, width, star);
            // Copied out because t refers into this condition, which the returned function may
            // outlive.
            const Rule rule = t.rule;
            tests.push_back([test, rule](std::string_view v) {
                const int r = (*test)(v);
                switch (rule) {
                case Rule::Less:
                case Rule::LessThanStar: return r < 0;
                case Rule::NotBefore: return r >= 0;
                case Rule::NotAfter: return r <= 0;
                // Only Greater and GreaterThanStar come here; the outer case admits no rules
                // beyond the six ordered ones.
                default: return r > 0;
                }
            });
            break;
        }
        case Rule::Like: {
            auto pattern = std::make_shared<compare::LikePattern>(text, width);
            tests.push_back([pattern](std::string_view v) { return (*pattern)(v); });
            break;
        }
        case Rule::Contains: tests.push_back([text](std::string_view v) { return compare::contains(v, text); }); break;
        case Rule::DateBetween: {
            const std::string from = t.from.isValid() ? date::toStorage(t.from).toStdString() : std::string();
            const std::string to = t.to.isValid() ? date::toStorage(t.to).toStdString() : std::string();
            const bool valid = t.from.isValid() && t.to.isValid();
            // Compares storage texts without parsing a date for each value. An empty value holds
            // no date and fails, as an invalid one does in matches().
            tests.push_back([valid, from, to](std::string_view v) { return valid && !v.empty() && from <= v && v <= to; });
            break;
        }
        case Rule::NumberAbove:
        // Thrown while the test is being built, before any value is tested.
        case Rule::LogicalIs: throw std::logic_error("a value test is of a text field");
        }
    }
    // Stops at the first term that fails. With no terms every value passes.
    return [tests = std::move(tests)](std::string_view v) {
        for (const auto& test : tests)
            if (!test(v))
                return false;
        return true;
    };
}

// One term of another kind makes the whole result nullopt, while an empty condition gives an empty
// list, so callers must tell the two apart.
std::optional<std::vector<Condition::OrderedTerm>> Condition::orderedTerms() const
{
    std::vector<OrderedTerm> out;
    for (const Term& t : terms_) {
        // All flags start as false, which already describes Less: only values before the text
        // pass. NotBefore sets passesAfter and passesEqual, so comparison results of 0 and above
        // pass. The star rules leave passesEqual unset, matching their strict < 0 and > 0
        // elsewhere.
        OrderedTerm o{t.text.toStdString()};
        switch (t.rule) {
        case Rule::Less: break;
        case Rule::LessThanStar: o.star = true; break;
        case Rule::NotAfter: o.passesEqual = true; break;
        case Rule::Greater: o.passesAfter = true; break;
        case Rule::GreaterThanStar: o.star = o.passesAfter = true; break;
        case Rule::NotBefore: o.passesAfter = o.passesEqual = true; break;
        default: return std::nullopt;
        }
        out.push_back(std::move(o));
    }
    return out;
}

} // namespace db
