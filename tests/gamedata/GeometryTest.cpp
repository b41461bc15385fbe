/*
 * Checks how load3DG turns a written geometry entry into Objects: one per directory record, in
 * order, each with one Prim per PRIM sub-chunk found by the chunk walk. Each Prim has one
 * TexturedModel mesh per UV set, holding the positions, that set's pairs in uv0, and the strip
 * turned into triangles. Entries are written with the scene entry writer and read back through an
 * EntryFile, and trianglesOf regroups a mesh's flat index list for comparison. No GL work happens
 * here, so every mesh stays unbuilt.
 */
#include "gamedata/_3DGLoader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "render/texturedModel.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/SceneEntryWriter.h"

using namespace testsupport;

namespace {

using Triangle = std::array<unsigned short, 3>;

std::vector<Object*> loadObjects(std::string const& entry)
{
    EntryFile file(entry);
    return load3DG(file.file, file.entryOffset);
}

// Geometry entry holding exactly the given objects, in the given order.
std::string entryOf(std::vector<ObjectSpec> const& objects)
{
    GeometryEntrySpec spec;
    spec.objects = objects;
    return writeGeometryEntry(spec);
}

// As the strip 0, 1, 2, 3 this unit square gives triangles (0, 1, 2) and (2, 1, 3).
std::vector<glm::vec3> const square = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } };

// Prim with the given positions and strip and a single UV set holding one pair, so the read prim
// has one mesh.
PrimSpec primOf(std::vector<glm::vec3> const& positions, std::vector<uint16_t> const& strip)
{
    PrimSpec prim;
    prim.positions = positions;
    prim.uvSets = { { { 0.5f, 0.25f } } };
    prim.strip = strip;
    return prim;
}

// Groups the flat index list in threes; a list whose length is not a multiple of three loses its
// tail here and fails the check after.
std::vector<Triangle> trianglesOf(TexturedModel const& mesh)
{
    std::vector<Triangle> triangles;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        triangles.push_back({ mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2] });
    EXPECT_EQ(mesh.indices.size() % 3, 0u);
    return triangles;
}

} // namespace

TEST(GeometryEntryTest, ObjectsAndPrimsComeInDirectoryAndChunkOrder)
{
    PrimSpec first = primOf(square, { 0, 1, 2, 3 });
    PrimSpec second = primOf({ square[0], square[1], square[2] }, { 0, 1, 2 });
    // Two objects share the name "rock" and one has no PRIM chunk: both duplicates and the empty
    // object are expected back in directory order, and the BBOX between the PRIM chunks is stepped
    // over.
    std::string const entry = entryOf({
        { "rock", { primChunk(first), otherChunk("BBOX", 32), primChunk(second) }, {} },
        { "empty", { otherChunk("BBOX", 32) }, {} },
        { "rock", { primChunk(second) }, {} },
    });
    EntryFile file(entry);
    std::vector<Object*> objects = load3DG(file.file, file.entryOffset);

    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(nameBytes(objects[0]->name), storedName("rock"));
    EXPECT_EQ(nameBytes(objects[1]->name), storedName("empty"));
    EXPECT_EQ(nameBytes(objects[2]->name), storedName("rock"));
    // The object offset is absolute; the records follow the directory of three.
    EXPECT_EQ(objects[0]->offset, int32_t(file.entryOffset + 16 + 16 + 16 + 3 * 16));
    EXPECT_LT(objects[0]->offset, objects[1]->offset);

    ASSERT_EQ(objects[0]->prims.size(), 2u);
    EXPECT_TRUE(objects[1]->prims.empty());
    ASSERT_EQ(objects[2]->prims.size(), 1u);
    Prim const& prim = *objects[0]->prims[0];
    EXPECT_EQ(prim.vertexCount, 4u);
    EXPECT_EQ(prim.indexCount, 4u);
    // Loading links no material, so prims start with none.
    EXPECT_EQ(prim.material, nullptr);
    EXPECT_EQ(objects[0]->prims[1]->vertexCount, 3u);
    EXPECT_EQ(objects[0]->prims[1]->indexCount, 3u);
    // Each prim keeps its own vertex and index offsets, so the first object's two prims do not
    // read the same data.
    EXPECT_NE(prim.vbOffset, objects[0]->prims[1]->vbOffset);
    EXPECT_NE(prim.ibOffset, objects[0]->prims[1]->ibOffset);
    ASSERT_EQ(prim.models.size(), 1u);
    EXPECT_EQ(prim.models[0]->positions, square);
    EXPECT_EQ(trianglesOf(*prim.models[0]), (std::vector<Triangle> { { 0, 1, 2 }, { 2, 1, 3 } }));
    // Reading only fills the mesh arrays; building happens in BuildPrims, which is not called
    // here.
    EXPECT_FALSE(prim.models[0]->built);
    deleteAll(objects);
}

TEST(GeometryEntryTest, VertexLayoutsGiveOneMeshPerUvSet)
{
    std::vector<glm::vec3> const positions = { { 1, 2, 3 }, { -4, 5.5f, 6 }, { 7, 8, -9.25f } };
    std::vector<std::vector<glm::vec2>> const twoSets = {
        { { 0.1f, 0.2f }, { 0.3f, 0.4f }, { 0.5f, 0.6f } },
        { { 1.1f, 1.2f }, { 1.3f, 1.4f }, { 1.5f, 1.6f } },
    };
    std::vector<std::vector<glm::vec2>> const oneSet = { twoSets[1] };
    // The most a one-byte count can hold, each set with pairs of its own.
    std::vector<std::vector<glm::vec2>> mostSets(255);
    for (size_t k = 0; k < mostSets.size(); ++k)
        for (size_t v = 0; v < positions.size(); ++v)
            mostSets[k].push_back({ float(k), float(v) + 0.5f });
    // Layouts 16 and 1 carry pairs to the meshes; with layout 1 the flags at bytes 2, 4, 10 and 12
    // shape each vertex record, and only the value 1 counts as set. Without flags a record is 8
    // bytes per set, so 255 sets make 2040.
    struct Case {
        char const* label;
        unsigned layout;
        std::vector<std::vector<glm::vec2>> uvSets;
        unsigned flag2, flag4, flag10, flag12;
        bool meshesGetUvs;
    };
    // Every case expects one mesh per UV set even where no pairs reach it: layouts 0 and 17 still
    // give meshes with positions and triangles but an empty uv0.
    Case const cases[] = {
        { "interleaved, two sets", 16, twoSets, 0, 0, 0, 0, true },
        { "interleaved ignores the flags", 16, oneSet, 1, 1, 1, 1, true },
        { "planar, pair between the flags of bytes 2 and 12", 1, oneSet, 1, 0, 0, 1, true },
        { "planar, two sets, every flag", 1, twoSets, 1, 1, 1, 1, true },
        { "planar, flags of bytes 4 and 10", 1, twoSets, 0, 1, 1, 0, true },
        // Records of the pairs alone: 8, 16 and 2040 bytes a vertex.
        { "planar, one set, no flags", 1, oneSet, 0, 0, 0, 0, true },
        { "planar, two sets, no flags", 1, twoSets, 0, 0, 0, 0, true },
        { "planar, 255 sets, no flags", 1, mostSets, 0, 0, 0, 0, true },
        { "a flag of value 2 is not set", 1, oneSet, 2, 2, 2, 2, true },
        { "other planar layouts give positions only", 0, twoSets, 1, 1, 1, 1, false },
        { "layout 17 is planar without pairs", 17, oneSet, 0, 0, 1, 0, false },
        { "no UV set, no mesh", 16, {}, 0, 0, 0, 0, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        PrimSpec prim;
        prim.positions = positions;
        prim.uvSets = c.uvSets;
        prim.layout = c.layout;
        prim.flag2 = c.flag2;
        prim.flag4 = c.flag4;
        prim.flag10 = c.flag10;
        prim.flag12 = c.flag12;
        prim.strip = { 0, 1, 2 };
        Owned<Object> read;
        read.list = loadObjects(entryOf({ { "o", { primChunk(prim) }, {} } }));
        ASSERT_EQ(read.list.size(), 1u);
        ASSERT_EQ(read.list[0]->prims.size(), 1u);
        std::vector<TexturedModel*> const& meshes = read.list[0]->prims[0]->models;
        // One mesh per UV set; a row with the wrong count goes on to the next.
        EXPECT_EQ(meshes.size(), c.uvSets.size());
        // Compares only up to the shorter count, so a wrong mesh count, already reported above,
        // does not index past either vector.
        for (size_t k = 0; k < std::min(meshes.size(), c.uvSets.size()); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(meshes[k]->positions, positions);
            // uv0 holds exactly set k's pairs, or nothing when the layout carries none; uv1 to uv3
            // stay empty in every case.
            EXPECT_EQ(meshes[k]->uv0, c.meshesGetUvs ? c.uvSets[k] : std::vector<glm::vec2> {});
            EXPECT_TRUE(meshes[k]->uv1.empty() && meshes[k]->uv2.empty() && meshes[k]->uv3.empty());
            EXPECT_EQ(trianglesOf(*meshes[k]), (std::vector<Triangle> { { 0, 1, 2 } }));
        }
    }
}

// Strip position i gives (s[i], s[i+1], s[i+2]) when i is even and (s[i+1], s[i], s[i+2]) when
// odd. A triangle with two equal indices, or with an index at or past the vertex count, is dropped
// while i still advances. Example: {9, 0, 1, 2} drops (9, 0, 1) at i = 0 and gives (1, 0, 2) at
// odd i = 1.
TEST(GeometryEntryTest, StripsBecomeTrianglesOfAlternatingWinding)
{
    struct Case {
        char const* label;
        std::vector<uint16_t> strip;
        std::vector<Triangle> expected;
    };
    Case const cases[] = {
        { "four indices", { 0, 1, 2, 3 }, { { 0, 1, 2 }, { 2, 1, 3 } } },
        { "degenerate positions are skipped but keep the parity", { 0, 1, 1, 2, 3 }, { { 1, 2, 3 } } },
        { "a = c is degenerate", { 0, 1, 0, 2 }, { { 0, 1, 2 } } },
        { "two indices", { 0, 1 }, {} },
        { "no indices", {}, {} },
        // The prim has 4 vertices: index 9 is past them.
        { "a triangle with an index past the vertices is skipped", { 0, 1, 2, 9, 3 }, { { 0, 1, 2 } } },
        { "skipped for its index, parity kept", { 9, 0, 1, 2 }, { { 1, 0, 2 } } },
        { "index equal to the vertex count", { 1, 2, 4 }, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        PrimSpec prim = primOf(square, c.strip);
        // A second, empty UV set gives a second mesh, and both meshes must carry the same
        // triangles.
        prim.uvSets.push_back({});
        std::vector<Object*> objects = loadObjects(entryOf({ { "o", { primChunk(prim) }, {} } }));
        ASSERT_EQ(objects.size(), 1u);
        ASSERT_EQ(objects[0]->prims.size(), 1u);
        ASSERT_EQ(objects[0]->prims[0]->models.size(), 2u);
        for (TexturedModel const* mesh : objects[0]->prims[0]->models)
            EXPECT_EQ(trianglesOf(*mesh), c.expected);
        deleteAll(objects);
    }
}

// PRIM chunks take 80 bytes whatever their size field says, and other chunks are stepped over by
// their size. The object length bounds the walk, yet a length of 0 or 16 still reads the first
// sub-chunk.
TEST(GeometryEntryTest, WalkTakesPrimChunksAsEightyBytesAndStepsOverOthersBySize)
{
    // Prims are told apart by their vertex counts. Skipped chunks are full of "PRIM",
    // so a walk that lands inside one finds prims that are not there.
    PrimSpec one = primOf({ square[0] }, {});
    PrimSpec two = primOf({ square[0], square[1] }, {});
    PrimSpec three = primOf({ square[0], square[1], square[2] }, {});
    PrimSpec longHeader = two;
    longHeader.sizeField = 96;
    struct Case {
        char const* label;
        ObjectSpec object;
        std::vector<uint32_t> vertexCounts;
    };
    // With a 16-byte object header and an 80-byte first PRIM chunk, the second chunk starts at 96:
    // length 97 ends one byte inside it, so it is read, while 96 ends at its start and leaves it.
    Case const cases[] = {
        { "size field 96 still takes 80 bytes", { "o", { primChunk(longHeader), primChunk(three) }, {} },
            { 2, 3 } },
        { "other chunk of 48 stepped over whole",
            { "o", { primChunk(one), otherChunk("BBOX", 48), primChunk(three) }, {} }, { 1, 3 } },
        { "other chunk of exactly a header", { "o", { otherChunk("NAME", 16), primChunk(two) }, {} },
            { 2 } },
        { "length 16 still reads one sub-chunk", { "o", { primChunk(one), primChunk(two) }, 16 }, { 1 } },
        { "length 0 still reads one sub-chunk", { "o", { primChunk(two), primChunk(one) }, 0 }, { 2 } },
        { "length ending inside a chunk takes that chunk", { "o", { primChunk(one), primChunk(two) }, 97 },
            { 1, 2 } },
        { "length ending at a chunk leaves it", { "o", { primChunk(one), primChunk(two) }, 96 }, { 1 } },
        { "no PRIM chunk, no prim", { "o", { otherChunk("BBOX", 64), otherChunk("MISC", 20) }, {} }, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Object*> objects = loadObjects(entryOf({ c.object }));
        ASSERT_EQ(objects.size(), 1u);
        std::vector<uint32_t> vertexCounts;
        // Vertex counts in prim order show which chunks were read as prims.
        for (Prim const* prim : objects[0]->prims)
            vertexCounts.push_back(prim->vertexCount);
        EXPECT_EQ(vertexCounts, c.vertexCounts);
        deleteAll(objects);
    }
}
