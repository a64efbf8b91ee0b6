#include "database/tablewindow.h"

#include "database/sql.h"

#include <algorithm>
#include <tuple>

namespace db {

namespace {

// Rows remembered by place, so that the next window continues from them. Far more than the
// blocks a model keeps; past it the marks are forgotten and reading starts again from the ends.
constexpr size_t kMarksKept = 4096;

} // namespace

TableWindow::TableWindow(Store& store, std::string_view table, Order order, Condition where)
    : store_(&store), table_(&schema::table(table)), order_(order), where_(std::move(where))
{
    if (!order_.field.empty() && !table_->isKeyed(order_.field))
        throw std::logic_error("a table window's order must be a keyed field");
}

bool TableWindow::growsAtEnd() const
{
    return table_->appendOnly && order_.field.empty() && where_.isAll();
}

void TableWindow::invalidate()
{
    if (growsAtEnd() && countKnown_) {
        tailToCount_ = true;
        return;
    }
    countKnown_ = false;
    marks_.clear();
}

qint64 TableWindow::count()
{
    if (countKnown_ && !tailToCount_)
        return count_;
    translateSqliteErrors([&] {
        const QString tab = sql::qualified(*table_);
        if (tailToCount_) {
            // A table emptied meanwhile (as a test may do) is counted whole again.
            engine::Statement& last = store_->cached(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1").arg(tab));
            last.executeStep();
            const qint64 greatest = last.getColumn(0).getInt64();
            last.reset();
            if (greatest < lastRowid_) {
                tailToCount_ = false;
                marks_.clear();
            }
        }
        if (tailToCount_) {
            // Only rows past the last one counted: a search of the rowid, however long the table.
            engine::Statement& st = store_->cached(QStringLiteral("SELECT count(*), ifnull(max(rowid), ?1) FROM %1 WHERE rowid > ?1").arg(tab));
            st.bind(1, static_cast<int64_t>(lastRowid_));
            st.executeStep();
            count_ += st.getColumn(0).getInt64();
            lastRowid_ = st.getColumn(1).getInt64();
            st.reset();
        } else if (where_.isAll()) {
            std::tie(count_, lastRowid_) = store_->countAndLast(table_->name);
        } else {
            count_ = store_->count(table_->name, where_);
        }
    });
    countKnown_ = true;
    tailToCount_ = false;
    return count_;
}

void TableWindow::remember(qint64 place, const Row& row, const QByteArray& key)
{
    if (marks_.size() >= kMarksKept)
        marks_.clear();
    marks_[place] = Mark{key, row.rowid()};
}

std::vector<Row> TableWindow::rows(qint64 first, int n)
{
    std::vector<Row> out;
    const qint64 total = count();
    if (first < 0 || first >= total || n <= 0)
        return out;
    const qint64 want = std::min<qint64>(n, total - first);
    const qint64 end = first + want; // one past the last place wanted

    // Where to read from: the start, the end, or a row already read before or after the window;
    // whichever leaves the fewest rows to skip.
    enum class From { Start, End, After, Before };
    From from = From::Start;
    qint64 skip = first;
    const Mark* anchor = nullptr;
    if (total - end < skip) {
        from = From::End;
        skip = total - end;
    }
    auto after = marks_.lower_bound(first); // the first mark at or past `first`
    if (after != marks_.begin()) {
        auto before = std::prev(after);
        if (first - before->first - 1 < skip) {
            from = From::After;
            skip = first - before->first - 1;
            anchor = &before->second;
        }
    }
    if (auto next = marks_.lower_bound(end); next != marks_.end() && next->first - end < skip) {
        from = From::Before;
        skip = next->first - end;
        anchor = &next->second;
    }
    const bool backwards = from == From::End || from == From::Before;

    const bool keyed = !order_.field.empty();
    const QString key = keyed ? sql::quoted(schema::sortKeyColumn(order_.field)) : QString();
    const Condition::Sql cond = where_.toSql(*table_, store_->collator());
    QString w = cond.where;
    if (anchor) {
        const QChar op = backwards ? u'<' : u'>';
        if (keyed)
            w += QStringLiteral(" AND %1 %2= ? AND (%1 %2 ? OR rowid %2 ?)").arg(key, op);
        else
            w += QStringLiteral(" AND rowid %1 ?").arg(op);
    }
    const QString text = QStringLiteral("SELECT %1%2 FROM %3 WHERE %4%5 LIMIT ? OFFSET ?")
                             .arg(sql::columns(*table_), keyed ? u',' + key : QString(), sql::qualified(*table_), w,
                                  sql::orderBy(*table_, order_, backwards));
    const int keyAt = int(table_->fields.size()) + 1;
    std::vector<QByteArray> keys;
    translateSqliteErrors([&] {
        engine::Statement& st = store_->cached(text);
        int i = sql::bindAll(st, 1, cond.binds);
        if (anchor) {
            if (keyed) {
                st.bind(i++, anchor->key.constData(), int(anchor->key.size()));
                st.bind(i++, anchor->key.constData(), int(anchor->key.size()));
            }
            st.bind(i++, static_cast<int64_t>(anchor->rowid));
        }
        st.bind(i++, static_cast<int64_t>(want));
        st.bind(i++, static_cast<int64_t>(skip));
        try {
            sql::RowReader reader(*table_);
            while (st.executeStep()) {
                out.push_back(reader.read(st));
                if (keyed) {
                    keys.push_back(st.blob(keyAt));
                }
            }
        } catch (...) {
            st.reset();
            st.clearBindings();
            throw;
        }
        st.reset();
        st.clearBindings();
    });
    if (backwards) {
        std::reverse(out.begin(), out.end());
        std::reverse(keys.begin(), keys.end());
    }
    // The first and the last row read mark where the next windows continue.
    if (!out.empty()) {
        remember(first, out.front(), keyed ? keys.front() : QByteArray());
        remember(first + qint64(out.size()) - 1, out.back(), keyed ? keys.back() : QByteArray());
    }
    return out;
}

} // namespace db
