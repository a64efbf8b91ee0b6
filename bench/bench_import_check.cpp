// The import of a large catalogue and the books check of a decade of data, as the windows run
// them, each timed whole:
//
// - BM_ImportNewGoods: 99,999 goods (every code five digits hold) from a CSV file into an empty catalogue: reading the file,
//   guessing the mapping, the dry run and the write in one transaction.
// - BM_ImportNewGoodsFromXlsx: the same catalogue as an XLSX workbook (written by libxlsxwriter).
// - BM_ImportChangedGoods: the same file again with every price changed: 99,999 changes.
// - BM_BooksCheck: the whole check (the page check of both files, the schema check, every line of
//   the four registers against the stock and the goods) over the generated full data set (1,000,000
//   lines in each of the stock-in and stock-out registers) or over --dir. "rss_growth_mb" is how
//   much the resident memory grew during the check.
//
//   bench_import_check [--data=full|smoke] [--cache=DIR] [--dir=DATA_DIR] [--goods=N] [benchmark flags]

#include "bench/datagen.h"
#include "bench/memory.h"
#include "database/bookscheck.h"
#include "database/importer.h"
#include "database/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <xlsxwriter.h>

#include <memory>

namespace {

std::string g_data = "full";
QString g_cache = QStringLiteral(ARDENVO_BENCH_DATA);
QString g_dir;
// Five digits hold 99,999 codes: the largest catalogue there can be.
int g_goods = 99999;

// A catalogue as a shop's spreadsheet holds it: a header of the field names, one product a line.
QByteArray catalogue(int n, int priceStep)
{
    QByteArray out = "产品编号,零件号,产品名称,简称,单位,车型,产地,货位,进价,批发价,零售价,商品说明,供货信息\r\n";
    out.reserve(n * 120);
    for (int i = 1; i <= n; ++i) {
        const int cents = 1000 + (i * 37 + priceStep) % 90000;
        out += QStringLiteral("SP%1,%2-%3,刹车片%4,刹车片,套,桑塔纳2000,上海,A-%5-%6,%7.%8,%9.00,%10.00,前轮用,上海汽配\r\n")
                   .arg(i, 5, 10, QLatin1Char('0'))
                   .arg(4000 + i % 997)
                   .arg(i)
                   .arg(i)
                   .arg(i % 40)
                   .arg(i % 100)
                   .arg(cents / 100)
                   .arg(cents % 100, 2, 10, QLatin1Char('0'))
                   .arg(cents / 100 + 3)
                   .arg(cents / 100 + 8)
                   .toUtf8();
    }
    return out;
}

struct Import {
    QTemporaryDir tmp;
    std::unique_ptr<db::Store> store;
    QString file;
    Import()
    {
        const QString dir = QDir(tmp.path()).filePath(QStringLiteral("database"));
        db::Store::create(dir, {QStringLiteral("0001"), QStringLiteral("管理员"), QStringLiteral("bench")});
        store = db::Store::open(dir);
        file = QDir(tmp.path()).filePath(QStringLiteral("goods.csv"));
    }
    void writeXlsx()
    {
        file = QDir(tmp.path()).filePath(QStringLiteral("goods.xlsx"));
        const QList<QByteArray> lines = catalogue(g_goods, 0).split('\n');
        lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_row_t row = 0;
        for (const QByteArray& line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            const QList<QByteArray> cells = line.trimmed().split(',');
            for (int c = 0; c < cells.size(); ++c) {
                bool number = false;
                const double v = c >= 8 && c <= 10 ? cells[c].toDouble(&number) : 0;
                if (number)
                    worksheet_write_number(ws, row, lxw_col_t(c), v, nullptr);
                else
                    worksheet_write_string(ws, row, lxw_col_t(c), cells[c].constData(), nullptr);
            }
            ++row;
        }
        workbook_close(wb);
    }
    void writeFile(int priceStep)
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(catalogue(g_goods, priceStep));
    }
    // Read, map, dry run, write: what the window does between the user's choice of the file and
    // the end of the write. Returns the records written.
    int once(benchmark::State& state)
    {
        const db::import::Target& target = *db::import::targetOf(db::tables::spinfo);
        auto sheet = db::spreadsheet::read(file);
        const db::import::Mapping mapping = db::import::guessMapping(target, sheet->header);
        auto plan = db::import::dryRun(*store, target, *sheet, mapping, {});
        if (plan->count(db::import::Outcome::Refuse) > 0) {
            for (const auto& r : plan->rows)
                if (r.outcome == db::import::Outcome::Refuse) {
                    std::printf("row %d: %s\n", r.rowNumber, qPrintable(r.reasons.join(u';')));
                    break;
                }
            state.SkipWithError("rows refused");
            return 0;
        }
        auto written = db::import::write(*store, *plan);
        return written->added + written->changed;
    }
};

void BM_ImportNewGoods(benchmark::State& state)
{
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Import im;
        im.writeFile(0);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        written = im.once(state);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["records"] = written;
}
BENCHMARK(BM_ImportNewGoods)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportNewGoodsFromXlsx(benchmark::State& state)
{
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Import im;
        im.writeXlsx();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        written = im.once(state);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["records"] = written;
}
BENCHMARK(BM_ImportNewGoodsFromXlsx)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportChangedGoods(benchmark::State& state)
{
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Import im;
        im.writeFile(0);
        im.once(state);
        im.writeFile(1);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        written = im.once(state);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["records"] = written;
}
BENCHMARK(BM_ImportChangedGoods)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BooksCheck(benchmark::State& state)
{
    QString dir = g_dir;
    if (dir.isEmpty()) {
        const bench::Sizes sizes = g_data == "smoke" ? bench::Sizes::full().scaled(0.01) : bench::Sizes::full();
        const bench::CachedData c = bench::cachedData(g_cache, sizes, 1);
        dir = c.dir;
    }
    auto store = db::Store::open(dir);
    std::int64_t growth = 0;
    for (auto _ : state) {
        const std::int64_t before = bench::residentKiB();
        QElapsedTimer t;
        t.start();
        std::int64_t peak = before;
        auto r = db::books::run(*store, [&](double) {
            peak = std::max(peak, bench::residentKiB());
            return true;
        });
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        growth = peak - before;
        std::printf("  resident memory: %lld KiB before, %lld KiB at the most, %lld KiB after\n", (long long)before,
                    (long long)peak, (long long)bench::residentKiB());
        if (!r) {
            state.SkipWithError("stopped");
            return;
        }
        for (const auto& c : r->checks)
            std::printf("  %s: %s, %d faults\n", qPrintable(c.title), qPrintable(c.examined), c.faults);
    }
    state.counters["rss_growth_mb"] = double(growth) / 1024.0;
}
BENCHMARK(BM_BooksCheck)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--data=")))
            g_data = a.mid(7).toStdString();
        else if (a.startsWith(QLatin1String("--cache=")))
            g_cache = a.mid(8);
        else if (a.startsWith(QLatin1String("--dir=")))
            g_dir = a.mid(6);
        else if (a.startsWith(QLatin1String("--goods=")))
            g_goods = a.mid(8).toInt();
        else
            rest.push_back(argv[i]);
    }
    if (g_data == "smoke")
        g_goods = std::min(g_goods, 1000);
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
