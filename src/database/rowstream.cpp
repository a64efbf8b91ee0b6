#include "database/rowstream.h"

#include "database/readpool.h"
#include "database/registerplan.h"
#include "database/sql.h"

#include <SQLiteCpp/Statement.h>

namespace db {

struct RowStream::Reader {
    explicit Reader(std::shared_ptr<ReadPool> pool) : conn(std::move(pool)) {}
    PooledConnection conn;
    QString first, next; // the statements of the first block and of every one after it
    std::vector<Condition::Bound> binds;
};

RowStream::RowStream(Store& store, std::string_view table, const Condition& where, Order order, int blockRows)
    : table_(&schema::table(table)), order_(order), blockRows_(std::max(1, blockRows)), reader_(std::make_unique<Reader>(store.readers()))
{
    if (!order_.field.empty() && !table_->isKeyed(order_.field))
        throw std::logic_error("a row stream's order must be a keyed field");
    const TableDef& t = *table_;
    const Collator& coll = store.collator();
    translateSqliteErrors([&] {
        ReadConnection& c = *reader_->conn;
        // The plan and the register's last line are read together, as the data stands now.
        c.run(QStringLiteral("BEGIN"));
        const RegisterPlan plan = RegisterPlan::make(c, coll, t, where, order_);
        done_ = plan.findsNothing;
        QString bound;
        std::vector<Condition::Bound> binds = plan.binds(t, coll);
        if (t.appendOnly) {
            SQLite::Statement& last = c.cached(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1").arg(sql::qualified(t)));
            last.executeStep();
            binds.push_back(std::int64_t(last.getColumn(0).getInt64()));
            last.reset();
            bound = QStringLiteral(" AND rowid <= ?");
        }
        c.run(QStringLiteral("COMMIT"));
        reader_->binds = std::move(binds);
        const QString key = order_.field.empty() ? QString() : sql::quoted(schema::sortKeyColumn(order_.field));
        const QString head = QStringLiteral("SELECT %1%2").arg(sql::columns(t), key.isEmpty() ? QString() : u',' + key)
                             + plan.fromWhere(t, coll) + bound;
        const QString tail = sql::orderBy(t, order_) + QStringLiteral(" LIMIT %1").arg(blockRows_);
        reader_->first = head + tail;
        reader_->next = head + (key.isEmpty() ? QStringLiteral(" AND rowid > ?") : QStringLiteral(" AND (%1, rowid) > (?, ?)").arg(key)) + tail;
    });
}

RowStream::~RowStream() = default;

std::vector<Row> RowStream::next()
{
    std::vector<Row> out;
    if (done_)
        return out;
    translateSqliteErrors([&] {
        ReadConnection& c = *reader_->conn;
        SQLite::Statement& st = c.cached(started_ ? reader_->next : reader_->first);
        int at = sql::bindAll(st, 1, reader_->binds);
        if (started_) {
            if (!order_.field.empty())
                st.bind(at++, key_.constData(), int(key_.size()));
            st.bind(at, static_cast<int64_t>(rowid_));
        }
        const int keyColumn = int(table_->fields.size()) + 1;
        out.reserve(size_t(blockRows_));
        try {
            while (st.executeStep()) {
                out.push_back(sql::readRow(st, *table_));
                if (!order_.field.empty()) {
                    SQLite::Column k = st.getColumn(keyColumn);
                    key_ = QByteArray(static_cast<const char*>(k.getBlob()), k.getBytes());
                }
            }
        } catch (...) {
            st.reset();
            throw;
        }
        st.reset();
        st.clearBindings();
    });
    started_ = true;
    if (out.empty() || int(out.size()) < blockRows_)
        done_ = true;
    if (!out.empty())
        rowid_ = out.back().rowid();
    return out;
}

} // namespace db
