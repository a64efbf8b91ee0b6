/*
 * Adds Markdown tables comparing the store with bare SQLite to Google Benchmark's console output.
 * ReportRuns() files each run's time under operation, data set and implementation, all read from
 * the benchmark's name, and Finalize() turns the collected times into medians, ratios and
 * verdicts. The comparison looks for the implementations "store" and "bare" by exactly these
 * names. describe() supplies the text for an operation and, when called before the runs, its place
 * in the tables.
 */
#include "bench/ratio_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace bench {

namespace {

// Takes a copy because it sorts. No values give NAN, which carries through the ratio and is
// printed as "-".
double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // An even count takes the mean of the middle two: 1, 2, 4, 9 give 3.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string fixed(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// 1,500,000 becomes "1.5M", 12,300,000 becomes "12M" and 2,500 becomes "2.5k".
std::string rowsText(double rows)
{
    if (rows >= 1e6)
        return fixed(rows / 1e6, rows >= 1e7 || std::fmod(rows, 1e6) == 0 ? 0 : 1) + "M";
    if (rows >= 1e3)
        return fixed(rows / 1e3, std::fmod(rows, 1e3) == 0 ? 0 : 1) + "k";
    return fixed(rows, 0);
}

} // namespace

std::string formatSeconds(double s)
{
    // Tested first, since NaN fails every comparison below and would reach the last line.
    if (std::isnan(s))
        return "-";
    if (s < 1e-6)
        return fixed(s * 1e9, 0) + " ns";
    // Small values get a second decimal: 2.5e-6 gives "2.50 µs", 25e-6 gives "25.0 µs".
    if (s < 1e-3)
        return fixed(s * 1e6, s < 1e-5 ? 2 : 1) + " µs";
    if (s < 1)
        return fixed(s * 1e3, s < 1e-2 ? 2 : 1) + " ms";
    return fixed(s, 2) + " s";
}

// The operation must match the part of the benchmark's name before the data set. Describing it
// again replaces the text but keeps its place.
void RatioReport::describe(const std::string& operation, const std::string& what)
{
    what_[operation] = what;
    if (std::find(order_.begin(), order_.end(), operation) == order_.end())
        order_.push_back(operation);
}

void RatioReport::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
        if (r.error_occurred) {
            error_ = true;
            continue;
        }
        // Aggregates such as mean and median are passed over; counting them would mix them into
        // the medians taken later.
        if (r.run_type != Run::RT_Iteration || r.iterations == 0)
            continue;
        const std::string name = r.run_name.function_name;
        // The name is split from the back, so an operation may contain slashes itself:
        // "a/b/100k/store" gives "a/b", "100k" and "store". Names with fewer than two slashes are
        // left out of the tables.
        const size_t implAt = name.rfind('/');
        if (implAt == std::string::npos)
            continue;
        const size_t setAt = name.rfind('/', implAt - 1);
        if (setAt == std::string::npos)
            continue;
        const std::string op = name.substr(0, setAt);
        const std::string set = name.substr(setAt + 1, implAt - setAt - 1);
        const std::string impl = name.substr(implAt + 1);
        if (std::find(order_.begin(), order_.end(), op) == order_.end())
            order_.push_back(op);
        Times& t = times_[op][set][impl];
        // Seconds per iteration, one entry for each repetition.
        t.seconds.push_back(r.real_accumulated_time / double(r.iterations));
        if (auto it = r.counters.find("rows"); it != r.counters.end())
            t.rows = it->second.value;
        // The largest growth of the repetitions counts, so one that stayed flat cannot hide one
        // that grew.
        if (auto it = r.counters.find("rss_growth_kib"); it != r.counters.end())
            t.rssGrowthKiB = std::max(t.rssGrowthKiB, it->second.value);
    }
}

void RatioReport::Finalize()
{
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    out << "\nStore against bare SQLite in the same run (medians over repetitions; ratio target <= "
        << fixed(ratioTarget_, 1) << "):\n\n";
    out << "| operation | what | data | rows | store | bare | ratio | target |\n";
    out << "|---|---|---|---:|---:|---:|---:|---|\n";
    std::ostringstream growth, memory;
    for (const std::string& op : order_) {
        auto& bySet = times_[op];
        std::vector<std::string> sets;
        // Sets listed in dataSets_ come first in that order, then others in map order. The growth
        // table below takes the first as the small set and the last as the large one, so dataSets_
        // must run from small to large.
        for (auto& s : dataSets_)
            if (bySet.count(s))
                sets.push_back(s);
        for (auto& [s, _] : bySet)
            if (std::find(sets.begin(), sets.end(), s) == sets.end())
                sets.push_back(s);
        for (const std::string& set : sets) {
            auto& impls = bySet[set];
            const double store = median(impls["store"].seconds);
            const double bare = median(impls["bare"].seconds);
            // 3 ms against 2 ms gives 1.50. If either side was not measured the ratio is NaN and
            // the verdict stays "-".
            const double ratio = store / bare;
            const double rows = std::max(impls["store"].rows, impls["bare"].rows);
            std::string verdict = "-";
            if (!std::isnan(ratio))
                verdict = ratio <= ratioTarget_ ? "met" : "MISSED";
            out << "| " << op << " | " << what_[op] << " | " << set << " | " << (rows > 0 ? rowsText(rows) : "-") << " | "
                << formatSeconds(store) << " | " << formatSeconds(bare) << " | "
                << (std::isnan(ratio) ? "-" : fixed(ratio, 2)) << " | " << verdict << " |\n";
            // A negative growth means it was not measured, and such entries get no row.
            for (auto& [impl, t] : impls)
                if (t.rssGrowthKiB >= 0)
                    memory << "| " << op << " | " << impl << " | " << set << " | "
                           << fixed(t.rssGrowthKiB, 0) << " KiB | "
                           << (t.rssGrowthKiB <= flatLimitKiB_ ? "flat" : "GROWS") << " |\n";
        }
        // Needs a limit for the operation and two data sets. With 2 ms on the small and 5 ms on
        // the large set, the store grows 2.50x.
        if (auto g = growth_.find(op); g != growth_.end() && sets.size() >= 2) {
            const double small = median(bySet[sets.front()]["store"].seconds);
            const double large = median(bySet[sets.back()]["store"].seconds);
            const double smallBare = median(bySet[sets.front()]["bare"].seconds);
            const double largeBare = median(bySet[sets.back()]["bare"].seconds);
            const double f = large / small;
            growth << "| " << op << " | " << sets.front() << " -> " << sets.back() << " | " << fixed(f, 2) << "x | "
                   << fixed(largeBare / smallBare, 2) << "x | " << (f <= g->second ? "met" : "MISSED") << " (<= "
                   << fixed(g->second, 1) << "x) |\n";
        }
    }
    if (!growth.str().empty()) {
        out << "\nGrowth of the store's time with the data (bare beside it):\n\n";
        out << "| operation | data | store grows | bare grows | target |\n|---|---|---:|---:|---|\n" << growth.str();
    }
    if (!memory.str().empty()) {
        out << "\nResident memory gained while walking (limit " << fixed(flatLimitKiB_, 0) << " KiB):\n\n";
        out << "| operation | impl | data | growth | |\n|---|---|---|---:|---|\n" << memory.str();
    }
    out.flush();
}

// Takes milliseconds, unlike formatSeconds(), and a negative value stands for none: 0.05 gives
// "50.0 µs", 5 gives "5.00 ms".
std::string formatMs(double v)
{
    char b[32];
    if (v < 0)
        return "–";
    if (v < 0.1)
        std::snprintf(b, sizeof b, "%.1f µs", v * 1000);
    else if (v < 10)
        std::snprintf(b, sizeof b, "%.2f ms", v);
    else
        std::snprintf(b, sizeof b, "%.1f ms", v);
    return b;
}

} // namespace bench
