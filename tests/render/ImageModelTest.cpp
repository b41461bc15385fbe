/*
 * Checks ImageModel, a 256-unit square with a 2D texture on it. Its constructor fills a vertex
 * buffer with four (x, y, u, v) vertices and an index buffer with two triangles, and leaves its
 * vertex array bound. Its destructor deletes the vertex array and both buffers. Draw puts a given
 * texture upright on the square at a given position, through a given program and view-projection.
 * The tests read GL state back through the meshtest helpers, so they reset the bindings they rely
 * on before checking them.
 */
#include "render/imageModel.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

#include "render/Shader.h"
#include "tests/render/MeshTestHelpers.h"
#include "tests/support/TempWorkDir.h"

using namespace meshtest;

namespace {

class ImageModelTest : public ::testing::Test {
protected:
    // ImageModel's constructor already issues GL calls, so a current context is fetched before
    // every test.
    void SetUp() override { testsupport::sharedGlContext(); }
};

} // namespace

TEST_F(ImageModelTest, ConstructorUploadsTheQuadAndLeavesItsVertexArrayBound)
{
    // Unbinding first means the check below can only pass if the constructor itself bound
    // quad.vao.
    glBindVertexArray(0);
    ImageModel quad;
    EXPECT_EQ(integerState(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(quad.vao));

    // Four vertices of four floats, position then texture coordinate, counter-clockwise from the
    // origin: 16 floats of 4 bytes give the 64 bytes checked next, and six 4-byte indices give 24.
    std::vector<float> const expectedVertices = {
        0, 0, 0, 0,
        256, 0, 1, 0,
        256, 256, 1, 1,
        0, 256, 0, 1,
    };
    EXPECT_EQ(bufferSize(quad.vbo), 64);
    EXPECT_EQ(readBuffer<float>(quad.vbo), expectedVertices);
    EXPECT_EQ(bufferSize(quad.ebo), 24);
    EXPECT_EQ(readBuffer<unsigned int>(quad.ebo), (std::vector<unsigned int> { 0, 1, 2, 2, 3, 0 }));

    // The element buffer binding is part of the vertex array's state, so this shows the index
    // buffer is attached to quad.vao, which is still bound.
    EXPECT_EQ(integerState(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(quad.ebo));
    struct Case {
        unsigned int location;
        size_t offset;
    };
    // Location 0 is the position at offset 0; location 1 is the texture coordinate, two floats (8
    // bytes) into each 16-byte vertex.
    for (Case const& c : { Case { 0, 0 }, Case { 1, 8 } }) {
        SCOPED_TRACE(c.location);
        AttributeLayout const layout = attributeLayout(c.location);
        EXPECT_EQ(layout.enabled, GL_TRUE);
        EXPECT_EQ(layout.components, 2);
        EXPECT_EQ(layout.type, GL_FLOAT);
        EXPECT_EQ(layout.normalized, GL_FALSE);
        EXPECT_EQ(layout.stride, 16);
        EXPECT_EQ(layout.offset, c.offset);
    }
    // Only the two attributes are enabled.
    EXPECT_EQ(attributeLayout(2).enabled, GL_FALSE);
    glBindVertexArray(0);
}

TEST_F(ImageModelTest, DestructorDeletesTheGlObjects)
{
    ImageModel* quad = new ImageModel;
    // The names are copied out because quad cannot be read once it is deleted.
    unsigned int const vao = quad->vao;
    unsigned int const vbo = quad->vbo;
    unsigned int const ebo = quad->ebo;
    ASSERT_TRUE(glIsVertexArray(vao));
    glBindVertexArray(0);
    delete quad;
    EXPECT_FALSE(glIsVertexArray(vao));
    EXPECT_FALSE(glIsBuffer(vbo));
    EXPECT_FALSE(glIsBuffer(ebo));
}

// The tile through the 2D texture program and a map-camera-like orthographic
// view-projection in which one map unit is one window pixel, with back-face culling on
// as in the map mode: texture row 0 must lie along the tile's lower edge. Another
// texture waits on another unit, and the program's sampler may have been pointed
// there before: the tile still shows the texture Draw was given.
TEST_F(ImageModelTest, DrawShowsTheTextureUprightOnTheTileAtItsPosition)
{
    // The shader paths below are relative, so the shader files are copied into the temporary
    // working directory first.
    testsupport::TempWorkDir workDir;
    workDir.copyShaders();
    unsigned int const program = LoadShader("shaders/2d_texture.vert", "shaders/2d_texture.frag");
    ASSERT_NE(program, 0u);
    GLint const sampler = glGetUniformLocation(program, "uTexture");
    ASSERT_NE(sampler, -1);
    unsigned int const texture = makeQuadrantTexture();
    int const otherUnit = 5;
    // The decoy is magenta, a colour no probe expects, so sampling the wrong unit fails the
    // probes.
    unsigned int const decoy = makeSolidTexture(magenta);
    glActiveTexture(GL_TEXTURE0 + otherUnit);
    glBindTexture(GL_TEXTURE_2D, decoy);
    ImageModel quad;
    // x from 0 to 1600 and y from 0 to 800 fill the view, origin at the lower left, so the tile
    // covers pixels position to position + 255 on each axis.
    glm::mat4 const viewProjection = glm::ortho(0.0f, 1600.0f, 0.0f, 800.0f, -1.0f, 1.0f);

    struct Case {
        glm::vec2 position;
        int samplerUnitBefore;
    };
    Case const cases[] = { { { 100, 200 }, 0 }, { { 1000, 37 }, otherUnit } };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "tile at " << c.position.x << ", " << c.position.y << ", sampler on unit "
                                        << c.samplerUnitBefore << " before");
        glDisable(GL_DEPTH_TEST);
        // With culling on, the tile only shows if its triangles wind counter-clockwise on screen,
        // as indices 0, 1, 2 over (0,0), (256,0), (256,256) do.
        glEnable(GL_CULL_FACE);
        clearToBlack();
        glUseProgram(program);
        // The sampler is pointed at unit 0 or 5 and the active unit is left at 5, so Draw passes
        // only if it sets both: in the second case a Draw that kept them would sample the magenta
        // decoy.
        glUniform1i(sampler, c.samplerUnitBefore);
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE0 + otherUnit);
        quad.Draw(viewProjection, c.position, program, texture);

        GLint samplerUnit = -1;
        glGetUniformiv(program, sampler, &samplerUnit);
        EXPECT_EQ(samplerUnit, 0);
        EXPECT_EQ(integerState(GL_CURRENT_PROGRAM), static_cast<GLint>(program));
        EXPECT_EQ(integerState(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
        EXPECT_EQ(integerState(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(quad.vao));

        int const x = static_cast<int>(c.position.x);
        int const y = static_cast<int>(c.position.y);
        struct Probe {
            int dx, dy;
            Rgba expected;
        };
        // Each texel covers 128 x 128 pixels: (64, 64) falls in texel row 0, column 0, which is
        // red, so the texture is not flipped. (1, 1) and (254, 254) test the corners, and the four
        // probes 2 pixels outside each edge must stay black.
        Probe const probes[] = {
            { 64, 64, red },
            { 192, 64, green },
            { 64, 192, blue },
            { 192, 192, yellow },
            { 1, 1, red },
            { 254, 254, yellow },
            { -2, 128, black },
            { 258, 128, black },
            { 128, -2, black },
            { 128, 258, black },
        };
        for (Probe const& p : probes) {
            SCOPED_TRACE(testing::Message() << "offset " << p.dx << ", " << p.dy);
            EXPECT_EQ(pixelAt(x + p.dx, y + p.dy), p.expected);
        }
    }

    // Culling and bindings are reset because the other tests share the context.
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    glUseProgram(0);
    glDeleteTextures(1, &decoy);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
}
