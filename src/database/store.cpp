#include "database/store.h"

#include "database/cursor.h"
#include "database/datadir.h"
#include "database/presence.h"
#include "database/resultset.h"
#include "database/snapshot.h"
#include "database/sql.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace db {

bool addsStock(Movement m)
{
    return m == Movement::StockIn || m == Movement::SalesReturn;
}

std::string_view priceField(Movement m)
{
    return m == Movement::StockIn ? std::string_view("进价") : std::string_view("单价");
}

namespace {

Error translate(const SQLite::Exception& e)
{
    const QString detail = QString::fromUtf8(e.what());
    switch (e.getErrorCode() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error(Error::Kind::Busy,
                     QStringLiteral("数据正被另一个程序写入，等候数秒后仍未能完成。请稍后再试，数据没有改动。"));
    case SQLITE_FULL:
        return Error(Error::Kind::DiskFull, QStringLiteral("磁盘已满，数据未能写入，数据没有改动。"));
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Error(Error::Kind::Io, QStringLiteral("数据文件无法读写，数据没有改动。（%1）").arg(detail));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Error(Error::Kind::Corrupt, QStringLiteral("数据文件已损坏。（%1）").arg(detail));
    default:
        return Error(Error::Kind::Other, QStringLiteral("数据库错误：%1").arg(detail));
    }
}

template <class F>
auto guarded(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const SQLite::Exception& e) {
        throw translate(e);
    }
}

// Resets a statement when a use of it ends, so that no read stays open on the connection.
struct Use {
    SQLite::Statement& st;
    ~Use()
    {
        try {
            st.reset();
            st.clearBindings();
        } catch (...) {
        }
    }
};

// The rows a select reads along with its search: a screenful of any list.
constexpr int kRowsReadAlong = 128;

// Rows that all hold one text in the order's field stand in stored order under it: saying so
// lets the index that finds them give their order too, with nothing to sort.
Order orderFor(const Condition& where, Order order)
{
    return where.fixes(order.field) ? Order::stored() : order;
}

} // namespace

void translateSqliteErrors(const std::function<void()>& f)
{
    guarded(f);
}

Store::Store(const QString& dir)
    : dir_(dir), collator_(std::make_unique<Collator>()), readers_(std::make_shared<ReadPool>(dir))
{
}

Store::~Store()
{
    statements_.clear();
    readers_->close();
}

SQLite::Statement& Store::cached(const QString& sqlText)
{
    auto& slot = statements_[sqlText];
    if (!slot)
        slot = std::make_unique<SQLite::Statement>(*conn_, sql::utf8(sqlText));
    return *slot;
}

bool Store::exists(const QString& dir)
{
    return datadir::exists(dir);
}

void Store::create(const QString& dir, const FirstOperator& admin)
{
    guarded([&] { datadir::create(dir, admin); });
}

std::unique_ptr<Store> Store::open(const QString& dir)
{
    return guarded([&] {
        datadir::check(dir);
        std::unique_ptr<Store> s(new Store(dir));
        s->conn_ = sql::open(dir, false, s->collator_.get());
        datadir::refreshSortKeys(*s->conn_);
        s->presence_ = std::make_unique<Presence>(dir);
        return s;
    });
}

qint64 Store::count(std::string_view table)
{
    return count(table, Condition());
}

qint64 Store::count(std::string_view table, const Condition& where)
{
    const TableDef& t = schema::table(table);
    return guarded([&] {
        SQLite::Statement& st = query(Query::Count, t, where, Order::stored());
        Use use{st};
        st.executeStep();
        return qint64(st.getColumn(0).getInt64());
    });
}

SQLite::Statement& Store::query(Query kind, const TableDef& t, const Condition& where, Order order)
{
    const std::string key = std::to_string(int(kind)) + '|' + std::string(t.name) + '|' + std::string(order.field) + '|' + where.shape(t);
    SQLite::Statement*& slot = queries_[key];
    if (!slot) {
        const QString w = where.toSql(t, *collator_).where;
        QString q;
        if (kind == Query::Count)
            q = QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(sql::qualified(t), w);
        else
            q = QStringLiteral("SELECT %1 FROM %2 WHERE %3%4%5")
                    .arg(sql::columns(t), sql::qualified(t), w, sql::orderBy(t, orderFor(where, order)),
                         kind == Query::First ? QStringLiteral(" LIMIT 1") : QString());
        slot = &cached(q);
    }
    sql::bindAll(*slot, 1, where.binds(t, *collator_));
    return *slot;
}

QString Store::largestText(std::string_view table, std::string_view field)
{
    const TableDef& t = schema::table(table);
    const FieldDef& f = t.field(field);
    return guarded([&] {
        // Found by field, not by its text: drawing a number is a lookup of a few microseconds,
        // and building the text cost a third of that.
        SQLite::Statement*& slot = largest_[&f];
        if (!slot)
            slot = &cached(QStringLiteral("SELECT %1 FROM %2%3 LIMIT 1")
                               .arg(sql::quoted(field), sql::qualified(t), sql::orderBy(t, Order::by(field), true)));
        SQLite::Statement& st = *slot;
        Use use{st};
        if (!st.executeStep())
            return QString();
        return QString::fromUtf8(st.getColumn(0).getText());
    });
}

std::optional<Row> Store::findFirst(std::string_view table, const Condition& where, Order order)
{
    const TableDef& t = schema::table(table);
    return guarded([&]() -> std::optional<Row> {
        SQLite::Statement& st = query(Query::First, t, where, order);
        Use use{st};
        if (!st.executeStep())
            return std::nullopt;
        return sql::readRow(st, t);
    });
}

std::vector<Row> Store::rows(std::string_view table, const Condition& where, Order order)
{
    const TableDef& t = schema::table(table);
    return guarded([&] {
        SQLite::Statement& st = query(Query::All, t, where, order);
        Use use{st};
        std::vector<Row> out;
        while (st.executeStep())
            out.push_back(sql::readRow(st, t));
        return out;
    });
}

ResultSet Store::select(std::string_view table, const Condition& where, Order order)
{
    const TableDef& t = schema::table(table);
    return guarded([&] {
        // The select below starts the snapshot's read on its table's file; the rows are read
        // later from that file only.
        auto snap = std::make_shared<Snapshot>(readers_, false);
        const std::string key = std::string(t.name) + '|' + std::string(order.field) + '|' + where.shape(t);
        auto& sel = snap->select(t, key, [&] {
            return QStringLiteral(" FROM %1 WHERE %2%3")
                .arg(sql::qualified(t), where.toSql(t, *collator_).where, sql::orderBy(t, orderFor(where, order)));
        });
        sql::RawStatement& st = *sel.statement;
        sql::ReleaseAfter release{st};
        const std::vector<Condition::Bound> binds = where.binds(t, *collator_); // bound in place: kept to the end
        sql::bindAll(st, 1, binds);
        std::vector<qint64> ids;
        std::vector<Row> first;
        while (st.step()) {
            ids.push_back(sqlite3_column_int64(st.get(), 0));
            // The first screenful, where the statement reads whole rows.
            if (sel.readsRows && first.size() < size_t(kRowsReadAlong))
                first.push_back(sql::readRow(st.get(), t));
        }
        return ResultSet(std::move(snap), t, std::move(ids), std::move(first));
    });
}

namespace {

// INSERT of every field plus the sort keys of the keyed fields, computed from the stored text.
QString buildInsertSql(const TableDef& t)
{
    QStringList names, values;
    for (size_t i = 0; i < t.fields.size(); ++i) {
        names << sql::quoted(t.fields[i].name);
        values << QStringLiteral("?%1").arg(i + 1);
    }
    for (auto k : t.keyedFields()) {
        names << sql::quoted(schema::sortKeyColumn(k));
        values << QStringLiteral("ard_sortkey(?%1)").arg(t.indexOf(k) + 1);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(sql::qualified(t), names.join(u','), values.join(u','));
}

QString buildReplaceSql(const TableDef& t)
{
    QStringList sets;
    for (size_t i = 0; i < t.fields.size(); ++i)
        sets << QStringLiteral("%1 = ?%2").arg(sql::quoted(t.fields[i].name)).arg(i + 1);
    for (auto k : t.keyedFields())
        sets << QStringLiteral("%1 = ard_sortkey(?%2)").arg(sql::quoted(schema::sortKeyColumn(k))).arg(t.indexOf(k) + 1);
    return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3").arg(sql::qualified(t), sets.join(u',')).arg(t.fields.size() + 1);
}

// Built once per table: the text is also the key of the statement cache.
template <QString (*Build)(const TableDef&)>
const QString& perTable(const TableDef& t)
{
    static const std::map<std::string_view, QString> memo = [] {
        std::map<std::string_view, QString> m;
        for (auto& table : schema::tables())
            m[table.name] = Build(table);
        return m;
    }();
    return memo.at(t.name);
}

const QString& insertSql(const TableDef& t) { return perTable<buildInsertSql>(t); }
const QString& replaceSql(const TableDef& t) { return perTable<buildReplaceSql>(t); }

void bindRow(SQLite::Statement& st, const Row& r)
{
    const TableDef& t = r.table();
    for (int i = 0; i < r.size(); ++i)
        sql::bindValue(st, i + 1, t.fields[size_t(i)], r.at(i));
}

} // namespace

qint64 Store::insert(const Row& row)
{
    if (row.isNull())
        throw std::logic_error("insert of a null row");
    const TableDef& t = row.table();
    return guarded([&] {
        SQLite::Statement& st = cached(insertSql(t));
        Use use{st};
        bindRow(st, row);
        st.exec();
        ++ownWrites_;
        return qint64(conn_->getLastInsertRowid());
    });
}

qint64 Store::insertNamed(std::string_view table, const std::vector<std::pair<std::string_view, Value>>& values)
{
    Row r(schema::table(table));
    for (auto& [field, v] : values)
        r.set(field, v);
    return insert(r);
}

int Store::appendAll(std::string_view from, std::string_view to)
{
    const TableDef& src = schema::table(from);
    const TableDef& dst = schema::table(to);
    QStringList names, values;
    for (auto& f : dst.fields) {
        if (src.indexOf(f.name) < 0)
            continue;
        names << sql::quoted(f.name);
        values << sql::quoted(f.name);
    }
    for (auto k : dst.keyedFields()) {
        if (src.indexOf(k) < 0)
            continue;
        names << sql::quoted(schema::sortKeyColumn(k));
        values << QStringLiteral("ard_sortkey(%1)").arg(sql::quoted(k));
    }
    return guarded([&] {
        QString q = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY rowid")
                        .arg(sql::qualified(dst), names.join(u','), values.join(u','), sql::qualified(src));
        int n = conn_->exec(sql::utf8(q));
        ++ownWrites_;
        return n;
    });
}

void Store::replace(qint64 rowid, const Row& row)
{
    const TableDef& t = row.table();
    guarded([&] {
        SQLite::Statement& st = cached(replaceSql(t));
        Use use{st};
        bindRow(st, row);
        st.bind(int(t.fields.size()) + 1, static_cast<int64_t>(rowid));
        st.exec();
        ++ownWrites_;
    });
}

int Store::update(std::string_view table, const Condition& where, const std::vector<Assignment>& assignments)
{
    Transaction tx(*this);
    std::vector<Row> found = rows(table, where);
    assign(found, assignments);
    tx.commit();
    return int(found.size());
}

void Store::assign(std::vector<Row>& found, const std::vector<Assignment>& assignments)
{
    if (found.empty() || assignments.empty())
        return;
    const TableDef& t = found.front().table();
    // Only the assigned fields are written (each once), so that an index on a field the
    // assignments leave alone is not rewritten with every change.
    std::vector<int> changed;
    for (auto& a : assignments) {
        const int i = t.indexOf(a.field);
        if (i < 0)
            t.field(a.field); // throws with the name
        if (std::find(changed.begin(), changed.end(), i) == changed.end())
            changed.push_back(i);
    }
    // The statement for this set of fields, found without building its text again: a stock
    // change makes one per ticket line.
    SQLite::Statement*& slot = updates_[{&t, changed}];
    if (!slot) {
        QStringList sets;
        for (size_t k = 0; k < changed.size(); ++k)
            sets << QStringLiteral("%1 = ?%2").arg(sql::quoted(t.fields[size_t(changed[k])].name)).arg(k + 1);
        for (size_t k = 0; k < changed.size(); ++k) {
            const std::string_view f = t.fields[size_t(changed[k])].name;
            if (t.isKeyed(f))
                sets << QStringLiteral("%1 = ard_sortkey(?%2)").arg(sql::quoted(schema::sortKeyColumn(f))).arg(k + 1);
        }
        const QString q = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3").arg(sql::qualified(t), sets.join(u',')).arg(changed.size() + 1);
        slot = guarded([&] { return &cached(q); });
    }
    for (Row& r : found) {
        for (auto& a : assignments)
            r.set(a.field, a.value(r));
        guarded([&] {
            SQLite::Statement& st = *slot;
            Use use{st};
            for (size_t k = 0; k < changed.size(); ++k)
                sql::bindValue(st, int(k) + 1, t.fields[size_t(changed[k])], r.at(changed[k]));
            st.bind(int(changed.size()) + 1, static_cast<int64_t>(r.rowid()));
            st.exec();
            ++ownWrites_;
        });
    }
}

int Store::removeMaster(std::string_view table, std::string_view keyField, const QString& key)
{
    const TableDef& t = schema::table(table);
    t.field(keyField);
    int n = guarded([&] {
        SQLite::Statement st(*conn_, sql::utf8(QStringLiteral("DELETE FROM %1 WHERE %2 = ? OR %2 = ''")
                                                   .arg(sql::qualified(t), sql::quoted(keyField))));
        st.bind(1, text::forStorage(key.trimmed(), t.field(keyField).width).toStdString());
        int changed = st.exec();
        ++ownWrites_;
        return changed;
    });
    // Outside a transaction the removal is committed now: copy it into the file at once, so that
    // the removed rows leave no readable trace there (secure_delete has zeroed them).
    if (!inTransaction())
        checkpoint();
    return n;
}

int Store::empty(std::string_view table)
{
    const TableDef& t = schema::table(table);
    return guarded([&] {
        int n = conn_->exec(sql::utf8(QStringLiteral("DELETE FROM %1").arg(sql::qualified(t))));
        ++ownWrites_;
        return n;
    });
}

int Store::removeWhere(std::string_view table, const Condition& where)
{
    const TableDef& t = schema::table(table);
    return guarded([&] {
        SQLite::Statement& st = cached(QStringLiteral("DELETE FROM %1 WHERE %2").arg(sql::qualified(t), where.toSql(t, *collator_).where));
        Use use{st};
        sql::bindAll(st, 1, where.binds(t, *collator_));
        const int n = st.exec();
        ++ownWrites_;
        return n;
    });
}

bool Store::applyToStock(Movement m, const Row& line)
{
    const QString code = line.text("产品编号");
    const Condition byCode = Condition::exact("产品编号", code);
    const std::string_view price = priceField(m);
    Transaction tx(*this);
    std::vector<Row> stock = rows(tables::kc, byCode);
    if (stock.empty()) {
        if (!addsStock(m))
            return false;
        Row r(schema::table(tables::kc));
        for (auto f : {"产品编号", "零件号", "产品名称", "车型", "产地", "货位", "单位"})
            r.set(f, line.text(f));
        r.set("库存数量", line.number("数量"));
        r.set("进价", line.number(price));
        r.set("库存金额", line.number("金额"));
        insert(r);
    } else {
        const Fixed2 qty = addsStock(m) ? line.number("数量") : -line.number("数量");
        assign(stock,
               {{"产品名称", [&](const Row&) { return Value(line.text("产品名称")); }},
                {"库存数量", [&](const Row& r) { return Value(r.number("库存数量") + qty); }},
                {"进价", [&](const Row&) { return Value(line.number(price)); }},
                {"库存金额", [](const Row& r) { return Value(r.number("库存数量").times(r.number("进价"))); }}});
    }
    tx.commit();
    return true;
}

std::pair<qint64, quint64> Store::changeStamp()
{
    return guarded([&] {
        SQLite::Statement a(*conn_, "PRAGMA main.data_version");
        a.executeStep();
        qint64 v = a.getColumn(0).getInt64();
        SQLite::Statement b(*conn_, "PRAGMA infodb.data_version");
        b.executeStep();
        v = v * 1000003 + b.getColumn(0).getInt64();
        return std::make_pair(v, ownWrites_);
    });
}

void Store::setLockWait(int ms)
{
    lockWaitMs_ = ms;
    sqlite3_busy_timeout(conn_->getHandle(), ms);
}

void Store::checkpoint()
{
    if (inTransaction())
        return;
    try {
        // Do not wait long for readers: what cannot be copied now is copied next time.
        sqlite3_busy_timeout(conn_->getHandle(), 100);
        conn_->exec("PRAGMA main.wal_checkpoint(TRUNCATE); PRAGMA infodb.wal_checkpoint(TRUNCATE);");
    } catch (const SQLite::Exception&) {
    }
    sqlite3_busy_timeout(conn_->getHandle(), lockWaitMs_);
}

// ---- Transaction ----

Transaction::Transaction(Store& store) : store_(store)
{
    if (store_.txDepth_ == 0) {
        guarded([&] {
            SQLite::Statement& st = store_.cached(QStringLiteral("BEGIN IMMEDIATE"));
            Use use{st};
            st.exec();
        });
        outer_ = true;
    }
    ++store_.txDepth_;
}

void Transaction::commit()
{
    if (done_)
        return;
    if (outer_)
        guarded([&] {
            SQLite::Statement& st = store_.cached(QStringLiteral("COMMIT"));
            Use use{st};
            st.exec();
        });
    done_ = true;
    --store_.txDepth_;
    ++store_.ownWrites_;
}

Transaction::~Transaction()
{
    if (done_)
        return;
    --store_.txDepth_;
    if (outer_) {
        try {
            if (!store_.conn_->getHandle() || sqlite3_get_autocommit(store_.conn_->getHandle()) == 0)
                store_.conn_->exec("ROLLBACK");
        } catch (...) {
        }
    }
}

} // namespace db
