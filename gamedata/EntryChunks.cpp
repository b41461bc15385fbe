/*
 * Reads little-endian entry chunks from a stdio FILE with bounded seeks, reads that zero-fill
 * whatever the file cuts short, and a file-size query that leaves the reader where it was.
 * CoveredBytes keeps the merged spans a reader has consumed, and allocationAllowance turns their
 * total into a ReadBudget that spends down and counts refusals; warnBudgetSpent reports what a
 * reader left out. readEntryDirectory ties these together: it reads a chunk's directory records
 * and adds the bytes it took to the coverage. Names read here are new[] buffers that the caller
 * releases with delete[].
 */
#include "gamedata/EntryChunks.h"

#include <climits>
#include <cstring>
#include <iostream>

namespace entry {

namespace {

constexpr uint32_t chunkLengthField = 8;   // in a chunk header
constexpr uint32_t directoryRecordSize = 16;
constexpr long subChunkUnreadBytes = 8;    // between a sub-chunk's tag and its size
constexpr long directoryRecordUnreadBytes = 4;

} // namespace

bool seekTo(FILE* file, uint64_t position)
{
    // fseek takes a long, so a position above LONG_MAX is refused rather than narrowed.
    return position <= uint64_t(LONG_MAX) && std::fseek(file, static_cast<long>(position), SEEK_SET) == 0;
}

bool skipBytes(FILE* file, long count)
{
    return std::fseek(file, count, SEEK_CUR) == 0;
}

bool readBytes(FILE* file, unsigned char* into, size_t count)
{
    size_t const got = std::fread(into, 1, count, file);
    // Bytes the file did not supply are zeroed, so a short read still leaves a defined buffer; the
    // result tells whether all count bytes came.
    std::memset(into + got, 0, count - got);
    return got == count;
}

bool readU16(FILE* file, uint16_t& value)
{
    unsigned char bytes[2];
    bool const complete = readBytes(file, bytes, sizeof bytes);
    // The value is assembled even after a short read, with 0 in place of the missing bytes.
    value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return complete;
}

bool readU32(FILE* file, uint32_t& value)
{
    unsigned char bytes[4];
    bool const complete = readBytes(file, bytes, sizeof bytes);
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
        | uint32_t(bytes[3]) << 24;
    return complete;
}

bool readFloat(FILE* file, float& value)
{
    uint32_t bits;
    bool const complete = readU32(file, bits);
    std::memcpy(&value, &bits, sizeof value);
    return complete;
}

uint64_t fileSize(FILE* file)
{
    // The position is remembered so that measuring the size by seeking to the end leaves the
    // reader where it was; any failure reports size 0.
    long const current = std::ftell(file);
    if (current < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    long const end = std::ftell(file);
    std::fseek(file, current, SEEK_SET);
    return end < 0 ? 0 : uint64_t(end);
}

bool fitsInFile(FILE* file, uint64_t position, uint64_t count)
{
    uint64_t const end = fileSize(file);
    // Comparing count with the room left, rather than adding it to position, keeps a huge count
    // from wrapping the sum.
    return position <= end && count <= end - position;
}

CoveredBytes::CoveredBytes(FILE* file)
    : fileEnd(fileSize(file))
    , covered(0)
{
}

void CoveredBytes::add(uint64_t position, uint64_t count)
{
    // Bytes past the file's end are not counted, and a span that runs past the end is cut there.
    if (position >= fileEnd)
        return;
    uint64_t begin = position;
    uint64_t end = position + std::min(count, fileEnd - position);
    // Swallow every span that touches [begin, end), the one before it included.
    auto next = spans.upper_bound(begin);
    if (next != spans.begin() && std::prev(next)->second >= begin)
        --next;
    // With [0,16) held, add(16, 8) steps back to that span because its end 16 touches 16. It
    // erases the span and stores [0,24), so covered goes from 16 to 24.
    while (next != spans.end() && next->first <= end) {
        begin = std::min(begin, next->first);
        end = std::max(end, next->second);
        covered -= next->second - next->first;
        next = spans.erase(next);
    }
    spans.emplace(begin, end);
    covered += end - begin;
}

uint64_t allocationAllowance(uint64_t coveredBytes)
{
    return allocationFactor * coveredBytes + allocationFloor;
}

ReadBudget::ReadBudget(uint64_t allowance)
    : left(allowance)
    , refused(0)
{
}

bool ReadBudget::spend(uint64_t units)
{
    // A refused spend empties what is left, so every later spend of one or more units is refused
    // too.
    if (units > left) {
        left = 0;
        ++refused;
        return false;
    }
    left -= units;
    return true;
}

void warnBudgetSpent(char const* entryKind, uint32_t entryOffset, std::vector<std::string> const& leftOut)
{
    std::string parts;
    for (std::string const& part : leftOut)
        parts += (parts.empty() ? "" : ", ") + part;
    std::cout << "[WARNING] " << entryKind << " entry at " << entryOffset << ": read budget spent, left out "
              << parts << std::endl;
}

unsigned char* readName(FILE* file)
{
    // The buffer is returned only when all nameSize bytes were read; otherwise it is freed and
    // null is returned.
    unsigned char* name = new unsigned char[nameSize];
    if (readBytes(file, name, nameSize))
        return name;
    delete[] name;
    return nullptr;
}

std::string nameText(unsigned char const* name)
{
    size_t length = 0;
    // A name either fills all nameSize bytes without a terminator or ends at its first 0.
    while (length < nameSize && name[length] != 0)
        ++length;
    return std::string(reinterpret_cast<char const*>(name), length);
}

bool readChunkLength(FILE* file, uint32_t chunkPosition, uint32_t& length)
{
    return seekTo(file, chunkPosition + chunkLengthField) && readU32(file, length);
}

bool readSubChunkHeader(FILE* file, SubChunkHeader& header)
{
    return readBytes(file, header.tag, sizeof header.tag) && skipBytes(file, subChunkUnreadBytes)
        && readU32(file, header.size);
}

bool hasTag(SubChunkHeader const& header, char const (&tag)[5])
{
    return std::memcmp(header.tag, tag, sizeof header.tag) == 0;
}

std::vector<DirectoryRecord> readEntryDirectory(FILE* file, uint32_t chunkPosition, CoveredBytes& covered)
{
    std::vector<DirectoryRecord> records;
    uint32_t const headerAt = chunkPosition + chunkHeaderSize;
    SubChunkHeader header;
    // Checking the size against chunkHeaderSize keeps the subtraction below from wrapping.
    if (!seekTo(file, headerAt) || !readSubChunkHeader(file, header) || header.size < chunkHeaderSize)
        return records;
    // For example, a size of chunkHeaderSize + 40 gives 2 whole records, and the trailing 8 bytes
    // are ignored.
    uint32_t const count = (header.size - chunkHeaderSize) / directoryRecordSize;
    for (uint32_t i = 0; i < count; ++i) {
        DirectoryRecord record { readName(file), 0 };
        // The directory ends at the first record the file cuts short; a half-read record's name is
        // freed, not kept.
        if (!record.name)
            break;
        if (!readU32(file, record.offset)) {
            delete[] record.name;
            break;
        }
        skipBytes(file, directoryRecordUnreadBytes);
        records.push_back(record);
    }
    // Two header-sized spans from the chunk's start are covered, plus only the records kept, so a
    // cut directory covers fewer bytes.
    covered.add(chunkPosition, 2 * chunkHeaderSize + uint64_t(records.size()) * directoryRecordSize);
    return records;
}

} // namespace entry
