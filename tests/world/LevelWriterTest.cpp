/*
 * Writes one small level into a temporary folder once per suite, then reads the files back through
 * the editor's bank index reader. The tests check where sector files lie and what they hold, that
 * neighbouring sectors store equal bytes on their shared edges, that heights vary, that the common
 * textures load, and that each terrain texture decodes close to colours computed from its heights.
 * The GeneratedLevel fixture's static members hold the folder, the write result and a cache of
 * HeightBlock objects, and every test reads these. HeightBlock reads a sector's height bytes once,
 * and the fixture reuses them across tests.
 */
#include "tests/support/LevelWriter.h"

#include "gamedata/_2DBLoader.h"
#include "gamedata/Options.h"
#include "gamedata/Textures.h"
#include "gamedata/_BNKLoader.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/TextureEntryWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

int const lastSample = levelHeightSamplesPerSide - 1;
// Consecutive odd and even rows are offset by this many samples, so it is where one sector's edge
// meets the middle of a neighbour's.
int const halfSectorInSamples = lastSample / 2; // the odd-row shift of 384 units
// 16 pixels a side is 4 x 4 DXT1 blocks of 4 x 4 pixels.
int const textureSize = 16;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Maps each entry name to the file position that readAt seeks to. A file that cannot be opened
// gives an empty map, so a missing file shows as having no entries.
std::map<std::string, unsigned long> bankIndex(std::string const& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return {};
    return loadBNK(file.get());
}

// The raw bytes of one entry field, read straight from the file.
std::string readAt(std::string const& path, unsigned long position, size_t size)
{
    // Empty when the open, the seek or a full read fails, so callers check the size before using
    // the bytes; the File closes on every path.
    File file(std::fopen(path.c_str(), "rb"));
    std::string bytes(size, '\0');
    if (!file || std::fseek(file.get(), static_cast<long>(position), SEEK_SET) != 0
        || std::fread(&bytes[0], 1, size, file.get()) != size)
        return {};
    return bytes;
}

// A sector's height-map block as the bytes in its bank file.
class HeightBlock {
public:
    // Bytes stay empty when the file or its height entry is missing, and complete() then reports
    // false.
    HeightBlock(std::string const& folder, LevelSector const& sector)
    {
        std::string const path = sectorBankPath(folder, sector);
        auto const index = bankIndex(path);
        auto const entry = index.find(heightMapEntryName(sector));
        if (entry != index.end())
            bytes = readAt(path, entry->second + heightMapBlockOffset, levelHeightSampleCount * 4);
    }

    // Four bytes per sample; the terrain test copies them as floats.
    bool complete() const { return bytes.size() == size_t(levelHeightSampleCount) * 4; }

    // The four little-endian bytes of sample (column, row).
    std::string sample(int column, int row) const
    {
        // Samples are stored row by row, so sample (2, 1) starts at byte
        // (levelHeightSamplesPerSide + 2) * 4.
        return bytes.substr((size_t(row) * levelHeightSamplesPerSide + column) * 4, 4);
    }

private:
    std::string bytes;
};

// Two levels' worth of areas that meet on both axes: (0, 2) lies below (0, 3) in z,
// and (0, 3) beside (1, 3) in x.
class GeneratedLevel : public testing::Test {
protected:
    // The level is written once for the whole suite. The error text is kept so that each test's
    // SetUp can show it. The TempDir is allocated on the heap so that TearDownTestSuite can delete
    // it.
    static void SetUpTestSuite()
    {
        folder = new TempDir();
        LevelSpec spec;
        spec.folder = folder->path() + "/data";
        spec.areas = {{0, 2}, {0, 3}, {1, 3}};
        spec.textureSize = textureSize;
        std::string error;
        written = writeLevel(spec, error);
        writeError = error;
    }

    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    // ASSERT in SetUp stops each test body when the level was not written.
    void SetUp() override { ASSERT_TRUE(written) << writeError; }

    static std::string data() { return folder->path() + "/data"; }

    // Caches blocks by entry name across tests in the suite. References stay valid because
    // inserting into a std::map never moves its existing elements.
    static HeightBlock const& block(LevelSector const& sector)
    {
        std::string const name = heightMapEntryName(sector);
        auto found = blocks.find(name);
        if (found == blocks.end())
            found = blocks.emplace(name, HeightBlock(data(), sector)).first;
        return found->second;
    }

    static TempDir* folder;
    static bool written;
    static std::string writeError;
    static std::map<std::string, HeightBlock> blocks;
};

TempDir* GeneratedLevel::folder = nullptr;
bool GeneratedLevel::written = false;
std::string GeneratedLevel::writeError;
std::map<std::string, HeightBlock> GeneratedLevel::blocks;

// Each sector's bank lies at area-X/area-X-Z/sector-X-Z-x-z.bnk and holds exactly two entries: the
// height map (.3dg) and the terrain texture (-c.2db).
TEST_F(GeneratedLevel, SectorFilesLieAtTheirPathsWithBothEntries)
{
    struct Case {
        LevelSector sector;
        char const* path;
        char const* heightEntry;
        char const* textureEntry;
    };
    Case const cases[] = {
        {{0, 2, 0, 0}, "/area-0/area-0-2/sector-0-2-0-0.bnk", "sector-0-2-0-0.3dg", "sector-0-2-0-0-c.2db"},
        {{0, 3, 7, 5}, "/area-0/area-0-3/sector-0-3-7-5.bnk", "sector-0-3-7-5.3dg", "sector-0-3-7-5-c.2db"},
        {{1, 3, 3, 7}, "/area-1/area-1-3/sector-1-3-3-7.bnk", "sector-1-3-3-7.3dg", "sector-1-3-3-7-c.2db"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        std::string const path = data() + c.path;
        EXPECT_EQ(sectorBankPath(data(), c.sector), path);
        ASSERT_TRUE(fileExists(path));
        auto const index = bankIndex(path);
        EXPECT_EQ(index.size(), 2u);
        EXPECT_EQ(index.count(c.heightEntry), 1u);
        EXPECT_EQ(index.count(c.textureEntry), 1u);
    }

    // fileExists gives a bool, which adds as 0 or 1. Three areas of 64 sectors each should all
    // exist.
    int sectorFiles = 0;
    for (LevelArea const area : {LevelArea{0, 2}, LevelArea{0, 3}, LevelArea{1, 3}})
        for (int x = 0; x < levelSectorsPerAreaSide; ++x)
            for (int z = 0; z < levelSectorsPerAreaSide; ++z)
                sectorFiles += fileExists(sectorBankPath(data(), {area.areaX, area.areaZ, x, z}));
    EXPECT_EQ(sectorFiles, 3 * 64);
    // Area (1, 2) is not in the spec, so nothing may be written there.
    EXPECT_FALSE(fileExists(data() + "/area-1/area-1-2/sector-1-2-0-0.bnk"));
}

TEST_F(GeneratedLevel, CommonBankHoldsTextureEntries)
{
    auto const index = bankIndex(data() + "/commonworld.bnk");
    ASSERT_FALSE(index.empty());
    for (auto const& entry : index)
        EXPECT_EQ(entry.first.substr(entry.first.size() - 4), ".2db") << entry.first;
}

// The editor's own start-up step reads the common bank: every entry is a texture
// it can upload.
TEST_F(GeneratedLevel, CommonTexturesLoadThroughTheStartUpStep)
{
    // The upload needs a current GL context. Options::path is set only for the load and then put
    // back, because LeftStateCheck records it.
    testsupport::sharedGlContext();
    std::string const previousPath = Options::path;
    Options::path = data();
    loadCommonTextures();
    Options::path = previousPath;

    std::vector<std::pair<unsigned char*, unsigned int>> loaded;
    // The swap empties Textures::maps, which LeftStateCheck records by size, and hands the buffers
    // to this test. Each pixel buffer is deleted with delete[] and each GL texture is deleted
    // below.
    loaded.swap(Textures::maps);
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded.size(), bankIndex(data() + "/commonworld.bnk").size());
    for (auto const& texture : loaded) {
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, texture.second);
        // A width above 0 for level 0 shows that an image was uploaded under that texture name.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_GT(width, 0);
        delete[] texture.first;
        glDeleteTextures(1, &texture.second);
    }
}

// Neighbouring sectors keep their own copies of the samples on their shared edge;
// the copies must be the same bytes. Each case names sample runs that lie on the
// same world points: `count` samples starting at (column, row) in each sector,
// stepping along the edge.
TEST_F(GeneratedLevel, SharedEdgeSamplesAreEqual)
{
    struct Edge {
        char const* name;
        LevelSector a;
        int aColumn, aRow;
        LevelSector b;
        int bColumn, bRow;
        // True steps along columns on a fixed row; false steps along rows on a fixed column.
        bool alongRow; // the run steps along columns (a row edge) or along rows
        int count;
    };
    int const n = levelHeightSamplesPerSide;
    int const half = halfSectorInSamples;
    Edge const edges[] = {
        {"x neighbours", {0, 2, 2, 4}, lastSample, 0, {0, 2, 3, 4}, 0, 0, false, n},
        {"x neighbours, odd row", {0, 3, 6, 3}, lastSample, 0, {0, 3, 7, 3}, 0, 0, false, n},
        {"x neighbours across areas", {0, 3, 7, 2}, lastSample, 0, {1, 3, 0, 2}, 0, 0, false, n},
        // An odd row is shifted by half a sector towards +x, so a z edge is shared
        // with two sectors, half of it each.
        {"even row below odd, same x", {0, 2, 4, 2}, half, lastSample, {0, 2, 4, 3}, 0, 0, true, half + 1},
        {"even row below odd, next x", {0, 2, 5, 2}, 0, lastSample, {0, 2, 4, 3}, half, 0, true, half + 1},
        {"odd row below even, same x", {0, 2, 4, 5}, 0, lastSample, {0, 2, 4, 6}, half, 0, true, half + 1},
        {"odd row below even, next x", {0, 2, 4, 5}, half, lastSample, {0, 2, 5, 6}, 0, 0, true, half + 1},
        {"across areas in z", {0, 2, 1, 7}, 0, lastSample, {0, 3, 1, 0}, half, 0, true, half + 1},
        {"across areas in x and z", {0, 3, 7, 3}, half, lastSample, {1, 3, 0, 4}, 0, 0, true, half + 1},
    };
    for (Edge const& edge : edges) {
        SCOPED_TRACE(edge.name);
        HeightBlock const& a = block(edge.a);
        HeightBlock const& b = block(edge.b);
        ASSERT_TRUE(a.complete());
        ASSERT_TRUE(b.complete());
        int mismatches = 0;
        for (int i = 0; i < edge.count; ++i) {
            // Exactly one of step and rowStep advances with i, so the run stays on the edge.
            int const step = edge.alongRow ? i : 0;
            int const rowStep = edge.alongRow ? 0 : i;
            // Compares the raw four bytes of each sample; each unequal pair adds 1.
            mismatches += a.sample(edge.aColumn + step, edge.aRow + rowStep)
                != b.sample(edge.bColumn + step, edge.bRow + rowStep);
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Samples inside a sector vary: a flat or constant level would pass the edge test
// without showing that the copies are computed from world positions.
TEST_F(GeneratedLevel, HeightsVaryOverTheSector)
{
    // The three corner samples are compared pairwise, so a sector sloping along only one axis
    // still fails one of the checks.
    HeightBlock const& sector = block({0, 3, 3, 3});
    ASSERT_TRUE(sector.complete());
    EXPECT_NE(sector.sample(0, 0), sector.sample(lastSample, 0));
    EXPECT_NE(sector.sample(0, 0), sector.sample(0, lastSample));
    EXPECT_NE(sector.sample(lastSample, 0), sector.sample(0, lastSample));
}

TEST_F(GeneratedLevel, TerrainTextureDecodesToTheHeightColours)
{
    LevelSector const sector = {0, 3, 2, 1};
    std::string const path = sectorBankPath(data(), sector);
    auto const index = bankIndex(path);
    auto const entry = index.find(terrainTextureEntryName(sector));
    ASSERT_NE(entry, index.end());

    // Each DXT1 block is 8 bytes, so a 16-pixel side needs 4 x 4 blocks, 128 bytes.
    int const blocksPerSide = textureSize / 4;
    int const blockBytes = 8;
    std::string const header = readAt(path, entry->second, textureEntryPixelData);
    std::string const blocks = readAt(path, entry->second + textureEntryPixelData,
        size_t(blocksPerSide) * blocksPerSide * blockBytes);
    ASSERT_EQ(header.size(), size_t(textureEntryPixelData));
    ASSERT_FALSE(blocks.empty());
    short width, height;
    unsigned int type;
    // memcpy reads the fields at their offsets inside the header string without assuming any
    // alignment.
    std::memcpy(&width, &header[textureEntryWidthField], 2);
    std::memcpy(&height, &header[textureEntryHeightField], 2);
    std::memcpy(&type, &header[textureEntryTypeField], 4);
    EXPECT_EQ(width, textureSize);
    EXPECT_EQ(height, textureSize);
    EXPECT_EQ(type, textureEntryTypeDxt1);

    std::vector<unsigned int> pixels(size_t(textureSize) * textureSize);
    // Each block decodes into the pixels starting at (4 * bx, 4 * by) of the packed 32-bit image;
    // block index by * 4 + bx picks its 8 bytes.
    for (int by = 0; by < blocksPerSide; ++by)
        for (int bx = 0; bx < blocksPerSide; ++bx)
            DecompressBlockDXT1(4 * bx, 4 * by, textureSize, textureSize,
                reinterpret_cast<unsigned char const*>(&blocks[(by * blocksPerSide + bx) * blockBytes]),
                pixels.data());

    // DXT1 keeps every pixel near its colour; allow its 5-6-5 and palette error.
    std::vector<float> heights(levelHeightSampleCount);
    // The expected colours come from the same sector's stored heights, so the texture is checked
    // against the data written beside it.
    std::string const heightBytes = readAt(path, index.at(heightMapEntryName(sector)) + heightMapBlockOffset,
        heights.size() * 4);
    ASSERT_EQ(heightBytes.size(), heights.size() * 4);
    std::memcpy(heights.data(), heightBytes.data(), heightBytes.size());
    std::vector<unsigned char> const expected = terrainPixels(heights, textureSize);
    int const tolerance = 40;
    int farOff = 0;
    // Byte `channel` of each 32-bit pixel is compared with byte i * 4 + channel of the expected
    // pixels. Every channel that is off by more than the tolerance counts once.
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int channel = 0; channel < 4; ++channel)
            farOff += std::abs(int((pixels[i] >> (8 * channel)) & 0xFF) - int(expected[i * 4 + channel])) > tolerance;
    EXPECT_EQ(farOff, 0);
}

} // namespace
