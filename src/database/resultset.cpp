#include "database/resultset.h"

#include "database/snapshot.h"
#include "database/sql.h"
#include "database/store.h"

#include <sqlite3.h>

#include <algorithm>

namespace db {

ReadConnection::ReadConnection(const QString& dir) : db(sql::open(dir, true, &collator)) {}

SQLite::Statement& ReadConnection::cached(const QString& sqlText)
{
    auto& slot = bySql[sqlText];
    if (!slot)
        slot = std::make_unique<SQLite::Statement>(*db, sql::utf8(sqlText));
    return *slot;
}

ReadConnection::Select& ReadConnection::select(const TableDef& t, const std::string& key, const std::function<QString()>& fromWhereOrder)
{
    Select& slot = selects[key];
    if (!slot.statement) {
        const QString rest = fromWhereOrder();
        slot.readsRows = !sql::planSorts(*db, QStringLiteral("SELECT rowid") + rest);
        slot.statement = std::make_unique<sql::RawStatement>(
            db->getHandle(), (slot.readsRows ? QStringLiteral("SELECT ") + sql::columns(t) : QStringLiteral("SELECT rowid")) + rest);
    }
    return slot;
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
    return std::make_unique<ReadConnection>(dir_);
}

void ReadPool::give(std::unique_ptr<ReadConnection> c)
{
    std::lock_guard lock(mutex_);
    if (!closed_ && idle_.size() < 8)
        idle_.push_back(std::move(c));
}

void ReadPool::close()
{
    std::lock_guard lock(mutex_);
    closed_ = true;
    idle_.clear();
}

namespace {

void run(SQLite::Statement& st)
{
    st.reset();
    while (st.executeStep()) {
    }
    st.reset();
}

} // namespace

Snapshot::Snapshot(std::shared_ptr<ReadPool> pool, bool pinNow) : pool_(std::move(pool)), conn_(pool_->take())
{
    run(conn_->cached(QStringLiteral("BEGIN")));
    if (!pinNow)
        return;
    // Reading from both files starts the read on each: from here on this connection sees the
    // data as it stands now.
    run(conn_->cached(QStringLiteral("SELECT count(*) FROM main.sqlite_master")));
    run(conn_->cached(QStringLiteral("SELECT count(*) FROM infodb.sqlite_master")));
}

Snapshot::~Snapshot()
{
    try {
        for (auto& [name, st] : conn_->byRowid)
            st->reset();
        for (auto& [text, st] : conn_->bySql)
            st->reset();
        for (auto& [text, sel] : conn_->selects)
            sel.statement->release();
        run(conn_->cached(QStringLiteral("COMMIT")));
        pool_->give(std::move(conn_));
    } catch (...) {
    }
}

namespace {

// Rows are read by rowid in batches of one of these sizes, each a statement kept on the
// connection; the places a batch does not need are given no rowid.
constexpr int kBatchSizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 64, 128};

} // namespace

std::vector<Row> Snapshot::readRows(const TableDef& t, const qint64* rowids, size_t n)
{
    std::vector<Row> out(n);
    translateSqliteErrors([&] {
        for (size_t done = 0; done < n;) {
            const size_t left = n - done;
            size_t b = 0;
            while (b + 1 < std::size(kBatchSizes) && size_t(kBatchSizes[b]) < left)
                ++b;
            const int size = kBatchSizes[b];
            const size_t take = std::min(left, size_t(size));
            auto& st = conn_->byRowid[{t.name, size}];
            if (!st) {
                // One direct lookup per rowid, in one statement.
                const QString one = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(sql::columns(t), sql::qualified(t));
                QStringList arms;
                for (int i = 0; i < size; ++i)
                    arms << one;
                st = std::make_unique<sql::RawStatement>(conn_->db->getHandle(), arms.join(QStringLiteral(" UNION ALL ")));
            }
            sqlite3_stmt* h = st->get();
            // Where each rowid goes in the output, looked up as the rows come back.
            std::vector<std::pair<qint64, size_t>> place(take);
            for (size_t i = 0; i < take; ++i)
                place[i] = {rowids[done + i], done + i};
            std::sort(place.begin(), place.end());
            for (int i = 0; i < size; ++i) {
                if (size_t(i) < take)
                    sqlite3_bind_int64(h, i + 1, rowids[done + size_t(i)]);
                else
                    sqlite3_bind_null(h, i + 1); // finds nothing
            }
            sql::ReleaseAfter release{*st};
            while (st->step()) {
                const qint64 id = sqlite3_column_int64(h, 0);
                auto at = std::lower_bound(place.begin(), place.end(), std::pair<qint64, size_t>(id, 0));
                if (at != place.end() && at->first == id)
                    out[at->second] = sql::readRow(h, t);
            }
            done += take;
        }
    });
    return out;
}

Row Snapshot::readRow(const TableDef& t, qint64 rowid)
{
    return std::move(readRows(t, &rowid, 1).front());
}

ResultSet::ResultSet() = default;

ResultSet::ResultSet(std::shared_ptr<Snapshot> snap, const TableDef& table, std::vector<qint64> rowids, std::vector<Row> first)
    : snap_(std::move(snap)), table_(&table), rowids_(std::make_shared<const std::vector<qint64>>(std::move(rowids))),
      first_(std::make_shared<const std::vector<Row>>(std::move(first)))
{
    pos_ = 0; // on the first row; past the end of an empty set
}

ResultSet::~ResultSet() = default;
ResultSet::ResultSet(const ResultSet&) = default;
ResultSet& ResultSet::operator=(const ResultSet&) = default;
ResultSet::ResultSet(ResultSet&&) noexcept = default;
ResultSet& ResultSet::operator=(ResultSet&&) noexcept = default;

int ResultSet::count() const
{
    return rowids_ ? int(rowids_->size()) : 0;
}

Row ResultSet::rowAt(int index) const
{
    if (!snap_ || index < 0 || index >= count())
        return Row();
    if (index < int(first_->size()))
        return (*first_)[size_t(index)];
    return snap_->readRow(*table_, (*rowids_)[size_t(index)]);
}

std::vector<Row> ResultSet::rowsAt(int first, int n) const
{
    const int from = std::max(0, first), to = std::min(count(), first + n);
    if (!snap_ || from >= to)
        return {};
    const int held = std::clamp(int(first_->size()), from, to);
    std::vector<Row> out(first_->begin() + from, first_->begin() + held);
    if (held < to) {
        std::vector<Row> rest = snap_->readRows(*table_, rowids_->data() + held, size_t(to - held));
        out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    }
    return out;
}

void ResultSet::setPosition(int index)
{
    pos_ = std::clamp(index, -1, count());
}

bool ResultSet::first()
{
    pos_ = count() > 0 ? 0 : count();
    return onRow();
}

bool ResultSet::last()
{
    pos_ = count() > 0 ? count() - 1 : -1;
    return onRow();
}

bool ResultSet::next()
{
    if (pos_ < count())
        ++pos_;
    return onRow();
}

bool ResultSet::previous()
{
    if (pos_ >= 0)
        --pos_;
    return onRow();
}

} // namespace db
