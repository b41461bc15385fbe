/*
 * Draws an instance read from an instance entry into a GL window and checks by pixel colour where
 * its object lands: at its stored transform times the model matrix, moved further on a second draw
 * because that product is kept, and nowhere for an instance whose object name matches no object.
 * Geometry, material and instance entries are built in memory, read by load3DG, load2DM and
 * load3DD, and the material is given a test texture before the prims are built.
 */
#include "gamedata/_3DDLoader.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "gamedata/_2DMLoader.h"
#include "gamedata/_3DGLoader.h"
#include "render/texturedModel.h"
#include "tests/render/MeshTestHelpers.h"
#include "tests/support/SceneEntryWriter.h"

using namespace testsupport;
using namespace meshtest;

TEST(InstanceDrawTest, DrawsItsObjectWhereItsTransformTimesTheModelMatrixPlacesIt)
{
    // Every GL call below, from making the texture to reading pixels back, needs this context.
    sharedGlContext();
    // A square 0.2 wide around the origin: 160 by 80 window pixels.
    PrimSpec square;
    square.positions = { { -0.1f, -0.1f, 0 }, { 0.1f, -0.1f, 0 }, { -0.1f, 0.1f, 0 }, { 0.1f, 0.1f, 0 } };
    square.uvSets = { std::vector<glm::vec2>(4, { 0.25f, 0.25f }) }; // the red quarter
    square.strip = { 0, 1, 2, 3 };
    GeometryEntrySpec geometry;
    geometry.objects = { { "square", { primChunk(square) }, {} } };
    MaterialEntrySpec paint;
    paint.materials = { { "paint", { { "COLOR", "red" } } } };
    InstanceEntrySpec placed;
    glm::mat4 const identity(1.0f);
    // The second instance names "circle", which no object has, so load3DD leaves it unlinked.
    placed.instances = {
        { "placed", glm::translate(identity, glm::vec3(0.5f, 0.25f, 0)), "square", { "paint" } },
        { "lost", identity, "circle", { "paint" } },
    };

    EntryFile geometryFile(writeGeometryEntry(geometry));
    EntryFile materialFile(writeMaterialEntry(paint));
    EntryFile instanceFile(writeInstanceEntry(placed));
    std::vector<Object*> objects = load3DG(geometryFile.file, geometryFile.entryOffset);
    std::vector<Material*> materials = load2DM(materialFile.file, materialFile.entryOffset);
    std::vector<Instance*> instances
        = load3DD(instanceFile.file, instanceFile.entryOffset, objects, materials);
    ASSERT_EQ(instances.size(), 2u);
    ASSERT_EQ(materials.size(), 1u);
    // Exactly one texture slot: the one the quadrant texture fills below.
    ASSERT_EQ(materials[0]->textureIds.size(), 1u);

    // Nothing gives materials textures; the test stands in for whoever would.
    unsigned int texture = makeQuadrantTexture();
    materials[0]->textureIds[0] = texture;
    objects[0]->BuildPrims();
    unsigned int const program = buildTerrainProgram();
    glUseProgram(program);
    // With depth test and culling off, the square is drawn whatever its depth and winding.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Projection and view stay identity in every draw, so this shift of -0.25 is in clip units.
    glm::mat4 const model = glm::translate(identity, glm::vec3(-0.25f, 0, 0));

    struct Step {
        char const* label;
        Instance* instance;
        int redX; // the square's centre column, or -1: nothing drawn
    };
    // Clip x 0.25, then 0: pixels 1000, then 800; the stored transform alone would
    // give 1200 and the model matrix alone 600. Row 500 is clip y 0.25.
    Step const steps[] = {
        { "first draw", instances[0], 1000 },
        { "second draw builds on the first", instances[0], 800 },
        { "unlinked instance", instances[1], -1 },
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.label);
        clearToBlack();
        step.instance->Draw(identity, identity, model, program);
        for (int x : { 600, 800, 1000, 1200 }) {
            SCOPED_TRACE(x);
            EXPECT_EQ(pixelAt(x, 500), x == step.redX ? red : black);
        }
        // The square is 80 pixels tall, so rows 45 above and below its centre row lie just outside
        // it: black there shows it was drawn no taller and on the right row.
        if (step.redX >= 0) {
            EXPECT_EQ(pixelAt(step.redX, 500 - 45), black);
            EXPECT_EQ(pixelAt(step.redX, 500 + 45), black);
        }
    }

    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteTextures(1, &texture);
    // Instances go first: they point at the objects and materials.
    deleteAll(instances);
    deleteAll(objects);
    deleteAll(materials);
}
