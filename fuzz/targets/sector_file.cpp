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
// deleted once; memory linear in the input's size.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/GlLedger.h"
#include "gamedata/Options.h"
#include "gamedata/_BNKLoader.h"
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

// The sector's own height-map block as the format places it: from the ".3dg" entry
// offset + 224, a 32-bit sum (one that wraps names no block), up to the first byte
// above that start which anything else in the bank occupies: another entry (every
// entry above the ".3dg" entry's offset, from its offset on), the header, a table
// (from where it starts to where the bank reader finished reading it), or the end
// of the file; at most a whole block. A start inside one of those leaves no bytes.
struct Block {
    bool real = false;
    size_t begin = 0;
    size_t end = 0; // begin when the block holds no bytes
};

// The parts of the bank other than the ".3dg" entry: the header, the tables, and
// every entry above its offset, from that entry's offset on.
std::vector<bnk::Extent> otherParts(FILE* file, unsigned long entryOffset)
{
    bnk::Layout const layout = loadBNKLayout(file);
    std::vector<bnk::Extent> parts = layout.extents;
    for (unsigned long entry : layout.entryOffsets)
        if (entry > entryOffset)
            parts.push_back({ entry, ULONG_MAX });
    return parts;
}

Block heightmapBlock(std::string const& file)
{
    fuzz::InputFile input(reinterpret_cast<uint8_t const*>(file.data()), file.size());
    std::map<std::string, unsigned long> const index = loadBNK(input.file);
    auto const entry = index.find(testsupport::sectorEntryName(gridIndex, ".3dg"));
    if (entry == index.end())
        return {};
    uint32_t const begin = uint32_t(entry->second + testsupport::heightmapBlockOffset);
    if (begin < entry->second)
        return {};
    uint64_t end = std::min<uint64_t>(uint64_t(begin) + testsupport::heightmapBlockSize, file.size());
    for (bnk::Extent const& part : otherParts(input.file, entry->second))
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
void requireSavedAsEdited(std::string const& before, Block const& block, std::optional<float> editedHeight, bool saved,
    std::string const& after)
{
    fuzz::require(after.size() == before.size(), "saving changed the file's size");
    fuzz::require(testsupport::indexOfBank(after) == testsupport::indexOfBank(before), "saving changed the bank's index");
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
    Block const block = heightmapBlock(file);

    fuzz::HeapPeak heap;
    {
        Sector sector(gridIndex.areaX, gridIndex.areaZ, gridIndex.sectorX, gridIndex.sectorZ);
        fuzz::require(sector.exists, "the sector bank file did not open");
        std::optional<float> const editedHeight = queryAndEdit(sector, file, block);
        loadAndUnload(sector);
        bool const saved = sector.Save();
        requireSavedAsEdited(file, block, editedHeight, saved, testsupport::readFile(path));
    }
    fuzz::requireNoLiveGlNames("after the sector is destroyed");
    fuzz::requireLinearHeap(heap, size);
    return 0;
}
