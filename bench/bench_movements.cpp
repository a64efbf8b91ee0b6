// The movement screens' heavy paths over a decade of data, each beside the bare SQLite statements
// that do the same work on the same connection; the counter "ratio" is screen time / bare time.
//
//   bench_movements [--ardenvo_lines=N] [--ardenvo_goods=N] [benchmark flags]
//
// Defaults: a stock-in register of 1,000,000 lines and a catalogue of 100,000 goods, generated
// through the store in one transaction when the run starts.

#include "database/store.h"
#include "database/ticket.h"
#include "widgets/grid.h"
#include "widgets/tablecombo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

namespace {

long gLines = 1000000;
long gGoods = 100000;

struct Data {
    QTemporaryDir tmp;
    std::unique_ptr<db::Store> store;
    QString lastNumber;
};

QString code(long i) { return QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0')); }

Data& data()
{
    static Data* d = [] {
        auto* d = new Data;
        const QString dir = d->tmp.filePath(QStringLiteral("database"));
        db::Store::create(dir, {QStringLiteral("0001"), QStringLiteral("admin"), QStringLiteral("secret")});
        d->store = db::Store::open(dir);
        db::Store& s = *d->store;
        db::Transaction tx(s);
        for (long i = 1; i <= gGoods; ++i) {
            db::Row g(db::schema::table(db::tables::spinfo));
            g.set("产品编号", code(i % 100000 == 0 ? 100000 : i).right(7));
            g.set("零件号", QStringLiteral("%1-%2").arg(1000 + i % 9000).arg(i, 6, 10, QLatin1Char('0')));
            g.set("产品名称", QStringLiteral("配件%1").arg(i % 997));
            g.set("进价", db::Fixed2::fromCents(100 + i % 5000));
            s.insert(g);
            db::Row k(db::schema::table(db::tables::kc));
            k.set("产品编号", g.text("产品编号"));
            k.set("库存数量", db::Fixed2::fromUnits(1000));
            k.set("进价", g.number("进价"));
            s.insert(k);
        }
        const auto& in = db::ticket::Kind::of(db::Movement::StockIn);
        QDate day(1993, 7, 17);
        long seq = 0;
        for (long i = 0; i < gLines; ++i) {
            if (i % 5 == 0) {
                ++seq;
                if (seq % 40 == 0)
                    day = day.addDays(1);
            }
            db::Row r(db::schema::table(db::tables::rkdj));
            r.set("入库票号", db::ticket::formatNumber(in, day, seq));
            r.set("产品编号", code(1 + (i * 7919) % gGoods));
            r.set("产品名称", QStringLiteral("配件"));
            r.set("数量", db::Fixed2::fromUnits(1 + i % 9));
            r.set("进价", db::Fixed2::fromCents(500));
            r.set("金额", db::Fixed2::fromCents(500 * (1 + i % 9)));
            r.set("供应商全称", QStringLiteral("东风汽配供应公司"));
            r.set("入库日期", day);
            s.insert(r);
        }
        tx.commit();
        s.checkpoint();
        return d;
    }();
    return *d;
}

// Time spent in the screen's path, per iteration, measured beside the benchmark's own clock so that
// the ratio needs no second run.
class Screen {
public:
    void start() { t0_ = std::chrono::steady_clock::now(); }
    void stop()
    {
        spent_ += std::chrono::steady_clock::now() - t0_;
        ++n_;
    }
    double us() const { return n_ ? std::chrono::duration<double, std::micro>(spent_).count() / n_ : 0; }

private:
    std::chrono::steady_clock::time_point t0_;
    std::chrono::steady_clock::duration spent_{};
    long n_ = 0;
};

// Times the bare statements (prepare, if given, is left out of the time) and reports screen_us,
// bare_us and their ratio.
void compare(benchmark::State& state, const Screen& screen, const std::function<void()>& bare,
             const std::function<void()>& prepare = {})
{
    using clock = std::chrono::steady_clock;
    clock::duration spent{};
    int n = 0;
    while (n < 5 || (spent < std::chrono::milliseconds(300) && n < 100000)) {
        if (prepare)
            prepare();
        const auto t0 = clock::now();
        bare();
        spent += clock::now() - t0;
        ++n;
    }
    const double bareUs = std::chrono::duration<double, std::micro>(spent).count() / n;
    state.counters["screen_us"] = screen.us();
    state.counters["bare_us"] = bareUs;
    state.counters["ratio"] = screen.us() / bareUs;
}

// The grid over the register: opened, scrolled to its end and drawn.
void BM_GridOverRegisterOpensAndScrollsToTheEnd(benchmark::State& state)
{
    db::Store& s = *data().store;
    Screen screen;
    for (auto _ : state) {
        screen.start();
        widgets::Grid grid;
        grid.resize(1000, 420);
        grid.rows()->showTable(s, db::tables::rkdj);
        grid.scrollToBottom();
        benchmark::DoNotOptimize(grid.grab());
        screen.stop();
    }
    SQLite::Database& c = s.connection();
    SQLite::Statement count(c, "SELECT count(*) FROM tabrkdj");
    SQLite::Statement maxRowid(c, "SELECT max(rowid) FROM tabrkdj");
    SQLite::Statement last(c, "SELECT rowid, * FROM tabrkdj WHERE rowid > ? ORDER BY rowid");
    compare(state, screen, [&] {
        count.executeStep();
        count.reset();
        maxRowid.executeStep();
        const int64_t max = maxRowid.getColumn(0).getInt64();
        maxRowid.reset();
        last.bind(1, static_cast<int64_t>(max - 20));
        while (last.executeStep())
            benchmark::DoNotOptimize(last.getColumn(1).getText());
        last.reset();
    });
}
BENCHMARK(BM_GridOverRegisterOpensAndScrollsToTheEnd)->Unit(benchmark::kMillisecond);

// The product-code list: bound, its popup opened and closed.
void BM_ProductCodeListOpens(benchmark::State& state)
{
    db::Store& s = *data().store;
    QWidget window;
    window.resize(300, 60);
    window.show();
    Screen screen;
    for (auto _ : state) {
        screen.start();
        widgets::TableComboBox combo(&window);
        combo.bind(s, db::tables::spinfo, "产品编号", "产品编号");
        combo.show();
        combo.showPopup();
        benchmark::DoNotOptimize(combo.view()->grab());
        combo.hidePopup();
        screen.stop();
    }
    SQLite::Statement first(s.connection(), "SELECT count(*) FROM tabspinfo");
    SQLite::Statement page(s.connection(), "SELECT rowid, * FROM tabspinfo ORDER BY \"_key_产品编号\", rowid LIMIT 12");
    compare(state, screen, [&] {
        first.executeStep();
        first.reset();
        while (page.executeStep())
            benchmark::DoNotOptimize(page.getColumn(1).getText());
        page.reset();
    });
}
BENCHMARK(BM_ProductCodeListOpens)->Unit(benchmark::kMillisecond);

// PageDown in the part-number combo: one step of its cursor through the catalogue.
void BM_PartNumberPageDown(benchmark::State& state)
{
    db::Store& s = *data().store;
    widgets::TableComboBox combo;
    combo.bind(s, db::tables::spinfo, "零件号", "产品编号");
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    for (int i = 0; i < 1000; ++i)
        QApplication::sendEvent(&combo, &down);
    bool forward = true;
    int n = 0;
    Screen screen;
    for (auto _ : state) {
        screen.start();
        QApplication::sendEvent(&combo, forward ? &down : &up);
        screen.stop();
        if (++n % 500 == 0)
            forward = !forward;
    }
    const QByteArray from = s.collator().sortKey(code(1000));
    SQLite::Statement step(s.connection(), "SELECT rowid, * FROM tabspinfo WHERE (\"_key_产品编号\", rowid) > (?, ?) "
                                           "ORDER BY \"_key_产品编号\", rowid LIMIT 1");
    compare(state, screen, [&] {
        step.bind(1, from.constData(), int(from.size()));
        step.bind(2, static_cast<int64_t>(1000));
        step.executeStep();
        benchmark::DoNotOptimize(step.getColumn(2).getText());
        step.reset();
    });
}
BENCHMARK(BM_PartNumberPageDown)->Unit(benchmark::kMicrosecond);

// Drawing the next stock-in number over the register.
void BM_DrawTicketNumber(benchmark::State& state)
{
    db::Store& s = *data().store;
    const auto& in = db::ticket::Kind::of(db::Movement::StockIn);
    Screen screen;
    for (auto _ : state) {
        screen.start();
        benchmark::DoNotOptimize(db::ticket::draw(s, in, QDate(2026, 12, 22)));
        screen.stop();
    }
    SQLite::Statement greatest(s.connection(), "SELECT \"入库票号\" FROM tabrkdj ORDER BY \"_key_入库票号\" DESC LIMIT 1");
    SQLite::Statement taken(s.connection(), "SELECT count(*) FROM tabrkdj WHERE \"入库票号\" = ?");
    compare(state, screen, [&] {
        greatest.executeStep();
        const std::string g = greatest.getColumn(0).getString();
        greatest.reset();
        taken.bind(1, g);
        taken.executeStep();
        taken.reset();
    });
}
BENCHMARK(BM_DrawTicketNumber)->Unit(benchmark::kMicrosecond);

// A stock-out ticket of 20 lines saved: register rows, stock rows and the staging table, in one
// transaction committed to disk.
void BM_Save20LineTicket(benchmark::State& state)
{
    db::Store& s = *data().store;
    const auto& out = db::ticket::Kind::of(db::Movement::StockOut);
    long ticket = 0;
    auto stageTicket = [&] {
        const QString number = db::ticket::formatNumber(out, QDate(2026, 12, 22), ++ticket);
        db::Transaction tx(s);
        for (int i = 0; i < 20; ++i) {
            db::Row line(db::schema::table(out.stagingTable));
            line.set(out.numberField, number);
            line.set("产品编号", code(1 + (ticket * 20 + i) % gGoods));
            line.set("产品名称", QStringLiteral("配件"));
            line.set("数量", db::Fixed2::fromUnits(1));
            line.set("单价", db::Fixed2::fromCents(800));
            line.set("金额", db::Fixed2::fromCents(800));
            s.insert(line);
        }
        tx.commit();
    };
    Screen screen;
    for (auto _ : state) {
        state.PauseTiming();
        stageTicket();
        state.ResumeTiming();
        screen.start();
        db::ticket::save(s, out, [](const db::ticket::Ask&) { return true; });
        screen.stop();
    }
    SQLite::Database& c = s.connection();
    SQLite::Statement staged(c, "SELECT rowid, * FROM ltabckdj ORDER BY rowid");
    SQLite::Statement stockOf(c, "SELECT rowid, * FROM tabkc WHERE \"_key_产品编号\" = ? AND \"产品编号\" = ?");
    // The register keeps the sort key of the ticket number and the value numbers of five fields,
    // whose counts the value dictionary keeps.
    SQLite::Statement append(c, "INSERT INTO tabckdj (\"出库票号\",\"产品编号\",\"零件号\",\"产品名称\",\"车型\",\"产地\",\"货位\",\"单位\","
                                "\"数量\",\"单价\",\"金额\",\"客户全称\",\"出库日期\",\"操作员\",\"经手人\",\"结算方式\",\"_key_出库票号\","
                                "\"_id_产品编号\",\"_id_零件号\",\"_id_产品名称\",\"_id_产地\",\"_id_货位\",rowid) SELECT \"出库票号\",\"产品编号\",\"零件号\",\"产品名称\",\"车型\",\"产地\",\"货位\",\"单位\","
                                "\"数量\",\"单价\",\"金额\",\"客户全称\",\"出库日期\",\"操作员\",\"经手人\",\"结算方式\", ?1, ?3, ?4, ?5, ?6, ?7, ?8 "
                                "FROM ltabckdj WHERE rowid = ?2");
    SQLite::Statement nextRowid(c, "SELECT ifnull(max(rowid), 0) + 1 FROM tabckdj");
    SQLite::Statement count(c, "INSERT INTO \"_values_tabckdj\" (field, value, lines, first, last, lo, hi) VALUES (?1, ?2, 1, ?3, ?3, x'', x'') "
                               "ON CONFLICT (field, value) DO UPDATE SET lines = lines + 1, last = excluded.last, "
                               "lo = min(lo, excluded.lo), hi = max(hi, excluded.hi) RETURNING id");
    SQLite::Statement lower(c, "UPDATE tabkc SET \"库存数量\" = \"库存数量\" - ?, \"进价\" = ?, \"库存金额\" = (\"库存数量\" - ?) * ? / 100 WHERE rowid = ?");
    compare(state, screen, [&] {
        c.exec("BEGIN IMMEDIATE");
        while (staged.executeStep()) {
            const int64_t row = staged.getColumn(0).getInt64();
            const std::string product = staged.getColumn(2).getString();
            const std::string number = staged.getColumn(1).getString();
            const int64_t qty = staged.getColumn(9).getInt64();
            const int64_t price = staged.getColumn(10).getInt64();
            const QByteArray key = s.collator().sortKey(std::string_view(product));
            stockOf.bind(1, key.constData(), int(key.size()));
            stockOf.bind(2, product);
            stockOf.executeStep();
            const int64_t stockRow = stockOf.getColumn(0).getInt64();
            stockOf.reset();
            const QByteArray numberKey = s.collator().sortKey(std::string_view(number));
            append.bind(1, numberKey.constData(), int(numberKey.size()));
            append.bind(2, row);
            // 出库票号 0, then 产品编号, 零件号, 产品名称, 产地 and 货位, which carry their numbers, and
            // 出库日期 12.
            const int fields[] = {0, 1, 2, 3, 5, 6, 12};
            nextRowid.executeStep();
            const int64_t lineRowid = nextRowid.getColumn(0).getInt64();
            nextRowid.reset();
            append.bind(8, lineRowid);
            for (int k = 0; k < 7; ++k) {
                count.bind(1, fields[k]);
                count.bind(2, staged.getColumn(fields[k] + 1).getString());
                count.bind(3, lineRowid);
                count.executeStep();
                if (k > 0 && k < 6)
                    append.bind(k + 2, count.getColumn(0).getInt64());
                count.reset();
            }
            append.exec();
            append.reset();
            lower.bind(1, qty);
            lower.bind(2, price);
            lower.bind(3, qty);
            lower.bind(4, price);
            lower.bind(5, stockRow);
            lower.exec();
            lower.reset();
        }
        staged.reset();
        c.exec("DELETE FROM ltabckdj");
        c.exec("COMMIT");
    }, stageTicket);
}
BENCHMARK(BM_Save20LineTicket)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--ardenvo_lines=", 16) == 0)
            gLines = std::atol(argv[i] + 16);
        else if (std::strncmp(argv[i], "--ardenvo_goods=", 16) == 0)
            gGoods = std::atol(argv[i] + 16);
        else
            rest.push_back(argv[i]);
    }
    int n = int(rest.size());
    QApplication app(n, rest.data());
    benchmark::Initialize(&n, rest.data());
    data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
