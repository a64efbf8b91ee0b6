#include "database/readpool.h"

#include "database/store.h"

#include <sqlite3.h>

#include <algorithm>

namespace db {

ReadConnection::ReadConnection(const sql::Location& where) : db(sql::connect(where, true, &collator))
{
    // Sorts and the copies of large result sets go to a temporary file of the engine's (deleted
    // when it is closed), so that memory stays flat whatever a search finds.
    if (db->embedded())
        db->exec(QStringLiteral("PRAGMA temp_store=FILE"));
}

engine::Statement& ReadConnection::cached(const QString& sqlText)
{
    auto& slot = bySql[sqlText];
    if (!slot)
        slot = db->prepare(sqlText);
    return *slot;
}

engine::Statement& ReadConnection::cachedBy(const std::string& key, const std::function<QString()>& sqlText)
{
    auto& slot = byKey[key];
    if (!slot)
        slot = db->prepare(sqlText());
    return *slot;
}

void ReadConnection::run(const QString& sqlText)
{
    engine::Statement& st = cached(sqlText);
    st.reset();
    while (st.executeStep()) {
    }
    st.reset();
    // The temporary tables of passing values made in a transaction rolled back are gone with it
    // (a server's are): made again when next wanted.
    if (sqlText == QLatin1String("ROLLBACK"))
        valueTables = 0;
}

ReadConnection::Select& ReadConnection::select(const TableDef& t, const std::string& key, const std::function<QString()>& fromWhereOrder)
{
    Select& slot = selects[key];
    if (!slot.statement) {
        const QString rest = fromWhereOrder();
        slot.readsRows = !sql::planSorts(*db, QStringLiteral("SELECT rowid") + rest);
        slot.statement = db->prepare((slot.readsRows ? QStringLiteral("SELECT ") + sql::columns(t) : QStringLiteral("SELECT rowid")) + rest);
    }
    return slot;
}

namespace {

// Rows are read by rowid in batches of one of these sizes, each a statement kept on the
// connection; the places a batch does not need are given no rowid.
constexpr int kBatchSizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 64, 128};
constexpr size_t kServerBatch = 4096;

} // namespace

std::vector<Row> ReadConnection::readRows(const TableDef& t, const qint64* rowids, size_t n)
{
    std::vector<Row> out(n);
    const bool server = db->kind() == engine::Kind::Server;
    for (size_t done = 0; done < n;) {
        const size_t left = n - done;
        size_t b = 0;
        while (b + 1 < std::size(kBatchSizes) && size_t(kBatchSizes[b]) < left)
            ++b;
        // A server plans a statement of many arms slowly (128 of them: 25 ms, once a connection):
        // there the rowids are one array, any number of them in one statement.
        const int size = server ? int(std::min(left, kServerBatch)) : kBatchSizes[b];
        const size_t take = std::min(left, size_t(size));
        auto& st = byRowid[{t.name, server ? 0 : size}];
        if (!st && server) {
            st = db->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ANY(CAST(? AS bigint[]))").arg(sql::columns(t), sql::qualified(t)));
        } else if (!st) {
            // One direct lookup per rowid, in one statement.
            const QString one = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(sql::columns(t), sql::qualified(t));
            QStringList arms;
            for (int i = 0; i < size; ++i)
                arms << one;
            st = db->prepare(arms.join(QStringLiteral(" UNION ALL ")));
        }
        // Where each rowid goes in the output, looked up as the rows come back.
        std::vector<std::pair<qint64, size_t>> place(take);
        for (size_t i = 0; i < take; ++i)
            place[i] = {rowids[done + i], done + i};
        std::sort(place.begin(), place.end());
        if (server) {
            st->fewRows();
            std::string ids = "{";
            for (size_t i = 0; i < take; ++i) {
                if (i > 0)
                    ids += ',';
                ids += std::to_string(rowids[done + i]);
            }
            ids += '}';
            st->bind(1, std::string_view(ids));
        }
        for (int i = 0; i < size && !server; ++i) {
            if (size_t(i) < take)
                st->bind(i + 1, std::int64_t(rowids[done + size_t(i)]));
            else
                st->bindNull(i + 1); // finds nothing
        }
        engine::ReleaseAfter release{*st};
        sql::RowReader reader(t);
        while (st->step()) {
            const qint64 id = st->int64(0);
            auto at = std::lower_bound(place.begin(), place.end(), std::pair<qint64, size_t>(id, 0));
            // A rowid asked for twice fills both places (a server's array finds its row once).
            for (; at != place.end() && at->first == id; ++at)
                if (out[at->second].isNull())
                    out[at->second] = reader.read(*st);
        }
        done += take;
    }
    return out;
}

std::unique_ptr<ReadConnection> ReadPool::take()
{
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
    }
    return std::make_unique<ReadConnection>(where_);
}

void ReadPool::give(std::unique_ptr<ReadConnection> c)
{
    if (!c || !c->db->fitForReuse())
        return;
    std::lock_guard lock(mutex_);
    if (!closed_ && idle_.size() < 8)
        idle_.push_back(std::move(c));
}

void ReadPool::close()
{
    std::vector<HeldValues*> held;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        idle_.clear();
        for (auto& [name, h] : held_)
            held.push_back(h.get());
    }
    for (HeldValues* h : held)
        h->stop();
}

HeldValues& ReadPool::held(const TableDef& t, bool prepare)
{
    HeldValues* h = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto& slot = held_[t.name];
        if (!slot)
            slot = std::make_unique<HeldValues>(t, t.heldValues);
        h = slot.get();
        prepare = prepare && !closed_;
    }
    if (prepare)
        h->prepare(*this);
    return *h;
}

PooledConnection::~PooledConnection()
{
    pool_->give(std::move(conn_));
}

} // namespace db
