#include "tests/support/LiveHeap.h"

#include <malloc.h>

#include <cstddef>

// Defined by the sanitizer runtime when there is one.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace testsupport {

int64_t liveHeapBytes()
{
    if (__sanitizer_get_current_allocated_bytes)
        return int64_t(__sanitizer_get_current_allocated_bytes());
    struct mallinfo2 const heap = mallinfo2();
    return int64_t(heap.uordblks + heap.hblkhd);
}

} // namespace testsupport
