#include "database/tablewindow.h"

#include "database/sql.h"

#include <SQLiteCpp/Statement.h>

namespace db {

TableWindow::TableWindow(Store& store, std::string_view table, Order order)
    : store_(&store), table_(&schema::table(table)), order_(order)
{
    if (!order_.field.empty() && !table_->isKeyed(order_.field))
        throw std::logic_error("a table window's order must be a keyed field");
}

qint64 TableWindow::count()
{
    if (countKnown_)
        return count_;
    translateSqliteErrors([&] {
        // Three statements: together in one, min and max would make the count walk the table
        // instead of the smallest index.
        const QString tab = sql::qualified(*table_);
        auto one = [&](const QString& q) {
            SQLite::Statement& st = store_->cached(q);
            st.executeStep();
            const qint64 v = st.getColumn(0).getInt64();
            st.reset();
            return v;
        };
        count_ = one(QStringLiteral("SELECT count(*) FROM %1").arg(tab));
        firstRowid_ = one(QStringLiteral("SELECT ifnull(min(rowid), 0) FROM %1").arg(tab));
        const qint64 last = one(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1").arg(tab));
        dense_ = order_.field.empty() && count_ > 0 && last - firstRowid_ + 1 == count_;
    });
    countKnown_ = true;
    return count_;
}

std::vector<Row> TableWindow::rows(qint64 first, int n)
{
    std::vector<Row> out;
    const qint64 total = count();
    if (first < 0 || first >= total || n <= 0)
        return out;
    const qint64 want = std::min<qint64>(n, total - first);
    translateSqliteErrors([&] {
        const QString cols = sql::columns(*table_);
        const QString tab = sql::qualified(*table_);
        if (dense_) {
            SQLite::Statement& st = store_->cached(
                QStringLiteral("SELECT %1 FROM %2 WHERE rowid >= ? AND rowid < ? ORDER BY rowid").arg(cols, tab));
            st.bind(1, static_cast<int64_t>(firstRowid_ + first));
            st.bind(2, static_cast<int64_t>(firstRowid_ + first + want));
            while (st.executeStep())
                out.push_back(sql::readRow(st, *table_));
            st.reset();
            return;
        }
        // Skip from whichever end is nearer: the index walk is the cost.
        const bool fromEnd = first > total - (first + want);
        const qint64 offset = fromEnd ? total - (first + want) : first;
        SQLite::Statement& st = store_->cached(QStringLiteral("SELECT %1 FROM %2%3 LIMIT ? OFFSET ?")
                                                   .arg(cols, tab, sql::orderBy(*table_, order_, fromEnd)));
        st.bind(1, static_cast<int64_t>(want));
        st.bind(2, static_cast<int64_t>(offset));
        while (st.executeStep())
            out.push_back(sql::readRow(st, *table_));
        st.reset();
        if (fromEnd)
            std::reverse(out.begin(), out.end());
    });
    return out;
}

} // namespace db
