// The goods list page over a large catalogue: opening the grid model over 100,000 goods and
// reading its last rows, and the whole screen opened, switched to its list page and scrolled
// to the end, each beside the bare SQLite statements that read the same rows. The counter
// "ratio" is the time of the screen's path divided by the bare one, measured in the same run.
//
//     bench_records [--rows=N] [benchmark flags]      (100,000 goods by default)

#include "database/store.h"
#include "widgets/grid.h"
#include "widgets/lazytablemodel.h"
#include "form/spmanage.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

int gRows = 100000;
constexpr int kScreenful = 30; // lines of a list page

struct Data {
    QTemporaryDir home;
    QString dir;
    std::unique_ptr<db::Store> store;
};

// A catalogue of gRows goods, written through the store in one transaction.
Data& data()
{
    static Data* d = [] {
        auto* x = new Data;
        x->dir = QDir(x->home.path()).filePath(QStringLiteral("database"));
        db::Store::create(x->dir, {QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("bench")});
        x->store = db::Store::open(x->dir);
        const db::TableDef& t = db::schema::table(db::tables::spinfo);
        const QString names[] = {QStringLiteral("前刹车片"), QStringLiteral("机油滤清器"), QStringLiteral("火花塞"),
                                 QStringLiteral("前减震器"), QStringLiteral("水箱"), QStringLiteral("发电机皮带")};
        const QString models[] = {QStringLiteral("宝来1.6"), QStringLiteral("捷达"), QStringLiteral("桑塔纳2000"),
                                  QStringLiteral("帕萨特B5")};
        db::Transaction tx(*x->store);
        for (int n = 1; n <= gRows; ++n) {
            db::Row r(t);
            r.set("产品编号", QStringLiteral("SP%1").arg(n, 5, 10, QLatin1Char('0')));
            r.set("零件号", QStringLiteral("%1 %2 %3").arg(n % 997, 3, 10, QLatin1Char('0')).arg(n % 691).arg(n));
            r.set("产品名称", names[n % 6] + QString::number(n % 50));
            r.set("简称", names[n % 6]);
            r.set("单位", QStringLiteral("个"));
            r.set("车型", models[n % 4]);
            r.set("产地", QStringLiteral("长春"));
            r.set("货位", QStringLiteral("A-%1-%2").arg(n % 40).arg(n % 12));
            r.set("进价", db::Fixed2::fromCents(1000 + n % 50000));
            r.set("批发价", db::Fixed2::fromCents(1300 + n % 50000));
            r.set("零售价", db::Fixed2::fromCents(1600 + n % 50000));
            r.set("商品说明", QStringLiteral("原厂配套"));
            r.set("供货信息", QStringLiteral("一汽大众配件中心"));
            x->store->insert(r);
        }
        tx.commit();
        x->store->checkpoint();
        return x;
    }();
    return *d;
}

// The bare statements: the row count and the last screenful of rows with every column.
struct Bare {
    sqlite3* db = nullptr;
    sqlite3_stmt* count = nullptr;
    sqlite3_stmt* last = nullptr;
    Bare()
    {
        const std::string file = QDir(data().dir).filePath(QStringLiteral("partsdb.db")).toStdString();
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db, "SELECT count(*) FROM tabspinfo", -1, &count, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT 产品编号, 零件号, 产品名称, 简称, 单位, 车型, 产地, 货位, 进价, 批发价, 零售价, "
                           "商品说明, 供货信息 FROM tabspinfo ORDER BY rowid DESC LIMIT ?",
                           -1, &last, nullptr);
    }
    ~Bare()
    {
        sqlite3_finalize(count);
        sqlite3_finalize(last);
        sqlite3_close(db);
    }
    // Reads what the list page shows at its end; returns a checksum so nothing is optimised away.
    std::size_t run()
    {
        std::size_t sum = 0;
        sqlite3_step(count);
        sum += std::size_t(sqlite3_column_int64(count, 0));
        sqlite3_reset(count);
        sqlite3_bind_int(last, 1, kScreenful);
        while (sqlite3_step(last) == SQLITE_ROW)
            for (int c = 0; c < 13; ++c)
                sum += std::size_t(sqlite3_column_bytes(last, c)) + (sqlite3_column_text(last, c) ? 1 : 0);
        sqlite3_reset(last);
        return sum;
    }
};

Bare& bare()
{
    static Bare b;
    return b;
}

// Microseconds per run of the bare statements, measured once.
double bareMicros()
{
    static const double us = [] {
        for (int i = 0; i < 20; ++i)
            bare().run();
        const int runs = 500;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i)
            benchmark::DoNotOptimize(bare().run());
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / runs;
    }();
    return us;
}

void report(benchmark::State& state, std::chrono::steady_clock::duration total)
{
    const double us = std::chrono::duration<double, std::micro>(total).count() / double(state.iterations());
    state.counters["rows"] = gRows;
    state.counters["us"] = us;
    state.counters["bare_us"] = bareMicros();
    state.counters["ratio"] = us / bareMicros();
}

// The bare statements alone, for reference.
void BM_BareLastRows(benchmark::State& state)
{
    bare();
    for (auto _ : state)
        benchmark::DoNotOptimize(bare().run());
    state.counters["rows"] = gRows;
}

// The grid's model opened over the goods table, then its last screenful read cell by cell as a
// grid paints it.
void BM_GridModelOpenAndLastRows(benchmark::State& state)
{
    db::Store& store = *data().store;
    bareMicros();
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        widgets::LazyTableModel model;
        model.showTable(store, db::tables::spinfo);
        const int n = model.rowCount();
        std::size_t sum = 0;
        for (int r = std::max(0, n - kScreenful); r < n; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                sum += std::size_t(model.data(model.index(r, c)).toString().size());
        benchmark::DoNotOptimize(sum);
        total += std::chrono::steady_clock::now() - t0;
    }
    report(state, total);
}

// The goods screen as its user opens it: the screen, its list page, scrolled to the last row
// and painted.
void BM_GoodsScreenListToEnd(benchmark::State& state)
{
    db::Store& store = *data().store;
    bareMicros();
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto* screen = new form::SpManage(store, nullptr);
        screen->show();
        screen->findChild<QTabWidget*>(QStringLiteral("pages"))->setCurrentIndex(1);
        auto* grid = screen->findChild<widgets::Grid*>(QStringLiteral("grid"));
        grid->scrollToBottom();
        grid->viewport()->grab(); // paints the rows in view
        const QModelIndex lastCell = grid->model()->index(grid->model()->rowCount() - 1, 0);
        benchmark::DoNotOptimize(lastCell.data().toString().size());
        total += std::chrono::steady_clock::now() - t0;
        delete screen;
    }
    report(state, total);
}

BENCHMARK(BM_BareLastRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridModelOpenAndLastRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GoodsScreenListToEnd)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Our own flag is taken out before the benchmark library reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            gRows = std::max(1, std::atoi(argv[i] + 7));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
