#pragma once
// The process's resident memory, for showing that a long walk through a table holds it flat.

#include <cstdint>

namespace bench {

// Resident set size in KiB (from /proc/self/statm; 0 where that is not available).
std::int64_t residentKiB();

} // namespace bench
