#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// What the fuzz targets share: checks that stop the run with a message, a private
// folder for the files made from each input, the input as an open file, and the
// heap a reader call takes at its peak.
namespace fuzz {

// Prints the message and aborts when the condition fails: libFuzzer then keeps the
// input as a finding. The message names the seed, where one is named.
void require(bool condition, char const* what);

// Names the seed that the checks run on from now, for require's message: the replay
// names each of its seeds, while libFuzzer keeps a failing input itself.
void nameSeed(std::string const& name);

// A folder of this process alone, removed when it exits.
std::string const& scratchFolder();

// The little-endian u32 at position, 0 where the input ends first. The targets
// whose readers take an entry offset read it from the input's first bytes.
uint32_t u32At(uint8_t const* data, size_t size, size_t position);

// The input written to a file in the scratch folder, open for binary reading, as a
// reader's caller hands it over. Closed with the object.
class InputFile {
public:
    InputFile(uint8_t const* data, size_t size);
    ~InputFile();
    InputFile(InputFile const&) = delete;
    InputFile& operator=(InputFile const&) = delete;

    FILE* file;
};

// Watches the live heap from construction on and keeps its highest point. Counts
// every thread's allocations, the GL driver's included.
class HeapPeak {
public:
    HeapPeak();
    // Bytes above the live heap at construction, at the highest point since.
    int64_t growth() const;

private:
    int64_t start;
};

// Memory may grow with the input, but only linearly: a few bytes of file must not
// ask for gigabytes. The bound is loose on purpose (readers keep a few dozen bytes
// per byte read, plus fixed tables, and the GL driver keeps a copy of what is
// uploaded); what it catches is memory that multiplies through shared records or
// huge declared sizes.
constexpr int64_t heapBytesPerInputByte = 1024;
constexpr int64_t heapAllowance = int64_t(64) << 20;
void requireLinearHeap(HeapPeak const& peak, size_t inputSize);

// Work too must stay in step with the input, and with what the reader reads:
// steps counted from outside the reader (testsupport::WorkCount: the loads the
// readers of gamedata/ make, in the fuzz build) for one reader call, read through
// a counting stream (testsupport::CountingFile). Each byte read may cost
// stepsPerByteRead steps (a record visit, its seek and a name looked up in an
// index), each byte of the input stepsPerInputByte more (the name indexes sorted
// once per call), beyond a small floor. What it catches is work that does not
// read: walks over flags or lists that grow as the product of two record counts,
// or names looked up by scanning a list.
// The bound holds only where it is calibrated, in the fuzz build, whose steps are
// loads. The sanitizer build, which replays the seeds (fuzz/replay.cpp), counts
// basic blocks entered: another unit, which a block without loads or one with
// many sets apart from loads by any factor. There the readers' work is held to
// bounds of its own, calibrated in blocks (tests/gamedata), and this one passes.
#ifdef FUZZ_WORK_COUNTS_LOADS
constexpr bool workBoundCalibrated = true;
#else
constexpr bool workBoundCalibrated = false;
#endif
constexpr uint64_t stepsPerByteRead = 16;
constexpr uint64_t stepsPerInputByte = 16;
constexpr uint64_t stepsAllowance = uint64_t(1) << 16;
void requireWorkInStep(uint64_t steps, uint64_t bytesRead, size_t inputSize);

} // namespace fuzz
