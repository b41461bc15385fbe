/*
 * Exercises TexturedModel against a live GL context. vert, uv and triangle or indice append to CPU
 * arrays. build interleaves these into one vertex buffer of 15 floats per vertex (position, four
 * UV sets, colour), uploads 16-bit indices, records both in a vertex array and empties the arrays.
 * The tests check that build refuses meshes lacking positions, UV set 0 or indices, that a second
 * build changes nothing, and that deleteModel and the destructor free only what a build made. The
 * last tests compile the terrain program and render a quad whose pixels are read back.
 */
#include "render/texturedModel.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstring>
#include <vector>

#include "tests/render/MeshTestHelpers.h"

using namespace meshtest;

namespace {

class TexturedModelTest : public ::testing::Test {
protected:
    // Each test needs only a current GL context.
    void SetUp() override { testsupport::sharedGlContext(); }
};

// A triangle whose four UV sets have 2, 3, 1 and 5 entries for its 3 vertices.
void fillUnevenTriangle(TexturedModel& mesh)
{
    mesh.vert(1, 2, 3);
    mesh.vert(4, 5, 6);
    mesh.vert(7, 8, 9);
    // Set 1 covers every vertex, sets 0 and 2 fall short and set 3 has two extra entries; values
    // encode set and index, so set 1 entry 2 is (22, -22).
    size_t const setLengths[] = { 2, 3, 1, 5 };
    for (int set = 0; set < 4; ++set)
        for (size_t i = 0; i < setLengths[set]; ++i)
            mesh.uv(set, 10.0f * (set + 1) + i, -10.0f * (set + 1) - i);
    mesh.triangle(0, 1, 2);
    // The two triangles reuse the vertices in both orders, giving indices 0, 1, 2, 2, 1, 0.
    mesh.triangle(2, 1, 0);
}

void fillQuad(TexturedModel& mesh)
{
    // Corners run counter-clockwise, and UV set 0 equals the position.
    float const corners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    for (auto const& c : corners) {
        mesh.vert(c[0], c[1], 0);
        mesh.uv(0, c[0], c[1]);
    }
    mesh.triangle(0, 1, 2);
    mesh.triangle(2, 3, 0);
}

bool allArraysEmpty(TexturedModel const& mesh)
{
    // After a successful build every CPU array is expected to be empty.
    return mesh.positions.empty() && mesh.uv0.empty() && mesh.uv1.empty() && mesh.uv2.empty()
        && mesh.uv3.empty() && mesh.indices.empty();
}

} // namespace

TEST(TexturedModelAppend, UvGoesToItsSetAndOtherSetNumbersAreIgnored)
{
    // Set numbers outside 0 to 3 append to no array.
    struct Case {
        int set;
        size_t expected[4];
    };
    Case const cases[] = {
        { 0, { 1, 0, 0, 0 } },
        { 1, { 0, 1, 0, 0 } },
        { 2, { 0, 0, 1, 0 } },
        { 3, { 0, 0, 0, 1 } },
        { 4, { 0, 0, 0, 0 } },
        { -1, { 0, 0, 0, 0 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.set);
        TexturedModel mesh;
        mesh.uv(c.set, 0.25f, 0.75f);
        std::vector<glm::vec2> const* sets[] = { &mesh.uv0, &mesh.uv1, &mesh.uv2, &mesh.uv3 };
        for (int s = 0; s < 4; ++s) {
            ASSERT_EQ(sets[s]->size(), c.expected[s]) << "set " << s;
            if (c.expected[s] == 1) {
                EXPECT_EQ((*sets[s])[0], glm::vec2(0.25f, 0.75f));
            }
        }
    }
}

TEST(TexturedModelAppend, TriangleAppendsInOrderLikeThreeIndices)
{
    TexturedModel byTriangle;
    byTriangle.triangle(5, 6, 7);
    TexturedModel byIndice;
    byIndice.indice(5);
    byIndice.indice(6);
    byIndice.indice(7);
    std::vector<unsigned short> const expected = { 5, 6, 7 };
    EXPECT_EQ(byTriangle.indices, expected);
    EXPECT_EQ(byIndice.indices, expected);
}

TEST_F(TexturedModelTest, BuildUploadsInterleavedVerticesAndSixteenBitIndices)
{
    TexturedModel mesh;
    fillUnevenTriangle(mesh);
    mesh.build();

    ASSERT_TRUE(mesh.built);
    EXPECT_EQ(mesh.vertexCount, 3u);
    EXPECT_EQ(mesh.indexCount, 6u);
    // The last four floats of every row hold this default white colour.
    EXPECT_EQ(mesh.color, glm::vec4(1, 1, 1, 1));
    EXPECT_TRUE(allArraysEmpty(mesh));

    // position, UV sets 0 to 3 (missing entries as 0, 0; the surplus of set 3 dropped), colour.
    std::vector<float> const expectedVertices = {
        1, 2, 3, 10, -10, 20, -20, 30, -30, 40, -40, 1, 1, 1, 1,
        4, 5, 6, 11, -11, 21, -21, 0, 0, 41, -41, 1, 1, 1, 1,
        7, 8, 9, 0, 0, 22, -22, 0, 0, 42, -42, 1, 1, 1, 1,
    };
    // A vertex is 15 floats, 60 bytes: 3 position, 4 × 2 UV and 4 colour, so 3 vertices take 180
    // bytes.
    EXPECT_EQ(bufferSize(mesh.vbo), 60 * 3);
    EXPECT_EQ(readBuffer<float>(mesh.vbo), expectedVertices);
    // Indices are unsigned short, 2 bytes each, so 6 take 12.
    EXPECT_EQ(bufferSize(mesh.ebo), 2 * 6);
    EXPECT_EQ(readBuffer<unsigned short>(mesh.ebo), (std::vector<unsigned short> { 0, 1, 2, 2, 1, 0 }));
}

TEST_F(TexturedModelTest, VertexArrayRecordsTheAttributesAndTheIndexBuffer)
{
    TexturedModel mesh;
    fillQuad(mesh);
    mesh.build();
    ASSERT_TRUE(mesh.built);
    // build leaves no vertex array bound, but its vertex buffer is still bound to GL_ARRAY_BUFFER.
    EXPECT_EQ(integerState(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(integerState(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(mesh.vbo));

    glBindVertexArray(mesh.vao);
    // The element buffer binding belongs to vertex array state, so it is read with the VAO bound.
    EXPECT_EQ(integerState(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(mesh.ebo));
    struct Case {
        unsigned int location;
        GLint components;
        size_t offset;
    };
    // Offsets follow the 60-byte row: position at 0, the UV sets at 12, 20, 28 and 36 (8 bytes
    // each), colour at 44.
    Case const cases[] = { { 0, 3, 0 }, { 1, 2, 12 }, { 2, 2, 20 }, { 3, 2, 28 }, { 4, 2, 36 }, { 5, 4, 44 } };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.location);
        AttributeLayout const layout = attributeLayout(c.location);
        GLint buffer = 0;
        glGetVertexAttribiv(c.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        EXPECT_EQ(layout.enabled, GL_TRUE);
        EXPECT_EQ(layout.components, c.components);
        EXPECT_EQ(layout.type, GL_FLOAT);
        EXPECT_EQ(layout.normalized, GL_FALSE);
        EXPECT_EQ(layout.stride, 60);
        EXPECT_EQ(layout.offset, c.offset);
        EXPECT_EQ(buffer, static_cast<GLint>(mesh.vbo));
    }
    EXPECT_EQ(attributeLayout(6).enabled, GL_FALSE);
    glBindVertexArray(0);
}

TEST_F(TexturedModelTest, BuildRefusesAMeshWithoutPositionsUvSetZeroOrIndices)
{
    struct Case {
        char const* name;
        bool positions;
        bool uv0;
        bool indices;
    };
    Case const cases[] = {
        { "no positions", false, true, true },
        { "no UV set 0 (other sets present)", true, false, true },
        { "no indices", true, true, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TexturedModel mesh;
        if (c.positions)
            mesh.vert(1, 2, 3);
        if (c.uv0)
            mesh.uv(0, 0.5f, 0.5f);
        // Set 1 is always present, to show other UV sets do not stand in for set 0.
        mesh.uv(1, 0.5f, 0.5f);
        if (c.indices)
            mesh.triangle(0, 0, 0);
        mesh.build();
        EXPECT_FALSE(mesh.built);
        // A refused build creates no GL objects and keeps the CPU arrays as they were.
        EXPECT_EQ(mesh.vao, 0u);
        EXPECT_EQ(mesh.vbo, 0u);
        EXPECT_EQ(mesh.ebo, 0u);
        EXPECT_EQ(mesh.positions.size(), c.positions ? 1u : 0u);
        EXPECT_EQ(mesh.uv0.size(), c.uv0 ? 1u : 0u);
        EXPECT_EQ(mesh.uv1.size(), 1u);
        EXPECT_EQ(mesh.indices.size(), c.indices ? 3u : 0u);
    }
}

TEST_F(TexturedModelTest, SecondBuildChangesNothingEvenAfterNewVertices)
{
    TexturedModel mesh;
    fillQuad(mesh);
    mesh.build();
    unsigned int const vao = mesh.vao;
    unsigned int const vbo = mesh.vbo;
    unsigned int const ebo = mesh.ebo;

    // Appended after the first build; the second build keeps the old buffers and counts, so these
    // stay on the CPU side.
    mesh.vert(5, 5, 5);
    mesh.uv(0, 1, 1);
    mesh.triangle(4, 4, 4);
    mesh.build();

    EXPECT_EQ(mesh.vao, vao);
    EXPECT_EQ(mesh.vbo, vbo);
    EXPECT_EQ(mesh.ebo, ebo);
    EXPECT_EQ(mesh.vertexCount, 4u);
    EXPECT_EQ(mesh.indexCount, 6u);
    EXPECT_EQ(bufferSize(mesh.vbo), 60 * 4);
    EXPECT_EQ(bufferSize(mesh.ebo), 2 * 6);
    // The first build emptied the arrays, so only the new vertex and triangle remain.
    EXPECT_EQ(mesh.positions.size(), 1u);
    EXPECT_EQ(mesh.indices.size(), 3u);
}

TEST_F(TexturedModelTest, DeleteModelDeletesOnlyWhatABuildMade)
{
    unsigned int foreign[2] = { 0, 0 };
    glGenBuffers(2, foreign);
    // Names from glGenBuffers become buffer objects only when first bound; without this,
    // glIsBuffer would report false and the checks below would prove nothing.
    glBindBuffer(GL_ARRAY_BUFFER, foreign[0]);
    glBindBuffer(GL_ARRAY_BUFFER, foreign[1]);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Never built: ids that happen to name live objects are left alone.
    TexturedModel unbuilt;
    unbuilt.vbo = foreign[0];
    unbuilt.deleteModel();
    EXPECT_TRUE(glIsBuffer(foreign[0]));
    // Cleared so the foreign buffer is left to glDeleteBuffers below.
    unbuilt.vbo = 0;

    TexturedModel mesh;
    fillQuad(mesh);
    mesh.build();
    unsigned int const vao = mesh.vao;
    unsigned int const vbo = mesh.vbo;
    unsigned int const ebo = mesh.ebo;
    mesh.deleteModel();
    EXPECT_FALSE(mesh.built);
    EXPECT_FALSE(glIsVertexArray(vao));
    EXPECT_FALSE(glIsBuffer(vbo));
    EXPECT_FALSE(glIsBuffer(ebo));

    // GL may hand the freed names out again; a second delete must not free them.
    mesh.vbo = foreign[1];
    mesh.deleteModel();
    EXPECT_TRUE(glIsBuffer(foreign[1]));
    mesh.vbo = 0;
    glDeleteBuffers(2, foreign);
}

TEST_F(TexturedModelTest, DestructorDeletesTheGlObjects)
{
    // Heap allocation lets the destruction happen between the checks.
    TexturedModel* mesh = new TexturedModel;
    fillQuad(*mesh);
    mesh->build();
    unsigned int const vao = mesh->vao;
    unsigned int const vbo = mesh->vbo;
    unsigned int const ebo = mesh->ebo;
    ASSERT_TRUE(glIsVertexArray(vao));
    delete mesh;
    EXPECT_FALSE(glIsVertexArray(vao));
    EXPECT_FALSE(glIsBuffer(vbo));
    EXPECT_FALSE(glIsBuffer(ebo));
}

TEST_F(TexturedModelTest, DrawOfAnUnbuiltMeshTouchesNoState)
{
    unsigned int otherVao = 0;
    glGenVertexArrays(1, &otherVao);
    glBindVertexArray(otherVao);
    glActiveTexture(GL_TEXTURE3);

    TexturedModel mesh;
    mesh.vert(0, 0, 0);
    mesh.triangle(0, 0, 0);
    // There is no UV set 0, so this build is refused and the mesh stays unbuilt.
    mesh.build();
    glm::mat4 const identity(1.0f);
    // Drawn with texture 0 and program 0; the checks expect the other VAO and unit 3 still current
    // and no GL error.
    mesh.draw(identity, identity, identity, 0, 0);

    EXPECT_EQ(integerState(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(otherVao));
    EXPECT_EQ(integerState(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &otherVao);
}

TEST(TerrainProgramSources, AreTheBuiltInTextsStartingWithALineFeed)
{
    // The exact lengths and the leading line feed pin the built-in texts, and no carriage return
    // may appear.
    EXPECT_EQ(std::strlen(vertexShaderSource), 451u);
    EXPECT_EQ(std::strlen(fragmentShaderSource), 196u);
    EXPECT_EQ(vertexShaderSource[0], '\n');
    EXPECT_EQ(fragmentShaderSource[0], '\n');
    EXPECT_EQ(std::strchr(vertexShaderSource, '\r'), nullptr);
    EXPECT_EQ(std::strchr(fragmentShaderSource, '\r'), nullptr);
}

TEST_F(TexturedModelTest, TerrainProgramLinksWithTheUniformsDrawSets)
{
    unsigned int const program = buildTerrainProgram();
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    for (char const* name : { "uModel", "uView", "uProjection", "uColor", "uTexture0" }) {
        SCOPED_TRACE(name);
        EXPECT_NE(glGetUniformLocation(program, name), -1);
    }
    // Attribute locations must match the vertex array layout: position 0, UV set 0 at 1, colour at
    // 5.
    EXPECT_EQ(glGetAttribLocation(program, "aPos"), 0);
    EXPECT_EQ(glGetAttribLocation(program, "aUV0"), 1);
    EXPECT_EQ(glGetAttribLocation(program, "aColor"), 5);
    glDeleteProgram(program);
}

// Another texture waits on another unit, and the program's sampler has been
// pointed there before: the mesh still shows the texture draw was given.
TEST_F(TexturedModelTest, DrawShowsTheTextureThroughModelViewAndProjection)
{
    unsigned int const program = buildTerrainProgram();
    unsigned int const texture = makeQuadrantTexture();
    GLint const sampler = glGetUniformLocation(program, "uTexture0");
    ASSERT_NE(sampler, -1);
    int const otherUnit = 2;
    // If draw sampled the unit the program was left pointing at, this decoy would show instead of
    // the quadrants.
    unsigned int const decoy = makeSolidTexture(magenta);
    glActiveTexture(GL_TEXTURE0 + otherUnit);
    glBindTexture(GL_TEXTURE_2D, decoy);
    TexturedModel mesh;
    fillQuad(mesh);
    mesh.build();

    // These do not commute, so any other order of the three matrices lands elsewhere:
    // the unit quad goes to x 0 to 0.5, y -0.25 to 0.25 in clip space,
    // which is window pixels x 800 to 1200, y 300 to 500.
    glm::mat4 const model = glm::translate(glm::mat4(1.0f), glm::vec3(-0.5f, -0.5f, 0.0f));
    glm::mat4 const view = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 1.0f));
    glm::mat4 const projection = glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, 0.0f, 0.0f));

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    clearToBlack();
    glUseProgram(program);
    glUniform1i(sampler, otherUnit);
    // draw takes view, projection, then model. Traced: corner (0, 0) goes to (-0.5, -0.5), then
    // (-0.25, -0.25), then (0, -0.25); corner (1, 1) ends at (0.5, 0.25).
    mesh.draw(view, projection, model, texture, program);

    GLint samplerUnit = -1;
    glGetUniformiv(program, sampler, &samplerUnit);
    // draw resets the sampler to unit 0, overriding the unit 2 set just before.
    EXPECT_EQ(samplerUnit, 0);
    // draw leaves no vertex array bound, unit 0 active and the mesh's texture bound there.
    EXPECT_EQ(integerState(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(integerState(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));

    struct Case {
        int x, y;
        Rgba expected;
    };
    // The centre of each quadrant of the 400 by 200 pixel quad must show that quadrant's colour,
    // and a point 10 pixels outside each edge the cleared black.
    Case const cases[] = {
        { 900, 350, red },
        { 1100, 350, green },
        { 900, 450, blue },
        { 1100, 450, yellow },
        { 790, 400, black },
        { 1210, 400, black },
        { 1000, 290, black },
        { 1000, 510, black },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.x << ", " << c.y);
        EXPECT_EQ(pixelAt(c.x, c.y), c.expected);
    }

    // Unbinds the decoy from unit 2 and makes unit 0 active again before the objects are deleted.
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0 + otherUnit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &decoy);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
}
