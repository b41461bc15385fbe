/*
 * Feeds each allocation the sanitizer reports into two process-wide counters, from any thread. An
 * AllocationCount keeps their values at construction and answers the growth since then. Releases
 * subtract nothing.
 */
#include "tests/support/AllocationCount.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace {

std::atomic<uint64_t> allocatedBytes { 0 };
std::atomic<uint64_t> allocationCount { 0 };

} // namespace

// Called by the sanitizer runtime for every allocation and release.
extern "C" void __sanitizer_malloc_hook(void const volatile*, size_t size)
{
    allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    allocationCount.fetch_add(1, std::memory_order_relaxed);
}

extern "C" void __sanitizer_free_hook(void const volatile*)
{
}

namespace testsupport {

AllocationCount::AllocationCount()
    : bytesAtStart(allocatedBytes.load())
    , allocationsAtStart(allocationCount.load())
{
}

AllocationCount::~AllocationCount() = default;

uint64_t AllocationCount::bytes() const
{
    return allocatedBytes.load() - bytesAtStart;
}

uint64_t AllocationCount::allocations() const
{
    return allocationCount.load() - allocationsAtStart;
}

bool AllocationCount::available()
{
    AllocationCount probe;
    // volatile keeps this pair from being removed, so a working hook must count at least 4096
    // bytes here.
    void* volatile block = std::malloc(4096);
    std::free(block);
    return probe.bytes() >= 4096;
}

} // namespace testsupport
