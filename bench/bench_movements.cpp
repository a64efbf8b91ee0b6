// The movement screen as the user works it, over a decade of data: opened to its first paint, a
// product looked up, a line staged, the register grid scrolled to its end, a ticket saved two
// thousand times over, the screen closed. Each path is timed through the real widgets (keys and
// clicks, every message box answered by the message-box hook) beside the bare SQLite statements
// that read and write the same rows on the same file in the same run; the counter "ratio" is screen
// time / bare time.
//
//   bench_movements [--data=full|smoke] [--cache=DIR] [--dir=DATA_DIR] [--saves=N] [benchmark flags]
//
// --data=full (the default): the generated full data set (100,000 goods, 1,000,000 lines in each of
// the stock-in and stock-out registers), made once under the cache folder; smoke: a hundredth of it.
// --dir: an existing data directory instead. Either is copied first, so that what the screens write
// goes to a copy that is removed afterwards.

#include "bench/throwaway_server.h"
#include "bench/benchmain.h"
#include "bench/bare.h"
#include "bench/datagen.h"
#include "database/store.h"
#include "database/ticket.h"
#include "form/chukudj.h"
#include "form/movementscreen.h"
#include "form/rukudj.h"
#include "widgets/grid.h"
#include "widgets/msgbox.h"
#include "widgets/numberedit.h"
#include "widgets/tablecombo.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <random>

#include <csignal>

namespace {

using bench::bare::Connection;
using bench::bare::Statement;
using Clock = std::chrono::steady_clock;

std::string g_data = "full";
QString g_cache = QStringLiteral(ARDENVO_BENCH_DATA);
QString g_dir;
int g_saves = 2000;
int g_lines = 3;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The copy of the data the screens work on, and a bare connection on the same file.
struct Data {
    QString dir;
    std::unique_ptr<db::Store> store;
    std::unique_ptr<Connection> bare;
    std::vector<QString> codes; // existing product codes, in a random order
    ~Data()
    {
        bare.reset();
        store.reset();
        QDir(dir).removeRecursively();
    }
};

Data* g = nullptr;

// Copies left by runs that were killed.
void removeStaleCopies()
{
    QDir root(g_cache);
    for (const QString& e : root.entryList({QStringLiteral("movements-*")}, QDir::Dirs)) {
        const qint64 pid = e.mid(10).toLongLong();
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0)
            QDir(root.filePath(e)).removeRecursively();
    }
}

void prepare()
{
    removeStaleCopies();
    QString from = g_dir;
    if (from.isEmpty()) {
        const bench::Sizes sizes = g_data == "smoke" ? bench::Sizes::full().scaled(0.01) : bench::Sizes::full();
        const bench::CachedData c = bench::cachedData(g_cache, sizes, 1);
        if (c.generated)
            std::printf("Generated %s in %.1f s\n", qPrintable(c.dir), c.seconds);
        from = c.dir;
    }
    g = new Data;
    g->dir = QDir(g_cache).filePath(QStringLiteral("movements-%1").arg(QCoreApplication::applicationPid()));
    QDir(g->dir).removeRecursively();
    QDir().mkpath(g->dir);
    for (db::Container c : {db::Container::Parts, db::Container::Info}) {
        const QString f = db::schema::fileName(c);
        std::filesystem::copy_file(QDir(from).filePath(f).toStdString(), QDir(g->dir).filePath(f).toStdString());
    }
    // With ARDENVO_BENCH_SERVER=1 the screen works on the same books moved onto a server of the
    // run's own; the bare statements stay the data directory's.
    g->store = bench::booksOnServerAsked() ? db::Store::openServer(bench::booksOnServer(g->dir, g_cache)) : db::Store::open(g->dir);
    g->bare = std::make_unique<Connection>(QDir(g->dir).filePath(db::schema::fileName(db::Container::Parts)), true);
    g->bare->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON;");
    const qint64 goods = g->store->count(db::tables::spinfo);
    std::mt19937 rng(17);
    for (int i = 0; i < 4096; ++i)
        g->codes.push_back(QStringLiteral("SP%1").arg(1 + qint64(rng() % quint32(goods)), 5, 10, QLatin1Char('0')));
    std::printf("Data: %s, %lld goods, %lld stock-in lines\n", qPrintable(from), goods, g->store->count(db::tables::rkdj));
}

// ---- the screen, driven through its widgets ----

class Screen {
public:
    explicit Screen(const form::MovementProfile& p) : w_(new form::MovementScreen(*g->store, nullptr, p))
    {
        w_->show();
        w_->activateWindow();
        QApplication::setActiveWindow(w_);
    }
    ~Screen() { close(); }

    form::MovementScreen* widget() const { return w_; }
    template <class T>
    T* child(const char* name) const
    {
        return w_->findChild<T*>(QString::fromLatin1(name));
    }
    widgets::Grid* grid() const { return child<widgets::Grid>("Grid1"); }
    widgets::NumberEdit* quantity() const { return child<widgets::NumberEdit>(w_->profile().threePrices ? "Text12" : "Text10"); }

    void click(const char* button) { child<QPushButton>(button)->click(); }
    void focus(QWidget* w)
    {
        QApplication::setActiveWindow(w_);
        w->setFocus(Qt::OtherFocusReason);
    }
    void lookup(const QString& code)
    {
        auto* c = child<widgets::TableComboBox>("Combo1");
        focus(c);
        c->setEditText(code);
        QTest::keyClick(c, Qt::Key_Return);
    }
    // Types a quantity and leaves the box: the line-entry step.
    void stage(const char* qty)
    {
        widgets::NumberEdit* q = quantity();
        focus(q);
        q->selectAll();
        QTest::keyClicks(q, QString::fromLatin1(qty));
        QTest::keyClick(q, Qt::Key_Tab);
    }
    void close()
    {
        if (!w_)
            return;
        w_->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w_ = nullptr;
    }

private:
    QPointer<form::MovementScreen> w_; // gone once closed (the screen deletes itself)
};

// Every box answered Yes (the save's question), every warning acknowledged.
struct AnswerYes {
    AnswerYes() { msgbox::setHook([](const msgbox::Shown&) { return true; }); }
    ~AnswerYes() { msgbox::clearHook(); }
};

// ---- the bare side ----

std::string keyOf(const QString& text)
{
    return g->store->collator().sortKey(text).toStdString();
}

std::string_view view(const std::string& s)
{
    return std::string_view(s.data(), s.size());
}

// Times f over at least 5 runs and 200 ms; prepare is left out of the time.
double bareMs(const std::function<void()>& f, const std::function<void()>& prepare = {})
{
    Clock::duration spent{};
    int n = 0;
    while (n < 5 || (spent < std::chrono::milliseconds(200) && n < 20000)) {
        if (prepare)
            prepare();
        const auto t0 = Clock::now();
        f();
        spent += Clock::now() - t0;
        ++n;
    }
    return std::chrono::duration<double, std::milli>(spent).count() / n;
}

void report(benchmark::State& state, double screenMs, double bare)
{
    state.counters["screen_ms"] = screenMs;
    state.counters["bare_ms"] = bare;
    state.counters["ratio"] = bare > 0 ? screenMs / bare : 0;
}

// The last screenful of a table in stored order, and its count: what a grid at its end reads.
struct LastRows {
    Statement count, max, last;
    const db::TableDef& t;
    explicit LastRows(std::string_view table)
        : count(*g->bare, QStringLiteral("SELECT count(*) FROM %1").arg(bench::bare::name(table))),
          max(*g->bare, QStringLiteral("SELECT max(rowid) FROM %1").arg(bench::bare::name(table))),
          last(*g->bare, QStringLiteral("SELECT %1 FROM %2 WHERE rowid > ? ORDER BY rowid")
                             .arg(bench::bare::columns(db::schema::table(table)), bench::bare::name(table))),
          t(db::schema::table(table))
    {
    }
    // withCount: the whole table counted too, as a grid that opens does (one that scrolls, or
    // follows its table's new lines, has it already).
    void read(bool withCount = true)
    {
        if (withCount) {
            count.step();
            benchmark::DoNotOptimize(count.integer(0));
            count.reset();
        }
        max.step();
        const std::int64_t m = max.integer(0);
        max.reset();
        last.bind(1, m - 30);
        while (last.step())
            benchmark::DoNotOptimize(bench::bare::readRow(last, t));
        last.reset();
    }
};

// The count of a list's table and its first row in the list's order: what a bound combo reads.
struct ListHead {
    Statement count, first;
    ListHead(std::string_view table, std::string_view order)
        : count(*g->bare, QStringLiteral("SELECT count(*) FROM %1").arg(bench::bare::name(table))),
          first(*g->bare, QStringLiteral("SELECT %1 FROM %2%3 LIMIT 1")
                              .arg(bench::bare::columns(db::schema::table(table)), bench::bare::name(table),
                                   order.empty() ? QStringLiteral(" ORDER BY rowid")
                                                 : QStringLiteral(" ORDER BY %1, rowid").arg(bench::bare::name(db::schema::sortKeyColumn(order).toStdString()))))
    {
    }
    void read()
    {
        count.step();
        benchmark::DoNotOptimize(count.integer(0));
        count.reset();
        if (first.step())
            benchmark::DoNotOptimize(first.integer(0));
        first.reset();
    }
};

// ---- the paths ----

// Opening the screen: built, shown and painted once; the register grid at its end, every list
// bound. The bare side counts the register and reads its last screenful, and counts each list and
// reads its first row.
void open(benchmark::State& state, const form::MovementProfile& p, std::string_view partnerTable, std::string_view partnerOrder)
{
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Screen s(p);
        benchmark::DoNotOptimize(s.widget()->grab());
        total += msSince(t0);
        ++n;
        state.PauseTiming();
        s.close();
        state.ResumeTiming();
    }
    const db::ticket::Kind& k = db::ticket::Kind::of(p.movement);
    LastRows reg(k.registerTable);
    ListHead lists[] = {{partnerTable, partnerOrder}, {db::tables::purview, "操作员姓名"}, {db::tables::yginfo, "员工编号"},
                        {db::tables::jsfs, {}}, {db::tables::spinfo, "产品编号"}, {db::tables::spinfo, "产品编号"}};
    report(state, total / n, bareMs([&] {
        reg.read();
        for (ListHead& l : lists)
            l.read();
    }));
}

void BM_OpenStockIn(benchmark::State& state)
{
    open(state, form::rukudj::profile(), db::tables::gys, "供应商编号");
}
BENCHMARK(BM_OpenStockIn)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenStockOut(benchmark::State& state)
{
    open(state, form::chukudj::profile(), db::tables::kh, "客户编号");
}
BENCHMARK(BM_OpenStockOut)->Unit(benchmark::kMillisecond)->Iterations(5);

// Enter in the product-code combo: the product found by its code, its attributes and prices shown,
// the focus on the price. The bare side finds the product by the code's sort key.
void BM_ProductLookup(benchmark::State& state)
{
    Screen s(form::rukudj::profile());
    s.click("cadd");
    double total = 0;
    size_t i = 0;
    for (auto _ : state) {
        const QString code = g->codes[i++ % g->codes.size()];
        const auto t0 = Clock::now();
        s.lookup(code);
        total += msSince(t0);
    }
    AnswerYes yes;
    s.click("ccancel");
    Statement find(*g->bare, QStringLiteral("SELECT %1 FROM tabspinfo WHERE %2 = ? AND 产品编号 = ? ORDER BY rowid LIMIT 1")
                                 .arg(bench::bare::columns(db::schema::table(db::tables::spinfo)),
                                      bench::bare::name(db::schema::sortKeyColumn("产品编号").toStdString())));
    const auto& spinfo = db::schema::table(db::tables::spinfo);
    size_t j = 0;
    report(state, total / double(state.iterations()), bareMs([&] {
        const QString& code = g->codes[j++ % g->codes.size()];
        const std::string key = keyOf(code), text = code.toStdString();
        find.bindBlob(1, view(key));
        find.bind(2, view(text));
        find.step();
        benchmark::DoNotOptimize(bench::bare::readRow(find, spinfo));
        find.reset();
    }));
}
BENCHMARK(BM_ProductLookup)->Unit(benchmark::kMillisecond)->Iterations(200);

// The line-entry step: the quantity left, the product checked, the line staged and the staging grid
// shown with it. A ticket holds up to 20 lines, then is cancelled (not timed). The bare side finds
// the product, inserts the line and reads the ticket's staged lines.
void BM_StageLine(benchmark::State& state)
{
    Screen s(form::rukudj::profile());
    AnswerYes yes;
    double total = 0;
    int lines = 0;
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (lines % 20 == 0) {
            if (lines)
                s.click("ccancel");
            s.click("cadd");
        }
        s.lookup(g->codes[i++ % g->codes.size()]);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        s.stage("3");
        total += msSince(t0);
        ++lines;
    }
    s.click("ccancel");
    const auto& staging = db::schema::table(db::tables::lrkdj);
    const bool owned = staging.indexOf("_owner") >= 0;
    QStringList names, marks;
    for (size_t f = 0; f < staging.fields.size(); ++f) {
        names << bench::bare::name(staging.fields[f].name);
        marks << QStringLiteral("?%1").arg(f + 1);
    }
    Statement insert(*g->bare, QStringLiteral("INSERT INTO ltabrkdj (%1) VALUES (%2)").arg(names.join(u','), marks.join(u',')));
    Statement find(*g->bare, QStringLiteral("SELECT rowid FROM tabspinfo WHERE %1 = ? AND 产品编号 = ? LIMIT 1")
                                 .arg(bench::bare::name(db::schema::sortKeyColumn("产品编号").toStdString())));
    Statement mine(*g->bare, QStringLiteral("SELECT %1 FROM ltabrkdj%2 ORDER BY rowid")
                                 .arg(bench::bare::columns(staging), owned ? QStringLiteral(" WHERE _owner = ?1") : QString()));
    const std::string owner = "bench:1";
    size_t j = 0;
    int staged = 0;
    const double bare = bareMs(
        [&] {
            const QString& code = g->codes[j++ % g->codes.size()];
            const std::string key = keyOf(code), text = code.toStdString();
            find.bindBlob(1, view(key));
            find.bind(2, view(text));
            find.step();
            find.reset();
            for (int f = 1; f <= int(staging.fields.size()); ++f)
                insert.bind(f, std::int64_t(0));
            insert.bind(1, std::string_view("2026-12-22rkd0001"));
            insert.bind(2, view(text));
            if (owned)
                insert.bind(staging.indexOf("_owner") + 1, view(owner));
            insert.step();
            insert.reset();
            if (owned)
                mine.bind(1, view(owner));
            while (mine.step())
                benchmark::DoNotOptimize(bench::bare::readRow(mine, staging));
            mine.reset();
            ++staged;
        },
        [&] {
            if (staged % 20 == 0)
                g->bare->exec("DELETE FROM ltabrkdj");
        });
    g->bare->exec("DELETE FROM ltabrkdj");
    report(state, total / double(state.iterations()), bare);
}
BENCHMARK(BM_StageLine)->Unit(benchmark::kMillisecond)->Iterations(200);

// The register grid scrolled from its top to its end and drawn. The bare side reads the last
// screenful and the count.
void BM_ScrollGridToTheEnd(benchmark::State& state)
{
    Screen s(form::rukudj::profile());
    widgets::Grid* grid = s.grid();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid->scrollToTop();
        benchmark::DoNotOptimize(grid->grab());
        state.ResumeTiming();
        const auto t0 = Clock::now();
        grid->scrollToBottom();
        benchmark::DoNotOptimize(grid->grab());
        total += msSince(t0);
    }
    LastRows reg(db::tables::rkdj);
    report(state, total / double(state.iterations()), bareMs([&] { reg.read(false); }));
}
BENCHMARK(BM_ScrollGridToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(20);

// 保存 pressed and answered, over and over: each ticket begun with 登记, three lines staged, then
// saved (the timed part: the question, the transaction, the register shown again). The counters
// give the first and the last hundred saves apart, so that a save that slows down as tickets
// accumulate shows. The bare side saves the same three lines in one transaction and reads the
// register's count and last screenful.
void BM_SaveRepeated(benchmark::State& state)
{
    const int saves = g_saves;
    std::vector<double> save, begin, stage;
    Screen s(form::rukudj::profile());
    AnswerYes yes;
    size_t c = 0;
    for (auto _ : state) {
        for (int t = 0; t < saves; ++t) {
            auto t0 = Clock::now();
            s.click("cadd");
            QApplication::processEvents();
            begin.push_back(msSince(t0));
            t0 = Clock::now();
            for (int l = 0; l < g_lines; ++l) {
                s.lookup(g->codes[c++ % g->codes.size()]);
                s.stage("2");
            }
            stage.push_back(msSince(t0) / g_lines);
            t0 = Clock::now();
            s.click("csave");
            QApplication::processEvents(); // the screen painted again, as the user sees it
            save.push_back(msSince(t0));
        }
    }
    auto mean = [](const std::vector<double>& v, size_t from, size_t to) {
        to = std::min(to, v.size());
        return to > from ? std::accumulate(v.begin() + long(from), v.begin() + long(to), 0.0) / double(to - from) : 0.0;
    };
    const size_t n = save.size(), tail = std::min<size_t>(100, n);
    state.counters["first100_ms"] = mean(save, 0, tail);
    state.counters["last100_ms"] = mean(save, n - tail, n);
    state.counters["begin_first100_ms"] = mean(begin, 0, tail);
    state.counters["begin_last100_ms"] = mean(begin, n - tail, n);
    state.counters["line_first100_ms"] = mean(stage, 0, tail);
    state.counters["line_last100_ms"] = mean(stage, n - tail, n);
    state.counters["saves"] = double(n);

    // The bare save of a three-line ticket.
    const auto& staging = db::schema::table(db::tables::lrkdj);
    const auto& reg = db::schema::table(db::tables::rkdj);
    const bool owned = staging.indexOf("_owner") >= 0;
    QStringList names, marks;
    for (size_t f = 0; f < staging.fields.size(); ++f) {
        names << bench::bare::name(staging.fields[f].name);
        marks << QStringLiteral("?%1").arg(f + 1);
    }
    Statement insert(*g->bare, QStringLiteral("INSERT INTO ltabrkdj (%1) VALUES (%2)").arg(names.join(u','), marks.join(u',')));
    QStringList regNames;
    for (auto& f : reg.fields)
        regNames << bench::bare::name(f.name);
    Statement staged(*g->bare, QStringLiteral("SELECT rowid, 入库票号, 产品编号, 数量, 进价, 金额, 零件号, 产品名称, 产地, 货位, 入库日期 "
                                              "FROM ltabrkdj%1 ORDER BY rowid")
                                   .arg(owned ? QStringLiteral(" WHERE _owner = ?1") : QString()));
    // The register keeps the ticket number's sort key and, for the fields its value dictionary
    // counts, the value numbers; each line is given the rowid its values count it under.
    QStringList idNames;
    for (auto f : reg.valueIdFields())
        idNames << bench::bare::name(db::schema::valueIdColumn(f).toStdString());
    Statement append(*g->bare, QStringLiteral("INSERT INTO tabrkdj (%1, %2, %3, rowid) SELECT %1, ?1, ?3, ?4, ?5, ?6, ?7, ?8 FROM ltabrkdj WHERE rowid = ?2")
                                   .arg(regNames.join(u','), bench::bare::name(db::schema::sortKeyColumn("入库票号").toStdString()),
                                        idNames.join(u',')));
    Statement nextRowid(*g->bare, QStringLiteral("SELECT ifnull(max(rowid), 0) + 1 FROM tabrkdj"));
    Statement count(*g->bare, QStringLiteral("INSERT INTO \"_values_tabrkdj\" (field, value, id, lines, first, last, lo, hi) VALUES (?1, ?2, (SELECT ifnull(max(id), 0) + 1 FROM \"_values_tabrkdj\"), 1, ?3, ?3, ?4, ?4) "
                                             "ON CONFLICT (field, value) DO UPDATE SET lines = lines + 1, last = excluded.last, "
                                             "lo = min(lo, excluded.lo), hi = max(hi, excluded.hi) RETURNING id"));
    // The dictionary's fields: their place in the register and in `staged`, the ones with a value
    // number first (in the register's order of them), then the ticket number and the date.
    const std::pair<int, int> counted[] = {{1, 2}, {2, 6}, {3, 7}, {5, 8}, {6, 9}, {0, 1}, {14, 10}};
    Statement taken(*g->bare, QStringLiteral("SELECT count(*) FROM tabrkdj WHERE 入库票号 = ?"));
    Statement stockOf(*g->bare, QStringLiteral("SELECT rowid FROM tabkc WHERE %1 = ? AND 产品编号 = ?")
                                    .arg(bench::bare::name(db::schema::sortKeyColumn("产品编号").toStdString())));
    Statement raise(*g->bare, QStringLiteral("UPDATE tabkc SET 库存数量 = 库存数量 + ?1, 进价 = ?2, 库存金额 = (库存数量 + ?1) * ?2 / 100 WHERE rowid = ?3"));
    Statement clear(*g->bare, QStringLiteral("DELETE FROM ltabrkdj%1").arg(owned ? QStringLiteral(" WHERE _owner = ?1") : QString()));
    LastRows last(db::tables::rkdj);
    const std::string owner = "bench:2";
    long ticket = 0;
    size_t j = 0;
    const double bare = bareMs(
        [&] {
            g->bare->exec("BEGIN IMMEDIATE");
            if (owned)
                staged.bind(1, view(owner));
            while (staged.step()) {
                const std::int64_t row = staged.integer(0);
                const std::string number(staged.text(1)), code(staged.text(2));
                const std::int64_t qty = staged.integer(3), price = staged.integer(4);
                taken.bind(1, view(number));
                taken.step();
                taken.reset();
                const std::string numberKey = keyOf(QString::fromStdString(number)), codeKey = keyOf(QString::fromStdString(code));
                append.bindBlob(1, view(numberKey));
                append.bind(2, row);
                nextRowid.step();
                const std::int64_t lineRowid = nextRowid.integer(0);
                nextRowid.reset();
                append.bind(8, lineRowid);
                for (size_t k = 0; k < std::size(counted); ++k) {
                    count.bind(1, std::int64_t(counted[k].first));
                    count.bind(2, staged.text(counted[k].second));
                    count.bind(3, lineRowid);
                    count.bindBlob(4, view(numberKey));
                    count.step();
                    if (k < 5)
                        append.bind(int(k) + 3, count.integer(0));
                    count.reset();
                }
                append.step();
                append.reset();
                stockOf.bindBlob(1, view(codeKey));
                stockOf.bind(2, view(code));
                if (stockOf.step()) {
                    const std::int64_t stockRow = stockOf.integer(0);
                    stockOf.reset();
                    raise.bind(1, qty);
                    raise.bind(2, price);
                    raise.bind(3, stockRow);
                    raise.step();
                    raise.reset();
                } else {
                    stockOf.reset();
                }
            }
            staged.reset();
            if (owned)
                clear.bind(1, view(owner));
            clear.step();
            clear.reset();
            g->bare->exec("COMMIT");
            last.read(false); // the register's last screenful; its new lines counted by the insert

        },
        [&] {
            const std::string number = db::ticket::formatNumber(db::ticket::Kind::of(db::Movement::StockIn), QDate(2030, 1, 1), ++ticket).toStdString();
            for (int l = 0; l < 3; ++l) {
                const std::string code = g->codes[j++ % g->codes.size()].toStdString();
                for (int f = 1; f <= int(staging.fields.size()); ++f)
                    insert.bind(f, std::int64_t(0));
                insert.bind(1, view(number));
                insert.bind(2, view(code));
                insert.bind(staging.indexOf("数量") + 1, std::int64_t(200));
                insert.bind(staging.indexOf("进价") + 1, std::int64_t(500));
                if (owned)
                    insert.bind(staging.indexOf("_owner") + 1, view(owner));
                insert.step();
                insert.reset();
            }
        });
    state.counters["bare_ms"] = bare;
    state.counters["ratio_last100"] = state.counters["last100_ms"] / bare;
}
BENCHMARK(BM_SaveRepeated)->Unit(benchmark::kMillisecond)->Iterations(1);

// The screen closed with 退出 and deleted. It reads nothing.
void BM_Close(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Screen>(form::rukudj::profile());
        benchmark::DoNotOptimize(s->widget()->grab());
        state.ResumeTiming();
        const auto t0 = Clock::now();
        s->click("cexit");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        total += msSince(t0);
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.counters["screen_ms"] = total / double(state.iterations());
}
BENCHMARK(BM_Close)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenAndQuiet();
    const auto own = [](const std::string& a) {
        if (a.rfind("--dir=", 0) == 0)
            g_dir = QString::fromStdString(a.substr(6));
        else if (a.rfind("--lines=", 0) == 0)
            g_lines = std::max(1, std::atoi(a.c_str() + 8));
        else if (a.rfind("--saves=", 0) == 0)
            g_saves = std::max(1, std::atoi(a.c_str() + 8));
        else
            return false;
        return true;
    };
    return bench::runBenchmarks<QApplication>(argc, argv, {&g_data, &g_cache, own}, prepare, [] { delete g; });
}
