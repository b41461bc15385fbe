/*
 * Checks that load3DG, given a geometry entry damaged in one field or cut short, returns the
 * objects and prims it read before the fault. Each case starts from one entry with an object "o"
 * holding two PRIM sub-chunks: square a, then triangle b. It then either patches a directory size,
 * a record offset, the object length, a sub-chunk size or a vertex or index count, or truncates
 * the bytes. It compares the object count and, where a case gives them, each prim's mesh, position
 * and index counts. shapesOf folds each prim's meshes into one PrimShape and expects all of them
 * to match the prim's first mesh.
 */
#include "gamedata/_3DGLoader.h"

#include <gtest/gtest.h>

#include "render/texturedModel.h"
#include "tests/support/SceneEntryWriter.h"

using namespace testsupport;

namespace {

// Offsets of the directory's size field and of the first record's object offset, which the cases
// overwrite through patched.
constexpr uint32_t directorySizeAt = sceneLayout::directorySizeField;
constexpr uint32_t firstRecordOffsetAt = sceneLayout::firstRecordOffsetField;

// The counts a prim is compared on: its mesh count, then one positions count and one index count
// taken to hold for every mesh, since shapesOf checks that they match.
struct PrimShape {
    size_t meshes;
    size_t positions; // in every mesh
    size_t indices;   // in every mesh
    bool operator==(PrimShape const& o) const
    {
        return meshes == o.meshes && positions == o.positions && indices == o.indices;
    }
};

std::ostream& operator<<(std::ostream& out, PrimShape const& s)
{
    return out << "{" << s.meshes << " meshes, " << s.positions << " positions, " << s.indices
               << " indices}";
}

// One PrimShape per prim, in the object's prim order; a prim with no meshes stays at {0, 0, 0},
// which is how noMeshes is matched.
std::vector<PrimShape> shapesOf(Object const& object)
{
    std::vector<PrimShape> shapes;
    for (Prim const* prim : object.prims) {
        PrimShape shape { prim->models.size(), 0, 0 };
        for (TexturedModel const* mesh : prim->models) {
            // Each mesh is checked against the prim's first mesh here, so a mesh that differs is
            // reported rather than hidden behind the last mesh's counts taken below.
            EXPECT_EQ(mesh->positions.size(), prim->models[0]->positions.size());
            EXPECT_EQ(mesh->indices, prim->models[0]->indices);
            shape.positions = mesh->positions.size();
            shape.indices = mesh->indices.size();
        }
        shapes.push_back(shape);
    }
    return shapes;
}

} // namespace

TEST(GeometryCorruptEntryTest, CorruptEntriesEndTheReadAtTheirFault)
{
    // Square a has four vertices, one UV set and a four-index strip that gives two triangles, so
    // six indices; b drops the last vertex and index, leaving one triangle of three indices.
    PrimSpec a;
    a.positions = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } };
    a.uvSets = { { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } } };
    a.strip = { 0, 1, 2, 3 };
    PrimSpec b = a;
    b.positions.pop_back();
    b.strip = { 0, 1, 2 };

    // Entry with one object "o": a prim from first, any chunks given in between, then b last, with
    // length, when given, passed as the object's length.
    auto entryWith = [&](PrimSpec const& first, std::vector<SubChunkSpec> between,
                         std::optional<uint32_t> length = {}) {
        std::vector<SubChunkSpec> chunks = { primChunk(first) };
        chunks.insert(chunks.end(), between.begin(), between.end());
        chunks.push_back(primChunk(b));
        GeometryEntrySpec spec;
        spec.objects = { { "o", chunks, length } };
        return writeGeometryEntry(spec);
    };
    // Same entry with only a's stored vertex or index count changed.
    auto withCounts = [&](std::optional<uint32_t> vertexCount, std::optional<uint32_t> indexCount) {
        PrimSpec changed = a;
        changed.vertexCount = vertexCount;
        changed.indexCount = indexCount;
        return entryWith(changed, {});
    };
    std::string const entry = entryWith(a, {});
    // Bytes that b's index list takes at the end of the entry, 32 plus two per index, so 38 here;
    // cutting one byte more lands inside b's vertex data.
    size_t const lastIndexListSize = 32 + 2 * b.strip.size();
    // Expected shapes: the intact prims, a prim whose vertex data could not be read (no meshes),
    // and one whose index list could not be read (mesh kept, no indices).
    PrimShape const intactA { 1, 4, 6 }, intactB { 1, 3, 3 }, noMeshes { 0, 0, 0 };
    PrimShape const noTriangles { 1, 4, 0 };

    struct Case {
        char const* label;
        std::string entry;
        size_t objects;
        std::optional<std::vector<PrimShape>> firstObject; // none: not looked at
    };
    // Offsets behind the cuts: the first directory record sits at 48 with its object offset at 56,
    // and the object record sits at 64 with its length at 72. The first sub-chunk starts at 80 and
    // a PRIM chunk takes 80 bytes. So 58 cuts the offset, 74 cuts the length, and 200 lands 40
    // bytes into b's chunk.
    Case const cases[] = {
        { "intact", entry, 1, { { intactA, intactB } } },
        { "directory size 0", patched(entry, directorySizeAt, 0), 0, {} },
        { "directory size 8", patched(entry, directorySizeAt, 8), 0, {} },
        // The records go on until the file ends; the last needs only its name and offset,
        // not its 4 unread bytes.
        { "directory size near 4 GiB", patched(entry, directorySizeAt, 0xFFFFFFF0),
            (entry.size() - 48 + 4) / 16, { { intactA, intactB } } },
        { "file ends inside the directory record", entry.substr(0, 58), 0, {} },
        { "file ends inside the object record's header", entry.substr(0, 64 + 10), 1, { {} } },
        { "object record beyond the file", patched(entry, firstRecordOffsetAt, 0x7FFFFFF0), 1, { {} } },
        { "object offset wrapping past 4 GiB", patched(entry, firstRecordOffsetAt, 0xFFFFFFFF), 1, {} },
        { "sub-chunk size 0 stops the walk", entryWith(a, { headerOnlyChunk("JUNK", 0) }), 1, { { intactA } } },
        { "sub-chunk size 15 stops the walk", entryWith(a, { headerOnlyChunk("JUNK", 15) }), 1,
            { { intactA } } },
        { "sub-chunk size past the file ends the walk", entryWith(a, { headerOnlyChunk("JUNK", 0xFFFFFFFF) }),
            1, { { intactA } } },
        // The walk runs on into the vertex data, whose bytes end it.
        { "object length near 4 GiB", entryWith(a, {}, 0xFFFFFFFF), 1, { { intactA, intactB } } },
        { "vertex count near 4 GiB", withCounts(0xFFFFFFFF, {}), 1, { { noMeshes, intactB } } },
        { "vertex count past the file", withCounts(100000, {}), 1, { { noMeshes, intactB } } },
        { "index count near 4 GiB", withCounts({}, 0xFFFFFFFF), 1, { { noTriangles, intactB } } },
        { "index count past the file", withCounts({}, 60000), 1, { { noTriangles, intactB } } },
        { "file ends inside the last index list", entry.substr(0, entry.size() - 1), 1,
            { { intactA, { 1, 3, 0 } } } },
        { "file ends inside the last vertex data", entry.substr(0, entry.size() - lastIndexListSize - 1),
            1, { { intactA, noMeshes } } },
        { "file ends inside the second PRIM chunk", entry.substr(0, 80 + 80 + 40), 1, { { noMeshes } } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        EntryFile file(c.entry);
        std::vector<Object*> objects = load3DG(file.file, file.entryOffset);
        EXPECT_EQ(objects.size(), c.objects);
        // Cases with no expected shapes check only the object count; the shape comparison also
        // needs an object to have been read.
        if (c.firstObject && !objects.empty()) {
            EXPECT_EQ(shapesOf(*objects[0]), *c.firstObject);
        }
        deleteAll(objects);
    }
}
