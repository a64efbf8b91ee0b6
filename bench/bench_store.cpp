// The table store's operations on large data, each beside the bare SQLite statements that do the
// same work on the same file in the same run.
//
// Usage: bench_store [--data=full|smoke] [--cache=DIR] [benchmark flags]
//   full:  a data set with 10,000 lines in each of the stock-in and stock-out registers and one
//          with 1,000,000, so that growth with the data shows;
//   smoke: the small set only, for a quick check that every benchmark runs.
// Generated data directories are kept under the cache folder and found again by the next run.

#include "bench/bare.h"
#include "bench/datagen.h"
#include "bench/memory.h"
#include "bench/ratio_report.h"
#include "bench/statement_log.h"
#include "bench/vocabulary.h"

#include "database/cursor.h"
#include "database/resultset.h"
#include "database/rowstream.h"
#include "database/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <SQLiteCpp/Database.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <signal.h>
#include <unistd.h>

namespace {

using bench::bare::Connection;
using bench::bare::Statement;
using db::Condition;
using db::Fixed2;

// One seed for the run: prepare() passes it to the data generator, and pickKeys() and scratchOf()
// mix it with a constant of their own, so the keys sought and the tickets saved are drawn the same
// way each time.
constexpr unsigned kSeed = 20240601;
// The seek benchmarks go round this list by modulo, so a run of any length keeps moving between
// keys instead of asking for one key again and again.
constexpr int kSampleKeys = 1024;
constexpr int kTicketLines = 20;
constexpr int kPageRows = 128; // a screenful, as a list reads it (one block of its model)
// Searched for in 产品名称: one part among the sixty-four, in every position and grade.
const QString kLikeText = QStringLiteral("火花塞");
// A month of tickets.
const QDate kRangeFrom(2019, 6, 1), kRangeTo(2019, 6, 30);

// The bare connections open this one file, while the store opens the whole directory. The tables
// the bare statements name therefore have to live in the parts container.
QString partsFile(const QString& dir)
{
    return QDir(dir).filePath(db::schema::fileName(db::Container::Parts));
}

// The sort key's column, ready to be put into a statement's text. The literal statements in
// registerAll spell the same columns out, such as "_key_入库票号", so a change in the naming has to
// reach them too.
QString keyColumn(std::string_view field)
{
    return bench::bare::name(db::schema::sortKeyColumn(field).toStdString());
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// A ticket line as the program holds it. Both sides start from these values: the store is given
// the row, and the bare side makes of it what the engine takes (UTF-8 texts, sort keys) as it goes.
struct TicketLine {
    db::Row row;
};

// The lines of a ticket share one ticket number. saveBare relies on it: it makes the number's sort
// key from the first line and uses it for them all.
struct Ticket {
    std::vector<TicketLine> lines;
};

// A private copy of a data set for the writing benchmarks, so that the cached one stays as made.
struct Scratch {
    QString dir;
    std::unique_ptr<db::Store> store;
    std::unique_ptr<Connection> bare;
    std::vector<Ticket> tickets;
    // Both connections are closed before the folder goes. Left to the members' own destruction
    // they would close after this body, when their files had already been removed.
    ~Scratch()
    {
        bare.reset();
        store.reset();
        QDir(dir).removeRecursively();
    }
};

// One size of the data with both ways into it: the store and a bare connection on the same files,
// and the keys the benchmarks look for. The reading benchmarks share these two connections, and
// the ticket saves work on the scratch copy.
struct DataSet {
    std::string name; // "10k", "1M": lines in each of the stock-in and stock-out registers
    bench::Sizes sizes;
    QString dir;
    std::unique_ptr<db::Store> store;
    std::unique_ptr<Connection> bare;
    // The four lists run in parallel: codeKeys[n] is the sort key of codes[n], and ticketKeys[n]
    // that of tickets[n]. seekBare takes both by one index, so nothing may be added to, sorted in
    // or removed from one list alone.
    std::vector<QString> codes, tickets;       // existing keys to seek, in random order
    std::vector<std::string> codeKeys, ticketKeys; // their sort keys
    // Where the step benchmarks start: the middle of the order, so that a run has rows ahead of it
    // before it comes to the end and wraps.
    QString midCode, midTicket;
    QString fourLineTicket; // a ticket of four lines, so that lookups on both sizes return alike
    // Empty until the first ticket save asks for it through scratchOf. The store's save and the
    // bare one then share it, so each adds to what the other has left in the register.
    std::unique_ptr<Scratch> scratch;
    // Asks the store at each call, so it is called outside the timed loops. The walks and the
    // stream also use it as the number of rows they must have seen.
    qint64 rows(std::string_view table) { return store->count(table); }
};

// Held by pointer, so that a DataSet stays at its address while the vector grows. The registered
// benchmarks keep references to these objects, which must live until the last benchmark has run.
std::vector<std::unique_ptr<DataSet>> g_sets;
// Has to be set before removeStaleScratch() and prepare() run: the data sets and the scratch
// copies both lie under it.
QString g_cache;

// ---- preparing the data sets ----

void pickKeys(DataSet& d)
{
    // A sequence of its own, apart from the one the tickets in scratchOf are drawn from, so that
    // changing how many numbers one of them draws leaves the other as it was.
    bench::Random r(kSeed ^ 0x5eed);
    const db::Collator& coll = d.store->collator();
    // The highest rowid stands for the number of lines, which spares a count over the whole
    // register. It serves only as the upper end for picking rows.
    Statement count(*d.bare, QStringLiteral("SELECT max(rowid) FROM tabrkdj"));
    count.step();
    const std::int64_t lines = count.integer(0);
    count.reset();
    // ">=" with LIMIT 1 lands on the next line there is, should the rowid asked for be missing.
    // The rowid must not lie past the last line, since the lambda below reads the row without
    // looking at what step() returned.
    Statement ticketAt(*d.bare, QStringLiteral("SELECT 入库票号 FROM tabrkdj WHERE rowid >= ?1 ORDER BY rowid LIMIT 1"));
    auto ticket = [&](std::int64_t rowid) {
        ticketAt.bind(1, rowid);
        ticketAt.step();
        // The text is copied into a QString before the reset: SQLite's column memory is valid only
        // until the statement is stepped or reset.
        QString t = QString::fromUtf8(ticketAt.text(0).data(), qsizetype(ticketAt.text(0).size()));
        ticketAt.reset();
        return t;
    };
    // Each turn adds one entry to each of the four lists, which keeps their indexes in step.
    // Tickets are drawn by line and not by number, so a ticket of many lines comes up more often
    // than a short one.
    for (int i = 0; i < kSampleKeys; ++i) {
        // The number is padded with zeros to five digits, as the product codes are written: 37
        // becomes SP00037.
        d.codes.push_back(QStringLiteral("SP%1").arg(r.between(1, d.sizes.products), 5, 10, QLatin1Char('0')));
        d.tickets.push_back(ticket(1 + r.below(int(lines))));
        // The sort keys are made here, before any timing. The bare seek is thus timed with its key
        // ready, while the store's seek is given the plain text and does whatever work it needs
        // inside the loop.
        d.codeKeys.push_back(coll.sortKey(d.codes.back()).toStdString());
        d.ticketKeys.push_back(coll.sortKey(d.tickets.back()).toStdString());
    }
    d.midCode = QStringLiteral("SP%1").arg(d.sizes.products / 2, 5, 10, QLatin1Char('0'));
    d.midTicket = ticket(lines / 2);
    // Any ticket of exactly four lines will do, hence the LIMIT without an order. It is looked for
    // on each data set, since the number found in one need not exist in the other.
    Statement four(*d.bare, QStringLiteral("SELECT 入库票号 FROM tabrkdj GROUP BY 入库票号 HAVING count(*) = 4 LIMIT 1"));
    if (four.step())
        d.fourLineTicket = QString::fromUtf8(four.text(0).data(), qsizetype(four.text(0).size()));
}

// Finds or generates the data set, opens the store and the bare connection on it and picks the
// keys to look for. The reference returned is good until g_sets is cleared at the end of main.
DataSet& prepare(const std::string& name, const bench::Sizes& sizes)
{
    auto d = std::make_unique<DataSet>();
    d->name = name;
    d->sizes = sizes;
    const bench::CachedData c = bench::cachedData(g_cache, sizes, kSeed);
    d->dir = c.dir;
    if (c.generated)
        std::printf("Generated the %s data set (%s) in %.1f s: %s\n", name.c_str(), qPrintable(sizes.key()), c.seconds,
                    qPrintable(c.dir));
    else
        std::printf("Using the %s data set found in %s\n", name.c_str(), qPrintable(c.dir));
    // Standard output may be buffered when it goes to a file or a pipe. The flush brings the
    // message out before the opening and key picking that follow.
    std::fflush(stdout);
    d->store = db::Store::open(d->dir);
    d->bare = std::make_unique<Connection>(partsFile(d->dir), false);
    pickKeys(*d);
    // The pointer is moved from here, so d is null afterwards and the return has to go through the
    // vector.
    g_sets.push_back(std::move(d));
    return *g_sets.back();
}

// Stale scratch copies of runs that were killed.
void removeStaleScratch()
{
    QDir root(g_cache);
    for (const QString& e : root.entryList({QStringLiteral("scratch-*")}, QDir::Dirs)) {
        // Eight is the length of "scratch-": the folder scratch-4711 gives process 4711. A name
        // without a number after the dash gives 0, and the test below leaves such a folder alone.
        const qint64 pid = e.mid(8).toLongLong();
        // Signal 0 delivers nothing; the call only tells whether a process of that number can be
        // signalled. The check for a positive number matters, because kill() takes 0 and negative
        // numbers as whole groups of processes.
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0)
            QDir(root.filePath(e)).removeRecursively();
    }
}

// Makes the writable copy on first use and hands back the same one after that. Both save
// benchmarks call it before their timed loop, so copying the files and making up the tickets is
// not part of any figure.
Scratch& scratchOf(DataSet& d)
{
    if (d.scratch)
        return *d.scratch;
    auto s = std::make_unique<Scratch>();
    // The process number in the folder's name is what removeStaleScratch reads back in a later
    // run, and what main uses to remove the whole folder at the end. Below it each data set has a
    // folder of its own.
    s->dir = QDir(g_cache).filePath(QStringLiteral("scratch-%1/%2").arg(QCoreApplication::applicationPid()).arg(QString::fromStdString(d.name)));
    // A killed run may have had the same process number and left files here. copy_file does not
    // overwrite by default but throws when the target exists, so the folder has to be empty first.
    QDir(s->dir).removeRecursively();
    QDir().mkpath(s->dir);
    for (db::Container c : {db::Container::Parts, db::Container::Info}) {
        const QString f = db::schema::fileName(c);
        std::filesystem::copy_file(QDir(d.dir).filePath(f).toStdString(), QDir(s->dir).filePath(f).toStdString());
    }
    s->store = db::Store::open(s->dir);
    s->bare = std::make_unique<Connection>(partsFile(s->dir), true);
    // The settings the store writes under, so that both sides pay for the same durability.
    s->bare->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON;");

    // Tickets of twenty lines of products that are in stock, numbered after the generated ones.
    const db::TableDef& t = db::schema::table(db::tables::rkdj);
    bench::Random r(kSeed ^ 0x7ac);
    // Codes are drawn from 1 up to this number, so it must not pass the products or the stock
    // rows: with 500 products and 400 stock rows it is 400. The 1 keeps the range valid when a
    // tiny data set rounds one of them down to nothing.
    const int stocked = std::max(1, std::min(d.sizes.stockRows, d.sizes.products));
    // Enough different tickets that one save seldom repeats the last one's products. Fifty go to a
    // day: k from 0 to 49 falls on the first day after the generated data, 50 on the second, and
    // 255 on the sixth.
    for (int k = 0; k < 256; ++k) {
        Ticket tk;
        // The running part k + 1 goes on across the days instead of starting again, so no two of
        // the 256 tickets share a number.
        const QString number = bench::ticketNumber(bench::lastTicketDate().addDays(1 + k / 50), QStringLiteral("rkd"), k + 1);
        for (int i = 0; i < kTicketLines; ++i) {
            const QString code = QStringLiteral("SP%1").arg(r.between(1, stocked), 5, 10, QLatin1Char('0'));
            auto p = s->store->findFirst(db::tables::spinfo, Condition::exact("产品编号", code));
            TicketLine l;
            l.row = db::Row(t);
            l.row.set("入库票号", number);
            // Copied from the product as it stands, so that the line's texts are values the
            // product table really holds. The product name matters beyond the register: the save
            // writes it on into the stock row.
            for (auto f : {"产品编号", "零件号", "产品名称", "车型", "产地", "货位", "单位"})
                l.row.set(f, p->text(f));
            const Fixed2 qty = Fixed2::fromUnits(r.between(1, 40));
            l.row.set("数量", qty);
            l.row.set("进价", p->number("进价"));
            l.row.set("批发价", p->number("批发价"));
            l.row.set("零售价", p->number("零售价"));
            // The amount follows from the two values set above and has to stay their product: a
            // quantity of 3.00 at a price of 12.50 gives 37.50.
            l.row.set("金额", qty.times(p->number("进价")));
            l.row.set("供应商全称", QStringLiteral("广州市恒通汽配有限公司"));
            // The same day as in the ticket number above. The two expressions have to change
            // together, or a ticket's number and its date would part.
            l.row.set("入库日期", bench::lastTicketDate().addDays(1 + k / 50));
            l.row.set("操作员", QString::fromUtf8(bench::kOperatorName));
            l.row.set("经手人", QStringLiteral("王伟"));
            l.row.set("结算方式", QStringLiteral("现金"));
            tk.lines.push_back(std::move(l));
        }
        s->tickets.push_back(std::move(tk));
    }
    // Stored only once it is complete. If anything above throws, d.scratch stays empty, the
    // half-made copy removes its own folder, and the next call starts again from nothing.
    d.scratch = std::move(s);
    return *d.scratch;
}

// ---- benchmarks ----

void setRows(benchmark::State& state, qint64 rows)
{
    // The size of the whole table, not the rows an operation touched, so that a time can be read
    // against the amount of data it was taken on.
    state.counters["rows"] = double(rows);
}

// One cursor goes on from row to row through the whole run, so each iteration is a single step
// from a new place. The seek to the start is done before the timing.
void stepStore(benchmark::State& state, DataSet& d, std::string_view table, std::string_view tag, const QString& start)
{
    db::Cursor c(*d.store, table);
    c.setOrder(tag);
    c.seek(start);
    for (auto _ : state) {
        // At the end of the order the cursor goes back to the first row, so the run can be longer
        // than the table. That iteration pays for a failed step and a jump.
        if (!c.next())
            c.first();
        benchmark::DoNotOptimize(c.current());
    }
    setRows(state, d.rows(table));
}

// The bare counterpart of a cursor: no statement is kept open between rows. The position is just
// the last row's sort key and rowid, and each step is a fresh one-row statement that starts after
// them.
void stepBare(benchmark::State& state, DataSet& d, std::string_view table, std::string_view tag, const QString& start)
{
    const db::TableDef& t = db::schema::table(table);
    const QString k = keyColumn(tag), cols = bench::bare::columns(t), tab = bench::bare::name(table);
    Statement seek(*d.bare, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 >= ?1 ORDER BY %2, rowid LIMIT 1").arg(cols, k, tab));
    Statement first(*d.bare, QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %2, rowid LIMIT 1").arg(cols, k, tab));
    // The pair is compared as a whole, key first and rowid second. After (K, 7) comes (K, 8) if
    // that line has the same key, and otherwise the first line of the next key. With the key
    // alone, the other lines of a ticket would be skipped.
    Statement next(*d.bare, QStringLiteral("SELECT %1, %2 FROM %3 WHERE (%2, rowid) > (?1, ?2) ORDER BY %2, rowid LIMIT 1").arg(cols, k, tab));
    // In these results column 0 is the rowid, the table's fields follow from 1, and the sort key
    // comes after them. For a table of 20 fields the key is column 21.
    const int keyAt = int(t.fields.size()) + 1;
    std::string key = d.store->collator().sortKey(start).toStdString();
    std::int64_t rowid = 0;
    std::uint64_t sink = 0;
    // Runs a one-row statement and moves the position to the row it finds. When there is none, key
    // and rowid stay as they were, and the caller sees false and starts over from the first row.
    auto land = [&](Statement& st) {
        const bool found = st.step();
        if (found) {
            sink += bench::bare::readRow(st, t);
            rowid = st.integer(0);
            key.assign(st.text(keyAt)); // a blob; its bytes as they are
        }
        // Reset only after the key has been copied, since the column's bytes are gone afterwards.
        // It can't be left out either: SQLite refuses new bindings on a statement that is still at
        // a row.
        st.reset();
        return found;
    };
    seek.bindBlob(1, key);
    land(seek);
    for (auto _ : state) {
        next.bindBlob(1, key);
        next.bind(2, rowid);
        if (!land(next))
            land(first);
        // The sum of what was read is handed to the benchmark library so that the compiler can't
        // drop the reading of the columns as work without a result.
        benchmark::DoNotOptimize(sink);
    }
    setRows(state, d.rows(table));
}

void seekStore(benchmark::State& state, DataSet& d, std::string_view table, std::string_view tag, const std::vector<QString>& keys)
{
    db::Cursor c(*d.store, table);
    c.setOrder(tag);
    // found counts the seeks that met their key and is compared with the iterations after the
    // loop. That way a seek that quickly finds nothing can't pass for a fast one.
    size_t i = 0, found = 0;
    for (auto _ : state) {
        found += c.seek(keys[i++ % keys.size()]);
        benchmark::DoNotOptimize(c.current());
    }
    if (found != size_t(state.iterations()))
        state.SkipWithError("a seek for an existing key failed");
    setRows(state, d.rows(table));
}

// Takes the keys twice: the sort keys to search by and the texts to check what was found. Both
// lists must have the same length and order.
void seekBare(benchmark::State& state, DataSet& d, std::string_view table, std::string_view tag, const std::vector<QString>& keys,
              const std::vector<std::string>& sortKeys)
{
    const db::TableDef& t = db::schema::table(table);
    const QString k = keyColumn(tag);
    Statement seek(*d.bare, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 >= ?1 ORDER BY %2, rowid LIMIT 1")
                                .arg(bench::bare::columns(t), k, bench::bare::name(table)));
    // The expected texts are turned into UTF-8 before the loop, so that the check inside it costs
    // no more than comparing bytes.
    std::vector<std::string> wanted;
    for (auto& key : keys)
        wanted.push_back(utf8(key));
    const int tagAt = 1 + t.indexOf(tag);
    size_t i = 0, found = 0;
    std::uint64_t sink = 0;
    for (auto _ : state) {
        const size_t n = i++ % keys.size();
        seek.bindBlob(1, sortKeys[n]);
        // The statement asks for the first key at or after the one wanted, so it gives a row even
        // when the key is missing. Only the comparison with the text tells whether it is the right
        // one.
        if (seek.step()) {
            sink += bench::bare::readRow(seek, t);
            found += seek.text(tagAt) == wanted[n];
        }
        seek.reset();
        benchmark::DoNotOptimize(sink);
    }
    if (found != size_t(state.iterations()))
        state.SkipWithError("a seek for an existing key failed");
    setRows(state, d.rows(table));
}

// A search as a screen makes it: the result set, its row count and its first page of rows.
void selectStore(benchmark::State& state, DataSet& d, std::string_view table, const std::function<Condition(size_t)>& where,
                 db::Order order, int pageRows)
{
    size_t i = 0;
    qint64 hits = 0;
    for (auto _ : state) {
        // The result set is made and destroyed within each iteration, so its release is part of
        // the time, as is building the condition.
        db::ResultSet rs = d.store->select(table, where(i++), order);
        // A negative pageRows asks for the whole result instead of a page; the count just taken
        // then serves as the length to read.
        const int n = rs.count();
        std::vector<db::Row> page = rs.rowsAt(0, pageRows < 0 ? n : pageRows);
        hits += n;
        benchmark::DoNotOptimize(page);
    }
    // The average number of hits per search, which lets a reader see that the store and the bare
    // side found the same. The lower bound of 1 avoids a division by zero when the loop did not
    // run.
    state.counters["hits"] = double(hits) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    setRows(state, d.rows(table));
}

// The same as one bare statement: every matching row is stepped over for the count, and the
// columns of the first page are read.
void selectBare(benchmark::State& state, DataSet& d, std::string_view table, const QString& where, const QString& orderBy,
                const std::function<void(Statement&, size_t)>& bind, int pageRows)
{
    const db::TableDef& t = db::schema::table(table);
    Statement st(*d.bare, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                              .arg(bench::bare::columns(t), bench::bare::name(table), where, orderBy));
    size_t i = 0;
    qint64 hits = 0;
    std::uint64_t sink = 0;
    for (auto _ : state) {
        // The run's index goes to the binder, which may choose another value for each iteration;
        // the search for a whole ticket number does so, to go round its sample.
        bind(st, i++);
        int n = 0;
        while (st.step()) {
            // Past the first page the rows are still stepped over, because the count needs them,
            // but their columns are not read.
            if (pageRows < 0 || n < pageRows)
                sink += bench::bare::readRow(st, t);
            ++n;
        }
        st.reset();
        hits += n;
        benchmark::DoNotOptimize(sink);
    }
    state.counters["hits"] = double(hits) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    setRows(state, d.rows(table));
}

// The fastest two statements a careful engineer writes for a count and a first page on this
// schema: the count from the narrowest source that holds it (the value dictionary, or a covering
// index), the page by the index that gives the order.
// The page is read by whichever of `pageSqls` is fastest on this data set (each timed on a few
// runs first): the bare side is the least the engine needs, whichever statement that is.
void countAndPageBare(benchmark::State& state, DataSet& d, std::string_view table, const QString& countSql,
                      const QStringList& pageSqls, const std::function<void(Statement&)>& bind)
{
    const db::TableDef& t = db::schema::table(table);
    Statement count(*d.bare, countSql);
    std::uint64_t sink = 0;
    // Binds before each reading and resets after it, so the same statement can serve both the
    // trial runs and the timed loop.
    auto readPage = [&](Statement& page) {
        bind(page);
        while (page.step())
            sink += bench::bare::readRow(page, t);
        page.reset();
    };
    std::unique_ptr<Statement> page;
    double best = 0;
    // At least one statement must be given, since the loop below uses the chosen one without a
    // check. Each is only the part from FROM on: the columns and the page's LIMIT are added here,
    // so all candidates return the same rows in the same form.
    for (const QString& pageSql : pageSqls) {
        auto candidate = std::make_unique<Statement>(*d.bare, QStringLiteral("SELECT %1 ").arg(bench::bare::columns(t)) + pageSql +
                                                                  QStringLiteral(" LIMIT %1").arg(kPageRows));
        // One reading before the clock starts, so that a candidate is not charged for bringing its
        // pages into the cache. Without it the first would pay for pages that later ones find
        // loaded.
        readPage(*candidate);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i)
            readPage(*candidate);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // On equal times the earlier candidate stays. The statement itself is kept, not just its
        // text, so the timed loop goes on with one that is already prepared.
        if (!page || took < best) {
            page = std::move(candidate);
            best = took;
        }
    }
    qint64 hits = 0;
    for (auto _ : state) {
        // The count and the page are bound by the same function, so both statements must use the
        // same parameters with the same numbers.
        bind(count);
        count.step();
        hits += count.integer(0);
        count.reset();
        readPage(*page);
        benchmark::DoNotOptimize(sink);
    }
    state.counters["hits"] = double(hits) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    setRows(state, d.rows(table));
}

void largestStore(benchmark::State& state, DataSet& d, std::string_view table, std::string_view field)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(d.store->largestText(table, field));
    setRows(state, d.rows(table));
}

void largestBare(benchmark::State& state, DataSet& d, std::string_view table, std::string_view field)
{
    // SQLite answers a lone max() of an indexed column from the end of the index, without going
    // through the table. A second column or a condition in this statement could turn it into a
    // scan.
    Statement st(*d.bare, QStringLiteral("SELECT max(%1) FROM %2").arg(bench::bare::name(field), bench::bare::name(table)));
    std::uint64_t sink = 0;
    for (auto _ : state) {
        st.step();
        sink += st.text(0).size();
        st.reset();
        benchmark::DoNotOptimize(sink);
    }
    setRows(state, d.rows(table));
}

void saveStore(benchmark::State& state, DataSet& d)
{
    Scratch& s = scratchOf(d);
    // Each run starts on an empty WAL, so that neither side inherits the other's checkpoint.
    s.store->checkpoint();
    size_t i = 0;
    for (auto _ : state) {
        // After the last of the prepared tickets the list begins again, and the same numbers
        // receive further lines. The register therefore grows by twenty lines with every
        // iteration.
        const Ticket& tk = s.tickets[i++ % s.tickets.size()];
        // One transaction holds the lines and their changes to the stock, so the cost of a durable
        // commit is paid once a ticket and not once a line.
        db::Transaction tx(*s.store);
        for (const TicketLine& l : tk.lines) {
            s.store->insert(l.row);
            s.store->applyToStock(db::Movement::StockIn, l.row);
        }
        tx.commit();
    }
}

// Writes by hand what a save of the store leaves in the files: the line with its sort key and
// value numbers, the counts in the value dictionary, and the stock row. A change in what the store
// writes has to be followed here, or the two sides no longer do the same work.
void saveBare(benchmark::State& state, DataSet& d)
{
    Scratch& s = scratchOf(d);
    const db::TableDef& t = db::schema::table(db::tables::rkdj);
    // Names and parameters are built side by side in a fixed order: the fields, the ticket
    // number's sort key, the value numbers, the rowid. With 20 fields and 3 value numbers these
    // are ?1 to ?20, ?21, ?22 to ?24 and ?25. The binding in the loop counts on this order.
    QStringList names, marks;
    for (int f = 0; f < int(t.fields.size()); ++f) {
        names << bench::bare::name(t.fields[size_t(f)].name);
        marks << QStringLiteral("?%1").arg(f + 1);
    }
    names << keyColumn("入库票号");
    marks << QStringLiteral("?%1").arg(t.fields.size() + 1);
    // The value numbers of the fields the value dictionary counts (all but the ticket number,
    // which has an index of its own).
    const std::vector<std::string_view> counted = t.dictionary;
    for (auto f : t.valueIdFields()) {
        names << bench::bare::name(db::schema::valueIdColumn(f).toStdString());
        // The name has just been added, so the size of the list is already this column's parameter
        // number.
        marks << QStringLiteral("?%1").arg(names.size());
    }
    names << QStringLiteral("rowid");
    marks << QStringLiteral("?%1").arg(names.size());
    const int rowidAt = int(names.size());
    Statement insert(*s.bare, QStringLiteral("INSERT INTO tabrkdj (%1) VALUES (%2)").arg(names.join(u','), marks.join(u',')));
    // Gives 1 on an empty register, where max() is null. It is asked again for each line, since
    // the line before has raised the maximum.
    Statement nextRowid(*s.bare, QStringLiteral("SELECT ifnull(max(rowid), 0) + 1 FROM tabrkdj"));
    // Each value keeps where its lines stand in the register's order (the ticket number's key).
    Statement count(*s.bare, QStringLiteral("INSERT INTO \"_values_tabrkdj\" (field, value, id, lines, first, last, lo, hi) VALUES (?1, ?2, (SELECT ifnull(max(id), 0) + 1 FROM \"_values_tabrkdj\"), 1, ?3, ?3, ?4, ?4) "
                                            "ON CONFLICT (field, value) DO UPDATE SET lines = lines + 1, last = excluded.last, "
                                            "lo = min(lo, excluded.lo), hi = max(hi, excluded.hi) RETURNING id"));
    // The sort key finds the place and the code's own text confirms it, as different texts may
    // share a sort key.
    Statement find(*s.bare, QStringLiteral("SELECT rowid, 库存数量 FROM tabkc WHERE %1 = ?1 AND 产品编号 = ?2").arg(keyColumn("产品编号")));
    Statement change(*s.bare, QStringLiteral("UPDATE tabkc SET 产品名称 = ?1, 库存数量 = ?2, 进价 = ?3, 库存金额 = ?4 WHERE rowid = ?5"));
    // IMMEDIATE takes the write lock at the start. The highest rowid and the stock quantity read
    // inside the transaction can then not be changed by another writer before they are used.
    Statement begin(*s.bare, QStringLiteral("BEGIN IMMEDIATE")), commit(*s.bare, QStringLiteral("COMMIT"));
    // Done through the store's connection, as in saveStore, so that both sides begin from the same
    // state of the log.
    s.store->checkpoint();
    size_t i = 0;
    const db::Collator& coll = s.store->collator();
    const int codeAt = t.indexOf("产品编号"), nameAt = t.indexOf("产品名称"), qtyAt = t.indexOf("数量"), priceAt = t.indexOf("进价");
    // Keeps the UTF-8 form of each text and date of the current line, because the dictionary, the
    // stock search and the stock update need them again after the insert has been bound. The
    // arrays are reused from line to line.
    std::vector<QByteArray> text(t.fields.size());
    for (auto _ : state) {
        const Ticket& tk = s.tickets[i++ % s.tickets.size()];
        begin.step();
        begin.reset();
        // Made once per ticket, since all its lines carry the same number. The dictionary needs
        // this key as well as the line.
        const QByteArray numberKey = coll.sortKey(tk.lines.front().row.text("入库票号"));
        for (const TicketLine& l : tk.lines) {
            for (int f = 0; f < int(t.fields.size()); ++f) {
                const db::Value& v = l.row.at(f);
                if (auto* n = std::get_if<Fixed2>(&v)) {
                    // Numbers go in as whole hundredths, 12.50 as 1250. They leave no entry in
                    // text, so a field counted in the dictionary has to be a text or a date.
                    insert.bind(f + 1, n->cents());
                    continue;
                }
                if (auto* q = std::get_if<QString>(&v))
                    text[size_t(f)] = q->toUtf8();
                else if (auto* dt = std::get_if<QDate>(&v))
                    text[size_t(f)] = db::date::toStorage(*dt).toUtf8();
                insert.bind(f + 1, std::string_view(text[size_t(f)].constData(), size_t(text[size_t(f)].size())));
            }
            insert.bindBlob(int(t.fields.size()) + 1, std::string_view(numberKey.constData(), size_t(numberKey.size())));
            // Stands on the sort key's parameter. It is raised before each use below, so the first
            // value number goes to the one after it.
            int idAt = int(t.fields.size()) + 1;
            nextRowid.step();
            // The rowid is fixed before the line is written, because the dictionary entries record
            // it as the value's first and last line.
            const std::int64_t lineRowid = nextRowid.integer(0);
            nextRowid.reset();
            insert.bind(rowidAt, lineRowid);
            for (auto f : counted) {
                const int at = t.indexOf(f);
                count.bind(1, std::int64_t(at));
                count.bind(2, std::string_view(text[size_t(at)].constData(), size_t(text[size_t(at)].size())));
                count.bind(3, lineRowid);
                count.bindBlob(4, std::string_view(numberKey.constData(), size_t(numberKey.size())));
                // This one step counts the value and returns its number. A new value starts with
                // one line and the next free number; a known one keeps its number, as the update
                // leaves id alone, and only its count, last line and key range change.
                count.step();
                const std::int64_t id = count.integer(0);
                count.reset();
                // Fields with an ordinary index are counted but have no number in the line. The
                // rest must come in the order valueIdFields() gave when the columns were named, or
                // the numbers would land in each other's columns.
                if (!t.hasPlainIndex(f))
                    insert.bind(++idAt, id);
            }
            // Comes after the dictionary loop, since the line carries the numbers that loop hands
            // out.
            insert.step();
            insert.reset();
            const QString& code = std::get<QString>(l.row.at(codeAt));
            const QByteArray codeKey = coll.sortKey(code);
            find.bindBlob(1, std::string_view(codeKey.constData(), size_t(codeKey.size())));
            find.bind(2, std::string_view(text[size_t(codeAt)].constData(), size_t(text[size_t(codeAt)].size())));
            if (find.step()) {
                // The stock row's values are taken out before find is reset, as they can't be read
                // afterwards.
                const std::int64_t rowid = find.integer(0);
                const std::int64_t price = std::get<Fixed2>(l.row.at(priceAt)).cents();
                // Old stock plus the line's quantity, both in hundredths: 5.00 in stock and 3.00
                // coming in are 500 + 300 = 800.
                const std::int64_t qty = find.integer(1) + std::get<Fixed2>(l.row.at(qtyAt)).cents();
                find.reset();
                change.bind(1, std::string_view(text[size_t(nameAt)].constData(), size_t(text[size_t(nameAt)].size())));
                change.bind(2, qty);
                change.bind(3, price);
                // The whole stock is valued at this line's price, not at an average: 8.00 pieces
                // at 12.50 make 100.00, stored as 10000. Going through Fixed2 keeps the scale
                // right, where the bare product of the two would be a hundred times too large.
                change.bind(4, Fixed2::fromCents(qty).times(Fixed2::fromCents(price)).cents());
                change.bind(5, rowid);
                change.step();
                change.reset();
            } else {
                // The statement has run to its end without a row, but it still needs the reset
                // before the next line binds a new code.
                find.reset();
                state.SkipWithError("a ticket's product has no stock row");
            }
        }
        commit.step();
        commit.reset();
    }
}

// Steps through every row in tag order, watching resident memory: after the first rows have
// filled the page cache it must stay where it is, however many rows go by.
template <class StepFirst, class StepNext>
void walk(benchmark::State& state, qint64 rows, StepFirst first, StepNext next)
{
    // The part of the walk that may fill caches before memory is first measured: 1,000 rows of
    // 10,000, and 10,000 rows of 1,000,000.
    const qint64 warm = std::max<qint64>(1000, rows / 100);
    std::int64_t base = 0, peak = 0;
    qint64 seen = 0;
    for (auto _ : state) {
        seen = 0;
        for (bool on = first(); on; on = next()) {
            // The baseline is taken once, at the warm-up row. After it memory is read only every
            // 4,096 rows, so that the measuring itself hardly weighs on the time of the walk.
            if (++seen == warm)
                base = peak = bench::residentKiB();
            else if (seen > warm && seen % 4096 == 0)
                peak = std::max(peak, bench::residentKiB());
        }
    }
    // A last reading for the rows after the last full 4,096, which would otherwise go unmeasured.
    peak = std::max(peak, bench::residentKiB());
    // Catches a walk that stops early or passes a row twice, which would make its time
    // meaningless. Only the last iteration's count is looked at.
    if (seen != rows)
        state.SkipWithError("the walk did not visit every row");
    state.counters["rows"] = double(rows);
    state.counters["rss_growth_kib"] = double(peak - base);
}

void walkStore(benchmark::State& state, DataSet& d, std::string_view table, std::string_view tag)
{
    db::Cursor c(*d.store, table);
    c.setOrder(tag);
    // The number of rows is asked for before walk() starts its loop, so counting them is not
    // timed.
    walk(state, d.rows(table), [&] { return c.first(); }, [&] { return c.next(); });
}

// Walks as stepBare steps, with one short statement per row, and not with one statement kept open
// from end to end. That makes it the counterpart of the cursor; the single long statement is
// measured by streamBare.
void walkBare(benchmark::State& state, DataSet& d, std::string_view table, std::string_view tag)
{
    const db::TableDef& t = db::schema::table(table);
    const QString k = keyColumn(tag), cols = bench::bare::columns(t), tab = bench::bare::name(table);
    Statement first(*d.bare, QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %2, rowid LIMIT 1").arg(cols, k, tab));
    Statement next(*d.bare, QStringLiteral("SELECT %1, %2 FROM %3 WHERE (%2, rowid) > (?1, ?2) ORDER BY %2, rowid LIMIT 1").arg(cols, k, tab));
    const int keyAt = int(t.fields.size()) + 1;
    // The position shared by the lambdas: land writes it, and the step after it binds it. Both are
    // called in turn by walk(), with first always before the first next.
    std::string key;
    std::int64_t rowid = 0;
    std::uint64_t sink = 0;
    auto land = [&](Statement& st) {
        const bool found = st.step();
        if (found) {
            sink += bench::bare::readRow(st, t);
            rowid = st.integer(0);
            key.assign(st.text(keyAt));
        }
        st.reset();
        return found;
    };
    walk(state, d.rows(table), [&] { return land(first); },
         [&] {
             next.bindBlob(1, key);
             next.bind(2, rowid);
             return land(next);
         });
    benchmark::DoNotOptimize(sink);
}

// Every line of a register in ticket order, read as reports and exports read it: in blocks, each
// its own statement after the last row of the one before, holding nothing between blocks.
void streamStore(benchmark::State& state, DataSet& d, std::string_view table, std::string_view tag)
{
    std::int64_t base = 0, peak = 0;
    qint64 seen = 0;
    for (auto _ : state) {
        seen = 0;
        // Created inside the loop, so each iteration reads the register from its start and setting
        // up the stream is part of the time.
        db::RowStream stream(*d.store, table, Condition(), db::Order::by(tag));
        // An empty block marks the end.
        for (auto block = stream.next(); !block.empty(); block = stream.next()) {
            seen += qint64(block.size());
            benchmark::DoNotOptimize(block);
            // The baseline is taken once, with the block that brings the rows to 10,000; base
            // being 0 means it has not been taken yet. Setting peak along with it drops the
            // readings from the warm-up.
            if (base == 0 && seen >= 10000)
                base = peak = bench::residentKiB();
            peak = std::max(peak, bench::residentKiB());
        }
    }
    if (seen != d.rows(table))
        state.SkipWithError("the stream did not read every row");
    state.counters["rows"] = double(seen);
    state.counters["rss_growth_kib"] = double(peak - base);
}

// The same as one statement stepped to its end, each row made into the program's values.
void streamBare(benchmark::State& state, DataSet& d, std::string_view table, std::string_view tag)
{
    const db::TableDef& t = db::schema::table(table);
    // The rowid after the sort key settles the order of lines with equal keys.
    Statement all(*d.bare, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3, rowid").arg(bench::bare::columns(t), bench::bare::name(table), keyColumn(tag)));
    qint64 seen = 0;
    std::uint64_t sink = 0;
    for (auto _ : state) {
        seen = 0;
        while (all.step()) {
            sink += bench::bare::readRow(all, t);
            ++seen;
        }
        all.reset();
        benchmark::DoNotOptimize(sink);
    }
    state.counters["rows"] = double(seen);
}

// ---- what the store's statements do ----

struct Probe {
    // Printed as the heading above the statement, so it should say which step of the operation is
    // being shown.
    std::string operation;
    // Runs the operation; what it does before rec.clear() is not shown.
    std::function<void(db::Store&, DataSet&, bench::StatementRecorder& rec)> run;
};

// Runs each operation once on a fresh store with every statement recorded, and prints the
// store's own statements with their plans and the virtual-machine steps they took on each data
// set: equal steps on a small and a large table mean a lookup, not a walk.
void printPlans(const std::vector<Probe>& probes)
{
    std::printf("\nThe store's statements (VM steps per data set; a lookup takes the same steps on any size):\n");
    for (const Probe& p : probes) {
        std::printf("\n%s\n", p.operation.c_str());
        // One entry per data set in the order of g_sets, also when nothing was recorded. The
        // printing below pairs the two by index.
        std::vector<std::vector<bench::StatementRun>> perSet;
        QStringList plan;
        QString mainSql;
        for (auto& d : g_sets) {
            bench::StatementRecorder rec;
            // A store of its own for each probe, so that nothing an earlier probe or pickKeys()
            // did through another store is already at hand.
            auto store = db::Store::open(d->dir);
            // Opening the store runs statements too; they are dropped here so that the list begins
            // with the operation.
            rec.clear();
            p.run(*store, *d, rec);
            std::vector<bench::StatementRun> runs;
            for (auto& r : rec.runs())
                if (!bench::isHousekeeping(r.sql))
                    runs.push_back(r);
            // The text and plan shown come from the first data set that ran a statement, and only
            // its first statement is explained. The step counts below are given for each data set.
            if (mainSql.isEmpty() && !runs.empty()) {
                mainSql = runs.front().sql;
                plan = bench::queryPlan(store->connection().getHandle(), mainSql);
            }
            perSet.push_back(std::move(runs));
        }
        std::printf("  statement: %s\n", qPrintable(mainSql));
        for (auto& line : plan)
            std::printf("  plan:      %s\n", qPrintable(line));
        for (size_t i = 0; i < g_sets.size(); ++i) {
            const auto& runs = perSet[i];
            // The operation ran no statement of its own on this data set, so there is no first
            // entry to print.
            if (runs.empty())
                continue;
            // The first statement is printed on its own and the rest are summed: runs of 120, 30
            // and 10 steps print as 120, then 2 more statements with 40 steps.
            int more = 0;
            for (size_t k = 1; k < runs.size(); ++k)
                more += runs[k].vmSteps;
            std::printf("  %-4s: %d VM steps, %d full-scan steps, %d sorts%s\n", g_sets[i]->name.c_str(), runs.front().vmSteps,
                        runs.front().fullScanSteps, runs.front().sorts,
                        runs.size() > 1 ? qPrintable(QStringLiteral("; then %1 more statements, %2 VM steps")
                                                         .arg(runs.size() - 1)
                                                         .arg(more))
                                        : "");
        }
    }
    std::printf("\n");
    std::fflush(stdout);
}

// ---- registration ----

void registerPair(bench::RatioReport& report, const std::string& op, const std::string& what, DataSet& d,
                  std::function<void(benchmark::State&)> store, std::function<void(benchmark::State&)> bare,
                  const std::function<void(benchmark::internal::Benchmark*)>& tune = {})
{
    // Called again with the same texts for each data set, since an operation is registered once
    // per size under one name.
    report.describe(op, what);
    for (auto& [impl, fn] : {std::pair{"store", store}, std::pair{"bare", bare}}) {
        // The name has the form operation/data set/side, such as Step/tabrkdj/10k/store. The
        // function is captured by copy because it runs long after registerPair has returned.
        auto* b = benchmark::RegisterBenchmark((op + "/" + d.name + "/" + impl).c_str(), [fn](benchmark::State& s) { fn(s); });
        // Wall-clock time, because the processor time would leave out the waits for the disk,
        // which a durable commit largely consists of.
        b->UseRealTime()->Unit(benchmark::kMicrosecond);
        // Applied last, so an operation can replace the unit set above, as the whole reads do with
        // milliseconds.
        if (tune)
            tune(b);
    }
}

void registerAll(bench::RatioReport& report)
{
    const std::string_view rkdj = db::tables::rkdj, spinfo = db::tables::spinfo, ckdj = db::tables::ckdj;
    for (auto& ptr : g_sets) {
        // The lambdas below hold this data set by reference and copy the table names, which are
        // locals here. g_sets must therefore not be cleared before the benchmarks have run.
        DataSet& d = *ptr;
        registerPair(report, "Step/tabspinfo", "cursor next, order 产品编号", d,
                     [=, &d](auto& s) { stepStore(s, d, spinfo, "产品编号", d.midCode); },
                     [=, &d](auto& s) { stepBare(s, d, spinfo, "产品编号", d.midCode); });
        registerPair(report, "Step/tabrkdj", "cursor next, order 入库票号", d,
                     [=, &d](auto& s) { stepStore(s, d, rkdj, "入库票号", d.midTicket); },
                     [=, &d](auto& s) { stepBare(s, d, rkdj, "入库票号", d.midTicket); });
        registerPair(report, "Seek/tabspinfo", "seek a product code", d,
                     [=, &d](auto& s) { seekStore(s, d, spinfo, "产品编号", d.codes); },
                     [=, &d](auto& s) { seekBare(s, d, spinfo, "产品编号", d.codes, d.codeKeys); });
        registerPair(report, "Seek/tabrkdj", "seek a ticket number", d,
                     [=, &d](auto& s) { seekStore(s, d, rkdj, "入库票号", d.tickets); },
                     [=, &d](auto& s) { seekBare(s, d, rkdj, "入库票号", d.tickets, d.ticketKeys); });
        registerPair(report, "Like/tabrkdj", "like 火花塞 on 产品名称: count + first 128, by 入库票号", d,
                     [=, &d](auto& s) {
                         selectStore(s, d, rkdj, [](size_t) { return Condition::like("产品名称", kLikeText); },
                                     db::Order::by("入库票号"), kPageRows);
                     },
                     [=, &d](auto& s) {
                         // The names that hold the text, from the value dictionary (instr, not LIKE);
                         // the count is their lines; the page walks the ticket order over their lines.
                         const std::string text = utf8(kLikeText);
                         // The dictionary holds the values of several fields, told apart by the
                         // field's position in the table's definition; saveBare writes the same
                         // number. A value holds the text if instr() finds it at any position,
                         // which counts from 1.
                         const QString names = QStringLiteral("SELECT id FROM \"_values_tabrkdj\" WHERE field = %1 AND instr(value, ?1) > 0")
                                                   .arg(db::schema::table(rkdj).indexOf("产品名称"));
                         // total() gives 0 when no name matches, where sum() would give null.
                         countAndPageBare(s, d, rkdj,
                                          QStringLiteral("SELECT total(lines) FROM \"_values_tabrkdj\" WHERE id IN (%1)").arg(names),
                                          // Walk the ticket order over their lines, or find their lines
                                          // by the value's index and sort them (fewer lines).
                                          {QStringLiteral("FROM tabrkdj INDEXED BY \"tabrkdj by 入库票号\" WHERE \"_id_产品名称\" IN (%1) "
                                                          "ORDER BY \"_key_入库票号\", rowid").arg(names),
                                           QStringLiteral("FROM tabrkdj INDEXED BY \"tabrkdj by value of 产品名称\" WHERE \"_id_产品名称\" IN (%1) "
                                                          "ORDER BY \"_key_入库票号\", rowid").arg(names),
                                           // … sorting only the index's entries, then reading the page's rows
                                           QStringLiteral("FROM tabrkdj WHERE rowid IN (SELECT rowid FROM tabrkdj INDEXED BY \"tabrkdj by value of 产品名称\" "
                                                          "WHERE \"_id_产品名称\" IN (%1) ORDER BY \"_key_入库票号\", rowid LIMIT %2) "
                                                          "ORDER BY \"_key_入库票号\", rowid").arg(names).arg(kPageRows)},
                                          [text](Statement& st) { st.bind(1, std::string_view(text)); });
                     });
        registerPair(report, "Exact/tabrkdj", "\"=\" a whole ticket number: all its lines", d,
                     [=, &d](auto& s) {
                         // Each iteration looks for the next ticket of the sample, and the bare
                         // side goes through the same list in the same order. The -1 asks for all
                         // lines of the ticket.
                         selectStore(s, d, rkdj, [&](size_t i) { return Condition::exact("入库票号", d.tickets[i % d.tickets.size()]); },
                                     db::Order::by("入库票号"), -1);
                     },
                     [=, &d](auto& s) {
                         // The texts are converted once before the loop. They are held by a shared
                         // pointer because the binder is copied into a std::function, and the list
                         // then need not be copied with it.
                         auto numbers = std::make_shared<std::vector<std::string>>();
                         for (auto& t : d.tickets)
                             numbers->push_back(utf8(t));
                         // The index on the ticket number holds the order's key after it: its lines come
                         // in order, with nothing to sort.
                         selectBare(s, d, rkdj, QStringLiteral("入库票号 = ?1"), QStringLiteral("\"_key_入库票号\", rowid"),
                                    [numbers](Statement& st, size_t i) { st.bind(1, std::string_view((*numbers)[i % numbers->size()])); }, -1);
                     });
        registerPair(report, "DateRange/tabrkdj", "入库日期 in one month: count + first 128, by 入库票号", d,
                     [=, &d](auto& s) {
                         selectStore(s, d, rkdj, [](size_t) { return Condition::dateBetween("入库日期", kRangeFrom, kRangeTo); },
                                     db::Order::by("入库票号"), kPageRows);
                     },
                     [=, &d](auto& s) {
                         // A covering-index count, and the first page in ticket order from the same
                         // index (it holds the ticket number's sort key after the date).
                         const std::string from = utf8(db::date::toStorage(kRangeFrom)), to = utf8(db::date::toStorage(kRangeTo));
                         // Both ends of the month are included, and the dates are compared in the
                         // form they are stored in, so the bounds go through the same conversion
                         // as the stored values.
                         countAndPageBare(s, d, rkdj, QStringLiteral("SELECT count(*) FROM tabrkdj WHERE 入库日期 BETWEEN ?1 AND ?2"),
                                          {QStringLiteral("FROM tabrkdj INDEXED BY \"tabrkdj on 入库日期\" WHERE 入库日期 BETWEEN ?1 AND ?2 "
                                                          "ORDER BY \"_key_入库票号\", rowid"),
                                           QStringLiteral("FROM tabrkdj INDEXED BY \"tabrkdj by 入库票号\" WHERE 入库日期 BETWEEN ?1 AND ?2 "
                                                          "ORDER BY \"_key_入库票号\", rowid"),
                                           // … or walking the ticket order over the stretch of sort keys
                                           // the month's lines lie in (from the value dictionary)
                                           QStringLiteral("FROM tabrkdj INDEXED BY \"tabrkdj by 入库票号\" WHERE \"_key_入库票号\" BETWEEN "
                                                          "(SELECT min(lo) FROM \"_values_tabrkdj\" WHERE field = %1 AND value BETWEEN ?1 AND ?2) AND "
                                                          "(SELECT max(hi) FROM \"_values_tabrkdj\" WHERE field = %1 AND value BETWEEN ?1 AND ?2) "
                                                          "AND 入库日期 BETWEEN ?1 AND ?2 ORDER BY \"_key_入库票号\", rowid")
                                               .arg(db::schema::table(rkdj).indexOf("入库日期")),
                                           QStringLiteral("FROM tabrkdj WHERE rowid IN (SELECT rowid FROM tabrkdj INDEXED BY \"tabrkdj on 入库日期\" "
                                                          "WHERE 入库日期 BETWEEN ?1 AND ?2 ORDER BY \"_key_入库票号\", rowid LIMIT %1) "
                                                          "ORDER BY \"_key_入库票号\", rowid").arg(kPageRows)},
                                          [from, to](Statement& st) {
                                              st.bind(1, std::string_view(from));
                                              st.bind(2, std::string_view(to));
                                          });
                     });
        registerPair(report, "Largest/tabrkdj", "largest 入库票号", d,
                     [=, &d](auto& s) { largestStore(s, d, rkdj, "入库票号"); },
                     [=, &d](auto& s) { largestBare(s, d, rkdj, "入库票号"); });
        registerPair(report, "Largest/tabckdj", "largest 出库票号", d,
                     [=, &d](auto& s) { largestStore(s, d, ckdj, "出库票号"); },
                     [=, &d](auto& s) { largestBare(s, d, ckdj, "出库票号"); });
        registerPair(report, "TicketSave/tabrkdj", "20-line stock-in ticket: insert + stock, one transaction", d,
                     [=, &d](auto& s) { saveStore(s, d); }, [=, &d](auto& s) { saveBare(s, d); });
        registerPair(report, "Stream/tabrkdj", "every row in blocks, order 入库票号 (whole read)", d,
                     [=, &d](auto& s) { streamStore(s, d, rkdj, "入库票号"); },
                     [=, &d](auto& s) { streamBare(s, d, rkdj, "入库票号"); },
                     // A whole read of the small register takes milliseconds: timed over many, as the
                     // other operations are, not by its first (whose pages the connection has yet to
                     // read), the median of five such as every other operation; the large one's two
                     // seconds, as the median of three.
                     [&d](benchmark::internal::Benchmark* b) {
                         b->Iterations(d.name == "10k" ? 50 : 1)->Repetitions(d.name == "10k" ? 5 : 3)->Unit(benchmark::kMillisecond);
                     });
        registerPair(report, "Walk/tabrkdj", "every row by cursor, order 入库票号 (whole walk)", d,
                     [=, &d](auto& s) { walkStore(s, d, rkdj, "入库票号"); },
                     [=, &d](auto& s) { walkBare(s, d, rkdj, "入库票号"); },
                     [](benchmark::internal::Benchmark* b) { b->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond); });
    }
    // The limit is set for the operations that handle a row or one ticket, whatever the size of
    // the table. The searches by text and month and the whole reads meet more rows in a larger
    // register, so their time has to grow with it.
    report.holdGrowth("Step/tabspinfo", 2.0);
    report.holdGrowth("Step/tabrkdj", 2.0);
    report.holdGrowth("Seek/tabspinfo", 2.0);
    report.holdGrowth("Seek/tabrkdj", 2.0);
    report.holdGrowth("Largest/tabrkdj", 2.0);
    report.holdGrowth("Largest/tabckdj", 2.0);
    report.holdGrowth("Exact/tabrkdj", 2.0);
}

std::vector<Probe> probes()
{
    return {
        {"cursor next, tabrkdj by 入库票号 (from the first line of a four-line ticket)",
         [](db::Store& s, DataSet& d, bench::StatementRecorder& rec) {
             // The cursor is put on the first of four lines, so the step measured stays within the
             // ticket on either size of data. A step from a ticket's last line would have to go on
             // to the next key.
             db::Cursor c(s, db::tables::rkdj);
             c.setOrder("入库票号");
             c.seek(d.fourLineTicket);
             // Drops the statements of the seek, which only brought the cursor into place, and
             // leaves those of next().
             rec.clear();
             c.next();
         }},
        {"cursor next, tabspinfo by 产品编号",
         [](db::Store& s, DataSet& d, bench::StatementRecorder& rec) {
             db::Cursor c(s, db::tables::spinfo);
             c.setOrder("产品编号");
             c.seek(d.midCode);
             rec.clear();
             c.next();
         }},
        {"seek, tabspinfo by 产品编号",
         [](db::Store& s, DataSet& d, bench::StatementRecorder&) {
             // Nothing is cleared here: the seek is itself what is to be shown.
             db::Cursor c(s, db::tables::spinfo);
             c.setOrder("产品编号");
             c.seek(d.midCode);
         }},
        {"\"=\" a ticket number of four lines (select)",
         [](db::Store& s, DataSet& d, bench::StatementRecorder&) {
             s.select(db::tables::rkdj, Condition::exact("入库票号", d.fourLineTicket), db::Order::by("入库票号"));
         }},
        {"largest 入库票号",
         [](db::Store& s, DataSet&, bench::StatementRecorder&) { s.largestText(db::tables::rkdj, "入库票号"); }},
        {"largest 出库票号",
         [](db::Store& s, DataSet&, bench::StatementRecorder&) { s.largestText(db::tables::ckdj, "出库票号"); }},
        {"date range (select)",
         [](db::Store& s, DataSet&, bench::StatementRecorder&) {
             s.select(db::tables::rkdj, Condition::dateBetween("入库日期", kRangeFrom, kRangeTo), db::Order::by("入库票号"));
         }},
        {"like 产品名称 (select)",
         [](db::Store& s, DataSet&, bench::StatementRecorder&) { s.select(db::tables::rkdj, Condition::like("产品名称", kLikeText), db::Order::by("入库票号")); }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string data = "full";
    g_cache = QStringLiteral(ARDENVO_BENCH_DATA);
    // The program's own two options are kept out of this list, since the benchmark library would
    // report them as unknown. The program's name stays in front, where the library expects it.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // rfind with position 0 can only match at the start, so it tests for the prefix. The value
        // begins after its 7 characters, and after 8 for --cache=.
        if (a.rfind("--data=", 0) == 0)
            data = a.substr(7);
        else if (a.rfind("--cache=", 0) == 0)
            g_cache = QString::fromStdString(a.substr(8));
        else
            rest.push_back(argv[i]);
    }
    // Initialize takes the flags it knows out of the list and lowers n. What is left besides the
    // program's name is unknown, and the run ends with 2, as it does for a wrong --data.
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data()))
        return 2;
    if (data != "full" && data != "smoke") {
        std::fprintf(stderr, "--data must be full or smoke\n");
        return 2;
    }

    // Needs the cache folder from the options, so it comes after they are read.
    removeStaleScratch();
    bench::RatioReport report(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                    : benchmark::ConsoleReporter::OO_Tabular);
    try {
        // A hundredth of the full size. It is prepared first in either mode, so printPlans takes
        // the statement it explains from the small set.
        prepare("10k", bench::Sizes::full().scaled(0.01));
        if (data == "full")
            prepare("1M", bench::Sizes::full());
        // Run before any benchmark is registered, so the statements are recorded while no timing
        // is under way.
        printPlans(probes());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data failed: %s\n", e.what());
        return 1;
    }
    std::vector<std::string> names;
    for (auto& d : g_sets)
        names.push_back(d->name);
    // The names have to be the ones prepare() was given, as registerPair builds the benchmarks'
    // names from the same field.
    report.setDataSets(names);
    registerAll(report);
    try {
        benchmark::RunSpecifiedBenchmarks(&report);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "a benchmark failed: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    // Closes the stores and bare connections, and each scratch copy removes its own folder. Only
    // then can the folder around them be removed whole on the next line.
    g_sets.clear();
    QDir(QDir(g_cache).filePath(QStringLiteral("scratch-%1").arg(QCoreApplication::applicationPid()))).removeRecursively();
    // An error reported by a benchmark, such as a seek that missed its key, also makes the run
    // fail for a script that calls it.
    return report.anyError() ? 1 : 0;
}
