#include "database/datadir.h"

#include "database/collation.h"
#include "database/comparison.h"
#include "database/error.h"
#include "database/password.h"
#include "database/schema.h"
#include "database/sql.h"
#include "database/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

namespace db::datadir {

namespace {

const char* declaredType(Kind k)
{
    return (k == Kind::Number || k == Kind::Logical) ? "INTEGER" : "TEXT";
}

using schema::keyIndexName;
using schema::plainIndexName;

QString pathOf(const QString& dir, Container c)
{
    return QDir(dir).filePath(schema::fileName(c));
}

const char* kMetaTable = "_ardenvo";

} // namespace

QStringList ddl(const TableDef& t)
{
    QStringList cols;
    for (auto& f : t.fields) {
        const char* def = (f.kind == Kind::Number || f.kind == Kind::Logical) ? "0" : "''";
        cols << QStringLiteral("%1 %2 NOT NULL DEFAULT %3").arg(sql::quoted(f.name), QLatin1String(declaredType(f.kind)), QLatin1String(def));
    }
    for (auto k : t.keyedFields())
        cols << QStringLiteral("%1 BLOB NOT NULL DEFAULT x''").arg(sql::quoted(schema::sortKeyColumn(k)));
    for (auto f : t.valueIdFields())
        cols << QStringLiteral("%1 INTEGER NOT NULL DEFAULT 0").arg(sql::quoted(schema::valueIdColumn(f)));
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (%2)").arg(sql::quoted(t.name), cols.join(QStringLiteral(", ")));
    for (auto k : t.keyedFields())
        out << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                   .arg(sql::quoted(keyIndexName(t, k)), sql::quoted(t.name), sql::quoted(schema::sortKeyColumn(k)));
    // An index that finds lines holds the sort key of the register's order after its own column.
    const QString inOrder = t.orderedBy.empty() ? QString() : u',' + sql::quoted(schema::sortKeyColumn(t.orderedBy));
    for (auto p : t.plainIndexes)
        out << QStringLiteral("CREATE INDEX %1 ON %2 (%3%4)").arg(sql::quoted(plainIndexName(t, p)), sql::quoted(t.name), sql::quoted(p), inOrder);
    for (auto f : t.valueIdFields())
        out << QStringLiteral("CREATE INDEX %1 ON %2 (%3%4)")
                   .arg(sql::quoted(schema::valueIdIndexName(t, f)), sql::quoted(t.name), sql::quoted(schema::valueIdColumn(f)), inOrder);
    if (!t.dictionary.empty())
        // field: the field's place in the table; lines: how many lines hold the value; first and
        // last: the rowids of the first and the latest of them; lo and hi: the least and the
        // greatest sort key of the register's order among them.
        out << QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, field INTEGER NOT NULL, value TEXT NOT NULL, "
                              "lines INTEGER NOT NULL, first INTEGER NOT NULL, last INTEGER NOT NULL, lo BLOB NOT NULL, "
                              "hi BLOB NOT NULL, UNIQUE (field, value))")
                   .arg(sql::quoted(schema::dictionaryTable(t)));
    return out;
}

QStringList defaultSettlementMethods()
{
    return {QStringLiteral("现金"), QStringLiteral("支票"), QStringLiteral("转账"), QStringLiteral("汇款"),
            QStringLiteral("赊账")};
}

bool exists(const QString& dir)
{
    return QFileInfo::exists(pathOf(dir, Container::Parts)) || QFileInfo::exists(pathOf(dir, Container::Info));
}

void check(const QString& dir)
{
    for (Container c : {Container::Parts, Container::Info}) {
        const QString path = pathOf(dir, c);
        const QString file = QDir::toNativeSeparators(path);
        if (!QFileInfo(path).isFile())
            throw Error(Error::Kind::Missing, QStringLiteral("缺少数据文件 %1。").arg(file));
        try {
            // Without a write-ahead log beside it the file is whole on its own: read it as
            // immutable, leaving no lock or log files behind. With one (the program was stopped
            // without closing), only file and log together are whole: read both.
            const bool log = QFileInfo::exists(path + QStringLiteral("-wal"));
            const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")
                                   + (log ? "?mode=ro" : "?immutable=1");
            SQLite::Database conn(uri.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
            auto pragmaInt = [&](const char* q) {
                SQLite::Statement st(conn, q);
                st.executeStep();
                return st.getColumn(0).getInt();
            };
            if (pragmaInt("PRAGMA application_id") != schema::applicationId)
                throw Error(Error::Kind::Corrupt, QStringLiteral("数据文件 %1 不是本程序的数据文件。").arg(file));
            int version = pragmaInt("PRAGMA user_version");
            if (version > schema::version)
                throw Error(Error::Kind::Schema,
                            QStringLiteral("数据文件 %1 由较新版本的程序写成，本程序无法使用。").arg(file));
            if (version < schema::version)
                throw Error(Error::Kind::Schema, QStringLiteral("数据文件 %1 的版本过旧，本程序无法使用。").arg(file));
            for (auto& t : schema::tables()) {
                if (t.container != c)
                    continue;
                SQLite::Statement info(conn, "SELECT name, type FROM pragma_table_info(?)");
                info.bind(1, std::string(t.name));
                std::vector<std::pair<QString, QString>> have;
                while (info.executeStep())
                    have.emplace_back(QString::fromUtf8(info.getColumn(0).getText()),
                                      QString::fromUtf8(info.getColumn(1).getText()).toUpper());
                if (have.empty())
                    throw Error(Error::Kind::Schema, QStringLiteral("数据文件 %1 中缺少表 %2。").arg(file, t.qname()));
                std::vector<std::pair<QString, QString>> want;
                for (auto& f : t.fields)
                    want.emplace_back(f.qname(), QLatin1String(declaredType(f.kind)));
                for (auto k : t.keyedFields())
                    want.emplace_back(schema::sortKeyColumn(k), QStringLiteral("BLOB"));
                for (size_t i = 0; i < want.size(); ++i) {
                    if (i >= have.size())
                        throw Error(Error::Kind::Schema,
                                    QStringLiteral("数据文件 %1 中表 %2 缺少字段“%3”。").arg(file, t.qname(), want[i].first));
                    if (have[i] != want[i])
                        throw Error(Error::Kind::Schema,
                                    QStringLiteral("数据文件 %1 中表 %2 的第 %3 个字段应为“%4”（%5），实为“%6”（%7）。")
                                        .arg(file, t.qname())
                                        .arg(i + 1)
                                        .arg(want[i].first, want[i].second, have[i].first, have[i].second));
                }
                auto hasIndex = [&](const QString& name) {
                    SQLite::Statement st(conn, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
                    st.bind(1, sql::utf8(name));
                    return st.executeStep();
                };
                for (auto k : t.keyedFields())
                    if (!hasIndex(keyIndexName(t, k)))
                        throw Error(Error::Kind::Schema, QStringLiteral("数据文件 %1 中缺少索引“%2”。").arg(file, keyIndexName(t, k)));
                for (auto p : t.plainIndexes)
                    if (!hasIndex(plainIndexName(t, p)))
                        throw Error(Error::Kind::Schema, QStringLiteral("数据文件 %1 中缺少索引“%2”。").arg(file, plainIndexName(t, p)));
            }
        } catch (const SQLite::Exception& e) {
            int code = e.getErrorCode() & 0xff;
            QString what = QString::fromUtf8(e.what());
            if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
                throw Error(Error::Kind::Corrupt, QStringLiteral("数据文件 %1 已损坏（%2）。").arg(file, what));
            throw Error(Error::Kind::Io, QStringLiteral("数据文件 %1 无法读取（%2）。").arg(file, what));
        }
    }
}

void create(const QString& dir, const FirstOperator& admin)
{
    if (exists(dir))
        throw Error(Error::Kind::Exists, QStringLiteral("数据目录 %1 已经存在。").arg(QDir::toNativeSeparators(dir)));
    const QString number = admin.number.trimmed();
    const QString name = admin.name.trimmed();
    if (number.isEmpty() || name.isEmpty() || admin.password.trimmed().isEmpty())
        throw Error(Error::Kind::Other, QStringLiteral("管理员的编号、姓名和密码都不能为空。"));
    if (!QDir().mkpath(dir))
        throw Error(Error::Kind::Io, QStringLiteral("无法创建数据目录 %1。").arg(QDir::toNativeSeparators(dir)));

    // Both files are built under temporary names and renamed into place only when complete, so
    // that an interrupted creation never leaves a half-made data directory behind.
    Collator coll;
    for (Container c : {Container::Info, Container::Parts}) {
        const QString final = pathOf(dir, c);
        const QString temp = final + QStringLiteral(".new");
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        try {
            {
                SQLite::Database conn(sql::utf8(temp), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
                compare::registerOn(conn.getHandle(), &coll);
                conn.exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;");
                conn.exec(QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2;")
                              .arg(schema::applicationId)
                              .arg(schema::version)
                              .toStdString());
                SQLite::Transaction tx(conn);
                conn.exec(QStringLiteral("CREATE TABLE %1 (key TEXT PRIMARY KEY, value TEXT)").arg(QLatin1String(kMetaTable)).toStdString());
                {
                    SQLite::Statement meta(conn, QStringLiteral("INSERT INTO %1 VALUES ('collation', ?)").arg(QLatin1String(kMetaTable)).toStdString());
                    meta.bind(1, Collator::version().toStdString());
                    meta.exec();
                }
                for (auto& t : schema::tables()) {
                    if (t.container != c)
                        continue;
                    for (auto& s : ddl(t))
                        conn.exec(sql::utf8(s));
                }
                if (c == Container::Parts) {
                    for (auto& m : defaultSettlementMethods()) {
                        SQLite::Statement st(conn, "INSERT INTO tabjsfs (结算方式) VALUES (?)");
                        st.bind(1, sql::utf8(m));
                        st.exec();
                    }
                    const TableDef& pv = schema::table(tables::purview);
                    QStringList names, marks;
                    for (auto& f : pv.fields) {
                        names << sql::quoted(f.name);
                        marks << QStringLiteral("?");
                    }
                    names << sql::quoted(schema::sortKeyColumn("操作员姓名")) << sql::quoted(schema::sortKeyColumn("操作员编号"));
                    marks << QStringLiteral("ard_sortkey(?2)") << QStringLiteral("ard_sortkey(?1)");
                    SQLite::Statement st(conn, sql::utf8(QStringLiteral("INSERT INTO tabpurview (%1) VALUES (%2)")
                                                             .arg(names.join(u','), marks.join(u','))));
                    Row r(pv);
                    r.set("操作员编号", number);
                    r.set("操作员姓名", name);
                    r.set("密码", password::hash(admin.password.trimmed()));
                    r.set("权限级别", QStringLiteral("1"));
                    for (auto f : schema::rightFields())
                        r.set(f, true);
                    for (int i = 0; i < r.size(); ++i)
                        sql::bindValue(st, i + 1, pv.fields[size_t(i)], r.at(i));
                    st.exec();
                } else {
                    conn.exec("INSERT INTO tabbdwdy DEFAULT VALUES");
                }
                tx.commit();
                conn.exec("PRAGMA journal_mode=WAL");
            }
            if (!QFile::rename(temp, final))
                throw Error(Error::Kind::Io, QStringLiteral("无法写入数据文件 %1。").arg(QDir::toNativeSeparators(final)));
        } catch (const SQLite::Exception& e) {
            QFile::remove(temp);
            throw Error(Error::Kind::Io, QStringLiteral("无法创建数据文件 %1（%2）。").arg(QDir::toNativeSeparators(final), QString::fromUtf8(e.what())));
        } catch (...) {
            QFile::remove(temp);
            throw;
        }
    }
}

void refreshSortKeys(SQLite::Database& conn)
{
    const std::string current = Collator::version().toStdString();
    std::string stored;
    {
        SQLite::Statement st(conn, QStringLiteral("SELECT value FROM main.%1 WHERE key = 'collation'").arg(QLatin1String(kMetaTable)).toStdString());
        if (st.executeStep())
            stored = st.getColumn(0).getString();
    }
    if (stored == current)
        return;
    SQLite::Transaction tx(conn);
    for (auto& t : schema::tables()) {
        QStringList sets;
        for (auto k : t.keyedFields())
            sets << QStringLiteral("%1 = ard_sortkey(%2)").arg(sql::quoted(schema::sortKeyColumn(k)), sql::quoted(k));
        if (!sets.isEmpty())
            conn.exec(sql::utf8(QStringLiteral("UPDATE %1 SET %2").arg(sql::qualified(t), sets.join(u','))));
    }
    SQLite::Statement st(conn, QStringLiteral("UPDATE main.%1 SET value = ? WHERE key = 'collation'").arg(QLatin1String(kMetaTable)).toStdString());
    st.bind(1, current);
    st.exec();
    tx.commit();
}

} // namespace db::datadir
