// Backup and restore of a decade of data (1,000,000 lines in each of the stock-in and stock-out
// registers, about 1 GB): the backup into a folder on the same disk, the restore's copy and check
// of the files it brings in, and the replacement. Each runs on its thread as the screens run it,
// while the event loop of this thread ticks every 10 ms; the counter "longest_pause_ms" is the
// longest the loop waited between two ticks (what a window would have frozen for). Beside them:
// a plain copy of the two files (what the copy was before it took snapshots and checked them),
// and the engine's quick_check and integrity_check alone on the same file.
//
//   bench_backup [--data=full|smoke] [--cache=DIR] [--dir=DATA_DIR] [benchmark flags]
//
// --dir: an existing data directory instead of the generated one. It is copied first, so that
// the restores replace files of a copy that is removed afterwards.

#include "bench/benchmain.h"
#include "bench/datagen.h"
#include "database/backup.h"
#include "database/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <SQLiteCpp/Database.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

namespace {

std::string g_data = "full";
QString g_cache = QStringLiteral(ARDENVO_BENCH_DATA);
QString g_dir;

struct Data {
    QString work;   // a folder of this run: the data directory and the backup folder
    QString dir;    // the data directory the store works on
    QString bak;    // the backup folder
    std::unique_ptr<db::Store> store;
    ~Data()
    {
        store.reset();
        QDir(work).removeRecursively();
    }
};
Data* g = nullptr;

void copyFiles(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (db::Container c : {db::Container::Parts, db::Container::Info}) {
        const QString f = db::schema::fileName(c);
        std::filesystem::copy_file(QDir(from).filePath(f).toStdString(), QDir(to).filePath(f).toStdString(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ::sync();
}

void prepare()
{
    QString from = g_dir;
    if (from.isEmpty()) {
        const bench::Sizes sizes = g_data == "smoke" ? bench::Sizes::full().scaled(0.01) : bench::Sizes::full();
        const bench::CachedData c = bench::cachedData(g_cache, sizes, 1);
        if (c.generated)
            std::printf("Generated %s in %.1f s\n", qPrintable(c.dir), c.seconds);
        from = c.dir;
    }
    g = new Data;
    g->work = QDir(g_cache).filePath(QStringLiteral("backup-%1").arg(QCoreApplication::applicationPid()));
    QDir(g->work).removeRecursively();
    g->dir = QDir(g->work).filePath(QStringLiteral("database"));
    g->bak = QDir(g->work).filePath(QStringLiteral("bak"));
    copyFiles(from, g->dir);
    QDir().mkpath(g->bak);
    g->store = db::Store::open(g->dir);
    const qint64 bytes = QFileInfo(QDir(g->dir).filePath("partsdb.db")).size() + QFileInfo(QDir(g->dir).filePath("infodb.db")).size();
    std::printf("Data: %s, %lld stock-in lines, %lld stock-out lines, %.0f MB\n", qPrintable(from), g->store->count(db::tables::rkdj),
                g->store->count(db::tables::ckdj), bytes / 1e6);
}

// Runs the job to its end with this thread's event loop ticking; returns the longest pause.
double runTicking(db::CopyJob& job)
{
    QElapsedTimer since;
    since.start();
    double longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
        since.restart();
    });
    tick.start();
    while (!job.finished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return longest;
}

void fail(benchmark::State& state, const db::Error& e)
{
    state.SkipWithError((e.message() + QStringLiteral(" / ") + e.detail()).toStdString().c_str());
}

void BM_Backup(benchmark::State& state)
{
    double pause = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        db::BackupJob job(*g->store, g->bak);
        pause = std::max(pause, runTicking(job));
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (auto f = job.failure())
            return fail(state, *f);
    }
    state.counters["longest_pause_ms"] = pause;
}
BENCHMARK(BM_Backup)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The restore brings in the backup just made: copy and check, then the replacement.
void BM_RestoreCopyAndCheck(benchmark::State& state)
{
    double pause = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto job = std::make_unique<db::RestoreJob>(*g->store, g->bak);
        pause = std::max(pause, runTicking(*job));
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (auto f = job->failure())
            return fail(state, *f);
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
    state.counters["longest_pause_ms"] = pause;
}
BENCHMARK(BM_RestoreCopyAndCheck)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RestoreReplace(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto job = std::make_unique<db::RestoreJob>(*g->store, g->bak);
        runTicking(*job);
        if (auto f = job->failure())
            return fail(state, *f);
        // The store's own log as the screens leave it: a few saves not yet copied into the file.
        g->store->insertNamed(db::tables::kh, {{"客户编号", QStringLiteral("KH99999")}});
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        try {
            job->replace();
        } catch (const db::Error& e) {
            return fail(state, e);
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        job.reset(); // removes the old files
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestoreReplace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- beside them ----

void BM_PlainCopyOfTheFiles(benchmark::State& state)
{
    const QString to = QDir(g->work).filePath(QStringLiteral("plain"));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        copyFiles(g->dir, to);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    QDir(to).removeRecursively();
}
BENCHMARK(BM_PlainCopyOfTheFiles)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void check(benchmark::State& state, const char* pragma)
{
    const std::string file = QDir(g->bak).filePath(QStringLiteral("partsdb.db")).toStdString();
    for (auto _ : state) {
        SQLite::Database conn("file:" + file + "?immutable=1", SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        QElapsedTimer t;
        t.start();
        const std::string r = conn.execAndGet(pragma).getString();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (r != "ok")
            state.SkipWithError(r.c_str());
    }
}
void BM_QuickCheckAlone(benchmark::State& state) { check(state, "PRAGMA quick_check"); }
BENCHMARK(BM_QuickCheckAlone)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_IntegrityCheckAlone(benchmark::State& state) { check(state, "PRAGMA integrity_check"); }
BENCHMARK(BM_IntegrityCheckAlone)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const auto own = [](const std::string& a) {
        if (a.rfind("--dir=", 0) != 0)
            return false;
        g_dir = QString::fromStdString(a.substr(6));
        return true;
    };
    return bench::runBenchmarks<QCoreApplication>(argc, argv, {&g_data, &g_cache, own}, prepare, [] { delete g; });
}
