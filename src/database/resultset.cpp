#include "database/resultset.h"

#include "database/error.h"
#include "database/readpool.h"
#include "database/registerplan.h"
#include "database/rowstream.h"
#include "database/sql.h"
#include "database/store.h"

#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace db {

namespace {

// The rows a search reads before it returns: a screenful of any list.
constexpr int kRowsReadAlong = 128;
// Rowids gathered in the background are handed over in chunks of this many.
constexpr size_t kChunk = 4096;

} // namespace

// What a set and its copies share. The search fills it; for a large set a worker thread goes on
// gathering while the screen shows the first rows, then ends its read and lets the data go.
struct ResultSet::Rows {
    const TableDef* table = nullptr;
    std::shared_ptr<ReadPool> pool;
    // Rows read with the search: the first screenful, or the whole of a small set.
    std::vector<Row> first;

    mutable std::mutex mutex;
    mutable std::condition_variable grown;
    // A register's set: the rowids of every row found so far, in the set's order.
    std::vector<qint64> rowids;
    // Any other table's large set: the number of rows copied into the connection's table `rs`.
    int copied = 0;
    // The number of rows when the search knew it before gathering them (a register searched by
    // one field of its value dictionary).
    std::optional<int> known;
    // A register's last line as the search read it, where the set is still being gathered: the
    // set is the condition's lines up to it, so that a stream can read them again at once.
    std::optional<qint64> lastLine;
    // The search, for reading a register's set again as a stream.
    Condition where;
    Order order;
    // A register's set known to hold `known` rows and still being gathered: its last row's place
    // and rowid, read ahead by a search of its own from the end (最后一个 at once).
    std::optional<std::pair<int, qint64>> tail;
    bool done = false;
    std::optional<Error> failure;

    // The connection of the search while the worker reads on it; a copied set keeps it, for its
    // table `rs`, until the set is dropped.
    std::unique_ptr<ReadConnection> conn;
    std::thread worker;
    std::atomic<bool> stop{false};
    // What the worker's statement binds in place.
    std::vector<Condition::Bound> binds;

    ~Rows()
    {
        if (worker.joinable()) {
            stop = true;
            {
                // The worker gives a register's connection back under the mutex: interrupt only
                // a read that is still this set's own.
                std::lock_guard lock(mutex);
                if (conn)
                    conn->db->interrupt();
            }
            worker.join();
        }
        if (conn) {
            try {
                if (conn->db->inTransaction())
                    conn->run(QStringLiteral("ROLLBACK"));
                conn->db->exec(QStringLiteral("DROP TABLE IF EXISTS temp.rs"));
                pool->give(std::move(conn));
            } catch (...) {
            }
        }
    }

    int gathered() const // with the mutex held
    {
        if (table->appendOnly)
            return int(std::max(first.size(), rowids.size()));
        return done && copied > 0 ? copied : int(first.size());
    }

    // Waits until the row at this place is gathered or the gathering has ended.
    void waitFor(int index) const
    {
        std::unique_lock lock(mutex);
        grown.wait(lock, [&] { return done || gathered() > index; });
        if (failure && gathered() <= index)
            throw *failure;
    }

    void finish(std::optional<Error> error = std::nullopt)
    {
        std::lock_guard lock(mutex);
        failure = std::move(error);
        done = true;
        grown.notify_all();
    }
};

ResultSet::ResultSet() = default;
ResultSet::ResultSet(std::shared_ptr<Rows> rows) : rows_(std::move(rows)), pos_(0) {}
ResultSet::~ResultSet() = default;
ResultSet::ResultSet(const ResultSet&) = default;
ResultSet& ResultSet::operator=(const ResultSet&) = default;
ResultSet::ResultSet(ResultSet&&) noexcept = default;
ResultSet& ResultSet::operator=(ResultSet&&) noexcept = default;

namespace {

Error translated(const SQLite::Exception& e)
{
    Error out(Error::Kind::Other, QString());
    try {
        translateSqliteErrors([&] { throw e; });
    } catch (const Error& err) {
        out = err;
    }
    return out;
}

// Ends the read of a search: its transaction, where it took one.
void endRead(ReadConnection& c)
{
    if (c.db->inTransaction())
        c.run(QStringLiteral("COMMIT"));
}

// Steps the rest of a register's search in the background, handing the rowids over in chunks;
// then ends the read and gives the connection back.
void gatherRowids(ResultSet::Rows& r, engine::Statement& st, size_t skip)
{
    std::optional<Error> error;
    try {
        std::vector<qint64> chunk;
        chunk.reserve(kChunk);
        // The rows the search has already handed over, when it read them by a statement of its own.
        for (; skip > 0 && !r.stop && st.step(); --skip) {
        }
        while (!r.stop && st.step()) {
            chunk.push_back(st.int64(0));
            if (chunk.size() == kChunk) {
                std::lock_guard lock(r.mutex);
                r.rowids.insert(r.rowids.end(), chunk.begin(), chunk.end());
                r.grown.notify_all();
                chunk.clear();
            }
        }
        std::lock_guard lock(r.mutex);
        r.rowids.insert(r.rowids.end(), chunk.begin(), chunk.end());
    } catch (const SQLite::Exception& e) {
        error = translated(e);
    } catch (const Error& e) {
        error = e;
    }
    st.release();
    std::unique_ptr<ReadConnection> done;
    try {
        endRead(*r.conn);
        std::lock_guard lock(r.mutex);
        done = std::move(r.conn);
    } catch (const SQLite::Exception& e) {
        if (!error)
            error = translated(e);
    } catch (const Error& e) {
        if (!error)
            error = e;
    }
    // A read that failed or was stopped is handed on too (opening another connection would cost
    // the next search 5 ms on a data directory, and on a server every statement prepared again):
    // the pool keeps it once its transaction is ended and, on a server, a cancel sent to it is
    // spent. Its temporary tables of passing values are made again when next wanted, as a failure
    // may have undone the transaction that made them.
    if (done && error)
        done->valueTables = 0;
    if (done)
        r.pool->give(std::move(done));
    r.finish(std::move(error));
}

// Copies every row of a large set into the connection's table `rs`, in the set's order, then
// ends the read; the set's rows are read from the copy from then on.
void copyRows(ResultSet::Rows& r, const QString& copySql)
{
    std::optional<Error> error;
    int n = 0;
    try {
        std::unique_ptr<engine::Statement> copy = r.conn->db->prepare(copySql);
        sql::bindAll(*copy, 1, r.binds);
        n = copy->exec();
        r.conn->run(QStringLiteral("COMMIT"));
    } catch (const SQLite::Exception& e) {
        error = translated(e);
    } catch (const Error& e) {
        error = e;
    }
    {
        std::lock_guard lock(r.mutex);
        r.copied = n;
    }
    r.finish(std::move(error));
}

} // namespace

ResultSet ResultSet::search(std::shared_ptr<ReadPool> pool, const Collator& coll, const TableDef& t, const Condition& where,
                            const Order& requested)
{
    auto rows = std::make_shared<Rows>();
    rows->table = &t;
    rows->pool = pool;
    const Order order = sortFreeOrder(t, where, requested);
    rows->where = where;
    rows->order = order;
    translateSqliteErrors([&] {
        rows->conn = pool->take();
        ReadConnection& c = *rows->conn;
        // Everything the search reads, now and in the background, is the data as it stands now:
        // one statement alone is that already; several are read in one transaction.
        auto readTogether = [&] { c.db->beginRead(); };
        if (t.appendOnly) {
            const RegisterPlan plan = RegisterPlan::make(c, coll, t, where, order, pool.get(), readTogether);
            if (plan.findsNothing) {
                endRead(c);
                pool->give(std::move(rows->conn));
                rows->done = true;
                return;
            }
            rows->binds = plan.binds(t, coll);
            if (plan.exactCount)
                rows->known = int(*plan.exactCount);
            auto& sel = c.select(t, plan.key, [&] { return plan.fromWhere(t, coll) + sql::orderBy(t, order); });
            engine::Statement& st = *sel.statement;
            size_t handed = 0; // rows the worker's statement must pass by
            bool more = true;
            if (!sel.readsRows && plan.exactCount && *plan.exactCount <= kRowsReadAlong) {
                // The engine sorts what it finds, and the set is known to be no more than a
                // screenful: its whole rows are sorted and read with the search, in one pass.
                engine::Statement& whole = c.cachedBy(plan.key + "|whole", [&] {
                    return QStringLiteral("SELECT ") + sql::columns(t) + plan.fromWhere(t, coll) + sql::orderBy(t, order);
                });
                whole.fewRows();
                sql::bindAll(whole, 1, rows->binds);
                sql::RowReader reader(t);
                while (whole.executeStep()) {
                    rows->rowids.push_back(whole.getColumn(0).getInt64());
                    rows->first.push_back(reader.read(whole));
                }
                whole.reset();
                whole.clearBindings();
                more = false;
            } else if (!sel.readsRows) {
                // The engine sorts what it finds: the first screenful comes from a sort that keeps
                // only a screenful (and one more), the whole sort is left to the background.
                if (!c.db->inTransaction())
                    readTogether();
                // A walk the plan chose (many lines, in the order's index) is walked on a server too,
                // which takes no index hint; one over a stretch alone is the same plan for any.
                c.db->plan(plan.walksStretchAlone()     ? engine::Connection::Planning::OnceForAny
                           : plan.walksTheOrder(t, order) ? engine::Connection::Planning::WalkingTheOrder
                                                          : engine::Connection::Planning::ForTheirValues);
                // A server sorts no more than a screenful here, and its rows come whole with it,
                // in the same round trip; the embedded engine sorts the rowids of what it finds.
                const bool whole = c.db->kind() == engine::Kind::Server;
                engine::Statement& top = c.cachedBy(plan.key + (whole ? "|top whole" : "|top"), [&] {
                    return QStringLiteral("SELECT ") + (whole ? sql::columns(t) : QStringLiteral("rowid")) + plan.fromWhere(t, coll) + sql::orderBy(t, order) +
                           QStringLiteral(" LIMIT %1").arg(kRowsReadAlong + 1);
                });
                top.fewRows();
                sql::bindAllInPlace(top, 1, rows->binds);
                sql::RowReader reader(t);
                while (top.step()) {
                    rows->rowids.push_back(top.int64(0));
                    if (whole && rows->first.size() < size_t(kRowsReadAlong))
                        rows->first.push_back(reader.read(top));
                }
                top.release();
                more = rows->rowids.size() > size_t(kRowsReadAlong);
                handed = rows->rowids.size();
            } else {
                sql::bindAllInPlace(st, 1, rows->binds);
                sql::RowReader reader(t);
                while (rows->rowids.size() < size_t(kRowsReadAlong) && (more = st.step())) {
                    rows->rowids.push_back(st.int64(0));
                    rows->first.push_back(reader.read(st));
                }
                if (more && (more = st.step()))
                    rows->rowids.push_back(st.int64(0));
            }
            if (!more) {
                st.release();
                endRead(c);
                pool->give(std::move(rows->conn));
                rows->done = true;
            } else {
                // Asked while the search's read is still open (its statement stepping, or its
                // transaction), so it is the register as the search reads it.
                if (plan.lastLine) {
                    rows->lastLine = *plan.lastLine;
                } else {
                    engine::Statement& last = c.cached(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1").arg(sql::qualified(t)));
                    last.executeStep();
                    rows->lastLine = last.getColumn(0).getInt64();
                    last.reset();
                }
                if (handed > 0)
                    sql::bindAllInPlace(st, 1, rows->binds);
                rows->worker = std::thread([r = rows.get(), &st, handed] { gatherRowids(*r, st, handed); });
            }
            return;
        }
        // Any other table: a screenful, and one row more to tell whether there is more; the rest
        // is copied later in the same read. The statement is found by the search's shape, so
        // that its text is built once.
        readTogether();
        c.db->plan(engine::Connection::Planning::ForTheirValues);
        rows->binds = where.binds(t, coll);
        auto fromWhereOrder = [&] {
            return QStringLiteral(" FROM %1 WHERE %2%3").arg(sql::qualified(t), where.toSql(t, coll).where, sql::orderBy(t, order));
        };
        const std::string shape = std::string(t.name) + '|' + std::string(order.field) + '|' + where.shape(t);
        engine::Statement& st = c.cachedBy("first|" + shape, [&] {
            return QStringLiteral("SELECT ") + sql::columns(t) + fromWhereOrder() + QStringLiteral(" LIMIT %1").arg(kRowsReadAlong + 1);
        });
        st.fewRows();
        sql::bindAll(st, 1, rows->binds);
        sql::RowReader reader(t);
        while (st.executeStep())
            rows->first.push_back(reader.read(st));
        st.reset();
        st.clearBindings();
        if (rows->first.size() <= size_t(kRowsReadAlong)) {
            c.run(QStringLiteral("COMMIT"));
            pool->give(std::move(rows->conn));
            rows->done = true;
            return;
        }
        rows->first.pop_back();
        // More than a screenful: the rest is copied in the background, in the same read.
        // The copy's own rowid keeps the set's order (a server's given in the order of the rows
        // written), rid the row's rowid in its table.
        const bool server = c.db->kind() == engine::Kind::Server;
        QStringList cols, typed;
        for (auto& f : t.fields) {
            cols << sql::quoted(f.name);
            const bool text = f.kind == Kind::Text || f.kind == Kind::Date;
            typed << sql::quoted(f.name) + (text ? QStringLiteral(" text COLLATE \"C\"") : QStringLiteral(" bigint"));
        }
        c.db->exec(server ? QStringLiteral("CREATE TEMP TABLE rs (rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, rid bigint, %1)").arg(typed.join(u','))
                          : QStringLiteral("CREATE TEMP TABLE rs (rid INTEGER, %1)").arg(cols.join(u',')));
        const QString copySql = QStringLiteral("INSERT INTO temp.rs (rid,%1) SELECT ").arg(cols.join(u',')) + sql::columns(t) + fromWhereOrder();
        rows->worker = std::thread([r = rows.get(), copySql] { copyRows(*r, copySql); });
    });
    return ResultSet(std::move(rows));
}

std::unique_ptr<RowStream> ResultSet::stream(int blockRows) const
{
    if (!rows_ || !rows_->table->appendOnly)
        return nullptr;
    qint64 last = 0;
    if (rows_->lastLine) {
        last = *rows_->lastLine;
    } else {
        // Every line of the set has a rowid up to its greatest, and a line saved after the search
        // one past every line there was: bounded so, the search finds the set's lines again.
        std::unique_lock lock(rows_->mutex);
        rows_->grown.wait(lock, [&] { return rows_->done; });
        if (rows_->failure)
            throw *rows_->failure;
        for (qint64 id : rows_->rowids)
            last = std::max(last, id);
    }
    return std::make_unique<RowStream>(rows_->pool, *rows_->table, rows_->where, rows_->order, blockRows, last);
}

const TableDef* ResultSet::table() const
{
    return rows_ ? rows_->table : nullptr;
}

int ResultSet::count() const
{
    if (!rows_)
        return 0;
    std::unique_lock lock(rows_->mutex);
    if (rows_->known)
        return *rows_->known;
    rows_->grown.wait(lock, [&] { return rows_->done; });
    if (rows_->failure)
        throw *rows_->failure;
    return rows_->gathered();
}

std::optional<Error> ResultSet::failure() const
{
    if (!rows_)
        return std::nullopt;
    std::lock_guard lock(rows_->mutex);
    return rows_->failure;
}

int ResultSet::available() const
{
    if (!rows_)
        return 0;
    std::lock_guard lock(rows_->mutex);
    return rows_->gathered();
}

bool ResultSet::complete() const
{
    if (!rows_)
        return true;
    std::lock_guard lock(rows_->mutex);
    return rows_->done;
}

bool ResultSet::has(int index) const
{
    if (!rows_ || index < 0)
        return false;
    std::unique_lock lock(rows_->mutex);
    if (rows_->tail && rows_->tail->first == index)
        return true;
    rows_->grown.wait(lock, [&] { return rows_->done || rows_->gathered() > index; });
    return rows_->gathered() > index;
}

Row ResultSet::rowAt(int index) const
{
    std::vector<Row> one = rowsAt(index, 1);
    return one.empty() ? Row() : std::move(one.front());
}

std::vector<Row> ResultSet::rowsAt(int first, int n) const
{
    if (!rows_ || first < 0 || n <= 0)
        return {};
    Rows& r = *rows_;
    if (n == 1) {
        // The last row read ahead: by its rowid, whatever has been gathered.
        std::optional<qint64> ahead;
        {
            std::lock_guard lock(r.mutex);
            if (r.tail && r.tail->first == first && r.gathered() <= first)
                ahead = r.tail->second;
        }
        if (ahead) {
            std::vector<Row> out;
            translateSqliteErrors([&] {
                PooledConnection c(r.pool);
                out = c->readRows(*r.table, &*ahead, 1);
            });
            return out;
        }
    }
    r.waitFor(first + n - 1);
    const int to = std::min(first + n, available());
    if (first >= to)
        return {};
    const int held = std::clamp(int(r.first.size()), first, to);
    std::vector<Row> out(r.first.begin() + first, r.first.begin() + held);
    if (held == to)
        return out;
    std::vector<Row> rest;
    translateSqliteErrors([&] {
        if (r.table->appendOnly) {
            // Register lines never change once written: read them as they stand now.
            std::vector<qint64> ids;
            {
                std::lock_guard lock(r.mutex);
                ids.assign(r.rowids.begin() + held, r.rowids.begin() + to);
            }
            PooledConnection c(r.pool);
            rest = c->readRows(*r.table, ids.data(), ids.size());
        } else {
            // Named columns, not "*": the text, and so the kept statement, is the table's own.
            QString cols = sql::columns(*r.table);
            cols.replace(0, 5, QStringLiteral("rid")); // "rowid,…" is "rid,…" in the copy
            engine::Statement& st = r.conn->cached(QStringLiteral("SELECT %1 FROM temp.rs WHERE rowid > ? AND rowid <= ? ORDER BY rowid").arg(cols));
            st.bind(1, static_cast<int64_t>(held));
            st.bind(2, static_cast<int64_t>(to));
            sql::RowReader reader(*r.table);
            while (st.executeStep())
                rest.push_back(reader.read(st));
            st.reset();
        }
    });
    out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return out;
}

void ResultSet::setPosition(int index)
{
    if (index < 0) {
        pos_ = -1;
        return;
    }
    pos_ = has(index) ? index : count();
}

bool ResultSet::first()
{
    pos_ = has(0) ? 0 : count();
    return onRow();
}

void ResultSet::readTail() const
{
    Rows& r = *rows_;
    std::optional<qint64> lastLine;
    int n = 0;
    {
        std::lock_guard lock(r.mutex);
        if (!r.table->appendOnly || !r.known || r.done || r.tail || !r.lastLine || *r.known <= r.gathered())
            return;
        lastLine = r.lastLine;
        n = *r.known;
    }
    // The set's order turned round, over the lines the search could see: its first row is the
    // set's last.
    std::optional<qint64> rowid;
    translateSqliteErrors([&] {
        PooledConnection c(r.pool);
        const TableDef& t = *r.table;
        c->run(QStringLiteral("BEGIN"));
        try {
            const RegisterPlan plan = RegisterPlan::make(*c, c->collator, t, r.where, r.order, r.pool.get());
            if (!plan.findsNothing) {
                std::vector<Condition::Bound> binds = plan.binds(t, c->collator);
                binds.push_back(std::int64_t(*lastLine));
                engine::Statement& st = c->cachedBy(plan.key + "|tail", [&] {
                    return QStringLiteral("SELECT rowid") + plan.fromWhere(t, c->collator) + QStringLiteral(" AND rowid <= ?") +
                           sql::orderBy(t, r.order, true) + QStringLiteral(" LIMIT 1");
                });
                sql::bindAll(st, 1, binds);
                if (st.executeStep())
                    rowid = st.getColumn(0).getInt64();
                st.reset();
                st.clearBindings();
            }
        } catch (...) {
            c->run(QStringLiteral("ROLLBACK"));
            throw;
        }
        c->run(QStringLiteral("COMMIT"));
    });
    if (rowid) {
        std::lock_guard lock(r.mutex);
        r.tail.emplace(n - 1, *rowid);
    }
}

bool ResultSet::last()
{
    if (rows_)
        readTail();
    const int n = count();
    pos_ = n > 0 ? n - 1 : -1;
    return onRow();
}

bool ResultSet::next()
{
    if (pos_ < 0 || has(pos_))
        ++pos_;
    return onRow();
}

bool ResultSet::previous()
{
    if (pos_ >= 0)
        pos_ = has(pos_) ? pos_ - 1 : count() - 1;
    return onRow();
}

} // namespace db
