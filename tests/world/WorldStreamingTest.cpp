#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "gamedata/Options.h"
#include "render/Camera2d.h"
#include "render/Camera3d2.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/TempWorkDir.h"
#include "world/Frustum.h"
#include "world/Sector.h"

using Nimbrel::Math::Vector3;
using testsupport::outputOf;

namespace {

glm::vec3 toGlm(Vector3 const& v)
{
    return glm::vec3(v.x, v.y, v.z);
}

// Streaming over a world without data: sectors without data load and unload
// like the others and use up the period's turns, but are never counted and
// draw nothing, so no tile quad or GL program is needed.
class StreamingTest : public ::testing::Test {
protected:
    StreamingTest()
    {
        Options::path = dataDir.path();
        world = new World();
    }
    ~StreamingTest() override { delete world; }

    std::vector<unsigned int> loadedIndices() const
    {
        std::vector<unsigned int> result;
        for (unsigned int i = 0; i < world->sectors.size(); ++i)
            if (world->sectors[i]->loaded)
                result.push_back(i);
        return result;
    }

    void nextPeriod()
    {
        world->Update(0.16f);
        world->Update(0.16f);
        ASSERT_EQ(world->loadsThisPeriod, 0);
        ASSERT_EQ(world->unloadsThisPeriod, 0);
    }

    void draw2d(Camera2D& camera)
    {
        glm::mat4 viewProjection = camera.getViewProjection();
        world->Draw2d(&camera, nullptr, viewProjection, 0);
    }

    // The editor's camera update and drawing, for the 3D camera at the given place.
    void draw3d(glm::vec3 position, float pitch, bool resort = false)
    {
        Camera3D cam(position, glm::vec3(0, 1, 0), -90.0f, pitch);
        frustum.set(glm::perspective(45.0f, 2.0f, 0.1f, 4096.0f) * cam.GetViewMatrix());
        world->UpdatePlayerZoneBB(Vector3(position.x, position.y, position.z));
        world->Draw(frustum, cam.GetViewMatrix(), glm::mat4(1.0f), 0, resort);
    }

    bool inZone(unsigned int i) const { return world->playerZoneBB.intersect(world->sectors[i]->box); }
    bool inFrustum(unsigned int i) const
    {
        Sector const& s = *world->sectors[i];
        return frustum.IsBoxVisible(toGlm(s.box.min), toGlm(s.box.max));
    }

    testsupport::OptionsSnapshot savedOptions;
    testsupport::TempDir dataDir;
    World* world = nullptr;
    Frustum frustum;
};

TEST_F(StreamingTest, MapTilesLoadAndUnloadOnePerPeriodInListOrder)
{
    Camera2D camera(1600, 800);
    camera.setPosition(glm::vec2(0, 5888));
    std::vector<unsigned int> inView;
    for (unsigned int i = 0; i < world->sectors.size(); ++i) {
        Sector const& s = *world->sectors[i];
        if (camera.isRectInView(glm::vec2(s.originX / 3, s.originZ / 3), glm::vec2(256, 256)))
            inView.push_back(i);
    }
    ASSERT_GE(inView.size(), 3u);

    // Two draws in one period load only the first tile in list order.
    draw2d(camera);
    draw2d(camera);
    EXPECT_EQ(loadedIndices(), std::vector<unsigned int>(inView.begin(), inView.begin() + 1));
    EXPECT_EQ(world->loadsThisPeriod, 1);
    EXPECT_EQ(world->loadedSectorCount, 0); // no data: loaded but not counted

    for (size_t n = 2; n <= inView.size(); ++n) {
        nextPeriod();
        draw2d(camera);
        draw2d(camera);
        ASSERT_EQ(loadedIndices(), std::vector<unsigned int>(inView.begin(), inView.begin() + n));
    }
    nextPeriod();
    draw2d(camera);
    EXPECT_EQ(world->loadsThisPeriod, 0);

    // Away from every tile: one unload per period, lowest index first.
    camera.setPosition(glm::vec2(-5000, -5000));
    for (size_t n = 1; n <= inView.size(); ++n) {
        draw2d(camera);
        draw2d(camera);
        EXPECT_EQ(world->unloadsThisPeriod, 1);
        ASSERT_EQ(loadedIndices(), std::vector<unsigned int>(inView.begin() + n, inView.end()));
        nextPeriod();
    }
    EXPECT_EQ(world->loadedSectorCount, 0);
}

TEST_F(StreamingTest, MapPanLoadsAndUnloadsInTheSamePeriod)
{
    Camera2D camera(1600, 800);
    camera.Zoom(-0.9f); // 160 by 80 map units: a few tiles
    camera.setPosition(glm::vec2(7680, 6000));
    for (int period = 0; period < 10; ++period) {
        draw2d(camera);
        nextPeriod();
    }
    std::vector<unsigned int> const before = loadedIndices();
    ASSERT_FALSE(before.empty());

    camera.move(glm::vec2(400, 0));
    draw2d(camera);
    EXPECT_EQ(world->loadsThisPeriod, 1);
    EXPECT_EQ(world->unloadsThisPeriod, 1);
    std::vector<unsigned int> const after = loadedIndices();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
}

TEST_F(StreamingTest, LoadLimitOf128CountedSectors)
{
    struct Case {
        int counted;
        bool loads;
    };
    Case const cases[] = { { 0, true }, { 127, true }, { 128, false }, { 200, false } };
    Camera2D camera(1600, 800);
    camera.setPosition(glm::vec2(0, 5888));
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counted << " counted");
        for (Sector* s : world->sectors)
            if (s->loaded)
                s->Unload();
        world->loadsThisPeriod = 0;
        world->loadedSectorCount = c.counted;
        draw2d(camera);
        EXPECT_EQ(world->loadsThisPeriod, c.loads ? 1 : 0);
        EXPECT_EQ(loadedIndices().size(), c.loads ? 1u : 0u);
        EXPECT_EQ(world->loadedSectorCount, c.counted);
    }
}

TEST_F(StreamingTest, SectorInZoneOutsideFrustumKeepsItsState)
{
    // Sector 1246 (3, 3, 5, 1) lies behind a camera over sector 1425 looking
    // towards -z, inside the player zone.
    unsigned int const behind = 1246;
    world->sectors[behind]->Load();
    draw3d(glm::vec3(23040, 600, 18048), -20.0f);
    ASSERT_TRUE(inZone(behind));
    ASSERT_FALSE(inFrustum(behind));
    EXPECT_TRUE(world->sectors[behind]->loaded);
    EXPECT_EQ(world->unloadsThisPeriod, 0);

    // The period's load went to the first sector in the zone and the frustum,
    // although sectors of the zone come before it in list order.
    unsigned int firstInZone = 0;
    while (!inZone(firstInZone))
        ++firstInZone;
    unsigned int firstVisible = 0;
    while (!(inZone(firstVisible) && inFrustum(firstVisible)))
        ++firstVisible;
    ASSERT_LT(firstInZone, firstVisible);
    EXPECT_EQ(loadedIndices(), (std::vector<unsigned int> { firstVisible, behind }));
    EXPECT_EQ(world->loadsThisPeriod, 1);
}

TEST_F(StreamingTest, SectorOutsideZoneUnloadsEvenWhenInFrustum)
{
    // Sector 1275 (3, 2, 5, 2) lies ahead, 3456 to 4224 units away: inside the
    // frustum's reach of 4096 but beyond the zone's 3072.
    unsigned int const ahead = 1275;
    world->sectors[ahead]->Load();
    draw3d(glm::vec3(23040, 600, 18048), -5.0f);
    ASSERT_FALSE(inZone(ahead));
    ASSERT_TRUE(inFrustum(ahead));
    EXPECT_FALSE(world->sectors[ahead]->loaded);
    EXPECT_EQ(world->unloadsThisPeriod, 1);
}

TEST_F(StreamingTest, PlayerAbove2048DrawsNothingAndUnloads)
{
    world->sectors[1246]->Load();
    world->sectors[1425]->Load();

    draw3d(glm::vec3(23040, 2049, 18048), -45.0f);
    for (unsigned int i = 0; i < world->sectors.size(); ++i)
        ASSERT_FALSE(inZone(i));
    EXPECT_EQ(world->loadsThisPeriod, 0);
    EXPECT_EQ(loadedIndices(), std::vector<unsigned int> { 1425 });
    nextPeriod();
    draw3d(glm::vec3(23040, 2049, 18048), -45.0f);
    EXPECT_TRUE(loadedIndices().empty());

    // At exactly 2048 the zone still touches the boxes' upper faces.
    nextPeriod();
    draw3d(glm::vec3(23040, 2048, 18048), -45.0f);
    EXPECT_TRUE(inZone(1425));
    EXPECT_EQ(world->loadsThisPeriod, 1);
    std::vector<unsigned int> const loaded = loadedIndices();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_TRUE(inFrustum(loaded[0]));
}

TEST_F(StreamingTest, DistanceSortOrdersZoneNearestFirst)
{
    // At the east end of the grid a zone at (46464, 512, 8832) holds five sectors
    // of the column with centre x 43008; their centres lie at z 7296 (position
    // 1739), 8832 (1799), 10368 (1859), 5760 (1918) and 11904 (1919).
    std::vector<Sector*> const natural = world->sectors;
    Sector* const first = natural[1739];  // distance^2 3456^2 + 1536^2
    Sector* const third = natural[1799];  // 3456^2, the nearest
    Sector* const second = natural[1859]; // 3456^2 + 1536^2
    std::swap(world->sectors[1799], world->sectors[1859]);
    std::vector<Sector*> before = world->sectors;

    EXPECT_EQ(outputOf([&] { draw3d(glm::vec3(46464, 512, 8832), 0.0f, true); }), "updating sectors distance\n");

    unsigned int const zone[] = { 1739, 1799, 1859, 1918, 1919 };
    for (unsigned int i = 0; i < world->sectors.size(); ++i)
        ASSERT_EQ(inZone(i), std::find(std::begin(zone), std::end(zone), i) != std::end(zone)) << i;

    // Distances 5, 5, 3 in this order end as the third, the second, the first.
    EXPECT_EQ(world->sectors[1739], third);
    EXPECT_EQ(world->sectors[1799], second);
    EXPECT_EQ(world->sectors[1859], first);
    before[1739] = third;
    before[1799] = second;
    before[1859] = first;
    EXPECT_EQ(world->sectors, before); // everything else where it was
}

TEST_F(StreamingTest, DistanceSortMessageOncePerCall)
{
    Frustum f;
    f.set(glm::perspective(45.0f, 2.0f, 0.1f, 4096.0f));
    std::string const printed = outputOf([&] {
        world->Draw(f, glm::mat4(1.0f), glm::mat4(1.0f), 0, true); // zone still empty
        world->Draw(f, glm::mat4(1.0f), glm::mat4(1.0f), 0, false);
        world->Draw(f, glm::mat4(1.0f), glm::mat4(1.0f), 0, true);
    });
    EXPECT_EQ(printed, "updating sectors distance\nupdating sectors distance\n");
}

} // namespace
