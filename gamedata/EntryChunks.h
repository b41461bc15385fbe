#pragma once

#include <cstdint>
#include <cstdio>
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

bool seekTo(FILE* file, uint32_t position);
bool skipBytes(FILE* file, long count);
bool readBytes(FILE* file, unsigned char* into, size_t count);
bool readU16(FILE* file, uint16_t& value);
bool readU32(FILE* file, uint32_t& value);
bool readFloat(FILE* file, float& value);

// True when count bytes from position lie inside the file: lets a reader refuse
// a record before it allocates for a count stored in it.
bool fitsInFile(FILE* file, uint64_t position, uint64_t count);

// What one reader call may allocate, in bytes: allocationFactor for every byte
// from the entry offset to the end of the file, plus allocationFloor. Entries
// that store what they describe keep a few bytes in memory per byte read, far
// below it. Records may point at the same data, though (directory records at one
// record, prims at one vertex block, materials at one slot record, a few vertices
// claiming 255 UV sets), and a small file could then ask for terabytes; the
// budget ends such a read where its charges run out, as a truncated entry ends.
// Charges count what is kept, not the spare room of growing lists.
constexpr uint64_t allocationFactor = 64;
constexpr uint64_t allocationFloor = uint64_t(1) << 20;

struct ReadBudget {
    uint64_t left; // bytes

    ReadBudget(FILE* file, uint32_t entryOffset);
    // Takes what the reader is about to allocate and says true. When fewer bytes
    // are left it empties the budget and says false instead: every later charge
    // fails too, so the read stops there for good.
    bool spend(uint64_t bytes);
};

// A new[] 8-byte name read at the file's position, or null when the file ends first.
unsigned char* readName(FILE* file);
bool sameName(unsigned char const* a, unsigned char const* b);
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

// What each directory record is charged: the record, its name and the object,
// material or instance the reader makes of it, with that one's own names.
constexpr uint64_t directoryRecordBytes = 256;

// The entry directory, the first sub-chunk of the chunk at chunkPosition, in file
// order. A size below one header gives no records, and the records end where the
// file or the budget does, so a corrupt size can neither wrap to a huge count nor
// outrun the file.
std::vector<DirectoryRecord> readEntryDirectory(FILE* file, uint32_t chunkPosition, ReadBudget& budget);

} // namespace entry
