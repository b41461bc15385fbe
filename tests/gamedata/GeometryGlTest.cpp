#include "gamedata/_3DGLoader.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <vector>

#include "gamedata/Material.h"
#include "render/texturedModel.h"
#include "tests/render/MeshTestHelpers.h"
#include "tests/support/SceneEntryWriter.h"

using namespace testsupport;
using namespace meshtest;

namespace {

constexpr size_t floatsPerVertex = 15; // position, four UV sets, colour

class GeometryGlTest : public ::testing::Test {
protected:
    void SetUp() override { sharedGlContext(); }
};

std::vector<Object*> loadObjects(PrimSpec const& prim)
{
    GeometryEntrySpec spec;
    spec.objects = { { "o", { primChunk(prim) }, {} } };
    EntryFile file(writeGeometryEntry(spec));
    return load3DG(file.file, file.entryOffset);
}

// A square over the whole clip space, drawn with identity matrices.
PrimSpec screenQuad(size_t uvSets)
{
    PrimSpec prim;
    prim.positions = { { -1, -1, 0 }, { 1, -1, 0 }, { -1, 1, 0 }, { 1, 1, 0 } };
    prim.uvSets.assign(uvSets, { { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.5f, 0.5f } });
    prim.strip = { 0, 1, 2, 3 };
    return prim;
}

// The 16 floats of a matrix, column by column, as a failure message can show them.
std::vector<float> columnMajor(glm::mat4 const& m)
{
    float const* f = glm::value_ptr(m);
    return std::vector<float>(f, f + 16);
}

// The matrix the program holds in a mat4 uniform.
std::vector<float> uniformMatrix(unsigned int program, char const* name)
{
    std::vector<float> m(16, -99.0f);
    glGetUniformfv(program, glGetUniformLocation(program, name), m.data());
    return m;
}

} // namespace

TEST_F(GeometryGlTest, BuildPrimsUploadsEveryMeshWithItsOwnUvSet)
{
    PrimSpec prim;
    prim.positions = { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 }, { 10, 11, 12 } };
    prim.uvSets = {
        { { 0.1f, 0.2f }, { 0.3f, 0.4f }, { 0.5f, 0.6f }, { 0.7f, 0.8f } },
        { { 1.1f, 1.2f }, { 1.3f, 1.4f }, { 1.5f, 1.6f }, { 1.7f, 1.8f } },
    };
    prim.strip = { 0, 1, 2, 3 };
    std::vector<Object*> objects = loadObjects(prim);
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(objects[0]->prims.size(), 1u);
    objects[0]->BuildPrims();

    std::vector<TexturedModel*> const& meshes = objects[0]->prims[0]->models;
    ASSERT_EQ(meshes.size(), 2u);
    for (size_t k = 0; k < meshes.size(); ++k) {
        SCOPED_TRACE(k);
        TexturedModel const& mesh = *meshes[k];
        ASSERT_TRUE(mesh.built);
        std::vector<float> const vertices = readBuffer<float>(mesh.vbo);
        ASSERT_EQ(vertices.size(), 4 * floatsPerVertex);
        for (size_t v = 0; v < 4; ++v) {
            float const* record = &vertices[v * floatsPerVertex];
            EXPECT_EQ(glm::vec3(record[0], record[1], record[2]), prim.positions[v]);
            EXPECT_EQ(glm::vec2(record[3], record[4]), prim.uvSets[k][v]);
            for (size_t unused = 5; unused < 11; ++unused)
                EXPECT_EQ(record[unused], 0.0f);
            EXPECT_EQ(glm::vec4(record[11], record[12], record[13], record[14]), glm::vec4(1.0f));
        }
        EXPECT_EQ(readBuffer<unsigned short>(mesh.ebo),
            (std::vector<unsigned short> { 0, 1, 2, 2, 1, 3 }));
    }
    deleteAll(objects);
}

TEST_F(GeometryGlTest, PrimsThatCannotDrawStayUnbuilt)
{
    PrimSpec withoutUvs = screenQuad(2);
    withoutUvs.layout = 0;
    std::vector<Object*> planar = loadObjects(withoutUvs);
    std::vector<Object*> noSets = loadObjects(screenQuad(0));
    planar[0]->BuildPrims();
    noSets[0]->BuildPrims();

    ASSERT_EQ(planar[0]->prims[0]->models.size(), 2u);
    for (TexturedModel const* mesh : planar[0]->prims[0]->models)
        EXPECT_FALSE(mesh->built);
    EXPECT_TRUE(noSets[0]->prims[0]->models.empty());
    deleteAll(planar);
    deleteAll(noSets);
}

TEST_F(GeometryGlTest, ObjectDrawsWithTheFirstTextureOfEachPrimsMaterial)
{
    unsigned int const program = buildTerrainProgram();
    unsigned int const redTexture = makeSolidTexture(red);
    unsigned int const greenTexture = makeSolidTexture(green);
    struct Case {
        char const* label;
        bool hasMaterial;
        std::vector<unsigned int> textureIds;
        Rgba expected;
    };
    Case const cases[] = {
        { "no material", false, {}, black },
        { "material without textures", true, {}, black },
        { "first texture id 0", true, { 0, redTexture }, black },
        { "first of two textures", true, { redTexture, greenTexture }, red },
        { "the other first", true, { greenTexture, redTexture }, green },
    };
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(program);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        Material material(new unsigned char[8] {}, 0);
        material.textureIds = c.textureIds;
        std::vector<Object*> objects = loadObjects(screenQuad(2));
        objects[0]->prims[0]->material = c.hasMaterial ? &material : nullptr;
        objects[0]->BuildPrims();

        clearToBlack();
        glm::mat4 const identity(1.0f);
        objects[0]->Draw(identity, identity, identity, program);
        EXPECT_EQ(pixelAt(800, 400), c.expected);
        EXPECT_EQ(pixelAt(10, 790), c.expected);
        deleteAll(objects);
    }
    glUseProgram(0);
    glDeleteTextures(1, &redTexture);
    glDeleteTextures(1, &greenTexture);
    glDeleteProgram(program);
}

TEST_F(GeometryGlTest, PrimDrawsThroughAMovedCameraAndAPerspectiveProjection)
{
    unsigned int const program = buildTerrainProgram();
    unsigned int const redTexture = makeSolidTexture(red);
    Material material(new unsigned char[8] {}, 0);
    material.textureIds = { redTexture };

    // A square 0.4 wide around the origin, one UV set.
    PrimSpec square;
    square.positions = { { -0.2f, -0.2f, 0 }, { 0.2f, -0.2f, 0 }, { -0.2f, 0.2f, 0 }, { 0.2f, 0.2f, 0 } };
    square.uvSets = { std::vector<glm::vec2>(4, { 0.5f, 0.5f }) };
    square.strip = { 0, 1, 2, 3 };
    std::vector<Object*> objects = loadObjects(square);
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(objects[0]->prims.size(), 1u);
    Prim& prim = *objects[0]->prims[0];
    prim.material = &material;
    objects[0]->BuildPrims();

    // The terrain program places a vertex at projection x view x model x position.
    // The model moves the square 0.2 along x, the camera stands at
    // (-0.5, -0.25, 2) looking down -z, and the projection has a field of view of 90
    // degrees (1 / tan 45 = 1) and an aspect of 2. Eye x 0.5 to 0.9, y 0.05 to 0.45,
    // z -2 give clip x = eye x / 2, clip y = eye y and w = 2: normalised x 0.125 to
    // 0.225 and y 0.025 to 0.225, window pixels x 900 to 980 and y 410 to 490 (from
    // the bottom). With view and projection in the other order every w is 0 and the
    // square lands nowhere.
    glm::mat4 const identity(1.0f);
    glm::mat4 const model = glm::translate(identity, glm::vec3(0.2f, 0, 0));
    glm::mat4 const view = glm::translate(identity, glm::vec3(0.5f, 0.25f, -2.0f));
    glm::mat4 const projection = glm::perspective(glm::radians(90.0f), 2.0f, 0.5f, 10.0f);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(program);
    clearToBlack();
    prim.Draw(view, projection, model, program);

    EXPECT_EQ(uniformMatrix(program, "uModel"), columnMajor(model));
    EXPECT_EQ(uniformMatrix(program, "uView"), columnMajor(view));
    EXPECT_EQ(uniformMatrix(program, "uProjection"), columnMajor(projection));
    struct Case {
        int x, y;
        Rgba expected;
    };
    Case const cases[] = {
        { 940, 450, red },
        { 905, 415, red },
        { 975, 485, red },
        { 895, 450, black },
        { 985, 450, black },
        { 940, 405, black },
        { 940, 495, black },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.x << ", " << c.y);
        EXPECT_EQ(pixelAt(c.x, c.y), c.expected);
    }

    glUseProgram(0);
    deleteAll(objects);
    glDeleteTextures(1, &redTexture);
    glDeleteProgram(program);
}
