// One sector over any sector bank file, through its life: construction, height
// queries, an edit, load, rebuild, unload, save and destruction. The input is the
// file, written at the sector's path in a data folder of its own; its first byte (a
// header byte no reader reads) gives the settings: bit 0 halving, bits 1-2 and 3-4
// the terrain texture and height map preload values 0, 1 or 2.
// What must hold: a height map exactly where the file has a block, read as the file
// holds it and 0 past the block's end; an edit changes its sample once; unloading
// leaves no chunk buffers; saving keeps the file's size and its index, writes the
// edited sample's height where the sample lies in the block and nothing else, and
// answers false only while the edit lies past the block's end; every GL name
// deleted once; memory linear in the input's size. Where the block lies and what
// the index holds, the target reads from the file's bytes itself.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/GlLedger.h"
#include "gamedata/Options.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/SectorFileWriter.h"
#include "tests/support/TempWorkDir.h"
#include "world/Sector.h"

namespace {

testsupport::SectorGridIndex const gridIndex { 3, 2, 5, 7 };
constexpr float editAmount = 0.5f;

struct Point {
    float x, z; // from the sector's origin
};
// Corners, a point that truncates onto column 0, and the edited point.
constexpr Point queries[] = { { 0.0f, 0.0f }, { 768.0f, 768.0f }, { -2.9f, 0.0f }, { 384.5f, 200.25f } };
constexpr Point edited = queries[3];
// Where the edited sample's height lies in the block: a sample every 3 units, in
// rows of 257, each a 4-byte float.
constexpr float unitsPerSample = 3.0f;
constexpr size_t samplesPerRow = 257;
constexpr size_t editedByte
    = (size_t(edited.z / unitsPerSample) * samplesPerRow + size_t(edited.x / unitsPerSample)) * sizeof(float);

void applySettings(uint8_t bits)
{
    Options::reduceTerrainTextureByHalf = bits & 1;
    Options::preLoadTerrainTexture = (bits >> 1 & 3) % 3;
    Options::preLoadHeightmap = (bits >> 3 & 3) % 3;
}

// The bank's layout, read from the file's bytes as the format describes it, apart
// from the bank reader that the sector uses, so that a fault there cannot pass
// through this check too. Positions are 32-bit sums, as the format takes them.
constexpr unsigned groupStringSpan = 256; // a group string is 256 - lead byte long
constexpr size_t extensionLength = 4;     // characters of a group string that end its names
constexpr char extensionMark = '.';

// Little-endian fields of the file's bytes. A byte past the end reads as 0 and marks
// the reader as ended until its next seek, as the format's reader does; the
// position it tells is never past the end.
class FieldReader {
public:
    explicit FieldReader(std::string const& bytes) : bytes(bytes) {}

    void seek(uint64_t to)
    {
        at = to;
        ended = false;
    }
    void skip(uint64_t count) { at += count; }
    uint64_t position() const { return std::min<uint64_t>(at, bytes.size()); }
    bool atEnd() const { return ended; }

    uint32_t byte()
    {
        if (at < bytes.size())
            return uint8_t(bytes[at++]);
        ended = true;
        return 0;
    }
    uint32_t u16()
    {
        uint32_t const low = byte();
        return low | byte() << 8;
    }
    uint32_t u32()
    {
        uint32_t const low = u16();
        return low | u16() << 16;
    }
    std::string text(uint32_t count)
    {
        std::string read;
        while (read.size() < count)
            read += char(byte());
        return read;
    }
    // The byte `ahead` places on, read without moving or marking the end.
    uint32_t peek(uint64_t ahead) const { return at + ahead < bytes.size() ? uint8_t(bytes[at + ahead]) : 0; }

private:
    std::string const& bytes;
    uint64_t at = 0;
    bool ended = false;
};

// Where a part of the bank lies: from `begin` up to, not including, `end`.
struct Span {
    uint64_t begin;
    uint64_t end;
};

struct BankLayout {
    std::vector<uint32_t> entryOffsets; // in record order, up to the first whose offset the file cuts short
    std::vector<Span> parts;            // the header, then the entry, name and entry-number tables
    std::map<std::string, uint32_t> index;
};

uint32_t tableAt(FieldReader& in, uint32_t field)
{
    in.seek(field);
    return in.u32() + testsupport::bankLayout::tableOffsetBase;
}

// The name table's names in file order, group by group up to a 0 lead byte or the
// file's end. A second count byte b adds 256 / b names unless it is 0 or 1; a
// group string shorter than four bytes ends its names with all of itself.
std::vector<std::string> readNames(FieldReader& in)
{
    std::vector<std::string> names;
    for (uint32_t lead = in.byte(); lead != 0; lead = in.byte()) {
        bool const hasSecondCount = in.peek(2) == uint8_t(extensionMark);
        uint32_t count = in.byte();
        if (hasSecondCount) {
            uint32_t const second = in.byte();
            count += second > 1 ? groupStringSpan / second : 0;
        }
        std::string const group = in.text(groupStringSpan - lead);
        if (in.atEnd())
            break;
        if (group[0] != extensionMark)
            continue; // a group without names: the next lead byte follows
        for (uint32_t n = 0; n < count; ++n) {
            std::string const base = in.text(in.byte());
            if (in.atEnd())
                return names;
            names.push_back(base + group.substr(0, extensionLength));
        }
    }
    return names;
}

// Each table's part runs from where it starts to where its reading ended.
BankLayout readLayout(std::string const& file)
{
    namespace field = testsupport::bankLayout;
    BankLayout bank;
    bank.parts.push_back({ 0, field::headerSize });
    FieldReader in(file);
    in.seek(field::entryCountAt);
    uint32_t const entryCount = in.u32();
    uint32_t const entryTable = tableAt(in, field::entryTableOffsetAt);
    uint32_t const nameTable = tableAt(in, field::nameTableOffsetAt);
    uint32_t const numberTable = tableAt(in, field::entryNumberTableOffsetAt);
    if (in.atEnd())
        return bank; // a file that ends inside the header has no tables

    in.seek(entryTable);
    for (uint32_t record = 0; record < entryCount; ++record) {
        uint32_t const offset = in.u32();
        if (in.atEnd())
            break;
        bank.entryOffsets.push_back(offset);
        in.skip(field::entryRecordSize - 4);
    }
    bank.parts.push_back({ entryTable, in.position() });

    in.seek(nameTable);
    std::vector<std::string> const names = readNames(in);
    bank.parts.push_back({ nameTable, in.position() });

    in.seek(numberTable);
    std::vector<uint32_t> numbers;
    bool const twoBytes = entryCount > field::maxOneByteEntryNumbers;
    for (uint32_t l = 0; l < entryCount; ++l) {
        uint32_t const number = twoBytes ? in.u16() : in.byte();
        if (in.atEnd())
            break;
        numbers.push_back(number);
    }
    bank.parts.push_back({ numberTable, in.position() });

    // A later name overrides an earlier one; a name without a number, or whose
    // number names no record, has no entry.
    for (size_t l = 0; l < names.size() && l < numbers.size(); ++l)
        if (numbers[l] < bank.entryOffsets.size())
            bank.index[names[l]] = bank.entryOffsets[numbers[l]];
    return bank;
}

// The sector's height-map block: from the ".3dg" entry offset + 224, a 32-bit sum
// (one that wraps names no block), up to the first byte above that start where
// anything else in the bank begins: the header, a table, any entry record's offset
// above the ".3dg" entry's, whether a name maps to it or not; or the end of the
// file; at most a whole block. A block that starts inside one of those holds no bytes.
struct Block {
    bool real = false;
    size_t begin = 0;
    size_t end = 0; // begin when the block holds no bytes
};

Block heightmapBlock(size_t fileSize, BankLayout const& bank)
{
    auto const entry = bank.index.find(testsupport::sectorEntryName(gridIndex, ".3dg"));
    if (entry == bank.index.end())
        return {};
    uint32_t const begin = entry->second + testsupport::heightmapBlockOffset;
    if (begin < entry->second)
        return {};
    std::vector<Span> occupied = bank.parts;
    for (uint32_t const offset : bank.entryOffsets)
        if (offset > entry->second)
            occupied.push_back({ offset, UINT64_MAX });
    uint64_t end = std::min<uint64_t>(uint64_t(begin) + testsupport::heightmapBlockSize, fileSize);
    for (Span const& part : occupied)
        if (part.begin < part.end && begin < part.end)
            end = std::min(end, std::max<uint64_t>(part.begin, begin));
    return { true, begin, size_t(std::max<uint64_t>(end, begin)) };
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// The held heights are the block's bytes, then 0 past its end; a height map is
// held exactly when the file has a block.
void requireHeldAsRead(Sector const& sector, std::string const& file, Block const& block)
{
    fuzz::require(sector.heightmap || !block.real, "no height map read where the file has a block");
    if (!sector.heightmap)
        return;
    fuzz::require(block.real, "a height map read where the file has no block");
    size_t const bytes = block.end - block.begin;
    char const* held = reinterpret_cast<char const*>(sector.heightmap);
    fuzz::require(std::memcmp(held, file.data() + block.begin, bytes) == 0, "a height map that is not the block's bytes");
    fuzz::require(std::all_of(held + bytes, held + testsupport::heightmapBlockSize, [](char c) { return c == 0; }),
        "a height map that is not 0 past the block's end");
}

// The height the edit left in memory at the edited sample; none when no height map is held.
std::optional<float> queryAndEdit(Sector& sector, std::string const& file, Block const& block)
{
    for (Point const& point : queries)
        sector.GetHeight(sector.originX + point.x, sector.originZ + point.z);
    requireHeldAsRead(sector, file, block);

    float const x = sector.originX + edited.x;
    float const z = sector.originZ + edited.z;
    float const before = sector.GetHeight(x, z);
    sector.ResetIncreased();
    sector.IncreaseHeight(x, z, editAmount);
    sector.IncreaseHeight(x, z, editAmount);
    if (!sector.heightmap)
        return std::nullopt;
    float const after = sector.GetHeight(x, z);
    fuzz::require(sameBits(after, before + editAmount), "an edit that did not change its sample once");
    return after;
}

void loadAndUnload(Sector& sector)
{
    sector.Load();
    sector.RebuildChunks();
    sector.Unload();
    size_t const keptTextures = Options::preLoadTerrainTexture == 1 ? 1 : 0;
    fuzz::require(fuzz::liveBuffers() == 0 && fuzz::liveVertexArrays() == 0 && fuzz::liveTextures() <= keptTextures,
        "GL names left after unloading");
}

// Names the first byte where the file after the save differs from what was expected.
void requireSameBytes(std::string const& expected, std::string const& after, Block const& block, size_t sampleBegin)
{
    auto const differ = std::mismatch(expected.begin(), expected.end(), after.begin());
    if (differ.first == expected.end())
        return;
    size_t const at = size_t(differ.first - expected.begin());
    std::fprintf(stderr, "byte %zu is %u, expected %u; the block is [%zu, %zu), the edited sample at %zu\n", at,
        unsigned(uint8_t(after[at])), unsigned(uint8_t(expected[at])), block.begin, block.end, sampleBegin);
    if (!block.real)
        fuzz::require(false, "saving wrote into a file without a height-map block");
    else if (at < block.begin)
        fuzz::require(false, "saving wrote before the height-map block");
    else if (at >= block.end)
        fuzz::require(false, "saving wrote past the height-map block's end");
    else if (at >= sampleBegin && at < sampleBegin + sizeof(float))
        fuzz::require(false, "the edited sample does not hold its edited height after the save");
    else
        fuzz::require(false, "saving wrote samples other than the edited one");
}

// The save writes the edited sample's bytes that lie in the block, which then hold
// its edited height, and nothing else; the bank's index stays. It answers true
// when the whole sample lies in the block, or when there was no edit to save.
void requireSavedAsEdited(std::string const& before, BankLayout const& layout, Block const& block,
    std::optional<float> editedHeight, bool saved, std::string const& after)
{
    fuzz::require(after.size() == before.size(), "saving changed the file's size");
    fuzz::require(readLayout(after).index == layout.index, "saving changed the bank's index");
    size_t const sampleBegin = block.begin + editedByte;
    size_t const sampleEnd = sampleBegin + sizeof(float);
    std::string expected = before;
    if (editedHeight) {
        char bytes[sizeof(float)];
        std::memcpy(bytes, &*editedHeight, sizeof(float));
        for (size_t at = sampleBegin; at < std::min(sampleEnd, block.end); ++at)
            expected[at] = bytes[at - sampleBegin];
    }
    requireSameBytes(expected, after, block, sampleBegin);
    bool const sampleInBlock = sampleEnd <= block.end;
    if (editedHeight && sampleInBlock)
        fuzz::require(saved, "a save that failed with its edit whole in the height-map block");
    else if (editedHeight)
        fuzz::require(!saved, "a save that succeeded with its edit past the height-map block's end");
    else
        fuzz::require(saved, "a save that failed without an edit to save");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGl();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    testsupport::OptionsSnapshot keepSettings;
    applySettings(size > 0 ? data[0] : 0);
    Options::path = fuzz::scratchFolder() + "/data";
    std::string const file(reinterpret_cast<char const*>(data), size);
    std::string const path = testsupport::sectorBankPath(Options::path, gridIndex);
    testsupport::writeFile(path, file);
    BankLayout const layout = readLayout(file);
    Block const block = heightmapBlock(file.size(), layout);

    fuzz::HeapPeak heap;
    {
        Sector sector(gridIndex.areaX, gridIndex.areaZ, gridIndex.sectorX, gridIndex.sectorZ);
        fuzz::require(sector.exists, "the sector bank file did not open");
        std::optional<float> const editedHeight = queryAndEdit(sector, file, block);
        loadAndUnload(sector);
        bool const saved = sector.Save();
        requireSavedAsEdited(file, layout, block, editedHeight, saved, testsupport::readFile(path));
    }
    fuzz::requireNoLiveGlNames("after the sector is destroyed");
    fuzz::requireLinearHeap(heap, size);
    return 0;
}
