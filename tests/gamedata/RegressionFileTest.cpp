// Replays the bank files under fuzz/regressions/ (tools/write_regression_files
// writes them). Each once made a reader work, allocate or write far beyond its
// size; each must now stay within a bound on work counted from outside the
// reader: bytes read through a counting stream, bytes written to the file, and,
// in the sanitizer build, the readers' steps (WorkCount) and bytes allocated
// through the sanitizer's hook. Replays that need no count run in every build.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gamedata/Options.h"
#include "gamedata/Textures.h"
#include "gamedata/_2DBLoader.h"
#include "gamedata/_2DMLoader.h"
#include "gamedata/_3DDLoader.h"
#include "gamedata/_3DGLoader.h"
#include "gamedata/_BNKLoader.h"
#include "render/texturedModel.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/CommonBanks.h"
#include "tests/support/CommonTextureTable.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CountingFile.h"
#include "tests/support/GlContext.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/LiveHeap.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/RegressionTargets.h"
#include "tests/support/SceneEntryWriter.h"
#include "tests/support/SectorFileWriter.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/TextureEntryWriter.h"
#include "tests/support/WorkCount.h"
#include "world/Sector.h"

using namespace testsupport;
using namespace testsupport::sceneLayout;

namespace {

std::string const sectorPath = "data/area-0/area-0-0/sector-0-0-0-0.bnk";

// Allocation limits: a texture's pixel array below this size is made whatever
// its entry holds; besides what a read keeps, it may allocate this much.
constexpr uint64_t pixelArrayFloor = uint64_t(1) << 20;
constexpr uint64_t pieceOfWork = uint64_t(256) << 10;
// What linking the instances of the instance shapes may take per byte of their
// file: steps (tests/support/WorkCount.h) and bytes allocated. With names found
// by scanning the material list, the shared list takes near 5 steps a byte; with
// a flag array and a walk over all prims per list, the distinct lists near 10 at
// 100 KB, 75 at 1 MB, and 4 bytes allocated a byte at 1 MB.
constexpr uint64_t sharedListStepsPerByte = 3;
constexpr uint64_t instanceStepsPerByte = 8;
constexpr uint64_t instanceAllocationPerByte = 3;

std::string const regressionFolder = std::string(EDITOR_SOURCE_DIR) + "/fuzz/regressions";

std::string regressionFile(std::string const& name)
{
    return readFile(regressionFolder + "/" + name);
}

// A scene bank's materials and objects read through a counting stream, ready for
// its instance entry; the counts start again before the instances are read.
struct SceneBank {
    CountingFile bank;
    std::map<std::string, unsigned long> index;
    Owned<Material> materials;
    Owned<Object> objects;
    Owned<Instance> instances; // deleted first

    explicit SceneBank(std::string const& bytes)
        : bank(bytes)
        , index(loadBNK(bank.file))
    {
        materials.list = load2DM(bank.file, uint32_t(index["scene.2dm"]));
        objects.list = load3DG(bank.file, uint32_t(index["scene.3dg"]));
        bank.resetCounts();
    }

    // What load3DD printed.
    std::string linkInstances()
    {
        return outputOf(
            [&] { instances.list = load3DD(bank.file, uint32_t(index["scene.3dd"]), objects.list, materials.list); });
    }
};

// Instances sharing one object and one material list naming the last material:
// every instance linked the object again and scanned the material list for every
// prim (instances x prims x materials).
void instancesSharingOneMaterialList(std::string const& bytes)
{
    SceneBank scene(bytes);
    ASSERT_FALSE(scene.materials.list.empty());
    ASSERT_EQ(scene.objects.list.size(), 1u);
    EXPECT_EQ(scene.linkInstances(), "");
    EXPECT_LE(scene.bank.bytesRead, bytes.size() / 2) << "each record read about once";
    for (Instance const* instance : scene.instances.list)
        EXPECT_EQ(instance->object, scene.objects.list[0]);
    for (Prim const* prim : scene.objects.list[0]->prims)
        EXPECT_EQ(prim->material, scene.materials.list.back());
}

// The same, its steps counted: names found in an index, not by scanning the list.
void instancesSharingOneMaterialListSteps(std::string const& bytes)
{
    SceneBank scene(bytes);
    WorkCount work;
    EXPECT_EQ(scene.linkInstances(), "");
    uint64_t const steps = work.steps();
    EXPECT_LE(steps, sharedListStepsPerByte * bytes.size()) << "names found in an index, not by scanning the list";
}

// One object with as many prims as there are instances naming it, each instance
// with a material list of its own, the last naming a material for every prim:
// for each list the linker made a flag per prim and walked them all, unread and
// uncharged (instances x prims steps, a flag array per list). Written at two
// sizes, held to the same bounds per byte.
void instancesOnDistinctMaterialLists(std::string const& bytes)
{
    SceneBank scene(bytes);
    ASSERT_EQ(scene.materials.list.size(), 1u);
    ASSERT_EQ(scene.objects.list.size(), 1u);
    EXPECT_EQ(scene.linkInstances(), "") << "well within the read budget";
    EXPECT_LE(scene.bank.bytesRead, bytes.size() / 2) << "each record read about once";
    EXPECT_LE(scene.bank.seeks, bytes.size() / 32);
    ASSERT_EQ(scene.instances.list.size(), scene.objects.list[0]->prims.size());
    for (Instance const* instance : scene.instances.list)
        EXPECT_EQ(instance->object, scene.objects.list[0]);
    for (Prim const* prim : scene.objects.list[0]->prims)
        EXPECT_EQ(prim->material, scene.materials.list[0]);
}

// The same, its allocations and steps counted.
void instancesOnDistinctMaterialListsCounted(std::string const& bytes)
{
    SceneBank scene(bytes);
    AllocationCount allocated;
    WorkCount work;
    EXPECT_EQ(scene.linkInstances(), "");
    uint64_t const steps = work.steps();
    uint64_t const allocatedBytes = allocated.bytes();
    EXPECT_LE(steps, instanceStepsPerByte * bytes.size()) << "steps in step with the file, not instances x prims";
    EXPECT_LE(allocatedBytes, instanceAllocationPerByte * bytes.size()) << "no flag array per list";
}

// Directory records naming one object record (or records starting inside it)
// each walked all its sub-chunks again.
void recordsOverOneObject(std::string const& bytes)
{
    CountingFile bank(bytes);
    uint32_t const entryOffset = uint32_t(loadBNK(bank.file)["scene.3dg"]);
    uint32_t const recordAt = entryOffset + u32At(bytes, entryOffset + firstRecordOffsetField);
    uint32_t const recordEnd = recordAt + u32At(bytes, recordAt + chunkLengthField);
    bank.resetCounts();
    Owned<Object> read;
    EXPECT_EQ(outputOf([&] { read.list = load3DG(bank.file, entryOffset); }), "");
    std::vector<Object*> const& objects = read.list;
    EXPECT_EQ(bank.mostReadIn(recordAt, recordEnd), 1u) << "each byte of the object record read once";
    EXPECT_GT(objects.size(), 1u);
    for (Object const* object : objects) {
        ASSERT_EQ(object->prims.size(), 1u);
        ASSERT_EQ(object->prims[0]->models.size(), 1u);
        EXPECT_EQ(object->prims[0]->models[0]->indices.size(), 3u);
    }
}

// Prims sharing one vertex block with two UV sets: the budget once depended on
// the bytes after the entry, so this entry at the end of its file read in part,
// silently.
void primsSharingOneVertexBlock(std::string const& bytes)
{
    CountingFile bank(bytes);
    uint32_t const entryOffset = uint32_t(loadBNK(bank.file)["scene.3dg"]);
    AllocationCount allocated;
    Owned<Object> read;
    EXPECT_EQ(outputOf([&] { read.list = load3DG(bank.file, entryOffset); }), "");
    std::vector<Object*> const& objects = read.list;
    uint64_t const allocatedBytes = allocated.bytes();
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_FALSE(objects[0]->prims.empty());
    uint64_t kept = 0;
    for (Prim const* prim : objects[0]->prims) {
        ASSERT_EQ(prim->models.size(), 2u);
        for (TexturedModel const* mesh : prim->models) {
            EXPECT_EQ(mesh->positions.size(), prim->vertexCount);
            EXPECT_EQ(mesh->uv0.size(), prim->vertexCount);
            EXPECT_EQ(mesh->indices.size(), 3 * (prim->indexCount - 2));
            kept += mesh->positions.capacity() * sizeof(glm::vec3) + mesh->uv0.capacity() * sizeof(glm::vec2)
                + mesh->indices.capacity() * sizeof(unsigned short);
        }
    }
    EXPECT_LE(allocatedBytes, kept + kept / 8 + pieceOfWork) << "lists sized to what they keep";
}

// Twenty names on one texture entry that claims 64 MiB of pixels with no data:
// each name decoded and uploaded its own 64 MiB texture.
void namesSharingOneTextureEntry(std::string const& bytes)
{
    sharedGlContext();
    OptionsSnapshot options;
    TempDir dir;
    writeFile(dir.path() + "/commonworld.bnk", bytes);
    Options::path = dir.path();
    AllocationCount allocated;
    std::string const output = outputOf(loadCommonTextures);
    uint64_t const allocatedBytes = allocated.bytes();
    EXPECT_EQ(output, "[WARNING] common texture refused: t0.2db needs " + std::to_string(textureStorageBytes(4096, 4096))
            + " bytes of texture memory (4096 x 4096)\n");
    std::set<unsigned int> textures;
    std::set<unsigned char*> names;
    for (auto const& pair : Textures::maps) {
        textures.insert(pair.second);
        names.insert(pair.first);
    }
    EXPECT_GT(Textures::maps.size(), 1u);
    EXPECT_EQ(textures.size(), 1u) << "one texture, shared by every name";
    EXPECT_EQ(names.size(), Textures::maps.size()) << "a name buffer of its own for every pair";
    EXPECT_LE(allocatedBytes, pixelArrayFloor) << "no pixel array made for the claim";
    releaseCommonTextures();
}

// A sector file whose terrain texture claims 2048 x 2048 pixels with no data:
// with textures preloaded, every sector asked for 16 MiB and more. Read when the
// sector is made, or when it loads, the refused texture is an empty one.
void sectorTextureClaim(std::string const& bytes)
{
    sharedGlContext();
    for (int preload : { 1, 0 }) {
        SCOPED_TRACE(preload ? "texture read when the sector is made" : "texture read when it loads");
        OptionsSnapshot options;
        TempWorkDir work;
        work.writeFile(sectorPath, bytes);
        Options::path = "data";
        Options::preLoadTerrainTexture = preload;
        Options::preLoadHeightmap = 1;
        AllocationCount allocated;
        Owned<Sector> sectors;
        std::string const output = outputOf([&] {
            sectors.list.push_back(new Sector(0, 0, 0, 0));
            sectors.list[0]->Load();
        });
        Sector const* sector = sectors.list[0];
        uint64_t const allocatedBytes = allocated.bytes();
        EXPECT_EQ(output, "[WARNING] texture size refused: 2048 x 2048\n");
        EXPECT_TRUE(sector->loaded);
        EXPECT_NE(sector->terrainTexture.second, 0u);
        EXPECT_LE(allocatedBytes, pixelArrayFloor) << "no pixel array made for the claim";
    }
}

// A sector file whose ".3dg" entry offset is 2^32 - 200: the block position
// wrapped to byte 24, and saving wrote height samples over the bank's header.
void heightmapBlockWrapping(std::string const& bytes)
{
    OptionsSnapshot options;
    TempWorkDir work;
    work.writeFile(sectorPath, bytes);
    Options::path = "data";
    Options::preLoadTerrainTexture = 0;
    Options::preLoadHeightmap = 1;
    Sector sector(0, 0, 0, 0);
    EXPECT_TRUE(sector.exists);
    EXPECT_EQ(sector.heightmap, nullptr);
    sector.ResetIncreased();
    sector.IncreaseHeight(sector.originX + 6, sector.originZ + 6, 50);
    EXPECT_EQ(sector.heightmap, nullptr);
    // No block, so no edit: the save has nothing to write and says nothing.
    Printed const printed = printedBy([&] { sector.Save(); });
    EXPECT_EQ(printed.output, "");
    EXPECT_EQ(printed.errors, "");
    EXPECT_TRUE(readFile(sectorPath) == bytes) << "not a byte written";
}

struct Replay {
    char const* file;
    void (*replay)(std::string const& bytes);
};

void replayEach(std::vector<Replay> const& replays)
{
    for (Replay const& r : replays) {
        SCOPED_TRACE(r.file);
        std::string const bytes = regressionFile(r.file);
        ASSERT_FALSE(bytes.empty());
        r.replay(bytes);
    }
}

std::string const distinctListsSmall = "instances-on-distinct-material-lists-100k.bnk";
std::string const distinctListsLarge = "instances-on-distinct-material-lists-1m.bnk";

} // namespace

// Bounds counted through the counting stream, on the file and in the results:
// every build.
TEST(RegressionFileTest, EachFileReadsWithinItsBound)
{
    replayEach({
        { "instances-sharing-one-material-list.bnk", instancesSharingOneMaterialList },
        { distinctListsSmall.c_str(), instancesOnDistinctMaterialLists },
        { distinctListsLarge.c_str(), instancesOnDistinctMaterialLists },
        { "geometry-records-sharing-one-object.bnk", recordsOverOneObject },
        { "geometry-records-inside-one-object.bnk", recordsOverOneObject },
        { "sector-heightmap-block-wrapping.bnk", heightmapBlockWrapping },
    });
}

// Bounds on the allocations and the steps that the sanitizer build counts.
TEST(RegressionFileTest, EachFileAllocatesAndWorksWithinItsBound)
{
    if (!AllocationCount::available() || !WorkCount::available())
        GTEST_SKIP() << "allocations and steps are counted in the sanitizer build only (scripts/test)";
    replayEach({
        { "instances-sharing-one-material-list.bnk", instancesSharingOneMaterialListSteps },
        { distinctListsSmall.c_str(), instancesOnDistinctMaterialListsCounted },
        { distinctListsLarge.c_str(), instancesOnDistinctMaterialListsCounted },
        { "geometry-prims-sharing-one-vertex-block.bnk", primsSharingOneVertexBlock },
        { "textures-names-sharing-one-entry.bnk", namesSharingOneTextureEntry },
        { "sector-texture-claiming-16-mib.bnk", sectorTextureClaim },
    });
}

// ---------------------------------------------------------------------------
// The common texture table over texture entries 64 bytes apart whose pixel data
// all runs to the end of the file, each claiming pixels that its own share of
// the file allowed: the fill once decoded and uploaded a texture for
// each of them, 16 GB and 67 s from the 1 MB file. Now the whole fill has one
// allowance: its textures, each charged the memory it takes
// (textureStorageBytes, held against the driver in TextureStorageTest), take at
// most 64 bytes per distinct byte the entries span from their size fields to the
// ends of their pixel data, plus one floor of 1 MiB. Every bound is per byte of
// the file, the same at about 100 KB and about 1 MB.
namespace {

char const* const commonTailFiles[] = {
    "common-textures-sharing-one-tail-100kb.bnk",
    "common-textures-sharing-one-tail-1mb.bnk",
};

// The fill's allowance.
constexpr uint64_t commonBytesPerSpannedByte = 64;
constexpr uint64_t commonFillFloor = uint64_t(1) << 20;
// The bounds per byte of the file: the textures kept (their charges), the bytes
// read and, in the sanitizer build, the bytes allocated (each kept texture is
// made as a pixel array, a byte copy and the driver's copy).
constexpr uint64_t keptBytesPerFileByte = commonBytesPerSpannedByte;
constexpr uint64_t readBytesPerFileByte = 8;
constexpr uint64_t allocatedBytesPerFileByte = 4 * commonBytesPerSpannedByte;

// A texture entry as the format states it, read from the file's bytes: the
// reader seeks to the size field in 32 bits and reads on from there.
struct TextureClaim {
    std::string entryName;
    int width, height;
    uint64_t begin, dataBegin, dataEnd; // the size field, and the pixel data, cut at the end of the file
};

std::vector<TextureClaim> textureClaimsOf(std::string const& bytes)
{
    CountingFile file(bytes);
    std::vector<TextureClaim> claims;
    for (auto const& entry : loadBNK(file.file)) {
        std::string const& name = entry.first;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".2db") != 0)
            continue;
        uint64_t const sizeAt = uint32_t(entry.second + textureEntrySizeField);
        auto at = [&](int field) { return sizeAt + uint64_t(field - textureEntrySizeField); };
        uint32_t const size = u32At(bytes, at(textureEntrySizeField));
        uint64_t const begin = at(textureEntryPixelData);
        uint64_t const end = std::min<uint64_t>(begin + (size < 64 ? 0 : size - 64), bytes.size());
        claims.push_back({ name, short(u32At(bytes, at(textureEntryWidthField)) & 0xFFFF),
            short(u32At(bytes, at(textureEntryHeightField)) & 0xFFFF), sizeAt, begin, std::max(begin, end) });
    }
    return claims;
}

// The distinct bytes of the union of the claims' ranges, from the size field to
// the end of the pixel data.
uint64_t spannedBytes(std::vector<TextureClaim> const& claims)
{
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (TextureClaim const& c : claims)
        ranges.push_back({ c.begin, c.dataEnd });
    return unionBytes(ranges);
}

void commonTexturesSharingOneTail(std::string const& bytes, bool countAllocations)
{
    sharedGlContext();
    OptionsSnapshot options;
    Options::reduceTerrainTextureByHalf = 1;
    std::vector<TextureClaim> const claims = textureClaimsOf(bytes);
    ASSERT_GT(claims.size(), 50u);
    uint64_t left = commonBytesPerSpannedByte * spannedBytes(claims) + commonFillFloor;
    // In the table's order, each claim that fits what is left loads; the others
    // are refused, each with its line.
    std::vector<bool> loads;
    std::string expected;
    for (TextureClaim const& c : claims) {
        ASSERT_EQ(c.width % 4 + c.height % 4, 0);
        ASSERT_FALSE(c.width == 1024 && c.height == 1024) << "no entry the fill halves";
        uint64_t const charge = textureStorageBytes(c.width, c.height);
        loads.push_back(charge <= left);
        if (loads.back()) {
            left -= charge;
            uint64_t const needed = uint64_t(c.width / 4) * uint64_t(c.height / 4) * 8; // DXT1
            uint64_t const present = c.dataEnd - c.dataBegin;
            if (present < needed)
                expected += "[WARNING] texture pixel data short: " + std::to_string(present) + " of "
                    + std::to_string(needed) + " bytes\n";
        } else {
            expected += "[WARNING] common texture refused: " + c.entryName + " needs " + std::to_string(charge)
                + " bytes of texture memory (" + std::to_string(c.width) + " x " + std::to_string(c.height) + ")\n";
        }
    }
    ASSERT_GT(std::count(loads.begin(), loads.end(), true), 0) << "the shape leaves room for some textures";
    ASSERT_GT(std::count(loads.begin(), loads.end(), false), 0) << "and refuses the others";

    CountingFile bank(bytes);
    std::unique_ptr<AllocationCount> allocated(countAllocations ? new AllocationCount : nullptr);
    std::string const output = outputOf([&] { loadCommonTexturesFrom(bank.file); });
    uint64_t const allocatedBytes = allocated ? allocated->bytes() : 0;
    EXPECT_EQ(output, expected);

    ASSERT_EQ(Textures::maps.size(), claims.size()) << "a pair for every entry";
    uint64_t kept = 0;
    for (size_t k = 0; k < claims.size(); ++k) {
        SCOPED_TRACE(claims[k].entryName);
        unsigned int const texture = Textures::maps[k].second;
        EXPECT_EQ(texture != 0, bool(loads[k]));
        if (texture == 0)
            continue;
        GLint width = 0, height = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, claims[k].width);
        EXPECT_EQ(height, claims[k].height);
        kept += textureStorageBytes(width, height);
    }
    releaseCommonTextures();
    uint64_t const size = bytes.size();
    EXPECT_LE(kept, keptBytesPerFileByte * size + commonFillFloor) << "texture memory in step with the file";
    EXPECT_LE(bank.bytesRead, readBytesPerFileByte * size) << "each entry's shared tail not read again and again";
    EXPECT_LE(bank.seeks, 4 * claims.size() + 16);
    if (countAllocations) {
        EXPECT_LE(allocatedBytes, allocatedBytesPerFileByte * size + 4 * commonFillFloor)
            << "allocations in step with the file";
    }
}

} // namespace

TEST(RegressionFileTest, CommonTexturesSharingOneTailStayWithinOneAllowance)
{
    for (char const* file : commonTailFiles) {
        SCOPED_TRACE(file);
        std::string const bytes = regressionFile(file);
        ASSERT_FALSE(bytes.empty());
        commonTexturesSharingOneTail(bytes, false);
    }
}

TEST(RegressionFileTest, CommonTexturesSharingOneTailAllocateInStepWithTheFile)
{
    if (!AllocationCount::available())
        GTEST_SKIP() << "allocations are counted in the sanitizer build only (scripts/test)";
    for (char const* file : commonTailFiles) {
        SCOPED_TRACE(file);
        commonTexturesSharingOneTail(regressionFile(file), true);
    }
}

// ---------------------------------------------------------------------------
// Narrow texture entries in the common bank: the driver keeps a texture 1 texel
// wide in 16 times its pixel bytes, and the fill, which charged each texture its
// pixel bytes, kept up to 16 times its allowance: the fuzzer's finding, 16
// textures of 1 x 12404 without data from 8 KB, kept 13 MB, and banks of that
// shape grew linearly, 1.6 GB from 1.8 MB. What the fill keeps, the driver's
// copies and objects included, measured from outside it, now stays within the
// allowance of its file.
TEST(RegressionFileTest, NarrowCommonTexturesKeepWithinOneAllowance)
{
    sharedGlContext();
    char const* const files[] = {
        "common-textures-narrow-fuzz-finding.bnk",
        "common-textures-narrow-1x16384.bnk",
    };
    for (char const* file : files) {
        SCOPED_TRACE(file);
        std::string const bytes = regressionFile(file);
        ASSERT_FALSE(bytes.empty());
        CountingFile bank(bytes);
        int64_t const before = liveHeapBytes();
        outputOf([&] { loadCommonTexturesFrom(bank.file); });
        int64_t const kept = liveHeapBytes() - before;
        size_t textures = 0;
        for (auto const& pair : Textures::maps)
            textures += pair.second != 0;
        releaseCommonTextures();
        int64_t const allowance = int64_t(commonBytesPerSpannedByte * bytes.size() + commonFillFloor);
        EXPECT_LE(kept, allowance) << "the fill kept " << kept << " bytes with " << textures << " textures";
    }
}

// ---------------------------------------------------------------------------
// scripts/fuzz adds each file of fuzz/regressions/ to the corpus of the fuzz
// target that the start of its name tells, laid out as that target takes its
// input; a file whose name tells none would be fuzzed by none, and a file laid
// out wrongly would give its target none of the shape it holds.

TEST(RegressionFileTest, NameStartTellsTheFuzzTarget)
{
    struct Case {
        char const* name;
        char const* target; // "" for none
    };
    Case const cases[] = {
        { "instances-sharing-one-material-list.bnk", "instance_entry" },
        { "geometry-records-inside-one-object.bnk", "geometry_entry" },
        { "textures-names-sharing-one-entry.bnk", "common_textures" },
        { "common-textures-sharing-one-tail-1mb.bnk", "common_textures" },
        { "common-textures-narrow-fuzz-finding.bnk", "common_textures" },
        { "sector-heightmap-block-wrapping.bnk", "sector_file" },
        { "materials-sharing-one-name.bnk", "" },
        { "common-sector-heightmap.bnk", "" },
        { "old-instances-sharing-one-list.bnk", "" }, // the prefix starts the name
        { "Sector-heightmap.bnk", "" },
        { "sector.bnk", "" }, // the dash belongs to the prefix
        { "", "" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.name + "\"");
        RegressionTarget const* row = regressionTargetOf(c.name);
        EXPECT_EQ(row ? row->target : "", std::string(c.target));
    }
}

TEST(RegressionFileTest, EveryFileHasAFuzzTarget)
{
    for (auto const& file : std::filesystem::directory_iterator(regressionFolder)) {
        std::string const name = file.path().filename().string();
        SCOPED_TRACE(name);
        RegressionTarget const* row = regressionTargetOf(name);
        if (!row) {
            ADD_FAILURE() << "its name starts with no fuzz target's prefix (tests/support/RegressionTargets.cpp)";
            continue;
        }
        std::string const source = std::string(EDITOR_SOURCE_DIR) + "/fuzz/targets/" + row->target + ".cpp";
        EXPECT_TRUE(std::filesystem::is_regular_file(source)) << "no fuzz target " << source;
    }
}

namespace {

std::map<std::string, unsigned long> bankIndex(std::string const& bank)
{
    CountingFile file(bank);
    return loadBNK(file.file);
}

// The input's first bytes give the entry offsets of the file's entries with these
// extensions, in this order, each a u32: from each offset on, the input holds what
// the file holds from that entry on.
void expectEntriesAtOffsets(std::string const& input, std::string const& file, std::vector<std::string> const& extensions)
{
    std::map<std::string, unsigned long> const index = bankIndex(file);
    for (size_t k = 0; k < extensions.size(); ++k) {
        std::string const& extension = extensions[k];
        SCOPED_TRACE("the " + extension + " entry");
        auto const named = [&](auto const& entry) {
            return entry.first.size() > extension.size()
                && entry.first.compare(entry.first.size() - extension.size(), extension.size(), extension) == 0;
        };
        ASSERT_EQ(std::count_if(index.begin(), index.end(), named), 1) << "the file holds one such entry";
        unsigned long const entryAt = std::find_if(index.begin(), index.end(), named)->second;
        uint32_t const offset = u32At(input, 4 * k);
        ASSERT_LE(offset, input.size());
        EXPECT_TRUE(input.compare(offset, std::string::npos, file, entryAt, std::string::npos) == 0)
            << "the input's offset " << offset << " does not lead to the file's entry at " << entryAt;
    }
}

// The input is the file, its header byte 0 (read by no reader) the target's settings.
void expectWholeFile(std::string const& input, std::string const& file)
{
    ASSERT_EQ(input.size(), file.size());
    EXPECT_TRUE(input.compare(1, std::string::npos, file, 1, std::string::npos) == 0) << "only byte 0 differs";
}

// The input is a sector bank file of the sector the target reads, (3, 2, 5, 7),
// with the entries of the regression file's sector (0, 0, 0, 0): the same entries
// at the same offsets, named for the target's sector, and their bytes as the file
// holds them.
void expectFuzzSectorFile(std::string const& input, std::string const& file)
{
    std::string const fileSector = sectorEntryName({ 0, 0, 0, 0 }, "");
    std::string const targetSector = sectorEntryName({ 3, 2, 5, 7 }, "");
    std::map<std::string, unsigned long> expected;
    unsigned long firstEntry = file.size();
    for (auto const& entry : bankIndex(file)) {
        ASSERT_EQ(entry.first.rfind(fileSector, 0), 0u) << entry.first << " is not an entry of the file's sector";
        expected[targetSector + entry.first.substr(fileSector.size())] = entry.second;
        firstEntry = std::min(firstEntry, entry.second);
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(bankIndex(input), expected);
    ASSERT_EQ(input.size(), file.size());
    EXPECT_TRUE(input.compare(firstEntry, std::string::npos, file, firstEntry, std::string::npos) == 0)
        << "the entries' bytes changed";
}

// How each fuzz target reads its input (fuzz/targets/TARGET.cpp), stated here.
struct TargetInput {
    char const* target;
    void (*expectReads)(std::string const& input, std::string const& file);
};

TargetInput const targetInputs[] = {
    { "instance_entry",
        [](std::string const& input, std::string const& file) {
            expectEntriesAtOffsets(input, file, { ".2dm", ".3dg", ".3dd" });
        } },
    { "geometry_entry",
        [](std::string const& input, std::string const& file) { expectEntriesAtOffsets(input, file, { ".3dg" }); } },
    { "common_textures", expectWholeFile },
    { "sector_file", expectFuzzSectorFile },
};

} // namespace

TEST(RegressionFileTest, EveryFileIsLaidOutAsItsTargetReadsIt)
{
    for (auto const& path : std::filesystem::directory_iterator(regressionFolder)) {
        std::string const name = path.path().filename().string();
        SCOPED_TRACE(name);
        RegressionTarget const* row = regressionTargetOf(name);
        if (!row)
            continue; // EveryFileHasAFuzzTarget names it
        auto const input = std::find_if(std::begin(targetInputs), std::end(targetInputs),
            [&](TargetInput const& t) { return t.target == std::string(row->target); });
        if (input == std::end(targetInputs)) {
            ADD_FAILURE() << "no statement here of how " << row->target << " reads its input";
            continue;
        }
        std::string const file = regressionFile(name);
        input->expectReads(row->layout(file), file);
    }
}
