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
    QString bestIndex;
    qint64 bestLines = -1;
    const std::vector<std::string_view> fields = where.fields();
    int slot = 0;
    auto blob = [](const SQLite::Column& col) { return QByteArray(static_cast<const char*>(col.getBlob()), col.getBytes()); };
    for (std::string_view f : fields) {
        const Condition on = where.on(f);
        // An exact text is a lookup of the field's own index; every other test of a dictionary
        // field is a test of its distinct values.
        if (!t.inDictionary(f) || on.onlyExact())
            continue;
        // The values of the field that pass, how many lines hold them, and where they lie.
        const QString m = QStringLiteral("temp.m%1").arg(slot);
        if (slot++ >= c.valueTables) {
            c.db->exec(sql::utf8(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY, value TEXT, "
                                                "lines INTEGER, first INTEGER, last INTEGER, lo BLOB, hi BLOB)")
                                     .arg(m.mid(5))));
            c.valueTables = slot;
        }
        c.run(QStringLiteral("DELETE FROM %1").arg(m));
        const Condition::Sql test = on.toSqlOnValues(t, coll, QStringLiteral("value"));
        SQLite::Statement& fill = c.cached(QStringLiteral("INSERT INTO %1 SELECT id, value, lines, first, last, lo, hi FROM main.%2 "
                                                          "WHERE field = %3 AND %4")
                                               .arg(m, sql::quoted(schema::dictionaryTable(t)))
                                               .arg(t.indexOf(f))
                                               .arg(test.where));
        sql::bindAll(fill, 1, test.binds);
        fill.exec();
        fill.reset();
        fill.clearBindings();
        SQLite::Statement& sum = c.cached(QStringLiteral("SELECT total(lines), min(first), max(last), min(lo), max(hi) FROM %1").arg(m));
        sum.executeStep();
        const qint64 lines = sum.getColumn(0).getInt64();
        if (lines > 0) {
            if (keyOrder)
                narrow(p.keys, blob(sum.getColumn(3)), blob(sum.getColumn(4)));
            else
                narrow(p.rowids, qint64(sum.getColumn(1).getInt64()), qint64(sum.getColumn(2).getInt64()));
        }
        sum.reset();
        QString index;
        if (on.rangedOnIndex(t)) {
            // A range of the field's own index: tested as it stands, the dictionary told how
            // many lines it holds and where.
            index = schema::plainIndexName(t, f);
        } else if (t.hasPlainIndex(f)) {
            p.memberships << QStringLiteral("%1 IN (SELECT value FROM %2)").arg(sql::quoted(f), m);
            index = schema::plainIndexName(t, f);
            p.rest = p.rest.without(f);
        } else {
            p.memberships << QStringLiteral("%1 IN (SELECT id FROM %2)").arg(sql::quoted(schema::valueIdColumn(f)), m);
            index = schema::valueIdIndexName(t, f);
            p.rest = p.rest.without(f);
        }
        if (fields.size() == 1)
            p.exactCount = lines;
        if (lines == 0)
            p.findsNothing = true;
        if (bestLines < 0 || lines < bestLines) {
            bestLines = lines;
            bestIndex = index;
        }
    }
    QString stretch;
    if (bestLines >= 0 && bestLines <= kFewLines) {
        p.hint = QStringLiteral(" INDEXED BY ") + sql::quoted(bestIndex);
        p.keys.reset();
        p.rowids.reset();
    } else if (bestLines > kFewLines) {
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
