// The enquiry screens over a decade of data (100,000 stock rows; 1,000,000 lines in each of the
// four registers), timed along their users' paths through the real widgets: each screen opened, a
// search of each kind it offers, a date range, the four navigation buttons in stored order, in
// ticket-number order and through a result set, the list page opened and scrolled to its end, and
// a result set of a million lines held while the log is reset. Each path is measured beside the
// fastest bare SQLite statement that reads the same rows on the same file in the same run; the
// counter "ratio" is the screen's time over the bare one. A summary table follows the run.
//
//     bench_enquiries [--data=full|smoke] [--cache=DIR] [--quick] [benchmark flags]
//
// full: the data set generated once under build/bench-data (every register a million lines);
// smoke: its 1% set (10,000 lines a register), which is also the small end of the steps' flatness.
// --quick: each path timed once (a few dozen steps), only to show that every path still works.

#include "bench/throwaway_server.h"
#include "bench/ratio_report.h"
#include "bench/bare.h"
#include "bench/datagen.h"
#include "bench/memory.h"
#include "database/collation.h"
#include "database/resultset.h"
#include "database/store.h"
#include "form/chukuquery.h"
#include "form/ckthquery.h"
#include "form/columntest.h"
#include "form/kcpandian.h"
#include "form/kcquery.h"
#include "form/rkthquery.h"
#include "form/rukuquery.h"
#include "widgets/dateedit.h"
#include "widgets/grid.h"
#include "widgets/msgbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <signal.h>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace bare = bench::bare;
using P = form::RegisterQueryProfile;

constexpr unsigned kSeed = 20240601;
constexpr int kScreenful = 30; // rows a list page shows, and more

QString gCache = QStringLiteral(ARDENVO_BENCH_DATA);
bool gFull = true;
// A run that only shows the paths still work: each timed once or a few times.
bool gQuick = false;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Every register a million lines: the return registers as large as the others.
bench::Sizes sizes()
{
    bench::Sizes s = bench::Sizes::full();
    s.returnLines = s.stockInLines;
    return gFull ? s : s.scaled(0.01);
}

// ---- the statements the store runs during a search, on every connection (the search's own, and
// the one its rows are gathered on in the background) ----

struct StatementStats {
    int statements = 0;   // searches, not transaction control
    qint64 vmSteps = 0;
    qint64 fullScanSteps = 0;
    int sorts = 0;
};

std::mutex gTraceMutex;
StatementStats gTrace;
bool gTracing = false;

int onTrace(unsigned type, void*, void* p, void*)
{
    if (type != SQLITE_TRACE_PROFILE)
        return 0;
    auto* st = static_cast<sqlite3_stmt*>(p);
    const int vm = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
    const int scan = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    const int sorts = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_SORT, 1);
    const QString sql = QString::fromUtf8(sqlite3_sql(st)).trimmed().toUpper();
    if (sql.startsWith(QLatin1String("BEGIN")) || sql.startsWith(QLatin1String("COMMIT")) || sql.startsWith(QLatin1String("ROLLBACK"))
        || sql.startsWith(QLatin1String("PRAGMA")) || sql.startsWith(QLatin1String("CREATE")))
        return 0;
    std::lock_guard lock(gTraceMutex);
    if (!gTracing)
        return 0;
    ++gTrace.statements;
    gTrace.vmSteps += vm;
    gTrace.fullScanSteps += scan;
    gTrace.sorts += sorts;
    return 0;
}

int watch(sqlite3* db, char**, const void*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, onTrace, nullptr);
    return SQLITE_OK;
}

void traceFrom(bool on)
{
    std::lock_guard lock(gTraceMutex);
    gTrace = {};
    gTracing = on;
}

StatementStats traced()
{
    std::lock_guard lock(gTraceMutex);
    return gTrace;
}

// ---- the data ----

int strokeCompare(void* user, int na, const void* a, int nb, const void* b)
{
    return static_cast<const db::Collator*>(user)->compare(std::string_view(static_cast<const char*>(a), size_t(na)),
                                                            std::string_view(static_cast<const char*>(b), size_t(nb)));
}

std::unique_ptr<bare::Connection> bareConnection(const QString& dir, bool writable, const db::Collator& c)
{
    auto conn = std::make_unique<bare::Connection>(QDir(dir).filePath(db::schema::fileName(db::Container::Parts)), writable);
    sqlite3_create_collation_v2(conn->handle(), "stroke", SQLITE_UTF8, const_cast<db::Collator*>(&c), strokeCompare, nullptr);
    if (writable)
        conn->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    return conn;
}

struct Data {
    QString dir;
    db::Collator collator;
    std::unique_ptr<db::Store> store;
    std::unique_ptr<bare::Connection> bare;
    qint64 lines = 0, stock = 0;
};

Data& data()
{
    static Data* d = [] {
        auto* x = new Data;
        const bench::CachedData c = bench::cachedData(gCache, sizes(), kSeed);
        x->dir = c.dir;
        std::printf("%s the data set %s\n", c.generated ? "Generated" : "Using", qPrintable(c.dir));
        // With ARDENVO_BENCH_SERVER=1 the screens read the same books on a server of the run's
        // own; the bare statements stay the data directory's.
        x->store = bench::booksOnServerAsked() ? db::Store::openServer(bench::booksOnServer(x->dir, gCache)) : db::Store::open(x->dir);
        x->bare = bareConnection(x->dir, false, x->collator);
        x->lines = x->store->count(db::tables::ckdj);
        x->stock = x->store->count(db::tables::kc);
        return x;
    }();
    return *d;
}

// ---- the screens, driven through their widgets ----

std::vector<msgbox::Shown> gBoxes;

class Screen {
public:
    explicit Screen(form::Screen* w) : w_(w)
    {
        w_->show();
        w_->activateWindow();
        QApplication::setActiveWindow(w_);
    }
    ~Screen() { delete w_.data(); }
    form::Screen* widget() const { return w_; }

    template <class T>
    T* child(const char* name) const
    {
        return w_->findChild<T*>(QString::fromUtf8(name));
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    void tab(int i)
    {
        QTabBar* bar = child<QTabWidget>("pages")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    }
    widgets::Grid* grid() const { return child<widgets::Grid>("grid"); }
    QString box(const char* field) const { return child<QWidget>("detailPage")->findChild<QLineEdit*>(QString::fromUtf8(field))->text(); }
    void paint() { benchmark::DoNotOptimize(w_->grab()); }
    void paintList() { benchmark::DoNotOptimize(grid()->viewport()->grab()); }

    // The search controls as the user leaves them before "查询" (not timed).
    void condition(bool on, const QString& column, const QString& op, const QString& text)
    {
        if (auto* c = child<QCheckBox>("conditionCheck"))
            c->setChecked(on);
        if (!on)
            return;
        auto* col = child<QComboBox>("searchColumn");
        col->setCurrentIndex(col->findText(column));
        auto* ops = child<QComboBox>("searchOperator");
        ops->setCurrentIndex(ops->findText(op));
        child<QLineEdit>("searchText")->setText(text);
    }
    void dates(bool on, const QDate& from, const QDate& to)
    {
        auto* c = child<QCheckBox>("dateCheck");
        if (!c)
            return;
        c->setChecked(on);
        if (!on)
            return;
        child<widgets::DateEdit>("startDate")->setDate(from);
        child<widgets::DateEdit>("endDate")->setDate(to);
    }

private:
    QPointer<form::Screen> w_;
};

// What the event loop does between the user's actions: posted events handled, untimed.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The screens by form.
struct Form {
    const char* name;
    const P* profile; // nullptr: kcquery or kcpandian
    form::Screen* make() const
    {
        db::Store& s = *data().store;
        if (profile)
            return new form::RegisterQuery(s, nullptr, *profile);
        if (std::strcmp(name, "kcquery") == 0)
            return new form::KcQuery(s, nullptr);
        return new form::KcPandian(s, nullptr);
    }
    std::string_view table() const { return profile ? profile->table : db::tables::kc; }
};

const Form kForms[] = {{"kcquery", nullptr},
                       {"kcpandian", nullptr},
                       {"rukuquery", &form::rukuquery::profile()},
                       {"chukuquery", &form::chukuquery::profile()},
                       {"ckthquery", &form::ckthquery::profile()},
                       {"rkthquery", &form::rkthquery::profile()}};

const Form& formNamed(const char* name)
{
    for (const Form& f : kForms)
        if (std::strcmp(f.name, name) == 0)
            return f;
    std::abort();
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

qint64 readAll(bare::Statement& st, const db::TableDef& t, std::uint64_t& sum)
{
    qint64 n = 0;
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

// Milliseconds per run of f, run until 200 ms have passed (at least 3 runs, at most 100,000).
double bareMs(const std::function<void()>& f)
{
    f();
    Clock::duration spent{};
    int n = 0;
    const int least = gQuick ? 1 : 3;
    const auto enough = gQuick ? std::chrono::milliseconds(0) : std::chrono::milliseconds(200);
    while (n < least || (spent < enough && n < 100000)) {
        const auto t0 = Clock::now();
        f();
        spent += Clock::now() - t0;
        ++n;
    }
    return ms(spent) / n;
}

QString q(std::string_view name) { return bare::name(name); }
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QString q(const QString& name) { return bare::name(name.toStdString()); }

// The fastest of the statements that read the same rows: each is timed, the quickest counts.
struct Fastest {
    double ms = -1;
    qint64 rows = 0;
    QString sql;
};

Fastest fastest(const QStringList& candidates, const std::vector<Bind>& binds, const db::TableDef& t, bool counting)
{
    Fastest best;
    for (const QString& sql : candidates) {
        std::unique_ptr<bare::Statement> st;
        try {
            st = std::make_unique<bare::Statement>(*data().bare, sql);
        } catch (const std::exception&) {
            continue; // a hint the planner cannot follow
        }
        bindAll(*st, binds);
        qint64 rows = 0;
        std::uint64_t sum = 0;
        const double t0 = bareMs([&] { rows = counting ? countOf(*st) : readAll(*st, t, sum); });
        benchmark::DoNotOptimize(sum);
        if (best.ms < 0 || t0 < best.ms)
            best = {t0, rows, sql};
    }
    return best;
}

// ---- the summary ----

struct Line {
    std::string screen;
    std::string path;
    double screenMs = 0;
    double bareMs = -1; // none: the path reads nothing
    qint64 rows = -1;
    std::string note;
    long iterations = 0;
};
std::vector<std::vector<Line>> gSummary;

void record(benchmark::State& state, Line line)
{
    line.iterations = long(state.iterations());
    state.counters["screen_ms"] = line.screenMs;
    if (line.bareMs > 0) {
        state.counters["bare_ms"] = line.bareMs;
        state.counters["ratio"] = line.screenMs / line.bareMs;
    }
    if (line.rows >= 0)
        state.counters["rows"] = double(line.rows);
    auto same = std::find_if(gSummary.begin(), gSummary.end(),
                             [&](const auto& runs) { return runs.front().screen == line.screen && runs.front().path == line.path; });
    if (same != gSummary.end())
        same->push_back(std::move(line));
    else
        gSummary.push_back({std::move(line)});
}

void printSummary()
{
    std::printf("\nThe enquiry screens over %lld stock rows and %lld lines a register (screen path beside the\n"
                "fastest bare statements for the same rows; target < 100 ms to the first rows; the median of\n"
                "the runs of each, with the notes of that run):\n\n",
                static_cast<long long>(data().stock), static_cast<long long>(data().lines));
    std::printf("| screen | path | rows | screen | bare | ratio | < 100 ms | note |\n|---|---|---:|---:|---:|---:|---|---|\n");
    for (auto runs : gSummary) {
        long most = 0;
        for (const Line& l : runs)
            most = std::max(most, l.iterations);
        runs.erase(std::remove_if(runs.begin(), runs.end(), [&](const Line& l) { return l.iterations < most; }), runs.end());
        std::sort(runs.begin(), runs.end(), [](const Line& a, const Line& b) { return a.screenMs < b.screenMs; });
        const Line& l = runs[runs.size() / 2];
        char ratio[32] = "–";
        if (l.bareMs > 0)
            std::snprintf(ratio, sizeof ratio, "%.1f", l.screenMs / l.bareMs);
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", l.screen.c_str(), l.path.c_str(),
                    l.rows >= 0 ? std::to_string(l.rows).c_str() : "", bench::formatMs(l.screenMs).c_str(), bench::formatMs(l.bareMs).c_str(), ratio,
                    l.screenMs < 100 ? "met" : "NOT met", l.note.c_str());
    }
    std::fflush(stdout);
}

// ---- the paths ----

const db::TableDef& tableOf(const Form& f) { return db::schema::table(f.table()); }

// The order a screen's list and result come in, as the bare statements write it.
QString orderOf(const Form& f)
{
    if (!f.profile)
        return f.name == std::string_view("kcpandian") ? QStringLiteral("%1, rowid").arg(q(db::schema::sortKeyColumn("产品编号")))
                                                        : QStringLiteral("rowid");
    return f.profile->sortedByTicket ? QStringLiteral("%1, rowid").arg(q(db::schema::sortKeyColumn(f.profile->ticketField)))
                                     : QStringLiteral("rowid");
}

// Opening: the screen built, shown and drawn with its first row (stock-taking: its list's first
// rows). Bare: the first row in stored order and the count of the list page (stock-taking: the
// first screenful in code order and the count).
void BM_Open(benchmark::State& state, const Form& f)
{
    Data& d = data();
    Clock::duration spent{};
    const std::int64_t before = bench::residentKiB();
    std::int64_t opened = 0;
    for (auto _ : state) {
        settle();
        const auto t0 = Clock::now();
        auto s = std::make_unique<Screen>(f.make());
        s->paint();
        spent += Clock::now() - t0;
        opened = std::max(opened, bench::residentKiB() - before);
    }
    const db::TableDef& t = tableOf(f);
    const bool list = f.name == std::string_view("kcpandian");
    bare::Statement first(*d.bare, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT %4")
                                       .arg(bare::columns(t), q(t.name), orderOf(f)).arg(list ? kScreenful : 1));
    bare::Statement count(*d.bare, QStringLiteral("SELECT count(*) FROM %1").arg(q(t.name)));
    std::uint64_t sum = 0;
    qint64 rows = 0;
    const double b = bareMs([&] {
        readAll(first, t, sum);
        rows = countOf(count);
    });
    benchmark::DoNotOptimize(sum);
    record(state, {f.name, "open, to the first row drawn", ms(spent) / double(state.iterations()), b, rows,
                   "resident memory +" + std::to_string(opened / 1024) + " MB"});
}

// One search and the bare statements that find the same rows: alternatives of the condition (a
// range on an index, the value dictionary, a walk) and of the order's index; the fastest counts.
struct SearchCase {
    const Form* form;
    std::string path;
    bool byCondition = true;
    QString column, op, text;
    bool byDate = false;
    QDate from, to;
    QStringList wheres; // bare conditions, each alone finding the rows
    std::vector<Bind> binds;
    bool big = false;   // a set of more than a screenful, gathered in the background
    // Further ways to write the screen's order (ticket numbers, of digits, letters and hyphens,
    // sort by their bytes as they sort by their keys: the field's plain index gives that order).
    QStringList orders = {};
};

db::Condition conditionOf(const SearchCase& k)
{
    const P* p = k.form->profile;
    const db::TableDef& t = tableOf(*k.form);
    db::Condition where;
    if (k.byCondition)
        where = form::columnTest(p ? p->rules : form::ColumnRules::Prefix, t.field(k.column.toStdString()).name, k.op, k.text);
    if (k.byDate)
        where = where && db::Condition::dateBetween(p->dateField, k.from, k.to);
    return where;
}

db::Order orderFor(const SearchCase& k)
{
    const P* p = k.form->profile;
    return p && p->sortedByTicket ? db::Order::by(p->ticketField) : db::Order::stored();
}

// "查询" pressed, the screen drawn with the row it shows, then the list page drawn with the first
// rows found. Then, apart, the store's time to gather the whole set and count it. Bare: the first
// screenful in the screen's order; and the count.
void BM_Search(benchmark::State& state, const SearchCase& k)
{
    Data& d = data();
    auto s = std::make_unique<Screen>(k.form->make());
    Clock::duration toDetail{}, toList{};
    int firstRows = 0;
    for (auto _ : state) {
        settle();
        s->condition(k.byCondition, k.column, k.op, k.text);
        s->dates(k.byDate, k.from, k.to);
        gBoxes.clear();
        const auto t0 = Clock::now();
        s->click("searchButton");
        s->paint();
        const auto t1 = Clock::now();
        s->tab(1);
        s->paintList();
        const auto t2 = Clock::now();
        toDetail += t1 - t0;
        toList += t2 - t0;
        firstRows = s->grid()->model()->rowCount();
        s->tab(0);
    }
    s.reset(); // its result no longer gathered beside the one below
    settle();
    // The whole set, as the store gathers it after the first screenful; and the statements it ran.
    traceFrom(true);
    const auto w0 = Clock::now();
    const db::ResultSet whole = d.store->select(k.form->table(), conditionOf(k), orderFor(k));
    const int found = whole.count();
    // The count may be known before the rows are gathered: the last row read is the whole set.
    const bool done = found == 0 || !whole.rowAt(found - 1).isNull();
    const double wholeMs = ms(Clock::now() - w0);
    const StatementStats st = traced();
    traceFrom(false);

    const db::TableDef& t = tableOf(*k.form);
    QStringList firsts, counts;
    const QStringList orders = QStringList{orderOf(*k.form)} + k.orders;
    for (const QString& w : k.wheres) {
        counts << QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(q(t.name), w);
        for (const QString& order : orders) {
            for (const QString& hint : {QString(), QStringLiteral(" NOT INDEXED"),
                                        k.form->profile && k.form->profile->sortedByTicket
                                            ? QStringLiteral(" INDEXED BY ") + q(db::schema::keyIndexName(t, k.form->profile->ticketField))
                                            : QString()}) {
                const QString sql = QStringLiteral("SELECT %1 FROM %2%3 WHERE %4 ORDER BY %5 LIMIT %6")
                                        .arg(bare::columns(t), q(t.name), hint, w, order)
                                        .arg(kScreenful);
                if (!firsts.contains(sql))
                    firsts << sql;
            }
        }
    }
    const Fastest bareFirst = fastest(firsts, k.binds, t, false);
    const Fastest bareCount = fastest(counts, k.binds, t, true);
    if (bareCount.rows != found || !done)
        state.SkipWithError(("the store found " + std::to_string(found) + " lines, the bare statement " +
                             std::to_string(bareCount.rows))
                                .c_str());
    if (found == 0 ? gBoxes.empty() : !gBoxes.empty())
        state.SkipWithError(("a box was shown where none was due, or none where one was" +
                             (gBoxes.empty() ? QString() : QStringLiteral(": ") + gBoxes.back().text))
                                .toStdString()
                                .c_str());
    const double n = double(state.iterations());
    char note[320];
    std::snprintf(note, sizeof note,
                  "detail page after %s; %d rows on the list at first; whole set gathered and counted in %s (bare count %s); "
                  "%d statements, %lld full-scan steps, %d sorts",
                  bench::formatMs(ms(toDetail) / n).c_str(), firstRows, bench::formatMs(wholeMs).c_str(), bench::formatMs(bareCount.ms).c_str(), st.statements,
                  static_cast<long long>(st.fullScanSteps), st.sorts);
    state.counters["whole_ms"] = wholeMs;
    record(state, {k.form->name, "search " + k.path + ", to the first rows on the list page", ms(toList) / n, bareFirst.ms, found, note});
}

// Waits until a list has stopped growing (the grid takes a gathered set's rows every 40 ms), or
// until it holds as many rows as expected (a copied set grows only once it is whole).
void waitWhole(Screen& s, qint64 expect = -1)
{
    for (int tries = 0; expect >= 0 && tries < 2000 && s.grid()->model()->rowCount() != expect; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        settle();
    }
    for (int tries = 0; tries < 2000; ++tries) {
        settle();
        const int before = s.grid()->model()->rowCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        settle();
        if (s.grid()->model()->rowCount() == before)
            return;
    }
}

// The search of every line: like "%" under the stock-out rules, the letters of the ticket number
// under the stock-in rules.
void searchEveryLine(Screen& s, const P& p)
{
    if (p.rules == form::ColumnRules::Exact)
        s.condition(true, qs(p.ticketField), QStringLiteral("like"), p.table == db::tables::rkdj ? QStringLiteral("rkd") : QStringLiteral("rktd"));
    else
        s.condition(true, QStringLiteral("产品名称"), QStringLiteral("like"), QStringLiteral("%"));
    s.click("searchButton");
}

// The search texts, taken from the data so that each finds what its name says.
QString ticketAt(std::string_view table, qint64 rowid)
{
    const db::TableDef& t = db::schema::table(table);
    bare::Statement st(*data().bare, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(q(t.fields.front().name), q(t.name)));
    st.bind(1, std::int64_t(rowid));
    st.step();
    return QString::fromUtf8(st.text(0).data(), qsizetype(st.text(0).size()));
}

QString codeAt(std::string_view table, qint64 rowid)
{
    bare::Statement st(*data().bare, QStringLiteral("SELECT \"产品编号\" FROM %1 WHERE rowid = ?").arg(q(table)));
    st.bind(1, std::int64_t(rowid));
    st.step();
    return QString::fromUtf8(st.text(0).data(), qsizetype(st.text(0).size()));
}

const std::string kTop = "\xF4\x8F\xBF\xBF"; // sorts after every character

std::vector<SearchCase> searchCases()
{
    std::vector<SearchCase> out;
    const db::Collator& c = data().collator;
    const QString pad40(40, u' ');
    auto dict = [](const db::TableDef& t, std::string_view field, const QString& test) {
        return QStringLiteral("%1 IN (SELECT id FROM %2 WHERE field = %3 AND %4)")
            .arg(q(db::schema::valueIdColumn(field)), q(db::schema::dictionaryTable(t)))
            .arg(t.indexOf(field))
            .arg(test);
    };
    // The stock query: the stock table in stored order, prefix rules.
    {
        const Form* f = &formNamed("kcquery");
        const QString code = codeAt(db::tables::kc, data().stock / 2);
        const QString key = q(db::schema::sortKeyColumn("产品编号"));
        const QChar top(0xFFFF);
        out.push_back({f, "\"=\" 产品编号, a whole code", true, "产品编号", "=", code, false, {}, {},
                       {QStringLiteral("%1 >= ?1 AND %1 < ?2 AND substr(\"产品编号\", 1, ?3) = ?4").arg(key)},
                       {c.sortKey(code), c.sortKey(code + top), std::int64_t(code.size()), code.toStdString()}});
        out.push_back({f, "\"=\" 零件号, a prefix (05)", true, "零件号", "=", "05", false, {}, {},
                       {QStringLiteral("substr(\"零件号\", 1, 2) = ?1"), QStringLiteral("\"零件号\" GLOB '05*'")}, {std::string("05")}});
        const QString after = gFull ? QStringLiteral("SP09") : QStringLiteral("SP001");
        out.push_back({f, "\">\" 产品编号 " + after.toStdString(), true, "产品编号", ">", after, false, {}, {},
                       {QStringLiteral("%1 > ?1").arg(key)}, {c.sortKey(after + top)}, true});
        out.push_back({f, "\"<\" 产品名称 后 (stroke order)", true, "产品名称", "<", QStringLiteral("后"), false, {}, {},
                       {QStringLiteral("substr(\"产品名称\" || ?2, 1, 1) < ?1 COLLATE stroke")}, {std::string("后"), std::string(" ")}, true});
        out.push_back({f, "like 产品名称 刹车 (containment)", true, "产品名称", "like", QStringLiteral("刹车"), false, {}, {},
                       {QStringLiteral("instr(\"产品名称\", ?1) > 0")}, {std::string("刹车")}, true});
        out.push_back({f, "like 零件号 12%45 (wildcards)", true, "零件号", "like", QStringLiteral("12%45"), false, {}, {},
                       {QStringLiteral("\"零件号\" GLOB ?1")}, {std::string("*12*45*")}, true});
    }
    for (const char* name : {"rukuquery", "chukuquery", "ckthquery", "rkthquery"}) {
        const Form* f = &formNamed(name);
        const P& p = *f->profile;
        const db::TableDef& t = tableOf(*f);
        const bool exact = p.rules == form::ColumnRules::Exact;
        const QString N = q(p.ticketField), D = q(p.dateField);
        const qint64 lines = data().lines;
        const QString ticket = ticketAt(p.table, lines / 2);
        const QString code = codeAt(p.table, lines / 3);
        const QString year = ticket.left(4);
        const std::string tk = ticket.toStdString();
        // "=" on the ticket number, the whole number: that ticket's lines.
        out.push_back({f, "\"=\" ticket number, a whole one", true, qs(p.ticketField), "=", ticket, false, {}, {},
                       {exact ? N + " = ?1" : N + " >= ?1 AND " + N + " < ?2"},
                       exact ? std::vector<Bind>{tk} : std::vector<Bind>{tk, tk + kTop}});
        if (!exact) {
            // "=" with the date part: every line of that day.
            const std::string day = ticket.left(10).toStdString();
            out.push_back({f, "\"=\" ticket number, its date part (a day)", true, qs(p.ticketField), "=", ticket.left(10), false, {}, {},
                           {N + " >= ?1 AND " + N + " < ?2"}, {day, day + kTop}, true});
        }
        // ">" with a date part: that day's tickets and every later one (the stock-in rules), or the
        // later days only (the stock-out rules): half the register.
        {
            const std::string from = year.toStdString() + "-01-01";
            out.push_back({f, "\">\" ticket number " + from + " (half the register)", true, qs(p.ticketField), ">",
                           QString::fromStdString(from), false, {}, {}, {N + " >= ?1"},
                           {exact ? from : from + kTop}, true, exact ? QStringList{N + ", rowid"} : QStringList{}});
        }
        // "<" with the same date part: the earlier half, under either rules.
        {
            const std::string before = year.toStdString() + "-01-01";
            out.push_back({f, "\"<\" ticket number " + before + " (the earlier half)", true, qs(p.ticketField), "<",
                           QString::fromStdString(before), false, {}, {}, {N + " < ?1"}, {before}, true,
                           exact ? QStringList{N + ", rowid"} : QStringList{}});
        }
        // A ticket number no line holds, under like: every ticket number tested, nothing found.
        out.push_back({f, "like ticket number zzz (no line)", true, qs(p.ticketField), "like", QStringLiteral("zzz"), false, {}, {},
                       {QStringLiteral("instr(%1, ?1) > 0").arg(N), 
                        t.hasPlainIndex(p.ticketField)
                            ? QStringLiteral("%1 IN (SELECT value FROM %2 WHERE field = %3 AND instr(value, ?1) > 0)")
                                  .arg(N, q(db::schema::dictionaryTable(t)))
                                  .arg(t.indexOf(p.ticketField))
                            : dict(t, p.ticketField, QStringLiteral("instr(value, ?1) > 0"))},
                       {std::string("zzz")}, false});
        // "=" on a product code: the lines of one product (the stock-in rules), of ten (the stock-out
        // rules, its first six characters).
        {
            const QString text = exact ? code : code.left(6);
            const std::string tx = text.toStdString();
            out.push_back({f, std::string("\"=\" 产品编号 ") + (exact ? "a whole code" : "a prefix of six"), true, "产品编号", "=", text,
                           false, {}, {},
                           {exact ? dict(t, "产品编号", "value = ?1") : dict(t, "产品编号", "value >= ?1 AND value < ?2"),
                            exact ? QStringLiteral("\"产品编号\" = ?1") : QStringLiteral("\"产品编号\" >= ?1 AND \"产品编号\" < ?2")},
                           exact ? std::vector<Bind>{tx} : std::vector<Bind>{tx, tx + kTop}, !exact});
        }
        // "<" on the name in stroke order.
        {
            const std::string k = exact ? "后*" : "后";
            const QString test = QStringLiteral("substr(%1 || ?2, 1, ?3) < ?1 COLLATE stroke");
            out.push_back({f, "\"<\" 产品名称 后 (stroke order)", true, "产品名称", "<", QStringLiteral("后"), false, {}, {},
                           {test.arg(QStringLiteral("\"产品名称\"")), dict(t, "产品名称", test.arg(QStringLiteral("value")))},
                           {k, pad40.toStdString(), std::int64_t(exact ? 2 : 1)}, true});
        }
        // like on the name: containment.
        out.push_back({f, "like 产品名称 刹车 (containment)", true, "产品名称", "like", QStringLiteral("刹车"), false, {}, {},
                       {QStringLiteral("instr(\"产品名称\", ?1) > 0"), dict(t, "产品名称", QStringLiteral("instr(value, ?1) > 0"))},
                       {std::string("刹车")}, true});
        // like on the part number: wildcards (stock-out rules) or a plain substring (stock-in rules).
        if (exact)
            out.push_back({f, "like 零件号 -667 (substring)", true, "零件号", "like", QStringLiteral("-667"), false, {}, {},
                           {QStringLiteral("instr(\"零件号\", ?1) > 0"), dict(t, "零件号", QStringLiteral("instr(value, ?1) > 0"))},
                           {std::string("-667")}, true});
        else
            out.push_back({f, "like 零件号 12%45 (wildcards)", true, "零件号", "like", QStringLiteral("12%45"), false, {}, {},
                           {QStringLiteral("\"零件号\" GLOB ?1"), dict(t, "零件号", QStringLiteral("value GLOB ?1"))},
                           {std::string("*12*45*")}, true});
        // A date range: one month.
        {
            const QDate from(year.toInt(), 3, 1), to(year.toInt(), 3, 31);
            out.push_back({f, "dates only, one month", false, {}, {}, {}, true, from, to, {D + " BETWEEN ?1 AND ?2"},
                           {db::date::toStorage(from).toStdString(), db::date::toStorage(to).toStdString()}, true});
        }
        // Both: a name and a year.
        {
            const QDate from(year.toInt(), 1, 1), to(year.toInt(), 12, 31);
            out.push_back({f, "like 产品名称 刹车 and one year", true, "产品名称", "like", QStringLiteral("刹车"), true, from, to,
                           {QStringLiteral("instr(\"产品名称\", ?1) > 0 AND ") + D + " BETWEEN ?2 AND ?3",
                            dict(t, "产品名称", QStringLiteral("instr(value, ?1) > 0")) + " AND " + D + " BETWEEN ?2 AND ?3"},
                           {std::string("刹车"), db::date::toStorage(from).toStdString(), db::date::toStorage(to).toStdString()}, true});
        }
        // Every line of the register.
        if (exact)
            out.push_back({f, "like ticket number " + QString(p.table == db::tables::rkdj ? "rkd" : "rktd").toStdString() + " (every line)",
                           true, qs(p.ticketField), "like", p.table == db::tables::rkdj ? "rkd" : "rktd", false, {}, {},
                           {N + " GLOB ?1"}, {std::string(p.table == db::tables::rkdj ? "*rkd*" : "*rktd*")}, true,
                           QStringList{N + ", rowid"}});
        else
            out.push_back({f, "like 产品名称 % (every line)", true, "产品名称", "like", "%", false, {}, {}, {QStringLiteral("1")}, {}, true});
    }
    return out;
}

// The four buttons, clicked one after another as a user steps: "下一个" and "上一个" by turns in
// runs of 50 (so that the steps stay in the middle of the selection), and "第一个" and "最后一个"
// apart. Bare: the keyset step the selection takes (a rowid for stored order and for a result
// set, the ticket number's sort key and rowid for ticket order).
enum class StepOrder { Stored, TicketOrCode, Result };

void BM_Steps(benchmark::State& state, const Form& f, StepOrder order)
{
    Data& d = data();
    Screen s(f.make());
    const P* p = f.profile;
    // Reaching the order: a search that finds half the table (ticket order from the middle of the
    // register), or every line (the result), first.
    if (order == StepOrder::TicketOrCode) {
        s.condition(true, p ? qs(p->ticketField) : QStringLiteral("产品编号"), QStringLiteral(">"),
                    p ? ticketAt(p->table, d.lines / 2).left(10) : codeAt(db::tables::kc, d.stock / 2));
        s.click("searchButton");
    } else if (order == StepOrder::Result) {
        searchEveryLine(s, *p);
        waitWhole(s); // 最后一个 on a set still being gathered waits for it: see HeldResult
    }
    settle();
    const QString shownAtStart = s.box(p ? p->ticketField.data() : "产品编号");
    Clock::duration steps{}, firsts{}, lasts{};
    long nSteps = 0, nFirst = 0, nLast = 0;
    long i = 0;
    gBoxes.clear();
    for (auto _ : state) {
        settle();
        const bool forward = (i / 50) % 2 == 0;
        auto t0 = Clock::now();
        s.click(forward ? "nextButton" : "previousButton");
        s.paint();
        steps += Clock::now() - t0;
        ++nSteps;
        if (++i % 100 == 0) {
            // 第一个 and 最后一个, then back to where the steps were.
            t0 = Clock::now();
            s.click("lastButton");
            s.paint();
            lasts += Clock::now() - t0;
            t0 = Clock::now();
            s.click("firstButton");
            s.paint();
            firsts += Clock::now() - t0;
            ++nFirst;
            ++nLast;
        }
    }
    if (!gBoxes.empty())
        state.SkipWithError("a step reached an end of the selection");
    const db::TableDef& t = tableOf(f);
    QString sql;
    std::vector<Bind> binds;
    if (order == StepOrder::TicketOrCode) {
        const std::string_view tag = p ? p->ticketField : "产品编号";
        const QString k = q(db::schema::sortKeyColumn(tag));
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE (%3, rowid) > (?1, ?2) ORDER BY %3, rowid LIMIT 1").arg(bare::columns(t), q(t.name), k);
        binds = {d.collator.sortKey(shownAtStart), std::int64_t(1)};
    } else if (order == StepOrder::Stored) {
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid > ?1 ORDER BY rowid LIMIT 1").arg(bare::columns(t), q(t.name));
        binds = {std::int64_t(d.lines / 2)};
    } else {
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(bare::columns(t), q(t.name));
        binds = {std::int64_t(d.lines / 2)};
    }
    bare::Statement st(*d.bare, sql);
    bindAll(st, binds);
    std::uint64_t sum = 0;
    const double b = bareMs([&] { readAll(st, t, sum); });
    benchmark::DoNotOptimize(sum);
    const char* how = order == StepOrder::Stored ? "in stored order" : order == StepOrder::Result ? "through a result set of every line"
                      : p ? "in ticket-number order" : "in product-code order";
    char note[200];
    std::snprintf(note, sizeof note, "第一个 %s, 最后一个 %s (each drawn)", bench::formatMs(nFirst ? ms(firsts) / double(nFirst) : -1).c_str(),
                  bench::formatMs(nLast ? ms(lasts) / double(nLast) : -1).c_str());
    record(state, {f.name, std::string("a step with 下一个 / 上一个 ") + how + ", to the row drawn", ms(steps) / double(nSteps), b,
                   qint64(t.name == db::tables::kc ? d.stock : d.lines), note});
}

// The list page: its tab clicked, the first rows drawn, then scrolled to the end and drawn. Before
// any search it shows the table itself; after the search of every line, that result (gathered
// whole first). Bare: the count and the last screenful in the list's order.
void BM_ListToEnd(benchmark::State& state, const Form& f, bool afterSearch)
{
    Data& d = data();
    Clock::duration toFirst{}, toEnd{};
    std::int64_t rssBefore = 0, rssAfter = 0;
    const db::TableDef& t = tableOf(f);
    QString where = QStringLiteral("1");
    if (afterSearch && f.name == std::string_view("kcpandian"))
        where = QStringLiteral("\"库存数量\" > 0");
    qint64 bareRows = 0;
    {
        bare::Statement count(*d.bare, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(q(t.name), where));
        bareRows = countOf(count);
    }
    qint64 rows = 0;
    for (auto _ : state) {
        settle();
        Screen s(f.make());
        const bool list = f.name == std::string_view("kcpandian");
        if (afterSearch) {
            if (list)
                s.click("stocktakeButton");
            else
                searchEveryLine(s, *f.profile);
        }
        // The whole list gathered before the scroll: what a user who scrolls finds there.
        waitWhole(s, bareRows);
        rssBefore = bench::residentKiB();
        auto t0 = Clock::now();
        if (!list)
            s.tab(1);
        s.paint();
        toFirst += Clock::now() - t0;
        widgets::Grid* g = s.grid();
        t0 = Clock::now();
        g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
        s.paintList();
        toEnd += Clock::now() - t0;
        rssAfter = bench::residentKiB();
        rows = g->model()->rowCount();
    }
    QString order = orderOf(f);
    QString reversed = order;
    reversed.replace(QStringLiteral(", rowid"), QStringLiteral(" DESC, rowid DESC"));
    if (reversed == QStringLiteral("rowid"))
        reversed = QStringLiteral("rowid DESC");
    if (!afterSearch && f.profile) // the register itself is shown in stored order
        reversed = QStringLiteral("rowid DESC");
    bare::Statement count(*d.bare, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(q(t.name), where));
    bare::Statement tail(*d.bare, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT %5")
                                      .arg(bare::columns(t), q(t.name), where, reversed).arg(kScreenful));
    std::uint64_t sum = 0;
    const double bareEnd = bareMs([&] { readAll(tail, t, sum); });
    const double bareCount = bareMs([&] { bareRows = countOf(count); });
    benchmark::DoNotOptimize(sum);
    if (bareRows != rows)
        state.SkipWithError(("the list holds " + std::to_string(rows) + " rows, the bare count " + std::to_string(bareRows)).c_str());
    const double n = double(state.iterations());
    const bool list = f.name == std::string_view("kcpandian");
    const std::string what = afterSearch ? (list ? "after 盘点" : "after the search of every line") : list ? "as it opens" : "before any search";
    record(state, {f.name, "list page " + what + ", to the first rows drawn", ms(toFirst) / n, bareCount, rows, "bare: the count"});
    record(state, {f.name, "list page " + what + ", scrolled to the end, the last rows drawn", ms(toEnd) / n, bareEnd, rows,
                   "resident memory " + std::to_string((rssAfter - rssBefore) / 1024) + " MB more after the scroll"});
}

qint64 walBytes(const QString& dir)
{
    return QFileInfo(QDir(dir).filePath(db::schema::fileName(db::Container::Parts) + QStringLiteral("-wal"))).size();
}

// A result set of every line of the stock-out register held by its screen, on a copy of the data
// that another connection writes to: the time to the first rows and to the whole set, "最后一个"
// at once and once the set is whole, the resident memory it takes, and whether a checkpoint then
// resets the log (no read is left open to stop it).
void BM_HeldResult(benchmark::State& state)
{
    Data& d = data();
    if (d.store->onServer()) {
        state.SkipWithError("of a data directory's log and its readers");
        return;
    }
    const QString dir = QDir(gCache).filePath(QStringLiteral("scratch-enquiries-%1").arg(QCoreApplication::applicationPid()));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    for (db::Container c : {db::Container::Parts, db::Container::Info}) {
        const QString f = db::schema::fileName(c);
        std::filesystem::copy_file(QDir(d.dir).filePath(f).toStdString(), QDir(dir).filePath(f).toStdString());
    }
    double first = 0, lastAtOnce = 0, lastWhole = 0;
    std::int64_t rssGrowth = 0;
    int busyWhileGathering = -1, busyAfter = -1;
    qint64 walBefore = 0, walAfter = 0;
    for (auto _ : state) {
        auto store = db::Store::open(dir);
        auto writer = bareConnection(dir, true, d.collator);
        {
            Screen s(new form::RegisterQuery(*store, nullptr, form::chukuquery::profile()));
            settle();
            const std::int64_t rss0 = bench::residentKiB();
            s.condition(true, QStringLiteral("产品名称"), QStringLiteral("like"), QStringLiteral("%"));
            auto t0 = Clock::now();
            s.click("searchButton");
            s.tab(1);
            s.paintList();
            first = ms(Clock::now() - t0);
            s.tab(0);
            // While the set is gathered a read is open: a checkpoint that does not wait for it
            // cannot reset the log yet.
            writer->exec("INSERT INTO tabjsfs (\"结算方式\") VALUES ('测试'); DELETE FROM tabjsfs WHERE \"结算方式\" = '测试';");
            sqlite3_busy_timeout(writer->handle(), 0);
            {
                bare::Statement cp(*writer, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                cp.step();
                busyWhileGathering = int(cp.integer(0));
            }
            sqlite3_busy_timeout(writer->handle(), 5000);
            t0 = Clock::now();
            s.click("lastButton"); // the set still being gathered: its last line read ahead
            s.paint();
            lastAtOnce = ms(Clock::now() - t0);
            s.click("firstButton");
            t0 = Clock::now();
            s.click("lastButton");
            s.paint();
            lastWhole = ms(Clock::now() - t0);
            rssGrowth = bench::residentKiB() - rss0;
            // The set is whole and held: 1,000 small writes, then a checkpoint.
            for (int i = 0; i < 1000; ++i)
                writer->exec("INSERT INTO tabjsfs (\"结算方式\") VALUES ('测试'); DELETE FROM tabjsfs WHERE \"结算方式\" = '测试';");
            walBefore = walBytes(dir);
            {
                bare::Statement cp(*writer, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                cp.step();
                busyAfter = int(cp.integer(0));
            }
            walAfter = walBytes(dir);
            if (s.box("出库票号").isEmpty())
                state.SkipWithError("the last line of the result is not on show");
        }
        writer.reset();
        store.reset();
    }
    QDir(dir).removeRecursively();
    if (busyAfter != 0 || walAfter != 0)
        state.SkipWithError("the log could not be reset while the screen held its result");
    state.counters["rss_growth_kib"] = double(rssGrowth);
    char note[320];
    std::snprintf(note, sizeof note,
                  "最后一个 at once (the set still gathered) %s; 最后一个 on the whole set %s; resident memory +%lld MB with the set held; "
                  "checkpoint while gathering: %s, once whole: log %lld KB -> %lld KB",
                  bench::formatMs(lastAtOnce).c_str(), bench::formatMs(lastWhole).c_str(), static_cast<long long>(rssGrowth / 1024),
                  busyWhileGathering ? "busy (a read open)" : "done", static_cast<long long>(walBefore / 1024),
                  static_cast<long long>(walAfter / 1024));
    record(state, {"chukuquery", "a result of every line held: search to the first rows on the list", first, -1, d.lines, note});
}

// Copies left by runs that were killed.
void removeStaleScratch()
{
    QDir root(gCache);
    for (const QString& e : root.entryList({QStringLiteral("scratch-enquiries-*")}, QDir::Dirs)) {
        const qint64 pid = e.section(u'-', 2).toLongLong();
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0)
            QDir(root.filePath(e)).removeRecursively();
    }
}

void registerAll()
{
    auto ms = [](benchmark::internal::Benchmark* b) { return b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    const int runs = gQuick ? 1 : 5, steps = gQuick ? 100 : 400, lists = gQuick ? 1 : 3;
    for (const Form& f : kForms)
        ms(benchmark::RegisterBenchmark((std::string("Open/") + f.name).c_str(), [&f](benchmark::State& s) { BM_Open(s, f); }))->Iterations(runs);
    for (const SearchCase& k : searchCases())
        ms(benchmark::RegisterBenchmark(("Search/" + std::string(k.form->name) + "/" + k.path).c_str(),
                                        [k](benchmark::State& s) { BM_Search(s, k); }))
            ->Iterations(runs);
    for (const char* name : {"kcquery", "rukuquery", "chukuquery", "ckthquery", "rkthquery"}) {
        const Form& f = formNamed(name);
        ms(benchmark::RegisterBenchmark((std::string("Steps/") + name + "/stored").c_str(),
                                        [&f](benchmark::State& s) { BM_Steps(s, f, StepOrder::Stored); }))
            ->Iterations(steps);
        if (!f.profile || f.profile->selection == P::Selection::RegisterInTicketOrder)
            ms(benchmark::RegisterBenchmark((std::string("Steps/") + name + "/key order").c_str(),
                                            [&f](benchmark::State& s) { BM_Steps(s, f, StepOrder::TicketOrCode); }))
                ->Iterations(steps);
        else
            ms(benchmark::RegisterBenchmark((std::string("Steps/") + name + "/result").c_str(),
                                            [&f](benchmark::State& s) { BM_Steps(s, f, StepOrder::Result); }))
                ->Iterations(steps);
    }
    for (const Form& f : kForms) {
        if (f.name != std::string_view("kcquery"))
            ms(benchmark::RegisterBenchmark((std::string("List/") + f.name + "/after search").c_str(),
                                            [&f](benchmark::State& s) { BM_ListToEnd(s, f, true); }))
                ->Iterations(lists);
        ms(benchmark::RegisterBenchmark((std::string("List/") + f.name + "/before search").c_str(),
                                        [&f](benchmark::State& s) { BM_ListToEnd(s, f, false); }))
            ->Iterations(lists);
    }
    ms(benchmark::RegisterBenchmark("HeldResult/chukuquery", BM_HeldResult))->Iterations(1);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (!msg.contains(QStringLiteral("propagateSizeHints")) && !msg.contains(QStringLiteral("raise()")))
            std::fprintf(stderr, "%s\n", qPrintable(msg));
        if (type == QtFatalMsg)
            std::abort();
    });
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
        } else if (std::strcmp(argv[i], "--quick") == 0) {
            gQuick = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(reinterpret_cast<void*>(&watch)));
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
    msgbox::setHook([](const msgbox::Shown& s) {
        gBoxes.push_back(s);
        return true;
    });
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    msgbox::clearHook();
    printSummary();
    return 0;
}
