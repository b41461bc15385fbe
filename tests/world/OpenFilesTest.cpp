#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gamedata/Options.h"
#include "gamedata/Textures.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CommonTextureTable.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/GlContext.h"
#include "tests/support/OpenFiles.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/TextureEntryWriter.h"
#include "tests/world/SectorTestSupport.h"
#include "world/Sector.h"

using namespace sectortest;
using testsupport::BankEntry;
using testsupport::buildBank;
using testsupport::heightmapEntry;
using testsupport::sectorEntryName;

namespace {

// Every path that opens a bank file closes it again on every way out. A file
// left open is no leak the sanitizer sees, yet after about a thousand the editor
// has no descriptor left: heights read 0, sectors stop loading, saves fail.
enum class Run { make, load, heightQuery, edit, rebuild, save, commonTextures };

struct Route {
    char const* name;
    Run run;
    int preLoadHeightmap;
    int preLoadTerrainTexture;
};

// The file as the route finds it.
enum class Way { whole, cutInTables, cutInData, withoutItsEntries, gone, diskFull };

struct WayOut {
    char const* name;
    Way way;
};

testsupport::SectorGridIndex const neighbour { 3, 2, 5, 6 };
// World units from a sector's origin to a point of its table.
float const inTheTable = 6.0f;
// Past the 64-byte header, inside the entry table.
size_t const cutInTables = 70;

std::string terrainTexture()
{
    return testsupport::dxt1TextureEntry("terrain", 8, 8, std::vector<unsigned char>(8 * 8 * 4, 90));
}

// The texture first, so that a cut halfway through the height-map block leaves
// it whole: the block is read part-way.
std::string sectorBank(testsupport::SectorGridIndex const& owner)
{
    std::vector<BankEntry> const entries = { { sectorEntryName(owner, "-c.2db"), terrainTexture() },
        heightmapEntry(owner, testsupport::distinctHeights()) };
    return buildBank(entries).bytes;
}

// The file's bytes for a way out; none when the file is gone.
std::optional<std::string> sectorFile(Way way)
{
    std::string const whole = sectorBank(example);
    switch (way) {
    case Way::cutInTables:
        return whole.substr(0, cutInTables);
    case Way::cutInData:
        return whole.substr(0, whole.size() - testsupport::heightmapBlockSize / 2);
    case Way::withoutItsEntries:
        return sectorBank(neighbour);
    case Way::gone:
        return std::nullopt;
    default:
        return whole;
    }
}

std::optional<std::string> commonFile(Way way)
{
    std::string const whole = buildBank({ { "grass.2db", terrainTexture() }, { "stone.2db", terrainTexture() } }).bytes;
    switch (way) {
    case Way::cutInTables:
        return whole.substr(0, cutInTables);
    case Way::cutInData:
        return whole.substr(0, whole.size() - 8); // inside the last texture's blocks
    case Way::withoutItsEntries:
        return buildBank({ { "rock.3dg", std::string(100, '\0') } }).bytes;
    case Way::gone:
        return std::nullopt;
    default:
        return whole;
    }
}

void putFile(std::string const& path, std::optional<std::string> const& bytes)
{
    std::filesystem::remove(path);
    if (bytes)
        testsupport::writeFile(path, *bytes);
}

class OpenFilesTest : public SectorFixture {
protected:
    void SetUp() override
    {
        testsupport::sharedGlContext();
        SectorFixture::SetUp();
    }

    // The sector the route works on, made before the route runs. Routes that
    // read the file later find it in the way's state; a gone file was there when
    // the sector was made. A save finds its file changed after the edit.
    std::unique_ptr<Sector> sectorFor(Route const& route, Way way)
    {
        bool const madeOnWhole = route.run == Run::save || way == Way::gone;
        putFile(bankPath(), sectorFile(madeOnWhole ? Way::whole : way));
        std::unique_ptr<Sector> sector(makeSector());
        if (route.run == Run::rebuild)
            sector->Load();
        if (route.run == Run::save)
            sector->IncreaseHeight(sector->originX + inTheTable, sector->originZ + inTheTable, 1);
        if (madeOnWhole)
            putFile(bankPath(), sectorFile(way));
        return sector;
    }

    void run(Route const& route, Way way)
    {
        std::unique_ptr<Sector> sector;
        if (route.run == Run::commonTextures)
            putFile(dataPath + "/commonworld.bnk", commonFile(way));
        else if (route.run == Run::make)
            putFile(bankPath(), sectorFile(way));
        else
            sector = sectorFor(route, way);

        std::vector<std::string> before;
        std::vector<std::string> after;
        std::optional<testsupport::FileSizeLimit> diskFull;
        printedBy([&] {
            before = testsupport::openFiles(workDir.path());
            if (way == Way::diskFull)
                diskFull.emplace(4096);
            runRoute(route, sector);
            diskFull.reset();
            after = testsupport::openFiles(workDir.path());
        });
        EXPECT_EQ(after, before) << "descriptors left open";
        testsupport::releaseCommonTextures();
    }

    void runRoute(Route const& route, std::unique_ptr<Sector>& sector)
    {
        switch (route.run) {
        case Run::make:
            sector.reset(makeSector());
            break;
        case Run::load:
            sector->Load();
            break;
        case Run::heightQuery:
            sector->GetHeight(sector->originX + inTheTable, sector->originZ + inTheTable);
            break;
        case Run::edit:
            sector->IncreaseHeight(sector->originX + inTheTable, sector->originZ + inTheTable, 1);
            break;
        case Run::rebuild:
            sector->RebuildChunks();
            break;
        case Run::save:
            sector->Save();
            break;
        case Run::commonTextures:
            loadCommonTextures();
            break;
        }
    }
};

TEST_F(OpenFilesTest, EveryPathClosesTheFilesItOpens)
{
    Route const routes[] = {
        { "a sector made, reading its texture and height map", Run::make, 1, 1 },
        { "a sector made, reading its index only", Run::make, 0, 0 },
        { "a load reading the texture and the height map", Run::load, 0, 0 },
        { "a load with both read already", Run::load, 1, 1 },
        { "a height query reading the height map on demand", Run::heightQuery, 0, 0 },
        { "an edit reading the height map on demand", Run::edit, 0, 0 },
        { "a rebuild reading the height map on demand", Run::rebuild, 0, 0 },
        { "a save", Run::save, 1, 0 },
        { "a save of a height map read on demand", Run::save, 0, 0 },
        { "the common texture fill", Run::commonTextures, 1, 0 },
    };
    WayOut const ways[] = {
        { "whole", Way::whole },
        { "cut short in its tables", Way::cutInTables },
        { "cut short in its data", Way::cutInData },
        { "without its entries", Way::withoutItsEntries },
        { "gone", Way::gone },
        { "on a disk that takes no more", Way::diskFull },
    };
    for (Route const& route : routes) {
        for (WayOut const& way : ways) {
            if (way.way == Way::diskFull && route.run != Run::save)
                continue;
            SCOPED_TRACE(std::string(route.name) + ", the file " + way.name);
            Options::preLoadHeightmap = route.preLoadHeightmap;
            Options::preLoadTerrainTexture = route.preLoadTerrainTexture;
            run(route, way.way);
        }
    }
}

// The listing holds what the test made, and nothing another part of the process
// opens meanwhile: the GL driver writes its shader cache from a thread of its
// own, and a cache file open during one listing only would fail a check.
TEST(OpenFilesListing, NamesOnlyTheFilesOpenUnderTheFolder)
{
    namespace fs = std::filesystem;
    testsupport::TempWorkDir work;
    testsupport::TempDir elsewhere;
    std::string const folder = work.path() + "/data";
    std::string const made = folder + "/made.bnk";
    // Removed while open, the file is still the test's and still open.
    std::string const removed = folder + "/removed.bnk";
    // Its folder's name starts with the folder's, yet it lies outside it.
    std::string const alike = work.path() + "/data-alike/file";
    std::string const unrelated = elsewhere.path() + "/cache";
    fs::create_directories(folder);
    fs::create_directory_symlink(folder, elsewhere.path() + "/link");

    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    std::vector<File> files;
    for (std::string const& path : { made, removed, alike, unrelated }) {
        testsupport::writeFile(path, path);
        files.emplace_back(std::fopen(path.c_str(), "rb"), std::fclose);
        ASSERT_TRUE(files.back()) << path;
    }
    fs::remove(removed);
    int pipeEnds[2] = { -1, -1 };
    ASSERT_EQ(pipe(pipeEnds), 0);

    struct Case {
        char const* label;
        std::string folder;
    };
    Case const cases[] = {
        { "the folder as made", folder },
        { "the folder with a slash after it", folder + "/" },
        { "the folder through a link", elsewhere.path() + "/link" },
        { "the folder relative to the working folder", "data" },
    };
    std::string const canonicalFolder = fs::canonical(folder).string();
    std::vector<std::string> const expected = { canonicalFolder + "/made.bnk", canonicalFolder + "/removed.bnk (deleted)" };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(testsupport::openFiles(c.folder), expected);
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

} // namespace
