// The report screens and the renderer as the user works them, over a decade of data: the
// stock-out report opened over every one of its 1,000,000 lines and previewed (the first page, then
// the last), the stock list of 100,000 rows exported to PDF, and the million lines exported to an
// Excel workbook and to CSV, each with its progress display told as it goes and the memory the
// process gained while it ran. Beside them, the renderer's read of the selection (the result set a
// block at a time, as the pages read it, and the store's streaming read) against the bare SQLite
// statement that reads the same rows in the same order in one go, in the same run. And "导出..." on
// two lists of a million lines: the report's list (its result set) and the stock-out screen's grid
// (the live register), with the memory gained.
//
//   bench_reports [--data=full|smoke] [--cache=DIR] [benchmark flags]
//
// --data=full (the default): the generated full data set (100,000 goods and stock rows, 1,000,000
// lines in each of the stock-in and stock-out registers), made once under the cache folder; smoke:
// a hundredth of it. Nothing is written to the data: exports go to a scratch folder beside it.

#include "bench/benchmain.h"
#include "bench/bare.h"
#include "bench/datagen.h"
#include "bench/memory.h"
#include "bench/throwaway_server.h"
#include "database/store.h"
#include "form/chukudj.h"
#include "form/chukureports.h"
#include "form/kcreports.h"
#include "form/listexport.h"
#include "form/movementscreen.h"
#include "form/reportscreen.h"
#include "report/document.h"
#include "report/export.h"
#include "report/output.h"
#include "report/previewwindow.h"
#include "widgets/grid.h"
#include "widgets/msgbox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kSeed = 20240601; // the data sets of bench_store

std::string g_data = "full";
QString g_cache = QStringLiteral(ARDENVO_BENCH_DATA);

struct Data {
    QString dir;
    QString scratch;
    std::unique_ptr<db::Store> store;
    ~Data()
    {
        store.reset();
        QDir(scratch).removeRecursively();
    }
};
Data* g = nullptr;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void prepare()
{
    const bench::Sizes sizes = g_data == "smoke" ? bench::Sizes::full().scaled(0.01) : bench::Sizes::full();
    const bench::CachedData c = bench::cachedData(g_cache, sizes, kSeed);
    if (c.generated)
        std::printf("Generated %s in %.1f s\n", qPrintable(c.dir), c.seconds);
    g = new Data;
    g->dir = c.dir;
    g->scratch = QDir(g_cache).filePath(QStringLiteral("reports-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(g->scratch);
    // With ARDENVO_BENCH_SERVER=1 the screens work on the same books moved onto a server of the
    // run's own (the exports still go to the scratch folder; the bare read stays the data
    // directory's).
    g->store = bench::booksOnServerAsked() ? db::Store::openServer(bench::booksOnServer(g->dir, g_cache)) : db::Store::open(g->dir);
    std::printf("Data: %s, %lld stock-out lines, %lld stock rows\n", qPrintable(g->dir), g->store->count(db::tables::ckdj),
                g->store->count(db::tables::kc));
}

// Every box acknowledged: a bench run has no user to answer.
struct Quiet {
    Quiet()
    {
        msgbox::setHook([](const msgbox::Shown& s) {
            std::fprintf(stderr, "box: %s: %s\n", qPrintable(s.title), qPrintable(s.text));
            return true;
        });
    }
    ~Quiet() { msgbox::clearHook(); }
};

// Waits until a result set has gathered all its rows, as it has by the time a user has looked at
// the list: what the set itself holds is then not counted as the renderer's memory.
void whole(const db::ResultSet& set)
{
    while (!set.complete())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::shared_ptr<report::Document> document(const form::ReportProfile& p)
{
    const db::TableDef& t = db::schema::table(p.table);
    report::Layout layout = report::Layout::load(report::layoutFile(p.layout), t);
    report::Letterhead head = report::Letterhead::read(*g->store, layout, QDate::currentDate());
    db::ResultSet set = g->store->select(p.table, db::Condition(), db::Order::by(p.orderField));
    whole(set);
    return std::make_shared<report::Document>(std::move(layout), std::move(head), std::make_shared<report::ResultRows>(set));
}

// A progress display that counts how often it was told, as the real one is.
struct Told {
    qint64 calls = 0;
    qint64 last = 0;
    report::Progress progress()
    {
        return [this](qint64 done, qint64) {
            ++calls;
            last = done;
            return true;
        };
    }
};

// ---- the preview ----

class ReportScreen {
public:
    explicit ReportScreen(const form::ReportProfile& p) : w_(new form::ReportScreen(*g->store, nullptr, p))
    {
        w_->show();
        w_->activateWindow();
        QApplication::setActiveWindow(w_);
    }
    ~ReportScreen()
    {
        if (w_)
            w_->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    form::ReportScreen* widget() const { return w_; }
    void click(const char* name) { w_->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
    report::PreviewWindow* preview() const
    {
        const auto all = w_->findChildren<report::PreviewWindow*>();
        return all.isEmpty() ? nullptr : all.back();
    }

private:
    QPointer<form::ReportScreen> w_;
};

// 打印预览 pressed on the stock-out report opened over every line: the preview window built, its
// first page laid out, painted and on show. The screen's opening is timed apart (open_ms).
void BM_PreviewFirstPage(benchmark::State& state)
{
    Quiet quiet;
    double open = 0, first = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ReportScreen s(form::chukureports::profile());
        s.widget()->repaint();
        open += msSince(t0);
        t0 = Clock::now();
        s.click("cpreview");
        report::PreviewWindow* p = s.preview();
        p->repaint();
        first += msSince(t0);
        benchmark::DoNotOptimize(p->pageImage().constBits());
        state.PauseTiming();
        QApplication::processEvents(); // the page count it learns in the background, untimed
        state.ResumeTiming();
    }
    state.counters["open_ms"] = open / double(state.iterations());
    state.counters["first_page_ms"] = first / double(state.iterations());
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// 末页 pressed in that preview: every page before the last laid out (none painted), the last one
// painted. Then back to the first page and once more to the last, now found by the page index.
// Memory: what the process gained from the first page shown to the last (caches of the engine and
// of the fonts fill on the first part of the way), and from a fifth of the way to the last page.
void BM_PreviewLastPage(benchmark::State& state)
{
    Quiet quiet;
    double last = 0, again = 0;
    std::int64_t growth = 0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReportScreen s(form::chukureports::profile());
        s.click("cpreview");
        report::PreviewWindow* p = s.preview();
        p->repaint();
        whole(s.widget()->result());
        const std::int64_t before = bench::residentKiB();
        state.ResumeTiming();
        auto t0 = Clock::now();
        p->findChild<QPushButton*>(QStringLiteral("lastPage"))->click();
        p->repaint();
        last += msSince(t0);
        state.PauseTiming();
        growth = std::max(growth, bench::residentKiB() - before);
        pages = p->currentPage();
        p->findChild<QPushButton*>(QStringLiteral("firstPage"))->click();
        state.ResumeTiming();
        t0 = Clock::now();
        p->findChild<QPushButton*>(QStringLiteral("lastPage"))->click();
        p->repaint();
        again += msSince(t0);
    }
    // From a fifth of the way on, in a preview of its own: by then the caches have filled and the
    // progress display has been shown once (its first showing costs some 3 MB, once).
    ReportScreen s(form::chukureports::profile());
    s.click("cpreview");
    report::PreviewWindow* p = s.preview();
    whole(s.widget()->result());
    p->showPage(pages / 10);
    p->showPage(pages / 5);
    const std::int64_t fifth = bench::residentKiB();
    p->showPage(pages);
    state.counters["last_page_ms"] = last / double(state.iterations());
    state.counters["last_again_ms"] = again / double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["rss_growth_kib"] = double(growth);
    state.counters["rss_fifth_to_end_kib"] = double(bench::residentKiB() - fifth);
}
BENCHMARK(BM_PreviewLastPage)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- exports ----

void exportRun(benchmark::State& state, const form::ReportProfile& p, const char* suffix,
               const std::function<bool(report::Document&, const QString&, const report::Progress&)>& write)
{
    std::int64_t growth = 0;
    qint64 bytes = 0, calls = 0, rows = 0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = document(p);
        const QString path = QDir(g->scratch).filePath(QStringLiteral("export.%1").arg(QLatin1String(suffix)));
        QFile::remove(path);
        const std::int64_t before = bench::residentKiB();
        Told told;
        state.ResumeTiming();
        if (!write(*doc, path, told.progress()))
            state.SkipWithError("stopped");
        state.PauseTiming();
        growth = std::max(growth, bench::residentKiB() - before);
        bytes = QFileInfo(path).size();
        calls = told.calls;
        rows = told.last;
        pages = doc->pages().pageCount().value_or(0);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["progress_calls"] = double(calls);
    state.counters["file_mib"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["rss_growth_kib"] = double(growth);
    if (pages)
        state.counters["pages"] = pages;
}

void BM_PdfStockList(benchmark::State& state)
{
    exportRun(state, form::kcreports::profile(), "pdf", [](report::Document& d, const QString& path, const report::Progress& pr) {
        return report::writePdf(d, path, pr);
    });
}
BENCHMARK(BM_PdfStockList)->Unit(benchmark::kMillisecond)->Iterations(1);

void rowsExport(benchmark::State& state, report::ExportFormat f, const char* suffix)
{
    exportRun(state, form::chukureports::profile(), suffix, [f](report::Document& d, const QString& path, const report::Progress& pr) {
        return report::exportRows(report::ExportTable::of(*d.layout().table, QStringLiteral("出库报表")), d.rows(), path, f, pr);
    });
}

void BM_XlsxStockOutLines(benchmark::State& state)
{
    rowsExport(state, report::ExportFormat::Xlsx, "xlsx");
}
BENCHMARK(BM_XlsxStockOutLines)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CsvStockOutLines(benchmark::State& state)
{
    rowsExport(state, report::ExportFormat::Csv, "csv");
}
BENCHMARK(BM_CsvStockOutLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- "导出..." on a list ----

// A list exported as its "导出..." writes it (form::exportGrid: the rows the grid shows, read again
// whole from where they come from), with the resident memory the process gained meanwhile: the
// stock-out report's list (its result set of every line, gathered, as a user has seen it) and the
// stock-out screen's grid (the live register, read through the streaming read).
void gridExport(benchmark::State& state, bool fromResult, report::ExportFormat f, const char* suffix)
{
    Quiet quiet;
    std::int64_t growth = 0, fifthToEnd = 0;
    qint64 bytes = 0, calls = 0, rows = 0, listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QPointer<QWidget> screen = fromResult ? static_cast<QWidget*>(new form::ReportScreen(*g->store, nullptr, form::chukureports::profile()))
                                              : static_cast<QWidget*>(new form::MovementScreen(*g->store, nullptr, form::chukudj::profile()));
        screen->show();
        QApplication::processEvents();
        auto* grid = screen->findChild<widgets::Grid*>(QStringLiteral("Grid1"));
        const db::ResultSet& shown = grid->rows()->result();
        whole(shown);
        // The list takes the rows gathered as they come, on its own timer.
        while (shown.table() && grid->model()->rowCount() < shown.count())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        listed = grid->model()->rowCount();
        const QString path = QDir(g->scratch).filePath(QStringLiteral("list.%1").arg(QLatin1String(suffix)));
        QFile::remove(path);
        const std::int64_t before = bench::residentKiB();
        std::int64_t atFifth = -1;
        Told told;
        const report::Progress counted = told.progress();
        // What is gained from a fifth of the way on is what the rows themselves would cost.
        const report::Progress progress = [&](qint64 done, qint64 total) {
            if (atFifth < 0 && total > 0 && done * 5 >= total)
                atFifth = bench::residentKiB();
            return counted(done, total);
        };
        state.ResumeTiming();
        if (!form::exportGrid(*grid, path, f, progress))
            state.SkipWithError("stopped");
        state.PauseTiming();
        const std::int64_t after = bench::residentKiB();
        growth = std::max(growth, after - before);
        fifthToEnd = atFifth < 0 ? 0 : std::max(fifthToEnd, after - atFifth);
        bytes = QFileInfo(path).size();
        calls = told.calls;
        rows = told.last;
        delete screen.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["listed"] = double(listed);
    state.counters["progress_calls"] = double(calls);
    state.counters["file_mib"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["rss_growth_kib"] = double(growth);
    state.counters["rss_fifth_to_end_kib"] = double(fifthToEnd);
    if (rows != listed)
        state.SkipWithError("the file holds other rows than the list");
}

void BM_ListXlsxReportResult(benchmark::State& state)
{
    gridExport(state, true, report::ExportFormat::Xlsx, "xlsx");
}
BENCHMARK(BM_ListXlsxReportResult)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ListCsvReportResult(benchmark::State& state)
{
    gridExport(state, true, report::ExportFormat::Csv, "csv");
}
BENCHMARK(BM_ListCsvReportResult)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ListCsvLiveRegister(benchmark::State& state)
{
    gridExport(state, false, report::ExportFormat::Csv, "csv");
}
BENCHMARK(BM_ListCsvLiveRegister)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the read of the selection ----

// Every stock-out line in ticket order, three ways in one run: the screen's result set read a block
// at a time by place (what the pages and the exports read), the store's streaming read, and the bare
// statement over the same index. ratio_* = that read / the bare one.
void BM_ReadSelection(benchmark::State& state)
{
    const db::TableDef& t = db::schema::table(db::tables::ckdj);
    double result = 0, stream = 0, bare = 0;
    qint64 n1 = 0, n2 = 0, n3 = 0;
    bench::bare::Connection conn(QDir(g->dir).filePath(db::schema::fileName(db::Container::Parts)), false);
    bench::bare::Statement all(conn, QStringLiteral("SELECT %1 FROM tabckdj ORDER BY %2, rowid")
                                         .arg(bench::bare::columns(t), bench::bare::name(db::schema::sortKeyColumn("出库票号").toStdString())));
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            report::ResultRows rows(g->store->select(db::tables::ckdj, db::Condition(), db::Order::by("出库票号")));
            n1 = 0;
            for (std::vector<db::Row> b; !(b = rows.read(n1, 512)).empty();) {
                n1 += qint64(b.size());
                benchmark::DoNotOptimize(b.back().rowid());
            }
        }
        result += msSince(t0);
        t0 = Clock::now();
        {
            db::RowStream rs(*g->store, db::tables::ckdj, db::Condition(), db::Order::by("出库票号"));
            n2 = 0;
            for (std::vector<db::Row> b; !(b = rs.next()).empty();)
                n2 += qint64(b.size());
        }
        stream += msSince(t0);
        t0 = Clock::now();
        std::uint64_t sum = 0;
        n3 = 0;
        while (all.step()) {
            sum += bench::bare::readRow(all, t);
            ++n3;
        }
        all.reset();
        benchmark::DoNotOptimize(sum);
        bare += msSince(t0);
    }
    const double it = double(state.iterations());
    state.counters["rows"] = double(n3);
    state.counters["result_ms"] = result / it;
    state.counters["stream_ms"] = stream / it;
    state.counters["bare_ms"] = bare / it;
    state.counters["ratio_result"] = result / bare;
    state.counters["ratio_stream"] = stream / bare;
    if (n1 != n3 || n2 != n3)
        state.SkipWithError("the reads found different numbers of rows");
}
BENCHMARK(BM_ReadSelection)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenAndQuiet();
    return bench::runBenchmarks<QApplication>(argc, argv, {&g_data, &g_cache}, prepare, [] { delete g; });
}
