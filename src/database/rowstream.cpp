#include "database/rowstream.h"

#include "database/readpool.h"
#include "database/registerplan.h"
#include "database/sql.h"



namespace db {

struct RowStream::Reader {
    explicit Reader(std::shared_ptr<ReadPool> pool) : conn(std::move(pool)) {}
    PooledConnection conn;
    // The statements of the first block and of every one after it, on the engine's own interface
    // (they read every row of a register).
    std::unique_ptr<engine::Statement> first, next;
    std::vector<Condition::Bound> binds; // bound in place: kept as long as the statements
    bool walks = false;                  // in the order's own index, from where the last block stopped
};

RowStream::RowStream(Store& store, std::string_view table, const Condition& where, Order order, int blockRows)
    : RowStream(store.readers(), schema::table(table), where, order, blockRows, std::nullopt)
{
}

RowStream::RowStream(std::shared_ptr<ReadPool> pool, const TableDef& table, const Condition& where, Order order, int blockRows,
                     std::optional<qint64> lastRowid)
    : table_(&table), order_(order), blockRows_(std::max(1, blockRows)), reader_(std::make_unique<Reader>(pool))
{
    if (!order_.field.empty() && !table_->isKeyed(order_.field))
        throw std::logic_error("a row stream's order must be a keyed field");
    const TableDef& t = *table_;
    translateSqliteErrors([&] {
        ReadConnection& c = *reader_->conn;
        const Collator& coll = c.collator;
        // The plan and the register's last line are read together, as the data stands now.
        c.run(QStringLiteral("BEGIN"));
        RegisterPlan plan = RegisterPlan::make(c, coll, t, where, order_, pool.get());
        // Where no index tells more, every block walks on from where the last one stopped, in the
        // order's own index (never a sort of everything that is left, block after block).
        if (plan.hint.isEmpty())
            plan.hint = RegisterPlan::walkHint(t, order_);
        reader_->walks = plan.walksTheOrder(t, order_);
        done_ = plan.findsNothing;
        QString bound;
        std::vector<Condition::Bound> binds = plan.binds(t, coll);
        if (lastRowid) {
            binds.push_back(std::int64_t(*lastRowid));
            bound = QStringLiteral(" AND rowid <= ?");
        } else if (t.appendOnly) {
            engine::Statement& last = c.cached(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1").arg(sql::qualified(t)));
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
        reader_->first = c.db->prepare(head + tail);
        reader_->next = c.db->prepare(
            head + (key.isEmpty() ? QStringLiteral(" AND rowid > ?") : QStringLiteral(" AND (%1, rowid) > (?, ?)").arg(key)) + tail);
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
        // Each block a read of its own, planned for the values it binds (see engine::Connection::
        // plan): a server that kept one plan for every block from the sixth on read a year's lines
        // again for each of them, by their dates; and, where the stream walks, walked as the index
        // hint has the embedded engine walk. Begun with the block's statement, in its round trip.
        c.db->beginRead();
        c.db->plan(reader_->walks ? engine::Connection::Planning::WalkingTheOrder : engine::Connection::Planning::ForTheirValues);
        try {
            engine::Statement& st = started_ ? *reader_->next : *reader_->first;
            engine::ReleaseAfter release{st};
            int at = sql::bindAllInPlace(st, 1, reader_->binds);
            if (started_) {
                if (!order_.field.empty())
                    st.bind(at++, key_.constData(), int(key_.size()));
                st.bind(at, std::int64_t(rowid_));
            }
            const int keyColumn = int(table_->fields.size()) + 1;
            out.reserve(size_t(blockRows_));
            sql::RowReader reader(*table_);
            while (st.step()) {
                out.push_back(reader.read(st));
                // The sort key of a full block's last row, where the next block starts.
                if (int(out.size()) == blockRows_ && !order_.field.empty())
                    key_ = st.blob(keyColumn);
            }
        } catch (...) {
            try {
                if (c.db->inTransaction())
                    c.run(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw;
        }
        c.run(QStringLiteral("COMMIT"));
    });
    started_ = true;
    if (out.empty() || int(out.size()) < blockRows_)
        done_ = true;
    if (!out.empty())
        rowid_ = out.back().rowid();
    return out;
}

} // namespace db
