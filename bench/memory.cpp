/*
 * Takes the second number of statm, the resident pages, and converts it to KiB: 1,000 pages of
 * 4,096 bytes give 4,000.
 */
#include "bench/memory.h"

#include <cstdio>
#include <unistd.h>

namespace bench {

std::int64_t residentKiB()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long long size = 0, resident = 0;
    const int n = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    if (n != 2)
        return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace bench
