#include "database/registerplan.h"

#include "database/readpool.h"
#include "database/schema.h"
#include "database/sql.h"
#include "database/store.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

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

RegisterPlan RegisterPlan::make(ReadConnection& c, const Collator& coll, const TableDef& t, const Condition& where, const Order& order)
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
    auto blob = [](const SQLite::Column& col) { return QByteArray(static_cast<const char*>(col.getBlob()), col.getBytes()); };

    // How many lines each dictionary field's terms find, and where those lines lie: one pass
    // over the field's distinct values.
    struct Told {
        std::string_view field;
        Condition on;
        Condition::Sql test; // on the dictionary's values
        qint64 lines = 0;
    };
    std::optional<Told> best;
    const std::vector<std::string_view> fields = where.fields();
    for (std::string_view f : fields) {
        Told told{f, where.on(f), {}, 0};
        // An exact text is a lookup of the field's own index where it has one; every other test
        // of a dictionary field goes by its distinct values.
        if (!t.inDictionary(f) || (told.on.onlyExact() && t.hasPlainIndex(f)))
            continue;
        told.test = told.on.toSqlOnValues(t, coll, QStringLiteral("value"));
        SQLite::Statement& sum = c.cached(QStringLiteral("SELECT total(lines), min(first), max(last), min(lo), max(hi) FROM main.%1 "
                                                         "WHERE field = %2 AND %3")
                                              .arg(dictionary)
                                              .arg(t.indexOf(f))
                                              .arg(told.test.where));
        sql::bindAll(sum, 1, told.test.binds);
        sum.executeStep();
        told.lines = sum.getColumn(0).getInt64();
        if (told.lines > 0) {
            if (keyOrder)
                narrow(p.keys, blob(sum.getColumn(3)), blob(sum.getColumn(4)));
            else
                narrow(p.rowids, qint64(sum.getColumn(1).getInt64()), qint64(sum.getColumn(2).getInt64()));
        }
        sum.reset();
        sum.clearBindings();
        if (fields.size() == 1)
            p.exactCount = told.lines;
        if (told.lines == 0)
            p.findsNothing = true;
        if (!best || told.lines < best->lines)
            best = std::move(told);
    }

    QString stretch;
    if (best && best->lines <= kFewLines) {
        // Few lines: found through the index of the most telling field and sorted. A range of
        // the field's own index is tested as it stands; any other test of it becomes the lines'
        // membership in the values that pass, which drives that field's index.
        const std::string_view f = best->field;
        QString index;
        if (best->on.rangedOnIndex(t)) {
            index = schema::plainIndexName(t, f);
        } else {
            if (c.valueTables == 0) {
                c.db->exec("CREATE TEMP TABLE IF NOT EXISTS m0 (id INTEGER PRIMARY KEY, value TEXT)");
                c.valueTables = 1;
            }
            c.run(QStringLiteral("DELETE FROM temp.m0"));
            SQLite::Statement& fill = c.cached(QStringLiteral("INSERT INTO temp.m0 SELECT id, value FROM main.%1 WHERE field = %2 AND %3")
                                                   .arg(dictionary)
                                                   .arg(t.indexOf(f))
                                                   .arg(best->test.where));
            sql::bindAll(fill, 1, best->test.binds);
            fill.exec();
            fill.reset();
            fill.clearBindings();
            if (t.hasPlainIndex(f)) {
                p.memberships << QStringLiteral("%1 IN (SELECT value FROM temp.m0)").arg(sql::quoted(f));
                index = schema::plainIndexName(t, f);
            } else {
                p.memberships << QStringLiteral("%1 IN (SELECT id FROM temp.m0)").arg(sql::quoted(schema::valueIdColumn(f)));
                index = schema::valueIdIndexName(t, f);
            }
            p.rest = p.rest.without(f);
        }
        p.hint = QStringLiteral(" INDEXED BY ") + sql::quoted(index);
        p.keys.reset();
        p.rowids.reset();
    } else if (best) {
        // Many lines: a walk in the set's order over the stretch they lie in, each line tested
        // by the terms as they stand (the ordered rules remember each prefix they have seen).
        p.hint = keyOrder ? QStringLiteral(" INDEXED BY ") + sql::quoted(schema::keyIndexName(t, order.field))
                          : order.field.empty() ? QStringLiteral(" NOT INDEXED") : QString();
        if (p.keys && keyOrder)
            stretch = QStringLiteral("%1 BETWEEN ? AND ?").arg(key);
        else
            p.keys.reset();
        if (p.rowids && order.field.empty())
            stretch = QStringLiteral("rowid BETWEEN ? AND ?");
        else
            p.rowids.reset();
    }
    if (!stretch.isEmpty())
        p.memberships << stretch; // last: its values are bound after the others
    p.key = std::string(t.name) + '|' + std::string(order.field) + '|' + p.rest.shape(t) + '|' + p.memberships.join(u'&').toStdString()
            + '|' + p.hint.toStdString();
    return p;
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
