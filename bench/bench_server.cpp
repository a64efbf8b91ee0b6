// The books on a PostgreSQL server: the move of the full data set onto a server and back, and the
// bare libpq statements the store's operations will stand beside once it works on a server (a
// seek, a step, a line by its number, the first screenful of ">" on a ticket number, a 20-line
// ticket save), each over the server's Unix socket and over loopback TCP, with the round trips
// each takes. The server is a throwaway one of this run's (tools/pgserver.sh, fsync off).
//
//   bench_server [--data=full|smoke] [--cache=DIR] [benchmark flags]

#include "bench/benchmain.h"
#include "bench/datagen.h"
#include "database/collation.h"
#include "database/cursor.h"
#include "database/engine.h"
#include "database/error.h"
#include "database/resultset.h"
#include "database/store.h"
#include "database/ticket.h"
#include "database/move.h"
#include "database/schema.h"
#include "database/server.h"
#include "database/sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <set>

namespace {

std::string g_data = "full";
QString g_cache = QStringLiteral(ARDENVO_BENCH_DATA);

struct Data {
    QString source;  // the data directory moved
    QString folder;  // the server's
    int port = 0;
    QString socket() const { return QStringLiteral("host=%1 port=%2 user=ardenvo").arg(folder).arg(port); }
    QString tcp() const { return QStringLiteral("host=127.0.0.1 port=%1 user=ardenvo").arg(port); }
    ~Data()
    {
        if (!folder.isEmpty())
            QProcess::execute(QStringLiteral(ARDENVO_SOURCE_DIR "/tools/pgserver.sh"), {QStringLiteral("stop"), folder});
    }
};
Data* g = nullptr;
int g_databases = 0;

QString newDatabase()
{
    const QString name = QStringLiteral("books%1").arg(++g_databases);
    db::server::Connection c(g->socket() + QStringLiteral(" dbname=postgres"));
    c.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    return name;
}

// The database the statements read: the books moved once.
QString g_books;

void prepare()
{
    const bench::Sizes sizes = g_data == "smoke" ? bench::Sizes::full().scaled(0.01) : bench::Sizes::full();
    const bench::CachedData c = bench::cachedData(g_cache, sizes, 1);
    g = new Data;
    g->source = c.dir;
    g->folder = QDir(g_cache).absoluteFilePath(QStringLiteral("pg-%1").arg(QCoreApplication::applicationPid()));
    // A loopback port of its own: another one where the first is taken.
    bool started = false;
    for (int attempt = 0; attempt < 8 && !started; ++attempt) {
        g->port = 20000 + int(QRandomGenerator::system()->bounded(40000));
        started = QProcess::execute(QStringLiteral(ARDENVO_SOURCE_DIR "/tools/pgserver.sh"),
                                    {QStringLiteral("start"), g->folder, QString::number(g->port)}) == 0;
    }
    if (!started)
        throw std::runtime_error("the benchmark's PostgreSQL server did not start");
    g_books = newDatabase();
    QElapsedTimer t;
    t.start();
    db::move::toServer(g->source, g->socket() + QStringLiteral(" dbname=") + g_books);
    std::printf("Data: %s moved onto the server in %.1f s\n", qPrintable(g->source), double(t.elapsed()) / 1000);
}

void fail(benchmark::State& state, const db::Error& e)
{
    state.SkipWithError((e.message() + QStringLiteral(" / ") + e.detail()).toStdString().c_str());
}

// ---- the move ----

void BM_MoveToServer(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = newDatabase();
        state.ResumeTiming();
        try {
            db::move::toServer(g->source, g->socket() + QStringLiteral(" dbname=") + name);
        } catch (const db::Error& e) {
            return fail(state, e);
        }
    }
}
BENCHMARK(BM_MoveToServer)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MoveBack(benchmark::State& state)
{
    const QString to = QDir(g->folder).filePath(QStringLiteral("back"));
    for (auto _ : state) {
        try {
            db::move::fromServer(g->socket() + QStringLiteral(" dbname=") + g_books, QDir(to).filePath(QStringLiteral("database")));
        } catch (const db::Error& e) {
            return fail(state, e);
        }
        state.PauseTiming();
        QDir(to).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MoveBack)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- bare statements, over the socket and over TCP ----


struct Bare {
    std::unique_ptr<db::server::Connection> c;
    std::set<QByteArray> prepared; // the statements prepared on c, by name
    QByteArray key; // the sort key of a ticket number in the middle of the register
    QByteArray rowid;
    benchmark::State* state = nullptr; // while its timed loop runs, for an operation's untimed part
};

Bare connect(bool tcp)
{
    Bare b;
    b.c = std::make_unique<db::server::Connection>((tcp ? g->tcp() : g->socket()) + QStringLiteral(" dbname=") + g_books);
    db::server::Result mid = b.c->exec(QStringLiteral("SELECT \"_key_入库票号\", rowid FROM main.tabrkdj WHERE rowid = (SELECT max(rowid) / 2 FROM main.tabrkdj)"));
    b.key = mid.bytes(0, 0);
    b.rowid = mid.bytes(0, 1);
    return b;
}

void run(benchmark::State& state, bool tcp, int roundTrips, const std::function<void(Bare&)>& op)
{
    Bare b = connect(tcp);
    b.state = &state;
    for (auto _ : state) {
        try {
            op(b);
        } catch (const db::Error& e) {
            return fail(state, e);
        }
    }
    state.counters["round_trips"] = roundTrips;
}


// The fastest form of a bare read: prepared once on the connection (as the store prepares its
// statements), then run by name, one round trip each.
db::server::Result preparedRun(Bare& b, const char* name, const QString& sql, const db::server::Connection::Params& params)
{
    if (b.prepared.insert(name).second)
        b.c->prepare(name, sql, int(params.size()));
    return b.c->execPrepared(name, params);
}

void seek(Bare& b)
{
    db::server::Result r = preparedRun(b, "seek", QStringLiteral("SELECT * FROM main.tabrkdj WHERE \"_key_入库票号\" >= $1 ORDER BY \"_key_入库票号\", rowid LIMIT 1"),
                                       {b.key});
    benchmark::DoNotOptimize(r.rows());
}

void step(Bare& b)
{
    db::server::Result r = preparedRun(b, "step",
                                       QStringLiteral("SELECT * FROM main.tabrkdj WHERE (\"_key_入库票号\", rowid) > ($1, $2) "
                                                      "ORDER BY \"_key_入库票号\", rowid LIMIT 1"),
                                       {b.key, b.rowid});
    benchmark::DoNotOptimize(r.rows());
}

void byRowid(Bare& b)
{
    db::server::Result r = preparedRun(b, "byrowid", QStringLiteral("SELECT * FROM main.tabrkdj WHERE rowid = $1"), {b.rowid});
    benchmark::DoNotOptimize(r.rows());
}

void firstPage(Bare& b)
{
    db::server::Result r = preparedRun(b, "firstpage",
                                       QStringLiteral("SELECT * FROM main.tabrkdj WHERE \"_key_入库票号\" >= $1 ORDER BY \"_key_入库票号\", rowid LIMIT 129"),
                                       {b.key});
    benchmark::DoNotOptimize(r.rows());
}

// A 20-line stock-in ticket: each line added to the register and to its product's stock (found by
// its code's sort key, as the store finds it). As statements one by one (42 round trips), and as
// one statement over arrays (3: BEGIN, the statement, COMMIT). Rolled back: the register stays as
// moved.
struct Ticket {
    QStringList codes, keys; // product codes and their sort keys (hex), as the stock is found by them
};
const Ticket& ticket()
{
    static const Ticket t = [] {
        Ticket out;
        db::Collator c;
        for (int i = 1; i <= 20; ++i) {
            const QString code = QStringLiteral("SP%1").arg(i * 37, 5, 10, QChar(u'0'));
            out.codes << code;
            out.keys << QString::fromLatin1(c.sortKey(code).toHex());
        }
        return out;
    }();
    return t;
}

QByteArray array(const QStringList& items)
{
    return ("{" + items.join(u',') + "}").toUtf8();
}

void saveOneByOne(Bare& b)
{
    const Ticket& t = ticket();
    b.c->exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < 20; ++i) {
        b.c->exec(QStringLiteral("INSERT INTO main.tabrkdj (rowid, \"入库票号\", \"产品编号\", \"数量\", \"金额\") "
                                 "VALUES ((SELECT max(rowid) + 1 FROM main.tabrkdj), '2099-01-01rkd0001', $1, 100, 1250)"),
                  {t.codes[i].toUtf8()});
        b.c->exec(QStringLiteral("UPDATE main.tabkc SET \"库存数量\" = \"库存数量\" + 100 WHERE \"_key_产品编号\" = decode($1, 'hex') AND \"产品编号\" = $2"),
                  {t.keys[i].toUtf8(), t.codes[i].toUtf8()});
    }
    b.c->exec(QStringLiteral("ROLLBACK"));
}

void saveAsOne(Bare& b)
{
    const Ticket& t = ticket();
    b.c->exec(QStringLiteral("BEGIN"));
    b.c->exec(QStringLiteral("WITH lines AS (SELECT code, decode(key, 'hex') AS key, n FROM unnest($1::text[], $2::text[]) WITH ORDINALITY AS l(code, key, n)), "
                             "added AS (INSERT INTO main.tabrkdj (rowid, \"入库票号\", \"产品编号\", \"数量\", \"金额\") "
                             "SELECT (SELECT max(rowid) FROM main.tabrkdj) + n, '2099-01-01rkd0001', code, 100, 1250 FROM lines) "
                             "UPDATE main.tabkc SET \"库存数量\" = \"库存数量\" + 100 FROM lines "
                             "WHERE tabkc.\"_key_产品编号\" = lines.key AND tabkc.\"产品编号\" = lines.code"),
              {array(t.codes), array(t.keys)});
    b.c->exec(QStringLiteral("ROLLBACK"));
}

// The same 20-line ticket as the store's save writes it, its rows whole, in one statement over
// arrays (3 round trips: BEGIN, the statement, COMMIT): every field of each line, its sort key
// and its values' numbers; each value of the lines counted in the register's value dictionary
// once (the counts made by the client, as the store makes them); each product's stock row set;
// the ticket's 20 staged lines removed (staged before, untimed, as the store's save alone has
// them). Committed, as the store's save is: its lines stay in the register, as the store's do.
QByteArray textArray(const QStringList& items)
{
    QStringList quoted;
    for (QString v : items)
        quoted << u'"' + v.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
    return ("{" + quoted.join(u',') + "}").toUtf8();
}

void saveSameRows(Bare& b)
{
    const Ticket& t = ticket();
    const db::TableDef& reg = db::schema::table(db::tables::rkdj);
    static db::Collator coll;
    const QString number = QStringLiteral("2099-01-01rkd0001");
    const QByteArray numberKey = coll.sortKey(number).toHex();
    // The lines' fields, column by column, as the save writes them.
    std::vector<QStringList> columns(reg.fields.size());
    for (int i = 0; i < 20; ++i)
        for (size_t f = 0; f < reg.fields.size(); ++f) {
            const std::string_view name = reg.fields[f].name;
            const bool numeric = reg.fields[f].kind == db::Kind::Number || reg.fields[f].kind == db::Kind::Logical;
            QString v = numeric ? QStringLiteral("0") : QString();
            if (name == std::string_view("入库票号"))
                v = number;
            else if (name == std::string_view("产品编号"))
                v = t.codes[i];
            else if (name == std::string_view("数量"))
                v = QStringLiteral("10000");
            else if (name == std::string_view("进价"))
                v = QStringLiteral("1200");
            else if (name == std::string_view("金额"))
                v = QStringLiteral("120000");
            columns[f] << v;
        }
    // The values counted: field, value, lines, first and last line (from 1), least and greatest key.
    QStringList field, value, lines, first, last, lo, hi;
    for (auto f : reg.dictionary) {
        const int at = reg.indexOf(f);
        std::map<QString, std::pair<int, int>> seen; // value: lines, first
        QStringList order;
        for (int i = 0; i < 20; ++i) {
            auto [it, added] = seen.try_emplace(columns[size_t(at)][i], 0, i + 1);
            if (added)
                order << it->first;
            ++it->second.first;
        }
        int lastOf = 20;
        for (const QString& v : order) {
            field << QString::number(at);
            value << v;
            lines << QString::number(seen[v].first);
            first << QString::number(seen[v].second);
            for (int i = 0; i < 20; ++i)
                if (columns[size_t(at)][i] == v)
                    lastOf = i + 1;
            last << QString::number(lastOf);
            lo << QString::fromLatin1(numberKey);
            hi << QString::fromLatin1(numberKey);
        }
    }
    static const QString sql = [&] {
        const QString dict = QStringLiteral("main.") + db::sql::quoted(db::schema::dictionaryTable(reg));
        QStringList names, from, cols, ids;
        int p = 0;
        for (size_t f = 0; f < reg.fields.size(); ++f) {
            const bool numeric = reg.fields[f].kind == db::Kind::Number || reg.fields[f].kind == db::Kind::Logical;
            names << db::sql::quoted(reg.fields[f].name);
            from << QStringLiteral("$%1::%2[]").arg(++p).arg(numeric ? "bigint" : "text");
            cols << QStringLiteral("c%1").arg(f);
        }
        for (auto f : reg.valueIdFields()) {
            names << db::sql::quoted(db::schema::valueIdColumn(f));
            ids << QStringLiteral("(SELECT id FROM v WHERE v.field = %1 AND v.value = l.c%1)").arg(reg.indexOf(f));
        }
        const int arrays = p;
        return QStringLiteral(
                   "WITH l AS (SELECT * FROM unnest(%1) WITH ORDINALITY AS l(%2, n)), "
                   "base AS (SELECT coalesce(max(rowid), 0) AS r FROM main.tabrkdj), "
                   "v AS (INSERT INTO %3 AS d (field, value, id, lines, first, last, lo, hi) "
                   "SELECT u.f, u.val, (SELECT coalesce(max(id), 0) FROM %3) + u.o, u.cnt, u.fst + base.r, u.lst + base.r, decode(u.lo, 'hex'), decode(u.hi, 'hex') "
                   "FROM unnest($%4::int[], $%5::text[], $%6::bigint[], $%7::bigint[], $%8::bigint[], $%9::text[], $%10::text[]) WITH ORDINALITY AS u(f, val, cnt, fst, lst, lo, hi, o), base "
                   "ON CONFLICT (field, value) DO UPDATE SET lines = d.lines + excluded.lines, last = excluded.last, "
                   "lo = CASE WHEN excluded.lo < d.lo THEN excluded.lo ELSE d.lo END, hi = CASE WHEN excluded.hi > d.hi THEN excluded.hi ELSE d.hi END "
                   "RETURNING field, value, id), "
                   "ins AS (INSERT INTO main.tabrkdj (%11, \"_key_入库票号\", %12, rowid) "
                   "SELECT %2, decode($%13, 'hex'), %14, base.r + l.n FROM l, base), "
                   "gone AS (DELETE FROM main.ltabrkdj WHERE _owner = $%17) "
                   "UPDATE main.tabkc AS k SET \"产品名称\" = '', \"库存数量\" = k.\"库存数量\" + 10000, \"进价\" = 1200, "
                   "\"库存金额\" = (k.\"库存数量\" + 10000) * 1200 / 100 "
                   "FROM unnest($%15::text[], $%16::text[]) AS s(code, key) WHERE k.\"_key_产品编号\" = decode(s.key, 'hex') AND k.\"产品编号\" = s.code")
            .arg(from.join(u','), cols.join(u','), dict)
            .arg(arrays + 1).arg(arrays + 2).arg(arrays + 3).arg(arrays + 4).arg(arrays + 5).arg(arrays + 6).arg(arrays + 7)
            .arg(names.mid(0, int(reg.fields.size())).join(u','), names.mid(int(reg.fields.size())).join(u','))
            .arg(arrays + 8)
            .arg(ids.join(u','))
            .arg(arrays + 9).arg(arrays + 10).arg(arrays + 11);
    }();
    db::server::Connection::Params params;
    for (const QStringList& c : columns)
        params.push_back(textArray(c));
    for (const QStringList* a : {&field, &value, &lines, &first, &last, &lo, &hi})
        params.push_back(textArray(*a));
    params.push_back(numberKey);
    params.push_back(textArray(t.codes));
    params.push_back(textArray(t.keys));
    const QByteArray owner = "bare save";
    params.push_back(owner);
    b.state->PauseTiming();
    b.c->exec(QStringLiteral("INSERT INTO main.ltabrkdj (rowid, \"入库票号\", \"产品编号\", _owner) "
                             "SELECT coalesce((SELECT max(rowid) FROM main.ltabrkdj), 0) + g, $1, 'SP' || g, $2 FROM generate_series(1, 20) AS g"),
              {number.toUtf8(), owner});
    b.state->ResumeTiming();
    b.c->exec(QStringLiteral("BEGIN"));
    if (b.prepared.insert("sameRows").second)
        b.c->prepare("sameRows", sql, int(params.size()));
    b.c->execPrepared("sameRows", params);
    b.c->exec(QStringLiteral("COMMIT"));
}

void registerBare(const char* name, int roundTrips, void (*op)(Bare&))
{
    for (bool tcp : {false, true})
        benchmark::RegisterBenchmark((std::string("Bare/") + name + (tcp ? "/tcp" : "/socket")).c_str(),
                                     [tcp, roundTrips, op](benchmark::State& s) { run(s, tcp, roundTrips, op); })
            ->Unit(benchmark::kMicrosecond);
}

// ---- the store's own operations on the same rows, beside the bare statements ----

struct OnStore {
    std::unique_ptr<db::Store> store;
    std::unique_ptr<db::Cursor> cursor;
    QString number; // a ticket number in the middle of the register
    qint64 rowid = 0;
};

OnStore openStore(bool tcp)
{
    OnStore o;
    o.store = db::Store::openServer((tcp ? g->tcp() : g->socket()) + QStringLiteral(" dbname=") + g_books);
    db::server::Connection c(g->socket() + QStringLiteral(" dbname=") + g_books);
    db::server::Result mid = c.exec(QStringLiteral("SELECT \"入库票号\", rowid FROM main.tabrkdj WHERE rowid = (SELECT max(rowid) / 2 FROM main.tabrkdj)"));
    o.number = mid.text(0, 0);
    o.rowid = mid.number(0, 1);
    o.cursor = std::make_unique<db::Cursor>(*o.store, db::tables::rkdj);
    o.cursor->setOrder("入库票号");
    o.cursor->seek(o.number);
    return o;
}

// The store's operation's state while its timed loop runs (the state's own count of iterations
// stays 0 inside a range-for loop), for the operations that pause its timing.
benchmark::State* g_state = nullptr;
qint64 g_untimedTrips = 0;           // round trips of an operation's untimed part, not counted

void runStore(benchmark::State& state, bool tcp, const std::function<void(OnStore&)>& op)
{
    g_state = nullptr;
    try {
        OnStore o = openStore(tcp);
        op(o); // its statements prepared
        g_untimedTrips = 0;
        g_state = &state;
        const qint64 before = db::engine::serverRoundTrips();
        qint64 runs = 0;
        for (auto _ : state) {
            op(o);
            ++runs;
        }
        g_state = nullptr;
        state.counters["round_trips"] = double(db::engine::serverRoundTrips() - before - g_untimedTrips) / double(std::max<qint64>(runs, 1));
    } catch (const db::Error& e) {
        g_state = nullptr;
        return fail(state, e);
    }
}

void storeSeek(OnStore& o)
{
    benchmark::DoNotOptimize(o.cursor->seek(o.number));
}

void storeStep(OnStore& o)
{
    if (!o.cursor->next())
        o.cursor->seek(o.number);
}

void storeByRowid(OnStore& o)
{
    benchmark::DoNotOptimize(o.cursor->goTo(o.rowid));
}

void storeFirstPage(OnStore& o)
{
    // ">" on a ticket number in ticket order, to its first screenful (the time a screen waits);
    // the set is dropped after, untimed (its gathering in the background stopped).
    auto set = std::make_unique<db::ResultSet>(
        o.store->select(db::tables::rkdj, db::Condition::greater("入库票号", o.number), db::Order::by("入库票号")));
    benchmark::DoNotOptimize(set->rowsAt(0, 128).size());
    if (g_state) {
        g_state->PauseTiming();
        const qint64 before = db::engine::serverRoundTrips();
        set.reset();
        g_untimedTrips += db::engine::serverRoundTrips() - before;
        g_state->ResumeTiming();
    }
}

// A 20-line stock-in ticket through the program's own save: drawn, staged (timed or not: each
// staged line is a step of its own on the screen), saved.
void storeTicket(OnStore& o, bool stagingTimed)
{
    const auto& in = db::ticket::Kind::of(db::Movement::StockIn);
    const bool pause = !stagingTimed && g_state;
    const qint64 before = db::engine::serverRoundTrips();
    if (pause)
        g_state->PauseTiming();
    db::ticket::Owner screen(*o.store);
    // Each ticket under a day of its own, as a shop's days hold a few hundred at most: past a
    // day's 9,999th the draw would pass every later number of the day one by one.
    static int day = 0;
    const auto drawn = db::ticket::draw(*o.store, in, QDate(2099, 1, 1).addDays(day++));
    const Ticket& t = ticket();
    for (int i = 0; i < 20; ++i) {
        db::Row line(db::schema::table(in.stagingTable));
        line.set(in.numberField, drawn->number);
        line.set("产品编号", t.codes[i]);
        line.set("数量", db::Fixed2::fromUnits(100));
        line.set("进价", db::Fixed2::fromUnits(12));
        line.set("金额", db::Fixed2::fromUnits(1200));
        db::ticket::stage(*o.store, in, screen, line);
    }
    if (pause) {
        g_untimedTrips += db::engine::serverRoundTrips() - before;
        g_state->ResumeTiming();
    }
    const auto out = db::ticket::save(*o.store, in, screen, [](const db::ticket::Ask&) { return true; });
    if (out.written != 20)
        throw db::Error(db::Error::Kind::Other, QStringLiteral("ticket not saved"));
}
void storeSave(OnStore& o) { storeTicket(o, true); }
void storeSaveAlone(OnStore& o) { storeTicket(o, false); }

void registerStore(const char* name, void (*op)(OnStore&))
{
    for (bool tcp : {false, true})
        benchmark::RegisterBenchmark((std::string("Store/") + name + (tcp ? "/tcp" : "/socket")).c_str(),
                                     [tcp, op](benchmark::State& s) { runStore(s, tcp, op); })
            ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    registerStore("seek a ticket number", storeSeek);
    registerStore("step in ticket order", storeStep);
    registerStore("a line by its rowid", storeByRowid);
    registerStore("first 129 lines of \">\" on a ticket number", storeFirstPage);
    registerStore("20-line ticket save (stage and save)", storeSave);
    registerStore("20-line ticket save (the save alone)", storeSaveAlone);
    registerBare("seek a ticket number", 1, seek);
    registerBare("step in ticket order", 1, step);
    registerBare("a line by its rowid", 1, byRowid);
    registerBare("first 129 lines of \">\" on a ticket number", 1, firstPage);
    registerBare("20-line ticket save, statement by statement", 42, saveOneByOne);
    registerBare("20-line ticket save, one statement over arrays", 3, saveAsOne);
    registerBare("20-line ticket save, the same rows as the store's, one statement over arrays", 3, saveSameRows);
    return bench::runBenchmarks<QCoreApplication>(argc, argv, {&g_data, &g_cache}, prepare, [] {
        delete g;
        g = nullptr;
    });
}
