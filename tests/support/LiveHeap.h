#pragma once

#include <cstdint>

// The bytes the process holds on its heap now, the GL driver's included: what
// making something keeps, seen from outside it (the difference of two readings).
// In the sanitizer build the sanitizer allocator's count of live bytes, every
// thread's; elsewhere glibc's (its main arena in use plus the blocks it maps
// apart, pages included), where the calling thread's allocations land.
//
//     int64_t const before = testsupport::liveHeapBytes();
//     unsigned int const texture = CreateTextureFromIntData(pixels, width, height);
//     int64_t const added = testsupport::liveHeapBytes() - before;
namespace testsupport {

int64_t liveHeapBytes();

} // namespace testsupport
