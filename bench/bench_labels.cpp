// 商品标签打印 as the user works it over 10,000 goods: every product selected by a range of codes
// (查询), 打印预览 pressed (the preview window built, its first page laid out, painted and on
// show), and the whole selection written to PDF as sheets of A4 labels, as a roll printer's single
// labels (one page each) and as location labels (one per storage location), each with the memory
// the process gained while it ran and what it gained from a fifth of the way on (flat memory: the
// labels are read a block at a time, never held).
//
//   bench_labels [--data=full|smoke] [--cache=DIR] [benchmark flags]
//
// --data=full (the default): a generated data set of 10,000 goods, each with a stock row (the
// registers kept small: labels read only the goods), made once under the cache folder; smoke: a
// hundredth of it. Nothing is written to the data: the PDF files go to a scratch folder beside it.

#include "bench/benchmain.h"
#include "bench/datagen.h"
#include "bench/memory.h"
#include "bench/throwaway_server.h"
#include "database/store.h"
#include "form/labelprint.h"
#include "report/document.h"
#include "report/labelrows.h"
#include "report/output.h"
#include "report/previewwindow.h"
#include "widgets/msgbox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kSeed = 20240601;

std::string g_data = "full";
QString g_cache = QStringLiteral(ARDENVO_BENCH_DATA);

struct Data {
    QString dir;
    QString scratch;
    std::unique_ptr<db::Store> store;
    qint64 goods = 0;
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

bench::Sizes sizes()
{
    bench::Sizes s;
    s.products = 10000;
    s.stockRows = 10000;
    s.stockInLines = 10000;
    s.stockOutLines = 10000;
    s.returnLines = 1000;
    s.customers = s.suppliers = s.employees = 100;
    return g_data == "smoke" ? s.scaled(0.01) : s;
}

void prepare()
{
    const bench::CachedData c = bench::cachedData(g_cache, sizes(), kSeed);
    if (c.generated)
        std::printf("Generated %s in %.1f s\n", qPrintable(c.dir), c.seconds);
    g = new Data;
    g->dir = c.dir;
    g->scratch = QDir(g_cache).filePath(QStringLiteral("labels-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(g->scratch);
    // With ARDENVO_BENCH_SERVER=1 the screens work on the same books moved onto a server of the
    // run's own (the exports still go to the scratch folder).
    g->store = bench::booksOnServerAsked() ? db::Store::openServer(bench::booksOnServer(g->dir, g_cache)) : db::Store::open(g->dir);
    g->goods = g->store->count(db::tables::spinfo);
    std::printf("Data: %s, %lld goods\n", qPrintable(g->dir), g->goods);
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

void whole(const db::ResultSet& set)
{
    while (!set.complete())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The screen with every product selected (by the range of codes from the first on), one label
// each, the layout `layout` chosen.
class Screen {
public:
    explicit Screen(const char* layout) : w_(new form::LabelPrint(*g->store, nullptr))
    {
        w_->show();
        w_->activateWindow();
        QApplication::setActiveWindow(w_);
        const auto& names = w_->layouts();
        const auto it = std::find(names.begin(), names.end(), QString::fromLatin1(layout));
        if (it == names.end())
            throw std::runtime_error(std::string("no label layout ") + layout);
        w_->findChild<QComboBox*>(QStringLiteral("labelLayout"))->setCurrentIndex(int(it - names.begin()));
        w_->findChild<QRadioButton*>(QStringLiteral("byCodes"))->setChecked(true);
        w_->findChild<QLineEdit*>(QStringLiteral("codeFrom"))->setText(QStringLiteral("SP00001"));
        w_->findChild<QRadioButton*>(QStringLiteral("copiesEach"))->setChecked(true);
        w_->findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(1);
    }
    ~Screen()
    {
        if (w_)
            w_->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    form::LabelPrint* widget() const { return w_; }
    void click(const char* name) { w_->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
    report::PreviewWindow* preview() const
    {
        const auto all = w_->findChildren<report::PreviewWindow*>();
        return all.isEmpty() ? nullptr : all.back();
    }

private:
    QPointer<form::LabelPrint> w_;
};

// 查询 (timed apart: query_ms), then 打印预览: the preview window built, its first sheet of 21
// labels laid out, painted and on show.
void BM_LabelPreviewFirstPage(benchmark::State& state)
{
    Quiet quiet;
    double query = 0, first = 0;
    for (auto _ : state) {
        Screen s("label-a4");
        auto t0 = Clock::now();
        s.click("cquery");
        query += msSince(t0);
        state.PauseTiming();
        whole(s.widget()->result());
        if (s.widget()->result().count() != g->goods)
            state.SkipWithError("the selection is not every product");
        state.ResumeTiming();
        t0 = Clock::now();
        s.click("cpreview");
        report::PreviewWindow* p = s.preview();
        if (!p) {
            state.SkipWithError("no preview");
            break;
        }
        p->repaint();
        first += msSince(t0);
        benchmark::DoNotOptimize(p->pageImage().constBits());
        state.PauseTiming();
        QApplication::processEvents(); // the page count it learns in the background, untimed
        state.ResumeTiming();
    }
    state.counters["query_ms"] = query / double(state.iterations());
    state.counters["first_page_ms"] = first / double(state.iterations());
}
BENCHMARK(BM_LabelPreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole selection to PDF through the screen's document (what 导出PDF in the preview writes).
// labels: how many the file holds (one per product, or per location); rss_growth_kib: the highest
// resident memory while it was written (sampled every 8th page) less that before it began.
void pdfRun(benchmark::State& state, const char* layout)
{
    Quiet quiet;
    std::int64_t growth = 0, fifthToEnd = 0;
    qint64 bytes = 0, labels = 0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Screen s(layout);
        s.click("cquery");
        whole(s.widget()->result());
        const QString path = QDir(g->scratch).filePath(QStringLiteral("%1.pdf").arg(QLatin1String(layout)));
        QFile::remove(path);
        // How many labels there will be, counted on a document of its own (the one written
        // learns it only at its end): a fifth of the way is a fifth of them.
        qint64 expected = 0;
        if (const auto counted = s.widget()->document())
            expected = dynamic_cast<report::LabelRows&>(counted->rows()).count();
        const std::int64_t before = bench::residentKiB();
        std::int64_t atFifth = -1;
        qint64 last = 0;
        std::int64_t peak = before;
        int told = 0;
        // Told after every page: the resident memory sampled every 8th page, its highest kept.
        const report::Progress progress = [&](qint64 done, qint64) {
            if (++told % 8 == 0)
                peak = std::max(peak, bench::residentKiB());
            if (atFifth < 0 && done * 5 >= expected)
                atFifth = bench::residentKiB();
            last = done;
            return true;
        };
        state.ResumeTiming();
        const std::shared_ptr<report::Document> doc = s.widget()->document();
        if (!doc || !report::writePdf(*doc, path, progress)) {
            state.SkipWithError("no PDF written");
            break;
        }
        state.PauseTiming();
        const std::int64_t after = bench::residentKiB();
        growth = std::max(growth, std::max(after, peak) - before);
        fifthToEnd = atFifth < 0 ? 0 : std::max(fifthToEnd, after - atFifth);
        bytes = QFileInfo(path).size();
        labels = last;
        pages = doc->pages().pageCount().value_or(0);
        if (last != expected)
            state.SkipWithError("the file holds another number of labels than the selection");
        state.ResumeTiming();
    }
    state.counters["labels"] = double(labels);
    state.counters["pages"] = pages;
    state.counters["file_mib"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["rss_growth_kib"] = double(growth);
    state.counters["rss_fifth_to_end_kib"] = double(fifthToEnd);
}

void BM_LabelPdfA4Sheets(benchmark::State& state)
{
    pdfRun(state, "label-a4");
}
BENCHMARK(BM_LabelPdfA4Sheets)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LabelPdfRoll(benchmark::State& state)
{
    pdfRun(state, "label-roll");
}
BENCHMARK(BM_LabelPdfRoll)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LocationPdfA4Sheets(benchmark::State& state)
{
    pdfRun(state, "location-a4");
}
BENCHMARK(BM_LocationPdfA4Sheets)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenAndQuiet();
    return bench::runBenchmarks<QApplication>(argc, argv, {&g_data, &g_cache}, prepare, [] { delete g; });
}
