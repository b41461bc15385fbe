/*
 * Checks World against a level of two areas written once for the suite, with one sector bank file
 * deleted afterwards. GeneratedWorld writes the level in SetUpTestSuite and makes a fresh World
 * for each test, plus a lazily built map quad and tile program. The tests cover which sectors hold
 * data and at which list index, and height lookup over sector edges and the data gap. They also
 * cover map tiles streaming textures in and out, the cap on counted loaded sectors, and the single
 * load the 3D draw performs in one period.
 */
#include "world/World.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "gamedata/Options.h"
#include "render/Camera2d.h"
#include "render/Camera3d2.h"
#include "render/Shader.h"
#include "render/imageModel.h"
#include "render/texturedModel.h"
#include "tests/support/GlContext.h"
#include "tests/support/LevelWriter.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/TempWorkDir.h"
#include "world/Frustum.h"
#include "world/Sector.h"

using Nimbrel::Math::Vector3;
using testsupport::LevelArea;
using testsupport::LevelSector;

namespace {

int const textureSize = 16;
unsigned int const seed = 7;
// Each entry is an area's x and z; the tests use the sectors of these two areas as the level.
std::vector<LevelArea> const levelAreas { { 3, 2 }, { 4, 2 } };
// Deleted after generation: a sector without data inside the level.
LevelSector const missing { 4, 2, 0, 7 };
int const missingIndex = 231;
LevelSector const present { 3, 2, 5, 7 };
int const presentIndex = 1425;
// The generated height maps: 257 samples a side, row by row.
int const side = 257;

// True only for a sector in a listed area that is not the deleted one, so every other entry of
// World's sector list is expected to lack data.
bool inLevel(Sector const& s)
{
    for (LevelArea const& a : levelAreas)
        if (s.areaX == a.areaX && s.areaZ == a.areaZ)
            return !(s.areaX == missing.areaX && s.areaZ == missing.areaZ && s.sectorX == missing.sectorX
                && s.sectorZ == missing.sectorZ);
    return false;
}

LevelSector gridIndexOf(Sector const& s)
{
    return { s.areaX, s.areaZ, s.sectorX, s.sectorZ };
}

// A generated level of two areas, written once for all tests, opened by a
// fresh World in every test, in a working folder holding the shaders.
class GeneratedWorld : public ::testing::Test {
protected:
    // written ends true only if writeLevel succeeds and std::remove returns 0 for the missing
    // sector's bank file; writeError carries the writer's message for SetUp to report.
    static void SetUpTestSuite()
    {
        folder = new testsupport::TempDir();
        testsupport::LevelSpec spec;
        spec.folder = folder->path() + "/data";
        spec.areas = levelAreas;
        spec.textureSize = textureSize;
        spec.seed = seed;
        written = testsupport::writeLevel(spec, writeError)
            && std::remove(testsupport::sectorBankPath(spec.folder, missing).c_str()) == 0;
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        // A failed write stops each test here, before any World is made.
        ASSERT_TRUE(written) << writeError;
        testsupport::sharedGlContext();
        // These Options are assigned before the World is constructed.
        Options::path = folder->path() + "/data";
        Options::reduceTerrainTextureByHalf = 0;
        workDir.copyShaders();
        world = new World();
    }
    void TearDown() override
    {
        delete world;
        delete quad;
    }

    void draw2d(Camera2D& camera)
    {
        // The quad and the tile program are made on the first 2D draw of a test; the quad is freed
        // in TearDown.
        if (!quad) {
            quad = new ImageModel();
            tileProgram = LoadShader("shaders/2d_texture.vert", "shaders/2d_texture.frag");
        }
        glm::mat4 viewProjection = camera.getViewProjection();
        world->Draw2d(&camera, quad, viewProjection, tileProgram);
    }

    // Two updates of 0.16 move the World into a new period; the tests call this before a draw that
    // must load or unload again.
    void nextPeriod()
    {
        world->Update(0.16f);
        world->Update(0.16f);
    }

    // A map camera showing only the middle of one sector's tile.
    static Camera2D cameraOver(Sector const& s)
    {
        // Map coordinates are world coordinates divided by 3, so a sector's 256-unit tile starts
        // at origin / 3 and its centre is 128 further on each axis.
        Camera2D camera(1600, 800);
        camera.Zoom(-1.0f);
        camera.setPosition(glm::vec2(s.originX / 3 + 128, s.originZ / 3 + 128));
        return camera;
    }

    static testsupport::TempDir* folder;
    static bool written;
    static std::string writeError;

    testsupport::OptionsSnapshot savedOptions;
    testsupport::TempWorkDir workDir;
    World* world = nullptr;
    ImageModel* quad = nullptr;
    unsigned int tileProgram = 0;
};

testsupport::TempDir* GeneratedWorld::folder = nullptr;
bool GeneratedWorld::written = false;
std::string GeneratedWorld::writeError;

TEST_F(GeneratedWorld, LevelSectorsHaveDataAtTheirIndices)
{
    // The list has 1920 entries whether or not a sector has data.
    ASSERT_EQ(world->sectors.size(), 1920u);
    int withData = 0;
    for (size_t i = 0; i < world->sectors.size(); ++i) {
        Sector const& s = *world->sectors[i];
        ASSERT_EQ(static_cast<bool>(s.exists), inLevel(s)) << "index " << i;
        withData += s.exists;
    }
    // The two areas' sectors with data, less the deleted one, give 127.
    EXPECT_EQ(withData, 127);
    Sector const& gap = *world->sectors[missingIndex];
    LevelSector const g = gridIndexOf(gap);
    EXPECT_TRUE(g.areaX == missing.areaX && g.areaZ == missing.areaZ && g.sectorX == missing.sectorX
        && g.sectorZ == missing.sectorZ);
    EXPECT_FALSE(gap.exists);
    // A sector without data has an empty bank name, while a present one reports its own
    // bnkFileName.
    EXPECT_EQ(world->getSectorBnkFileName(missingIndex), "");
    EXPECT_EQ(world->getSectorBnkFileName(presentIndex), world->sectors[presentIndex]->bnkFileName);
    EXPECT_EQ(world->getSectorBnkFileName(presentIndex), testsupport::sectorBankPath(Options::path, present));
    // Its map tile is still found.
    glm::vec2 tileMiddle(gap.originX / 3 + 100, gap.originZ / 3 + 100);
    // A point 100 map units inside the missing sector's tile still resolves to index 231.
    EXPECT_EQ(world->getPlayerSector2dAtPos(tileMiddle), missingIndex);
}

// Every world point on a sector edge has one height, whichever sector's copy.
TEST_F(GeneratedWorld, SharedEdgeCopiesAreEqual)
{
    std::map<std::pair<int, int>, float> heightAt;
    int shared = 0;
    for (Sector* s : world->sectors) {
        if (!s->exists)
            continue;
        for (int r = 0; r <= Sector::lastSample; ++r) {
            for (int c = 0; c <= Sector::lastSample; ++c) {
                if (c != 0 && c != Sector::lastSample && r != 0 && r != Sector::lastSample)
                    continue;
                // Samples lie 3 world units apart, so column c of a sector is at originX + 3c;
                // corners and edges meet neighbouring sectors at the same integer point.
                std::pair<int, int> const point(static_cast<int>(s->originX) + 3 * c, static_cast<int>(s->originZ) + 3 * r);
                // Heights are stored row by row, samplesPerSide to a row.
                float const h = s->heightmap[r * Sector::samplesPerSide + c];
                // emplace fails when the point was already seen, and the stored value from the
                // first sector must then equal this copy.
                auto const known = heightAt.emplace(point, h);
                if (!known.second) {
                    ++shared;
                    ASSERT_EQ(known.first->second, h) << "at x " << point.first << ", z " << point.second;
                }
            }
        }
    }
    // Borders along x and z, the shifted rows and the border between the two areas.
    EXPECT_GT(shared, 100 * Sector::samplesPerSide);
}

TEST_F(GeneratedWorld, HeightsComeFromTheFirstSectorWithData)
{
    Sector const& p = *world->sectors[presentIndex];
    std::vector<float> const heights = testsupport::sectorHeightMap(present, seed);
    struct Case {
        char const* name;
        float dx; // from the sector's origin
        float dz;
        int column;
        int row;
    };
    // HeightAt returns a stored sample, chosen by dividing the offset by 3 and dropping the
    // fraction: 100.9 / 3 = 33.6 gives column 33, and 200.2 / 3 = 66.7 gives row 66. The far
    // corner, 768 = 256 * 3, is the last sample.
    Case const cases[] = {
        { "origin", 0, 0, 0, 0 },
        { "inside a cell", 100.9f, 200.2f, 33, 66 },
        { "far corner", 768, 768, 256, 256 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world->HeightAt(p.originX + c.dx, p.originZ + c.dz),
            heights[c.row * side + c.column]);
    }

    // The missing sector (index 231) answers nothing inside; on its border with
    // (3, 2, 7, 7) (index 1905), that sector answers although it comes later.
    Sector const& gap = *world->sectors[missingIndex];
    // 300 units in lies wholly inside the gap, and no sector answers there, so the result is 0.
    EXPECT_EQ(world->HeightAt(gap.originX + 300, gap.originZ + 300), 0.0f);
    LevelSector const west { 3, 2, 7, 7 };
    std::vector<float> const westHeights = testsupport::sectorHeightMap(west, seed);
    // z + 300 is row 100, and the gap's x origin is the west sector's last column, 256.
    EXPECT_EQ(world->HeightAt(gap.originX, gap.originZ + 300), westHeights[100 * side + 256]);
    EXPECT_NE(westHeights[100 * side + 256], 0.0f);
}

TEST_F(GeneratedWorld, MapTileStreamsItsDecodedTexture)
{
    Sector& s = *world->sectors[presentIndex];
    Camera2D camera = cameraOver(s);
    draw2d(camera);
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(world->loadedSectorCount, 1);
    ASSERT_NE(s.terrainTexture.second, 0u);

    // The texture is read back from GL to compare with pixels computed from the same height map.
    glBindTexture(GL_TEXTURE_2D, s.terrainTexture.second);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    ASSERT_EQ(width, textureSize);
    ASSERT_EQ(height, textureSize);
    std::vector<unsigned char> pixels(textureSize * textureSize * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // DXT1 keeps every pixel near the colour it was made from.
    std::vector<unsigned char> const expected
        = testsupport::terrainPixels(testsupport::sectorHeightMap(present, seed), textureSize);
    int farOff = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        farOff += std::abs(static_cast<int>(pixels[i]) - static_cast<int>(expected[i])) > 40;
    EXPECT_EQ(farOff, 0);

    // Out of view it unloads and gives its texture back.
    camera.setPosition(glm::vec2(-5000, -5000));
    // A new period is needed so that the draw with the moved camera has an unload turn.
    nextPeriod();
    draw2d(camera);
    EXPECT_FALSE(s.loaded);
    EXPECT_EQ(world->loadedSectorCount, 0);
    EXPECT_EQ(s.terrainTexture.second, 0u);
}

TEST_F(GeneratedWorld, LoadLimitCountsOnlySectorsWithData)
{
    // The missing sector still loads and uses the period's turn, yet loadedSectorCount stays 0.
    Camera2D camera = cameraOver(*world->sectors[missingIndex]);
    draw2d(camera);
    EXPECT_TRUE(world->sectors[missingIndex]->loaded);
    EXPECT_EQ(world->loadsThisPeriod, 1);
    EXPECT_EQ(world->loadedSectorCount, 0);

    struct Case {
        int counted;
        bool loads;
    };
    // At 127 counted sectors a load is allowed and takes the count to 128; at 128 it is refused.
    Case const cases[] = { { 127, true }, { 128, false } };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counted << " counted");
        Sector& s = *world->sectors[presentIndex];
        // Each case starts with the present sector unloaded and a new period, so only the count
        // decides.
        if (s.loaded)
            s.Unload();
        nextPeriod();
        // The count is set by hand to stand at the cap, without loading that many sectors.
        world->loadedSectorCount = c.counted;
        Camera2D over = cameraOver(s);
        draw2d(over);
        EXPECT_EQ(static_cast<bool>(s.loaded), c.loads);
        EXPECT_EQ(world->loadedSectorCount, c.counted + (c.loads ? 1 : 0));
    }
}

TEST_F(GeneratedWorld, EditModeLoadsTheFirstVisibleSectorWithItsMeshes)
{
    unsigned int const terrainProgram = buildTerrainProgram();
    Sector const& p = *world->sectors[presentIndex];
    // 384 is half of a sector's 768 units, so the eye is 900 above the present sector's centre.
    glm::vec3 const eye(p.originX + 384, 900, p.originZ + 384);
    Camera3D cam(eye, glm::vec3(0, 1, 0), -90.0f, -60.0f);
    Frustum frustum;
    glm::mat4 const projection = glm::perspective(45.0f, 2.0f, 0.1f, 4096.0f);
    frustum.set(projection * cam.GetViewMatrix());
    // The player zone must be updated before Draw, which loads only sectors inside it.
    world->UpdatePlayerZoneBB(Vector3(eye.x, eye.y, eye.z));
    glUseProgram(terrainProgram);
    world->Draw(frustum, cam.GetViewMatrix(), projection, terrainProgram, false);
    glUseProgram(0);
    glDeleteProgram(terrainProgram);

    // Scans the whole list so that a second loaded sector fails the test.
    int loaded = -1;
    for (size_t i = 0; i < world->sectors.size(); ++i) {
        Sector const& s = *world->sectors[i];
        if (s.loaded) {
            ASSERT_EQ(loaded, -1) << "a second load in one period";
            loaded = static_cast<int>(i);
        }
    }
    ASSERT_NE(loaded, -1);
    Sector const& s = *world->sectors[loaded];
    EXPECT_TRUE(s.exists);
    EXPECT_TRUE(frustum.IsBoxVisible(glm::vec3(s.box.min.x, s.box.min.y, s.box.min.z),
        glm::vec3(s.box.max.x, s.box.max.y, s.box.max.z)));
    // The loaded sector comes with its meshes built as four chunks, and it alone is counted.
    EXPECT_EQ(s.chunks.size(), 4u);
    EXPECT_EQ(world->loadedSectorCount, 1);
}

} // namespace
