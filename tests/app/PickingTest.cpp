#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "app/Cameras.h"
#include "app/Picking.h"
#include "render/Shader.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/GlContext.h"
#include "world/World.h"

namespace {

using apptest::LevelFixture;

testsupport::SectorGridIndex const walled { 0, 2, 0, 0 }; // origin (0, 12288)
float const groundHeight = 50.0f;
float const wallHeight = 1000.0f;
float const wallX = 600.0f; // the wall takes the columns from x = 600 on
float const middleZ = 12288.0f + 384.0f;
// Five halvings of the step that crossed: 4 into a wall, the smallest step of 0.1
// where the ray comes down on ground and slows as it nears it.
float const wallBracket = 4.0f / 32;
float const groundBracket = 0.1f / 32;

// One sector of flat ground with a tall wall across it, and no data anywhere else.
class PickingTest : public LevelFixture {
protected:
    PickingTest()
    {
        writeSector(walled, [](int column, int) {
            return column * apptest::sampleSpacing >= wallX ? wallHeight : groundHeight;
        });
        world = std::make_unique<World>();
    }
    std::unique_ptr<World> world;
};

glm::vec3 const down45 = glm::normalize(glm::vec3(1.0f, -1.0f, 0.0f));
glm::vec3 const level(1.0f, 0.0f, 0.0f);
glm::vec3 const steep(0.25f, -std::sqrt(1.0f - 0.25f * 0.25f), 0.0f);

TEST_F(PickingTest, RayFindsTheTerrainWithinItsReach)
{
    struct Case {
        char const* name;
        glm::vec3 origin;
        glm::vec3 direction;
        int raycastSize;
        bool hits;
        float hitX; // the crossing's x along the ray; the hit lies at most `bracket` further
        float hitY;
        float bracket;
    };
    Case const cases[] = {
        { "down onto flat ground", { 100, 150, middleZ }, down45, 512, true, 200, groundHeight, groundBracket },
        { "camera below the terrain", { 100, 49.5f, middleZ }, down45, 512, false, 0, 0, 0 },
        { "level into the wall within the square", { 100, 150, middleZ }, level, 512, true, wallX, wallHeight,
            wallBracket },
        { "the wall on the square's border", { 100, 150, middleZ }, level, 500, true, wallX, wallHeight, wallBracket },
        { "a smaller reach stops short of the wall", { 100, 150, middleZ }, level, 400, false, 0, 0, 0 },
        { "level over flat ground leaves the square", { 100, 150, middleZ }, -level, 512, false, 0, 0, 0 },
        { "wall 1000 along the ray", { wallX - 1000, 150, middleZ }, level, 4096, true, wallX, wallHeight,
            wallBracket },
        // Far above the ground the march samples every 4 units, at 0, 4, ..., 1020,
        // and stops when t reaches 1024: the last sample meets a wall 1020 along the
        // ray, none meets one 1024 along it.
        { "wall 1020 along the ray, the last sample", { wallX - 1020, 150, middleZ }, level, 4096, true, wallX,
            wallHeight, wallBracket },
        { "wall 1024 along the ray, not sampled", { wallX - 1024, 150, middleZ }, level, 4096, false, 0, 0, 0 },
        // The same end within the default reach: steeply down, a quarter of each
        // unit along x, so 1024 along the ray is 256 along x. Still over 10 above the
        // ground at 1020, the ray keeps its steps of 4 and is under the wall's top
        // from there on.
        { "steep ray: wall 1020 along it, the last sample", { wallX - 255, 1100, middleZ }, steep, 512, true, wallX,
            wallHeight, wallBracket },
        { "steep ray: wall 1024 along it, not sampled", { wallX - 256, 1100, middleZ }, steep, 512, false, 0, 0,
            0 },
        { "wall beyond 1024 along the ray", { wallX - 1030, 150, middleZ }, level, 4096, false, 0, 0, 0 },
        { "upwards never meets the ground", { 100, 150, middleZ }, glm::normalize(glm::vec3(-1, 1, 0)), 512,
            false, 0, 0, 0 },
        { "no sector with data: the plane y = 0", { -1000, 100, middleZ }, down45, 512, true, -900, 0,
            groundBracket },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Options::raycastSize = c.raycastSize;
        glm::vec3 const untouched(-7.0f, -7.0f, -7.0f);
        glm::vec3 hit = untouched;
        bool const result = RaycastToTerrain(c.origin, c.direction, world.get(), hit);
        EXPECT_EQ(result, c.hits);
        if (result != c.hits)
            continue; // the other rows still report
        if (!c.hits) {
            EXPECT_EQ(hit, untouched);
            continue;
        }
        // On the surface, at or past the crossing by at most the final bracket.
        EXPECT_EQ(hit.y, c.hitY);
        EXPECT_EQ(hit.z, middleZ);
        float const along = (hit.x - c.origin.x) / c.direction.x;
        float const crossing = (c.hitX - c.origin.x) / c.direction.x;
        EXPECT_GE(along, crossing - 1e-3f);
        EXPECT_LE(along, crossing + c.bracket + 1e-3f);
    }
}

// Far from every sector the terrain is the plane y = 0. A ray from 100 above it,
// falling 1 in 6, meets it 600 out along each axis: inside a reach of 650, beyond
// one of 550, whichever way the ray runs.
TEST_F(PickingTest, ReachIsTheSameAlongEachAxis)
{
    glm::vec3 const origin(-5000.0f, 100.0f, 5000.0f);
    float const crossing = 600.0f;
    struct Case {
        char const* name;
        glm::vec3 heading;
    };
    Case const cases[] = {
        { "+x", { 1, 0, 0 } },
        { "-x", { -1, 0, 0 } },
        { "+z", { 0, 0, 1 } },
        { "-z", { 0, 0, -1 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        glm::vec3 const direction = glm::normalize(6.0f * c.heading + glm::vec3(0, -1, 0));
        glm::vec3 hit;
        Options::raycastSize = 550;
        EXPECT_FALSE(RaycastToTerrain(origin, direction, world.get(), hit));
        Options::raycastSize = 650;
        ASSERT_TRUE(RaycastToTerrain(origin, direction, world.get(), hit));
        EXPECT_EQ(hit.y, 0.0f);
        float const out = glm::dot(hit - origin, c.heading);
        EXPECT_GE(out, crossing - 1e-2f);
        EXPECT_LE(out, crossing + groundBracket + 1e-2f);
        glm::vec3 const across(c.heading.z, 0, c.heading.x);
        EXPECT_EQ(glm::dot(hit - origin, across), 0.0f) << "on the ray's own line";
    }
}

// Bisected between 4 units behind the camera and the camera itself.
TEST_F(PickingTest, CameraAtTerrainHeightHitsRightUnderItself)
{
    glm::vec3 hit;
    ASSERT_TRUE(RaycastToTerrain(glm::vec3(100, groundHeight, middleZ), down45, world.get(), hit));
    EXPECT_EQ(hit, glm::vec3(100, groundHeight, middleZ));
}

// A sloping sector, so that every ring point's height is its own.
class RingTest : public LevelFixture {
protected:
    RingTest()
    {
        writeSector(walled, [](int column, int row) { return 0.25f * column + 0.5f * row; });
        world = std::make_unique<World>();
    }
    std::unique_ptr<World> world;
    glm::vec3 const centre { 384.0f, 0.0f, middleZ };
};

TEST_F(RingTest, RingHasSixtyFivePointsJustAboveTheTerrainStoppingShortOfClosing)
{
    std::vector<float> points(7, 1.0f); // replaced, not appended to
    for (float radius : { 64.0f, 16.0f }) { // 16 last: the checks below read its ring
        SCOPED_TRACE(radius);
        GenerateCircleMesh(points, radius, centre, world.get());
        ASSERT_EQ(points.size(), 195u);
        for (int i = 0; i < 65; ++i) {
            SCOPED_TRACE(i);
            float const x = points[3 * i];
            float const y = points[3 * i + 1];
            float const z = points[3 * i + 2];
            EXPECT_NEAR(std::hypot(x - centre.x, z - centre.z), radius, 1e-3f);
            EXPECT_EQ(y, world->HeightAt(x, z) + 0.5f);
            // The angle in double, taken to float; float cosine and sine. At radius
            // 64 an angle worked out in float lands elsewhere for some points.
            float const angle = static_cast<float>(6.28 * i / 64);
            EXPECT_EQ(x, centre.x + std::cos(angle) * radius);
            EXPECT_EQ(z, centre.z + std::sin(angle) * radius);
        }
    }
    // The last point lies 6.28 radians round: 0.0032 short of the first.
    float const lastAngle = std::atan2(points[194] - centre.z, points[192] - centre.x);
    EXPECT_NEAR(lastAngle, 6.28 - 2 * M_PI, 2e-4);
    EXPECT_NE(points[192], points[0]);

    // The centre's height is not read.
    std::vector<float> lifted;
    GenerateCircleMesh(lifted, 16.0f, centre + glm::vec3(0, 999, 0), world.get());
    EXPECT_EQ(lifted, points);
}

TEST_F(RingTest, UpdateUploadsTheRingAsAttributeZero)
{
    testsupport::sharedGlContext();
    unsigned int vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    for (float radius : { 16.0f, 64.0f }) {
        SCOPED_TRACE(radius);
        UpdateCircleMeshes(vao, vbo, radius, centre, world.get());
        std::vector<float> expected;
        GenerateCircleMesh(expected, radius, centre, world.get());

        glBindBuffer(GL_COPY_READ_BUFFER, vbo);
        GLint size = 0, usage = 0;
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_USAGE, &usage);
        ASSERT_EQ(size, 780);
        EXPECT_EQ(usage, GL_DYNAMIC_DRAW);
        std::vector<float> uploaded(195);
        glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size, uploaded.data());
        EXPECT_EQ(uploaded, expected);

        GLint enabled = 0, components = 0, stride = 0, source = 0;
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &components);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &source);
        EXPECT_EQ(enabled, GL_TRUE);
        EXPECT_EQ(components, 3);
        EXPECT_EQ(stride, 12);
        EXPECT_EQ(source, static_cast<GLint>(vbo));
    }
    glBindVertexArray(0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
}

TEST_F(RingTest, DrawnRingIsBlueWhereItsPointsProject)
{
    testsupport::sharedGlContext();
    unsigned int const program = LoadShader("shaders/circle_shader.vert", "shaders/circle_shader.frag");
    ASSERT_NE(program, 0u);
    unsigned int vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    float const radius = 64.0f;
    UpdateCircleMeshes(vao, vbo, radius, centre, world.get());

    // Looking straight down on the ring from 150 above the centre.
    float const groundAtCentre = world->HeightAt(centre.x, centre.z);
    glm::vec3 const eye = glm::vec3(centre.x, groundAtCentre + 150.0f, centre.z);
    glm::mat4 const view = glm::lookAt(eye, glm::vec3(centre.x, groundAtCentre, centre.z), glm::vec3(0, 0, -1));
    glm::mat4 const projection = PerspectiveProjection();
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawCircle(program, vao, view, projection);
    std::vector<unsigned char> const pixels = testsupport::readPixels(0, 0, 1600, 800);
    auto isBlue = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= 1600 || y >= 800)
            return false;
        unsigned char const* p = &pixels[(static_cast<size_t>(y) * 1600 + x) * 4];
        return p[0] == 0 && p[1] == 0 && p[2] == 255;
    };

    std::vector<float> points;
    GenerateCircleMesh(points, radius, centre, world.get());
    for (int i = 0; i < 65; ++i) {
        SCOPED_TRACE(i);
        glm::vec4 const clip = projection * view * glm::vec4(points[3 * i], points[3 * i + 1], points[3 * i + 2], 1);
        int const x = static_cast<int>(std::floor((clip.x / clip.w + 1) * 0.5f * 1600));
        int const y = static_cast<int>(std::floor((clip.y / clip.w + 1) * 0.5f * 800));
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                near = near || isBlue(x + dx, y + dy);
        EXPECT_TRUE(near) << "no blue pixel at (" << x << ", " << y << ")";
    }
    // Only the line is drawn: the centre stays clear and nothing but blue is lit.
    EXPECT_FALSE(isBlue(800, 400));
    size_t lit = 0, blue = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1600; ++x) {
            unsigned char const* p = &pixels[(static_cast<size_t>(y) * 1600 + x) * 4];
            if (p[0] || p[1] || p[2]) {
                ++lit;
                blue += isBlue(x, y);
            }
        }
    EXPECT_GT(lit, 0u);
    EXPECT_EQ(lit, blue);

    glBindVertexArray(0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

} // namespace
