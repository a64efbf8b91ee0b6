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

Row readRow(SQLite::Statement& st, const TableDef& t)
{
    // Values are built in place and handed to the row whole: every row the store reads comes
    // through here.
    std::vector<Value> values;
    values.reserve(t.fields.size());
    for (int i = 0; i < int(t.fields.size()); ++i) {
        SQLite::Column col = st.getColumn(i + 1);
        switch (t.fields[size_t(i)].kind) {
        case Kind::Text: {
            const char* p = col.getText();
            values.emplace_back(QString::fromUtf8(p, col.getBytes()));
            break;
        }
        case Kind::Number:
            values.emplace_back(Fixed2::fromCents(col.getInt64()));
            break;
        case Kind::Date: {
            const char* p = col.getText();
            values.emplace_back(date::fromStorage(QString::fromLatin1(p, col.getBytes())));
            break;
        }
        case Kind::Logical:
            values.emplace_back(col.getInt64() != 0);
            break;
        }
    }
    Row r(t, std::move(values));
    r.setRowid(st.getColumn(0).getInt64());
    return r;
}

void bindValue(SQLite::Statement& st, int index, const FieldDef& f, const Value& v)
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
    case Kind::Number:
        st.bind(index, static_cast<int64_t>(std::get<Fixed2>(v).cents()));
        break;
    case Kind::Date: {
        st.bind(index, date::toStorage(std::get<QDate>(v)).toStdString());
        break;
    }
    case Kind::Logical:
        st.bind(index, std::get<bool>(v) ? 1 : 0);
        break;
    }
}

void bindBound(SQLite::Statement& st, int index, const Condition::Bound& b)
{
    if (auto* t = std::get_if<QByteArray>(&b))
        st.bind(index, t->toStdString());
    else if (auto* n = std::get_if<std::int64_t>(&b))
        st.bind(index, static_cast<int64_t>(*n));
    else {
        auto& blob = std::get<std::pair<QByteArray, bool>>(b).first;
        st.bind(index, blob.constData(), int(blob.size()));
    }
}

int bindAll(SQLite::Statement& st, int index, const Condition::Sql& c)
{
    for (auto& b : c.binds)
        bindBound(st, index++, b);
    return index;
}

std::unique_ptr<SQLite::Database> open(const QString& dir, bool readOnly, const Collator* c)
{
    const QString parts = QDir(dir).filePath(schema::fileName(Container::Parts));
    const QString info = QDir(dir).filePath(schema::fileName(Container::Info));
    int flags = readOnly ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE;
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
