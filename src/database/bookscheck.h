#pragma once
// Checking the books, without widgets: whether the data directory's files are whole and of the
// declared schema, and whether the books agree with themselves. It writes nothing.
//
// - the files: the engine's check of every page (quick_check) and the schema check of the
//   start-up, on each of the two files (books on a server have none: the server keeps its own);
// - the stock: each product's 库存数量 against its movements (stock-in + sales returns - stock-out
//   - purchase returns), and each stock row's 库存金额 against 库存数量 x 进价 as the stock rule
//   sets it (a row made by one adding line and never changed since holds that line's 金额);
// - the registers: lines whose product has no goods record, tickets whose lines disagree in the
//   head fields (date, partner, operator, settlement), and ticket numbers that two saves used
//   (the lines of one number lie in more than one run of the register).
//
// The books are read in one read transaction on a connection of the store's read pool, so that
// every figure is of one moment while other screens go on saving. A check takes seconds: it runs
// on a thread of its own (Job), the window asks for its progress.

#include "database/error.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace db {

class Store;

namespace books {

enum class Check { Files, Schema, Stock, StockValue, NoGoods, TicketHeads, TicketTwice };

struct Finding {
    Check check;
    QString where; // the file, product code or ticket number
    QString text;
};

struct CheckResult {
    Check check;
    QString title;    // "库存数量与出入库记录"
    QString examined; // "100,000 条库存记录"
    int faults = 0;   // every fault found, also those past the ones listed
};

struct Report {
    std::vector<CheckResult> checks; // in the order they ran
    std::vector<Finding> findings;   // at most kListed of each check
    qint64 elapsedMs = 0;
    bool sound() const;
    int faults(Check c) const;
};

// How many faults of one check the report lists; the others are counted.
inline constexpr int kListed = 1000;

// Called now and then with the share done (0 to 1); false stops the check.
using Progress = std::function<bool(double done)>;

// Checks the store's data directory. nullopt when stopped; throws Error when the books cannot be
// read at all (a file that cannot be read is a finding, not a failure).
std::optional<Report> run(Store& store, const Progress& progress = {});

// The report as CSV (UTF-8 with its mark, so that a spreadsheet reads the Chinese right): one line
// per check with its result, then one per finding.
QByteArray toCsv(const Report& r);
QString checkTitle(Check c);

// A check running on a thread of its own.
class Job {
public:
    explicit Job(Store& store);
    ~Job(); // stops the check and waits for it
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    double progress() const { return progress_.load(); }
    bool finished() const { return finished_.load(); }
    // Once finished: the report, or why there is none (a cancel gives neither).
    std::optional<Report> report() const;
    std::optional<Error> failure() const;
    void cancel();

private:
    std::atomic<double> progress_{0};
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    std::optional<Report> report_;
    std::optional<Error> failure_;
    std::thread thread_;
};

} // namespace books
} // namespace db
