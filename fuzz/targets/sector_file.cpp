// One sector over any sector bank file, through its life: construction, height
// queries, an edit, load, rebuild, unload, save and destruction. The input is the
// file, written at the sector's path in a data folder of its own; its first byte (a
// header byte no reader reads) gives the settings: bit 0 halving, bits 1-2 and 3-4
// the terrain texture and height map preload values 0, 1 or 2.
// What must hold: a height map only from a real block, read as the file holds it;
// an edit changes its sample once; unloading leaves no chunk buffers; saving keeps
// the file's size and writes nothing but the held height map, only into the block;
// every GL name deleted once; memory linear in the input's size.
#include <algorithm>
#include <cstring>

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
constexpr uint64_t lastPosition = 0xFFFFFFFFu; // positions in a bank file are 32-bit

struct Point {
    float x, z; // from the sector's origin
};
// Corners, a point that truncates onto column 0, and the edited point.
Point const queries[] = { { 0.0f, 0.0f }, { 768.0f, 768.0f }, { -2.9f, 0.0f }, { 384.5f, 200.25f } };
Point const edited = queries[3];

void applySettings(uint8_t bits)
{
    Options::reduceTerrainTextureByHalf = bits & 1;
    Options::preLoadTerrainTexture = (bits >> 1 & 3) % 3;
    Options::preLoadHeightmap = (bits >> 3 & 3) % 3;
}

// The bytes a save may write: the block of the sector's own ".3dg" entry, as far as
// it lies in the file (begin and end clipped to its size). A block position past
// 32 bits names no block.
struct Block {
    bool real = false;
    size_t begin = 0;
    size_t end = 0;
};

Block heightmapBlock(uint8_t const* data, size_t size)
{
    fuzz::InputFile input(data, size);
    std::map<std::string, unsigned long> const index = loadBNK(input.file);
    auto const entry = index.find(testsupport::sectorEntryName(gridIndex, ".3dg"));
    if (entry == index.end())
        return {};
    uint64_t const begin = uint64_t(entry->second) + testsupport::heightmapBlockOffset;
    if (begin > lastPosition)
        return {};
    return { true, size_t(std::min<uint64_t>(begin, size)),
        size_t(std::min<uint64_t>(begin + testsupport::heightmapBlockSize, size)) };
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

void requireHeldAsRead(Sector const& sector, std::string const& file, Block const& block)
{
    if (!sector.heightmap)
        return;
    fuzz::require(block.real, "a height map read where the file has no block");
    fuzz::require(std::memcmp(sector.heightmap, file.data() + block.begin, block.end - block.begin) == 0,
        "a height map that is not the block's bytes");
}

void queryAndEdit(Sector& sector, std::string const& file, Block const& block)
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
    if (sector.heightmap)
        fuzz::require(sameBits(sector.GetHeight(x, z), before + editAmount), "an edit that did not change its sample once");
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

void requireSavedAsHeld(Sector const& sector, std::string const& before, Block const& block, std::string const& after)
{
    fuzz::require(after.size() == before.size(), "saving changed the file's size");
    std::string expected = before;
    if (sector.heightmap && block.real)
        expected.replace(block.begin, block.end - block.begin, reinterpret_cast<char const*>(sector.heightmap),
            block.end - block.begin);
    fuzz::require(after.compare(0, block.begin, expected, 0, block.begin) == 0
            && after.compare(block.end, std::string::npos, expected, block.end, std::string::npos) == 0,
        "saving wrote outside the height-map block");
    fuzz::require(after == expected, "saving wrote other bytes than the held height map");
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
    Block const block = heightmapBlock(data, size);

    fuzz::HeapPeak heap;
    {
        Sector sector(gridIndex.areaX, gridIndex.areaZ, gridIndex.sectorX, gridIndex.sectorZ);
        fuzz::require(sector.exists, "the sector bank file did not open");
        queryAndEdit(sector, file, block);
        loadAndUnload(sector);
        sector.Save();
        requireSavedAsHeld(sector, file, block, testsupport::readFile(path));
    }
    fuzz::requireNoLiveGlNames("after the sector is destroyed");
    fuzz::requireLinearHeap(heap, size);
    return 0;
}
