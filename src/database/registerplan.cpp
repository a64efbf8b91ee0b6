#include "database/registerplan.h"

#include "database/readpool.h"
#include "database/schema.h"
#include "database/sql.h"
#include "database/store.h"


#include <algorithm>
#include <cmath>

namespace db {

namespace {

template <class T>
void narrow(std::optional<std::pair<T, T>>& range, T lo, T hi)
{
    if (range) {
        // Copies: emplace would destroy what std::max and std::min refer to.
        T from = std::max(range->first, lo), to = std::min(range->second, hi);
        lo = std::move(from);
        hi = std::move(to);
    }
    range.emplace(std::move(lo), std::move(hi));
}

} // namespace

bool RegisterPlan::findsThroughIndex(qint64 lines, qint64 stretchLines, bool sortsIndexOnly)
{
    // In lines read from the table: the walk reads each line it passes for a screenful, the
    // stretch they lie in at their density there; the index finds every line (a few times cheaper
    // a line where it alone holds the order) and then reads the screenful.
    const double n = double(std::max<qint64>(lines, 1));
    const double stretch = double(std::max(stretchLines, lines));
    const double walk = std::min(stretch, 128.0 * stretch / n);
    const double found = (sortsIndexOnly ? n / double(kCoveredSortAdvantage) : n) + std::min(n, 128.0);
    return found <= walk && (sortsIndexOnly || lines <= kFewAtMost);
}

RegisterPlan RegisterPlan::make(ReadConnection& c, const Collator& coll, const TableDef& t, const Condition& where, const Order& order,
                                ReadPool* pool, const std::function<void()>& readTogether)
{
    RegisterPlan p;
    p.rest = where;
    if (t.dictionary.empty()) {
        p.key = std::string(t.name) + '|' + std::string(order.field) + '|' + where.shape(t);
        return p;
    }
    const bool keyOrder = !order.field.empty() && order.field == t.orderedBy;
    const QString key = keyOrder ? sql::quoted(schema::sortKeyColumn(t.orderedBy)) : QString();
    const QString dictionary = sql::quoted(schema::dictionaryTable(t));
    auto blob = [](const engine::Column& col) { return col.getBlob(); };

    // How many lines each dictionary field's terms find, how many values pass, and where the
    // lines lie: one pass over the field's distinct values.
    struct Told {
        std::string_view field;
        Condition on;
        Condition::Sql test = {}; // on the dictionary's values
        qint64 lines = 0;
        qint64 values = 0;
        qint64 stretch = 0; // rowids from the first line to the last (0: not asked)
        bool countKnown = true;
        bool held = false; // told by the values held in memory
        std::vector<std::pair<qint64, std::string>> passing = {}; // held: the values that passed, where few
        // On a server, the temporary table its values that passed were put in as they were
        // counted, for what is asked of them after (empty: asked of the dictionary again).
        QString passed = {};
    };
    std::vector<Told> told;
    // A field whose values that pass are every one from the least key to the greatest.
    std::string_view wholeStretch;
    const std::vector<std::string_view> fields = where.fields();
    for (std::string_view f : fields) {
        // An exact text is a lookup of the field's own index where it has one; every other test
        // of a dictionary field goes by its distinct values.
        if (!t.inDictionary(f) || (t.hasPlainIndex(f) && where.onlyExact(f)))
            continue;
        Told one{f, where.on(f)};
        one.test = one.on.toSqlOnValues(t, coll, QStringLiteral("value"));
        if (told.empty() && readTogether)
            readTogether();
        if (pool && f == t.heldValues && !one.on.rangedOnValues(t)) {
            // The ticket number tested on every one of its values: in memory, where they are held.
            HeldValues::Told h = pool->held(t).tell(c, one.on, kHeldPassingAtMost);
            one.held = true;
            one.lines = h.lines;
            one.values = h.values;
            one.countKnown = h.asRead;
            one.passing = std::move(h.passing);
            p.lastLine = h.lastLine;
            if (h.lines > 0) {
                one.stretch = h.last - h.first + 1;
                if (keyOrder)
                    narrow(p.keys, h.lo, h.hi);
                else
                    narrow(p.rowids, h.first, h.last);
                if (keyOrder && h.wholeStretch)
                    wholeStretch = f;
            }
        } else {
            // Where the lines lie: by sort key in the order's key, by rowid in stored order.
            // The order's own field (a ticket number) has about a value a ticket: where its lines
            // lie in rowids is asked of it only if needed, below; of any other field in the same pass.
            const bool stretchToo = keyOrder && f != t.orderedBy;
            const QString figures = keyOrder ? (stretchToo ? QStringLiteral("min(lo), max(hi), min(first), max(last)") : QStringLiteral("min(lo), max(hi)"))
                                             : QStringLiteral("min(first), max(last)");
            const QString passing = QStringLiteral("main.%1 WHERE field = %2 AND %3").arg(dictionary).arg(t.indexOf(f)).arg(one.test.where);
            QString sumSql = QStringLiteral("SELECT total(lines), count(*), %1 FROM %2").arg(figures, passing);
            if (c.db->kind() == engine::Kind::Server && !one.on.rangedOnValues(t)) {
                // A test of every value (like, containment, an order) is a pass over all of the
                // field's values on a server (a hundred thousand part numbers: 20 ms): the values
                // that pass are put in a table of their own as they are counted, and what is
                // asked of them later is asked of it.
                one.passed = QStringLiteral("pg_temp.p%1").arg(told.size());
                c.db->exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS p%1 (id bigint, value text COLLATE \"C\", lines bigint, first bigint, "
                                          "last bigint, lo bytea, hi bytea); DELETE FROM %2")
                               .arg(told.size())
                               .arg(one.passed));
                sumSql = QStringLiteral("WITH p AS (INSERT INTO %1 SELECT id, value, lines, first, last, lo, hi FROM %2 RETURNING lines, first, last, lo, hi) "
                                        "SELECT total(lines), count(*), %3 FROM p")
                             .arg(one.passed, passing, figures);
            }
            engine::Statement& sum = c.cached(sumSql);
            sql::bindAll(sum, 1, one.test.binds);
            sum.executeStep();
            one.lines = sum.getColumn(0).getInt64();
            one.values = sum.getColumn(1).getInt64();
            if (one.lines > 0) {
                if (!keyOrder)
                    one.stretch = sum.getColumn(3).getInt64() - sum.getColumn(2).getInt64() + 1;
                else if (stretchToo)
                    one.stretch = sum.getColumn(5).getInt64() - sum.getColumn(4).getInt64() + 1;
                if (keyOrder)
                    narrow(p.keys, blob(sum.getColumn(2)), blob(sum.getColumn(3)));
                else
                    narrow(p.rowids, qint64(sum.getColumn(2).getInt64()), qint64(sum.getColumn(3).getInt64()));
            }
            sum.reset();
            sum.clearBindings();
        }
        if (fields.size() == 1 && one.countKnown)
            p.exactCount = one.lines;
        if (one.lines == 0)
            p.findsNothing = true;
        told.push_back(std::move(one));
    }
    if (p.findsNothing) {
        // Nothing is read: neither where the lines lie nor which index would find them matters.
        p.keys.reset();
        p.rowids.reset();
        p.key = std::string(t.name) + '|' + std::string(order.field) + '|' + p.rest.shape(t);
        return p;
    }
    const Told* best = nullptr;
    for (const Told& one : told)
        if (!best || one.lines < best->lines)
            best = &one;

    // A field's test as the lines' membership in the values that passed (kept in a temporary
    // table of the connection's); returns the index that finds the lines of those values.
    int slot = 0;
    auto membership = [&](const Told& one) {
        const QString m = QStringLiteral("temp.m%1").arg(slot);
        const QString make = QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY, value TEXT)").arg(m.mid(5));
        if (c.db->kind() == engine::Kind::Server) {
            // Made where it is emptied, in the one round trip: a server's temporary table goes
            // with any transaction undone that made it, however that transaction ended.
            c.db->exec(make + QStringLiteral("; DELETE FROM ") + m);
            ++slot;
        } else {
            if (slot++ >= c.valueTables) {
                c.db->exec(make);
                c.valueTables = slot;
            }
            c.run(QStringLiteral("DELETE FROM %1").arg(m));
        }
        if (one.held && qint64(one.passing.size()) == one.values && c.db->kind() == engine::Kind::Server) {
            // The values held that passed, as they were told: on a server in one statement over
            // two arrays, one round trip however many they are.
            QByteArray ids = "{", values = "{";
            for (const auto& [id, value] : one.passing) {
                if (ids.size() > 1) {
                    ids += ',';
                    values += ',';
                }
                ids += QByteArray::number(qint64(id));
                values += '"';
                for (char ch : value) {
                    if (ch == '"' || ch == '\\')
                        values += '\\';
                    values += ch;
                }
                values += '"';
            }
            ids += '}';
            values += '}';
            engine::Statement& put = c.cached(QStringLiteral("INSERT INTO %1 (id, value) SELECT * FROM unnest(CAST(? AS bigint[]), CAST(? AS text[]))").arg(m));
            put.bind(1, std::string_view(ids.constData(), size_t(ids.size())));
            put.bind(2, std::string_view(values.constData(), size_t(values.size())));
            put.exec();
            put.release();
        } else if (one.held && qint64(one.passing.size()) == one.values) {
            // The values held that passed, as they were told.
            engine::Statement& put = c.cached(QStringLiteral("INSERT INTO %1 (id, value) VALUES (?, ?)").arg(m));
            for (const auto& [id, value] : one.passing) {
                put.bind(1, static_cast<int64_t>(id));
                put.bind(2, value);
                put.exec();
                put.reset();
            }
            put.clearBindings();
        } else if (!one.passed.isEmpty()) {
            c.db->exec(QStringLiteral("INSERT INTO %1 SELECT id, value FROM %2").arg(m, one.passed));
        } else {
            engine::Statement& fill = c.cached(QStringLiteral("INSERT INTO %1 SELECT id, value FROM main.%2 WHERE field = %3 AND %4")
                                                   .arg(m, dictionary)
                                                   .arg(t.indexOf(one.field))
                                                   .arg(one.test.where));
            sql::bindAll(fill, 1, one.test.binds);
            fill.exec();
            fill.reset();
            fill.clearBindings();
        }
        // A server plans the lines' read by what it knows of the table of values: that it is small.
        if (c.db->kind() == engine::Kind::Server)
            c.db->exec(QStringLiteral("ANALYZE %1").arg(m));
        p.rest = p.rest.without(one.field);
        if (t.hasPlainIndex(one.field)) {
            p.memberships << QStringLiteral("%1 IN (SELECT value FROM %2)").arg(sql::quoted(one.field), m);
            return schema::plainIndexName(t, one.field);
        }
        p.memberships << QStringLiteral("%1 IN (SELECT id FROM %2)").arg(sql::quoted(schema::valueIdColumn(one.field)), m);
        return schema::valueIdIndexName(t, one.field);
    };

    QString stretch;
    bool throughIndex = false;
    if (best) {
        const bool sortsIndexOnly = fields.size() == 1 && told.size() == 1 && (keyOrder || order.field.empty());
        qint64 stretch = best->stretch;
        if (stretch == 0) {
            // Spread over the whole register unless asked: a register's rowids run from 1 without
            // gaps, so its last is its number of lines.
            if (!p.lastLine) {
                engine::Statement& last = c.cached(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1").arg(sql::qualified(t)));
                last.executeStep();
                p.lastLine = last.getColumn(0).getInt64();
                last.reset();
            }
            stretch = *p.lastLine;
        }
        throughIndex = findsThroughIndex(best->lines, stretch, sortsIndexOnly);
        if (throughIndex && best->stretch == 0) {
            // Found through the index if spread: where they lie may make the walk the quicker
            // (a month's tickets). Asked only now: the lines are few, and so are their values.
            engine::Statement& where =
                best->passed.isEmpty() ? c.cached(QStringLiteral("SELECT min(first), max(last) FROM main.%1 WHERE field = %2 AND %3")
                                                      .arg(dictionary)
                                                      .arg(t.indexOf(best->field))
                                                      .arg(best->test.where))
                                       : c.cached(QStringLiteral("SELECT min(first), max(last) FROM %1").arg(best->passed));
            if (best->passed.isEmpty())
                sql::bindAll(where, 1, best->test.binds);
            where.executeStep();
            stretch = where.getColumn(1).getInt64() - where.getColumn(0).getInt64() + 1;
            where.reset();
            where.clearBindings();
            throughIndex = findsThroughIndex(best->lines, stretch, sortsIndexOnly);
        }
    }
    if (best && throughIndex && best->field == wholeStretch) {
        // The order's index walked over the stretch reads the lines found and no other, in order.
        throughIndex = false;
    }
    if (best && throughIndex && c.db->kind() == engine::Kind::Server && keyOrder && p.keys && best->values > kFewValues) {
        // A server's planner walks the order's index over the stretch and stops at a screenful,
        // where a membership of many values is a table of them filled and joined first (seconds
        // for half a register's ticket numbers).
        throughIndex = false;
    }
    if (best && throughIndex) {
        // Few lines: found through the index of the most telling field and sorted. A range of
        // the field's own index is tested as it stands; any other test of it becomes the lines'
        // membership in the values that passed, which drives that field's index.
        const QString index = best->on.rangedOnIndex(t) ? schema::plainIndexName(t, best->field) : membership(*best);
        p.hint = QStringLiteral(" INDEXED BY ") + sql::quoted(index);
        p.keys.reset();
        p.rowids.reset();
    } else if (best) {
        // Many lines: a walk in the set's order over the stretch they lie in. A field whose
        // passing values are few is tested by membership (a lookup of a number); one with many
        // (a range of ticket numbers) by its terms as they stand, the ordered rules remembering
        // each prefix they have seen.
        for (const Told& one : told)
            if (one.values <= kFewValues && !one.on.rangedOnIndex(t) && one.field != wholeStretch)
                membership(one);
        p.hint = keyOrder || order.field.empty() ? walkHint(t, order) : QString();
        if (p.keys && keyOrder) {
            stretch = QStringLiteral("%1 BETWEEN ? AND ?").arg(key);
            // The stretch is that field's test itself: its lines are not tested one by one.
            if (!wholeStretch.empty())
                p.rest = p.rest.without(wholeStretch);
        } else
            p.keys.reset();
        if (p.rowids && order.field.empty())
            stretch = QStringLiteral("rowid BETWEEN ? AND ?");
        else
            p.rowids.reset();
    }
    if (!stretch.isEmpty())
        p.memberships << stretch; // last: its values are bound after the others
    p.key = std::string(t.name) + '|' + std::string(order.field) + '|' + p.rest.shape(t);
    if (!p.memberships.isEmpty() || !p.hint.isEmpty())
        p.key += '|' + p.memberships.join(u'&').toStdString() + '|' + p.hint.toStdString();
    return p;
}

QString RegisterPlan::walkHint(const TableDef& t, const Order& order)
{
    return order.field.empty() ? QStringLiteral(" NOT INDEXED") : QStringLiteral(" INDEXED BY ") + sql::quoted(schema::keyIndexName(t, order.field));
}

QString RegisterPlan::fromWhere(const TableDef& t, const Collator& coll) const
{
    QStringList tests(rest.toSql(t, coll).where);
    tests << memberships;
    return QStringLiteral(" FROM %1%2 WHERE %3").arg(sql::qualified(t), hint, tests.join(QStringLiteral(" AND ")));
}

std::vector<Condition::Bound> RegisterPlan::binds(const TableDef& t, const Collator& coll) const
{
    std::vector<Condition::Bound> out = rest.binds(t, coll);
    // The stretch is tested last.
    if (keys) {
        out.push_back(std::pair<QByteArray, bool>(keys->first, true));
        out.push_back(std::pair<QByteArray, bool>(keys->second, true));
    } else if (rowids) {
        out.push_back(std::int64_t(rowids->first));
        out.push_back(std::int64_t(rowids->second));
    }
    return out;
}

} // namespace db
