/*
 * Runs SQL straight on SQLite's C interface and turns result rows into a checksum, as the baseline
 * the enquiry benchmarks divide by. A Statement borrows the handle of its Connection, is prepared
 * once, then goes through bind, step until false, and reset for another run. SQLite errors from
 * opening, executing, preparing and stepping become std::runtime_error through one helper. The
 * column list and the row reader share one layout, rowid followed by the table's fields.
 */
#include "bench/bare.h"

#include <sqlite3.h>

#include <QDate>

#include <stdexcept>

namespace bench::bare {

namespace {

[[noreturn]] void fail(sqlite3* db, const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

} // namespace

Connection::Connection(const QString& file, bool writable)
{
    const int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db_, flags, nullptr) != SQLITE_OK)
        fail(db_, "open");
    sqlite3_busy_timeout(db_, 5000);
}

Connection::~Connection()
{
    sqlite3_close_v2(db_);
}

void Connection::exec(const char* sql)
{
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db_, sql);
}

Statement::Statement(const Connection& c, const QString& sql) : db_(c.handle())
{
    const QByteArray text = sql.toUtf8();
    // A throw here is also how fastest() in bench_enquiries.cpp drops a candidate whose index hint
    // cannot be followed.
    if (sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK)
        fail(db_, text.constData());
}

Statement::~Statement()
{
    sqlite3_finalize(st_);
}

void Statement::bind(int i, std::string_view text)
{
    // SQLITE_STATIC makes no copy, so the caller's bytes must stay alive and unchanged while
    // bound.
    sqlite3_bind_text(st_, i, text.data(), int(text.size()), SQLITE_STATIC);
}

void Statement::bindBlob(int i, std::string_view bytes)
{
    sqlite3_bind_blob(st_, i, bytes.data(), int(bytes.size()), SQLITE_STATIC);
}

void Statement::bind(int i, std::int64_t v)
{
    sqlite3_bind_int64(st_, i, v);
}

bool Statement::step()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(db_, "step");
}

void Statement::reset()
{
    // Bindings survive a reset, so a timed loop can rerun the statement without binding again.
    sqlite3_reset(st_);
}

std::int64_t Statement::integer(int col) const
{
    return sqlite3_column_int64(st_, col);
}

std::string_view Statement::text(int col) const
{
    // Text is fetched before its length because the fetch may convert the value to UTF-8. The view
    // holds only until the next step or reset; NULL gives an empty one.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(st_, col))) : std::string_view();
}

QString name(std::string_view identifier)
{
    return u'"' + QString::fromUtf8(identifier.data(), qsizetype(identifier.size())) + u'"';
}

QString columns(const db::TableDef& t)
{
    QString s = QStringLiteral("rowid");
    for (auto& f : t.fields)
        s += u',' + name(f.name);
    return s;
}

std::uint64_t readRow(const Statement& st, const db::TableDef& t, int first)
{
    std::uint64_t sum = std::uint64_t(st.integer(first));
    for (int i = 0; i < int(t.fields.size()); ++i) {
        const int col = first + 1 + i;
        switch (t.fields[size_t(i)].kind) {
        case db::Kind::Number:
        case db::Kind::Logical:
            sum += std::uint64_t(st.integer(col));
            break;
        case db::Kind::Text: {
            const std::string_view b = st.text(col);
            // Decoding is part of the measured work: "刹车" is 6 bytes but adds 2, its UTF-16
            // length.
            sum += std::uint64_t(QString::fromUtf8(b.data(), qsizetype(b.size())).size());
            break;
        }
        case db::Kind::Date: {
            // yyyy-MM-dd, or empty
            const std::string_view b = st.text(col);
            if (b.size() == 10) {
                auto n = [&](size_t at, size_t len) {
                    int v = 0;
                    for (size_t k = at; k < at + len; ++k)
                        v = v * 10 + (b[k] - '0');
                    return v;
                };
                // For "2024-03-31" the three calls give 2024, 3 and 31, skipping the hyphens at 4
                // and 7.
                sum += std::uint64_t(QDate(n(0, 4), n(5, 2), n(8, 2)).toJulianDay());
            }
            break;
        }
        }
    }
    return sum;
}

} // namespace bench::bare
