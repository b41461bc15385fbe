#include "gamedata/_BNKLoader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/BankWriter.h"

using testsupport::appendU16;
using testsupport::appendU32;
using testsupport::appendU8;
using testsupport::BankEntry;
using testsupport::buildBank;
using testsupport::putU32;
using testsupport::u32At;
namespace layout = testsupport::bankLayout;

namespace {

using Index = std::map<std::string, unsigned long>;

// An unnamed temporary file holding `bytes`, positioned at its start.
class BankFile {
public:
    explicit BankFile(std::string const& bytes) : file(std::tmpfile())
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    ~BankFile() { std::fclose(file); }
    BankFile(BankFile const&) = delete;
    BankFile& operator=(BankFile const&) = delete;

    FILE* file;
};

Index indexOf(std::string const& bytes)
{
    BankFile bank(bytes);
    return loadBNK(bank.file);
}

// A bank built by hand: the header, `offsets` as the entry table, the given
// entry-number table bytes and the name table bytes last, so that cutting the
// file short cuts the name table.
std::string handBank(std::vector<uint32_t> const& offsets, std::string const& names,
    std::string const& numbers, uint32_t entryCount)
{
    std::string out(layout::headerSize, '\x7F');
    uint32_t entryTable = layout::headerSize;
    uint32_t numberTable = entryTable + offsets.size() * layout::entryRecordSize;
    uint32_t nameTable = numberTable + numbers.size();
    putU32(out, layout::entryCountAt, entryCount);
    putU32(out, layout::entryTableOffsetAt, entryTable - layout::tableOffsetBase);
    putU32(out, layout::nameTableOffsetAt, nameTable - layout::tableOffsetBase);
    putU32(out, layout::entryNumberTableOffsetAt, numberTable - layout::tableOffsetBase);
    for (uint32_t offset : offsets) {
        appendU32(out, offset);
        out.append(layout::entryRecordSize - 4, '\x7F');
    }
    return out + numbers + names;
}

std::string handBank(std::vector<uint32_t> const& offsets, std::string const& names, std::string const& numbers)
{
    return handBank(offsets, names, numbers, offsets.size());
}

std::string bytes(std::initializer_list<unsigned> values)
{
    std::string out;
    for (unsigned v : values)
        appendU8(out, v);
    return out;
}

// `count` distinct one-letter-or-more names "n0", "n1", ... as name-table entries.
std::string nameList(unsigned count)
{
    std::string out;
    for (unsigned i = 0; i < count; ++i) {
        std::string name = "n" + std::to_string(i);
        appendU8(out, name.size());
        out += name;
    }
    return out;
}

std::string identityNumbers(unsigned count)
{
    std::string out;
    for (unsigned i = 0; i < count; ++i)
        count > layout::maxOneByteEntryNumbers ? appendU16(out, i) : appendU8(out, i);
    return out;
}

std::vector<uint32_t> offsetsFrom(uint32_t first, unsigned count)
{
    std::vector<uint32_t> offsets;
    for (unsigned i = 0; i < count; ++i)
        offsets.push_back(first + 10 * i);
    return offsets;
}

// Bank files written out byte by byte from the format's text: the entry count
// at byte 40, the entry, name and entry-number table offsets at 48, 56 and 60,
// each counting from byte 8, and entry records of 20 bytes whose last 16 are not
// read. Every byte no piece gives is 0xA5, so a field read from the wrong place
// or with the wrong width reads garbage.
TEST(BNKLoaderTest, BanksWrittenFromTheFormatsText)
{
    struct Piece {
        uint32_t at;
        std::string bytes;
    };
    struct Case {
        char const* name;
        std::vector<Piece> pieces;
        Index expected;
    };
    Case const cases[] = {
        { "tables right after the header",
            {
                { 40, bytes({ 2, 0, 0, 0 }) },       // 2 entries
                { 48, bytes({ 0x38, 0, 0, 0 }) },    // entry table at 56 + 8
                { 56, bytes({ 0x60, 0, 0, 0 }) },    // name table at 96 + 8
                { 60, bytes({ 0x6C, 0, 0, 0 }) },    // entry-number table at 108 + 8
                { 64, bytes({ 0xE8, 0x03, 0, 0 }) }, // record 0: 1000
                { 84, bytes({ 0xD0, 0x07, 0, 0 }) }, // record 1: 2000
                // a.2db and bc.2db
                { 104, bytes({ 0xFC, 0x02, 0x2E, 0x32, 0x64, 0x62, 0x01, 0x61, 0x02, 0x62, 0x63, 0x00 }) },
                { 116, bytes({ 1, 0 }) }, // a: record 1, bc: record 0
            },
            { { "a.2db", 2000 }, { "bc.2db", 1000 } } },
        { "tables above 65,535 and entry offsets with four bytes of their own",
            {
                { 40, bytes({ 3, 0, 0, 0 }) },          // 3 entries
                { 48, bytes({ 0x03, 0x02, 0x01, 0 }) }, // entry table at 0x10203 + 8
                { 56, bytes({ 0x00, 0x01, 0x01, 0 }) }, // name table at 0x10100 + 8
                { 60, bytes({ 0x00, 0x00, 0x01, 0 }) }, // entry-number table at 0x10000 + 8
                { 0x10008, bytes({ 2, 0, 1 }) },        // x: record 2, y: record 0, z: record 1
                // x.3dg, y.3dg and z.3dg
                { 0x10108, bytes({ 0xFC, 0x03, 0x2E, 0x33, 0x64, 0x67, 0x01, 0x78, 0x01, 0x79, 0x01, 0x7A, 0x00 }) },
                { 0x1020B, bytes({ 0xC4, 0xD3, 0xE2, 0xF1 }) }, // record 0
                { 0x1021F, bytes({ 0x0D, 0x0C, 0x0B, 0x0A }) }, // record 1
                { 0x10233, bytes({ 0x44, 0x33, 0x22, 0x11 }) }, // record 2
            },
            { { "x.3dg", 0x11223344 }, { "y.3dg", 0xF1E2D3C4 }, { "z.3dg", 0x0A0B0C0D } } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        for (Piece const& piece : c.pieces) {
            if (file.size() < piece.at + piece.bytes.size())
                file.resize(piece.at + piece.bytes.size(), '\xA5');
            file.replace(piece.at, piece.bytes.size(), piece.bytes);
        }
        EXPECT_EQ(indexOf(file), c.expected);
    }
}

TEST(BNKLoaderTest, NameTableExamples)
{
    // FC 02 2E 32 64 62 01 61 02 62 63 00: no second count byte, names a and bc.
    std::string first = bytes({ 0xFC, 0x02 }) + ".2db" + bytes({ 0x01 }) + "a" + bytes({ 0x02 }) + "bc" + bytes({ 0 });
    EXPECT_EQ(indexOf(handBank({ 1000, 2000 }, first, bytes({ 1, 0 }))),
        (Index { { "a.2db", 2000 }, { "bc.2db", 1000 } }));

    // FC 05 01 2E 32 64 62: a second count byte of 1, five names.
    std::string second = bytes({ 0xFC, 0x05, 0x01 }) + ".2db" + nameList(5) + bytes({ 0 });
    Index index = indexOf(handBank(offsetsFrom(100, 5), second, identityNumbers(5)));
    EXPECT_EQ(index, (Index { { "n0.2db", 100 }, { "n1.2db", 110 }, { "n2.2db", 120 }, { "n3.2db", 130 }, { "n4.2db", 140 } }));
}

TEST(BNKLoaderTest, SecondCountByteAddsToTheNameCount)
{
    struct Case {
        unsigned secondCount;
        unsigned names;
    };
    Case const cases[] = { { 1, 3 }, { 2, 3 + 128 }, { 4, 3 + 64 }, { 255, 3 + 1 } };
    for (Case const& c : cases) {
        SCOPED_TRACE("second count byte " + std::to_string(c.secondCount));
        // One name more than the count in the table, and a group after it: the
        // reader must take exactly `names` names and then find the next group.
        std::string table = bytes({ 0xFC, 3, c.secondCount }) + ".2db" + nameList(c.names)
            + bytes({ 0xFC, 1 }) + ".3dg" + bytes({ 1 }) + "z" + bytes({ 0 });
        Index index = indexOf(handBank(offsetsFrom(500, c.names + 1), table, identityNumbers(c.names + 1)));
        ASSERT_EQ(index.size(), c.names + 1);
        EXPECT_EQ(index["n" + std::to_string(c.names - 1) + ".2db"], 500 + 10 * (c.names - 1));
        EXPECT_EQ(index["z.3dg"], 500 + 10 * c.names);
    }
}

TEST(BNKLoaderTest, GroupStringsAndNames)
{
    struct Case {
        char const* name;
        std::string table;
        unsigned entries;
        Index expected;
    };
    Case const cases[] = {
        { "long group string gives its first four characters",
            bytes({ 0xFA, 1 }) + ".2dbxy" + bytes({ 1 }) + "a" + bytes({ 0 }), 1, { { "a.2db", 100 } } },
        { "group string without a dot has no names",
            bytes({ 0xFD, 7 }) + "abc" + bytes({ 0xFC, 1 }) + ".3dg" + bytes({ 1 }) + "b" + bytes({ 0 }), 1,
            { { "b.3dg", 100 } } },
        { "name of length 0 is the extension alone",
            bytes({ 0xFC, 1 }) + ".2db" + bytes({ 0 }) + bytes({ 0 }), 1, { { ".2db", 100 } } },
        { "groups in file order make one name list",
            bytes({ 0xFC, 1 }) + ".2db" + bytes({ 1 }) + "a" + bytes({ 0xFC, 1 }) + ".3dg" + bytes({ 1 }) + "a"
                + bytes({ 0 }),
            2, { { "a.2db", 100 }, { "a.3dg", 110 } } },
        { "more names than entries: the rest is ignored",
            bytes({ 0xFC, 3 }) + ".2db" + nameList(3) + bytes({ 0 }), 2, { { "n0.2db", 100 }, { "n1.2db", 110 } } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(indexOf(handBank(offsetsFrom(100, c.entries), c.table, identityNumbers(c.entries))), c.expected);
    }
}

TEST(BNKLoaderTest, EntryNumbersLinkNamesToRecords)
{
    std::string table = bytes({ 0xFC, 4 }) + ".2db" + bytes({ 1 }) + "a" + bytes({ 1 }) + "b" + bytes({ 1 }) + "a"
        + bytes({ 1 }) + "c" + bytes({ 0 });
    // b and c share record 0; a is given twice and keeps its later record.
    Index index = indexOf(handBank({ 100, 200, 300, 400 }, table, bytes({ 3, 0, 2, 0 })));
    EXPECT_EQ(index, (Index { { "a.2db", 300 }, { "b.2db", 100 }, { "c.2db", 100 } }));
}

TEST(BNKLoaderTest, EmptyBankStillEndsItsNameTable)
{
    std::string table = bytes({ 0xFC, 1 }) + ".2db" + bytes({ 1 }) + "a" + bytes({ 0 });
    EXPECT_TRUE(indexOf(handBank({}, table, "")).empty());
    EXPECT_TRUE(indexOf(buildBank({}).bytes).empty());
}

TEST(BNKLoaderTest, IteratesInByteOrder)
{
    Index index = indexOf(buildBank({ { "b.2db", "" }, { "B.2db", "" }, { "a.2db", "" }, { "Z.2db", "" } }).bytes);
    std::vector<std::string> order;
    for (auto const& entry : index)
        order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<std::string> { "B.2db", "Z.2db", "a.2db", "b.2db" }));
}

// The writer and the reader agree for every table layout the writer chooses.
TEST(BNKLoaderTest, WrittenBanksReadBack)
{
    auto manyNames = [](unsigned count, std::string const& extension) {
        std::vector<BankEntry> entries;
        for (unsigned i = 0; i < count; ++i)
            entries.push_back({ "e" + std::to_string(i) + extension, std::string(1 + i % 3, char('a' + i % 26)) });
        return entries;
    };
    struct Case {
        char const* name;
        std::vector<BankEntry> entries;
        size_t entryNumberBytes;
    };
    std::vector<BankEntry> mixed = { { "x.3dg", "geometry" }, { "x-c.2db", "texture" }, { "y.3dg", "more" },
        { ".2db", "bare" } };
    Case const cases[] = {
        { "mixed extensions", mixed, 4 },
        { "extension whose second character is a dot", { { "a..xy", "1" }, { "b..xy", "2" } }, 2 },
        { "256 entries: one-byte numbers", manyNames(256, ".2db"), 256 },
        { "257 entries: two-byte numbers", manyNames(257, ".2db"), 2 * 257 },
        { "300 names in a group: second count byte", manyNames(300, ".3dg"), 2 * 300 },
        { "700 names: split groups", manyNames(700, ".2db"), 2 * 700 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Bank bank = buildBank(c.entries);
        Index index = indexOf(bank.bytes);
        ASSERT_EQ(index.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            ASSERT_EQ(index[c.entries[i].name], bank.entryOffsets[i]);
            EXPECT_EQ(bank.bytes.substr(bank.entryOffsets[i], c.entries[i].data.size()), c.entries[i].data);
        }
        // The entry-number table ends where the first entry's data begins.
        uint32_t numberTable = u32At(bank.bytes, layout::entryNumberTableOffsetAt) + layout::tableOffsetBase;
        EXPECT_EQ(bank.entryOffsets[0] - numberTable, c.entryNumberBytes);
    }
}

// a.2db, bc.2db and c.3dg: three entries in two groups.
testsupport::Bank smallBank()
{
    return buildBank({ { "a.2db", "AAAA" }, { "bc.2db", "BB" }, { "c.3dg", "C" } });
}

// Whatever a damaged bank yields, it is a part of what the whole bank holds.
void expectPartOf(Index const& part, Index const& whole)
{
    for (auto const& entry : part) {
        auto found = whole.find(entry.first);
        ASSERT_NE(found, whole.end()) << entry.first;
        EXPECT_EQ(found->second, entry.second) << entry.first;
    }
}

TEST(BNKLoaderTest, BankCutShortAtEveryByte)
{
    testsupport::Bank bank = smallBank();
    Index whole = indexOf(bank.bytes);
    ASSERT_EQ(whole.size(), 3u);
    for (size_t length = 0; length < bank.bytes.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        expectPartOf(indexOf(bank.bytes.substr(0, length)), whole);
    }
    // Only the entries' data lies after the tables.
    EXPECT_EQ(indexOf(bank.bytes.substr(0, bank.entryOffsets[0])), whole);
}

TEST(BNKLoaderTest, CorruptHeaderFields)
{
    testsupport::Bank const bank = smallBank();
    Index const whole = indexOf(bank.bytes);
    struct Case {
        char const* name;
        long position;
        uint32_t value;
        Index expected;
    };
    uint32_t const pastEnd = 0xFFFFFFF0u;
    Case const cases[] = {
        { "entry table past the end", layout::entryTableOffsetAt, pastEnd, {} },
        { "name table past the end", layout::nameTableOffsetAt, pastEnd, {} },
        { "entry-number table past the end", layout::entryNumberTableOffsetAt, pastEnd, {} },
        { "entry table just past the end", layout::entryTableOffsetAt, uint32_t(bank.bytes.size()), {} },
        { "table offset that wraps to the header", layout::nameTableOffsetAt, 0xFFFFFFFCu, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = bank.bytes;
        putU32(bytes, c.position, c.value);
        EXPECT_EQ(indexOf(bytes), c.expected);
        EXPECT_EQ(testsupport::indexOfBank(bytes), c.expected) << "the tests' helper reads a bank as the reader does";
    }
    // Counts far beyond the file read what is there and allocate no more.
    for (uint32_t count : { 0x100u, 0x101u, 0xFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu }) {
        SCOPED_TRACE("entry count " + std::to_string(count));
        std::string bytes = bank.bytes;
        putU32(bytes, layout::entryCountAt, count);
        expectPartOf(indexOf(bytes), whole);
    }
}

TEST(BNKLoaderTest, InconsistentTables)
{
    struct Case {
        char const* name;
        std::string table;
        std::string numbers;
        Index expected;
    };
    std::string const a = bytes({ 1 }) + "a";
    std::string const b = bytes({ 1 }) + "b";
    Case const cases[] = {
        { "second count byte 0 adds nothing", bytes({ 0xFC, 2, 0 }) + ".2db" + a + b + bytes({ 0 }), bytes({ 0, 1 }),
            { { "a.2db", 100 }, { "b.2db", 110 } } },
        { "entry number past the entry count", bytes({ 0xFC, 2 }) + ".2db" + a + b + bytes({ 0 }), bytes({ 2, 1 }),
            { { "b.2db", 110 } } },
        { "name list shorter than the entry count", bytes({ 0xFC, 1 }) + ".2db" + a + bytes({ 0 }), bytes({ 1, 0 }),
            { { "a.2db", 110 } } },
        { "three-byte group string", bytes({ 0xFD, 1 }) + ".ab" + a + bytes({ 0 }), bytes({ 0, 1 }),
            { { "a.ab", 100 } } },
        { "one-byte group string", bytes({ 0xFF, 1 }) + "." + a + bytes({ 0 }), bytes({ 0, 1 }), { { "a.", 100 } } },
        { "file ends before the 0 lead byte", bytes({ 0xFC, 2 }) + ".2db" + a + b, bytes({ 0, 1 }),
            { { "a.2db", 100 }, { "b.2db", 110 } } },
        { "file ends inside a name", bytes({ 0xFC, 2 }) + ".2db" + a + bytes({ 5 }) + "bc", bytes({ 0, 1 }),
            { { "a.2db", 100 } } },
        { "name count beyond the file", bytes({ 0xFC, 255, 2 }) + ".2db" + a, bytes({ 0, 1 }), { { "a.2db", 100 } } },
        { "file ends inside a group string", bytes({ 0xFC, 2 }) + ".2", bytes({ 0, 1 }), {} },
        { "group string longer than the rest of the file", bytes({ 0x01, 2 }) + ".2db" + a, bytes({ 0, 1 }), {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(indexOf(handBank({ 100, 110 }, c.table, c.numbers)), c.expected);
    }
}

// The header and the three tables, each up to where the reader stopped and no
// further than the file's end, and the entry offset of every record read, named or
// not: a hand-laid bank of two entries with its header at 0 (64 bytes), its entry
// table at 64 (two 20-byte records), its entry-number table at 104 (two bytes) and
// its 11-byte name table at 106.
TEST(BNKLoaderTest, LayoutOfTheHeaderTablesAndRecords)
{
    using Extents = std::vector<std::pair<unsigned long, unsigned long>>;
    std::string const names = bytes({ 0xFC, 2 }) + ".2db" + bytes({ 1 }) + "a" + bytes({ 1 }) + "b" + bytes({ 0 });
    std::string const whole = handBank({ 100, 110 }, names, bytes({ 0, 1 }));
    ASSERT_EQ(whole.size(), 117u);
    std::string const twiceA = bytes({ 0xFC, 2 }) + ".2db" + bytes({ 1 }) + "a" + bytes({ 1 }) + "a" + bytes({ 0 });
    std::string const onlyA = bytes({ 0xFC, 1 }) + ".2db" + bytes({ 1 }) + "a" + bytes({ 0 });
    struct Case {
        char const* name;
        std::string bank;
        Extents extents; // header, entry table, name table, entry-number table
        std::vector<unsigned long> entryOffsets;
        Index index;
    };
    Case const cases[] = {
        { "whole", whole, { { 0, 64 }, { 64, 104 }, { 106, 117 }, { 104, 106 } }, { 100, 110 },
            { { "a.2db", 100 }, { "b.2db", 110 } } },
        { "cut inside the name table: the names are lost, not their records", whole.substr(0, 112),
            { { 0, 64 }, { 64, 104 }, { 106, 112 }, { 104, 106 } }, { 100, 110 }, {} },
        { "cut inside the last name: only that name is lost", whole.substr(0, 115),
            { { 0, 64 }, { 64, 104 }, { 106, 115 }, { 104, 106 } }, { 100, 110 }, { { "a.2db", 100 } } },
        { "no entries: the name table is still read", handBank({}, names, ""),
            { { 0, 64 }, { 64, 64 }, { 64, 75 }, { 64, 64 } }, {}, {} },
        // Records at 64, 84 and 104 are read whole; the third holds the entry-number
        // table and the name table's first two bytes. The next finds the end of the
        // file. Two-byte entry numbers now, 256 and 764: they name no record.
        { "an entry count beyond the file: the entry and number tables run to its end",
            handBank({ 100, 110 }, names, bytes({ 0, 1 }), 1000), { { 0, 64 }, { 64, 117 }, { 106, 117 }, { 104, 117 } },
            { 100, 110, 0x02FC0100 }, {} },
        { "a name given twice keeps the later record", handBank({ 100, 110 }, twiceA, bytes({ 0, 1 })),
            { { 0, 64 }, { 64, 104 }, { 106, 117 }, { 104, 106 } }, { 100, 110 }, { { "a.2db", 110 } } },
        { "a record that no entry number names", handBank({ 100, 110 }, onlyA, bytes({ 0, 0 })),
            { { 0, 64 }, { 64, 104 }, { 106, 115 }, { 104, 106 } }, { 100, 110 }, { { "a.2db", 100 } } },
        { "a header cut short", whole.substr(0, 60), { { 0, 60 } }, {}, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        BankFile bank(c.bank);
        bnk::Layout const got = loadBNKLayout(bank.file);
        Extents extents;
        for (bnk::Extent const& extent : got.extents)
            extents.emplace_back(extent.begin, extent.end);
        EXPECT_EQ(extents, c.extents);
        EXPECT_EQ(got.entryOffsets, c.entryOffsets);
        EXPECT_EQ(got.fileSize, c.bank.size());
        EXPECT_EQ(got.index, c.index);
        EXPECT_EQ(loadBNK(bank.file), got.index);
    }
}

TEST(BNKLoaderTest, ByteReadersAnswerZeroAtTheEnd)
{
    BankFile file(std::string("\x05\x06", 2));
    EXPECT_EQ(futils_getNextUC(file.file), 5);
    unsigned char* buffer = futils_getNextUC(file.file, 3);
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 3), (std::vector<unsigned char> { 6, 0, 0 }));
    delete[] buffer;
    EXPECT_EQ(futils_getNextUC(file.file), 0);
}

} // namespace
