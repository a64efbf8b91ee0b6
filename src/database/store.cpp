#include "database/store.h"

#include "database/backup.h"
#include "database/cursor.h"
#include "database/datadir.h"
#include "database/engine.h"
#include "database/presence.h"
#include "database/resultset.h"
#include "database/readpool.h"
#include "database/move.h"
#include "database/server.h"
#include "database/sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVersionNumber>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>

namespace db {

bool addsStock(Movement m)
{
    return m == Movement::StockIn || m == Movement::SalesReturn;
}

std::string_view priceField(Movement m)
{
    return m == Movement::StockIn ? std::string_view(field::purchasePrice) : std::string_view(field::unitPrice);
}

namespace {

Error translate(const SQLite::Exception& e)
{
    // The engine's words are English: they are kept for support, the user reads Chinese only.
    const QString detail = QString::fromUtf8(e.what());
    switch (e.getErrorCode() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error(Error::Kind::Busy,
                     QStringLiteral("数据正被另一个程序写入，等候数秒后仍未能完成。请稍后再试，数据没有改动。"), detail);
    case SQLITE_FULL:
        return Error(Error::Kind::DiskFull, QStringLiteral("磁盘已满，数据未能写入，数据没有改动。"), detail);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Error(Error::Kind::Io, QStringLiteral("数据文件无法读写，数据没有改动。"), detail);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Error(Error::Kind::Corrupt, QStringLiteral("数据文件已损坏。"), detail);
    default:
        return Error(Error::Kind::Other, QStringLiteral("数据库操作未能完成，数据没有改动。"), detail);
    }
}

// Files or a folder that the system lets the program only read (copied from a disc, marked
// read-only) would open, and then refuse every save the user makes: said at once, naming what
// cannot be written. Looked at before the engine opens them, which would leave its log files
// beside files it cannot write.
void refuseReadOnly(const QString& dir)
{
    if (!QFileInfo(dir).isWritable())
        throw Error(Error::Kind::Io,
                    QStringLiteral("数据目录 %1 是只读的，本程序无法在其中保存数据。请让这个文件夹可以写入后再启动本程序，数据没有改动。")
                        .arg(QDir::toNativeSeparators(dir)));
    for (const Container c : {Container::Parts, Container::Info}) {
        QFile file(QDir(dir).filePath(schema::fileName(c)));
        if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            throw Error(Error::Kind::Io,
                        QStringLiteral("数据文件 %1 是只读的，本程序无法在其中保存数据。请取消这个文件的只读属性后再启动本程序，数据没有改动。")
                            .arg(QDir::toNativeSeparators(file.fileName())),
                        file.errorString());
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
using Use = engine::ReleaseAfter;

} // namespace

Order sortFreeOrder(const TableDef& t, const Condition& where, Order order)
{
    if (!where.fixes(order.field) || (t.appendOnly && order.field == t.orderedBy))
        return order;
    return Order::stored();
}

void translateSqliteErrors(const std::function<void()>& f)
{
    guarded(f);
}

Store::Store(const QString& dir, const QString& server)
    : dir_(dir), server_(server), collator_(std::make_unique<Collator>()), readers_(std::make_shared<ReadPool>(sql::Location{dir, server}))
{
}

Store::~Store()
{
    // On a server this copy's presence is let go of while the connection is still open (see
    // ~Presence); a data directory's lock file stays until the files are closed.
    if (conn_ && conn_->kind() == engine::Kind::Server)
        presence_.reset();
    statements_.clear();
    readers_->close();
}

engine::Statement& Store::cached(const QString& sqlText)
{
    auto& slot = statements_[sqlText];
    if (!slot)
        slot = conn_->prepare(sqlText);
    return *slot;
}

SQLite::Database& Store::connection()
{
    if (!conn_->embedded())
        throw std::logic_error("the books are on a server: no data files");
    return *conn_->embedded();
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
        finishInterruptedRestore(dir);
        datadir::check(dir);
        std::unique_ptr<Store> s(new Store(dir));
        refuseReadOnly(dir);
        s->conn_ = engine::embedded(sql::open(dir, false, s->collator_.get()));
        datadir::refreshSortKeys(*s->conn_->embedded());
        s->presence_ = std::make_unique<Presence>(dir);
        return s;
    });
}

void Store::rekeyOnServer()
{
    // In one transaction, holding the write lock: what another desk does meanwhile waits for it.
    Transaction tx(*this);
    const QString meta = QStringLiteral("main.%1").arg(QLatin1String(datadir::kMetaTable));
    {
        engine::Statement& st = cached(QStringLiteral("SELECT value FROM %1 WHERE key = 'collation'").arg(meta));
        Use use{st};
        if (st.step() && QString::fromUtf8(st.text(0).data(), qsizetype(st.text(0).size())) == Collator::version())
            return; // another desk of this version did it meanwhile
    }
    for (const TableDef& t : schema::tables()) {
        const auto keyed = t.keyedFields();
        if (keyed.empty())
            continue;
        QStringList texts, sets;
        for (size_t i = 0; i < keyed.size(); ++i) {
            texts << sql::quoted(keyed[i]);
            sets << QStringLiteral("%1 = ?%2").arg(sql::quoted(schema::sortKeyColumn(keyed[i]))).arg(i + 1);
        }
        // A stretch of rows at a time, read whole before their new keys are written.
        engine::Statement& read = cached(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ?1 ORDER BY rowid LIMIT 4096").arg(texts.join(u','), sql::qualified(t)));
        engine::Statement& write = cached(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3").arg(sql::qualified(t), sets.join(u',')).arg(keyed.size() + 1));
        qint64 after = std::numeric_limits<qint64>::min();
        for (;;) {
            std::vector<std::pair<qint64, QStringList>> rows;
            {
                Use use{read};
                read.bind(1, static_cast<int64_t>(after));
                while (read.step()) {
                    QStringList values;
                    for (size_t i = 0; i < keyed.size(); ++i) {
                        const std::string_view v = read.text(int(i) + 1);
                        values << QString::fromUtf8(v.data(), qsizetype(v.size()));
                    }
                    rows.emplace_back(read.int64(0), std::move(values));
                }
            }
            if (rows.empty())
                break;
            for (const auto& [rowid, values] : rows) {
                Use use{write};
                for (size_t i = 0; i < keyed.size(); ++i)
                    sql::bindSortKey(write, int(i) + 1, t.field(keyed[i]), values[int(i)], *collator_);
                write.bind(int(keyed.size()) + 1, static_cast<int64_t>(rowid));
                write.execLater();
            }
            after = rows.back().first;
        }
        // A register's value dictionary holds, for each value, the least and the greatest key of
        // its lines in the register's order: the first and the last of the index that finds them.
        if (!t.dictionary.empty() && !t.orderedBy.empty()) {
            const QString key = sql::quoted(schema::sortKeyColumn(t.orderedBy));
            const QString dict = QStringLiteral("main.") + sql::quoted(schema::dictionaryTable(t));
            for (auto f : t.dictionary) {
                const QString lines = t.hasPlainIndex(f) ? QStringLiteral("%1 = d.value").arg(sql::quoted(f))
                                                         : QStringLiteral("%1 = d.id").arg(sql::quoted(schema::valueIdColumn(f)));
                engine::Statement& st = cached(QStringLiteral("UPDATE %1 AS d SET lo = ifnull((SELECT %2 FROM %3 WHERE %4 ORDER BY %2 LIMIT 1), x''), "
                                                              "hi = ifnull((SELECT %2 FROM %3 WHERE %4 ORDER BY %2 DESC LIMIT 1), x'') WHERE field = %5")
                                                   .arg(dict, key, sql::qualified(t), lines)
                                                   .arg(t.indexOf(f)));
                Use use{st};
                st.execLater();
            }
        }
    }
    engine::Statement& mark = cached(QStringLiteral("UPDATE %1 SET value = ?1 WHERE key = 'collation'").arg(meta));
    {
        Use use{mark};
        mark.bind(1, Collator::version().toStdString());
        mark.execLater();
    }
    tx.commit();
}

bool Store::namesServer(const QString& where)
{
    return where.startsWith(QStringLiteral("postgresql://")) || where.startsWith(QStringLiteral("postgres://")) ||
           (where.contains(u'=') && !QFileInfo(where).exists());
}

std::unique_ptr<Store> Store::openAt(const QString& where)
{
    return namesServer(where) ? openServer(where) : open(where);
}

std::unique_ptr<Store> Store::openServer(const QString& conninfo)
{
    return guarded([&] {
        std::unique_ptr<Store> s(new Store(QString(), conninfo));
        s->conn_ = engine::server(conninfo);
        {
            server::Connection pg(conninfo);
            QString mark;
            switch (move::whatItHolds(pg, &mark)) {
            case move::Holds::Nothing:
                throw Error(Error::Kind::Missing, QStringLiteral("服务器上的数据库（%1）是空的，还没有账本。").arg(pg.describe()));
            case move::Holds::Other:
                throw Error(Error::Kind::Schema, QStringLiteral("服务器上的数据库（%1）不是本程序的数据库，不能打开。").arg(pg.describe()));
            case move::Holds::Books: break;
            }
            if (mark != move::schemaMark())
                throw Error(Error::Kind::Schema, QStringLiteral("服务器上的数据库（%1）是本程序另一版本的账本，不能打开。").arg(pg.describe()), mark);
            // The sort keys on the server are those of the program that wrote them: a program whose
            // stroke order differs would file new rows out of order among them. A newer one makes
            // them again, when no other desk has the books open (the others are then refused until
            // they run it too); an older one is refused, or the books would go back and forth.
            server::Result c = pg.exec(QStringLiteral("SELECT value FROM main.%1 WHERE key = 'collation'").arg(QLatin1String(datadir::kMetaTable)));
            if (c.rows() == 1 && c.text(0, 0) != Collator::version()) {
                const QString versions = c.text(0, 0) + QStringLiteral(" / ") + Collator::version();
                if (QVersionNumber::fromString(c.text(0, 0)) > QVersionNumber::fromString(Collator::version()))
                    throw Error(Error::Kind::Schema,
                                QStringLiteral("服务器上的账本（%1）已按新版本的笔画顺序排好，本程序的版本较旧，不能打开。请在这台计算机上换用新版本的程序。").arg(pg.describe()),
                                versions);
                s->presence_ = std::make_unique<Presence>(*s->conn_);
                if (s->presence_->othersRunning())
                    throw Error(Error::Kind::Busy,
                                QStringLiteral("服务器上的账本（%1）要按本程序的笔画顺序重新排好，这时不能有别的计算机打开账本。请先在其他计算机上退出本程序，再打开。").arg(pg.describe()),
                                versions);
                s->rekeyOnServer();
            }
        }
        if (!s->presence_)
            s->presence_ = std::make_unique<Presence>(*s->conn_);
        return s;
    });
}

namespace {

// The statement that counts a whole table.
QString countSql(const TableDef& t, engine::Kind engine)
{
    const auto date = std::find_if(t.dictionary.begin(), t.dictionary.end(), [&](std::string_view f) { return t.field(f).kind == Kind::Date; });
    if (engine == engine::Kind::Server && date != t.dictionary.end()) {
        // A server counts a table by reading all of it (a million register lines: 80 ms). A
        // register's value dictionary holds how many of its lines hold each date, kept with the
        // lines in every transaction: their sum is its lines, read from a few thousand rows.
        return QStringLiteral("SELECT ifnull(sum(lines), 0) FROM main.%1 WHERE field = %2")
            .arg(sql::quoted(schema::dictionaryTable(t)))
            .arg(t.indexOf(*date));
    }
    // Without a WHERE, SQLite counts the smallest index instead of walking the table.
    return QStringLiteral("SELECT count(*) FROM %1").arg(sql::qualified(t));
}

// The rowid a numbered table's next line is given: the one after its last (a register's lines
// run without gaps, and are numbered before they are written so that their values can count them).
QString nextRowidSql(const TableDef& t)
{
    return QStringLiteral("SELECT ifnull(max(rowid), 0) + 1 FROM %1").arg(sql::qualified(t));
}

} // namespace

qint64 Store::count(std::string_view table)
{
    const TableDef& t = schema::table(table);
    return guarded([&] {
        engine::Statement& st = cached(countSql(t, conn_->kind()));
        Use use{st};
        st.executeStep();
        return qint64(st.getColumn(0).getInt64());
    });
}

std::pair<qint64, qint64> Store::countAndLast(std::string_view table)
{
    const TableDef& t = schema::table(table);
    return guarded([&] {
        // Each its own subquery, so that each keeps the engine's shortcut (a count of the
        // smallest index, the last rowid of the primary key).
        engine::Statement& st = cached(QStringLiteral("SELECT (%1), (SELECT ifnull(max(rowid), 0) FROM %2)")
                                           .arg(countSql(t, conn_->kind()), sql::qualified(t)));
        Use use{st};
        st.executeStep();
        return std::make_pair(qint64(st.getColumn(0).getInt64()), qint64(st.getColumn(1).getInt64()));
    });
}

qint64 Store::count(std::string_view table, const Condition& where)
{
    const TableDef& t = schema::table(table);
    return guarded([&] {
        // Inside a writing transaction a register's count reads where its next line goes too
        // (the write lock holds it there but for the transaction's own lines): a ticket's save
        // asks whether its number is taken, then writes its lines without asking again, a round
        // trip less on a server.
        const bool next = inTransaction() && !t.dictionary.empty() && !nextRowid_.count(&t);
        engine::Statement& st = query(next ? Query::CountAndNextRowid : Query::Count, t, where, Order::stored());
        Use use{st};
        st.executeStep();
        if (next)
            nextRowid_[&t] = st.getColumn(1).getInt64();
        return qint64(st.getColumn(0).getInt64());
    });
}

engine::Statement& Store::query(Query kind, const TableDef& t, const Condition& where, Order order)
{
    const std::string key = std::to_string(int(kind)) + '|' + std::string(t.name) + '|' + std::string(order.field) + '|' + where.shape(t);
    engine::Statement*& slot = queries_[key];
    if (!slot) {
        const QString w = where.toSql(t, *collator_).where;
        QString q;
        if (kind == Query::Count)
            q = QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(sql::qualified(t), w);
        else if (kind == Query::CountAndNextRowid)
            q = QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE %2), (%3)").arg(sql::qualified(t), w, nextRowidSql(t));
        else
            q = QStringLiteral("SELECT %1 FROM %2 WHERE %3%4%5")
                    .arg(sql::columns(t), sql::qualified(t), w, sql::orderBy(t, sortFreeOrder(t, where, order)),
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
        engine::Statement*& slot = largest_[&f];
        if (!slot)
            slot = &cached(QStringLiteral("SELECT %1 FROM %2%3 LIMIT 1")
                               .arg(sql::quoted(field), sql::qualified(t), sql::orderBy(t, Order::by(field), true)));
        engine::Statement& st = *slot;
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
        engine::Statement& st = query(Query::First, t, where, order);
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
        engine::Statement& st = query(Query::All, t, where, order);
        Use use{st};
        std::vector<Row> out;
        sql::RowReader reader(t);
        while (st.executeStep())
            out.push_back(reader.read(st));
        return out;
    });
}

std::vector<Row> Store::rowsHolding(std::string_view table, std::string_view field, const std::vector<QString>& texts)
{
    const TableDef& t = schema::table(table);
    const FieldDef& f = t.field(field);
    // The texts as the exact rule compares them, each once.
    std::vector<QString> wanted;
    for (const QString& text : texts)
        if (QString w = text::rtrimBlanks(text); std::find(wanted.begin(), wanted.end(), w) == wanted.end())
            wanted.push_back(std::move(w));
    // A keyed field is found by its sort keys' index (equal texts have equal keys), as an exact
    // condition finds it; the texts themselves then decide.
    const bool byKey = t.isKeyed(field) && !t.hasPlainIndex(field);
    constexpr size_t kMost = 64;
    std::vector<Row> out;
    return guarded([&] {
        for (size_t from = 0; from < wanted.size(); from += kMost) {
            const size_t n = std::min(kMost, wanted.size() - from);
            // Statements of a few lengths (powers of two), the last text standing in for the rest.
            size_t marks = 1;
            while (marks < n)
                marks *= 2;
            QStringList list;
            for (size_t k = 0; k < marks; ++k)
                list << QStringLiteral("?");
            const QString in = list.join(u',');
            const QString where = byKey ? QStringLiteral("%1 IN (%2) AND %3 IN (%2)").arg(sql::quoted(schema::sortKeyColumn(field)), in, sql::quoted(field))
                                        : QStringLiteral("%1 IN (%2)").arg(sql::quoted(field), in);
            engine::Statement& st = cached(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid").arg(sql::columns(t), sql::qualified(t), where));
            Use use{st};
            int at = 1;
            if (byKey)
                for (size_t k = 0; k < marks; ++k)
                    sql::bindSortKey(st, at++, f, wanted[from + std::min(k, n - 1)], *collator_);
            for (size_t k = 0; k < marks; ++k)
                st.bind(at++, wanted[from + std::min(k, n - 1)].toStdString());
            sql::RowReader reader(t);
            while (st.executeStep())
                out.push_back(reader.read(st));
        }
        if (wanted.size() > kMost)
            std::stable_sort(out.begin(), out.end(), [](const Row& a, const Row& b) { return a.rowid() < b.rowid(); });
        return out;
    });
}

ResultSet Store::select(std::string_view table, const Condition& where, Order order)
{
    return ResultSet::search(readers_, *collator_, schema::table(table), where, order);
}

void Store::prepareSearches(std::string_view table)
{
    const TableDef& t = schema::table(table);
    if (!t.heldValues.empty())
        readers_->held(t, true);
}

namespace {

// The columns an INSERT writes: every field, the sort keys of the keyed fields (made by the
// program: see bindRow), then for a register the value numbers of its dictionary fields and the
// rowid the line is given (its values are counted before it is written).
QString insertNames(const TableDef& t)
{
    QStringList names;
    for (size_t i = 0; i < t.fields.size(); ++i)
        names << sql::quoted(t.fields[i].name);
    for (auto k : t.keyedFields())
        names << sql::quoted(schema::sortKeyColumn(k));
    for (auto f : t.valueIdFields())
        names << sql::quoted(schema::valueIdColumn(f));
    if (!t.dictionary.empty())
        names << QStringLiteral("rowid");
    return names.join(u',');
}

// How many values one row of an INSERT binds.
int insertMarks(const TableDef& t)
{
    return int(t.fields.size() + t.keyedFields().size() + 2 * t.valueIdFields().size() + (t.dictionary.empty() ? 0 : 1));
}

// One row of an INSERT's values, its marks numbered from base + 1.
QString insertValues(const TableDef& t, int base)
{
    QStringList values;
    int next = base;
    for (size_t i = 0; i < t.fields.size() + t.keyedFields().size(); ++i)
        values << QStringLiteral("?%1").arg(++next);
    // A value's number is the dictionary's, which the same transaction has just counted it in.
    for (size_t i = 0; i < t.valueIdFields().size(); ++i) {
        const int field = ++next, value = ++next;
        values << QStringLiteral("(SELECT id FROM main.%1 WHERE field = ?%2 AND value = ?%3)")
                      .arg(sql::quoted(schema::dictionaryTable(t)))
                      .arg(field)
                      .arg(value);
    }
    if (!t.dictionary.empty())
        values << QStringLiteral("?%1").arg(++next);
    return u'(' + values.join(u',') + u')';
}

QString buildInsertSql(const TableDef& t, bool returning)
{
    // A numbered row's rowid comes back from the engine that gives it.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3%4")
        .arg(sql::qualified(t), insertNames(t), insertValues(t, 0), returning && t.dictionary.empty() ? QStringLiteral(" RETURNING rowid") : QString());
}
QString buildInsertSql(const TableDef& t) { return buildInsertSql(t, true); }
QString buildUnaskedInsertSql(const TableDef& t) { return buildInsertSql(t, false); }

QString buildReplaceSql(const TableDef& t)
{
    QStringList sets;
    for (size_t i = 0; i < t.fields.size(); ++i)
        sets << QStringLiteral("%1 = ?%2").arg(sql::quoted(t.fields[i].name)).arg(i + 1);
    int next = int(t.fields.size());
    for (auto k : t.keyedFields())
        sets << QStringLiteral("%1 = ?%2").arg(sql::quoted(schema::sortKeyColumn(k))).arg(++next);
    return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3").arg(sql::qualified(t), sets.join(u',')).arg(next + 1);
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
const QString& unaskedInsertSql(const TableDef& t) { return perTable<buildUnaskedInsertSql>(t); }
const QString& replaceSql(const TableDef& t) { return perTable<buildReplaceSql>(t); }

// Binds every field, then the sort keys of the keyed fields, made from the texts as stored;
// returns the next free value number.
int bindRow(engine::Statement& st, const Row& r, const Collator& c, int base = 0)
{
    const TableDef& t = r.table();
    for (int i = 0; i < r.size(); ++i)
        sql::bindValue(st, base + i + 1, t.fields[size_t(i)], r.at(i));
    int next = base + r.size() + 1;
    for (auto k : t.keyedFields())
        sql::bindSortKey(st, next++, t.field(k), r.text(k), c);
    return next;
}

} // namespace

qint64 Store::insert(const Row& row)
{
    if (row.isNull())
        throw std::logic_error("insert of a null row");
    const TableDef& t = row.table();
    if (!t.dictionary.empty())
        return insertAll({row});
    return guarded([&] {
        engine::Statement& st = cached(insertSql(t));
        Use use{st};
        bindRow(st, row, *collator_);
        st.step();
        const qint64 rowid = st.getColumn(0).getInt64();
        while (st.step()) {
        }
        ++ownWrites_;
        return rowid;
    });
}

namespace {

// The statements of a register's lines are made for a few counts of rows, so that a save of any
// size runs statements already prepared: the largest of these that fits is taken each time.
size_t rowsAtOnce(size_t left, size_t most)
{
    for (size_t n : {size_t(64), size_t(16), size_t(4)})
        if (n <= most && n <= left)
            return n;
    return 1;
}

// Counts each of n (field, value) pairs of a register's dictionary as held by more lines: a new
// value gets the number past the greatest there plus its place in the statement, so that new
// values never share one. The least and greatest keys are kept by comparisons, not by min and
// max: on a server those are functions of the books' own, each call costing about as much as
// the whole insert.
QString countValuesSql(const TableDef& t, size_t n)
{
    const QString dict = QStringLiteral("main.") + sql::quoted(schema::dictionaryTable(t));
    QStringList rows;
    for (size_t k = 0; k < n; ++k) {
        const int b = int(7 * k);
        rows << QStringLiteral("(?%1, ?%2, (SELECT ifnull(max(id), 0) FROM %3) + %4, ?%5, ?%6, ?%7, ?%8, ?%9)")
                    .arg(b + 1)
                    .arg(b + 2)
                    .arg(dict)
                    .arg(k + 1)
                    .arg(b + 3)
                    .arg(b + 4)
                    .arg(b + 5)
                    .arg(b + 6)
                    .arg(b + 7);
    }
    return QStringLiteral("INSERT INTO %1 AS d (field, value, id, lines, first, last, lo, hi) VALUES %2 "
                          "ON CONFLICT (field, value) DO UPDATE SET lines = d.lines + excluded.lines, last = excluded.last, "
                          "lo = CASE WHEN excluded.lo < d.lo THEN excluded.lo ELSE d.lo END, "
                          "hi = CASE WHEN excluded.hi > d.hi THEN excluded.hi ELSE d.hi END")
        .arg(dict, rows.join(u','));
}

QString insertRowsSql(const TableDef& t, size_t n)
{
    QStringList rows;
    for (size_t k = 0; k < n; ++k)
        rows << insertValues(t, int(k) * insertMarks(t));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(sql::qualified(t), insertNames(t), rows.join(u','));
}

// A register's statement for one of the counts of rowsAtOnce, made once: building the text of a
// 64-row statement cost a save more than binding its values.
template <QString (*Build)(const TableDef&, size_t)>
const QString& perRegister(const TableDef& t, size_t n)
{
    static const std::map<std::pair<std::string_view, size_t>, QString> memo = [] {
        std::map<std::pair<std::string_view, size_t>, QString> m;
        for (auto& table : schema::tables())
            if (!table.dictionary.empty())
                for (size_t rows : {size_t(1), size_t(4), size_t(16), size_t(64)})
                    m[{table.name, rows}] = Build(table, rows);
        return m;
    }();
    return memo.at({t.name, n});
}

} // namespace

qint64 Store::insertAll(const std::vector<Row>& rows)
{
    if (rows.empty())
        return 0;
    const TableDef& t = rows.front().table();
    for (const Row& r : rows)
        if (r.isNull() || &r.table() != &t)
            throw std::logic_error("the rows inserted together are rows of one table");
    if (t.dictionary.empty()) {
        const qint64 first = insert(rows.front());
        for (size_t i = 1; i < rows.size(); ++i)
            insert(rows[i]);
        return first;
    }
    if (!inTransaction()) {
        // The lines and the counts of their values go together.
        Transaction tx(*this);
        const qint64 first = insertAll(rows);
        tx.commit();
        return first;
    }
    return guarded([&] {
        // The rowids the engine would give the lines, named so that their values can count them
        // before they are written. Within a transaction (which holds the write lock) the line
        // after the one this transaction wrote last, without asking again.
        qint64 first = 0;
        if (auto known = nextRowid_.find(&t); known != nextRowid_.end()) {
            first = known->second;
        } else {
            engine::Statement& last = cached(nextRowidSql(t));
            Use useLast{last};
            last.executeStep();
            first = last.getColumn(0).getInt64();
        }
        // Each (field, value) of the lines once: how many of them hold it, the first and the last
        // of them, and the least and the greatest of their keys in the register's order (made from
        // the text as stored, as the line's own key is).
        struct Counted {
            int field;
            std::string value;
            qint64 lines = 0, first = 0, last = 0;
            QByteArray lo, hi;
        };
        std::vector<Counted> counted;
        std::map<std::pair<int, std::string>, size_t> place;
        std::vector<std::vector<std::string>> values(rows.size()); // each line's, in dictionary order
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            const qint64 rowid = first + qint64(i);
            const QByteArray key = t.orderedBy.empty() ? QByteArray()
                                                       : collator_->sortKey(text::forStorage(row.text(t.orderedBy), t.field(t.orderedBy).width));
            for (auto f : t.dictionary) {
                const int field = t.indexOf(f);
                const FieldDef& def = t.fields[size_t(field)];
                std::string value =
                    (def.kind == Kind::Date ? date::toStorage(row.date(f)) : text::forStorage(row.text(f), def.width)).toStdString();
                auto [at, added] = place.try_emplace({field, value}, counted.size());
                if (added)
                    counted.push_back({field, value, 0, rowid, rowid, key, key});
                Counted& c = counted[at->second];
                ++c.lines;
                c.last = rowid;
                if (key < c.lo)
                    c.lo = key;
                if (c.hi < key)
                    c.hi = key;
                values[i].push_back(std::move(value));
            }
        }
        // Nothing is read back: on a server these statements go with the ones that follow, and a
        // ticket's lines cost no round trip of their own.
        for (size_t from = 0; from < counted.size();) {
            const size_t n = rowsAtOnce(counted.size() - from, 64);
            engine::Statement& up = cached(perRegister<countValuesSql>(t, n));
            Use use{up};
            for (size_t k = 0; k < n; ++k) {
                const Counted& c = counted[from + k];
                const int b = int(7 * k);
                up.bind(b + 1, c.field);
                up.bind(b + 2, c.value);
                up.bind(b + 3, static_cast<int64_t>(c.lines));
                up.bind(b + 4, static_cast<int64_t>(c.first));
                up.bind(b + 5, static_cast<int64_t>(c.last));
                up.bind(b + 6, c.lo.constData(), int(c.lo.size()));
                up.bind(b + 7, c.hi.constData(), int(c.hi.size()));
            }
            up.execLater();
            from += n;
        }
        const int perRow = insertMarks(t);
        for (size_t from = 0; from < rows.size();) {
            const size_t n = rowsAtOnce(rows.size() - from, 16);
            engine::Statement& st = cached(perRegister<insertRowsSql>(t, n));
            Use use{st};
            for (size_t k = 0; k < n; ++k) {
                const size_t i = from + k;
                int next = bindRow(st, rows[i], *collator_, int(k) * perRow) - 1;
                size_t d = 0;
                for (auto f : t.dictionary) {
                    if (!t.hasPlainIndex(f)) {
                        st.bind(++next, t.indexOf(f));
                        st.bind(++next, values[i][d]);
                    }
                    ++d;
                }
                st.bind(++next, static_cast<int64_t>(first + qint64(i)));
            }
            st.execLater();
            from += n;
        }
        nextRowid_[&t] = first + qint64(rows.size());
        ownWrites_ += rows.size();
        return first;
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
    if (!dst.dictionary.empty() || conn_->kind() != engine::Kind::Embedded) {
        // A register counts the values of every line it gains, and a server has not the sort
        // keys to make: the rows go through the program, written as a ticket's lines are.
        Transaction tx(*this);
        std::vector<Row> lines;
        for (const Row& r : rows(from)) {
            Row line(dst);
            for (int i = 0; i < line.size(); ++i)
                if (src.indexOf(dst.fields[size_t(i)].name) >= 0)
                    line.set(dst.fields[size_t(i)].name, r.at(src.indexOf(dst.fields[size_t(i)].name)));
            lines.push_back(std::move(line));
        }
        if (!dst.dictionary.empty())
            insertAll(lines);
        else
            for (const Row& line : lines)
                insertUnasked(line);
        tx.commit();
        return int(lines.size());
    }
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
        int n = conn_->exec(q);
        ++ownWrites_;
        return n;
    });
}

void Store::replace(qint64 rowid, const Row& row)
{
    const TableDef& t = row.table();
    guarded([&] {
        engine::Statement& st = cached(replaceSql(t));
        Use use{st};
        st.bind(bindRow(st, row, *collator_), static_cast<int64_t>(rowid));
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
    engine::Statement*& slot = updates_[{&t, changed}];
    if (!slot) {
        QStringList sets;
        for (size_t k = 0; k < changed.size(); ++k)
            sets << QStringLiteral("%1 = ?%2").arg(sql::quoted(t.fields[size_t(changed[k])].name)).arg(k + 1);
        int next = int(changed.size());
        for (size_t k = 0; k < changed.size(); ++k) {
            const std::string_view f = t.fields[size_t(changed[k])].name;
            if (t.isKeyed(f))
                sets << QStringLiteral("%1 = ?%2").arg(sql::quoted(schema::sortKeyColumn(f))).arg(++next);
        }
        const QString q = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3").arg(sql::qualified(t), sets.join(u',')).arg(next + 1);
        slot = guarded([&] { return &cached(q); });
    }
    for (Row& r : found) {
        for (auto& a : assignments)
            r.set(a.field, a.value(r));
        guarded([&] {
            engine::Statement& st = *slot;
            Use use{st};
            for (size_t k = 0; k < changed.size(); ++k)
                sql::bindValue(st, int(k) + 1, t.fields[size_t(changed[k])], r.at(changed[k]));
            int next = int(changed.size()) + 1;
            for (size_t k = 0; k < changed.size(); ++k) {
                const FieldDef& f = t.fields[size_t(changed[k])];
                if (t.isKeyed(f.name))
                    sql::bindSortKey(st, next++, f, r.text(f.name), *collator_);
            }
            st.bind(next, static_cast<int64_t>(r.rowid()));
            st.execLater();
            ++ownWrites_;
        });
    }
}

void Store::insertUnasked(const Row& row)
{
    const TableDef& t = row.table();
    if (!t.dictionary.empty())
        throw std::logic_error("a register's line is numbered as it is written");
    guarded([&] {
        engine::Statement& st = cached(unaskedInsertSql(t));
        Use use{st};
        bindRow(st, row, *collator_);
        st.execLater();
        ++ownWrites_;
    });
}

int Store::removeMaster(std::string_view table, std::string_view keyField, const QString& key)
{
    const TableDef& t = schema::table(table);
    t.field(keyField);
    int n = guarded([&] {
        engine::Statement& st = cached(QStringLiteral("DELETE FROM %1 WHERE %2 = ? OR %2 = ''").arg(sql::qualified(t), sql::quoted(keyField)));
        Use use{st};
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
        Transaction tx(*this);
        int n = conn_->exec(QStringLiteral("DELETE FROM %1").arg(sql::qualified(t)));
        nextRowid_.erase(&t);
        if (!t.dictionary.empty())
            conn_->exec(QStringLiteral("DELETE FROM main.%1").arg(sql::quoted(schema::dictionaryTable(t))));
        if (t.appendOnly) {
            // Recorded in the file, so that every copy's searches read the register's values anew.
            engine::Statement& count = cached(QStringLiteral("INSERT INTO main.%1 AS m (key, value) VALUES (?, '1') ON CONFLICT (key) "
                                                             "DO UPDATE SET value = CAST(m.value AS INTEGER) + 1")
                                                  .arg(QLatin1String(datadir::kMetaTable)));
            Use use{count};
            count.bind(1, HeldValues::removalsKey(t).toStdString());
            count.exec();
        }
        tx.commit();
        ++ownWrites_;
        return n;
    });
}

int Store::removeWhere(std::string_view table, const Condition& where)
{
    return remove(table, where, true);
}

void Store::removeUncounted(std::string_view table, const Condition& where)
{
    remove(table, where, false);
}

int Store::remove(std::string_view table, const Condition& where, bool counted)
{
    const TableDef& t = schema::table(table);
    if (t.appendOnly)
        throw std::logic_error("a register's lines are never removed one by one");
    return guarded([&] {
        engine::Statement& st = cached(QStringLiteral("DELETE FROM %1 WHERE %2").arg(sql::qualified(t), where.toSql(t, *collator_).where));
        Use use{st};
        sql::bindAll(st, 1, where.binds(t, *collator_));
        int n = 0;
        if (counted)
            n = st.exec();
        else
            st.execLater();
        ++ownWrites_;
        return n;
    });
}

bool Store::applyToStock(Movement m, const Row& line)
{
    return applyToStock(m, std::vector<Row>{line});
}

bool Store::applyToStock(Movement m, const std::vector<Row>& lines)
{
    if (lines.empty())
        return true;
    std::optional<Transaction> tx;
    if (!inTransaction())
        tx.emplace(*this);
    if (!applyToStock(m, lines, stockRowsOf(lines)))
        return false;
    if (tx)
        tx->commit();
    return true;
}

std::vector<Row> Store::stockRowsOf(const std::vector<Row>& lines)
{
    std::vector<QString> codes;
    for (const Row& line : lines)
        codes.push_back(line.text(field::productCode));
    return rowsHolding(tables::kc, field::productCode, codes);
}

bool Store::applyToStock(Movement m, const std::vector<Row>& lines, std::vector<Row> stockRows)
{
    if (!inTransaction())
        throw std::logic_error("stock rows read before are current only inside the transaction that read them");
    if (lines.empty())
        return true;
    // The lines applied to the rows in turn in memory: each line sets 产品名称, 库存数量, 进价 and
    // 库存金额 in that order over what the lines before it left, and a product never stocked gets
    // its row from its first line. Each product's rows are then written once, with what the last
    // of its lines left.
    const std::string_view price = priceField(m);
    struct Stock {
        std::vector<Row> rows;
        bool added = false;
        bool changed = false;
    };
    std::map<QString, Stock> stock;
    for (Row& r : stockRows)
        stock[text::rtrimBlanks(r.text(field::productCode))].rows.push_back(std::move(r));
    std::vector<QString> order; // the products in the order of their first lines
    for (const Row& line : lines) {
        const QString code = text::rtrimBlanks(line.text(field::productCode));
        Stock& s = stock[code];
        if (!s.changed)
            order.push_back(code);
        s.changed = true;
        if (s.rows.empty()) {
            if (!addsStock(m))
                return false;
            Row r(schema::table(tables::kc));
            for (auto f : {field::productCode, field::partNumber, field::productName, field::model, field::origin,
                           field::location, field::unit})
                r.set(f, line.text(f));
            r.set(field::stockQuantity, line.number(field::quantity));
            r.set(field::purchasePrice, line.number(price));
            r.set(field::stockValue, line.number(field::amount));
            s.rows.push_back(std::move(r));
            s.added = true;
            continue;
        }
        const Fixed2 qty = addsStock(m) ? line.number(field::quantity) : -line.number(field::quantity);
        for (Row& r : s.rows) {
            r.set(field::productName, line.text(field::productName));
            r.set(field::stockQuantity, r.number(field::stockQuantity) + qty);
            r.set(field::purchasePrice, line.number(price));
            r.set(field::stockValue, r.number(field::stockQuantity).times(r.number(field::purchasePrice)));
        }
    }
    for (const QString& code : order) {
        Stock& s = stock[code];
        if (s.added) {
            insertUnasked(s.rows.front());
            continue;
        }
        // The values are set already: each assignment writes what the row holds.
        assign(s.rows, {{field::productName, [](const Row& r) { return Value(r.text(field::productName)); }},
                        {field::stockQuantity, [](const Row& r) { return Value(r.number(field::stockQuantity)); }},
                        {field::purchasePrice, [](const Row& r) { return Value(r.number(field::purchasePrice)); }},
                        {field::stockValue, [](const Row& r) { return Value(r.number(field::stockValue)); }}});
    }
    return true;
}

std::pair<qint64, quint64> Store::changeStamp()
{
    return guarded([&] {
        if (conn_->kind() == engine::Kind::Server) {
            // Where the server's log stands: it moves with every write any desk commits.
            engine::Statement& at = cached(QStringLiteral("SELECT pg_current_wal_lsn() - '0/0'"));
            Use use{at};
            at.step();
            return std::make_pair(qint64(at.getColumn(0).getInt64()), ownWrites_);
        }
        SQLite::Database& db = *conn_->embedded();
        SQLite::Statement a(db, "PRAGMA main.data_version");
        a.executeStep();
        qint64 v = a.getColumn(0).getInt64();
        SQLite::Statement b(db, "PRAGMA infodb.data_version");
        b.executeStep();
        v = v * 1000003 + b.getColumn(0).getInt64();
        return std::make_pair(v, ownWrites_);
    });
}

void Store::setLockWait(int ms)
{
    lockWaitMs_ = ms;
    guarded([&] { conn_->setLockWait(ms); });
}

void Store::checkpoint()
{
    SQLite::Database* db = conn_->embedded();
    if (inTransaction())
        return;
    if (!db) {
        // A server keeps its own log. The tick reaches the server instead: a connection lost
        // while the desk sat idle (the server restarted) is made again, and with it this copy's
        // presence lock, before other desks would take its screens for gone.
        try {
            conn_->exec(QStringLiteral("SELECT 1"));
        } catch (const std::exception&) {
        }
        return;
    }
    try {
        // Do not wait long for readers: what cannot be copied now is copied next time.
        sqlite3_busy_timeout(db->getHandle(), 100);
        db->exec("PRAGMA main.wal_checkpoint(TRUNCATE); PRAGMA infodb.wal_checkpoint(TRUNCATE);");
    } catch (const SQLite::Exception&) {
    }
    sqlite3_busy_timeout(db->getHandle(), lockWaitMs_);
}

void Store::withFilesClosed(const std::function<void()>& replace)
{
    if (inTransaction())
        throw std::logic_error("files closed inside a transaction");
    if (!conn_->embedded())
        throw Error(Error::Kind::Other, QStringLiteral("服务器上的账本没有数据文件可以替换。"));
    // The store's own statements go; anything else still prepared on the connection, or a result
    // set still holding the pool of readers, belongs to a screen that reads the files.
    largest_.clear();
    updates_.clear();
    queries_.clear();
    statements_.clear();
    conn_->dropOwnStatements();
    if (conn_->statementsAlive() || readers_.use_count() > 1)
        throw Error(Error::Kind::Busy, QStringLiteral("还有窗口在使用数据，数据文件不能替换。请关闭其他窗口后再试，数据没有改动。"));
    // Readers first: only the writer, closing last, copies the log into the file and removes it.
    readers_->close();
    checkpoint();
    conn_.reset();
    auto reopen = [this] {
        conn_ = engine::embedded(sql::open(dir_, false, collator_.get()));
        datadir::refreshSortKeys(*conn_->embedded());
        conn_->setLockWait(lockWaitMs_);
        readers_ = std::make_shared<ReadPool>(sql::Location{dir_, {}});
        // Views that compare change stamps read again.
        ++ownWrites_;
    };
    try {
        replace();
    } catch (...) {
        guarded(reopen);
        throw;
    }
    guarded(reopen);
}

void Store::withBooksReplaced(const std::function<void()>& replace)
{
    if (inTransaction())
        throw std::logic_error("books replaced inside a transaction");
    // As for the files: the store's own statements go; any other still made belongs to a screen.
    largest_.clear();
    updates_.clear();
    queries_.clear();
    statements_.clear();
    if (conn_->statementsAlive() || readers_.use_count() > 1)
        throw Error(Error::Kind::Busy, QStringLiteral("还有窗口在使用数据，账本不能替换。请关闭其他窗口后再试，数据没有改动。"));
    readers_->close();
    auto reread = [this] {
        readers_ = std::make_shared<ReadPool>(sql::Location{dir_, server_});
        ++ownWrites_; // views that compare change stamps read again
    };
    try {
        replace();
    } catch (...) {
        reread();
        throw;
    }
    reread();
}

// ---- Transaction ----

namespace {

// The savepoint of an inner transaction, named by its depth: inner transactions end in the
// reverse order they began, so one name per depth is enough.
QString savepoint(int depth)
{
    return QStringLiteral("ard_tx%1").arg(depth);
}

} // namespace

Transaction::Transaction(Store& store) : store_(store)
{
    guarded([&] {
        // The outermost takes the write lock at once, waiting for another writer as every write
        // does (Busy when it cannot be had); an inner one marks where its own writes begin.
        if (store_.txDepth_ == 0) {
            store_.conn_->beginWrite();
            return;
        }
        engine::Statement& st = store_.cached(QStringLiteral("SAVEPOINT ") + savepoint(store_.txDepth_));
        Use use{st};
        st.exec();
    });
    outer_ = store_.txDepth_ == 0;
    depth_ = store_.txDepth_++;
}

void Transaction::commit()
{
    if (done_)
        return;
    guarded([&] {
        // An inner one hands its writes to the one around it.
        engine::Statement& st = store_.cached(outer_ ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepoint(depth_));
        Use use{st};
        st.exec();
    });
    done_ = true;
    --store_.txDepth_;
    ++store_.ownWrites_;
    if (outer_)
        store_.nextRowid_.clear();
}

Transaction::~Transaction()
{
    if (done_)
        return;
    --store_.txDepth_;
    // Lines undone: the next is asked of the register again.
    store_.nextRowid_.clear();
    try {
        // Nothing to undo when the engine has already rolled the whole transaction back.
        if (!store_.conn_ || !store_.conn_->inTransaction())
            return;
        if (outer_) {
            store_.conn_->exec(QStringLiteral("ROLLBACK"));
        } else {
            // Undoes the writes made since the savepoint, then drops it: the outer transaction
            // goes on without them.
            const QString name = savepoint(depth_);
            store_.conn_->exec(QStringLiteral("ROLLBACK TO ") + name + QStringLiteral("; RELEASE ") + name);
        }
    } catch (...) {
    }
}

} // namespace db
