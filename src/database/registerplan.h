#pragma once
// How a search of a register reads. A register holds a million lines, so the plan is chosen by how
// many lines the search finds, which the value dictionary tells before a line is read: a field of
// the dictionary is tested on its distinct values (the statement then tests a line's membership in
// the values that passed); few lines are found through the index of the most telling field and
// sorted; many are found by a walk in the set's order over the stretch of it they lie in. A table
// without a dictionary is read as the condition says. Used by result sets and row streams alike.

#include "database/condition.h"

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace db {

class Collator;
struct Order;
struct ReadConnection;
struct TableDef;

struct RegisterPlan {
    // A search that finds at most this many lines finds them through an index and sorts them.
    static constexpr qint64 kFewLines = 20000;

    // Plans the search on the connection that will run it: the values that pass are kept in its
    // temporary tables m0, m1, … for as long as the statement runs.
    static RegisterPlan make(ReadConnection& c, const Collator& coll, const TableDef& t, const Condition& where, const Order& order);

    // " FROM … WHERE …" of the statement (no order), and what it binds, in order.
    QString fromWhere(const TableDef& t, const Collator& coll) const;
    std::vector<Condition::Bound> binds(const TableDef& t, const Collator& coll) const;

    Condition rest;              // the terms the statement tests as they stand
    QStringList memberships;     // tests of membership in the values that passed, then the stretch
    QString hint;                // " INDEXED BY …", " NOT INDEXED" or nothing
    std::string key;             // of the statement's text, for the connection's kept statements
    std::optional<qint64> exactCount;
    bool findsNothing = false;
    // The walk's stretch: sort keys of the order's field, or rowids in stored order.
    std::optional<std::pair<QByteArray, QByteArray>> keys;
    std::optional<std::pair<qint64, qint64>> rowids;
};

} // namespace db
