#include "database/resultset.h"

#include "database/snapshot.h"
#include "database/sql.h"
#include "database/store.h"

#include <sqlite3.h>

namespace db {

ReadConnection::ReadConnection(const QString& dir) : db(sql::open(dir, true, &collator)) {}

SQLite::Statement& ReadConnection::cached(const QString& sqlText)
{
    auto& slot = bySql[sqlText];
    if (!slot)
        slot = std::make_unique<SQLite::Statement>(*db, sql::utf8(sqlText));
    return *slot;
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
        run(conn_->cached(QStringLiteral("COMMIT")));
        pool_->give(std::move(conn_));
    } catch (...) {
    }
}

Row Snapshot::readRow(const TableDef& t, qint64 rowid)
{
    auto& st = conn_->byRowid[t.name];
    Row out;
    translateSqliteErrors([&] {
        if (!st)
            st = std::make_unique<SQLite::Statement>(
                *conn_->db, sql::utf8(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(sql::columns(t), sql::qualified(t))));
        st->bind(1, static_cast<int64_t>(rowid));
        if (st->executeStep())
            out = sql::readRow(*st, t);
        st->reset();
    });
    return out;
}

ResultSet::ResultSet() = default;

ResultSet::ResultSet(std::shared_ptr<Snapshot> snap, const TableDef& table, std::vector<qint64> rowids)
    : snap_(std::move(snap)), table_(&table), rowids_(std::make_shared<const std::vector<qint64>>(std::move(rowids)))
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
    return snap_->readRow(*table_, (*rowids_)[size_t(index)]);
}

std::vector<Row> ResultSet::rowsAt(int first, int n) const
{
    std::vector<Row> out;
    for (int i = std::max(0, first); i < std::min(count(), first + n); ++i)
        out.push_back(rowAt(i));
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
