// Fills a new data directory with generated rows.
//
// Usage: make_bench_data <new data directory> [scale] [seed]
//   scale 1 (the default) gives 100,000 products and a million lines in each of the stock-in and
//   stock-out registers; 0.01 gives a hundredth of every count.

#include "bench/datagen.h"

#include "database/error.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <new data directory> [scale] [seed]\n", argv[0]);
        return 2;
    }
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    const unsigned seed = argc > 3 ? unsigned(std::atoi(argv[3])) : 1u;
    const bench::Sizes sizes = bench::Sizes::full().scaled(scale);
    QElapsedTimer clock;
    clock.start();
    try {
        bench::generate(QString::fromLocal8Bit(argv[1]), sizes, seed);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%s: %s in %.1f s\n", argv[1], qPrintable(sizes.key()), clock.elapsed() / 1000.0);
    return 0;
}
