/*
 * Replaces the global operator new and delete so that the heap taken through them is counted as a
 * live total and a running maximum, which heappeak::restart and heappeak::peak read. The plain and
 * nothrow forms allocate with malloc and the aligned forms with posix_memalign. Every delete form
 * subtracts the block's usable size and frees it with free, so a block leaves the count at the
 * same size it entered with. Call restart before the measured work, or peak still holds the
 * highest point since the previous restart.
 */
#include "bench/HeapPeak.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> liveBytes { 0 };
std::atomic<int64_t> peakBytes { 0 };

void* counted(void* block)
{
    if (!block)
        throw std::bad_alloc();
    // fetch_add returns the total before this block, so the block's size is added again: with 1000
    // live and a usable size of 48, live becomes 1048.
    int64_t const live = liveBytes.fetch_add(int64_t(malloc_usable_size(block)), std::memory_order_relaxed)
        + int64_t(malloc_usable_size(block));
    int64_t peak = peakBytes.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads peak, so the loop ends once this total is stored or
    // another thread has already stored a higher one.
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return block;
}

void released(void* block)
{
    if (!block)
        return;
    // The size is read before free, because it cannot be asked of a freed block.
    liveBytes.fetch_sub(int64_t(malloc_usable_size(block)), std::memory_order_relaxed);
    std::free(block);
}

void* alignedBlock(std::size_t size, std::align_val_t alignment)
{
    void* block = nullptr;
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so a smaller one such
    // as 4 is raised to it. A size of 0 is made 1. On failure the nullptr lets counted throw
    // bad_alloc.
    return posix_memalign(&block, std::max(sizeof(void*), std::size_t(alignment)), size ? size : 1) == 0 ? block
                                                                                                          : nullptr;
}

} // namespace

namespace heappeak {

int64_t restart()
{
    int64_t const live = liveBytes.load();
    // With 5000 bytes live here and a peak of 9000 later, peak() minus the returned 5000 gives
    // 4000 bytes of growth.
    peakBytes.store(live);
    return live;
}

int64_t peak()
{
    return peakBytes.load();
}

} // namespace heappeak

void* operator new(std::size_t size)
{
    return counted(std::malloc(size ? size : 1));
}

void* operator new[](std::size_t size)
{
    return counted(std::malloc(size ? size : 1));
}

void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    try {
        // counted throws on a null block; this form turns that into nullptr.
        return counted(std::malloc(size ? size : 1));
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    return operator new(size, std::nothrow);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return counted(alignedBlock(size, alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return counted(alignedBlock(size, alignment));
}

void operator delete(void* block) noexcept
{
    released(block);
}

void operator delete[](void* block) noexcept
{
    released(block);
}

// The size given is ignored; the block's usable size is what was added.
void operator delete(void* block, std::size_t) noexcept
{
    released(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    released(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    released(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    released(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    released(block);
}

void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    released(block);
}
