#include "database/datadir.h"

#include "database/collation.h"
#include "database/comparison.h"
#include "database/error.h"
#include "database/password.h"
#include "database/readonlyvfs.h"
#include "database/schema.h"
#include "database/sql.h"
#include "database/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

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
    // STRICT: a number field holds only integers, a text field only text, whatever tool writes.
    out << QStringLiteral("CREATE TABLE %1 (%2) STRICT").arg(sql::quoted(t.name), cols.join(QStringLiteral(", ")));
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
    if (!t.dictionary.empty()) {
        // field: the field's place in the table; id: the value's number, which the lines carry;
        // lines: how many lines hold the value; first and last: the rowids of the first and the
        // latest of them; lo and hi: the least and the greatest sort key of the register's order
        // among them. Kept in the order of field and value, so that a search reads one field's
        // values as one stretch of the file.
        const QString d = sql::quoted(schema::dictionaryTable(t));
        out << QStringLiteral("CREATE TABLE %1 (field INTEGER NOT NULL, value TEXT NOT NULL, id INTEGER NOT NULL, "
                              "lines INTEGER NOT NULL, first INTEGER NOT NULL, last INTEGER NOT NULL, lo BLOB NOT NULL, "
                              "hi BLOB NOT NULL, PRIMARY KEY (field, value)) STRICT, WITHOUT ROWID")
                   .arg(d);
        out << QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (id)").arg(sql::quoted(schema::dictionaryTable(t) + QStringLiteral(" by id")), d);
    }
    return out;
}

QStringList defaultSettlementMethods()
{
    return {QStringLiteral("现金"), QStringLiteral("支票"), QStringLiteral("转账"), QStringLiteral("汇款"),
            QStringLiteral("赊账")};
}

namespace {

// ---- the schema as the declaration makes it ----

QString metaDdl()
{
    return QStringLiteral("CREATE TABLE %1 (key TEXT PRIMARY KEY, value TEXT) STRICT").arg(QLatin1String(kMetaTable));
}

// Creates the store's own table and the tables of one file, exactly as the declaration says.
void createSchema(SQLite::Database& conn, Container c)
{
    conn.exec(sql::utf8(metaDdl()));
    for (auto& t : schema::tables())
        if (t.container == c)
            for (auto& s : ddl(t))
                conn.exec(sql::utf8(s));
}

// One entry of a file's schema as the engine keeps it: a table, index, view or trigger, with the
// statement that made it.
struct Entry {
    QString type, name, table, sql;
};

std::vector<Entry> entriesOf(SQLite::Database& conn)
{
    std::vector<Entry> out;
    SQLite::Statement st(conn, "SELECT type, name, tbl_name, ifnull(sql, '') FROM sqlite_master ORDER BY rowid");
    while (st.executeStep())
        out.push_back({QString::fromUtf8(st.getColumn(0).getText()), QString::fromUtf8(st.getColumn(1).getText()),
                       QString::fromUtf8(st.getColumn(2).getText()), QString::fromUtf8(st.getColumn(3).getText())});
    return out;
}

QString kindName(const QString& type)
{
    if (type == u"table")
        return QStringLiteral("表");
    if (type == u"index")
        return QStringLiteral("索引");
    if (type == u"view")
        return QStringLiteral("视图");
    if (type == u"trigger")
        return QStringLiteral("触发器");
    return type;
}

struct Column {
    QString name, type, dflt;
    bool notNull = false;
    int pk = 0;
    int hidden = 0;
    bool operator==(const Column&) const = default;
};

std::vector<Column> columnsOf(SQLite::Database& conn, const QString& table)
{
    SQLite::Statement st(conn, "SELECT name, type, ifnull(dflt_value, ''), \"notnull\", pk, hidden FROM pragma_table_xinfo(?)");
    st.bind(1, sql::utf8(table));
    std::vector<Column> out;
    while (st.executeStep())
        out.push_back({QString::fromUtf8(st.getColumn(0).getText()), QString::fromUtf8(st.getColumn(1).getText()),
                       QString::fromUtf8(st.getColumn(2).getText()), st.getColumn(3).getInt() != 0,
                       st.getColumn(4).getInt(), st.getColumn(5).getInt()});
    return out;
}

bool isStrict(SQLite::Database& conn, const QString& table)
{
    SQLite::Statement st(conn, "SELECT strict FROM pragma_table_list WHERE schema = 'main' AND name = ?");
    st.bind(1, sql::utf8(table));
    return st.executeStep() && st.getColumn(0).getInt() != 0;
}

// A field as a user reads it: its kind and its rules.
QString describe(const Column& c)
{
    const QString type = c.type.toUpper();
    QString s = type == u"INTEGER" ? QStringLiteral("整数")
                : type == u"TEXT"  ? QStringLiteral("文本")
                : type == u"BLOB"  ? QStringLiteral("字节串")
                : type.isEmpty()   ? QStringLiteral("不定类型")
                                   : c.type;
    if (c.notNull)
        s += QStringLiteral("，不可为空");
    if (c.dflt == u"''")
        s += QStringLiteral("，默认为空白");
    else if (c.dflt.compare(u"x''", Qt::CaseInsensitive) == 0)
        s += QStringLiteral("，默认为空");
    else if (!c.dflt.isEmpty())
        s += QStringLiteral("，默认为 %1").arg(c.dflt);
    if (c.pk)
        s += QStringLiteral("，主键");
    if (c.hidden)
        s += QStringLiteral("，由公式算出");
    return s;
}

Error schemaError(const QString& text)
{
    return Error(Error::Kind::Schema, text);
}

// What differs between a table of the file and the declared one, in the user's words.
Error tableDifference(const QString& file, const QString& table, SQLite::Database& have, SQLite::Database& want)
{
    const std::vector<Column> h = columnsOf(have, table), w = columnsOf(want, table);
    auto named = [](const std::vector<Column>& cs, const QString& n) {
        return std::find_if(cs.begin(), cs.end(), [&](const Column& c) { return c.name == n; }) != cs.end();
    };
    for (auto& c : w)
        if (!named(h, c.name))
            return schemaError(QStringLiteral("数据文件 %1 中表 %2 缺少字段“%3”。").arg(file, table, c.name));
    for (auto& c : h)
        if (!named(w, c.name))
            return schemaError(QStringLiteral("数据文件 %1 中表 %2 多出字段“%3”，本程序不认识它。").arg(file, table, c.name));
    for (size_t i = 0; i < w.size(); ++i)
        if (h[i].name != w[i].name)
            return schemaError(QStringLiteral("数据文件 %1 中表 %2 的第 %3 个字段应为“%4”，实为“%5”。")
                                   .arg(file, table)
                                   .arg(i + 1)
                                   .arg(w[i].name, h[i].name));
    for (size_t i = 0; i < w.size(); ++i)
        if (!(h[i] == w[i]))
            return schemaError(QStringLiteral("数据文件 %1 中表 %2 的字段“%3”应为%4，实为%5。")
                                   .arg(file, table, w[i].name, describe(w[i]), describe(h[i])));
    if (isStrict(have, table) != isStrict(want, table))
        return schemaError(QStringLiteral("数据文件 %1 中表 %2 不检查存入的内容是否合乎字段的类型。").arg(file, table));
    return schemaError(QStringLiteral("数据文件 %1 中表 %2 的定义与本程序的不同。").arg(file, table));
}

// The file's whole schema must be the declared one: the same tables (tables, not views), each
// with the declared fields, types and rules, the same indexes, and nothing else: no trigger,
// view, index or table of unknown origin.
std::unique_ptr<SQLite::Database> declaredSchema(Container c)
{
    auto conn = std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    createSchema(*conn, c);
    return conn;
}

// The entries as the engine keeps them for the declared schema, made once.
const std::vector<Entry>& declaredEntries(Container c)
{
    static const std::vector<Entry> parts = entriesOf(*declaredSchema(Container::Parts));
    static const std::vector<Entry> info = entriesOf(*declaredSchema(Container::Info));
    return c == Container::Parts ? parts : info;
}

void checkSchema(SQLite::Database& conn, Container c, const QString& file)
{
    const std::vector<Entry>& want = declaredEntries(c);
    const std::vector<Entry> have = entriesOf(conn);
    // Triggers first: one would run inside every save.
    for (auto& e : have)
        if (e.type == u"trigger")
            throw schemaError(QStringLiteral("数据文件 %1 中有本程序没有的触发器“%2”（在表 %3 上），它会在存盘时改动数据。")
                                  .arg(file, e.name, e.table));
    auto find = [](const std::vector<Entry>& in, const QString& name) {
        return std::find_if(in.begin(), in.end(), [&](const Entry& e) { return e.name == name && e.type != u"trigger"; });
    };
    for (auto& w : want) {
        auto h = find(have, w.name);
        if (h == have.end())
            throw schemaError(w.type == u"table" ? QStringLiteral("数据文件 %1 中缺少表 %2。").arg(file, w.name)
                                                 : QStringLiteral("数据文件 %1 中缺少索引“%2”。").arg(file, w.name));
        if (h->type != w.type)
            throw schemaError(QStringLiteral("数据文件 %1 中的 %2 应为%3，实为%4。").arg(file, w.name, kindName(w.type), kindName(h->type)));
        if (h->table == w.table && h->sql == w.sql)
            continue;
        if (w.type == u"table")
            throw tableDifference(file, w.name, conn, *declaredSchema(c));
        throw schemaError(QStringLiteral("数据文件 %1 中索引“%2”的定义与本程序的不同。").arg(file, w.name));
    }
    for (auto& h : have)
        if (find(want, h.name) == want.end())
            throw schemaError(QStringLiteral("数据文件 %1 中有本程序没有的%2“%3”。").arg(file, kindName(h.type), h.name));
}

void checkHeader(SQLite::Database& conn, const QString& file)
{
    auto pragmaInt = [&](const char* q) {
        SQLite::Statement st(conn, q);
        st.executeStep();
        return st.getColumn(0).getInt();
    };
    if (pragmaInt("PRAGMA application_id") != schema::applicationId)
        throw Error(Error::Kind::Corrupt, QStringLiteral("数据文件 %1 不是本程序的数据文件。").arg(file));
    const int version = pragmaInt("PRAGMA user_version");
    if (version > schema::version)
        throw Error(Error::Kind::Schema, QStringLiteral("数据文件 %1 由较新版本的程序写成，本程序无法使用。").arg(file));
    if (version < schema::version)
        throw Error(Error::Kind::Schema, QStringLiteral("数据文件 %1 的版本过旧，本程序无法使用。").arg(file));
}

// The random identity a file is given when it is made ("" when it has none): a row of the
// store's own table, and the engine's schema counter in the file's first page.
QString identityOf(SQLite::Database& conn)
{
    SQLite::Statement st(conn, QStringLiteral("SELECT value FROM main.%1 WHERE key = 'identity'").arg(QLatin1String(kMetaTable)).toStdString());
    if (!st.executeStep())
        return QString();
    const QString row = QString::fromUtf8(st.getColumn(0).getText());
    return row.isEmpty() ? row : row + u'/' + QString::number(conn.execAndGet("PRAGMA schema_version").getInt64());
}

QByteArray uriOf(const QString& path, const char* query)
{
    return "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + '?' + query;
}

// The file alone, as it stands on disk, without any log: read as immutable, it takes no lock and
// leaves nothing beside the file.
std::unique_ptr<SQLite::Database> openAlone(const QString& path)
{
    return std::make_unique<SQLite::Database>(uriOf(path, "immutable=1").toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
}

// The file with the log beside it, as the store would read them, read-only.
std::unique_ptr<SQLite::Database> openWithLog(const QString& path)
{
    std::unique_ptr<SQLite::Database> conn;
    if (!QFileInfo::exists(path + QStringLiteral("-shm"))) {
        // Nobody has the file open (a running copy keeps a -shm file beside its log): file and log
        // are read without writing a byte or making a -shm file, so that a refusal leaves the
        // directory exactly as it was found.
        conn = std::make_unique<SQLite::Database>(uriOf(path, "mode=ro").toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI, 0,
                                                  readonlyvfs::name());
        conn->exec("PRAGMA locking_mode=EXCLUSIVE");
    } else {
        // A running copy's log, or one left with its index: read through the index as any reader.
        conn = std::make_unique<SQLite::Database>(uriOf(path, "mode=ro").toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI,
                                                  Store::kLockWaitMs);
    }
    sqlite3_db_config(conn->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    conn->exec("PRAGMA temp_store=MEMORY");
    return conn;
}

} // namespace

void checkOpened(SQLite::Database& conn, Container c, const QString& file)
{
    checkHeader(conn, file);
    checkSchema(conn, c, file);
    if (identityOf(conn).isEmpty())
        throw Error(Error::Kind::Schema, QStringLiteral("数据文件 %1 缺少本程序给它的标识。").arg(file));
}

void checkFile(const QString& path, Container c)
{
    const QString file = native(path);
    if (!QFileInfo(path).isFile())
        throw Error(Error::Kind::Missing, QStringLiteral("缺少数据文件 %1。").arg(file));
    // The files are kept in write-ahead mode and never have a rollback journal: one beside a
    // file is somebody else's, and the engine would play it back into the file.
    const QFileInfo journal(path + QStringLiteral("-journal"));
    if (journal.exists() && journal.size() > 0)
        throw Error(Error::Kind::Corrupt,
                    QStringLiteral("数据文件 %1 旁边有一个不属于它的日志文件 %2。为免数据受损，程序没有打开数据文件，数据没有改动。")
                        .arg(file, native(journal.filePath())));
    // Without a log beside it the file is whole on its own. With one (the program was stopped
    // without closing, or another copy is running) only file and log together are whole, and the
    // log is copied into the file when the store closes: a log that is not the file's own, or a
    // file damaged under it, would then be damaged for good. So the log must carry the file's
    // identity, and file and log together must pass the engine's check.
    const QString wal = path + QStringLiteral("-wal");
    const bool log = QFileInfo::exists(wal);
    try {
        QString alone;
        if (log) {
            auto f = openAlone(path);
            // Stopped in the middle of copying its log into the file, a program leaves a first page
            // that already counts pages still to come: the file alone is read all the same (the
            // pages the identity is read from are whole).
            f->exec("PRAGMA writable_schema=ON");
            checkHeader(*f, file);
            alone = identityOf(*f);
        }
        auto conn = log ? openWithLog(path) : openAlone(path);
        checkOpened(*conn, c, file);
        const QString identity = identityOf(*conn);
        if (!log)
            return;
        if (alone != identity)
            throw Error(Error::Kind::Corrupt,
                        QStringLiteral("数据文件 %1 旁边的日志文件 %2 不属于它（也许来自别的数据目录，或者数据文件是从备份放回的）。"
                                       "为免数据受损，程序没有打开数据文件，数据没有改动。")
                            .arg(file, native(wal)));
        SQLite::Statement st(*conn, "PRAGMA quick_check(5)");
        QStringList found;
        while (st.executeStep())
            found << QString::fromUtf8(st.getColumn(0).getText());
        if (found != QStringList{QStringLiteral("ok")})
            throw Error(Error::Kind::Corrupt,
                        QStringLiteral("数据文件 %1 已损坏：它和旁边的日志文件 %2 合起来检查不通过（日志也许不属于它，或者数据文件本身有损坏）。"
                                       "程序没有打开数据文件，数据没有改动。")
                            .arg(file, native(wal)),
                        found.join(u'\n'));
    } catch (const SQLite::Exception& e) {
        const int code = e.getErrorCode() & 0xff;
        const QString detail = QString::fromUtf8(e.what());
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            throw Error(Error::Kind::Corrupt, QStringLiteral("数据文件 %1 已损坏。").arg(file), detail);
        throw Error(Error::Kind::Io, QStringLiteral("数据文件 %1 无法读取。").arg(file), detail);
    }
}

std::unique_ptr<SQLite::Database> openChecked(const QString& path)
{
    return QFileInfo::exists(path + QStringLiteral("-wal")) ? openWithLog(path) : openAlone(path);
}

namespace {

// ---- building a fresh data directory ----

// The names the files of a data directory have, or had while they were being built.
QStringList buildingNames()
{
    QStringList out;
    for (Container c : {Container::Parts, Container::Info})
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            out << schema::fileName(c) + QLatin1String(suffix);
    return out;
}

// The folder a data directory is built in beside its place, renamed into place when whole.
QString buildingFolder(const QString& dir)
{
    return dir + QStringLiteral(".creating");
}

// What a creation by the earlier version left when it was stopped half way: it put infodb.db in
// place before it built partsdb.db under a temporary name.
bool leftOfEarlierCreation(const QString& dir)
{
    return !QFileInfo::exists(pathOf(dir, Container::Parts))
           && QFileInfo::exists(pathOf(dir, Container::Parts) + QStringLiteral(".new"));
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A failure of the system while building the data directory `dir`.
[[noreturn]] void failed(int err, const QString& dir, const QString& what)
{
    const QString detail = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    if (err == ENOSPC || err == EDQUOT)
        throw Error(Error::Kind::DiskFull, QStringLiteral("磁盘已满，数据目录 %1 未能建立。").arg(native(dir)), detail);
    throw Error(Error::Kind::Io, QStringLiteral("数据目录 %1 未能建立。").arg(native(dir)), detail);
}

// Makes what was written to a file or the names in a folder survive a power cut.
void sync(const QString& path, const QString& dir)
{
    Descriptor d{::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC)};
    if (d.fd < 0)
        failed(errno, dir, path);
    if (::fsync(d.fd) != 0)
        failed(errno, dir, path);
}

// Removes what building left in its folder, and the folder; true when it is gone.
bool removeBuilding(const QString& folder)
{
    for (const QString& name : buildingNames())
        QFile::remove(QDir(folder).filePath(name));
    return ::rmdir(encoded(folder).constData()) == 0 || errno == ENOENT;
}

// Clears what an interrupted creation left: the folder it built in, or what the earlier version
// left in the data directory's place. Removing infodb.db comes first, so that an interruption
// here never leaves a folder that looks like a data directory.
void clearInterrupted(const QString& dir)
{
    const QString building = buildingFolder(dir);
    if (QFileInfo::exists(building) && !removeBuilding(building))
        throw Error(Error::Kind::Io,
                    QStringLiteral("上次未完成的建立留下的文件夹 %1 中有别的文件，无法清除。请把它移走后再试。").arg(native(building)));
    if (leftOfEarlierCreation(dir)) {
        QFile::remove(pathOf(dir, Container::Info));
        for (const char* name : {"partsdb.db.new", "partsdb.db.new-journal", "infodb.db.new", "infodb.db.new-journal"})
            QFile::remove(QDir(dir).filePath(QLatin1String(name)));
        ::rmdir(encoded(dir).constData());
    }
}

// Two first starts at once: one builds, the other waits and then finds its data directory.
void lockCreation(int parent, const QString& dir)
{
    for (int waited = 0; ::flock(parent, LOCK_EX | LOCK_NB) != 0; waited += 50) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return; // a folder that cannot be locked: building alone is still whole
        if (waited >= 2 * Store::kLockWaitMs)
            throw Error(Error::Kind::Busy, QStringLiteral("另一个程序正在建立数据目录 %1，请稍后再试。").arg(native(dir)));
        QThread::msleep(50);
    }
}

// Builds one file, complete, under its final name in the building folder: made owner-only
// before the engine opens it (the journal and log files the engine makes later take the file's
// mode), filled in one transaction, switched to write-ahead mode and written to disk.
// A new data directory's content: the settlement methods and the first operator, the business's
// (empty) details.
void fillNew(SQLite::Database& conn, Container c, const Row& admin)
{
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
        names << sql::quoted(schema::sortKeyColumn(field::operatorName))
              << sql::quoted(schema::sortKeyColumn(field::operatorNumber));
        marks << QStringLiteral("ard_sortkey(?2)") << QStringLiteral("ard_sortkey(?1)");
        SQLite::Statement st(conn, sql::utf8(QStringLiteral("INSERT INTO tabpurview (%1) VALUES (%2)")
                                                 .arg(names.join(u','), marks.join(u','))));
        for (int i = 0; i < admin.size(); ++i)
            sql::bindValue(st, i + 1, pv.fields[size_t(i)], admin.at(i));
        st.exec();
    } else {
        conn.exec("INSERT INTO tabbdwdy DEFAULT VALUES");
    }
}

void buildFile(const QString& path, Container c, const Fill& fill, const Collator& coll, const QString& dir)
{
    {
        Descriptor d{::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
        if (d.fd < 0)
            failed(errno, dir, path);
    }
    try {
        SQLite::Database conn(sql::utf8(path), SQLite::OPEN_READWRITE);
        compare::registerOn(conn.getHandle(), &coll);
        // A file filled from elsewhere (a move back from a server) may be gigabytes: a large page
        // cache keeps its indexes from being written out page by page as they grow (taken only
        // as far as used).
        conn.exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-262144;");
        conn.exec(QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2;")
                      .arg(schema::applicationId)
                      .arg(schema::version)
                      .toStdString());
        SQLite::Transaction tx(conn);
        createSchema(conn, c);
        {
            SQLite::Statement meta(conn, QStringLiteral("INSERT INTO %1 VALUES (?, ?)").arg(QLatin1String(kMetaTable)).toStdString());
            meta.bind(1, "collation");
            meta.bind(2, Collator::version().toStdString());
            meta.exec();
            // A log is taken for this file's own only when it carries this identity.
            quint32 random[4];
            QRandomGenerator::system()->fillRange(random);
            meta.reset();
            meta.bind(1, "identity");
            meta.bind(2, QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex().toStdString());
            meta.exec();
        }
        fill(conn, c);
        tx.commit();
        // The file's first page carries an identity too: the engine's schema counter, which no
        // later change moves (the schema is never changed), set to a random number. That page is
        // written to the log whenever the file grows or shrinks, so most logs carry it.
        conn.exec("PRAGMA schema_version=" + std::to_string(1 + QRandomGenerator::system()->bounded(0x7ffffffe)));
        if (conn.execAndGet("PRAGMA journal_mode=WAL").getString() != "wal")
            throw Error(Error::Kind::Io, QStringLiteral("数据目录 %1 未能建立。").arg(native(dir)), QStringLiteral("journal_mode"));
    } catch (const SQLite::Exception& e) {
        const QString detail = path + QStringLiteral(": ") + QString::fromUtf8(e.what());
        if ((e.getErrorCode() & 0xff) == SQLITE_FULL)
            throw Error(Error::Kind::DiskFull, QStringLiteral("磁盘已满，数据目录 %1 未能建立。").arg(native(dir)), detail);
        throw Error(Error::Kind::Io, QStringLiteral("数据目录 %1 未能建立。").arg(native(dir)), detail);
    }
    // Some writes fail without the engine saying so (it keeps its journal when it cannot switch
    // to write-ahead mode, or cannot finish a file as it closes it): a journal or log left beside
    // the file tells of one, and one more write tells a full disk from any other failure.
    for (const char* left : {"-journal", "-wal"}) {
        if (!QFileInfo::exists(path + QLatin1String(left)))
            continue;
        try {
            SQLite::Database probe(sql::utf8(path), SQLite::OPEN_READWRITE);
            probe.exec("UPDATE _ardenvo SET value = value");
        } catch (const SQLite::Exception& e) {
            if ((e.getErrorCode() & 0xff) == SQLITE_FULL)
                throw Error(Error::Kind::DiskFull, QStringLiteral("磁盘已满，数据目录 %1 未能建立。").arg(native(dir)),
                            path + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
        throw Error(Error::Kind::Io, QStringLiteral("数据目录 %1 未能建立。").arg(native(dir)), path + QLatin1String(left));
    }
    sync(path, dir);
}

} // namespace

bool exists(const QString& dir)
{
    return (QFileInfo::exists(pathOf(dir, Container::Parts)) || QFileInfo::exists(pathOf(dir, Container::Info)))
           && !leftOfEarlierCreation(dir);
}

void check(const QString& dir)
{
    for (Container c : {Container::Parts, Container::Info})
        checkFile(pathOf(dir, c), c);
}

void create(const QString& given, const FirstOperator& admin)
{
    const QString dir = QFileInfo(given).absoluteFilePath();
    if (exists(dir))
        throw Error(Error::Kind::Exists, QStringLiteral("数据目录 %1 已经存在。").arg(native(dir)));
    const QString number = admin.number.trimmed();
    const QString name = admin.name.trimmed();
    if (number.isEmpty() || name.isEmpty() || admin.password.trimmed().isEmpty())
        throw Error(Error::Kind::Other, QStringLiteral("管理员的编号、姓名和密码都不能为空。"));
    // The password's hash first: at its full cost it takes a moment, and nothing is on disk yet.
    Row first(schema::table(tables::purview));
    first.set(field::operatorNumber, number);
    first.set(field::operatorName, name);
    first.set(field::password, password::hash(admin.password.trimmed()));
    first.set(field::level, QStringLiteral("1"));
    for (auto f : schema::rightFields())
        first.set(f, true);
    createWith(dir, [&](SQLite::Database& conn, Container c) { fillNew(conn, c, first); });
}

void createWith(const QString& given, const Fill& fill)
{
    const QString dir = QFileInfo(given).absoluteFilePath();
    if (exists(dir))
        throw Error(Error::Kind::Exists, QStringLiteral("数据目录 %1 已经存在。").arg(native(dir)));
    const QString parent = QFileInfo(dir).absolutePath();
    if (!QDir().mkpath(parent))
        throw Error(Error::Kind::Io, QStringLiteral("数据目录 %1 未能建立。").arg(native(dir)), parent);
    Descriptor parentFolder{::open(encoded(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (parentFolder.fd < 0)
        failed(errno, dir, parent);
    lockCreation(parentFolder.fd, dir);
    if (exists(dir))
        throw Error(Error::Kind::Exists, QStringLiteral("数据目录 %1 已经存在。").arg(native(dir)));
    clearInterrupted(dir);

    // Creation is all or nothing: both files are built whole in a folder beside the data
    // directory's place, written to disk with that folder's names, and the folder is then renamed
    // into place at once. A kill or a power cut at any moment leaves either no data directory
    // (perhaps the building folder, cleared by the next first start) or a whole one.
    const QString building = buildingFolder(dir);
    if (::mkdir(encoded(building).constData(), 0700) != 0)
        failed(errno, dir, building);
    try {
        if (::fsync(parentFolder.fd) != 0)
            failed(errno, dir, parent);
        Collator coll;
        for (Container c : {Container::Parts, Container::Info})
            buildFile(pathOf(building, c), c, fill, coll, dir);
        // Nothing but the two files: a journal or log the engine could not remove would go along.
        QStringList made = QDir(building).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        if (made != QStringList({schema::fileName(Container::Info), schema::fileName(Container::Parts)}))
            throw Error(Error::Kind::Io, QStringLiteral("数据目录 %1 未能建立。").arg(native(dir)), made.join(u' '));
        sync(building, dir);
        // An empty folder in the data directory's place is replaced; one holding anything is not.
        if (::rename(encoded(building).constData(), encoded(dir).constData()) != 0) {
            const int err = errno;
            if (err == ENOTEMPTY || err == EEXIST)
                throw Error(Error::Kind::Io,
                            QStringLiteral("文件夹 %1 中已有别的文件，不能在其中建立数据目录。请把这些文件移走后再试。").arg(native(dir)),
                            QString::fromLocal8Bit(std::strerror(err)));
            failed(err, dir, dir);
        }
    } catch (...) {
        removeBuilding(building);
        throw;
    }
    if (::fsync(parentFolder.fd) != 0)
        failed(errno, dir, parent);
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
        // A register's value dictionary holds, for each value, the least and the greatest sort key
        // of its lines in the register's order: made again from the lines' new keys, or a search
        // would look for the lines where the old keys put them.
        if (!t.dictionary.empty() && !t.orderedBy.empty()) {
            const QString key = sql::quoted(schema::sortKeyColumn(t.orderedBy));
            const QString dict = QStringLiteral("main.") + sql::quoted(schema::dictionaryTable(t));
            for (auto f : t.dictionary) {
                const QString lines = t.hasPlainIndex(f) ? QStringLiteral("%1 = %2.value").arg(sql::quoted(f), dict)
                                                         : QStringLiteral("%1 = %2.id").arg(sql::quoted(schema::valueIdColumn(f)), dict);
                conn.exec(sql::utf8(QStringLiteral("UPDATE %1 SET lo = ifnull((SELECT min(%2) FROM %3 WHERE %4), x''), "
                                                   "hi = ifnull((SELECT max(%2) FROM %3 WHERE %4), x'') WHERE field = %5")
                                        .arg(dict, key, sql::qualified(t), lines)
                                        .arg(t.indexOf(f))));
            }
        }
    }
    SQLite::Statement st(conn, QStringLiteral("UPDATE main.%1 SET value = ? WHERE key = 'collation'").arg(QLatin1String(kMetaTable)).toStdString());
    st.bind(1, current);
    st.exec();
    tx.commit();
}

} // namespace db::datadir
