#include "gamedata/EntryChunks.h"
#include "gamedata/_2DMLoader.h"
#include "gamedata/_3DGLoader.h"

#include <gtest/gtest.h>

#include "render/texturedModel.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/SceneEntryWriter.h"

// Records that point at the same data many times must not multiply a small file
// into unbounded allocations, while entries that store all they describe read in
// full. What a read keeps is measured from its result and held to the budget.

using namespace testsupport;
using namespace testsupport::sceneLayout;

namespace {

// The data fields of a PRIM chunk: index list, vertex data, their counts.
constexpr uint32_t primDataFields[] = { primIndexListField, primVertexDataField, primVertexCountField,
    primIndexCountField };

// What one read may keep: 256 bytes for every byte of the entry, and 1 MiB more.
uint64_t budgetFor(std::string const& entry)
{
    return 256 * uint64_t(entry.size()) + (uint64_t(1) << 20);
}

// Points every directory record at the first one's record.
std::string withRecordsSharingTheFirst(std::string entry, size_t records)
{
    for (size_t i = 1; i < records; ++i)
        putU32(entry, directoryRecordOffsetAt(i), u32At(entry, firstRecordOffsetField));
    return entry;
}

// Points every PRIM chunk of the first object at the first prim's vertex data and index list.
std::string withPrimsSharingTheFirst(std::string entry, size_t prims)
{
    uint32_t const firstChunkAt = u32At(entry, firstRecordOffsetField) + objectHeaderSize;
    for (size_t j = 1; j < prims; ++j)
        for (uint32_t field : primDataFields)
            putU32(entry, firstChunkAt + primChunkSize * j + field, u32At(entry, firstChunkAt + field));
    return entry;
}

// vertices positions, uvSets sets of pairs (stored by layouts 16 and 1 only), and a
// strip cycling through the vertices, whose triangles are all kept.
PrimSpec primOf(size_t vertices, size_t uvSets, size_t stripLength, unsigned layout = 16)
{
    PrimSpec prim;
    prim.layout = layout;
    for (size_t v = 0; v < vertices; ++v)
        prim.positions.push_back({ float(v), 0.0f, 1.0f });
    prim.uvSets.assign(uvSets, std::vector<glm::vec2>(vertices, glm::vec2(0.5f, 0.25f)));
    for (size_t i = 0; i < stripLength; ++i)
        prim.strip.push_back(uint16_t(i % vertices));
    return prim;
}

PrimSpec const emptyPrim = primOf(0, 1, 0);

std::string geometryEntry(std::vector<ObjectSpec> const& objects)
{
    GeometryEntrySpec spec;
    spec.objects = objects;
    return writeGeometryEntry(spec);
}

// count objects of which only the first has the given chunks.
std::vector<ObjectSpec> firstObjectWith(std::vector<SubChunkSpec> const& chunks, size_t count)
{
    std::vector<ObjectSpec> objects(count, ObjectSpec { "o", {}, {} });
    objects[0].chunks = chunks;
    return objects;
}

struct Tally {
    size_t prims = 0;
    size_t meshes = 0;
    uint64_t bytes = 0; // the prims, their meshes and the meshes' arrays
};

Tally tally(std::vector<Object*> const& objects)
{
    Tally read;
    for (Object const* object : objects)
        for (Prim const* prim : object->prims) {
            ++read.prims;
            read.bytes += sizeof(Prim);
            for (TexturedModel const* mesh : prim->models) {
                ++read.meshes;
                read.bytes += sizeof(TexturedModel) + mesh->positions.size() * sizeof(glm::vec3)
                    + mesh->uv0.size() * sizeof(glm::vec2) + mesh->indices.size() * sizeof(unsigned short);
            }
        }
    return read;
}

struct PrimShape {
    size_t meshes;
    size_t positions; // in every mesh
    size_t indices;   // in every mesh
};

void expectShape(Prim const& prim, PrimShape const& shape)
{
    ASSERT_EQ(prim.models.size(), shape.meshes);
    for (TexturedModel const* mesh : prim.models) {
        EXPECT_EQ(mesh->positions.size(), shape.positions);
        EXPECT_EQ(mesh->indices.size(), shape.indices);
    }
}

} // namespace

TEST(SharedEntryDataTest, GeometryReadsKeepWithinTheBudget)
{
    struct Case {
        char const* label;
        std::string entry;
        size_t objects;
        size_t prims;  // were everything read
        size_t meshes; // likewise
        bool complete; // everything read, or the read cut short by the budget
        std::optional<PrimShape> firstPrim; // of the first object; none: not looked at
    };
    PrimSpec const shared = primOf(1000, 1, 1000);
    PrimSpec const eightSets = primOf(2000, 8, 2000);
    std::vector<SubChunkSpec> manyEmptyPrims(500, primChunk(emptyPrim));
    std::vector<SubChunkSpec> sharingPrims(500, primChunk(emptyPrim));
    sharingPrims[0] = primChunk(eightSets);

    Case const cases[] = {
        { "3000 directory records share one object record",
            withRecordsSharingTheFirst(geometryEntry(firstObjectWith({ primChunk(shared) }, 3000)), 3000),
            3000, 3000, 3000, false, PrimShape { 1, 1000, 998 * 3 } },
        { "1000 directory records share an object record of 500 PRIM chunks",
            withRecordsSharingTheFirst(geometryEntry(firstObjectWith(manyEmptyPrims, 1000)), 1000), 1000,
            500000, 500000, false, {} },
        { "500 PRIM chunks share one vertex block of 8 UV sets",
            withPrimsSharingTheFirst(geometryEntry({ { "o", sharingPrims, {} } }), 500), 1, 500, 4000, false,
            PrimShape { 8, 2000, 1998 * 3 } },
        // Positions alone, each copied into 255 meshes, and every triangle into
        // each of them: the positions fit, the triangles do not.
        { "vertex data claims 255 UV sets it does not store",
            geometryEntry({ { "o", { primChunk(primOf(2000, 255, 2000, 0)) }, {} } }), 1, 1, 255, false,
            PrimShape { 255, 2000, 0 } },
        // Every triangle goes into 20 meshes: 60 bytes kept for each byte of the strip.
        { "stored data keeping near the budget's bytes per file byte",
            geometryEntry({ { "o", { primChunk(primOf(4, 20, 60000)) }, {} } }), 1, 1, 20, true,
            PrimShape { 20, 4, 59998 * 3 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        EntryFile file(c.entry);
        std::vector<Object*> objects;
        std::string const output = outputOf([&] { objects = load3DG(file.file, file.entryOffset); });
        Tally const read = tally(objects);
        EXPECT_EQ(objects.size(), c.objects);
        EXPECT_LE(read.bytes, budgetFor(c.entry));
        // A read cut short says so.
        EXPECT_EQ(output.rfind("[WARNING] geometry entry at 1000: read budget spent", 0) == 0, !c.complete)
            << output;
        if (c.complete) {
            EXPECT_EQ(read.prims, c.prims);
            EXPECT_EQ(read.meshes, c.meshes);
        }
        if (c.firstPrim && !objects.empty() && !objects[0]->prims.empty())
            expectShape(*objects[0]->prims[0], *c.firstPrim);
        deleteAll(objects);
    }
}

namespace {

std::string materialEntry(size_t materials, size_t slots, bool onlyFirstHasSlots)
{
    MaterialEntrySpec spec;
    for (size_t i = 0; i < materials; ++i) {
        size_t const slotCount = i == 0 || !onlyFirstHasSlots ? slots : 0;
        spec.materials.push_back(
            { "m" + std::to_string(i), std::vector<SlotSpec>(slotCount, { "COLOR", "tex" }) });
    }
    return writeMaterialEntry(spec);
}

// The slot names and descriptions the materials keep.
uint64_t slotBytes(std::vector<Material*> const& materials)
{
    uint64_t bytes = 0;
    for (Material const* material : materials) {
        bytes += material->slotNames.size() * 2 * entry::nameSize;
        for (std::string const& description : material->descriptions)
            bytes += sizeof(std::string) + description.size();
    }
    return bytes;
}

size_t descriptionCount(std::vector<Material*> const& materials)
{
    size_t count = 0;
    for (Material const* material : materials)
        count += material->descriptions.size();
    return count;
}

} // namespace

TEST(SharedEntryDataTest, MaterialReadsKeepWithinTheBudget)
{
    struct Case {
        char const* label;
        std::string entry;
        size_t materials;
        size_t slots;    // described, were everything read
        bool complete;   // everything read, or the read cut short by the budget
        size_t firstSlots; // described by the first material
    };
    Case const cases[] = {
        { "1000 materials share one record of 4000 slots",
            withRecordsSharingTheFirst(materialEntry(1000, 4000, true), 1000), 1000, 4000000, false, 4000 },
        { "100 materials with their own records of 200 slots", materialEntry(100, 200, false), 100, 20000,
            true, 200 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        EntryFile file(c.entry);
        std::vector<Material*> materials;
        std::string const output = outputOf([&] { materials = load2DM(file.file, file.entryOffset); });
        EXPECT_EQ(materials.size(), c.materials);
        EXPECT_LE(slotBytes(materials), budgetFor(c.entry));
        EXPECT_EQ(output.rfind("[WARNING] material entry at 1000: read budget spent", 0) == 0, !c.complete)
            << output;
        if (c.complete)
            EXPECT_EQ(descriptionCount(materials), c.slots);
        else
            EXPECT_LT(descriptionCount(materials), c.slots);
        if (!materials.empty()) {
            EXPECT_EQ(materials[0]->descriptions.size(), c.firstSlots);
            EXPECT_EQ(materials[0]->slotNames.size(), c.firstSlots);
        }
        deleteAll(materials);
    }
}
