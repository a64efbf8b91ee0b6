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

#include <functional>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace db {

class Collator;
struct Order;
class ReadPool;
struct ReadConnection;
struct TableDef;

struct RegisterPlan {
    // A search that finds few lines finds them through an index and sorts them all; one that finds
    // many walks the register in order and stops at a screenful. Each is costed in the lines it
    // reads: the walk passes, for a screenful, the stretch of rowids the lines lie in at their
    // density there; the index reads every line it finds, then the screenful. Lines spread over the
    // whole register are so found through the index up to about the square root of a screenful
    // times the register's lines, and lines that lie together (a month of tickets) are walked.
    // Where the search is one field's alone, the index that finds its lines also holds their order
    // (the order's key, then the rowid): sorting them reads the index only, a few times cheaper a
    // line than reading the table.
    static constexpr qint64 kFewAtMost = 20000;
    static constexpr qint64 kCoveredSortAdvantage = 4;
    static bool findsThroughIndex(qint64 lines, qint64 stretchLines, bool sortsIndexOnly);
    // A walk over many lines tests a field by membership where at most this many values pass.
    static constexpr qint64 kFewValues = 4096;
    // The ticket numbers that pass, told from the values held in memory, are handed over up to
    // this many (more than the lines an index ever finds for a sort); beyond, they are only counted.
    static constexpr qint64 kHeldPassingAtMost = 32768;

    // Plans the search on the connection that will run it: the values that pass are kept in its
    // temporary tables m0, m1, … for as long as the statement runs. The pool's values held in
    // memory tell what the ticket number's terms find (none given: the dictionary tells).
    // `readTogether` is called before the first statement the plan runs, so that the search's
    // statements read the data as it stands at one moment.
    static RegisterPlan make(ReadConnection& c, const Collator& coll, const TableDef& t, const Condition& where, const Order& order,
                             ReadPool* pool = nullptr, const std::function<void()>& readTogether = {});

    // The hint of a walk in the order's own index from a stretch's start (a keyed field's key
    // index; stored order: the table itself, by rowid).
    static QString walkHint(const TableDef& t, const Order& order);
    bool walksTheOrder(const TableDef& t, const Order& order) const { return hint == walkHint(t, order); }

    // " FROM … WHERE …" of the statement (no order), and what it binds, in order.
    QString fromWhere(const TableDef& t, const Collator& coll) const;
    std::vector<Condition::Bound> binds(const TableDef& t, const Collator& coll) const;

    Condition rest;              // the terms the statement tests as they stand
    QStringList memberships;     // tests of membership in the values that passed, then the stretch
    QString hint;                // " INDEXED BY …", " NOT INDEXED" or nothing
    std::string key;             // of the statement's text, for the connection's kept statements
    std::optional<qint64> exactCount;
    // The register's last line as the plan's read saw it, where the plan asked.
    std::optional<qint64> lastLine;
    bool findsNothing = false;
    // The walk's stretch: sort keys of the order's field, or rowids in stored order.
    std::optional<std::pair<QByteArray, QByteArray>> keys;
    std::optional<std::pair<qint64, qint64>> rowids;

    // The statement tests nothing but the stretch of the order's keys (">" on a ticket number): a
    // walk of the order's index between the two keys, whatever they are (planned once for any on a
    // server). Where it tests more (a year of dates beside the stretch), which index serves best
    // depends on the values bound.
    bool walksStretchAlone() const { return keys && memberships.size() == 1 && rest.fields().empty(); }
};

} // namespace db
