#include "database/move.h"

#include "database/backup.h"
#include "database/collation.h"
#include "database/datadir.h"
#include "database/error.h"
#include "database/presence.h"
#include "database/schema.h"
#include "database/server.h"
#include "database/sql.h"
#include "database/store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace db::move {

namespace {

// What marks a server's database as this program's, and which schema it holds.
const char* kSchemaKey = "schema";
QString schemaMark()
{
    return QStringLiteral("%1:%2").arg(schema::applicationId).arg(schema::version);
}

// One table of a data directory as it is copied: the file it is in, and whether its rows are
// numbered (every table but the value dictionaries, whose key is the field and the value).
struct Copied {
    QString name;
    Container container;
    bool numbered;
};

std::vector<Copied> copiedTables()
{
    std::vector<Copied> out;
    for (const TableDef& t : schema::tables()) {
        out.push_back({QString::fromUtf8(t.name.data(), qsizetype(t.name.size())), t.container, true});
        if (!t.dictionary.empty())
            out.push_back({schema::dictionaryTable(t), t.container, false});
    }
    return out;
}

QString fileSchema(Container c)
{
    return c == Container::Parts ? QStringLiteral("main") : QStringLiteral("infodb");
}

struct Column {
    QString name;
    QString type; // INTEGER, TEXT or BLOB
};

std::vector<Column> columnsOf(SQLite::Database& conn, const QString& schemaName, const QString& table)
{
    std::vector<Column> out;
    SQLite::Statement st(conn, sql::utf8(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schemaName, sql::quoted(table))));
    while (st.executeStep())
        out.push_back({QString::fromStdString(st.getColumn(1).getString()), QString::fromStdString(st.getColumn(2).getString()).toUpper()});
    return out;
}

QString columnList(const std::vector<Column>& cols, bool numbered)
{
    QStringList names;
    if (numbered)
        names << QStringLiteral("rowid");
    for (const Column& c : cols)
        names << sql::quoted(c.name);
    return names.join(u',');
}

// A statement of the declared schema in the server's dialect: the same tables, columns and
// indexes; a numbered table's rowid as a column of its own.
QString onServer(QString s)
{
    if (!s.startsWith(QStringLiteral("CREATE TABLE")))
        return s;
    const bool numbered = !s.contains(QStringLiteral("WITHOUT ROWID"));
    s.remove(QStringLiteral(", WITHOUT ROWID"));
    s.remove(QStringLiteral(" STRICT"));
    s.replace(QStringLiteral(" INTEGER"), QStringLiteral(" bigint"));
    s.replace(QStringLiteral(" TEXT"), QStringLiteral(" text"));
    s.replace(QStringLiteral(" BLOB"), QStringLiteral(" bytea"));
    s.replace(QStringLiteral("DEFAULT x''"), QStringLiteral("DEFAULT ''::bytea"));
    if (numbered)
        s.insert(s.indexOf(u'(') + 1, QStringLiteral("rowid bigint PRIMARY KEY, "));
    return s;
}

// What the server's database holds: nothing, this program's books, or something else.
enum class Holds { Nothing, Books, Other };
Holds whatItHolds(server::Connection& pg, QString* mark = nullptr)
{
    server::Result tables = pg.exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = 'public'"));
    if (tables.number(0, 0) == 0)
        return Holds::Nothing;
    server::Result ours = pg.exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = 'public' AND tablename = $1"),
                                  {QByteArray(datadir::kMetaTable)});
    if (ours.number(0, 0) == 0)
        return Holds::Other;
    server::Result m = pg.exec(QStringLiteral("SELECT value FROM public.%1 WHERE file = '' AND key = $1").arg(QLatin1String(datadir::kMetaTable)),
                               {QByteArray(kSchemaKey)});
    if (m.rows() == 0)
        return Holds::Other;
    if (mark)
        *mark = m.text(0, 0);
    return Holds::Books;
}

qint64 countOn(SQLite::Database& conn, const QString& qualified)
{
    SQLite::Statement st(conn, sql::utf8(QStringLiteral("SELECT count(*) FROM %1").arg(qualified)));
    st.executeStep();
    return st.getColumn(0).getInt64();
}

// One value of a row read from the data directory, in the server's copy form.
void appendValue(QByteArray& out, sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: out += "\\N"; break;
    case SQLITE_INTEGER: out += QByteArray::number(qint64(sqlite3_column_int64(st, i))); break;
    case SQLITE_BLOB: server::appendBytes(out, sqlite3_column_blob(st, i), sqlite3_column_bytes(st, i)); break;
    default: server::appendText(out, reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
    }
}

} // namespace

std::vector<QString> serverSchema()
{
    std::vector<QString> out;
    // Each file's own facts, kept apart by the file's name; the schema's mark under none.
    out.push_back(QStringLiteral("CREATE TABLE %1 (file text NOT NULL, key text NOT NULL, value text, PRIMARY KEY (file, key))")
                      .arg(QLatin1String(datadir::kMetaTable)));
    for (const TableDef& t : schema::tables())
        for (const QString& s : datadir::ddl(t))
            out.push_back(onServer(s));
    return out;
}

Counts toServer(const QString& dir, const QString& conninfo)
{
    datadir::check(dir);
    Presence presence(dir);
    if (presence.othersRunning())
        throw Error(Error::Kind::Busy, QStringLiteral("数据目录 %1 正被别的程序使用。请先在各处退出本程序，再移到服务器。").arg(QDir::toNativeSeparators(dir)));
    Collator coll;
    auto source = sql::open(dir, true, &coll);
    server::Connection pg(conninfo);
    pg.exec(QStringLiteral("BEGIN"));
    switch (whatItHolds(pg)) {
    case Holds::Nothing: break;
    case Holds::Books:
        throw Error(Error::Kind::Exists, QStringLiteral("服务器上的数据库（%1）已经存有账本，不能再移入。").arg(pg.describe()));
    case Holds::Other:
        throw Error(Error::Kind::Schema, QStringLiteral("服务器上的数据库（%1）中已有别的表，不是本程序的空数据库，不能移入。").arg(pg.describe()));
    }
    // The tables first and their indexes after the rows: an index built once over every row is
    // several times quicker than one kept up to date row by row.
    std::vector<QString> indexes;
    for (const QString& s : serverSchema()) {
        if (s.startsWith(QStringLiteral("CREATE TABLE")))
            pg.exec(s);
        else
            indexes.push_back(s);
    }
    // One read of both files: the data as it stands at one moment.
    source->exec("BEGIN");
    Counts counts;
    for (const Copied& t : copiedTables()) {
        const QString schemaName = fileSchema(t.container);
        const std::vector<Column> cols = columnsOf(*source, schemaName, t.name);
        const QString list = columnList(cols, t.numbered);
        sql::RawStatement st(source->getHandle(), QStringLiteral("SELECT %1 FROM %2.%3").arg(list, schemaName, sql::quoted(t.name)));
        sqlite3_stmt* raw = st.get();
        const int n = int(cols.size()) + (t.numbered ? 1 : 0);
        qint64 rows = 0;
        pg.copyIn(QStringLiteral("COPY public.%1 (%2) FROM STDIN").arg(sql::quoted(t.name), list), [&](QByteArray& chunk) {
            while (chunk.size() < (1 << 20)) {
                if (!st.step())
                    return false;
                for (int i = 0; i < n; ++i) {
                    if (i > 0)
                        chunk += '\t';
                    appendValue(chunk, raw, i);
                }
                chunk += '\n';
                ++rows;
            }
            return true;
        });
        counts.emplace_back(t.name, rows);
    }
    for (Container c : {Container::Parts, Container::Info}) {
        SQLite::Statement meta(*source, sql::utf8(QStringLiteral("SELECT key, value FROM %1.%2").arg(fileSchema(c), QLatin1String(datadir::kMetaTable))));
        while (meta.executeStep()) {
            const SQLite::Column v = meta.getColumn(1);
            pg.exec(QStringLiteral("INSERT INTO public.%1 (file, key, value) VALUES ($1, $2, $3)").arg(QLatin1String(datadir::kMetaTable)),
                    {schema::fileName(c).toUtf8(), QByteArray::fromStdString(meta.getColumn(0).getString()),
                     v.isNull() ? std::optional<QByteArray>() : std::optional<QByteArray>(QByteArray::fromStdString(v.getString()))});
        }
    }
    pg.exec(QStringLiteral("INSERT INTO public.%1 (file, key, value) VALUES ('', $1, $2)").arg(QLatin1String(datadir::kMetaTable)),
            {QByteArray(kSchemaKey), schemaMark().toUtf8()});
    for (const QString& s : indexes)
        pg.exec(s);
    // Every table as many rows on both sides before the copy counts as made (the counts are in
    // the order of the tables copied).
    const std::vector<Copied> copied = copiedTables();
    for (size_t i = 0; i < copied.size(); ++i) {
        const auto& [name, rows] = counts[i];
        const qint64 there = pg.exec(QStringLiteral("SELECT count(*) FROM public.%1").arg(sql::quoted(name))).number(0, 0);
        if (there != rows || countOn(*source, fileSchema(copied[i].container) + u'.' + sql::quoted(name)) != rows)
            throw Error(Error::Kind::Io, QStringLiteral("移到服务器时表 %1 的行数不符，未移入任何数据。").arg(name));
    }
    source->exec("COMMIT");
    pg.exec(QStringLiteral("COMMIT"));
    return counts;
}

Counts fromServer(const QString& conninfo, const QString& dir)
{
    if (datadir::exists(dir))
        throw Error(Error::Kind::Exists, QStringLiteral("数据目录 %1 已经存在。").arg(QDir::toNativeSeparators(QFileInfo(dir).absoluteFilePath())));
    server::Connection pg(conninfo);
    // The database as it stands at one moment, whatever desks write meanwhile.
    pg.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    QString mark;
    switch (whatItHolds(pg, &mark)) {
    case Holds::Nothing:
        throw Error(Error::Kind::Missing, QStringLiteral("服务器上的数据库（%1）是空的，没有账本可以移出。").arg(pg.describe()));
    case Holds::Other:
        throw Error(Error::Kind::Schema, QStringLiteral("服务器上的数据库（%1）不是本程序的数据库。").arg(pg.describe()));
    case Holds::Books: break;
    }
    if (mark != schemaMark())
        throw Error(Error::Kind::Schema, QStringLiteral("服务器上的数据库（%1）是本程序另一版本的账本，不能移出。").arg(pg.describe()), mark);
    Counts counts;
    datadir::createWith(dir, [&](SQLite::Database& conn, Container c) {
        for (const Copied& t : copiedTables()) {
            if (t.container != c)
                continue;
            const std::vector<Column> cols = columnsOf(conn, QStringLiteral("main"), t.name);
            const QString list = columnList(cols, t.numbered);
            QStringList marks;
            for (int i = 0; i < int(cols.size()) + (t.numbered ? 1 : 0); ++i)
                marks << QStringLiteral("?");
            SQLite::Statement put(conn, sql::utf8(QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)").arg(sql::quoted(t.name), list, marks.join(u','))));
            qint64 rows = 0;
            pg.copyOut(QStringLiteral("COPY (SELECT %1 FROM public.%2%3) TO STDOUT")
                           .arg(list, sql::quoted(t.name), t.numbered ? QStringLiteral(" ORDER BY rowid") : QString()),
                       [&](const char* row, int length) {
                           const auto fields = server::splitCopyRow(row, length);
                           for (size_t i = 0; i < fields.size(); ++i) {
                               const int at = int(i) + 1;
                               const QString type = t.numbered ? (i == 0 ? QStringLiteral("INTEGER") : cols[i - 1].type) : cols[i].type;
                               if (!fields[i])
                                   put.bind(at);
                               else if (type == QLatin1String("INTEGER"))
                                   put.bind(at, static_cast<int64_t>(fields[i]->toLongLong()));
                               else if (type == QLatin1String("BLOB")) {
                                   const QByteArray b = server::fromHexBytes(*fields[i]);
                                   put.bind(at, b.constData(), int(b.size()));
                               } else
                                   put.bind(at, fields[i]->toStdString());
                           }
                           put.exec();
                           put.reset();
                           ++rows;
                       });
            counts.emplace_back(t.name, rows);
        }
        // The file's own facts as they were (the collation its sort keys were made under, the
        // removals of register lines), but the new file's own identity.
        server::Result meta = pg.exec(QStringLiteral("SELECT key, value FROM public.%1 WHERE file = $1 AND key <> 'identity'").arg(QLatin1String(datadir::kMetaTable)),
                                      {schema::fileName(c).toUtf8()});
        SQLite::Statement put(conn, sql::utf8(QStringLiteral("INSERT OR REPLACE INTO main.%1 (key, value) VALUES (?, ?)").arg(QLatin1String(datadir::kMetaTable))));
        for (int r = 0; r < meta.rows(); ++r) {
            put.bind(1, meta.bytes(r, 0).toStdString());
            if (meta.isNull(r, 1))
                put.bind(2);
            else
                put.bind(2, meta.bytes(r, 1).toStdString());
            put.exec();
            put.reset();
        }
    });
    pg.exec(QStringLiteral("COMMIT"));
    return counts;
}

void createOnServer(const QString& conninfo, const QString& number, const QString& name, const QString& password)
{
    // Made as a first start makes a data directory, in a passing folder, then moved: the same
    // schema, content and checks, written on the server in one transaction.
    QTemporaryDir work;
    if (!work.isValid())
        throw Error(Error::Kind::Io, QStringLiteral("建立临时文件夹失败。"), work.errorString());
    const QString books = QDir(work.path()).filePath(QStringLiteral("database"));
    Store::create(books, {number, name, password});
    toServer(books, conninfo);
}

void backupFromServer(const QString& conninfo, const QString& folder)
{
    const QString target = QFileInfo(folder).absoluteFilePath();
    if (folder.isEmpty() || !QFileInfo(target).isDir())
        throw Error(Error::Kind::Missing, QStringLiteral("此路径不存在！"));
    // The passing copy stands beside the backup, on the disk the user chose for it; one left by
    // a backup that was stopped goes first.
    const QString prefix = QStringLiteral(".ardenvo-server-backup-");
    for (const QString& left : QDir(target).entryList({prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(QDir(target).filePath(left)).removeRecursively();
    QTemporaryDir work(QDir(target).filePath(prefix + QStringLiteral("XXXXXX")));
    if (!work.isValid())
        throw Error(Error::Kind::Io, QStringLiteral("在文件夹 %1 中建立临时文件夹失败。").arg(QDir::toNativeSeparators(target)), work.errorString());
    const QString books = QDir(work.path()).filePath(QStringLiteral("database"));
    fromServer(conninfo, books);
    auto store = Store::open(books);
    BackupJob job(*store, target);
    while (!job.finished())
        QThread::msleep(20);
    if (auto failed = job.failure())
        throw *failed;
}

} // namespace db::move
