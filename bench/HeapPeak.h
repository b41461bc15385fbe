#pragma once

#include <cstdint>

// The bytes live through operator new in the benchmark program, and their highest
// point since the last restart: what a reader holds at its peak, seen from
// outside it. Counted by the replacements of the global operator new and delete
// in HeapPeak.cpp (block sizes as malloc_usable_size tells them), so only
// allocations through new count, not the GL driver's malloc.
//
//     int64_t const before = heappeak::restart();
//     read();
//     int64_t const peakGrowth = heappeak::peak() - before;
namespace heappeak {

// Sets the peak to the bytes live now, and returns them.
int64_t restart();
int64_t peak();

} // namespace heappeak
