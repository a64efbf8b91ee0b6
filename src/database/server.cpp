#include "database/server.h"

#include "database/error.h"

#include <QStringList>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace db::server {

Result::Result(pg_result* r) : r_(r) {}
Result::~Result()
{
    if (r_)
        PQclear(r_);
}
Result::Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
int Result::rows() const { return PQntuples(r_); }
int Result::columns() const { return PQnfields(r_); }
bool Result::isNull(int row, int column) const { return PQgetisnull(r_, row, column) != 0; }
QByteArray Result::bytes(int row, int column) const
{
    return QByteArray(PQgetvalue(r_, row, column), PQgetlength(r_, row, column));
}
QString Result::text(int row, int column) const { return QString::fromUtf8(bytes(row, column)); }
qint64 Result::number(int row, int column) const { return bytes(row, column).toLongLong(); }

namespace {
// How long a connection may take to be made (libpq's connect_timeout, in seconds).
const char* const kConnectSeconds = "10";
// A server machine that goes away without a word (switched off, its cable pulled) leaves a
// statement waiting on a TCP connection for as long as the system's retries last, many minutes:
// the connection is probed after half a minute of silence and taken as lost within about a
// minute (ignored on a Unix socket). Any of these the setting names is its own.
const std::pair<const char*, const char*> kKeepAlive[] = {
    {"keepalives", "1"}, {"keepalives_idle", "30"}, {"keepalives_interval", "10"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "60000"}};
} // namespace

Connection::Connection(const QString& conninfo)
{
    const QByteArray info = conninfo.toUtf8();
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(info.constData(), &parseError);
    if (!options) {
        const QString why = parseError ? QString::fromUtf8(parseError) : QString();
        PQfreemem(parseError);
        throw Error(Error::Kind::Other, QStringLiteral("数据库服务器的连接设置写得不对：%1").arg(conninfo), why);
    }
    bool password = false;
    std::set<std::string> given;
    QStringList named;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        given.insert(o->keyword);
        if (std::strcmp(o->keyword, "password") == 0)
            password = true;
        else if (std::strcmp(o->keyword, "host") == 0 || std::strcmp(o->keyword, "dbname") == 0 || std::strcmp(o->keyword, "user") == 0 ||
                 std::strcmp(o->keyword, "port") == 0)
            named << QStringLiteral("%1=%2").arg(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    }
    PQconninfoFree(options);
    // A password written here would stand in the clear wherever the setting is kept or shown.
    if (password)
        throw Error(Error::Kind::Other,
                    QStringLiteral("数据库服务器的连接设置中不能写密码。请把密码写在密码文件（~/.pgpass）中，或由服务器认证。"));
    named_ = named.join(u' ');
    // A server that takes the connection and never answers (a machine hung or gone behind the
    // network) would keep the desk waiting for ever, every window frozen, at the start and at
    // each connection made again: a connection not made within this time is told as not made.
    // A timeout the setting names is its own.
    std::vector<const char*> keywords{"dbname"}, values{info.constData()};
    if (!given.count("connect_timeout")) {
        keywords.push_back("connect_timeout");
        values.push_back(kConnectSeconds);
    }
    for (const auto& [keyword, value] : kKeepAlive)
        if (!given.count(keyword)) {
            keywords.push_back(keyword);
            values.push_back(value);
        }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    c_ = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (!c_ || PQstatus(c_) != CONNECTION_OK) {
        const QString why = c_ ? QString::fromUtf8(PQerrorMessage(c_)).trimmed() : QString();
        if (c_)
            PQfinish(c_);
        c_ = nullptr;
        throw Error(Error::Kind::Io, QStringLiteral("连接不上数据库服务器（%1）。").arg(named_), why);
    }
    // The server's notices ("nothing to drop", "drops cascade to …") are not the user's.
    PQsetNoticeProcessor(c_, [](void*, const char*) {}, nullptr);
    exec(QStringLiteral("SET client_encoding = 'UTF8'"));
}

Connection::~Connection()
{
    if (c_)
        PQfinish(c_);
}

QString Connection::describe() const
{
    return named_;
}

void Connection::fail(const QString& what, pg_result* r) const
{
    throw errorOf(c_, r, named_, what);
}

db::Error errorOf(pg_conn* c, pg_result* r, const QString& server, const QString& what)
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString code = state ? QString::fromLatin1(state) : QString();
    const QString words = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
    const QString detail = what.left(300) + QStringLiteral(": ") + (code.isEmpty() ? QString() : code + u' ') + words;
    // A failure with no code of the server's is libpq's own: the connection, not the statement.
    if (PQstatus(c) != CONNECTION_OK || code.isEmpty() || code.startsWith(QStringLiteral("08")) || code.startsWith(QStringLiteral("57P")))
        return Error(Error::Kind::Io, QStringLiteral("与数据库服务器（%1）的连接中断了，这一步没有完成。服务器恢复后请再试一次。").arg(server), detail);
    // A lock not had in time, a deadlock, a conflict of two desks' transactions.
    if (code == QLatin1String("55P03") || code == QLatin1String("40001") || code == QLatin1String("40P01"))
        return Error(Error::Kind::Busy, QStringLiteral("数据正被另一个程序写入，等候数秒后仍未能完成。请稍后再试，数据没有改动。"), detail);
    if (code.startsWith(QStringLiteral("53")))
        return Error(Error::Kind::DiskFull, QStringLiteral("数据库服务器的磁盘已满，数据未能写入，数据没有改动。"), detail);
    return Error(Error::Kind::Other, QStringLiteral("数据库服务器（%1）未能完成操作，数据没有改动。").arg(server), detail);
}

Result Connection::exec(const QString& sql, const Params& params)
{
    const QByteArray text = sql.toUtf8();
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& p : params) {
        values.push_back(p ? p->constData() : nullptr);
        lengths.push_back(p ? int(p->size()) : 0);
    }
    Result r(PQexecParams(c_, text.constData(), int(params.size()), nullptr, values.data(), lengths.data(), nullptr, 0));
    const ExecStatusType s = PQresultStatus(r.raw());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        fail(sql.left(200), r.raw());
    return r;
}

void Connection::prepare(const QByteArray& name, const QString& sql, int params)
{
    Result r(PQprepare(c_, name.constData(), sql.toUtf8().constData(), params, nullptr));
    if (PQresultStatus(r.raw()) != PGRES_COMMAND_OK)
        fail(sql.left(200), r.raw());
}

Result Connection::execPrepared(const QByteArray& name, const Params& params)
{
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& p : params) {
        values.push_back(p ? p->constData() : nullptr);
        lengths.push_back(p ? int(p->size()) : 0);
    }
    Result r(PQexecPrepared(c_, name.constData(), int(params.size()), values.data(), lengths.data(), nullptr, 0));
    const ExecStatusType s = PQresultStatus(r.raw());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        fail(QString::fromUtf8(name), r.raw());
    return r;
}

void Connection::endCopy(const QString& copySql)
{
    // The copy's outcome, after its last row.
    for (PGresult* r = PQgetResult(c_); r; r = PQgetResult(c_)) {
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            fail(copySql);
    }
}

void Connection::copyIn(const QString& copySql, const std::function<bool(QByteArray&)>& next)
{
    Result start(PQexec(c_, copySql.toUtf8().constData()));
    if (PQresultStatus(start.raw()) != PGRES_COPY_IN)
        fail(copySql);
    QByteArray chunk;
    for (bool more = true; more;) {
        chunk.clear();
        more = next(chunk);
        if (!chunk.isEmpty() && PQputCopyData(c_, chunk.constData(), int(chunk.size())) != 1)
            fail(copySql);
    }
    if (PQputCopyEnd(c_, nullptr) != 1)
        fail(copySql);
    endCopy(copySql);
}

void Connection::copyOut(const QString& copySql, const std::function<void(const char*, int)>& row)
{
    Result start(PQexec(c_, copySql.toUtf8().constData()));
    if (PQresultStatus(start.raw()) != PGRES_COPY_OUT)
        fail(copySql);
    for (;;) {
        char* buffer = nullptr;
        const int n = PQgetCopyData(c_, &buffer, 0);
        if (n == -1)
            break;
        if (n < 0)
            fail(copySql);
        const std::unique_ptr<char, void (*)(void*)> held(buffer, PQfreemem);
        int length = n;
        if (length > 0 && buffer[length - 1] == '\n')
            --length;
        row(buffer, length);
    }
    endCopy(copySql);
}

void appendText(QByteArray& out, const char* s, int n)
{
    for (int i = 0; i < n; ++i) {
        const char ch = s[i];
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += ch;
        }
    }
}

void appendBytes(QByteArray& out, const void* data, int n)
{
    // Written as "\\x…": the copy's escape of the backslash, then bytea's hex form.
    out += "\\\\x";
    out += QByteArray(static_cast<const char*>(data), n).toHex();
}

std::vector<std::optional<QByteArray>> splitCopyRow(const char* row, int length)
{
    std::vector<std::optional<QByteArray>> out;
    QByteArray field;
    bool null = false;
    auto end = [&] {
        if (null)
            out.emplace_back(std::nullopt);
        else
            out.emplace_back(field);
        field.clear();
        null = false;
    };
    for (int i = 0; i < length; ++i) {
        const char ch = row[i];
        if (ch == '\t') {
            end();
        } else if (ch == '\\' && i + 1 < length) {
            const char e = row[++i];
            switch (e) {
            case 'N': null = true; break;
            case 't': field += '\t'; break;
            case 'n': field += '\n'; break;
            case 'r': field += '\r'; break;
            case 'b': field += '\b'; break;
            case 'f': field += '\f'; break;
            case 'v': field += '\v'; break;
            default: field += e;
            }
        } else {
            field += ch;
        }
    }
    end();
    return out;
}

QByteArray fromHexBytes(const QByteArray& text)
{
    return text.startsWith("\\x") ? QByteArray::fromHex(text.mid(2)) : text;
}

} // namespace db::server
