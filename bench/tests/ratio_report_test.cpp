// The summary pairs each store run with its bare run, takes medians over repetitions and holds
// ratios, growth and memory to their limits.

#include "bench/ratio_report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using BenchRun = benchmark::BenchmarkReporter::Run;

// Builds a finished run by hand. The reporter is given accumulated time, so the time per iteration
// is multiplied by the 10 iterations: 1e-6 s becomes 1e-5 s in total. A negative rssKiB leaves the
// memory counter unset, while 0 would be recorded.
BenchRun run(const std::string& name, double secondsPerIteration, double rssKiB = -1)
{
    BenchRun r;
    r.run_name.function_name = name;
    r.iterations = 10;
    r.real_accumulated_time = secondsPerIteration * 10;
    r.cpu_accumulated_time = r.real_accumulated_time;
    r.repetitions = 1;
    r.repetition_index = 0;
    if (rssKiB >= 0)
        r.counters["rss_growth_kib"] = rssKiB;
    return r;
}

// Hands the runs over one per call, so the report has to collect repetitions across calls before
// Finalize prints. The ratio target stays at its default of 1.3. The result is cut to start at the
// summary's heading; without that heading substr throws and the test fails.
std::string summary(const std::vector<BenchRun>& runs)
{
    std::ostringstream out, err;
    bench::RatioReport report(benchmark::ConsoleReporter::OO_None);
    report.SetOutputStream(&out);
    report.SetErrorStream(&err);
    report.setDataSets({"10k", "1M"});
    report.describe("Seek/t", "seek");
    report.holdGrowth("Seek/t", 2.0);
    report.setFlatMemoryLimit(100);
    for (const BenchRun& r : runs)
        report.ReportRuns({r});
    report.Finalize();
    const std::string s = out.str();
    return s.substr(s.find("Store against bare"));
}

TEST(RatioReport, RatiosOfMediansAgainstTheTarget)
{
    // The three store times have the median 1.2 µs, where their mean would be about 3.7 µs, so the
    // slow outlier must not count. 1.2 / 1.0 gives 1.20, under 1.3.
    const std::string s = summary({run("Seek/t/10k/store", 1e-6), run("Seek/t/10k/store", 9e-6), run("Seek/t/10k/store", 1.2e-6),
                                   run("Seek/t/10k/bare", 1e-6), run("Seek/t/1M/bare", 2e-6), run("Seek/t/1M/store", 2.2e-6)});
    EXPECT_NE(s.find("| Seek/t | seek | 10k | - | 1.20 µs | 1.00 µs | 1.20 | met |"), std::string::npos) << s;
    EXPECT_NE(s.find("| Seek/t | seek | 1M | - | 2.20 µs | 2.00 µs | 1.10 | met |"), std::string::npos) << s;
    // 1.2 µs to 2.2 µs is within twice.
    EXPECT_NE(s.find("| Seek/t | 10k -> 1M | 1.83x | 2.00x | met"), std::string::npos) << s;
}

TEST(RatioReport, MissesAreShownAsMissed)
{
    // The store takes 2 µs against 1 µs, a ratio of 2.00, and grows from 2 to 5 µs, 2.50 times
    // where 2 are allowed. Walk/t is never described, yet its memory is still listed: 500 KiB is
    // over the limit of 100, 20 KiB under it.
    const std::string s = summary({run("Seek/t/10k/store", 2e-6), run("Seek/t/10k/bare", 1e-6), run("Seek/t/1M/store", 5e-6),
                                   run("Seek/t/1M/bare", 4e-6), run("Walk/t/1M/store", 1, 500), run("Walk/t/1M/bare", 1, 20)});
    EXPECT_NE(s.find("| 2.00 | MISSED |"), std::string::npos) << s;
    EXPECT_NE(s.find("| Seek/t | 10k -> 1M | 2.50x | 4.00x | MISSED"), std::string::npos) << s;
    EXPECT_NE(s.find("| Walk/t | store | 1M | 500 KiB | GROWS |"), std::string::npos) << s;
    EXPECT_NE(s.find("| Walk/t | bare | 1M | 20 KiB | flat |"), std::string::npos) << s;
}

TEST(RatioReport, AFailedBenchmarkIsRemembered)
{
    bench::RatioReport report(benchmark::ConsoleReporter::OO_None);
    std::ostringstream out;
    report.SetOutputStream(&out);
    report.SetErrorStream(&out);
    BenchRun r = run("Seek/t/10k/store", 1e-6);
    EXPECT_FALSE(report.anyError());
    r.error_occurred = true;
    r.error_message = "a seek failed";
    report.ReportRuns({r});
    EXPECT_TRUE(report.anyError());
}

} // namespace
