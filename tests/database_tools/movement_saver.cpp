// Enters and saves tickets of the four movement kinds through the program's own save path, as a
// running copy of the program with one screen of each kind open: 登记 takes up the lines of gone
// screens and draws a number, the lines are staged, the save asks its questions and writes in one
// transaction. Each line records in 货位 how many lines of its ticket are to be written, and in 经手人
// the ticket it belongs to ("<seed>-<ticket>"); a line marked "no" in 车型 takes far more than any
// stock holds, is always asked about and answered No.
//
// Usage:
//   movement_saver <data directory> <seed>
//       saves until it is killed; the lines of a ticket are staged in one transaction.
//   movement_saver <data directory> <seed> <tickets> <log file>
//       saves that many tickets, staging their lines one by one as the screen does, and writes to
//       the log one line for each answer a save gave: "<ticket> <status> <number> <lines written>".
//       A save that did not go through is tried again (up to five times in all), as the user would
//       press 保存 again; a ticket still not saved then is cancelled and logged "cancelled".

#include "database/ticket.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <random>

namespace {

const char* statusName(db::ticket::Outcome::Status s)
{
    using S = db::ticket::Outcome::Status;
    switch (s) {
    case S::Saved: return "saved";
    case S::Empty: return "empty";
    case S::StockChanged: return "stock-changed";
    case S::StagingChanged: return "staging-changed";
    case S::NoFreeNumber: return "no-free-number";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    auto store = db::Store::openAt(QString::fromLocal8Bit(argv[1]));
    // Copies that write back to back, on a machine busy with other tests, may each wait longer
    // than a user's few seconds for the others: what is checked here is what gets written.
    store->setLockWait(60000);
    const int seed = std::atoi(argv[2]);
    const int tickets = argc > 4 ? std::atoi(argv[3]) : -1;
    std::unique_ptr<QFile> logFile;
    QTextStream log;
    if (tickets >= 0) {
        logFile = std::make_unique<QFile>(QString::fromLocal8Bit(argv[4]));
        if (!logFile->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return 2;
        log.setDevice(logFile.get());
    }
    std::mt19937 rng{unsigned(seed)};
    const db::Movement kinds[] = {db::Movement::StockIn, db::Movement::StockOut, db::Movement::SalesReturn,
                                  db::Movement::PurchaseReturn};
    // One open screen of each kind.
    std::map<db::Movement, std::unique_ptr<db::ticket::Owner>> screens;
    for (db::Movement m : kinds)
        screens[m] = std::make_unique<db::ticket::Owner>(*store);
    const auto asker = [](const db::ticket::Ask& a) {
        if (a.what == db::ticket::Ask::What::NoStockRow) {
            std::fprintf(stderr, "a product without a stock row\n");
            std::exit(4);
        }
        return a.staged.text("车型") != QStringLiteral("no");
    };
    for (int t = 0; tickets < 0 || t < tickets; ++t) {
        const db::ticket::Kind& k = db::ticket::Kind::of(kinds[rng() % 4]);
        const db::ticket::Owner& screen = *screens[k.movement];
        const int lines = 1 + int(rng() % (tickets < 0 ? 6 : 4));
        std::vector<bool> refused(size_t(lines), false);
        int kept = lines;
        if (k.takesStock())
            for (auto&& r : refused)
                if (rng() % 5 == 0) {
                    r = true;
                    --kept;
                }
        const QString tag = QStringLiteral("%1-%2").arg(seed).arg(t);
        try {
            db::ticket::adopt(*store, k, screen);
            const auto drawn = db::ticket::draw(*store, k, QDate(2003, 7, 17));
            if (!drawn)
                return 3;
            {
                // Killed at random, the loop stages each ticket whole, so that a staged ticket is
                // whole; counting, it stages line by line as the screen does.
                std::optional<db::Transaction> tx;
                if (tickets < 0)
                    tx.emplace(*store);
                for (int i = 0; i < lines; ++i) {
                    db::Row line(db::schema::table(k.stagingTable));
                    line.set(k.numberField, drawn->number);
                    line.set("产品编号", QStringLiteral("SP%1").arg(int(rng() % 10) + 1, 5, 10, QLatin1Char('0')));
                    line.set("产品名称", QStringLiteral("配件"));
                    line.set("车型", refused[size_t(i)] ? QStringLiteral("no") : QStringLiteral("yes"));
                    line.set("货位", QStringLiteral("n=%1").arg(kept));
                    line.set("经手人", tag);
                    const db::Fixed2 qty = refused[size_t(i)] ? db::Fixed2::fromUnits(900000) : db::Fixed2::fromUnits(1 + int(rng() % 5));
                    const db::Fixed2 price = db::Fixed2::fromCents(100 + int(rng() % 900));
                    line.set("数量", qty);
                    line.set(db::priceField(k.movement), price);
                    line.set("金额", qty.times(price));
                    line.set(k.dateField, QDate(2003, 7, 17));
                    db::ticket::stage(*store, k, screen, line);
                }
                if (tx)
                    tx->commit();
            }
            if (tickets < 0) {
                db::ticket::save(*store, k, screen, asker);
                continue;
            }
            bool saved = false;
            for (int attempt = 0; attempt < 5 && !saved; ++attempt) {
                db::ticket::Outcome out;
                try {
                    out = db::ticket::save(*store, k, screen, asker);
                } catch (const db::Error& e) {
                    log << tag << " error - 0\n";
                    continue;
                }
                QString number = drawn->number;
                for (const auto& r : out.renumbered)
                    if (r.from == drawn->number)
                        number = r.to;
                log << tag << ' ' << statusName(out.status) << ' ' << number << ' ' << out.written << '\n';
                saved = out.status == db::ticket::Outcome::Status::Saved;
            }
            if (!saved) {
                db::ticket::cancel(*store, k, screen);
                log << tag << " cancelled - 0\n";
            }
            log.flush();
        } catch (const db::Error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            if (tickets >= 0)
                return 5;
        }
    }
    return 0;
}
