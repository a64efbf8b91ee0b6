// The goods screen over a decade of data (100,000 goods in the generated full data set), timed along
// its user's paths through its real widgets: opening it, each kind of search it offers, a step with
// the navigation buttons, the list page, scrolling it to its end and through it page by page, a
// product modified and saved 2,000 times, and closing it. Each path to what it shows is measured
// beside the bare SQLite statements that read (or write) the same rows in the same run; the counter
// "ratio" is the screen's time divided by the bare one. A summary table follows the run.
//
//     bench_records [--data=full|smoke] [--cache=DIR] [--saves=N] [benchmark flags]
//
// full: the data set of bench_store (generated once under build/bench-data); smoke: its 1% set.

#include "bench/throwaway_server.h"
#include "bench/ratio_report.h"
#include "bench/bare.h"
#include "bench/datagen.h"
#include "bench/memory.h"
#include "database/collation.h"
#include "database/store.h"
#include "form/spmanage.h"
#include "widgets/grid.h"
#include "widgets/lazytablemodel.h"
#include "widgets/msgbox.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <signal.h>
#include <string>
#include <variant>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace bare = bench::bare;

constexpr unsigned kSeed = 20240601; // the data sets of bench_store
constexpr int kScreenful = 30;       // rows a list page shows, and more

QString gCache = QStringLiteral(ARDENVO_BENCH_DATA);
bool gFull = true;
int gSaves = 2000;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// ---- the data ----

int strokeCompare(void* user, int na, const void* a, int nb, const void* b)
{
    return static_cast<const db::Collator*>(user)->compare(std::string_view(static_cast<const char*>(a), size_t(na)),
                                                            std::string_view(static_cast<const char*>(b), size_t(nb)));
}

// The bare side's connection: the same file, with the stroke collation the ordered comparison needs.
std::unique_ptr<bare::Connection> bareConnection(const QString& dir, bool writable, const db::Collator& c)
{
    auto conn = std::make_unique<bare::Connection>(QDir(dir).filePath(db::schema::fileName(db::Container::Parts)), writable);
    sqlite3_create_collation_v2(conn->handle(), "stroke", SQLITE_UTF8, const_cast<db::Collator*>(&c), strokeCompare, nullptr);
    if (writable) // what the store writes under, so that both sides pay for the same durability
        conn->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON;");
    return conn;
}

struct Data {
    QString dir;
    db::Collator collator;
    std::unique_ptr<db::Store> store;
    std::unique_ptr<bare::Connection> bare;
    qint64 goods = 0;
    QString server; // the books on a server of the run's own (ARDENVO_BENCH_SERVER=1), or empty
};

Data& data()
{
    static Data* d = [] {
        auto* x = new Data;
        const bench::Sizes sizes = gFull ? bench::Sizes::full() : bench::Sizes::full().scaled(0.01);
        const bench::CachedData c = bench::cachedData(gCache, sizes, kSeed);
        x->dir = c.dir;
        std::printf("%s the data set %s\n", c.generated ? "Generated" : "Using", qPrintable(c.dir));
        // With ARDENVO_BENCH_SERVER=1 the screens work on the same books on a server of the run's
        // own; the bare statements stay the data directory's.
        if (bench::booksOnServerAsked())
            x->server = bench::booksOnServer(x->dir, gCache);
        x->store = x->server.isEmpty() ? db::Store::open(x->dir) : db::Store::openServer(x->server);
        x->bare = bareConnection(x->dir, false, x->collator);
        x->goods = x->store->count(db::tables::spinfo);
        return x;
    }();
    return *d;
}

QString code(int n) { return QStringLiteral("SP%1").arg(n, 5, 10, QLatin1Char('0')); }

// A private copy of the data set for the saves, so that the cached one stays as it was made.
struct Scratch {
    QString dir;
    Scratch()
    {
        dir = QDir(gCache).filePath(QStringLiteral("scratch-records-%1").arg(QCoreApplication::applicationPid()));
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        for (db::Container c : {db::Container::Parts, db::Container::Info}) {
            const QString f = db::schema::fileName(c);
            std::filesystem::copy_file(QDir(data().dir).filePath(f).toStdString(), QDir(dir).filePath(f).toStdString());
        }
    }
    ~Scratch() { QDir(dir).removeRecursively(); }
};

// Copies left by runs that were killed.
void removeStaleScratch()
{
    QDir root(gCache);
    for (const QString& e : root.entryList({QStringLiteral("scratch-records-*")}, QDir::Dirs)) {
        const qint64 pid = e.section(u'-', 2).toLongLong();
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0)
            QDir(root.filePath(e)).removeRecursively();
    }
}

// ---- the boxes: every question answered Yes, every box recorded ----

std::vector<msgbox::Shown> gBoxes;

void answerYes()
{
    msgbox::setHook([](const msgbox::Shown& s) {
        gBoxes.push_back(s);
        return true;
    });
}

// ---- the screen, driven through its widgets ----

class GoodsScreen {
public:
    explicit GoodsScreen(db::Store& s) : w_(new form::SpManage(s, nullptr))
    {
        w_->show();
        w_->activateWindow();
        QApplication::setActiveWindow(w_);
    }
    ~GoodsScreen() { delete w_.data(); }
    form::SpManage* widget() const { return w_; }

    QPushButton* button(const char* name) const { return w_->findChild<QPushButton*>(QString::fromLatin1(name)); }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    QTabWidget* pages() const { return w_->findChild<QTabWidget*>(QStringLiteral("pages")); }
    void tab(int i)
    {
        QTabBar* bar = pages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    }
    widgets::Grid* grid() const { return w_->findChild<widgets::Grid*>(QStringLiteral("grid")); }
    QLineEdit* box(const char* field) const { return w_->findChild<QLineEdit*>(QString::fromUtf8(field)); }
    // What the user sees, drawn: the whole window, or only the list (all that scrolling redraws).
    void paint() { benchmark::DoNotOptimize(w_->grab()); }
    void paintList() { benchmark::DoNotOptimize(grid()->viewport()->grab()); }

    // The column, the operator and the text, as the user picks and types them (not timed).
    void condition(const QString& column, const QString& op, const QString& text)
    {
        auto* col = w_->findChild<QComboBox*>(QStringLiteral("searchColumn"));
        auto* ops = w_->findChild<QComboBox*>(QStringLiteral("searchOperator"));
        col->setCurrentIndex(col->findText(column));
        ops->setCurrentIndex(ops->findText(op));
        w_->findChild<QLineEdit*>(QStringLiteral("searchText"))->setText(text);
    }
    void search(const QString& column, const QString& op, const QString& text)
    {
        condition(column, op, text);
        click("searchButton");
    }

private:
    QPointer<form::SpManage> w_;
};

// What the event loop does between the user's actions: the events the paths above post (layouts,
// updates, deferred deletes) handled, untimed. Without it they pile up over a run of thousands of
// paths, and every widget destroyed searches the pile.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- the bare side ----

using Bind = std::variant<std::string /*text*/, QByteArray /*blob*/, std::int64_t>;

void bindAll(bare::Statement& st, const std::vector<Bind>& binds)
{
    for (size_t i = 0; i < binds.size(); ++i) {
        const int at = int(i) + 1;
        if (auto* t = std::get_if<std::string>(&binds[i]))
            st.bind(at, std::string_view(*t));
        else if (auto* b = std::get_if<QByteArray>(&binds[i]))
            st.bindBlob(at, std::string_view(b->constData(), size_t(b->size())));
        else
            st.bind(at, std::get<std::int64_t>(binds[i]));
    }
}

// Every row a statement gives, each made into the program's values; returns how many.
qint64 readAll(bare::Statement& st, std::uint64_t& sum)
{
    qint64 n = 0;
    const db::TableDef& t = db::schema::table(db::tables::spinfo);
    while (st.step()) {
        sum += bare::readRow(st, t);
        ++n;
    }
    st.reset();
    return n;
}

qint64 countOf(bare::Statement& st)
{
    st.step();
    const qint64 n = st.integer(0);
    st.reset();
    return n;
}

// Milliseconds per run of f, run until 200 ms have passed (at least 5 runs, at most 100,000).
double bareMs(const std::function<void()>& f)
{
    for (int i = 0; i < 3; ++i)
        f();
    Clock::duration spent{};
    int n = 0;
    while (n < 5 || (spent < std::chrono::milliseconds(200) && n < 100000)) {
        const auto t0 = Clock::now();
        f();
        spent += Clock::now() - t0;
        ++n;
    }
    return ms(spent) / n;
}

const QString& columns() // rowid and every field, as the store reads a row
{
    static const QString c = bare::columns(db::schema::table(db::tables::spinfo));
    return c;
}

// ---- the summary ----

struct Line {
    std::string path;
    double screenMs = 0;
    double bareMs = -1; // none: the path reads nothing
    qint64 rows = -1;
    std::string note;
    long iterations = 0;
};
// Every run of each path (one per repetition); the summary shows the median run.
std::vector<std::vector<Line>> gSummary;

void record(benchmark::State& state, Line line)
{
    line.iterations = long(state.iterations());
    state.counters["screen_ms"] = line.screenMs;
    if (line.bareMs >= 0) {
        state.counters["bare_ms"] = line.bareMs;
        state.counters["ratio"] = line.screenMs / line.bareMs;
    }
    if (line.rows >= 0)
        state.counters["rows"] = double(line.rows);
    auto same = std::find_if(gSummary.begin(), gSummary.end(), [&](const auto& runs) { return runs.front().path == line.path; });
    if (same != gSummary.end())
        same->push_back(std::move(line));
    else
        gSummary.push_back({std::move(line)});
}

void printSummary()
{
    std::printf("\nThe goods screen over %lld goods (screen path beside the bare statements, target < 100 ms; the\n"
                "median of the runs of each, with the notes of that run):\n\n",
                static_cast<long long>(data().goods));
    std::printf("| path | rows | screen | bare | ratio | < 100 ms | note |\n|---|---:|---:|---:|---:|---|---|\n");
    for (auto runs : gSummary) {
        // Google Benchmark sizes a run by running it with fewer iterations first: only the runs
        // of the final size count.
        long most = 0;
        for (const Line& l : runs)
            most = std::max(most, l.iterations);
        runs.erase(std::remove_if(runs.begin(), runs.end(), [&](const Line& l) { return l.iterations < most; }), runs.end());
        std::sort(runs.begin(), runs.end(), [](const Line& a, const Line& b) { return a.screenMs < b.screenMs; });
        const Line& l = runs[runs.size() / 2];
        char ratio[32] = "–";
        if (l.bareMs > 0)
            std::snprintf(ratio, sizeof ratio, "%.1f", l.screenMs / l.bareMs);
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", l.path.c_str(), l.rows >= 0 ? std::to_string(l.rows).c_str() : "",
                    bench::formatMs(l.screenMs).c_str(), bench::formatMs(l.bareMs).c_str(), ratio, l.screenMs < 100 ? "met" : "NOT met",
                    l.note.c_str());
    }
    std::fflush(stdout);
}

// ---- the paths ----

// Opening: the screen built, shown and drawn with its first product. Bare: the first row in code
// order and the row count of the list page.
void BM_Open(benchmark::State& state)
{
    Data& d = data();
    Clock::duration spent{};
    const std::int64_t before = bench::residentKiB();
    std::int64_t opened = 0;
    static double firstOpen = -1; // the first screen of the run, before fonts and styles are loaded
    for (auto _ : state) {
        settle();
        const auto t0 = Clock::now();
        auto s = std::make_unique<GoodsScreen>(*d.store);
        s->paint();
        spent += Clock::now() - t0;
        if (firstOpen < 0)
            firstOpen = ms(Clock::now() - t0);
        opened = std::max(opened, bench::residentKiB() - before);
    }
    bare::Statement first(*d.bare, QStringLiteral("SELECT %1 FROM tabspinfo ORDER BY \"_key_产品编号\", rowid LIMIT 1").arg(columns()));
    bare::Statement count(*d.bare, QStringLiteral("SELECT count(*) FROM tabspinfo"));
    std::uint64_t sum = 0;
    const double b = bareMs([&] {
        readAll(first, sum);
        sum += std::uint64_t(countOf(count));
    });
    benchmark::DoNotOptimize(sum);
    state.counters["rss_open_kib"] = double(opened);
    record(state, {"open, to the first product drawn", ms(spent) / double(state.iterations()), b, 1,
                   "the first screen of the run " + bench::formatMs(firstOpen) + "; resident memory +" + std::to_string(opened / 1024) +
                       " MB for the open screen"});
}

struct SearchCase {
    std::string path;
    QString column, op, text;
    QString where; // the bare condition
    std::vector<Bind> binds;
};

// The searches the screen offers, each on its own kind of column; the bare condition is the
// fastest one that finds the same rows (a range on an index where the rule allows one).
std::vector<SearchCase> searchCases()
{
    const db::Collator& c = data().collator;
    const QChar top(0xFFFF); // sorts after every character: text + U+FFFF bounds the texts it begins
    auto key = [&](const QString& s) { return c.sortKey(s); };
    auto prefixOnKey = [&](const QString& t) {
        return std::vector<Bind>{key(t), key(t + top), std::int64_t(t.size()), t.toStdString()};
    };
    const QString keyPrefix = QStringLiteral("\"_key_产品编号\" >= ?1 AND \"_key_产品编号\" < ?2 AND substr(\"产品编号\", 1, ?3) = ?4");
    const QString mid = code(int(data().goods / 2));
    const QString midPrefix = mid.left(5);
    const QString after = gFull ? QStringLiteral("SP09") : QStringLiteral("SP001");
    const std::string partPrefix = "05";
    return {
        {"\"=\" 产品编号, a whole code (exact)", "产品编号", "=", mid, keyPrefix, prefixOnKey(mid)},
        {"\"=\" 产品编号, a prefix (" + midPrefix.toStdString() + ")", "产品编号", "=", midPrefix, keyPrefix, prefixOnKey(midPrefix)},
        {"\"=\" 零件号, a prefix (05)", "零件号", "=", QString::fromStdString(partPrefix),
         QStringLiteral("\"零件号\" >= ?1 AND \"零件号\" < ?2"), {partPrefix, partPrefix + "\xF4\x8F\xBF\xBF"}},
        {"\">\" 产品编号 " + after.toStdString(), "产品编号", ">", after, QStringLiteral("\"_key_产品编号\" > ?1"),
         {key(after + top)}},
        {"\"<\" 产品名称 后 (stroke order)", "产品名称", "<", QStringLiteral("后"),
         QStringLiteral("substr(\"产品名称\" || ?2, 1, ?3) < ?1 COLLATE stroke"),
         {std::string("后"), std::string(" "), std::int64_t(1)}},
        {"like 产品名称 刹车 (containment)", "产品名称", "like", QStringLiteral("刹车"), QStringLiteral("instr(\"产品名称\", ?1) > 0"),
         {std::string("刹车")}},
        {"like 零件号 12%45 (wildcards)", "零件号", "like", QStringLiteral("12%45"), QStringLiteral("\"零件号\" GLOB ?1"),
         {std::string("*12*45*")}},
    };
}

// One search: "查询" pressed, the screen drawn with the first product found, then the list page
// drawn with the first rows found. Bare: the count of the rows found and the first screenful of
// them in the screen's order (stored order).
void BM_Search(benchmark::State& state, const SearchCase& k)
{
    Data& d = data();
    GoodsScreen s(*d.store);
    Clock::duration toDetail{}, toList{};
    qint64 found = 0;
    for (auto _ : state) {
        settle();
        s.condition(k.column, k.op, k.text);
        gBoxes.clear();
        const auto t0 = Clock::now();
        s.click("searchButton");
        s.paint();
        const auto t1 = Clock::now();
        s.tab(1);
        s.paint();
        const auto t2 = Clock::now();
        toDetail += t1 - t0;
        toList += t2 - t0;
        found = s.grid()->model()->rowCount();
        s.tab(0);
    }
    bare::Statement count(*d.bare, QStringLiteral("SELECT count(*) FROM tabspinfo WHERE %1").arg(k.where));
    bare::Statement first(*d.bare, QStringLiteral("SELECT %1 FROM tabspinfo WHERE %2 ORDER BY rowid LIMIT %3").arg(columns(), k.where).arg(kScreenful));
    bindAll(count, k.binds);
    bindAll(first, k.binds);
    qint64 bareFound = 0;
    std::uint64_t sum = 0;
    const double b = bareMs([&] {
        bareFound = countOf(count);
        readAll(first, sum);
    });
    benchmark::DoNotOptimize(sum);
    // The list shows the first screenful with the search and the rest once it is gathered (a
    // copied set grows when it is whole): the count is the list's once it has stopped growing.
    s.tab(1);
    for (int tries = 0; tries < 1000 && s.grid()->model()->rowCount() != bareFound; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        settle();
    }
    found = s.grid()->model()->rowCount();
    s.tab(0);
    if (bareFound != found || !gBoxes.empty())
        state.SkipWithError(("the screen found " + std::to_string(found) + " rows, the bare statement " +
                             std::to_string(bareFound) + (gBoxes.empty() ? "" : ", and a box was shown"))
                                .c_str());
    const double n = double(state.iterations());
    state.counters["detail_ms"] = ms(toDetail) / n;
    char note[96];
    std::snprintf(note, sizeof note, "first product on the detail page after %s", bench::formatMs(ms(toDetail) / n).c_str());
    record(state, {"search " + k.path + ", to the first rows on the list page", ms(toList) / n, b, found, note});
}

// A step with "下一个" (and back with "上一个", so that the steps stay in the middle of the table),
// to the product drawn. Bare: the keyset step to the next row in code order.
void BM_NavigationStep(benchmark::State& state)
{
    Data& d = data();
    GoodsScreen s(*d.store);
    const QString mid = code(int(d.goods / 2));
    s.search(QStringLiteral("产品编号"), QStringLiteral("="), mid);
    Clock::duration spent{};
    long n = 0;
    gBoxes.clear();
    for (auto _ : state) {
        settle();
        const bool forward = (n++ / 50) % 2 == 0;
        const auto t0 = Clock::now();
        s.click(forward ? "nextButton" : "previousButton");
        s.paint();
        spent += Clock::now() - t0;
    }
    bare::Statement step(*d.bare, QStringLiteral("SELECT %1 FROM tabspinfo WHERE (\"_key_产品编号\", rowid) > (?1, ?2) "
                                                 "ORDER BY \"_key_产品编号\", rowid LIMIT 1").arg(columns()));
    const auto at = d.store->findFirst(db::tables::spinfo, db::Condition::exact("产品编号", mid));
    bindAll(step, {d.collator.sortKey(mid), std::int64_t(at ? at->rowid() : 0)});
    std::uint64_t sum = 0;
    const double b = bareMs([&] { readAll(step, sum); });
    benchmark::DoNotOptimize(sum);
    if (!gBoxes.empty())
        state.SkipWithError("a step reached an end of the table");
    record(state, {"a step with 下一个 / 上一个, to the next product drawn", ms(spent) / double(state.iterations()), b, 1, ""});
}

// The list page: its tab clicked and the first screenful of the goods drawn. Bare: the row count
// and the first screenful in stored order.
void BM_ListPage(benchmark::State& state)
{
    Data& d = data();
    GoodsScreen s(*d.store);
    Clock::duration spent{};
    for (auto _ : state) {
        settle();
        const auto t0 = Clock::now();
        s.tab(1);
        s.paint();
        spent += Clock::now() - t0;
        s.tab(0);
    }
    bare::Statement count(*d.bare, QStringLiteral("SELECT count(*) FROM tabspinfo"));
    bare::Statement first(*d.bare, QStringLiteral("SELECT %1 FROM tabspinfo ORDER BY rowid LIMIT %2").arg(columns()).arg(kScreenful));
    std::uint64_t sum = 0;
    const double b = bareMs([&] {
        sum += std::uint64_t(countOf(count));
        readAll(first, sum);
    });
    benchmark::DoNotOptimize(sum);
    record(state, {"switch to the list page, to the first rows drawn", ms(spent) / double(state.iterations()), b, d.goods, ""});
}

// On the list page, scrolled from the top to the end at once and drawn. Bare: the last screenful.
void BM_ListScrollToEnd(benchmark::State& state)
{
    Data& d = data();
    GoodsScreen s(*d.store);
    s.tab(1);
    widgets::Grid* g = s.grid();
    Clock::duration spent{};
    for (auto _ : state) {
        settle();
        g->scrollToTop();
        s.paintList();
        const auto t0 = Clock::now();
        g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
        s.paintList();
        spent += Clock::now() - t0;
    }
    const QString last = g->model()->index(g->model()->rowCount() - 1, 0).data().toString();
    bare::Statement tail(*d.bare, QStringLiteral("SELECT %1 FROM tabspinfo ORDER BY rowid DESC LIMIT %2").arg(columns()).arg(kScreenful));
    std::uint64_t sum = 0;
    const double b = bareMs([&] { readAll(tail, sum); });
    benchmark::DoNotOptimize(sum);
    record(state, {"list page scrolled to the end, to the last rows drawn", ms(spent) / double(state.iterations()), b, d.goods,
                   "last row " + last.toStdString()});
}

// On the list page, a page down at a time from the top to the end, each page drawn: the time of a
// page and the resident memory it takes. Bare: each page read by key from the last row shown.
void BM_ListScrollThrough(benchmark::State& state)
{
    Data& d = data();
    Clock::duration spent{};
    long pages = 0;
    std::int64_t settled = 0, highest = 0;
    std::vector<std::pair<int, std::int64_t>> marks; // percent of the way, resident KiB
    for (auto _ : state) {
        settle();
        marks.clear();
        GoodsScreen s(*d.store);
        s.tab(1);
        widgets::Grid* g = s.grid();
        QScrollBar* bar = g->verticalScrollBar();
        const int total = bar->maximum() / std::max(1, bar->pageStep()) + 1;
        for (int p = 0; (bar->value() < bar->maximum() || p == 0) && p < 3 * total + 10; ++p) {
            settle();
            const auto t0 = Clock::now();
            QTest::keyClick(g, Qt::Key_PageDown);
            s.paintList();
            spent += Clock::now() - t0;
            ++pages;
            const std::int64_t rss = bench::residentKiB();
            if (p == std::max(1, total / 100)) // after the first 1% of the pages
                settled = rss;
            highest = std::max(highest, rss);
            for (int pct : {1, 10, 25, 50, 75})
                if (p == total * pct / 100)
                    marks.emplace_back(pct, rss);
        }
        marks.emplace_back(100, bench::residentKiB());
    }
    std::string along;
    for (auto [pct, kib] : marks)
        along += (along.empty() ? "" : ", ") + std::to_string(pct) + "%: " + std::to_string(kib / 1024) + " MB";
    const int perPage = std::max(1, int(d.goods / std::max(1L, pages / long(state.iterations()))));
    bare::Statement page(*d.bare, QStringLiteral("SELECT %1 FROM tabspinfo WHERE rowid > ?1 ORDER BY rowid LIMIT %2").arg(columns()).arg(perPage));
    std::int64_t from = 0;
    std::uint64_t sum = 0;
    const double b = bareMs([&] {
        page.bind(1, from);
        from = (from + perPage) % std::max<qint64>(1, d.goods);
        readAll(page, sum);
    });
    benchmark::DoNotOptimize(sum);
    const double growth = settled ? double(highest - settled) : 0;
    state.counters["rss_growth_kib"] = growth;
    state.counters["pages"] = double(pages) / double(state.iterations());
    record(state, {"list page, page down through every row, one page drawn", ms(spent) / double(pages), b, d.goods,
                   std::to_string(pages / long(state.iterations())) + " pages of " + std::to_string(perPage) +
                       " rows; resident memory after the first 1% and at its highest differ by " +
                       std::to_string(std::int64_t(growth)) + " KiB (resident along the way: " + along + ")"});
}

struct Spread {
    double median = 0, max = 0, mean = 0;
};

Spread spread(std::vector<double> v)
{
    Spread s;
    if (v.empty())
        return s;
    for (double x : v)
        s.mean += x;
    s.mean /= double(v.size());
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.max = v.back();
    return s;
}

qint64 walBytes(const QString& dir)
{
    return QFileInfo(QDir(dir).filePath(db::schema::fileName(db::Container::Parts) + QStringLiteral("-wal"))).size();
}

// Modify and save of one product, gSaves times in a row on a private copy of the data: "修改", a
// new description typed, "保存" and Yes to both questions, to the screen drawn after "数据修改完毕".
// The product is reached by a search ("=" on its code, as a user finds it) or by one step with
// "下一个" from the first product. The first and the last 100 saves are reported apart, so that a
// save that grows slower as the log grows shows. Bare: the same change in one transaction on the
// same file: the product looked up by its code, its twelve fields written, committed.
void BM_ModifyAndSave(benchmark::State& state, bool bySearch)
{
    Scratch scratch;
    std::vector<double> screenMs, bareSaves;
    std::int64_t rssFirst = 0, rssLast = 0;
    qint64 walScreen = 0, walBare = 0;
    const QString product = bySearch ? code(int(data().goods / 2)) : code(2);
    for (auto _ : state) {
        settle();
        screenMs.clear();
        {
            // On a server the saves go to the run's own books there (a copy already).
            auto store = data().server.isEmpty() ? db::Store::open(scratch.dir) : db::Store::openServer(data().server);
            GoodsScreen s(*store);
            if (bySearch)
                s.search(QStringLiteral("产品编号"), QStringLiteral("="), product);
            else
                s.click("nextButton");
            if (s.box("产品编号")->text() != product) {
                state.SkipWithError("the product to save is not on show");
                return;
            }
            for (int i = 0; i < gSaves; ++i) {
                settle();
                gBoxes.clear();
                const auto t0 = Clock::now();
                s.click("cmodify");
                s.box("商品说明")->setText(QStringLiteral("原厂配套，第%1次修改").arg(i));
                s.click("csave");
                s.paint();
                screenMs.push_back(ms(Clock::now() - t0));
                if (gBoxes.size() != 3 || gBoxes.back().text != QStringLiteral("数据修改完毕")) {
                    state.SkipWithError("a save did not end with 数据修改完毕");
                    return;
                }
                if (i == std::min(99, gSaves - 1))
                    rssFirst = bench::residentKiB();
            }
            rssLast = bench::residentKiB();
            walScreen = walBytes(scratch.dir);
        }
        auto conn = bareConnection(scratch.dir, true, data().collator);
        conn->exec("PRAGMA wal_checkpoint(TRUNCATE)"); // both sides start from an empty log
        bare::Statement begin(*conn, QStringLiteral("BEGIN IMMEDIATE"));
        bare::Statement commit(*conn, QStringLiteral("COMMIT"));
        bare::Statement find(*conn, QStringLiteral("SELECT rowid FROM tabspinfo WHERE \"_key_产品编号\" = ?1 AND \"产品编号\" = ?2"));
        const db::TableDef& t = db::schema::table(db::tables::spinfo);
        QStringList sets;
        for (size_t f = 1; f < t.fields.size(); ++f)
            sets << QStringLiteral("%1 = ?%2").arg(bare::name(t.fields[f].name)).arg(f);
        bare::Statement update(*conn, QStringLiteral("UPDATE tabspinfo SET %1 WHERE rowid = ?%2").arg(sets.join(u','))
                                          .arg(t.fields.size()));
        // The other twelve fields as the screen writes them: what its boxes hold.
        const auto row = data().store->findFirst(db::tables::spinfo, db::Condition::exact("产品编号", product));
        std::vector<std::string> texts;
        for (size_t f = 1; f < t.fields.size(); ++f)
            texts.push_back(t.fields[f].kind == db::Kind::Text ? row->text(t.fields[f].name).toStdString() : std::string());
        const QByteArray key = data().collator.sortKey(product);
        const std::string codeText = product.toStdString();
        bareSaves.clear();
        for (int i = 0; i < gSaves; ++i) {
            const auto t0 = Clock::now();
            const std::string description = QStringLiteral("原厂配套，第%1次修改").arg(i).toStdString();
            begin.step();
            begin.reset();
            find.bindBlob(1, std::string_view(key.constData(), size_t(key.size())));
            find.bind(2, std::string_view(codeText));
            find.step();
            const std::int64_t rowid = find.integer(0);
            find.reset();
            for (size_t f = 1; f < t.fields.size(); ++f) {
                const db::FieldDef& fd = t.fields[f];
                if (fd.name == std::string_view("商品说明"))
                    update.bind(int(f), std::string_view(description));
                else if (fd.kind == db::Kind::Number)
                    update.bind(int(f), std::int64_t(row->number(fd.name).cents()));
                else
                    update.bind(int(f), std::string_view(texts[f - 1]));
            }
            update.bind(int(t.fields.size()), rowid);
            update.step();
            update.reset();
            commit.step();
            commit.reset();
            bareSaves.push_back(ms(Clock::now() - t0));
        }
        walBare = walBytes(scratch.dir);
    }
    const size_t k = std::min<size_t>(100, screenMs.size());
    auto firstOf = [&](const std::vector<double>& v) { return std::vector<double>(v.begin(), v.begin() + long(k)); };
    auto lastOf = [&](const std::vector<double>& v) { return std::vector<double>(v.end() - long(k), v.end()); };
    const Spread sf = spread(firstOf(screenMs)), sl = spread(lastOf(screenMs));
    const Spread bf = spread(firstOf(bareSaves)), bl = spread(lastOf(bareSaves));
    state.counters["first_median_ms"] = sf.median;
    state.counters["first_max_ms"] = sf.max;
    state.counters["last_median_ms"] = sl.median;
    state.counters["last_max_ms"] = sl.max;
    state.counters["rss_growth_kib"] = double(rssLast - rssFirst);
    state.counters["wal_kib"] = double(walScreen / 1024);
    const std::string how = bySearch ? "found by a search" : "reached by 下一个";
    auto mb = [](qint64 bytes) {
        char b[32];
        std::snprintf(b, sizeof b, "%.1f MB", double(bytes) / (1024 * 1024));
        return std::string(b);
    };
    record(state, {"modify and save one product " + how + ", saves 1–" + std::to_string(k), sf.median, bf.median, 1,
                   "median; mean " + bench::formatMs(sf.mean) + ", slowest " + bench::formatMs(sf.max) + "; bare mean " + bench::formatMs(bf.mean) +
                       ", slowest " + bench::formatMs(bf.max)});
    record(state, {"modify and save one product " + how + ", saves " + std::to_string(screenMs.size() - k + 1) + "–" +
                       std::to_string(screenMs.size()),
                   sl.median, bl.median, 1,
                   "median; mean " + bench::formatMs(sl.mean) + ", slowest " + bench::formatMs(sl.max) + "; bare mean " + bench::formatMs(bl.mean) +
                       ", slowest " + bench::formatMs(bl.max) + "; log after the saves " + mb(walScreen) + " (bare " + mb(walBare) +
                       "); resident memory " + std::to_string(rssLast - rssFirst) + " KiB from save 100 to the last"});
}

// For reference: drawing the open screen again with nothing changed, the part of every path above
// that is the toolkit's alone.
void BM_DrawOnly(benchmark::State& state)
{
    Data& d = data();
    GoodsScreen s(*d.store);
    s.paint();
    Clock::duration spent{};
    for (auto _ : state) {
        settle();
        const auto t0 = Clock::now();
        s.paint();
        spent += Clock::now() - t0;
    }
    record(state, {"for reference: the window drawn again, nothing changed", ms(spent) / double(state.iterations()), -1, -1,
                   "part of every path that draws the window"});
}

// Closing: "退出" clicked and the screen gone. Nothing is read.
void BM_Close(benchmark::State& state)
{
    Data& d = data();
    Clock::duration spent{};
    for (auto _ : state) {
        settle();
        state.PauseTiming();
        auto s = std::make_unique<GoodsScreen>(*d.store);
        s->paint();
        QPointer<form::SpManage> w = s->widget();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        s->click("cexit");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spent += Clock::now() - t0;
        if (w)
            state.SkipWithError("the screen is still there after 退出");
    }
    record(state, {"退出, to the screen gone", ms(spent) / double(state.iterations()), -1, -1, "reads nothing"});
}

// The grid's model opened over the goods table, then its last screenful read cell by cell as a
// grid paints it. Bare: the row count and the last screenful.
void BM_GridModelOpenAndLastRows(benchmark::State& state)
{
    Data& d = data();
    Clock::duration spent{};
    for (auto _ : state) {
        settle();
        const auto t0 = Clock::now();
        widgets::LazyTableModel model;
        model.showTable(*d.store, db::tables::spinfo);
        const int n = model.rowCount();
        std::size_t sum = 0;
        for (int r = std::max(0, n - kScreenful); r < n; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                sum += std::size_t(model.data(model.index(r, c)).toString().size());
        benchmark::DoNotOptimize(sum);
        spent += Clock::now() - t0;
    }
    bare::Statement count(*d.bare, QStringLiteral("SELECT count(*) FROM tabspinfo"));
    bare::Statement tail(*d.bare, QStringLiteral("SELECT %1 FROM tabspinfo ORDER BY rowid DESC LIMIT %2").arg(columns()).arg(kScreenful));
    std::uint64_t sum = 0;
    const double b = bareMs([&] {
        sum += std::uint64_t(countOf(count));
        readAll(tail, sum);
    });
    benchmark::DoNotOptimize(sum);
    record(state, {"list model alone: opened over the goods, last rows read", ms(spent) / double(state.iterations()), b, d.goods, ""});
}

// The screen opened, switched to its list page, scrolled to the end and drawn, in one go.
void BM_OpenListToEnd(benchmark::State& state)
{
    Data& d = data();
    Clock::duration spent{};
    for (auto _ : state) {
        settle();
        const auto t0 = Clock::now();
        {
            GoodsScreen s(*d.store);
            s.tab(1);
            s.grid()->scrollToBottom();
            s.paint();
            spent += Clock::now() - t0;
        }
    }
    bare::Statement first(*d.bare, QStringLiteral("SELECT %1 FROM tabspinfo ORDER BY \"_key_产品编号\", rowid LIMIT 1").arg(columns()));
    bare::Statement count(*d.bare, QStringLiteral("SELECT count(*) FROM tabspinfo"));
    bare::Statement tail(*d.bare, QStringLiteral("SELECT %1 FROM tabspinfo ORDER BY rowid DESC LIMIT %2").arg(columns()).arg(kScreenful));
    std::uint64_t sum = 0;
    const double b = bareMs([&] {
        readAll(first, sum);
        sum += std::uint64_t(countOf(count));
        readAll(tail, sum);
    });
    benchmark::DoNotOptimize(sum);
    record(state, {"open, list page, scroll to the end, drawn", ms(spent) / double(state.iterations()), b, d.goods, ""});
}

void registerAll()
{
    auto ms = [](benchmark::internal::Benchmark* b) { return b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    ms(benchmark::RegisterBenchmark("Open", BM_Open));
    for (const SearchCase& k : searchCases())
        ms(benchmark::RegisterBenchmark(("Search " + k.path).c_str(), [k](benchmark::State& s) { BM_Search(s, k); }));
    ms(benchmark::RegisterBenchmark("NavigationStep", BM_NavigationStep));
    ms(benchmark::RegisterBenchmark("ListPage", BM_ListPage));
    ms(benchmark::RegisterBenchmark("ListScrollToEnd", BM_ListScrollToEnd));
    ms(benchmark::RegisterBenchmark("ListScrollThrough", BM_ListScrollThrough))->Iterations(1);
    ms(benchmark::RegisterBenchmark("ModifyAndSave/found by a search", [](benchmark::State& s) { BM_ModifyAndSave(s, true); }))
        ->Iterations(1);
    ms(benchmark::RegisterBenchmark("ModifyAndSave/reached by a step", [](benchmark::State& s) { BM_ModifyAndSave(s, false); }))
        ->Iterations(1);
    ms(benchmark::RegisterBenchmark("Close", BM_Close));
    ms(benchmark::RegisterBenchmark("DrawOnly", BM_DrawOnly));
    ms(benchmark::RegisterBenchmark("GridModelOpenAndLastRows", BM_GridModelOpenAndLastRows));
    ms(benchmark::RegisterBenchmark("OpenListToEnd", BM_OpenListToEnd));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Our own flags are taken out before the benchmark library reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0) {
            const std::string v = argv[i] + 7;
            if (v != "full" && v != "smoke") {
                std::fprintf(stderr, "--data must be full or smoke\n");
                return 2;
            }
            gFull = v == "full";
        } else if (std::strncmp(argv[i], "--cache=", 8) == 0) {
            gCache = QString::fromLocal8Bit(argv[i] + 8);
        } else if (std::strncmp(argv[i], "--saves=", 8) == 0) {
            gSaves = std::max(1, std::atoi(argv[i] + 8));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    removeStaleScratch();
    try {
        data();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data failed: %s\n", e.what());
        return 1;
    }
    answerYes();
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    msgbox::clearHook();
    printSummary();
    return 0;
}
