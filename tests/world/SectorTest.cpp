#include "world/Sector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "tests/support/BankIndexHook.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HostileFiles.h"
#include "tests/world/SectorTestSupport.h"
#include "world/World.h"

using namespace sectortest;
using testsupport::Bank;
using testsupport::BankEntry;
using testsupport::buildBank;
using testsupport::distinctHeights;
using testsupport::fileExists;
using testsupport::heightmapEntry;
using testsupport::readFile;
using testsupport::sectorEntryName;
using testsupport::writeSectorFile;

namespace {

class SectorTest : public SectorFixture {};

// The lines a failed save of the example sector prints on standard error.
std::string const noEntryLine
    = "no heightmap entry in data/area-3/area-3-2/sector-3-2-5-7.bnk: the edits wait for the next save\n";
std::string cutShortLine(size_t bytesInside)
{
    return "heightmap block cut short in data/area-3/area-3-2/sector-3-2-5-7.bnk: it ends "
        + std::to_string(bytesInside) + " bytes in and an edit lies past that point, so the edits wait for the next save\n";
}

TEST_F(SectorTest, OriginBoxAndPathFromTheGridIndex)
{
    struct Case {
        testsupport::SectorGridIndex index;
        float originX;
        float originZ;
        char const* path;
    };
    Case const cases[] = {
        { { 3, 2, 5, 7 }, 22656, 17664, "data/area-3/area-3-2/sector-3-2-5-7.bnk" },
        { { 3, 2, 5, 6 }, 22272, 16896, "data/area-3/area-3-2/sector-3-2-5-6.bnk" },
        { { 0, 0, 0, 1 }, 384, 768, "data/area-0/area-0-0/sector-0-0-0-1.bnk" },
        { { 12, 0, 7, 0 }, 79104, 0, "data/area-12/area-12-0/sector-12-0-7-0.bnk" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        Sector* sector = nullptr;
        // A missing file gives a sector without data, silently.
        EXPECT_EQ(outputOf([&] { sector = makeSector(c.index); }), "");
        EXPECT_EQ(sector->originX, c.originX);
        EXPECT_EQ(sector->originZ, c.originZ);
        EXPECT_EQ(sector->bnkFileName, c.path);
        EXPECT_EQ(sector->box.min.x, c.originX);
        EXPECT_EQ(sector->box.min.y, 0.0f);
        EXPECT_EQ(sector->box.min.z, c.originZ);
        EXPECT_EQ(sector->box.max.x, c.originX + 768);
        EXPECT_EQ(sector->box.max.y, 1024.0f);
        EXPECT_EQ(sector->box.max.z, c.originZ + 768);
        EXPECT_EQ(sector->modelMatrix[3], glm::vec4(c.originX, 0, c.originZ, 1));
        EXPECT_FALSE(sector->exists);
        EXPECT_FALSE(sector->loaded);
        EXPECT_EQ(sector->heightmap, nullptr);
        EXPECT_EQ(sector->increased, nullptr);
        EXPECT_TRUE(sector->bnkIndex.empty());
        delete sector;
    }
}

TEST_F(SectorTest, ReadsItsHeightMapBlockAndClearEditMarks)
{
    std::vector<uint32_t> offsets = writeSectorFile(dataPath, example,
        { { "other.2db", "xyz" }, heightmapEntry(example, distinctHeights(), "tail") });
    Sector sector(3, 2, 5, 7);
    EXPECT_TRUE(sector.exists);
    EXPECT_FALSE(sector.loaded);
    EXPECT_EQ(sector.bnkIndex.at("sector-3-2-5-7.3dg"), offsets[1]);
    ASSERT_NE(sector.heightmap, nullptr);
    EXPECT_TRUE(sameBits(heightsOf(sector), distinctHeights()));
    ASSERT_NE(sector.increased, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(sector.increased, sector.increased + Sector::sampleCount),
        std::vector<unsigned char>(Sector::sampleCount, 0));
}

class SectorOnFileTest : public SectorFixture {
protected:
    void SetUp() override
    {
        SectorFixture::SetUp();
        writeSectorFile(dataPath, example, distinctHeights());
        sector = makeSector();
        ASSERT_NE(sector->heightmap, nullptr);
    }
    void TearDown() override
    {
        delete sector;
        SectorFixture::TearDown();
    }

    float sampleAt(int column, int row) const { return sector->heightmap[row * 257 + column]; }

    Sector* sector = nullptr;
};

TEST_F(SectorOnFileTest, HeightsAtTheEdgesOfTheTable)
{
    float const outside = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float dx;
        float dz;
        int column; // -1: outside the table
        int row;
    };
    Case const cases[] = {
        { -2.9f, 0, 0, 0 }, { -3, 0, -1, 0 }, { 768, 0, 256, 0 }, { 771, 0, -1, 0 },
        { 0, -2.9f, 0, 0 }, { 0, -3, 0, -1 }, { 0, 768, 0, 256 }, { 0, 771, 0, -1 },
        { 4.5f, 7, 1, 2 }, { 770.9f, 770.9f, 256, 256 }, { 2.99f, 5.99f, 0, 1 },
        { outside, 0, -1, 0 }, { 0, 1e12f, 0, -1 }, { -1e12f, 0, -1, 0 },
    };
    for (Case const& c : cases) {
        float x = sector->originX + c.dx;
        float z = sector->originZ + c.dz;
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dz " << c.dz);
        bool inside = c.column >= 0 && c.row >= 0;
        float height = -1;
        std::string printed = outputOf([&] { height = sector->GetHeight(x, z); });
        EXPECT_EQ(sector->PointInTable(x, z), inside);
        if (inside) {
            EXPECT_EQ(printed, "");
            EXPECT_EQ(height, sampleAt(c.column, c.row));
            EXPECT_EQ(sector->GetTable(x, z), std::make_pair(c.column, c.row));
        } else {
            EXPECT_EQ(printed, "should not happen 1\n");
            EXPECT_EQ(height, 0.0f);
        }
    }
    EXPECT_EQ(sampleAt(1, 2), 515 / 4.0f);
}

TEST_F(SectorOnFileTest, GetTableIsNotRangeChecked)
{
    EXPECT_EQ(sector->GetTable(sector->originX - 6, sector->originZ + 800), std::make_pair(-2, 266));
    // Truncation toward zero: just under three units before the origin is still column 0.
    EXPECT_EQ(sector->GetTable(sector->originX - 2.9f, sector->originZ - 5.9f), std::make_pair(0, -1));
}

TEST_F(SectorOnFileTest, EditMarksLetASampleChangeOncePerBrushCall)
{
    float x = sector->originX;
    float z = sector->originZ + 3;
    float const before = sampleAt(0, 1);
    sector->IncreaseHeight(x + 0.5f, z, 2.5f);
    sector->IncreaseHeight(x + 1.5f, z, 2.5f);
    EXPECT_EQ(sampleAt(0, 1), before + 2.5f);
    EXPECT_EQ(sector->increased[257], 1);
    sector->ResetIncreased();
    EXPECT_EQ(sector->increased[257], 0);
    sector->IncreaseHeight(x + 1.5f, z, -10.0f);
    EXPECT_EQ(sampleAt(0, 1), before + 2.5f - 10.0f);
    EXPECT_EQ(sampleAt(1, 1), 258 / 4.0f);
}

TEST_F(SectorOnFileTest, EditsOutsideTheTableChangeNothing)
{
    for (float dx : { -3.0f, 771.0f, std::numeric_limits<float>::infinity() }) {
        SCOPED_TRACE(dx);
        EXPECT_EQ(outputOf([&] { sector->IncreaseHeight(sector->originX + dx, sector->originZ, 100); }),
            "should not happen 2\n");
    }
    EXPECT_TRUE(sameBits(heightsOf(*sector), distinctHeights()));
    for (int i = 0; i < Sector::sampleCount; ++i)
        ASSERT_EQ(sector->increased[i], 0) << i;
}

// Where two files' bytes first part, without printing megabytes: "the same",
// or the position and both sizes.
std::string firstDifference(std::string const& got, std::string const& expected)
{
    if (got == expected)
        return "the same";
    auto const parted = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    return "byte " + std::to_string(parted.first - got.begin()) + " of " + std::to_string(got.size())
        + " bytes, expected " + std::to_string(expected.size());
}

// The file with `heights` in the block and every other byte as it was.
std::string withBlock(std::string file, uint32_t blockPosition, std::vector<float> const& heights)
{
    file.replace(blockPosition, heights.size() * 4, reinterpret_cast<char const*>(heights.data()), heights.size() * 4);
    return file;
}

TEST_F(SectorFixture, SaveRewritesOnlyTheBlock)
{
    std::vector<uint32_t> offsets = writeSectorFile(dataPath, example,
        { heightmapEntry(example, distinctHeights(), std::string(300, '\x5A')), { "x-c.2db", "texture" } });
    std::string const original = readFile(bankPath());
    Sector* sector = makeSector();
    for (float d : { 0.0f, 3.0f, 384.0f, 768.0f })
        sector->IncreaseHeight(sector->originX + d, sector->originZ + 768 - d, 1.25f + d);
    std::vector<float> const edited = heightsOf(*sector);
    EXPECT_EQ(outputOf([&] { sector->Save(); }), "");
    delete sector;

    std::string const saved = readFile(bankPath());
    EXPECT_EQ(saved.size(), original.size());
    EXPECT_EQ(saved, withBlock(original, offsets[0] + 224, edited));

    Sector again(3, 2, 5, 7);
    EXPECT_TRUE(sameBits(heightsOf(again), edited));
    EXPECT_FALSE(sameBits(edited, distinctHeights()));
}

// A save that fails answers false and says so in one line on standard error,
// with the file and the system's reason; the edit stays in memory.
TEST_F(SectorFixture, SaveOnARemovedFileCreatesNothing)
{
    writeSectorFile(dataPath, example, distinctHeights());
    Sector sector(3, 2, 5, 7);
    std::filesystem::remove(bankPath());
    sector.IncreaseHeight(sector.originX, sector.originZ, 1);
    std::string const line = "no file data/area-3/area-3-2/sector-3-2-5-7.bnk: No such file or directory\n";
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool saved = true;
        Printed const printed = printedBy([&] { saved = sector.Save(); });
        EXPECT_EQ(printed.output, "");
        EXPECT_EQ(printed.errors, line);
        EXPECT_FALSE(saved);
        EXPECT_FALSE(fileExists(bankPath()));
        EXPECT_TRUE(sector.holdsUnsavedEdits());
    }
}

// The disk takes the first 4 KiB of the file and no more: the block, further in,
// is refused, from the first of the two edited rows on.
TEST_F(SectorFixture, SaveThatTheDiskRefuses)
{
    writeSectorFile(dataPath, example, { { "filler.bin", std::string(8192, 'f') }, heightmapEntry(example, distinctHeights()) });
    std::string const original = readFile(bankPath());
    Sector sector(3, 2, 5, 7);
    sector.IncreaseHeight(sector.originX, sector.originZ, 1);
    sector.IncreaseHeight(sector.originX, sector.originZ + 3, 1);
    bool saved = true;
    std::string errors;
    {
        testsupport::FileSizeLimit full(4096);
        ASSERT_TRUE(full.active());
        errors = errorsOf([&] { saved = sector.Save(); });
    }
    EXPECT_EQ(errors, "failed to write data/area-3/area-3-2/sector-3-2-5-7.bnk: File too large\n");
    EXPECT_FALSE(saved);
    EXPECT_TRUE(sector.holdsUnsavedEdits());
    EXPECT_EQ(readFile(bankPath()), original);

    EXPECT_EQ(errorsOf([&] { saved = sector.Save(); }), "");
    EXPECT_TRUE(saved);
    EXPECT_FALSE(sector.holdsUnsavedEdits());
    EXPECT_NE(readFile(bankPath()), original);
}

// A bank without the sector's own ".3dg" entry holds no height map: the 224
// bytes after offset 0 are the bank's header, not a block.
TEST_F(SectorFixture, BankWithoutItsHeightMapEntry)
{
    testsupport::SectorGridIndex const neighbour { 3, 2, 5, 6 };
    writeSectorFile(dataPath, example,
        { heightmapEntry(neighbour, distinctHeights()), { sectorEntryName(example, "-c.2db"), "texture" } });
    std::string const original = readFile(bankPath());
    Sector sector(3, 2, 5, 7);
    EXPECT_TRUE(sector.exists);
    EXPECT_EQ(sector.heightmap, nullptr);
    EXPECT_EQ(sector.bnkIndex.count("sector-3-2-5-7.3dg"), 0u);

    float height = -1;
    EXPECT_EQ(outputOf([&] { height = sector.GetHeight(sector.originX + 6, sector.originZ + 6); }),
        "heightmap is null !\n");
    EXPECT_EQ(height, 0.0f);
    EXPECT_EQ(outputOf([&] {
        sector.ResetIncreased();
        sector.IncreaseHeight(sector.originX + 6, sector.originZ + 6, 5);
    }),
        "");
    EXPECT_EQ(sector.heightmap, nullptr);

    bool saved = false;
    Printed const printed = printedBy([&] { saved = sector.Save(); });
    EXPECT_EQ(printed.output, "");
    EXPECT_EQ(printed.errors, "") << "a save that succeeds says nothing";
    EXPECT_TRUE(saved) << "holding no edit, it has nothing to lose: a world need not keep it listed";
    EXPECT_EQ(readFile(bankPath()), original);
}

// The sector (3, 2, 5, 7) in a world, and a stroke of +0.5 of radius 16 around the
// point 400 units into it on both axes.
struct StrokedWorld {
    std::unique_ptr<World> world;
    Sector* sector = nullptr;
    unsigned int index = 0;
    float x = 0;
    float z = 0;

    explicit StrokedWorld(std::string const& bankPath)
        : world(new World())
    {
        auto const found = std::find_if(world->sectors.begin(), world->sectors.end(),
            [&](Sector const* s) { return s->bnkFileName == bankPath; });
        if (found == world->sectors.end())
            return;
        sector = *found;
        index = static_cast<unsigned int>(found - world->sectors.begin());
        x = sector->originX + 400;
        z = sector->originZ + 400;
        world->UpdatePlayerZoneBB(Nimbrel::Math::Vector3(x, 100, z));
    }

    void stroke() { world->IncreaseHeight(x, z, 16, 0.5f); }
};

// The file changes between the edit and Enter. A file that has lost the sector's
// ".3dg" entry, or whose entry now names no block, takes nothing: the save says
// so, answers failure and the world keeps the sector listed with its edits; once
// the file is back the next Enter writes them. A file whose entry moved takes the
// block at its new place and nothing at the old one. A sector whose bank held no
// entry at the stroke took no edit, though the world listed it: whatever then
// becomes of its file, Enter has nothing to write, says nothing and lets it go.
TEST_F(SectorFixture, EnterWritesOnlyWhereTheFileNowHoldsTheBlock)
{
    std::vector<float> const heights = distinctHeights();
    BankEntry const texture { sectorEntryName(example, "-c.2db"), "texture" };
    Bank const original = buildBank({ heightmapEntry(example, heights), texture });
    // The same bytes in the same places, the entry named for another sector.
    Bank const renamed = buildBank({ heightmapEntry({ 3, 2, 5, 6 }, heights), texture });
    Bank wrapped = original;
    testsupport::setEntryOffset(wrapped, 0, 0xFFFFFFFFu - 199); // the block would start at byte 24
    Bank const moved
        = buildBank({ { "filler.bin", std::string(1000, 'f') }, heightmapEntry(example, heights), texture });
    enum class Then { rewritten, removed, madeAFolder };
    struct Case {
        char const* name;
        Bank atTheStroke;
        Then then;
        Bank replacement; // when rewritten
        std::optional<uint32_t> entryOffset; // of the entry in the replacement; none: no block
    };
    Case const cases[] = {
        { "its entry renamed", original, Then::rewritten, renamed, std::nullopt },
        { "its entry removed", original, Then::rewritten, buildBank({ texture }), std::nullopt },
        { "its block position wrapped", original, Then::rewritten, wrapped, std::nullopt },
        { "its entry moved", original, Then::rewritten, moved, moved.entryOffsets[1] },
        { "a file without its entry, then removed", renamed, Then::removed, {}, std::nullopt },
        { "a file without its entry, then made a folder", renamed, Then::madeAFolder, {}, std::nullopt },
    };
    for (int preLoad : { 1, 0 }) {
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", height maps read at start: " << preLoad);
            Options::preLoadHeightmap = preLoad;
            std::filesystem::remove_all(bankPath());
            testsupport::writeFile(bankPath(), c.atTheStroke.bytes);
            StrokedWorld level(bankPath());
            ASSERT_NE(level.sector, nullptr);
            Sector& sector = *level.sector;
            level.stroke();
            ASSERT_EQ(level.world->modifiedSectors, std::vector<unsigned int> { level.index });

            if (c.then != Then::rewritten) {
                EXPECT_EQ(sector.heightmap, nullptr);
                std::filesystem::remove(bankPath());
                if (c.then == Then::madeAFolder)
                    std::filesystem::create_directory(bankPath());
                Printed const saved = printedBy([&] { level.world->Save(); });
                EXPECT_EQ(saved.output, "");
                EXPECT_EQ(saved.errors, "");
                EXPECT_TRUE(level.world->modifiedSectors.empty()) << "nothing to save: nothing left listed";
                EXPECT_EQ(std::filesystem::is_directory(bankPath()), c.then == Then::madeAFolder);
                EXPECT_EQ(fileExists(bankPath()), c.then == Then::madeAFolder) << "no file made";
                continue;
            }
            std::vector<float> const edited = heightsOf(sector);
            ASSERT_FALSE(sameBits(edited, heights));

            testsupport::writeFile(bankPath(), c.replacement.bytes);
            Printed const first = printedBy([&] { level.world->Save(); });
            EXPECT_EQ(first.output, "");
            if (c.entryOffset) {
                EXPECT_EQ(first.errors, "");
                EXPECT_TRUE(level.world->modifiedSectors.empty());
                std::string const written = withBlock(c.replacement.bytes, *c.entryOffset + 224, edited);
                EXPECT_EQ(firstDifference(readFile(bankPath()), written), "the same");
                continue;
            }
            EXPECT_EQ(first.errors, noEntryLine);
            EXPECT_EQ(level.world->modifiedSectors, std::vector<unsigned int> { level.index }) << "kept to save again";
            EXPECT_EQ(firstDifference(readFile(bankPath()), c.replacement.bytes), "the same") << "not a byte written";
            ASSERT_NE(sector.heightmap, nullptr);
            EXPECT_TRUE(sameBits(heightsOf(sector), edited));

            testsupport::writeFile(bankPath(), original.bytes);
            EXPECT_EQ(outputOf([&] { level.world->Save(); }), "");
            EXPECT_TRUE(level.world->modifiedSectors.empty());
            std::string const written = withBlock(original.bytes, original.entryOffsets[0] + 224, edited);
            EXPECT_EQ(firstDifference(readFile(bankPath()), written), "the same");
        }
    }
}

// Sample (133, 133) lies under the stroke's centre, 400 units in.
int const strokeCentre = 133;

// The heights a read takes from the block at blockAt: its bytes up to `held` and
// the end of the file, 0 after.
std::vector<float> blockIn(std::string const& file, uint32_t blockAt, size_t held = 257 * 257 * 4)
{
    std::vector<float> heights(257 * 257, 0.0f);
    size_t const inFile = file.size() > blockAt ? file.size() - blockAt : 0;
    std::memcpy(heights.data(), file.data() + blockAt, std::min({ held, inFile, heights.size() * 4 }));
    return heights;
}

// How `saved` differs from `before` plus one stroke in the block at blockAt:
// "the same" when every byte outside the block is as before, the sample under the
// stroke's centre is 0.5 higher, each sample within the stroke's reach is as before
// or 0.5 higher, and every sample further out is as before.
std::string strokeDifference(std::string const& saved, std::string const& before, uint32_t blockAt)
{
    uint32_t const blockEnd = blockAt + 257 * 257 * 4;
    if (saved.size() != before.size())
        return "a file of " + std::to_string(saved.size()) + " bytes, expected " + std::to_string(before.size());
    if (saved.compare(0, blockAt, before, 0, blockAt) != 0 || saved.compare(blockEnd, std::string::npos, before, blockEnd) != 0)
        return "bytes outside the block changed: " + firstDifference(saved, withBlock(before, blockAt, blockIn(saved, blockAt)));
    std::vector<float> const got = blockIn(saved, blockAt);
    std::vector<float> const old = blockIn(before, blockAt);
    for (int row = 0; row < 257; ++row) {
        for (int column = 0; column < 257; ++column) {
            int const i = row * 257 + column;
            bool const centre = row == strokeCentre && column == strokeCentre;
            // Radius 16 is under 6 samples; a sample more takes in the truncation.
            bool const reached = std::abs(row - strokeCentre) <= 7 && std::abs(column - strokeCentre) <= 7;
            bool const raised = got[i] == old[i] + 0.5f;
            if ((centre && !raised) || (!reached && got[i] != old[i]) || (got[i] != old[i] && !raised))
                return "sample (" + std::to_string(column) + ", " + std::to_string(row) + ") holds "
                    + std::to_string(got[i]) + ", expected " + std::to_string(old[i])
                    + (centre ? " + 0.5" : reached ? " or that + 0.5" : "");
        }
    }
    return "the same";
}

// A level tool rewrites the bank file while the editor runs, placing a 400,000-byte
// entry (bytes 0x7F, 3.4e38 as heights) in front, so that the ".3dg" entry moves.
// Whenever that happens, every read takes the heights from the entry's new place,
// and Enter writes them there with the stroke, leaving every other byte as it is.
TEST_F(SectorFixture, ReadsAndWritesTheBlockWhereTheRewrittenFileHoldsIt)
{
    BankEntry const texture { sectorEntryName(example, "-c.2db"), "texture" };
    Bank const original = buildBank({ heightmapEntry(example, distinctHeights()), texture });
    enum class Moved { beforeTheFirstRead, afterAReadReleased, afterTheStroke, afterASaveReleased };
    struct Case {
        char const* name;
        Moved when;
    };
    Case const cases[] = {
        { "moved before the first read", Moved::beforeTheFirstRead },
        { "moved after a read that was released", Moved::afterAReadReleased },
        { "moved after the stroke", Moved::afterTheStroke },
        { "moved after a save and an unload", Moved::afterASaveReleased },
    };
    for (int preLoad : { 1, 0 }) {
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", height maps read at start: " << preLoad);
            Options::preLoadHeightmap = preLoad;
            testsupport::writeFile(bankPath(), original.bytes);
            StrokedWorld level(bankPath());
            ASSERT_NE(level.sector, nullptr);
            Sector& sector = *level.sector;
            // The heights the file holds now, moved behind a filler entry.
            auto rewrite = [&] {
                std::vector<float> const now = blockIn(readFile(bankPath()), original.entryOffsets[0] + 224);
                Bank const moved = buildBank(
                    { { "filler.bin", std::string(400000, '\x7f') }, heightmapEntry(example, now), texture });
                testsupport::writeFile(bankPath(), moved.bytes);
                return moved;
            };

            if (c.when == Moved::afterAReadReleased) {
                sector.GetHeight(level.x, level.z);
                sector.Unload();
            }
            if (c.when == Moved::afterASaveReleased) {
                level.stroke();
                EXPECT_EQ(outputOf([&] { level.world->Save(); }), "");
                sector.Unload();
            }
            Bank moved;
            if (c.when != Moved::afterTheStroke)
                moved = rewrite();
            level.stroke();
            if (c.when == Moved::afterTheStroke)
                moved = rewrite();
            Printed const saved = printedBy([&] { level.world->Save(); });
            EXPECT_EQ(saved.output, "");
            EXPECT_EQ(saved.errors, "");
            EXPECT_TRUE(level.world->modifiedSectors.empty());
            EXPECT_EQ(strokeDifference(readFile(bankPath()), moved.bytes, moved.entryOffsets[1] + 224), "the same");
        }
    }
}

// The file is cut short after the stroke, at the block's start or 4 bytes into it:
// the edit cannot reach the file. The save writes what fits, says so and answers
// failure, so the world keeps the sector listed and an unload keeps the edit; once
// the file is whole again, the next Enter writes it.
TEST_F(SectorFixture, EditsPastTheEndOfAFileCutShortWaitForItsReturn)
{
    Bank const original
        = buildBank({ { sectorEntryName(example, "-c.2db"), "texture" }, heightmapEntry(example, distinctHeights()) });
    uint32_t const blockAt = original.entryOffsets[1] + 224;
    for (int preLoad : { 1, 0 }) {
        for (uint32_t cut : { 0u, 4u }) {
            SCOPED_TRACE(testing::Message() << "cut " << cut << " bytes into the block, height maps read at start: "
                                            << preLoad);
            Options::preLoadHeightmap = preLoad;
            testsupport::writeFile(bankPath(), original.bytes);
            StrokedWorld level(bankPath());
            ASSERT_NE(level.sector, nullptr);
            level.stroke();

            std::string const cutShort = original.bytes.substr(0, blockAt + cut);
            testsupport::writeFile(bankPath(), cutShort);
            Printed const failed = printedBy([&] { level.world->Save(); });
            EXPECT_EQ(failed.output, "");
            EXPECT_EQ(failed.errors, cutShortLine(cut));
            EXPECT_EQ(level.world->modifiedSectors, std::vector<unsigned int> { level.index }) << "kept to save again";
            EXPECT_EQ(firstDifference(readFile(bankPath()), cutShort), "the same") << "sample 0 is not edited";
            level.sector->Unload();
            EXPECT_NE(level.sector->heightmap, nullptr) << "an unload must keep the edit";

            testsupport::writeFile(bankPath(), original.bytes);
            EXPECT_EQ(outputOf([&] { level.world->Save(); }), "");
            EXPECT_TRUE(level.world->modifiedSectors.empty());
            EXPECT_EQ(strokeDifference(readFile(bankPath()), original.bytes, blockAt), "the same");
        }
    }
}

// Samples past the end of the file read as 0; saving rewrites only the part of
// the block inside the file and keeps the file's size. A sample cut in two by the
// end of the file keeps the bytes it has, so saving writes them back unchanged.
TEST_F(SectorFixture, BlockCutShortByTheEndOfTheFile)
{
    struct Case {
        char const* name;
        std::string partialSample; // bytes of sample 1000 inside the file
    };
    Case const cases[] = { { "cut between samples", "" }, { "cut inside a sample", "\x11\x22" } };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> heights = distinctHeights();
        heights.resize(1000);
        std::vector<uint32_t> offsets
            = writeSectorFile(dataPath, example, { heightmapEntry(example, heights, c.partialSample) });
        std::string const original = readFile(bankPath());
        Sector sector(3, 2, 5, 7);
        ASSERT_NE(sector.heightmap, nullptr);
        std::string block(reinterpret_cast<char const*>(heights.data()), heights.size() * 4);
        block += c.partialSample;
        std::vector<float> expected(Sector::sampleCount, 0.0f);
        std::memcpy(expected.data(), block.data(), block.size());
        EXPECT_TRUE(sameBits(heightsOf(sector), expected));

        sector.IncreaseHeight(sector.originX + 3, sector.originZ, 7); // inside the file
        sector.IncreaseHeight(sector.originX + 768, sector.originZ + 768, 7); // past its end
        size_t const inFile = 4000 + c.partialSample.size();
        bool saved = true;
        Printed const failed = printedBy([&] { saved = sector.Save(); });
        EXPECT_EQ(failed.output, "");
        EXPECT_EQ(failed.errors, cutShortLine(inFile));
        EXPECT_FALSE(saved) << "the edit past the end is still only in memory";
        EXPECT_TRUE(sector.holdsUnsavedEdits());
        ASSERT_EQ(readFile(bankPath()).size(), original.size());
        std::vector<float> savedPart = heightsOf(sector);
        savedPart.resize(1000);
        std::string const expectedFile = withBlock(original, offsets[0] + 224, savedPart);
        EXPECT_EQ(firstDifference(readFile(bankPath()), expectedFile), "the same");

        // Edits inside the file only all reach it.
        Sector inside(3, 2, 5, 7);
        inside.IncreaseHeight(inside.originX + 3, inside.originZ, 7);
        Printed const succeeded = printedBy([&] { saved = inside.Save(); });
        EXPECT_EQ(succeeded.output, "");
        EXPECT_EQ(succeeded.errors, "");
        EXPECT_TRUE(saved);
        EXPECT_FALSE(inside.holdsUnsavedEdits());
    }
}

// An entry so short that its block would start past the end of the file.
TEST_F(SectorFixture, BlockPastTheEndOfTheFile)
{
    writeSectorFile(dataPath, example, { { sectorEntryName(example, ".3dg"), "short" } });
    std::string const original = readFile(bankPath());
    Sector sector(3, 2, 5, 7);
    ASSERT_NE(sector.heightmap, nullptr);
    EXPECT_TRUE(sameBits(heightsOf(sector), std::vector<float>(Sector::sampleCount, 0.0f)));
    sector.IncreaseHeight(sector.originX, sector.originZ, 1);
    bool saved = true;
    EXPECT_EQ(errorsOf([&] { saved = sector.Save(); }), cutShortLine(0));
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(bankPath()), original);
}

// `file` with every sample of `edited` that differs from `seen` (the heights
// read) written in, as far as `held` bytes of the block; every other byte as it is.
std::string withEditedSamples(std::string file, uint32_t blockAt, size_t held, std::vector<float> const& edited,
    std::vector<float> const& seen)
{
    for (size_t i = 0; i < seen.size(); ++i) {
        size_t const at = i * 4;
        if (std::memcmp(&edited[i], &seen[i], 4) != 0 && at < held) {
            size_t const bytes = std::min<size_t>(4, held - at);
            file.replace(blockAt + at, bytes, reinterpret_cast<char const*>(&edited[i]), bytes);
        }
    }
    return file;
}

// Enter writes the samples the user edited and no others: the rest of the block
// keeps what the file holds at the save, also where the read saw something else
// (the file cut short while it was read, or rewritten by another tool since).
TEST_F(SectorFixture, SaveWritesTheEditedSamplesAndNoOthers)
{
    BankEntry const texture { sectorEntryName(example, "-c.2db"), "texture" };
    Bank const original = buildBank({ texture, heightmapEntry(example, distinctHeights()) });
    uint32_t const blockAt = original.entryOffsets[1] + 224;
    std::vector<float> raised = distinctHeights();
    for (float& height : raised)
        height += 100;
    std::string const rewritten = withBlock(original.bytes, blockAt, raised);
    std::string const cut = original.bytes.substr(0, blockAt + 4000);
    struct Case {
        char const* name;
        std::string const& whenRead;
        std::string const& whenSaved;
    };
    Case const cases[] = {
        { "the file as read", original.bytes, original.bytes },
        { "cut 4000 bytes into the block at the read, whole at the save", cut, original.bytes },
        { "the block rewritten by another tool", original.bytes, rewritten },
    };
    for (int preLoad : { 1, 0 }) {
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", height maps read at start: " << preLoad);
            Options::preLoadHeightmap = preLoad;
            testsupport::writeFile(bankPath(), c.whenRead);
            StrokedWorld level(bankPath());
            ASSERT_NE(level.sector, nullptr);
            level.stroke();
            // A stroke across the cut, around sample 999 (column 228, row 3), the last inside it.
            level.world->IncreaseHeight(level.sector->originX + 3 * 228, level.sector->originZ + 3 * 3, 16, 0.5f);
            std::vector<float> const seen = blockIn(c.whenRead, blockAt);
            std::vector<float> const edited = heightsOf(*level.sector);
            ASSERT_EQ(edited[strokeCentre * 257 + strokeCentre], seen[strokeCentre * 257 + strokeCentre] + 0.5f);

            testsupport::writeFile(bankPath(), c.whenSaved);
            Printed const saved = printedBy([&] { level.world->Save(); });
            EXPECT_EQ(saved.output, "");
            EXPECT_EQ(saved.errors, "");
            EXPECT_TRUE(level.world->modifiedSectors.empty());
            std::string const expected = withEditedSamples(c.whenSaved, blockAt, 257 * 257 * 4, edited, seen);
            EXPECT_EQ(firstDifference(readFile(bankPath()), expected), "the same");
        }
    }
}

// A sector bank laid out so that something else of the bank follows the start of
// the height-map block within its 264,196 bytes, and how many of them the block
// keeps.
struct BlockEndLayout {
    std::string name;
    std::string bytes;
    uint32_t blockAt;
    size_t held;
};

std::vector<BlockEndLayout> blockEndLayouts()
{
    namespace layout = testsupport::bankLayout;
    BankEntry const texture { sectorEntryName(example, "-c.2db"), "texture" };
    BankEntry const next { "next.bin", std::string(300000, '\x7f') }; // 3.4e38 when taken as heights
    // The ".3dg" entry with its block cut to `bytes`, a sample cut in two keeping its first bytes.
    auto shrunkTo = [](size_t bytes) {
        std::vector<float> kept = distinctHeights();
        kept.resize(bytes / 4);
        return heightmapEntry(example, kept, std::string(bytes % 4, '\x11'));
    };
    std::vector<BlockEndLayout> layouts;
    // The next entry starts inside the block, or inside the 224 bytes before it.
    for (size_t bytes : { 0, 1001, 4000, 264192 }) {
        Bank const bank = buildBank({ texture, shrunkTo(bytes), next });
        layouts.push_back({ "the next entry " + std::to_string(bytes) + " bytes into the block", bank.bytes,
            bank.entryOffsets[1] + 224, bytes });
    }
    Bank const tiny = buildBank({ texture, { sectorEntryName(example, ".3dg"), std::string(100, 'h') }, next });
    layouts.push_back({ "the next entry 100 bytes into the \".3dg\" entry", tiny.bytes, tiny.entryOffsets[1] + 224, 0 });

    // The sizes of the three tables, which the writer lays out one after the other
    // in front of the entries: header field and bytes.
    auto tablesOf = [](Bank const& bank) {
        auto at = [&](uint32_t field) { return testsupport::u32At(bank.bytes, field) + layout::tableOffsetBase; };
        uint32_t const names = at(layout::nameTableOffsetAt);
        uint32_t const numbers = at(layout::entryNumberTableOffsetAt);
        return std::vector<std::pair<uint32_t, uint32_t>> {
            { layout::entryTableOffsetAt, testsupport::u32At(bank.bytes, layout::entryCountAt) * layout::entryRecordSize },
            { layout::nameTableOffsetAt, numbers - names },
            { layout::entryNumberTableOffsetAt, bank.entryOffsets[0] - numbers },
        };
    };
    // The ".3dg" entry last and cut just before the stroke, at sample (126, 133),
    // the three tables right after it: under the stroke's centre.
    size_t const beforeTheStroke = 133 * 257 + 126;
    Bank const cut = buildBank({ texture, shrunkTo(beforeTheStroke * 4) });
    std::string tablesAfter = cut.bytes;
    uint32_t at = static_cast<uint32_t>(cut.bytes.size());
    for (auto const& table : tablesOf(cut)) {
        tablesAfter = testsupport::withTableAt(tablesAfter, table.first, table.second, at);
        at += table.second;
    }
    layouts.push_back(
        { "the tables after the \".3dg\" entry", tablesAfter, cut.entryOffsets[1] + 224, beforeTheStroke * 4 });

    Bank const whole = buildBank({ texture, heightmapEntry(example, distinctHeights()) });
    uint32_t const blockAt = whole.entryOffsets[1] + 224;
    auto const tables = tablesOf(whole);
    layouts.push_back({ "the name table 4000 bytes into the block",
        testsupport::withTableAt(whole.bytes, tables[1].first, tables[1].second, blockAt + 4000), blockAt, 4000 });
    layouts.push_back({ "the entry table across the block's start",
        testsupport::withTableAt(whole.bytes, tables[0].first, tables[0].second, blockAt - 20), blockAt, 0 });

    // Entries that no name of the index maps to, 4000 bytes into the block, with
    // the stroke and the far corner inside them.
    Bank const twice = buildBank({ texture, shrunkTo(4000), next, { "next.bin", "named" } });
    layouts.push_back({ "a name given twice: the earlier entry keeps none", twice.bytes, twice.entryOffsets[1] + 224, 4000 });

    // Records 0, 1 and 2 take entry numbers 0, 1 and 2, one byte each, in the
    // order of the names' groups: "-c.2db", ".3dg", ".bin".
    Bank const unnumbered = buildBank({ texture, shrunkTo(4000), next });
    std::string renumbered = unnumbered.bytes;
    renumbered[testsupport::u32At(renumbered, layout::entryNumberTableOffsetAt) + layout::tableOffsetBase + 2] = 0;
    layouts.push_back({ "a record that no entry number names", renumbered, unnumbered.entryOffsets[1] + 224, 4000 });

    // The tables moved past the entries, the name table last, and the file cut
    // inside the last name, "next": "next.bin" keeps its record but not its name.
    std::string nameLost = unnumbered.bytes;
    uint32_t end = static_cast<uint32_t>(nameLost.size());
    auto const unnumberedTables = tablesOf(unnumbered);
    for (size_t table : { 0, 2, 1 }) {
        nameLost = testsupport::withTableAt(
            nameLost, unnumberedTables[table].first, unnumberedTables[table].second, end);
        end += unnumberedTables[table].second;
    }
    nameLost.resize(nameLost.size() - 3); // "xt" and the 0 lead byte
    layouts.push_back({ "a name table cut short by the file's end, which loses the next entry's name", nameLost,
        unnumbered.entryOffsets[1] + 224, 4000 });
    return layouts;
}

// The index gives where entries start, not their sizes, and the tables may lie
// anywhere: the block ends at the first byte above its start that another entry,
// the header or a table occupies, and holds nothing when it starts inside one.
// Reads take 0 past that point; a save writes the edits before it and nothing
// past it, leaves the bank reading the same index, and keeps the sector listed
// exactly while an edit lies past it. The heights are read from that file, or from
// a whole one before it took its new layout.
TEST_F(SectorFixture, TheBlockEndsWhereTheBankHoldsSomethingElse)
{
    Bank const whole = buildBank({ heightmapEntry(example, distinctHeights()) });
    for (BlockEndLayout const& layout : blockEndLayouts()) {
        for (int preLoad : { 1, 0 }) {
            for (bool readBefore : { true, false }) {
                for (bool pastTheEnd : { false, true }) {
                    SCOPED_TRACE(testing::Message() << layout.name << ", read " << (readBefore ? "before" : "after")
                                                    << " the change, edits " << (pastTheEnd ? "also past" : "before")
                                                    << " its end, height maps read at start: " << preLoad);
                    Options::preLoadHeightmap = preLoad;
                    testsupport::writeFile(bankPath(), readBefore ? whole.bytes : layout.bytes);
                    StrokedWorld level(bankPath());
                    ASSERT_NE(level.sector, nullptr);
                    Sector& sector = *level.sector;
                    std::vector<float> seen;
                    if (readBefore) {
                        sector.GetHeight(level.x, level.z); // with preload 0, reads now
                        testsupport::writeFile(bankPath(), layout.bytes);
                        seen = distinctHeights();
                    } else {
                        seen = blockIn(layout.bytes, layout.blockAt, layout.held);
                        // The first sample wholly past the end, and the last.
                        for (size_t i : { (layout.held + 3) / 4, size_t(257 * 257 - 1) })
                            EXPECT_EQ(sector.GetHeight(sector.originX + 3 * (i % 257), sector.originZ + 3 * (i / 257)), 0.0f)
                                << "sample " << i << ", past the end";
                    }
                    std::map<std::string, unsigned long> const index = testsupport::indexOfBank(readFile(bankPath()));
                    // Samples (9, 1) and (10, 1), 1064 bytes into the block; then a stroke
                    // around sample (133, 133) and the far corner.
                    level.world->IncreaseHeight(sector.originX + 30.5f, sector.originZ + 4.5f, 1, 0.5f);
                    if (pastTheEnd) {
                        level.stroke();
                        level.world->IncreaseHeight(sector.originX + 768, sector.originZ + 768, 16, 0.5f);
                    }
                    std::vector<float> const edited = heightsOf(sector);
                    bool editPastTheEnd = false;
                    for (size_t i = 0; i < edited.size(); ++i)
                        editPastTheEnd = editPastTheEnd || (std::memcmp(&edited[i], &seen[i], 4) != 0 && i * 4 + 4 > layout.held);

                    Printed const saved = printedBy([&] { level.world->Save(); });
                    EXPECT_EQ(saved.output, "");
                    EXPECT_EQ(saved.errors, editPastTheEnd ? cutShortLine(layout.held) : "");
                    EXPECT_EQ(level.world->modifiedSectors,
                        editPastTheEnd ? std::vector<unsigned int> { level.index } : std::vector<unsigned int> {})
                        << "listed exactly while an edit lies past the end";
                    std::string const expected
                        = withEditedSamples(layout.bytes, layout.blockAt, layout.held, edited, seen);
                    EXPECT_EQ(firstDifference(readFile(bankPath()), expected), "the same");
                    EXPECT_EQ(testsupport::indexOfBank(readFile(bankPath())), index);
                }
            }
        }
    }
}

// With height maps read when needed, a save that writes the edits of a sector
// that is not loaded lets its height map go: the next edit starts from what the
// file holds then, here the heights another tool raised by 100 meanwhile.
TEST_F(SectorFixture, AHeightMapKeptForItsEditsIsLetGoOnceSaved)
{
    Options::preLoadHeightmap = 0;
    Bank const original
        = buildBank({ { sectorEntryName(example, "-c.2db"), "texture" }, heightmapEntry(example, distinctHeights()) });
    uint32_t const blockAt = original.entryOffsets[1] + 224;
    testsupport::writeFile(bankPath(), original.bytes);
    StrokedWorld level(bankPath());
    ASSERT_NE(level.sector, nullptr);
    level.stroke();
    level.sector->Unload();
    ASSERT_NE(level.sector->heightmap, nullptr) << "an unload keeps unsaved edits";
    EXPECT_EQ(outputOf([&] { level.world->Save(); }), "");
    EXPECT_EQ(level.sector->heightmap, nullptr);

    std::vector<float> raised = blockIn(readFile(bankPath()), blockAt);
    for (float& height : raised)
        height += 100;
    std::string const rewritten = withBlock(original.bytes, blockAt, raised);
    testsupport::writeFile(bankPath(), rewritten);
    level.stroke();
    EXPECT_EQ(outputOf([&] { level.world->Save(); }), "");
    EXPECT_EQ(strokeDifference(readFile(bankPath()), rewritten, blockAt), "the same");
}

// Another tool replaces the bank file (writes a copy, renames it over the path)
// or removes it while a save has it open. What the save wrote did not reach the
// file at the path: it answers failure and keeps the edits, and the next Enter
// writes them into the file now at the path. A bank file reached through a
// symbolic link, to it or to its folder (a level kept on another disk), is the
// file at the path: its saves succeed, and the link stays a link.
TEST_F(SectorFixture, AnEditCountsAsSavedOnlyInTheFileAtItsPath)
{
    namespace fs = std::filesystem;
    Bank const original
        = buildBank({ { sectorEntryName(example, "-c.2db"), "texture" }, heightmapEntry(example, distinctHeights()) });
    uint32_t const blockAt = original.entryOffsets[1] + 224;
    enum class Link { none, toTheFile, toItsFolder };
    enum class Meanwhile { nothing, copyRenamedOver, removed };
    struct Case {
        char const* name;
        Link link;
        Meanwhile meanwhile;
        char const* reason; // of the first save's failure; null: it succeeds
    };
    Case const cases[] = {
        { "a copy renamed over it", Link::none, Meanwhile::copyRenamedOver, "replaced by another file during the save" },
        { "removed", Link::none, Meanwhile::removed, "No such file or directory" },
        { "reached through a link to the file", Link::toTheFile, Meanwhile::nothing, nullptr },
        { "reached through a link to its folder", Link::toItsFolder, Meanwhile::nothing, nullptr },
        { "a copy renamed over the file a link points to", Link::toTheFile, Meanwhile::copyRenamedOver,
            "replaced by another file during the save" },
    };
    fs::path const area = fs::path(bankPath()).parent_path();
    for (int preLoad : { 1, 0 }) {
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", height maps read at start: " << preLoad);
            Options::preLoadHeightmap = preLoad;
            fs::remove_all(dataPath);
            fs::remove_all("elsewhere");
            fs::path file = bankPath();
            if (c.link == Link::toTheFile) {
                file = "elsewhere/bank.bnk";
                fs::create_directories(area);
                fs::create_directories(file.parent_path());
                fs::create_symlink(fs::absolute(file), bankPath());
            } else if (c.link == Link::toItsFolder) {
                file = "elsewhere" / fs::path(bankPath()).filename();
                fs::create_directories(area.parent_path());
                fs::create_directories(file.parent_path());
                fs::create_directory_symlink(fs::absolute(file.parent_path()), area);
            }
            testsupport::writeFile(file, original.bytes);
            StrokedWorld level(bankPath());
            ASSERT_NE(level.sector, nullptr);
            ASSERT_TRUE(level.sector->exists);
            level.stroke();

            fs::path const copy = file.string() + ".copy";
            testsupport::writeFile(copy, original.bytes);
            testsupport::AfterBankIndexRead meanwhile([&] {
                if (c.meanwhile == Meanwhile::copyRenamedOver)
                    fs::rename(copy, file);
                else if (c.meanwhile == Meanwhile::removed)
                    fs::remove(file);
            });
            Printed const first = printedBy([&] { level.world->Save(); });
            EXPECT_TRUE(meanwhile.ran());
            EXPECT_EQ(first.output, "");
            if (c.reason) {
                EXPECT_EQ(first.errors,
                    std::string("failed to write data/area-3/area-3-2/sector-3-2-5-7.bnk: ") + c.reason + "\n");
                EXPECT_EQ(level.world->modifiedSectors, std::vector<unsigned int> { level.index }) << "kept to save again";
                if (c.meanwhile == Meanwhile::removed)
                    fs::rename(copy, file);
                EXPECT_EQ(firstDifference(readFile(bankPath()), original.bytes), "the same");

                Printed const retry = printedBy([&] { level.world->Save(); });
                EXPECT_EQ(retry.output, "");
                EXPECT_EQ(retry.errors, "");
            } else {
                EXPECT_EQ(first.errors, "");
            }
            EXPECT_TRUE(level.world->modifiedSectors.empty());
            EXPECT_EQ(strokeDifference(readFile(bankPath()), original.bytes, blockAt), "the same");
            EXPECT_EQ(fs::is_symlink(c.link == Link::toTheFile ? bankPath() : area.string()), c.link != Link::none);
        }
    }
    fs::remove_all("elsewhere");
}

// A save of a file cut short inside the block counts as done when every edit not
// yet saved ends inside the file: an edit of the last sample inside counts, one
// of the first sample past it does not, and edits that a save of the whole file
// already wrote count no more.
TEST_F(SectorFixture, ACutFileTakesEveryUnsavedEditThatEndsInsideIt)
{
    Bank const original = buildBank({ heightmapEntry(example, distinctHeights()) });
    uint32_t const blockAt = original.entryOffsets[0] + 224;
    std::string const cut = original.bytes.substr(0, blockAt + 4000); // samples 0 to 999
    struct Case {
        char const* name;
        bool savedWholeBefore; // sample 60000 edited and saved while the file was whole
        int sample;
        bool saved;
    };
    Case const cases[] = {
        { "the last sample inside", false, 999, true },
        { "the first sample past the end", false, 1000, false },
        { "inside, after a whole save of an edit past the end", true, 1, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(bankPath(), original.bytes);
        Sector sector(3, 2, 5, 7);
        auto edit = [&](int i) { sector.IncreaseHeight(sector.originX + 3 * (i % 257), sector.originZ + 3 * (i / 257), 1); };
        if (c.savedWholeBefore) {
            edit(60000);
            ASSERT_TRUE(sector.Save());
        }
        testsupport::writeFile(bankPath(), cut);
        edit(c.sample);
        bool saved = !c.saved;
        Printed const printed = printedBy([&] { saved = sector.Save(); });
        EXPECT_EQ(printed.output, "");
        EXPECT_EQ(printed.errors, c.saved ? "" : cutShortLine(4000));
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(sector.holdsUnsavedEdits(), !c.saved);
        std::string const expected = c.saved ? withBlock(cut, blockAt + 4 * c.sample, { sector.heightmap[c.sample] }) : cut;
        EXPECT_EQ(firstDifference(readFile(bankPath()), expected), "the same");
    }
}

} // namespace
