#pragma once
// Conditions on the rows of a table, built from the named comparison rules. A search text is
// only ever a bound value: no character in it changes what a query does.

#include "database/value.h"

#include <QByteArray>

#include <functional>
#include <string_view>
#include <string>
#include <optional>
#include <variant>
#include <vector>

namespace db {

class Collator;
class Row;
struct TableDef;

class Condition {
public:
    enum class Rule {
        Exact,            // whole texts, trailing blanks disregarded
        PlainEqual,       // the shorter of the blank-filled value and the text is a prefix of the other
        Less,             // ordered over the shorter length, before the text
        Greater,          // ordered over the shorter length, after the text
        LessThanStar,     // ordered against the text followed by "*", before it
        GreaterThanStar,  // ordered against the text followed by "*", after it
        Like,             // contains, "%" and "_" as wildcards
        Contains,         // contains, "%" and "_" as ordinary characters
        DateBetween,      // from <= date <= to, both ends included
        NumberAbove,      // number > limit
        LogicalIs,        // logical field equals the given truth value
        NotBefore,        // ordered over the shorter length, not before the text (a range's first end)
        NotAfter,         // ordered over the shorter length, not after the text (a range's last end)
    };

    // Every row.
    Condition() = default;

    static Condition exact(std::string_view field, const QString& text);
    static Condition plainEqual(std::string_view field, const QString& text);
    static Condition less(std::string_view field, const QString& text);
    static Condition greater(std::string_view field, const QString& text);
    static Condition lessThanStar(std::string_view field, const QString& text);
    static Condition greaterThanStar(std::string_view field, const QString& text);
    static Condition like(std::string_view field, const QString& pattern);
    static Condition contains(std::string_view field, const QString& text);
    static Condition dateBetween(std::string_view field, const QDate& from, const QDate& to);
    static Condition numberAbove(std::string_view field, Fixed2 limit);
    static Condition logicalIs(std::string_view field, bool value);
    // The ends of a range of texts under the ordered rule: a value that begins with an end (and so
    // is neither before nor after it) lies within the range, so "A-01" to "A-05" takes "A-05-3".
    static Condition notBefore(std::string_view field, const QString& text);
    static Condition notAfter(std::string_view field, const QString& text);

    // Both conditions hold.
    Condition operator&&(const Condition& other) const;

    bool isAll() const { return terms_.empty(); }
    // The fields the terms test, each once, in the order of their first term.
    std::vector<std::string_view> fields() const;
    // The terms on one field, and all the others.
    Condition on(std::string_view field) const;
    Condition without(std::string_view field) const;
    // Whether every term is one the field's own index answers by a lookup or a range: an exact
    // text, a plain equality of a text no wider than the field, a date range.
    bool rangedOnIndex(const TableDef& table) const;
    // Whether every term finds its values by a range of a value dictionary's order: an exact
    // text, a plain equality of a text no wider than the field, a date range.
    bool rangedOnValues(const TableDef& table) const;
    // Whether every term is an exact text (of one field: every term on it).
    bool onlyExact() const;
    bool onlyExact(std::string_view field) const;
    // Every row it finds holds one and the same text in this field (an exact term on it).
    bool fixes(std::string_view field) const;

    // The SQL form: an expression over the table's columns and the values it binds, in order.
    using Bound = std::variant<QByteArray /*text, UTF-8*/, std::int64_t, std::pair<QByteArray, bool> /*blob*/>;
    struct Sql {
        QString where; // "TRUE" for every row
        std::vector<Bound> binds;
    };
    Sql toSql(const TableDef& table, const Collator& c) const;
    // Only the values toSql binds.
    std::vector<Bound> binds(const TableDef& table, const Collator& c) const;
    // A key for the text toSql gives on this table: conditions of one shape (the same rules on the
    // same fields, each in the same form) have one text and differ only in what they bind.
    std::string shape(const TableDef& table) const;

    // The terms (all on one text field) as a test of the SQL expression `column` holding that
    // field's values, for a table of distinct values: the same rules, none of the forms that rely
    // on the field's own columns or indexes.
    Sql toSqlOnValues(const TableDef& table, const Collator& c, const QString& column) const;

    // The same test on a row in memory.
    bool matches(const Row& row, const Collator& c) const;

    // The terms (all on one text field) as a test of that field's stored values, for testing many
    // of them in turn: each ordered term compares a prefix it has seen once. The collator must
    // outlive the test.
    std::function<bool(std::string_view)> valueTest(const TableDef& table, const Collator& c) const;

    // The terms (all on one text field) where each is an ordered rule: the text each compares
    // with, whether followed by "*", and whether the values after it pass (else those before).
    struct OrderedTerm {
        std::string text;
        bool star = false;
        bool passesAfter = false;
        bool passesEqual = false; // a value neither before nor after the text passes
    };
    std::optional<std::vector<OrderedTerm>> orderedTerms() const;

private:
    struct Term {
        Rule rule;
        std::string_view field;
        QString text;
        QDate from, to;
        Fixed2 number;
        bool truth = false;
    };
    std::vector<Term> terms_;

    static int formOf(const Term& t, const TableDef& table);
    Sql compile(const TableDef& table, const Collator& c, bool withText, const QString* valueColumn = nullptr) const;
};

} // namespace db
