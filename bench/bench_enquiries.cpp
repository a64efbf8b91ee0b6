// (being written) the enquiry screens over the full data.
#include "bench/datagen.h"
#include <QApplication>
#include <cstdio>
#include <cstring>
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bench::Sizes s = bench::Sizes::full();
    s.returnLines = 1000000;
    bool smoke = argc > 1 && std::strcmp(argv[1], "--data=smoke") == 0;
    if (smoke) s = s.scaled(0.01);
    auto c = bench::cachedData(QStringLiteral(ARDENVO_BENCH_DATA), s, 20240601);
    std::printf("%s %d %.1f\n", qPrintable(c.dir), c.generated, c.seconds);
}
