#include "gamedata/EntryChunks.h"

#include <cstring>

namespace entry {

namespace {

constexpr uint32_t chunkLengthField = 8;   // in a chunk header
constexpr uint32_t directoryRecordSize = 16;
constexpr long subChunkUnreadBytes = 8;    // between a sub-chunk's tag and its size
constexpr long directoryRecordUnreadBytes = 4;

} // namespace

bool seekTo(FILE* file, uint32_t position)
{
    return std::fseek(file, static_cast<long>(position), SEEK_SET) == 0;
}

bool skipBytes(FILE* file, long count)
{
    return std::fseek(file, count, SEEK_CUR) == 0;
}

bool readBytes(FILE* file, unsigned char* into, size_t count)
{
    size_t const got = std::fread(into, 1, count, file);
    std::memset(into + got, 0, count - got);
    return got == count;
}

bool readU16(FILE* file, uint16_t& value)
{
    unsigned char bytes[2];
    bool const complete = readBytes(file, bytes, sizeof bytes);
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

namespace {

// The file's size, leaving the position where it was; false when unknown.
bool fileSize(FILE* file, uint64_t& size)
{
    long const current = std::ftell(file);
    if (current < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return false;
    long const end = std::ftell(file);
    std::fseek(file, current, SEEK_SET);
    if (end < 0)
        return false;
    size = uint64_t(end);
    return true;
}

} // namespace

bool fitsInFile(FILE* file, uint64_t position, uint64_t count)
{
    uint64_t end;
    return fileSize(file, end) && position <= end && count <= end - position;
}

ReadBudget::ReadBudget(FILE* file, uint32_t entryOffset)
    : left(allocationFloor)
{
    uint64_t size;
    if (fileSize(file, size) && size > entryOffset)
        left += allocationFactor * (size - entryOffset);
}

bool ReadBudget::spend(uint64_t bytes)
{
    if (bytes > left) {
        left = 0;
        return false;
    }
    left -= bytes;
    return true;
}

unsigned char* readName(FILE* file)
{
    unsigned char* name = new unsigned char[nameSize];
    if (readBytes(file, name, nameSize))
        return name;
    delete[] name;
    return nullptr;
}

bool sameName(unsigned char const* a, unsigned char const* b)
{
    return std::memcmp(a, b, nameSize) == 0;
}

std::string nameText(unsigned char const* name)
{
    size_t length = 0;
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

std::vector<DirectoryRecord> readEntryDirectory(FILE* file, uint32_t chunkPosition, ReadBudget& budget)
{
    std::vector<DirectoryRecord> records;
    SubChunkHeader header;
    if (!seekTo(file, chunkPosition + chunkHeaderSize) || !readSubChunkHeader(file, header)
        || header.size < chunkHeaderSize)
        return records;
    uint32_t const count = (header.size - chunkHeaderSize) / directoryRecordSize;
    for (uint32_t i = 0; i < count && budget.spend(directoryRecordBytes); ++i) {
        DirectoryRecord record { readName(file), 0 };
        if (!record.name)
            break;
        if (!readU32(file, record.offset)) {
            delete[] record.name;
            break;
        }
        skipBytes(file, directoryRecordUnreadBytes);
        records.push_back(record);
    }
    return records;
}

} // namespace entry
