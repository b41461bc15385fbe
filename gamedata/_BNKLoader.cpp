#include "gamedata/_BNKLoader.h"

#include <algorithm>
#include <vector>

namespace {

// Reads the bank's little-endian fields through the byte readers. Bytes past the
// end of the file read as 0 and mark the reader as ended, so each table reader
// stays a plain list of fields and stops at the first field it could not read.
class BankReader {
public:
    explicit BankReader(FILE* file) : file(file) {}

    bool ended() const { return atEnd; }

    // Where the reader stands: the end of what it has read so far.
    unsigned long position() const { return static_cast<unsigned long>(std::ftell(file)); }

    void seek(unsigned long position)
    {
        std::fseek(file, static_cast<long>(position), SEEK_SET);
        atEnd = false;
    }

    void skip(long count) { std::fseek(file, count, SEEK_CUR); }

    unsigned long byte()
    {
        unsigned char value = futils_getNextUC(file);
        noteEnd();
        return value;
    }

    unsigned long u16()
    {
        unsigned long low = byte();
        return low | byte() << 8;
    }

    unsigned long u32()
    {
        unsigned long low = u16();
        return low | u16() << 16;
    }

    std::string bytes(unsigned long count)
    {
        unsigned char* buffer = futils_getNextUC(file, count);
        std::string text(reinterpret_cast<char*>(buffer), count);
        delete[] buffer;
        noteEnd();
        return text;
    }

    // The byte `ahead` places after the current position, which stays where it is.
    unsigned char peek(unsigned long ahead)
    {
        long position = std::ftell(file);
        unsigned char* buffer = futils_getNextUC(file, ahead + 1);
        unsigned char value = buffer[ahead];
        delete[] buffer;
        std::fseek(file, position, SEEK_SET);
        return value;
    }

private:
    void noteEnd()
    {
        if (std::feof(file))
            atEnd = true;
    }

    FILE* file;
    bool atEnd = false;
};

unsigned long tablePosition(unsigned long offset)
{
    return (offset + bnk::tableOffsetBase) & 0xFFFFFFFFul;
}

std::vector<unsigned long> readEntryOffsets(BankReader& in, unsigned long position, unsigned long entryCount)
{
    std::vector<unsigned long> offsets;
    in.seek(position);
    for (unsigned long record = 0; record < entryCount; ++record) {
        unsigned long offset = in.u32();
        if (in.ended())
            break;
        offsets.push_back(offset);
        in.skip(bnk::entryRecordSize - 4);
    }
    return offsets;
}

// A group whose third byte after the lead byte is "." carries a second count
// byte b, which adds 256 / b names unless it is 1 (or 0, which would divide by zero).
unsigned long readNameCount(BankReader& in)
{
    bool hasSecondCount = in.peek(2) == bnk::extensionMark;
    unsigned long count = in.byte();
    if (hasSecondCount) {
        unsigned long secondCount = in.byte();
        if (secondCount > 1)
            count += bnk::groupStringSpan / secondCount;
    }
    return count;
}

std::vector<std::string> readNames(BankReader& in, unsigned long position)
{
    std::vector<std::string> names;
    in.seek(position);
    for (;;) {
        unsigned long lead = in.byte();
        if (lead == 0 || in.ended())
            return names;
        unsigned long count = readNameCount(in);
        std::string groupString = in.bytes(bnk::groupStringSpan - lead);
        if (in.ended())
            return names;
        // Groups without an extension have no names: the next lead byte follows.
        if (groupString[0] != bnk::extensionMark)
            continue;
        std::string extension = groupString.substr(0, bnk::extensionLength);
        for (unsigned long n = 0; n < count; ++n) {
            std::string name = in.bytes(in.byte());
            if (in.ended())
                return names;
            names.push_back(name + extension);
        }
    }
}

std::vector<unsigned long> readEntryNumbers(BankReader& in, unsigned long position, unsigned long entryCount)
{
    std::vector<unsigned long> numbers;
    if (entryCount == 0)
        return numbers;
    bool twoBytes = entryCount > bnk::maxOneByteEntryNumbers;
    in.seek(position);
    for (unsigned long l = 0; l < entryCount; ++l) {
        unsigned long number = twoBytes ? in.u16() : in.byte();
        if (in.ended())
            break;
        numbers.push_back(number);
    }
    return numbers;
}

unsigned long fileSizeOf(FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    long const size = std::ftell(file);
    return size < 0 ? 0 : static_cast<unsigned long>(size);
}

// A table read from `begin` up to where the reader stands, cut at the file's end:
// skipping a record's unread bytes can take the reader past it.
bnk::Extent readExtent(unsigned long begin, unsigned long end, unsigned long fileSize)
{
    return { std::min(begin, fileSize), std::min(end, fileSize) };
}

} // namespace

bnk::Layout loadBNKLayout(FILE* file)
{
    bnk::Layout layout { {}, {}, {}, fileSizeOf(file) };
    BankReader in(file);
    in.seek(bnk::entryCountPosition);
    unsigned long entryCount = in.u32();
    in.seek(bnk::entryTableOffsetPosition);
    unsigned long entryTable = tablePosition(in.u32());
    in.u32(); // read, not used
    unsigned long nameTable = tablePosition(in.u32());
    unsigned long entryNumberTable = tablePosition(in.u32());
    layout.extents.push_back(readExtent(0, bnk::headerSize, layout.fileSize));
    if (in.ended())
        return layout;

    layout.entryOffsets = readEntryOffsets(in, entryTable, entryCount);
    layout.extents.push_back(readExtent(entryTable, in.position(), layout.fileSize));
    std::vector<std::string> names = readNames(in, nameTable);
    layout.extents.push_back(readExtent(nameTable, in.position(), layout.fileSize));
    std::vector<unsigned long> numbers = readEntryNumbers(in, entryNumberTable, entryCount);
    layout.extents.push_back(
        readExtent(entryNumberTable, entryCount == 0 ? entryNumberTable : in.position(), layout.fileSize));

    // Names past the entry count have no entry number; a number naming no
    // record read from the file gives no entry. A later name overrides an earlier one.
    for (size_t l = 0; l < names.size() && l < numbers.size(); ++l) {
        if (numbers[l] < layout.entryOffsets.size())
            layout.index[names[l]] = layout.entryOffsets[numbers[l]];
    }
    return layout;
}

std::map<std::string, unsigned long> loadBNK(FILE* file)
{
    return loadBNKLayout(file).index;
}

unsigned char futils_getNextUC(FILE* file)
{
    int value = std::fgetc(file);
    return value == EOF ? 0 : static_cast<unsigned char>(value);
}

unsigned char* futils_getNextUC(FILE* file, unsigned long count)
{
    unsigned char* buffer = new unsigned char[count];
    size_t read = std::fread(buffer, 1, count, file);
    for (size_t i = read; i < count; ++i)
        buffer[i] = 0;
    return buffer;
}
