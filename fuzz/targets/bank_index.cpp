// The bank index reader over any file. What must hold: the same index whatever the
// stream's position on entry, no more entries than the file has bytes, names no
// longer than a length byte and an extension allow, and every entry offset one that
// the file stores.
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "gamedata/_BNKLoader.h"

namespace {

// A base name of up to 255 bytes, then its four-character extension.
constexpr size_t longestName = 255 + 4;

bool storedInFile(uint8_t const* data, size_t size, unsigned long offset)
{
    uint8_t const bytes[4] = { uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(offset >> 24) };
    return memmem(data, size, bytes, sizeof(bytes)) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::HeapPeak heap;
    fuzz::InputFile input(data, size);
    std::map<std::string, unsigned long> const index = loadBNK(input.file);
    fuzz::requireLinearHeap(heap, size);

    std::fseek(input.file, 0, SEEK_END);
    fuzz::require(loadBNK(input.file) == index, "a second read from another position gave another index");
    fuzz::require(index.size() <= size, "more entries than the file has bytes");
    for (auto const& entry : index) {
        fuzz::require(entry.first.size() <= longestName, "an entry name longer than the tables can store");
        fuzz::require(entry.second <= 0xFFFFFFFFul, "an entry offset beyond 32 bits");
        fuzz::require(storedInFile(data, size, entry.second), "an entry offset that the file does not hold");
    }
    return 0;
}
