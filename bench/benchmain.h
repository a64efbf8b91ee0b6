#pragma once
// The main of a benchmark program over a data set, written once: `--data=full|smoke`,
// `--cache=DIR` and the program's own options taken, the rest given to Google Benchmark; the
// application the program needs (QApplication for screens, QCoreApplication otherwise); a failure
// while preparing or running said in one line.

#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct MainOptions {
    std::string* data;  // "full" or "smoke"
    QString* cache;     // where generated data sets are kept
    // The program's own options: given each argument, true when it took it.
    std::function<bool(const std::string& arg)> own = {};
};

// Screens drawn under the offscreen platform, which says at every window shown that it has no
// window manager: that is not repeated.
inline void offscreenAndQuiet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (!msg.contains(QStringLiteral("This plugin does not support")) && !msg.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            std::fprintf(stderr, "%s\n", qPrintable(msg));
        if (type == QtFatalMsg)
            std::abort();
    });
}

// Runs the registered benchmarks after `prepare`; `finish` runs at the end either way.
template <class App>
int runBenchmarks(int argc, char** argv, const MainOptions& o, const std::function<void()>& prepare,
                  const std::function<void()>& finish)
{
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--data=", 0) == 0)
            *o.data = a.substr(7);
        else if (a.rfind("--cache=", 0) == 0)
            *o.cache = QString::fromStdString(a.substr(8));
        else if (!o.own || !o.own(a))
            rest.push_back(argv[i]);
    }
    if (*o.data != "full" && *o.data != "smoke") {
        std::fprintf(stderr, "--data must be full or smoke\n");
        return 2;
    }
    int n = int(rest.size());
    App app(n, rest.data());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data()))
        return 2;
    try {
        prepare();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the benchmark failed: %s\n", e.what());
        finish();
        return 1;
    }
    benchmark::Shutdown();
    finish();
    return 0;
}

} // namespace bench
