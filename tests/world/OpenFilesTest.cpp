#include <gtest/gtest.h>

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
            before = testsupport::openFiles();
            if (way == Way::diskFull)
                diskFull.emplace(4096);
            runRoute(route, sector);
            diskFull.reset();
            after = testsupport::openFiles();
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

} // namespace
