#include "database/sql.h"

#include "database/comparison.h"
#include "database/error.h"
#include "database/store.h"

#include <QDir>

#include <sqlite3.h>

#include <map>

namespace db::sql {

QString quoted(const QString& name)
{
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString quoted(std::string_view name)
{
    return quoted(QString::fromUtf8(name.data(), qsizetype(name.size())));
}

const QString& qualified(const TableDef& t)
{
    // Once per table, as the column lists: every statement the store builds names its table.
    static const std::map<std::string_view, QString> memo = [] {
        std::map<std::string_view, QString> m;
        for (auto& table : schema::tables())
            m[table.name] = QStringLiteral("\"%1\".%2").arg(QString::fromLatin1(schema::attachName(table.container)), quoted(table.name));
        return m;
    }();
    return memo.at(t.name);
}

const QString& columns(const TableDef& t)
{
    // Built once per table: every lookup and search names the columns, and quoting them each
    // time cost more than the lookup itself.
    static const std::map<std::string_view, QString> memo = [] {
        std::map<std::string_view, QString> m;
        for (auto& table : schema::tables()) {
            QString s = QStringLiteral("rowid");
            for (auto& f : table.fields)
                s += u',' + quoted(f.name);
            m[table.name] = s;
        }
        return m;
    }();
    return memo.at(t.name);
}

QString orderBy(const TableDef& t, const Order& o, bool desc)
{
    const QString dir = desc ? QStringLiteral(" DESC") : QString();
    if (o.field.empty())
        return QStringLiteral(" ORDER BY rowid") + dir;
    t.field(o.field); // throws for an unknown field
    if (t.isKeyed(o.field))
        return QStringLiteral(" ORDER BY %1%2, rowid%2").arg(quoted(schema::sortKeyColumn(o.field)), dir);
    return QStringLiteral(" ORDER BY %1 COLLATE stroke%2, rowid%2").arg(quoted(o.field), dir);
}

bool planSorts(engine::Connection& c, const QString& sqlText)
{
    // A server plans a read of every row for the whole of it, and a sort of them all is often its
    // cheapest: the first screenful is asked for on its own (LIMIT), which it walks an index for.
    SQLite::Database* db = c.embedded();
    return db ? planSorts(*db, sqlText) : true;
}

bool planSorts(SQLite::Database& db, const QString& sqlText)
{
    SQLite::Statement plan(db, "EXPLAIN QUERY PLAN " + utf8(sqlText));
    while (plan.executeStep()) {
        // The plan's own words for a sort: "USE TEMP B-TREE FOR ORDER BY" (or for a part of it).
        const std::string detail = plan.getColumn(3).getString();
        if (detail.find("TEMP B-TREE") != std::string::npos)
            return true;
    }
    return false;
}

RawStatement::RawStatement(sqlite3* db, const QString& sqlText) : db_(db)
{
    const QByteArray text = sqlText.toUtf8();
    const int rc = sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st_, nullptr);
    if (rc != SQLITE_OK)
        throw SQLite::Exception(db_, rc);
}

RawStatement::~RawStatement()
{
    sqlite3_finalize(st_);
}

bool RawStatement::step()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SQLite::Exception(db_, rc);
}

void RawStatement::reset() noexcept
{
    sqlite3_reset(st_);
}

void RawStatement::release() noexcept
{
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

namespace {

// Every row the store reads comes through here: the columns are taken as the engine holds them
// (UTF-8 texts, integers) and the values built in place and handed to the row whole.
template <class MakeText>
Row buildRow(const TableDef& t, engine::Statement& st, MakeText makeText)
{
    std::vector<Value> values;
    values.reserve(t.fields.size());
    for (int i = 0; i < int(t.fields.size()); ++i) {
        const int col = i + 1;
        switch (t.fields[size_t(i)].kind) {
        case Kind::Text:
            values.emplace_back(makeText(i, st.text(col)));
            break;
        case Kind::Number:
            values.emplace_back(Fixed2::fromCents(st.int64(col)));
            break;
        case Kind::Date: {
            const std::string_view v = st.text(col);
            values.emplace_back(date::fromStorage(v.data(), int(v.size())));
            break;
        }
        case Kind::Logical:
            values.emplace_back(st.int64(col) != 0);
            break;
        }
    }
    return Row::read(t, std::move(values), st.int64(0));
}

} // namespace

Row readRow(engine::Statement& st, const TableDef& t)
{
    return buildRow(t, st, [](int, std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); });
}

RowReader::RowReader(const TableDef& t) : t_(&t), last_(t.fields.size()) {}

Row RowReader::read(engine::Statement& st)
{
    return buildRow(*t_, st, [this](int field, std::string_view v) {
        Last& l = last_[size_t(field)];
        if (!l.set || std::string_view(l.bytes) != v) {
            l.bytes.assign(v); // within the capacity it has once it has grown
            l.text = QString::fromUtf8(v.data(), qsizetype(v.size()));
            l.set = true;
        }
        return l.text;
    });
}

namespace {

template <class St>
void bindValueOn(St& st, int index, const FieldDef& f, const Value& v)
{
    switch (f.kind) {
    case Kind::Text: {
        const QString& in = std::get<QString>(v);
        if (f.mustFit && text::length(in) > f.width)
            throw Error(Error::Kind::TooLong,
                        QStringLiteral("“%1”的内容超出了字段宽度，未能保存。").arg(f.qname()));
        st.bind(index, text::forStorage(in, f.width).toStdString());
        break;
    }
    case Kind::Number: {
        const Fixed2 n = std::get<Fixed2>(v);
        if (!n.fitsField())
            throw Error(Error::Kind::Overflow,
                        QStringLiteral("“%1”的数值超出了字段能存放的范围（最多%2位整数、2位小数），未能保存，数据没有改动。")
                            .arg(f.qname())
                            .arg(Fixed2::kFieldDigits));
        st.bind(index, static_cast<int64_t>(n.cents()));
        break;
    }
    case Kind::Date: {
        st.bind(index, date::toStorage(std::get<QDate>(v)).toStdString());
        break;
    }
    case Kind::Logical:
        st.bind(index, std::get<bool>(v) ? 1 : 0);
        break;
    }
}

} // namespace

void bindValue(engine::Statement& st, int index, const FieldDef& f, const Value& v)
{
    bindValueOn(st, index, f, v);
}

void bindValue(SQLite::Statement& st, int index, const FieldDef& f, const Value& v)
{
    bindValueOn(st, index, f, v);
}

void bindSortKey(engine::Statement& st, int index, const FieldDef& f, const QString& text, const Collator& c)
{
    const QByteArray key = c.sortKey(text::forStorage(text, f.width));
    st.bind(index, key.constData(), int(key.size()));
}

void bindBound(engine::Statement& st, int index, const Condition::Bound& b)
{
    if (auto* t = std::get_if<QByteArray>(&b))
        st.bind(index, std::string_view(t->constData(), size_t(t->size())));
    else if (auto* n = std::get_if<std::int64_t>(&b))
        st.bind(index, static_cast<std::int64_t>(*n));
    else {
        auto& blob = std::get<std::pair<QByteArray, bool>>(b).first;
        st.bind(index, blob.constData(), int(blob.size()));
    }
}

int bindAll(engine::Statement& st, int index, const std::vector<Condition::Bound>& binds)
{
    for (auto& b : binds)
        bindBound(st, index++, b);
    return index;
}

int bindAllInPlace(engine::Statement& st, int index, const std::vector<Condition::Bound>& binds)
{
    for (auto& b : binds) {
        if (auto* t = std::get_if<QByteArray>(&b))
            st.bindInPlace(index++, std::string_view(t->constData(), size_t(t->size())));
        else if (auto* n = std::get_if<std::int64_t>(&b))
            st.bind(index++, static_cast<std::int64_t>(*n));
        else {
            auto& blob = std::get<std::pair<QByteArray, bool>>(b).first;
            st.bindBlobInPlace(index++, blob.constData(), int(blob.size()));
        }
    }
    return index;
}

std::unique_ptr<SQLite::Database> open(const QString& dir, bool readOnly, const Collator* c)
{
    const QString parts = QDir(dir).filePath(schema::fileName(Container::Parts));
    const QString info = QDir(dir).filePath(schema::fileName(Container::Info));
    // A connection is used by one thread at a time (a store by its own thread, a read connection
    // by the snapshot that took it from the pool), so the engine's per-call locking is not needed.
    int flags = (readOnly ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE) | SQLite::OPEN_NOMUTEX;
    auto db = std::make_unique<SQLite::Database>(utf8(parts), flags, Store::kLockWaitMs);
    sqlite3* h = db->getHandle();
    compare::registerOn(h, c);
    {
        // An attached file is opened with the main file's flags: read-only stays read-only.
        SQLite::Statement attach(*db, "ATTACH DATABASE ? AS infodb");
        attach.bind(1, utf8(info));
        attach.exec();
    }
    // Waiting writers retry for a few seconds before a lock is reported as busy.
    sqlite3_busy_timeout(h, Store::kLockWaitMs);
    if (!readOnly) {
        // Committed tickets survive a power cut; readers never block the writer.
        db->exec("PRAGMA main.journal_mode=WAL; PRAGMA infodb.journal_mode=WAL;");
        db->exec("PRAGMA main.synchronous=FULL; PRAGMA infodb.synchronous=FULL;");
        // Removed rows are overwritten in the file, not merely unlinked.
        db->exec("PRAGMA main.secure_delete=ON; PRAGMA infodb.secure_delete=ON;");
    }
    db->exec("PRAGMA temp_store=MEMORY;");
    return db;
}

} // namespace db::sql

namespace db::sql {

std::unique_ptr<engine::Connection> connect(const Location& where, bool readOnly, const Collator* c)
{
    if (where.onServer())
        return engine::server(where.server);
    return engine::embedded(open(where.dir, readOnly, c));
}

} // namespace db::sql
