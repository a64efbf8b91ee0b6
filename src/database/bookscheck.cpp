/*
 * Checks that the books agree with themselves and, unless they live on a server, that the data
 * files are whole. Checker reads the product codes, walks the four registers adding up what each
 * product moved, then holds the stock table and the product list against those sums. A second
 * thread checks the files' structure and pages meanwhile, keeping its findings apart until it has
 * been joined. Progress is told, and a stop taken, on the caller's thread. run() does one check
 * and returns its report, Job does the same on a thread of its own, and toCsv() writes a report
 * out as a table.
 */
#include "database/bookscheck.h"

#include "database/datadir.h"
#include "database/engine.h"
#include "database/readpool.h"
#include "database/sql.h"
#include "database/store.h"
#include "database/ticket.h"
#include "database/value.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <map>

namespace db::books {

namespace {

// Thrown by step() to unwind the whole check. It derives from neither Error nor std::exception, so
// the handlers inside Checker that turn errors into findings let it through, and only the free
// function run() catches it.
struct Stopped {};

// The registers as the users call them.
QString registerName(Movement m)
{
    switch (m) {
    case Movement::StockIn:
        return QStringLiteral("入库登记表");
    case Movement::StockOut:
        return QStringLiteral("出库登记表");
    case Movement::SalesReturn:
        return QStringLiteral("销售退货登记表");
    case Movement::PurchaseReturn:
        return QStringLiteral("进货退货登记表");
    }
    return {};
}

// The locale is fixed, so that the counts in a report look the same whatever the system's
// settings: 1234567 becomes 1,234,567.
QString grouped(qint64 n)
{
    return QLocale(QLocale::Chinese, QLocale::China).toString(n);
}

// Makes a QString of its own from the column's bytes, so the result may be kept after the
// statement has moved to its next row.
QString textOf(const engine::Statement& st, int col)
{
    const std::string_view t = st.text(col);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// What every product's movements add up to, and what a stock row made by its one line holds.
struct Moved {
    // Lines of the registers that add stock count up and those of the others count down: 10.00 in
    // and 3.00 out leave 7.00.
    Fixed2 sum;
    qint64 lines = 0;
    // The product's only line, when it has one: made the stock row if it adds stock.
    bool onlyAdds = false;
    // Taken from the first line read for the product and not cleared when more follow, so these
    // and onlyAdds mean something only while lines is 1.
    Fixed2 onlyQuantity, onlyPrice, onlyAmount;
    // Indexed with the enumerator's own value, so the four movements must keep the values 0 to 3;
    // a fifth would need a longer array.
    std::array<qint64, 4> linesOf{}; // by Movement
};

// Does one check and is then spent: run() moves the report out. The caller's thread owns report_,
// the totals and booksPart_; the files' thread writes only fileFindings_, filesChecked_ and the
// atomics.
class Checker {
public:
    Checker(Store& store, const Progress& progress) : store_(store), progress_(progress) {}

    Report run()
    {
        QElapsedTimer clock;
        clock.start();
        // Every check is entered before any work starts. That fixes the order of the report, lists
        // a check even when nothing was found, and means that result() adds no element later, so
        // references it returned stay valid.
        for (Check c : {Check::Files, Check::Schema, Check::Stock, Check::StockValue, Check::NoGoods, Check::TicketHeads,
                        Check::TicketTwice})
            result(c);
        // Must come before the thread starts, which reads fileBytes_ without a lock.
        sizeShares();
        // The page check of the files and the walk through the books read different things at
        // their own pace: they run side by side, the files on a thread of their own.
        struct Files {
            Checker& self;
            std::thread thread;
            ~Files()
            {
                // Runs on every way out of run(), an exception included. The thread uses this
                // object's members, so it has to be joined before they go, and a std::thread
                // destroyed while still joinable would end the program.
                self.stop_.store(true); // if the books stopped early
                if (thread.joinable())
                    thread.join();
            }
        } files{*this, std::thread([this] {
                    // Books on a server have no files of the program's: the server keeps its own.
                    if (!store_.onServer())
                        for (Container c : {Container::Parts, Container::Info})
                            if (!stop_.load())
                                checkFile(c);
                    // On a server this comes at once, so the progress starts with the files' share
                    // already counted.
                    filesPart_.store(1.0);
                    filesDone_.store(true);
                })};
        // Only Error is turned into a finding here; Stopped goes on up. After an Error the files
        // are still checked to the end, and the checks that had not been reached keep an empty
        // count of what was examined.
        try {
            checkBooks();
        } catch (const Error& e) {
            // A damaged file the page check names: the books cannot be read past it.
            add(Check::Files, QString(), QStringLiteral("账目读不出来，其余各项未能核对：%1").arg(e.message()));
        }
        booksPart_ = 1.0;
        // Waits in short sleeps instead of joining straight away, so that progress goes on being
        // told and a cancel is noticed while a large file is still being read.
        while (!filesDone_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            step();
        }
        files.thread.join();
        if (stop_.load())
            throw Stopped{};
        // The files' findings first, as their checks come first.
        std::vector<Finding> found;
        // Read only after the join, which makes the other thread's writes visible here. The faults
        // are counted now as add() counts them: all of them go into the total, but only the first
        // kListed of a check are listed.
        for (const Finding& f : fileFindings_)
            if (++result(f.check).faults <= kListed)
                found.push_back(f);
        found.insert(found.end(), report_.findings.begin(), report_.findings.end());
        report_.findings = std::move(found);
        result(Check::Files).examined = result(Check::Schema).examined =
            store_.onServer() ? QStringLiteral("0 个数据文件（账本在数据库服务器上，文件由服务器保管）") : QStringLiteral("%1 个数据文件").arg(filesChecked_);
        step();
        report_.elapsedMs = clock.elapsed();
        return std::move(report_);
    }

private:
    // ---- the share of the work done ----

    // The page check reads the whole of each file, the books walk every register line: each part
    // takes the share of the time it was measured to take on a decade of data.
    void sizeShares()
    {
        if (store_.onServer())
            return;
        // A missing file counts as 0 bytes, and the lower bound of 1 keeps checkFile() from
        // dividing by zero.
        qint64 bytes = 0;
        for (Container c : {Container::Parts, Container::Info})
            bytes += QFileInfo(QDir(store_.directory()).filePath(schema::fileName(c))).size();
        fileBytes_ = std::max<qint64>(bytes, 1);
    }
    // Tells the progress of both parts (on the caller's thread only); throws Stopped when told to stop.
    void step()
    {
        // With the files half read (0.5) and the books at 0.2, this gives 0.45 * 0.5 + 0.55 * 0.2
        // = 0.335.
        const double done = kFilesShare * filesPart_.load() + (1.0 - kFilesShare) * booksPart_;
        // The callback stops the check by returning false; without a callback there is no progress
        // to tell and nobody to ask. stop_ is set before the throw so that the files' thread gives
        // up too.
        if (stop_.load() || (progress_ && !progress_(std::min(1.0, done)))) {
            stop_.store(true);
            throw Stopped{};
        }
    }
    static constexpr double kFilesShare = 0.45;

    // For the caller's thread only, since it changes report_; the files' thread uses fileFault().
    // The count goes on past kListed while the list stops there, so a report can name fewer
    // findings than it counts.
    void add(Check c, const QString& where, const QString& text)
    {
        CheckResult& r = result(c);
        if (++r.faults <= kListed)
            report_.findings.push_back({c, where, text});
    }
    // A linear search over a handful of entries. The reference points into a vector, and would not
    // survive an entry being added after it.
    CheckResult& result(Check c)
    {
        for (CheckResult& r : report_.checks)
            if (r.check == c)
                return r;
        report_.checks.push_back({c, checkTitle(c), QString(), 0});
        return report_.checks.back();
    }

    // ---- the files (on their own thread: they touch only what is theirs) ----

    void fileFault(Check c, const QString& where, const QString& text) { fileFindings_.push_back({c, where, text}); }

    // Opens the file, checks its structure, then has the engine check its pages. A file that
    // cannot be opened ends the work on it; a structure fault does not, so both kinds can be
    // reported for one file.
    void checkFile(Container c)
    {
        const QString path = QDir(store_.directory()).filePath(schema::fileName(c));
        const QString file = QDir::toNativeSeparators(path);
        ++filesChecked_;
        const qint64 size = QFileInfo(path).size();
        const double before = filesPart_.load();
        // Files of 30 MB and 10 MB take 0.75 and 0.25 of the files' part; the second starts from
        // the 0.75 the first left behind. Only this thread writes filesPart_, so loading it and
        // storing a sum later loses nothing.
        const double share = double(size) / double(fileBytes_);
        std::unique_ptr<SQLite::Database> conn;
        try {
            conn = datadir::openChecked(path);
        } catch (const SQLite::Exception& e) {
            fileFault(Check::Files, file, QStringLiteral("数据文件打不开：%1").arg(QString::fromUtf8(e.what())));
            // A file that could not be opened still uses up its share, or the progress would never
            // reach the end.
            filesPart_.store(before + share);
            return;
        }
        try {
            datadir::checkOpened(*conn, c, file);
        } catch (const Error& e) {
            fileFault(Check::Schema, file, e.message());
        } catch (const SQLite::Exception& e) {
            fileFault(Check::Schema, file, QStringLiteral("数据文件的结构读不出来：%1").arg(QString::fromUtf8(e.what())));
        }
        // The engine's check of every page, its progress counted in its steps against the file's
        // size, and a stop taken between them.
        struct Ticks {
            Checker* self;
            double before, share;
            qint64 size;
            qint64 ticks = 0;
        } ticks{this, before, share, std::max<qint64>(size, 1)};
        // The engine calls back after about every 10000 of its virtual machine instructions.
        // Returning non-zero interrupts the running statement, which then comes out as an
        // exception from executeStep().
        sqlite3_progress_handler(
            conn->getHandle(), 10000,
            [](void* p) -> int {
                auto* t = static_cast<Ticks*>(p);
                ++t->ticks;
                // About one tick for every 90 KB of a file (measured on a decade of data).
                const double part = std::min(0.99, double(t->ticks) * 90000.0 / double(t->size));
                t->self->filesPart_.store(t->before + t->share * part);
                return t->self->stop_.load() ? 1 : 0;
            },
            &ticks);
        try {
            // Gives the single row "ok" when nothing is wrong, otherwise one row for each problem,
            // at most 100 of them.
            SQLite::Statement st(*conn, "PRAGMA quick_check(100)");
            QStringList found;
            while (st.executeStep())
                found << QString::fromUtf8(st.getColumn(0).getText());
            if (found != QStringList{QStringLiteral("ok")})
                for (const QString& f : found)
                    fileFault(Check::Files, file, QStringLiteral("引擎检查发现：%1").arg(f));
        } catch (const SQLite::Exception& e) {
            // After a stop this exception is the interruption asked for by the handler, not a
            // fault of the file.
            if (!stop_.load())
                fileFault(Check::Files, file, QStringLiteral("引擎检查未能完成：%1").arg(QString::fromUtf8(e.what())));
        }
        // The handler points at ticks, a local that goes before conn does, so it is taken off
        // while ticks still exists.
        sqlite3_progress_handler(conn->getHandle(), 0, nullptr, nullptr);
        filesPart_.store(before + share);
    }

    // ---- the books ----

    void checkBooks()
    {
        PooledConnection c(store_.readers());
        // In SQLite a plain BEGIN takes its view of the data at the first read, here the one in
        // readGoods().
        engine::Connection& h = *c->db;
        // One read transaction: every figure below is of the same moment.
        c->run(QStringLiteral("BEGIN"));
        // Declared after c, so the transaction ends while the connection is still held. A
        // destructor must not let an exception out, least of all while another one is unwinding,
        // so a failed COMMIT is swallowed.
        struct End {
            ReadConnection& c;
            ~End()
            {
                try {
                    c.run(QStringLiteral("COMMIT"));
                } catch (...) {
                }
            }
        } end{*c};
        try {
            readGoods(h);
            qint64 lines = 0;
            // The highest rowid stands in for the number of lines, as it is found without counting
            // the table. Deleted lines leave it too high, which only makes the progress fall short
            // before checkStock() sets it to 0.97.
            for (Movement m : {Movement::StockIn, Movement::StockOut, Movement::SalesReturn, Movement::PurchaseReturn})
                lines += lastRowid(h, ticket::Kind::of(m).registerTable);
            totalLines_ = std::max<qint64>(lines, 1);
            // All four registers must be read before checkStock() and noGoods(), which take moved_
            // as complete.
            for (Movement m : {Movement::StockIn, Movement::StockOut, Movement::SalesReturn, Movement::PurchaseReturn})
                readRegister(h, ticket::Kind::of(m));
            checkStock(h);
            noGoods();
        } catch (const SQLite::Exception& e) {
            // Rethrown inside translateSqliteErrors() because run() catches Error around the
            // books, and an SQLite exception would pass it by.
            translateSqliteErrors([&] { throw; });
        }
    }

    qint64 lastRowid(engine::Connection& h, std::string_view table)
    {
        // An empty table has no highest rowid; ifnull makes that 0.
        auto st = h.prepare(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1").arg(sql::qualified(schema::table(table))));
        st->step();
        return st->int64(0);
    }

    void readGoods(engine::Connection& h)
    {
        const TableDef& t = schema::table(tables::spinfo);
        auto st = h.prepare(QStringLiteral("SELECT %1 FROM %2").arg(sql::quoted(field::productCode), sql::qualified(t)));
        while (st->step())
            goods_.insert(textOf(*st, 0));
    }

    // Walks one register once for two purposes: each line is added to its product in moved_, and
    // the lines of one ticket number are gathered in g and judged by close() when the number
    // changes. Only one ticket's lines are held at a time, besides the scattered ones kept for
    // later.
    void readRegister(engine::Connection& h, const ticket::Kind& k)
    {
        const TableDef& t = schema::table(k.registerTable);
        const int sign = addsStock(k.movement) ? 1 : -1;
        const QString number = sql::quoted(k.numberField);
        // In ticket-number order, by the number's own index: the lines of one number come together.
        const QString q = QStringLiteral("SELECT rowid, %1, %2, %3, %4, %5, %6, %7, %8, %9 FROM %10 INDEXED BY %11 ORDER BY %1")
                              .arg(number, sql::quoted(field::productCode), sql::quoted(field::quantity),
                                   sql::quoted(field::amount), sql::quoted(priceField(k.movement)), sql::quoted(k.dateField),
                                   sql::quoted(k.partnerField), sql::quoted(field::ticketOperator), sql::quoted(field::settlement))
                              .arg(sql::qualified(t), sql::quoted(schema::plainIndexName(t, k.numberField)));
        // INDEXED BY makes the statement fail, rather than sort the whole register, when the index
        // is missing. The columns are read by position below: 0 rowid, 1 number, 2 product, 3
        // quantity, 4 amount, 5 price, 6 to 9 the heads in the order of kHeads.
        auto st = h.prepare(q);
        engine::Statement& s = *st;
        // Tickets whose lines are not one run of rowids, looked into once the walk has ended (a
        // server's connection reads one statement at a time).
        std::vector<std::pair<QString, std::vector<qint64>>> scattered;

        struct Group {
            QString number;
            std::vector<qint64> rowids;
            QStringList heads[4]; // the distinct dates, partners, operators, settlements
        } g;
        static const char* kHeads[4] = {"日期", "往来单位", "操作员", "结算方式"};
        qint64 tickets = 0;
        auto close = [&] {
            // Nothing has been gathered yet at the first line, nor at the end of an empty
            // register.
            if (g.rowids.empty())
                return;
            ++tickets;
            QStringList differ;
            for (int i = 0; i < 4; ++i)
                if (g.heads[i].size() > 1)
                    differ << QStringLiteral("%1（%2）").arg(QString::fromUtf8(kHeads[i]), g.heads[i].join(QStringLiteral("、")));
            if (!differ.isEmpty())
                add(Check::TicketHeads, g.number,
                    QStringLiteral("%1的%2行在表头上不一致：%3").arg(registerName(k.movement)).arg(g.rowids.size()).arg(differ.join(QStringLiteral("；"))));
            // The lines of one save lie together in the register: a line of another ticket between
            // two of them means that the number was saved more than once.
            std::sort(g.rowids.begin(), g.rowids.end());
            // Rowids 10, 11 and 14 span 14 - 10 + 1 = 5 places for 3 lines, so the ticket is kept
            // for a closer look. A gap alone proves nothing, as the lines in it may have been
            // deleted.
            if (g.rowids.back() - g.rowids.front() + 1 != qint64(g.rowids.size()))
                scattered.emplace_back(g.number, g.rowids);
            g.rowids.clear();
            for (auto& hd : g.heads)
                hd.clear();
        };
        qint64 read = 0;
        const double base = booksPart_;
        while (s.step()) {
            const QString num = textOf(s, 1);
            if (num != g.number || g.rowids.empty()) {
                close();
                g.number = num;
            }
            g.rowids.push_back(s.int64(0));
            for (int i = 0; i < 4; ++i) {
                const QString v = textOf(s, 6 + i);
                if (!g.heads[i].contains(v))
                    g.heads[i] << v;
            }
            const QString code = textOf(s, 2);
            Moved& m = moved_[code];
            const Fixed2 qty = Fixed2::fromCents(s.int64(3));
            // The sum runs on over all four registers, so it means the stock only once the last
            // one has been read.
            m.sum = sign > 0 ? m.sum + qty : m.sum - qty;
            if (++m.lines == 1) {
                m.onlyAdds = sign > 0;
                m.onlyQuantity = qty;
                m.onlyAmount = Fixed2::fromCents(s.int64(4));
                m.onlyPrice = Fixed2::fromCents(s.int64(5));
            }
            ++m.linesOf[size_t(k.movement)];
            ++read;
            // Every 8192 lines is often enough to show progress and notice a stop without a
            // callback for each line.
            if ((read % 8192) == 0) {
                booksPart_ = base + 0.95 * double(read) / double(totalLines_);
                step();
            }
        }
        // The last ticket has no following number to close it.
        close();
        s.reset();
        // Asks whether any line still stands in a gap. The rowids are sorted neighbours of one
        // ticket, so a line between them carries another number.
        auto between = h.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE rowid > ? AND rowid < ? LIMIT 1").arg(sql::qualified(t)));
        for (const auto& [number, rowids] : scattered) {
            QStringList runs;
            size_t from = 0;
            // With rowids 10, 11 and 14, a line found at 12 or 13 splits them into runs of 2 and 1
            // lines, and the number is reported as saved twice. With none found, it is one run and
            // no fault. The extra turn at i == size closes the last run without reading past the
            // end.
            for (size_t i = 1; i <= rowids.size(); ++i) {
                bool split = i == rowids.size();
                if (!split && rowids[i] != rowids[i - 1] + 1) {
                    between->bind(1, static_cast<std::int64_t>(rowids[i - 1]));
                    between->bind(2, static_cast<std::int64_t>(rowids[i]));
                    split = between->step();
                    // The statement has to be reset before new values can be bound for the next
                    // gap.
                    between->reset();
                }
                if (split) {
                    runs << QString::number(i - from);
                    from = i;
                }
            }
            if (runs.size() > 1)
                add(Check::TicketTwice, number,
                    QStringLiteral("%1中这个票号分%2次保存（各%3行），是%2张票用了同一个票号")
                        .arg(registerName(k.movement))
                        .arg(runs.size())
                        .arg(runs.join(QStringLiteral("、"))));
        }
        // Each register goes on from where the last one ended: with 100000 lines in all, a first
        // register of 40000 ends at 0.38, and the next has that as its base.
        booksPart_ = base + 0.95 * double(read) / double(totalLines_);
        step();
        CheckResult& heads = result(Check::TicketHeads);
        CheckResult& twice = result(Check::TicketTwice);
        // The text is written anew after each register with the totals so far, so it tells what
        // was really read should a later register fail.
        tickets_ += tickets;
        lines_ += read;
        heads.examined = twice.examined = QStringLiteral("%1 张票据（%2 行）").arg(grouped(tickets_), grouped(lines_));
    }

    // Holds each stock row against moved_ in both directions: rows whose figures disagree with the
    // lines, then products that have lines but no row. No stop is taken until the end, so a cancel
    // waits for the whole table.
    void checkStock(engine::Connection& h)
    {
        const TableDef& t = schema::table(tables::kc);
        auto st = h.prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5")
                                    .arg(sql::quoted(field::productCode), sql::quoted(field::stockQuantity),
                                         sql::quoted(field::purchasePrice), sql::quoted(field::stockValue), sql::qualified(t)));
        CheckResult& stock = result(Check::Stock);
        CheckResult& value = result(Check::StockValue);
        qint64 rows = 0;
        QSet<QString> stocked;
        while (st->step()) {
            ++rows;
            const engine::Statement& s = *st;
            const QString code = textOf(s, 0);
            const Fixed2 qty = Fixed2::fromCents(s.int64(1));
            const Fixed2 price = Fixed2::fromCents(s.int64(2));
            const Fixed2 val = Fixed2::fromCents(s.int64(3));
            // A second row of the same product is reported and still compared with the product's
            // full sum, so it may add a quantity finding as well.
            if (stocked.contains(code))
                add(Check::Stock, code, QStringLiteral("库存表中这个产品有不止一条记录"));
            stocked.insert(code);
            const auto it = moved_.find(code);
            // A product with a stock row but no lines is compared with an empty Moved, and its
            // finding shows 0 lines for each register.
            const Moved none;
            const Moved& m = it == moved_.end() ? none : it->second;
            if (m.sum != qty)
                add(Check::Stock, code,
                    QStringLiteral("库存数量为%1，出入库记录合计为%2（入库%3行、出库%4行、销售退货%5行、进货退货%6行），相差%7")
                        .arg(qty.toString(), m.sum.toString())
                        .arg(lineCount(m, Movement::StockIn))
                        .arg(lineCount(m, Movement::StockOut))
                        .arg(lineCount(m, Movement::SalesReturn))
                        .arg(lineCount(m, Movement::PurchaseReturn))
                        .arg((qty - m.sum).toString()));
            // After every change the value is quantity times price; a row made by one line and
            // never changed since holds that line's amount.
            std::optional<Fixed2> expected;
            try {
                // When the product cannot be worked out, expected stays empty. An empty optional
                // is unequal to any value, so the row is reported unless its only line accounts
                // for it.
                expected = qty.times(price);
            } catch (const Error&) {
            }
            // A line of 3.00 at 3.33 may carry the amount 10.00, while quantity times price is
            // 9.99. The row made by that line holds 10.00 and passes; once the product has a
            // second line, the value has to be the 9.99.
            const bool madeByItsOnlyLine = m.lines == 1 && m.onlyAdds && m.onlyQuantity == qty && m.onlyPrice == price && m.onlyAmount == val;
            if (expected != val && !madeByItsOnlyLine)
                add(Check::StockValue, code,
                    QStringLiteral("库存金额为%1，库存数量%2乘进价%3应为%4")
                        .arg(val.toString(), qty.toString(), price.toString(), expected ? expected->toString() : QStringLiteral("（超出范围）")));
        }
        // Every line of a product without a stock row was saved without touching the stock: the
        // first adding line makes the row, and a taking line of a product without one is dropped.
        for (const auto& [code, m] : moved_)
            if (!stocked.contains(code))
                add(Check::Stock, code,
                    QStringLiteral("库存表中没有这个产品，出入库记录中却有它的%1行（合计%2）").arg(m.lines).arg(m.sum.toString()));
        stock.examined = QStringLiteral("%1 条库存记录，%2 个有出入库记录的产品").arg(grouped(rows), grouped(qint64(moved_.size())));
        value.examined = QStringLiteral("%1 条库存记录").arg(grouped(rows));
        booksPart_ = 0.97;
        step();
    }

    static qint64 lineCount(const Moved& m, Movement k)
    {
        return m.linesOf[size_t(k)];
    }

    // Gives one finding for each product code, not for each line, with the lines counted by
    // register. Needs goods_ and moved_ complete.
    void noGoods()
    {
        CheckResult& r = result(Check::NoGoods);
        for (const auto& [code, m] : moved_) {
            if (goods_.contains(code))
                continue;
            QStringList in;
            for (Movement k : {Movement::StockIn, Movement::StockOut, Movement::SalesReturn, Movement::PurchaseReturn})
                if (const qint64 n = lineCount(m, k))
                    in << QStringLiteral("%1%2行").arg(registerName(k)).arg(n);
            add(Check::NoGoods, code.isEmpty() ? QStringLiteral("（空编号）") : code,
                QStringLiteral("商品信息中没有这个产品，登记表中有它的行：%1").arg(in.join(QStringLiteral("，"))));
        }
        r.examined = QStringLiteral("%1 个产品编号，%2 条商品信息").arg(grouped(qint64(moved_.size())), grouped(qint64(goods_.size())));
    }

    Store& store_;
    Progress progress_;
    Report report_;
    qint64 fileBytes_ = 1;
    qint64 totalLines_ = 1;
    // The share each part has done (0 to 1); the files' is written by their thread.
    std::atomic<double> filesPart_{0};
    // Not atomic: read and written on the caller's thread only.
    double booksPart_ = 0;
    std::atomic<bool> filesDone_{false};
    // Set on the caller's thread; the files' thread looks at it before each file and at every tick
    // of the page check.
    std::atomic<bool> stop_{false};
    // The files' thread's own, read once it has ended.
    std::vector<Finding> fileFindings_;
    // Counts the files tried, those that would not open included. Written by the files' thread and
    // read after the join.
    int filesChecked_ = 0;
    qint64 tickets_ = 0;
    qint64 lines_ = 0;
    QSet<QString> goods_;
    std::map<QString, Moved> moved_; // by product code
};

} // namespace

// Goes by the counts and not by the listed findings. A report without any checks counts as sound.
bool Report::sound() const
{
    return std::all_of(checks.begin(), checks.end(), [](const CheckResult& c) { return c.faults == 0; });
}

// A check that the report does not hold gives 0, just like one that found nothing.
int Report::faults(Check c) const
{
    for (const CheckResult& r : checks)
        if (r.check == c)
            return r.faults;
    return 0;
}

QString checkTitle(Check c)
{
    switch (c) {
    case Check::Files:
        return QStringLiteral("数据文件的完整性");
    case Check::Schema:
        return QStringLiteral("数据文件的结构");
    case Check::Stock:
        return QStringLiteral("库存数量与出入库记录");
    case Check::StockValue:
        return QStringLiteral("库存金额与数量、进价");
    case Check::NoGoods:
        return QStringLiteral("登记表中的产品与商品信息");
    case Check::TicketHeads:
        return QStringLiteral("票据各行的表头");
    case Check::TicketTwice:
        return QStringLiteral("重复使用的票号");
    }
    return {};
}

// Nothing is returned when the progress callback asked for a stop; the part of the report made
// until then is dropped. Faults in the books are findings in the report, not exceptions.
std::optional<Report> run(Store& store, const Progress& progress)
{
    try {
        return Checker(store, progress).run();
    } catch (const Stopped&) {
        return std::nullopt;
    }
}

QByteArray toCsv(const Report& r)
{
    auto cell = [](QString s) {
        // A cell with a comma, quote or line feed is put in quotes and its own quotes are doubled:
        // a"b becomes "a""b".
        if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n'))
            s = u'"' + s.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        return s;
    };
    QStringList lines;
    lines << QStringLiteral("检查项目,结果,位置,说明");
    // One row for each check with its full count, then one for each listed finding; a check with
    // more than kListed faults has fewer rows than its count says.
    for (const CheckResult& c : r.checks)
        lines << QStringList{cell(c.title), c.faults ? QStringLiteral("发现%1处问题").arg(c.faults) : QStringLiteral("无误"), QString(),
                             cell(QStringLiteral("检查了") + c.examined)}
                     .join(u',');
    for (const Finding& f : r.findings)
        lines << QStringList{cell(checkTitle(f.check)), QStringLiteral("问题"), cell(f.where), cell(f.text)}.join(u',');
    // The byte order mark at the front tells spreadsheet programs that the text is UTF-8; without
    // it the Chinese may be read in the system's own code page.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

// Runs the check on a new thread that keeps references to this job and to the store, so the store
// must outlive the job. Once finished there is a report, a failure, or neither, which means it was
// cancelled.
Job::Job(Store& store)
{
    thread_ = std::thread([this, &store] {
        try {
            auto r = run(store, [this](double d) {
                progress_.store(d);
                return !cancelled_.load();
            });
            std::lock_guard lock(mutex_);
            report_ = std::move(r);
        } catch (const Error& e) {
            std::lock_guard lock(mutex_);
            failure_ = e;
        } catch (const std::exception& e) {
            std::lock_guard lock(mutex_);
            failure_ = Error(Error::Kind::Other, QStringLiteral("账目核对未能完成。"), QString::fromUtf8(e.what()));
        }
        // Set last, after the outcome is stored, so whoever sees the job finished finds its report
        // or failure in place.
        finished_.store(true);
    });
}

Job::~Job()
{
    cancel();
}

// The flag is answered at the check's next progress call, and this waits until the thread has
// ended, so it can block for a while. Calling it again does nothing more, as the thread is no
// longer joinable.
void Job::cancel()
{
    cancelled_.store(true);
    if (thread_.joinable())
        thread_.join();
}

// Hands out a copy made under the lock; it is empty while the job is running and after a cancel.
std::optional<Report> Job::report() const
{
    std::lock_guard lock(mutex_);
    return report_;
}

std::optional<Error> Job::failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

} // namespace db::books
