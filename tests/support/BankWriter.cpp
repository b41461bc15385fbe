/*
 * Lays out a bank in memory. Names are grouped by extension into a name table, and each name's
 * record number goes into the entry-number table in group order. buildBank then writes the header,
 * the 20-byte entry records, both tables and the data, in that order. writeBank saves the result,
 * indexOfBank reads any bytes back through loadBNK, and withTableAt moves one table inside an
 * existing bank.
 */
#include "tests/support/BankWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "gamedata/_BNKLoader.h"

namespace testsupport {

using namespace bankLayout;

namespace {

constexpr size_t extensionLength = 4; // characters of a group string appended to its names
constexpr unsigned groupStringSpan = 256; // group string length = 256 - lead byte
constexpr char extensionMark = '.';
// The reader adds 256 / b names for a second count byte b; 2 gives the largest
// step that is not 1, so one group holds up to 255 + 128 names.
constexpr unsigned maxCountByte = 255;
constexpr unsigned largeGroupSecondCount = 2;
constexpr unsigned largeGroupExtra = groupStringSpan / largeGroupSecondCount;
// 255 + 128 = 383, so a 384th name of one extension starts a new group.
constexpr size_t maxGroupNames = maxCountByte + largeGroupExtra;
// Record numbers 0 to 65535 fit two bytes, so 65536 entries is the most.
constexpr size_t maxEntries = 0x10000;

struct Group {
    std::string extension;
    std::vector<std::string> baseNames;
    std::vector<size_t> records; // entry record number of each name
};

// "a.2db" passes and gives ".2db"; the base left must fit a one-byte length.
std::string extensionOf(std::string const& name)
{
    size_t length = extensionLength;
    if (name.size() < length || name[name.size() - length] != '.')
        throw std::invalid_argument("bank entry name without a four-character extension: " + name);
    if (name.size() - length > maxCountByte)
        throw std::invalid_argument("bank entry base name longer than 255 bytes: " + name);
    return name.substr(name.size() - length);
}

// Names grouped by extension in order of first appearance, each group split so
// that its name count fits the count bytes.
std::vector<Group> groupNames(std::vector<BankEntry> const& entries)
{
    std::vector<Group> groups;
    for (size_t record = 0; record < entries.size(); ++record) {
        std::string const& name = entries[record].name;
        std::string extension = extensionOf(name);
        Group* group = nullptr;
        for (Group& candidate : groups) {
            // At most one group per extension is below the limit, since a new one is made only
            // when none is; 400 ".2db" names give groups of 383 and 17.
            if (candidate.extension == extension && candidate.baseNames.size() < maxGroupNames)
                group = &candidate;
        }
        if (!group) {
            groups.push_back({ extension, {}, {} });
            // Taken after push_back, so a reallocation of groups leaves no dangling pointer.
            group = &groups.back();
        }
        group->baseNames.push_back(name.substr(0, name.size() - extension.size()));
        group->records.push_back(record);
    }
    return groups;
}

void appendGroup(std::string& out, Group const& group)
{
    size_t count = group.baseNames.size();
    // Without a second count byte the reader looks at the extension's second
    // character in its place.
    bool needsSecondCount = count > maxCountByte || group.extension[1] == extensionMark;
    // For a four-character extension the lead byte is 256 - 4 = 252.
    appendU8(out, groupStringSpan - group.extension.size());
    if (!needsSecondCount) {
        appendU8(out, count);
    } else if (count > maxCountByte) {
        // With 300 names this writes 172, then 2, and the reader adds 256 / 2 = 128 back; at most
        // 383 - 128 = 255 fits the byte.
        appendU8(out, count - largeGroupExtra);
        appendU8(out, largeGroupSecondCount);
    } else {
        appendU8(out, count);
        appendU8(out, 1);
    }
    out += group.extension;
    // Each base name follows its one-byte length, which extensionOf kept at 255 or less.
    for (std::string const& base : group.baseNames) {
        appendU8(out, base.size());
        out += base;
    }
}

} // namespace

void appendU8(std::string& out, unsigned value)
{
    // Keeps the low eight bits; appendU16 and appendU32 build on this, low byte first.
    out += static_cast<char>(value & 0xFF);
}

void appendU16(std::string& out, unsigned value)
{
    appendU8(out, value);
    appendU8(out, value >> 8);
}

void appendU32(std::string& out, uint32_t value)
{
    appendU16(out, value & 0xFFFF);
    appendU16(out, value >> 16);
}

void appendF32(std::string& out, float value)
{
    uint32_t bits;
    // memcpy takes the float's bit pattern without converting the value.
    std::memcpy(&bits, &value, sizeof bits);
    appendU32(out, bits);
}

void putU32(std::string& out, size_t position, uint32_t value)
{
    std::string bytes;
    appendU32(bytes, value);
    out.replace(position, bytes.size(), bytes);
}

uint32_t u32At(std::string const& bytes, size_t position)
{
    uint32_t value = 0;
    // at() throws std::out_of_range rather than reading past the end; byte i supplies bits 8i to
    // 8i+7.
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(static_cast<unsigned char>(bytes.at(position + i))) << (8 * i);
    return value;
}

Bank buildBank(std::vector<BankEntry> const& entries)
{
    if (entries.size() > maxEntries)
        throw std::invalid_argument("more bank entries than two-byte entry numbers can name");
    std::vector<Group> groups = groupNames(entries);
    uint32_t const entryCount = static_cast<uint32_t>(entries.size());

    std::string nameTable;
    std::string entryNumberTable;
    // With 256 entries the largest record number, 255, still fits one byte; 257 entries need two.
    bool twoByteNumbers = entryCount > maxOneByteEntryNumbers;
    for (Group const& group : groups) {
        appendGroup(nameTable, group);
        for (size_t record : group.records)
            twoByteNumbers ? appendU16(entryNumberTable, record) : appendU8(entryNumberTable, record);
    }
    // The zero byte counts in the name table's size, so the entry-number table starts after it.
    appendU8(nameTable, 0);

    uint32_t const entryTablePosition = headerSize;
    // With two entries the entry table is at 64 and the name table at 64 + 2 × 20 = 104, stored in
    // the header as 56 and 96.
    uint32_t const nameTablePosition = entryTablePosition + entryCount * entryRecordSize;
    uint32_t const entryNumberTablePosition = nameTablePosition + nameTable.size();
    uint32_t const dataPosition = entryNumberTablePosition + entryNumberTable.size();

    Bank bank;
    std::string& out = bank.bytes;
    out.assign(headerSize, static_cast<char>(unreadFiller));
    putU32(out, entryCountAt, entryCount);
    putU32(out, entryTableOffsetAt, entryTablePosition - tableOffsetBase);
    putU32(out, nameTableOffsetAt, nameTablePosition - tableOffsetBase);
    putU32(out, entryNumberTableOffsetAt, entryNumberTablePosition - tableOffsetBase);

    // Data follows in entry order from dataPosition on, each offset growing by the previous
    // entry's data size.
    uint32_t offset = dataPosition;
    for (BankEntry const& entry : entries) {
        bank.entryOffsets.push_back(offset);
        appendU32(out, offset);
        out.append(entryRecordSize - 4, static_cast<char>(unreadFiller));
        offset += entry.data.size();
    }
    out += nameTable;
    out += entryNumberTable;
    for (BankEntry const& entry : entries)
        out += entry.data;
    return bank;
}

std::string withTableAt(std::string bank, uint32_t offsetField, uint32_t size, uint32_t to)
{
    // The table is copied out before the bank is resized or overwritten, so a destination
    // overlapping it still receives the original bytes.
    std::string const table = bank.substr(u32At(bank, offsetField) + tableOffsetBase, size);
    if (bank.size() < to + size)
        bank.resize(to + size, '\xEE');
    bank.replace(to, size, table);
    // The header keeps the 8-byte base, so a table moved to 200 is stored as 192.
    putU32(bank, offsetField, to - tableOffsetBase);
    return bank;
}

// Through a real file, as the editor reads one: a memory stream refuses to seek
// past its end, and the reader, which checks no seek, would read on from where it
// stood.
std::map<std::string, unsigned long> indexOfBank(std::string const& bytes)
{
    struct Closer {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    // The Closer closes the file on every path, throws included, and a tmpfile file is removed
    // once closed.
    std::unique_ptr<FILE, Closer> const file(std::tmpfile());
    if (!file)
        throw std::runtime_error("cannot make a temporary file for a bank's index");
    // fflush makes a failed buffered write show here rather than inside loadBNK.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0)
        throw std::runtime_error("cannot write a bank's bytes to a temporary file");
    return loadBNK(file.get());
}

std::vector<uint32_t> writeBank(std::string const& path, std::vector<BankEntry> const& entries)
{
    Bank bank = buildBank(entries);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bank.bytes.data(), bank.bytes.size());
    // One check covers both a file that would not open and a failed write, as a stream that failed
    // to open also fails to write.
    if (!file)
        throw std::runtime_error("cannot write bank file " + path);
    return bank.entryOffsets;
}

} // namespace testsupport
