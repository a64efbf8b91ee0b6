#pragma once
// Large data directories for benchmarks: a catalogue, partners, employees, four registers of
// ticket lines spread over ten years and the stock they add up to. Every row goes in through the
// store's own insert path, so sort keys and stored forms are exactly what the program writes.

#include <QDate>
#include <QString>

namespace bench {

struct Sizes {
    int products = 100000;
    int stockInLines = 1000000;  // tabrkdj
    int stockOutLines = 1000000; // tabckdj
    int returnLines = 100000;    // each of tabckth and tabrkth
    int stockRows = 100000;      // tabkc: the products that have moved; never more than products
    int customers = 10000;
    int suppliers = 10000;
    int employees = 10000;

    static Sizes full() { return {}; }
    // Every count times f, rounded, and at least one of each master row.
    Sizes scaled(double f) const;
    // Names the sizes in a file name: equal sizes, equal text.
    QString key() const;
};

// The first operator of a generated data directory (level "1").
inline constexpr const char* kOperatorNumber = "0001";
inline constexpr const char* kOperatorName = "管理员";
inline constexpr const char* kOperatorPassword = "bench";

// The days the tickets are spread over: ten years.
QDate firstTicketDate();
QDate lastTicketDate();

// "2019-03-07rkd0042": the date, the letters and the four-digit sequence.
QString ticketNumber(const QDate& day, const QString& letters, int sequence);

// Creates the data directory `dataDir` (which must not exist) and fills it. The same sizes and
// seed always give the same rows.
void generate(const QString& dataDir, const Sizes& sizes, unsigned seed);

struct CachedData {
    QString dir;            // the data directory
    bool generated = false; // made by this call rather than found
    double seconds = 0;     // how long making it took
};

// The data directory for these sizes and seed under cacheRoot, generated on first use and found
// again later. A directory appears under its final name only once it is complete, so an
// interrupted generation is simply done again, and two processes may ask at once.
CachedData cachedData(const QString& cacheRoot, const Sizes& sizes, unsigned seed);

} // namespace bench
