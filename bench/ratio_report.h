#pragma once
// Pairs each store benchmark with the bare SQLite benchmark that does the same work in the same
// run, and prints their ratio and the targets they are held to.
//
// Benchmarks are named "<operation>/<data set>/store" and "<operation>/<data set>/bare". With
// repetitions the median of each is used. A benchmark may set the counters "rows" (the rows of the
// table it works on) and "rss_growth_kib" (resident memory gained while it ran).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReport : public benchmark::ConsoleReporter {
public:
    explicit RatioReport(OutputOptions options) : ConsoleReporter(options) {}
    // What an operation measures, shown beside it in the summary; operations are listed in the
    // order they are first described.
    void describe(const std::string& operation, const std::string& what);
    // Operations whose store time must not grow more than `limit` times from the smallest data set
    // to the largest.
    void holdGrowth(const std::string& operation, double limit) { growth_[operation] = limit; }
    void setRatioTarget(double r) { ratioTarget_ = r; }
    // Most resident memory a walk may gain, in KiB.
    void setFlatMemoryLimit(double kib) { flatLimitKiB_ = kib; }
    // Data sets in the order they grow.
    void setDataSets(std::vector<std::string> names) { dataSets_ = std::move(names); }

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    bool anyError() const { return error_; }

private:
    struct Times {
        std::vector<double> seconds; // per iteration, one per repetition
        double rows = 0;
        double rssGrowthKiB = -1;
    };
    // operation -> data set -> implementation -> times
    std::map<std::string, std::map<std::string, std::map<std::string, Times>>> times_;
    std::vector<std::string> order_; // operations as described, then as first seen
    std::map<std::string, std::string> what_;
    std::map<std::string, double> growth_;
    std::vector<std::string> dataSets_;
    double ratioTarget_ = 1.3;
    double flatLimitKiB_ = 4096;
    bool error_ = false;
};

// "12.3 µs", "1.84 ms".
std::string formatSeconds(double s);
// Milliseconds as a screen table shows them ("–" for none, µs under 0.1 ms).
std::string formatMs(double ms);

} // namespace bench
