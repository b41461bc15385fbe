#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "gamedata/Options.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/SectorFileWriter.h"
#include "tests/support/TempWorkDir.h"
#include "tests/world/BrushReach.h"
#include "world/Sector.h"

using Nimbrel::Math::Vector3;

namespace {

// A world over an empty data folder: every sector of the grid is there, none
// has data.
class EmptyWorldTest : public ::testing::Test {
protected:
    EmptyWorldTest()
    {
        Options::path = dataDir.path();
        Options::raycastSize = 512;
        world = new World();
    }
    ~EmptyWorldTest() override { delete world; }

    std::string sectorPath(int areaX, int areaZ, int sectorX, int sectorZ) const
    {
        std::string const a = std::to_string(areaX);
        std::string const az = a + "-" + std::to_string(areaZ);
        return dataDir.path() + "/area-" + a + "/area-" + az + "/sector-" + az + "-"
            + std::to_string(sectorX) + "-" + std::to_string(sectorZ) + ".bnk";
    }

    testsupport::OptionsSnapshot savedOptions;
    testsupport::TempDir dataDir;
    World* world = nullptr;
};

TEST_F(EmptyWorldTest, StartState)
{
    EXPECT_EQ(world->loadedSectorCount, 0);
    EXPECT_EQ(world->loadsThisPeriod, 0);
    EXPECT_EQ(world->unloadsThisPeriod, 0);
    EXPECT_EQ(world->periodTimer, 0.0f);
    EXPECT_TRUE(world->nearSectors.empty());
    EXPECT_TRUE(world->modifiedSectors.empty());
    EXPECT_EQ(world->playerZoneHalfSize.x, 3072.0f);
    EXPECT_EQ(world->playerZoneHalfSize.y, 1024.0f);
    EXPECT_EQ(world->playerZoneHalfSize.z, 3072.0f);
    EXPECT_EQ(world->instanceZoneHalfSize.x, 384.0f);
    EXPECT_EQ(world->instanceZoneHalfSize.y, 512.0f);
    EXPECT_EQ(world->instanceZoneHalfSize.z, 384.0f);
    // The default zone is the point at the origin, which no sector box reaches.
    for (Sector* s : world->sectors)
        ASSERT_FALSE(world->playerZoneBB.intersect(s->box));
}

TEST_F(EmptyWorldTest, GridOf1920SectorsInAreaOrder)
{
    ASSERT_EQ(world->sectors.size(), 1920u);
    struct Case {
        int index;
        int areaX, areaZ, sectorX, sectorZ;
    };
    Case const cases[] = {
        { 0, 0, 2, 0, 0 },
        { 29, 6, 1, 0, 0 },
        { 30, 0, 2, 0, 1 },
        { 240, 0, 2, 1, 0 },
        { 1425, 3, 2, 5, 7 },
        { 1919, 6, 1, 7, 7 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index);
        Sector const& s = *world->sectors[c.index];
        EXPECT_EQ(s.areaX, c.areaX);
        EXPECT_EQ(s.areaZ, c.areaZ);
        EXPECT_EQ(s.sectorX, c.sectorX);
        EXPECT_EQ(s.sectorZ, c.sectorZ);
        EXPECT_FALSE(s.exists);
        EXPECT_FALSE(s.loaded);
    }

    // The 30 areas of one (sectorX, sectorZ) are consecutive, and no sector twice.
    std::set<std::string> names;
    for (size_t i = 0; i < world->sectors.size(); ++i) {
        Sector const& s = *world->sectors[i];
        ASSERT_EQ(static_cast<size_t>(s.sectorX * 8 + s.sectorZ), i / 30) << "index " << i;
        ASSERT_EQ(s.areaX, world->sectors[i % 30]->areaX) << "index " << i;
        ASSERT_EQ(s.areaZ, world->sectors[i % 30]->areaZ) << "index " << i;
        names.insert(s.bnkFileName);
    }
    EXPECT_EQ(names.size(), 1920u);
    EXPECT_EQ(world->sectors[1425]->bnkFileName, sectorPath(3, 2, 5, 7));
}

TEST_F(EmptyWorldTest, LoadPeriod)
{
    world->loadsThisPeriod = 1;
    world->unloadsThisPeriod = 1;
    world->Update(0.16f);
    EXPECT_EQ(world->periodTimer, 0.16f);
    EXPECT_EQ(world->loadsThisPeriod, 1);
    EXPECT_EQ(world->unloadsThisPeriod, 1);
    world->Update(0.16f); // 0.32: the period ends, the excess is dropped
    EXPECT_EQ(world->periodTimer, 0.0f);
    EXPECT_EQ(world->loadsThisPeriod, 0);
    EXPECT_EQ(world->unloadsThisPeriod, 0);

    world->loadsThisPeriod = 1;
    world->Update(0.3f); // not above 0.3
    EXPECT_EQ(world->periodTimer, 0.3f);
    EXPECT_EQ(world->loadsThisPeriod, 1);
    world->Update(1e-6f);
    EXPECT_EQ(world->periodTimer, 0.0f);
    EXPECT_EQ(world->loadsThisPeriod, 0);
}

TEST_F(EmptyWorldTest, ZonesFollowThePlayer)
{
    world->UpdatePlayerZoneBB(Vector3(23040, 300, 18048));
    EXPECT_EQ(world->playerPosition.x, 23040.0f);
    EXPECT_EQ(world->playerPosition.y, 300.0f);
    EXPECT_EQ(world->playerPosition.z, 18048.0f);
    auto expectBox = [](Nimbrel::Math::BoundingBox const& b, Vector3 min, Vector3 max) {
        EXPECT_EQ(b.min.x, min.x);
        EXPECT_EQ(b.min.y, min.y);
        EXPECT_EQ(b.min.z, min.z);
        EXPECT_EQ(b.max.x, max.x);
        EXPECT_EQ(b.max.y, max.y);
        EXPECT_EQ(b.max.z, max.z);
    };
    expectBox(world->playerZoneBB, Vector3(19968, -724, 14976), Vector3(26112, 1324, 21120));
    expectBox(world->instanceZoneBB, Vector3(22656, -212, 17664), Vector3(23424, 812, 18432));
}

TEST_F(EmptyWorldTest, NearSectorsByBoxCentre)
{
    // Sector 1425 (3, 2, 5, 7) has its box centre at (23040, 512, 18048).
    struct Case {
        char const* name;
        Vector3 position;
        bool near;
    };
    Case const cases[] = {
        { "centre 1024 away in x", { 24064, 0, 18048 }, true },
        { "centre 1024 away in x and z", { 22016, 5000, 17024 }, true },
        { "centre 1024.5 away in x", { 24064.5f, 0, 18048 }, false },
        { "centre 1024.5 away in z", { 23040, 0, 19072.5f }, false },
        { "height is not tested", { 23040, -90000, 18048 }, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        world->UpdatePlayerZoneBB(c.position);
        bool found = false;
        for (unsigned int i : world->nearSectors)
            found = found || i == 1425;
        EXPECT_EQ(found, c.near);
        for (size_t i = 1; i < world->nearSectors.size(); ++i)
            EXPECT_LT(world->nearSectors[i - 1], world->nearSectors[i]);
    }

    // In the middle of sector 1425 the square of half side 1024 holds three
    // centres of its own row and two of each unshifted row beside it.
    world->UpdatePlayerZoneBB(Vector3(23040, 0, 18048));
    std::set<std::pair<float, float>> centres;
    for (unsigned int i : world->nearSectors) {
        Vector3 const c = world->sectors[i]->box.getCenter();
        centres.insert({ c.x, c.z });
    }
    std::set<std::pair<float, float>> const expected = {
        { 22656, 17280 }, { 23424, 17280 },
        { 22272, 18048 }, { 23040, 18048 }, { 23808, 18048 },
        { 22656, 18816 }, { 23424, 18816 },
    };
    EXPECT_EQ(centres, expected);
    EXPECT_EQ(world->nearSectors.size(), 7u);
}

TEST_F(EmptyWorldTest, NearSectorReachFollowsRaycastSize)
{
    // Any int the settings file holds: twice the largest still reaches the
    // whole grid, and a negative reach holds nothing. A small one keeps sector
    // 1425 alone: the other box centres lie 768 or more from its own in x or z.
    struct Case {
        int raycastSize;
        size_t nearCount;
    };
    Case const cases[] = { { 100, 1 }, { 2147483647, 1920 }, { 1073741824, 1920 }, { -1, 0 },
        { -2147483647 - 1, 0 } };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "raycast size " << c.raycastSize);
        Options::raycastSize = c.raycastSize;
        world->UpdatePlayerZoneBB(Vector3(23040 + 50, 0, 18048));
        ASSERT_EQ(world->nearSectors.size(), c.nearCount);
        if (c.nearCount == 1) {
            EXPECT_EQ(world->nearSectors[0], 1425u);
        }
    }
}

// The pick's hit point lies up to the raycast size from the camera, and the
// largest brush changes samples of sectors whose box centre lies up to its reach
// past the hit point beyond it: the near sectors reach the larger of twice the
// raycast size and the raycast size + that reach, inclusive.
TEST_F(EmptyWorldTest, NearSectorReachCoversTheBrushFromThePick)
{
    EXPECT_EQ(worldtest::brushReachPastPick(64), 453.0f) << "a brush of radius 64";
    float const past = worldtest::brushReachPastPick(World::largestBrushRadius);
    // From this raycast size on, twice the raycast size reaches further.
    int const twiceDecides = static_cast<int>(std::ceil(past));

    // Sector 1425 (3, 2, 5, 7) has its box centre at (23040, 512, 18048).
    struct Case {
        int raycastSize;
        float reach;
    };
    Case const cases[] = { { 0, past }, { 100, 100 + past }, { 192, 192 + past },
        { twiceDecides - 4, twiceDecides - 4 + past }, { twiceDecides - 1, twiceDecides - 1 + past },
        { twiceDecides, 2.0f * twiceDecides }, { twiceDecides + 1, 2.0f * (twiceDecides + 1) }, { 512, 1024 },
        { 2000, 4000 } };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "raycast size " << c.raycastSize);
        Options::raycastSize = c.raycastSize;
        for (Vector3 const direction : { Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, -1) }) {
            SCOPED_TRACE(testing::Message() << "towards (" << direction.x << ", " << direction.z << ")");
            Vector3 const centre(23040, 512, 18048);
            world->UpdatePlayerZoneBB(centre + direction * c.reach);
            EXPECT_EQ(std::count(world->nearSectors.begin(), world->nearSectors.end(), 1425u), 1);
            world->UpdatePlayerZoneBB(centre + direction * (c.reach + 0.5f));
            EXPECT_EQ(std::count(world->nearSectors.begin(), world->nearSectors.end(), 1425u), 0);
        }
    }
}

TEST_F(EmptyWorldTest, GetSectorWrapsOneStep)
{
    struct Case {
        int areaX, areaZ, sectorX, sectorZ;
        int expected;
    };
    Case const cases[] = {
        { 3, 2, 5, 7, 1425 },
        { 3, 2, -1, 7, 1899 },  // (2, 2, 7, 7)
        { 3, 2, 8, 9, 22 },     // (4, 3, 0, 0)
        { 3, 2, -20, 3, 1779 }, // (2, 2, 7, 3)
        { 0, 0, 0, 0, 0 },      // no such area
        { 6, 1, 7, 7, 1919 },
        { 6, 1, 7, 8, 0 },      // (6, 2) does not exist
        // Sector x 0 and 7 with sector z 0 (even row) and 7 (odd row) in areas that
        // exist: index (sectorX x 8 + sectorZ) x 30 + p, p the area's place in the
        // list: (0, 2) is the first (p 0), (3, 2) p 15, (5, 3) p 27, (6, 1) the last (p 29).
        { 3, 2, 0, 7, 225 },    // (0 x 8 + 7) x 30 + 15
        { 3, 2, 0, 0, 15 },
        { 3, 2, 7, 0, 1695 },   // 56 x 30 + 15
        { 3, 2, 7, 7, 1905 },   // 63 x 30 + 15
        { 5, 3, 0, 4, 147 },    // 4 x 30 + 27
        { 0, 2, 0, 7, 210 },
        { 0, 2, 7, 0, 1680 },
        { 0, 2, 7, 7, 1890 },
        { 6, 1, 0, 0, 29 },
        { 6, 1, 0, 7, 239 },
        { 6, 1, 7, 0, 1709 },
        { 3, 2, 0, -1, 224 },   // (3, 1, 0, 7), p 14
        { 3, 2, 8, -1, 230 },   // (4, 1, 0, 7), p 20: both wrap
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.areaX << ", " << c.areaZ << ", " << c.sectorX << ", " << c.sectorZ);
        EXPECT_EQ(world->getSector(c.areaX, c.areaZ, c.sectorX, c.sectorZ), c.expected);
    }
}

TEST_F(EmptyWorldTest, SectorOnMapPoint)
{
    struct Case {
        char const* name;
        glm::vec2 point;
        int expected;
    };
    Case const cases[] = {
        { "inside the tile of (3, 2, 5, 7)", { 7562, 5898 }, 1425 },
        { "lower corner of that tile, shared by three", { 7552, 5888 }, 1185 },
        { "bottom edge shared with (3, 2, 5, 6)", { 7600, 5888 }, 1395 },
        { "left edge shared with (3, 2, 4, 7)", { 7552, 6000 }, 1185 },
        { "edge between (3, 2, 7, 7) and (4, 2, 0, 7)", { 8320, 6000 }, 231 },
        { "outside every tile", { -10, -10 }, -1 },
        { "left of area (0, 2)", { -0.5f, 4200 }, -1 },
        { "lower corner of the first tile", { 0, 4096 }, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        glm::vec2 p = c.point;
        EXPECT_EQ(world->getPlayerSector2dAtPos(p), c.expected);
        EXPECT_EQ(p, c.point);
    }
}

TEST_F(EmptyWorldTest, QueriesWithoutData)
{
    EXPECT_EQ(world->HeightAt(23040, 18048), 0.0f);
    EXPECT_EQ(world->getSectorBnkFileName(-1), "");
    EXPECT_EQ(world->getSectorBnkFileName(1920), "");
    EXPECT_EQ(world->getSectorBnkFileName(1425), ""); // no data
    EXPECT_EQ(world->getPlayerSector(), "");         // player at the origin

    struct Case {
        float height;
        std::string expected;
    };
    Case const cases[] = {
        { 0, sectorPath(3, 2, 5, 7) },
        { 500, sectorPath(3, 2, 5, 7) },
        { 1024, sectorPath(3, 2, 5, 7) },
        { 1100, "" },
        { -0.5f, "" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height);
        world->UpdatePlayerZoneBB(Vector3(23040, c.height, 18048));
        EXPECT_EQ(world->getPlayerSector(), c.expected);
    }
}

// The sector index is (sectorX x 8 + sectorZ) x 30 + the area's place in the
// list, so the first index is (0, 2, 0, 0) and the last (6, 1, 7, 7); the path is
// the data folder, "/area-" areaX, "/area-" areaX "-" areaZ, "/sector-" and the
// four indices.
TEST_F(EmptyWorldTest, BankFileNamesOfSectorsWithData)
{
    testsupport::SectorGridIndex const withData[] = { { 0, 2, 0, 0 }, { 3, 2, 5, 7 }, { 6, 1, 7, 7 } };
    for (testsupport::SectorGridIndex const& g : withData)
        testsupport::writeSectorFile(dataDir.path(), g, testsupport::distinctHeights());
    delete world;
    world = new World();

    std::string const d = dataDir.path();
    struct Case {
        int index;
        std::string expected;
    };
    Case const cases[] = {
        { 0, d + "/area-0/area-0-2/sector-0-2-0-0.bnk" },
        { 1425, d + "/area-3/area-3-2/sector-3-2-5-7.bnk" },
        { 1919, d + "/area-6/area-6-1/sector-6-1-7-7.bnk" },
        { 1, "" },    // (0, 3, 0, 0) has no data
        { 1918, "" }, // (6, 0, 7, 7) neither
        { -1, "" },
        { 1920, "" },
        { std::numeric_limits<int>::min(), "" },
        { std::numeric_limits<int>::max(), "" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index);
        EXPECT_EQ(world->getSectorBnkFileName(c.index), c.expected);
    }
}

} // namespace
