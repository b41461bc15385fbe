#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The pieces that material, geometry and instance entries share: little-endian
// fields, 8-byte names, chunk and sub-chunk headers and the entry directory.
//
// Every read reports whether the whole field was in the file and leaves zeros
// where it was not, so a reader stops at the end of a truncated entry instead of
// walking on through garbage or counting on a number it never read.
namespace entry {

constexpr uint32_t entryHeaderSize = 16; // bytes before an entry's first chunk
constexpr uint32_t chunkHeaderSize = 16; // chunks and sub-chunks alike
constexpr uint32_t nameSize = 8;         // names are raw 8-byte blocks, zero-padded

bool seekTo(FILE* file, uint64_t position);
bool skipBytes(FILE* file, long count);
bool readBytes(FILE* file, unsigned char* into, size_t count);
bool readU16(FILE* file, uint16_t& value);
bool readU32(FILE* file, uint32_t& value);
bool readFloat(FILE* file, float& value);

// The file's size; 0 when it cannot be told.
uint64_t fileSize(FILE* file);

// True when count bytes from position lie inside the file: lets a reader refuse
// a record before it allocates for a count stored in it.
bool fitsInFile(FILE* file, uint64_t position, uint64_t count);

// The bytes of the file that an entry's records cover, each counted once however
// many records point at it; spans are cut at the end of the file. A reader adds
// what it is about to read, then sizes its budget by the total, so the budget
// follows what the entry holds, not where it stands in its file.
class CoveredBytes {
public:
    explicit CoveredBytes(FILE* file);
    void add(uint64_t position, uint64_t count);
    uint64_t total() const { return covered; }

private:
    uint64_t fileEnd;
    std::map<uint64_t, uint64_t> spans; // first byte -> one past the last; apart from each other
    uint64_t covered;
};

// What one reader call may allocate: allocationFactor bytes for every byte its
// records cover, plus allocationFloor. Entries that store what they describe
// keep a few bytes per byte read; prims sharing one vertex block each keep their
// own copy of it in one mesh per UV set, so a well-formed entry of 100 prims on
// one block of two UV sets keeps about 115 bytes per byte it covers. Records
// pointing at the same data many times (directory records at one record, prims
// at one block, materials at one slot record) could otherwise make terabytes of
// a small file. Charges count what is kept, and lists are sized to it.
constexpr uint64_t allocationFactor = 256;
constexpr uint64_t allocationFloor = uint64_t(1) << 20;

uint64_t allocationAllowance(uint64_t coveredBytes);

struct ReadBudget {
    uint64_t left;    // units: bytes to allocate, or records to visit
    uint64_t refused; // charges turned down

    explicit ReadBudget(uint64_t allowance);
    // Takes what the reader is about to spend and says true. When fewer units are
    // left it empties the budget and says false instead: every later charge fails
    // too, so the read stops there for good.
    bool spend(uint64_t units);
};

// The one line a read that its budget stopped prints on standard output: the
// entry, and what was left out (parts joined by commas).
void warnBudgetSpent(char const* entryKind, uint32_t entryOffset, std::vector<std::string> const& leftOut);

// A new[] 8-byte name read at the file's position, or null when the file ends first.
unsigned char* readName(FILE* file);
// The name's bytes up to its first zero byte, at most 8 of them.
std::string nameText(unsigned char const* name);

// The length of the chunk at chunkPosition: the distance to the chunk after it.
bool readChunkLength(FILE* file, uint32_t chunkPosition, uint32_t& length);

struct SubChunkHeader {
    unsigned char tag[4];
    uint32_t size; // extent from the sub-chunk's first byte, header included
};

// Reads the sub-chunk header at the file's position.
bool readSubChunkHeader(FILE* file, SubChunkHeader& header);
bool hasTag(SubChunkHeader const& header, char const (&tag)[5]);

struct DirectoryRecord {
    unsigned char* name; // new[] 8 bytes; whoever takes the record takes the buffer
    uint32_t offset;     // of the named record, a distance from the entry offset
};

// The entry directory, the first sub-chunk of the chunk at chunkPosition, in file
// order; the bytes it read are added to covered. A size below one header gives
// no records, and the records end where the file does, so a corrupt size can
// neither wrap to a huge count nor outrun the file.
std::vector<DirectoryRecord> readEntryDirectory(FILE* file, uint32_t chunkPosition, CoveredBytes& covered);

// The first item of each 8-byte name in a list of items with a `name` field,
// sorted once so that each lookup costs a logarithm of the list, not the list.
template <typename T>
class NameIndex {
public:
    explicit NameIndex(std::vector<T*> const& items)
    {
        for (T* item : items)
            byName.push_back({ keyOf(item->name), item });
        // Stable: of equal names the one that came first in the list stays first.
        std::stable_sort(byName.begin(), byName.end(), keyLess);
    }

    // Null when no item has the name.
    T* find(unsigned char const* name) const
    {
        Entry const probe { keyOf(name), nullptr };
        auto const found = std::lower_bound(byName.begin(), byName.end(), probe, keyLess);
        return found != byName.end() && !keyLess(probe, *found) ? found->second : nullptr;
    }

private:
    using Entry = std::pair<uint64_t, T*>;

    // Equal keys are equal names: the key holds all 8 bytes.
    static uint64_t keyOf(unsigned char const* name)
    {
        uint64_t key;
        std::memcpy(&key, name, nameSize);
        return key;
    }

    static bool keyLess(Entry const& a, Entry const& b)
    {
        return a.first < b.first;
    }

    std::vector<Entry> byName;
};

} // namespace entry
