/*
 * Counts every heap allocation through the sanitizer runtime's malloc and free hooks, and checks a
 * reader call's peak heap and its step count against bounds linear in the input's size. A failed
 * check prints a message and aborts, so libFuzzer keeps the input. The hooks are installed when
 * the first HeapPeak is built and stay installed for the process. Each HeapPeak resets the one
 * shared peak to the current live total, so it must be built before the reader runs. The scratch
 * folder and the seed name are statics made on first use.
 */
#include "fuzz/FuzzSupport.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "tests/support/TempWorkDir.h"

// The sanitizer runtime's allocator interface. gcc's runtime has it as clang's
// does, but ships no header for it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(void const volatile*, size_t), void (*freeHook)(void const volatile*));
int __sanitizer_get_ownership(void const volatile* pointer);
size_t __sanitizer_get_allocated_size(void const volatile* pointer);
}

namespace fuzz {

namespace {

std::atomic<int64_t> liveBytes { 0 };
std::atomic<int64_t> peakBytes { 0 };

void countMalloc(void const volatile*, size_t size)
{
    // fetch_add returns the total before this block, so size is added again to get the total after
    // it.
    int64_t const live = liveBytes.fetch_add(int64_t(size)) + int64_t(size);
    int64_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
}

// Runs before the block is released, while its size is still known. A block that
// is not live (a double free) is left to AddressSanitizer to report.
void countFree(void const volatile* pointer)
{
    void const* block = const_cast<void const*>(pointer);
    // Only blocks the runtime owns are subtracted.
    if (__sanitizer_get_ownership(block))
        liveBytes.fetch_sub(int64_t(__sanitizer_get_allocated_size(block)));
}

void installHeapHooksOnce()
{
    // The static is set once, so later calls check the same result and abort again if installing
    // failed.
    static bool const installed = __sanitizer_install_malloc_and_free_hooks(countMalloc, countFree) != 0;
    require(installed, "cannot install the sanitizer's malloc and free hooks");
}

// Removed by the TempDir's destructor at exit.
testsupport::TempDir& scratch()
{
    static testsupport::TempDir folder;
    return folder;
}

std::string& seedName()
{
    static std::string name;
    return name;
}

} // namespace

void require(bool condition, char const* what)
{
    if (condition)
        return;
    // With no seed named, as under libFuzzer, the message leaves the seed out.
    if (seedName().empty())
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
    else
        std::fprintf(stderr, "fuzz check failed on seed %s: %s\n", seedName().c_str(), what);
    std::abort();
}

void nameSeed(std::string const& name)
{
    seedName() = name;
}

std::string const& scratchFolder()
{
    return scratch().path();
}

uint32_t u32At(uint8_t const* data, size_t size, size_t position)
{
    uint32_t value = 0;
    // i runs from 3 down to 0, so the byte at position+3 ends most significant. Bytes past the end
    // read as 0: {0x01, 0x02} at position 0 gives 0x201, or 513.
    for (size_t i = 4; i-- > 0;)
        value = value << 8 | (position + i < size ? data[position + i] : 0);
    return value;
}

InputFile::InputFile(uint8_t const* data, size_t size)
{
    // Each input overwrites the same file name in the scratch folder.
    std::string const path = scratchFolder() + "/input";
    testsupport::writeFile(path, std::string(reinterpret_cast<char const*>(data), size));
    file = std::fopen(path.c_str(), "rb");
    require(file != nullptr, "cannot open the input file again");
}

InputFile::~InputFile()
{
    std::fclose(file);
}

HeapPeak::HeapPeak()
{
    installHeapHooksOnce();
    start = liveBytes.load();
    // A second HeapPeak resets this same shared peak, so growth always counts from the latest
    // construction.
    peakBytes.store(start);
}

int64_t HeapPeak::growth() const
{
    return peakBytes.load() - start;
}

void requireLinearHeap(HeapPeak const& peak, size_t inputSize)
{
    // For a 100-byte input the bound is 102400 + 67108864 = 67211264 bytes.
    int64_t const bound = heapBytesPerInputByte * int64_t(inputSize) + heapAllowance;
    if (peak.growth() <= bound)
        return;
    std::fprintf(stderr, "heap grew by %lld bytes for an input of %zu bytes (bound %lld)\n",
        static_cast<long long>(peak.growth()), inputSize, static_cast<long long>(bound));
    require(false, "memory beyond a linear bound in the input's size");
}

void requireWorkInStep(uint64_t steps, uint64_t bytesRead, size_t inputSize)
{
    // With 100 bytes read of a 200-byte input, the bound is 1600 + 3200 + 65536 = 70336 steps.
    uint64_t const bound = stepsPerByteRead * bytesRead + stepsPerInputByte * inputSize + stepsAllowance;
    // In a build where the bound is not calibrated, this check always passes.
    if (!workBoundCalibrated || steps <= bound)
        return;
    std::fprintf(stderr, "%llu steps for %llu bytes read of an input of %zu bytes (bound %llu)\n",
        static_cast<unsigned long long>(steps), static_cast<unsigned long long>(bytesRead), inputSize,
        static_cast<unsigned long long>(bound));
    require(false, "work beyond a linear bound in the bytes read and the input's size");
}

} // namespace fuzz
