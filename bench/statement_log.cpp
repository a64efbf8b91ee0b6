/*
 * Feeds a live recorder from SQLite's profile trace. Constructing the recorder registers an
 * automatic extension; SQLite runs it on connections opened afterwards, and it installs the trace
 * callback that turns a finished statement's counters into a StatementRun. The callbacks reach the
 * recorder through one process-wide pointer, so only one may live at a time.
 */
#include "bench/statement_log.h"

#include <sqlite3.h>

#include <stdexcept>

namespace bench {

namespace {

StatementRecorder* g_recorder = nullptr;

int onTrace(unsigned type, void*, void* p, void*)
{
    // A connection keeps its trace after the recorder is gone; the null test then drops its
    // statements.
    if (type != SQLITE_TRACE_PROFILE || !g_recorder)
        return 0;
    auto* st = static_cast<sqlite3_stmt*>(p);
    StatementRun r;
    r.sql = QString::fromUtf8(sqlite3_sql(st));
    // Read and reset, so that each execution of a cached statement counts on its own.
    r.vmSteps = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
    r.fullScanSteps = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    r.sorts = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_SORT, 1);
    g_recorder->add(std::move(r));
    return 0;
}

int watch(sqlite3* db, char**, const void*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, onTrace, nullptr);
    return SQLITE_OK;
}

using Entry = void (*)();
// sqlite3_auto_extension wants a plain void function pointer; cancelling must pass the same one to
// match.
Entry entry() { return reinterpret_cast<Entry>(reinterpret_cast<void*>(&watch)); }

} // namespace

StatementRecorder::StatementRecorder()
{
    // Throwing before the pointer is set leaves the first recorder in place, as this object's
    // destructor will not run.
    if (g_recorder)
        throw std::logic_error("one statement recorder at a time");
    g_recorder = this;
    sqlite3_auto_extension(entry());
}

StatementRecorder::~StatementRecorder()
{
    sqlite3_cancel_auto_extension(entry());
    g_recorder = nullptr;
}

QStringList queryPlan(sqlite3* db, const QString& sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    const QByteArray text = "EXPLAIN QUERY PLAN " + sql.toUtf8();
    // A failed prepare leaves no statement to finalize, so the error text is returned as the plan.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
        out << QStringLiteral("(no plan: %1)").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return out;
}

bool isHousekeeping(const QString& sql)
{
    const QString s = sql.trimmed().toUpper();
    return s.startsWith(QLatin1String("BEGIN")) || s.startsWith(QLatin1String("COMMIT")) || s.startsWith(QLatin1String("ROLLBACK"))
           || s.startsWith(QLatin1String("ATTACH")) || s.contains(QLatin1String("SQLITE_MASTER")) || s.startsWith(QLatin1String("PRAGMA"))
           || s.startsWith(QLatin1String("EXPLAIN")); // the store asking once how a query is planned
}

} // namespace bench
