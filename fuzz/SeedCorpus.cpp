#include "fuzz/SeedCorpus.h"

#include <algorithm>
#include <filesystem>

#include "tests/support/BankWriter.h"
#include "tests/support/CommonBanks.h"
#include "tests/support/LevelWriter.h"
#include "tests/support/RegressionTargets.h"
#include "tests/support/SceneEntryWriter.h"
#include "tests/support/SectorFileWriter.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/TextureEntryWriter.h"

using namespace testsupport;

namespace fuzz {

namespace {

std::vector<unsigned char> gradient(int width, int height)
{
    std::vector<unsigned char> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), { static_cast<unsigned char>(x * 255 / width),
                                        static_cast<unsigned char>(y * 255 / height), 128,
                                        static_cast<unsigned char>((x + y) * 4) });
    return rgba;
}

std::string dxt1(std::string const& name, int width, int height)
{
    return dxt1TextureEntry(name, width, height, gradient(width, height));
}

std::string dxt5(std::string const& name, int width, int height)
{
    return dxt5TextureEntry(name, width, height, gradient(width, height));
}

// A 1024 x 1024 DXT1 entry (256 x 256 blocks of 8 bytes) cut short by the end of
// its file after 3/16 of its blocks, so the fuzzer reaches halving without
// half-megabyte inputs.
std::string largeTextureCutShort()
{
    uint32_t const fullData = 256 * 256 * 8;
    std::string blocks(fullData * 3 / 16, '\0');
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = char(i * 37 % 251);
    std::string entry = textureEntry("big", 1024, 1024, textureEntryTypeDxt1, blocks);
    putU32(entry, textureEntrySizeField, 64 + fullData);
    return entry;
}

std::vector<Seed> bankIndexSeeds()
{
    std::vector<BankEntry> many;
    for (int i = 0; i < 300; ++i)
        many.push_back({ "n" + std::to_string(i) + (i % 3 == 0 ? ".2db" : i % 3 == 1 ? ".3dg" : ".3dd"),
            std::string(1 + i % 5, char(i)) });
    std::vector<BankEntry> few = { { "a.2db", "x" }, { "bc.2dm", "yz" }, { ".2db", "" }, { "d..2b", "w" } };
    return { { "common", commonBankBytes() }, { "three-hundred-entries", buildBank(many).bytes },
        { "few", buildBank(few).bytes } };
}

std::vector<Seed> textureSeeds()
{
    size_t const prefix = 8;
    auto at = [&](std::string const& entry, bool halve) {
        std::string input = offsetPrefix({ uint32_t(prefix) }, prefix);
        input[4] = halve ? 1 : 0; // the texture target takes its halving setting from the fifth byte
        return input + entry;
    };
    return { { "dxt1-4x4", at(dxt1("a", 4, 4), false) }, { "dxt1-5x6", at(dxt1("odd", 5, 6), false) },
        { "dxt5-8x8", at(dxt5("alpha", 8, 8), false) }, { "dxt5-64x64", at(dxt5("mid", 64, 64), true) },
        { "rgba", at(textureEntry("raw", 4, 4, textureEntryTypeRgba, std::string(64, '\x40')), false) },
        { "cubemap", at(textureEntry("cube", 4, 4, textureEntryTypeCubemap, std::string(8, '\x10')), false) },
        { "dxt1-1024-cut-short-halved", at(largeTextureCutShort(), true) },
        { "dxt1-1024-cut-short", at(largeTextureCutShort(), false) } };
}

std::vector<Seed> commonTextureSeeds()
{
    std::vector<BankEntry> mixed = { { "b.2db", dxt1("b", 8, 8) }, { "a.2db", dxt5("a", 4, 4) },
        { "c.3dg", std::string(64, '\0') }, { "Z.2db", dxt1("Z", 12, 4) } };
    // Entries 64 bytes apart whose pixel data all runs to the end of the file, each
    // claiming the 1 MiB of pixels that one entry alone may take without data.
    return { { "level", withSettingsByte(commonBankBytes(), 1) },
        { "mixed", withSettingsByte(buildBank(mixed).bytes, 0) },
        { "sharing-one-tail", withSettingsByte(commonTailBank(60, 512, 512, 3000).bytes, 0) } };
}

MaterialEntrySpec materialSpec()
{
    return { { { "stone", { { "COLOR", "rock01" }, { "DETAIL1", "grain" }, { "COLORS", "no" } } },
                 { "glow", { { "NEONGLOW", "lamp" }, { "MARKS7", "scuff" }, { "COLOR", "" } } },
                 { "plain", {} } },
        std::nullopt, false };
}

PrimSpec interleavedPrim()
{
    PrimSpec prim;
    prim.positions = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } };
    prim.uvSets = { { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } }, { { 0, 0 }, { 2, 0 }, { 0, 2 }, { 2, 2 } } };
    prim.strip = { 0, 1, 2, 3, 3, 2 };
    return prim;
}

PrimSpec planarPrim()
{
    PrimSpec prim;
    prim.positions = { { 0, 0, 0 }, { 0, 0, 1 }, { 1, 0, 0 } };
    prim.uvSets = { { { 0, 0 }, { 0, 1 }, { 1, 0 } } };
    prim.layout = 1;
    prim.flag2 = 1;
    prim.flag12 = 1;
    prim.strip = { 0, 1, 1, 2 };
    return prim;
}

GeometryEntrySpec geometrySpec()
{
    return { { { "rock", { primChunk(interleavedPrim()), otherChunk("BBOX", 48), primChunk(planarPrim()) }, std::nullopt },
                 { "lamp", { primChunk(planarPrim()) }, std::nullopt } },
        std::nullopt };
}

InstanceEntrySpec instanceSpec()
{
    return { { { "one", glm::mat4(1.0f), std::string("rock"), { "stone", "glow" } },
                 { "two", glm::mat4(2.0f), std::string("lamp"), { "glow" } },
                 { "none", glm::mat4(1.0f), std::nullopt, {} }, { "lost", glm::mat4(1.0f), std::string("gone"), {} } },
        32, 48, std::nullopt };
}

std::vector<Seed> materialSeeds()
{
    MaterialEntrySpec reversed = materialSpec();
    reversed.recordsReversed = true;
    size_t const prefix = 16;
    return { { "three", offsetPrefix({ uint32_t(prefix) }, prefix) + writeMaterialEntry(materialSpec()) },
        { "reversed", offsetPrefix({ uint32_t(prefix) }, prefix) + writeMaterialEntry(reversed) } };
}

std::vector<Seed> geometrySeeds()
{
    size_t const prefix = 16;
    return { { "two-objects", offsetPrefix({ uint32_t(prefix) }, prefix) + writeGeometryEntry(geometrySpec()) } };
}

std::vector<Seed> instanceSeeds()
{
    size_t const prefix = 16;
    std::string const materials = writeMaterialEntry(materialSpec());
    std::string const geometry = writeGeometryEntry(geometrySpec());
    std::string const instances = writeInstanceEntry(instanceSpec());
    uint32_t const materialAt = uint32_t(prefix);
    uint32_t const geometryAt = materialAt + uint32_t(materials.size());
    uint32_t const instanceAt = geometryAt + uint32_t(geometry.size());
    return { { "linked", offsetPrefix({ materialAt, geometryAt, instanceAt }, prefix) + materials + geometry + instances } };
}

std::vector<Seed> settingsSeeds()
{
    return { { "all-keys",
                 "[editor]\nload terrain textures at start = 1\nreduce terrain texture by half=0\n"
                 "load height map at start\t=\t0\npath to quenzo = my level\nraycast size = 300\n" },
        { "malformed", "raycastsize=\nraycastsize=12abc\r\nloadheightmapatstart=99999999999\npathtoquenzo\n"
                       " [raycastsize=7\n[raycastsize=8\nraycastsize=1=2\n" } };
}

// A terrain texture and a ".3dg" entry with `samples` heights, as the bank writer
// lays them out: the header, the entry, name and entry-number tables, the entries.
Bank textureAndHeights(SectorGridIndex const& sector, size_t samples)
{
    std::vector<float> heights = distinctHeights();
    heights.resize(samples);
    return buildBank({ { sectorEntryName(sector, "-c.2db"), dxt1("terrain", 8, 8) }, heightmapEntry(sector, heights) });
}

// Banks whose tables the block meets: the name table inside the block, before the
// edited sample, which the file still holds (the block ends at the table), and
// the entry table across the block's start (the block holds nothing).
std::vector<Seed> tablesAtTheBlock(SectorGridIndex const& sector)
{
    Bank const bank = textureAndHeights(sector, 18000);
    auto tableAt = [&](uint32_t field) { return u32At(bank.bytes, field) + bankLayout::tableOffsetBase; };
    uint32_t const entryTable = tableAt(bankLayout::entryTableOffsetAt);
    uint32_t const nameTable = tableAt(bankLayout::nameTableOffsetAt);
    uint32_t const numberTable = tableAt(bankLayout::entryNumberTableOffsetAt);
    uint32_t const blockAt = bank.entryOffsets[1] + heightmapBlockOffset;
    std::string const namesInside
        = withTableAt(bank.bytes, bankLayout::nameTableOffsetAt, numberTable - nameTable, blockAt + 4000);
    std::string const entriesAcross
        = withTableAt(bank.bytes, bankLayout::entryTableOffsetAt, nameTable - entryTable, blockAt - 20);
    return { { "name-table-inside-block", withSettingsByte(namesInside, 1 << 3) },
        { "entry-table-across-block-start", withSettingsByte(entriesAcross, 0) } };
}

// Entries that the block meets, placed from the ".3dg" entry offset: the sector
// target edits a sample in row 66 of the block, rows of 257 four-byte samples.
constexpr uint32_t blockRowBytes = 257 * 4;
constexpr uint32_t beforeEditedRow = heightmapBlockOffset + 64 * blockRowBytes;
constexpr uint32_t insideEntryHead = heightmapBlockOffset / 2;

// `bank` with the offset of entry record `record` set `at` bytes past the ".3dg"
// entry offset (the second entry of the banks below).
std::string withRecordAt(Bank bank, size_t record, uint32_t at)
{
    uint32_t const entryTable = u32At(bank.bytes, bankLayout::entryTableOffsetAt) + bankLayout::tableOffsetBase;
    putU32(bank.bytes, entryTable + record * bankLayout::entryRecordSize, bank.entryOffsets[1] + at);
    return bank.bytes;
}

// Banks whose entries the block meets, the ".3dg" entry holding the edited row:
// - an entry that starts inside the ".3dg" entry's bytes before the block, which
//   then holds nothing;
// - an entry that no name maps to, inside the block before the edited sample: its
//   name's entry number is rewritten to name the texture's record instead; the
//   heights are 0 from that entry on, so only a save that writes into it shows;
// - the same name given twice after the ".3dg" entry, the earlier entry, which no
//   index holds, inside the block before the edited sample.
std::vector<Seed> entriesAtTheBlock(SectorGridIndex const& sector)
{
    std::vector<float> heights = distinctHeights();
    heights.resize(18000); // rows 0 to 70
    BankEntry const distinctRows = heightmapEntry(sector, heights);
    std::fill(heights.begin() + (beforeEditedRow - heightmapBlockOffset) / sizeof(float), heights.end(), 0.0f);
    BankEntry const zeroRows = heightmapEntry(sector, heights);
    BankEntry const texture = { sectorEntryName(sector, "-c.2db"), dxt1("terrain", 8, 8) };
    BankEntry const other = { "other.3dd", "" }; // moved, or at the end of the file

    Bank const unnamed = buildBank({ texture, zeroRows, other });
    std::string unnamedBytes = withRecordAt(unnamed, 2, beforeEditedRow);
    uint32_t const numberTable = u32At(unnamedBytes, bankLayout::entryNumberTableOffsetAt) + bankLayout::tableOffsetBase;
    unnamedBytes[numberTable + 2] = 0; // "other.3dd", the last name, now names record 0
    Bank const repeated = buildBank({ texture, distinctRows, other, other });
    Bank const insideHead = buildBank({ texture, distinctRows, other });
    return { { "entry-inside-3dg-head", withSettingsByte(withRecordAt(insideHead, 2, insideEntryHead), 2 << 3) },
        { "unnamed-entry-inside-block", withSettingsByte(unnamedBytes, 1 << 3) },
        { "repeated-name-inside-block", withSettingsByte(withRecordAt(repeated, 2, beforeEditedRow), 0) } };
}

std::vector<Seed> sectorSeeds()
{
    SectorGridIndex const sector = fuzzSector;
    std::string const level = sectorBankBytes({ sector.areaX, sector.areaZ, sector.sectorX, sector.sectorZ }, 16, 1);
    std::vector<float> half = distinctHeights();
    half.resize(half.size() / 2);
    std::string const cutShort = buildBank({ heightmapEntry(sector, half) }).bytes;
    // A small file, so most runs are quick: a terrain texture and the first rows of a block.
    std::string const small = textureAndHeights(sector, 600).bytes;
    // Settings bits: 1 halving, 2 and 4 the terrain texture preload, 8 and 16 the height map preload.
    std::vector<Seed> seeds = { { "level-defaults", withSettingsByte(level, 1 | 1 << 3) },
        { "level-textures-preloaded", withSettingsByte(level, 1 << 1 | 1 << 3) },
        { "level-heights-lazy", withSettingsByte(level, 0) },
        { "block-cut-short", withSettingsByte(cutShort, 2 << 3) },
        { "small", withSettingsByte(small, 1 << 1 | 1 << 3) } };
    for (Seed& seed : tablesAtTheBlock(sector))
        seeds.push_back(std::move(seed));
    for (Seed& seed : entriesAtTheBlock(sector))
        seeds.push_back(std::move(seed));
    return seeds;
}

struct TargetSeeds {
    char const* target;
    std::vector<Seed> (*seeds)();
};

TargetSeeds const fixtureSeeds[] = {
    { "bank_index", bankIndexSeeds },
    { "texture_entry", textureSeeds },
    { "common_textures", commonTextureSeeds },
    { "material_entry", materialSeeds },
    { "geometry_entry", geometrySeeds },
    { "instance_entry", instanceSeeds },
    { "settings", settingsSeeds },
    { "sector_file", sectorSeeds },
};

// In name order, so that every replay takes them in the same order.
std::vector<std::filesystem::path> regressionFiles(std::string const& regressions)
{
    std::vector<std::filesystem::path> files;
    for (auto const& file : std::filesystem::directory_iterator(regressions))
        files.push_back(file.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

std::vector<std::string> seededTargets()
{
    std::vector<std::string> targets;
    for (TargetSeeds const& row : fixtureSeeds)
        targets.push_back(row.target);
    return targets;
}

std::vector<std::string> untargetedRegressions(std::string const& regressions)
{
    std::vector<std::string> untargeted;
    for (auto const& file : regressionFiles(regressions))
        if (!regressionTargetOf(file.filename().string()))
            untargeted.push_back(file.string());
    return untargeted;
}

std::vector<Seed> seedsOf(std::string const& target, std::string const& regressions)
{
    std::vector<Seed> seeds;
    for (TargetSeeds const& row : fixtureSeeds)
        if (target == row.target)
            seeds = row.seeds();
    for (auto const& file : regressionFiles(regressions)) {
        std::string const name = file.filename().string();
        RegressionTarget const* row = regressionTargetOf(name);
        if (row && target == row->target)
            seeds.push_back({ name, row->layout(readFile(file.string())) });
    }
    return seeds;
}

} // namespace fuzz
