// Files where many records point at the same data: readers must keep their work
// and memory in step with the file's bytes, read well-formed entries whole, say
// when a budget stops them, and saving must never write where no block is. Work
// is counted from outside the readers: bytes read through a counting stream,
// steps taken (WorkCount, sanitizer build), bytes allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gamedata/Options.h"
#include "gamedata/_2DMLoader.h"
#include "gamedata/_3DDLoader.h"
#include "gamedata/_3DGLoader.h"
#include "gamedata/_BNKLoader.h"
#include "render/texturedModel.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CountingFile.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/SceneEntryWriter.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/WorkCount.h"
#include "world/Sector.h"

using namespace testsupport;
using namespace testsupport::sceneLayout;

namespace {

// Instances go first: they point at objects and materials.
struct Scene {
    Owned<Material> materials;
    Owned<Object> objects;
    Owned<Instance> instances;
};

// Every instance links the one object and shares one material list naming the
// last material: the work once grew as instances x prims x materials.
struct SharedListShape {
    size_t materials, prims, instances;
};
SharedListShape const sharedListShapes[] = { { 100, 30, 30 }, { 500, 120, 150 }, { 2000, 480, 600 } };

testing::Message shapeLabel(SharedListShape const& shape)
{
    return testing::Message() << shape.materials << " materials, " << shape.prims << " prims, "
                              << shape.instances << " instances";
}

// The bank of a shape with its materials and objects read; the file's counts
// start again once they are.
struct SharedListScene {
    explicit SharedListScene(SharedListShape const& shape)
        : bank(sharedMaterialListBank(shape.materials, shape.prims, shape.instances))
        , file(bank.bytes)
        , index(loadBNK(file.file))
    {
        scene.materials.list = load2DM(file.file, uint32_t(index["scene.2dm"]));
        scene.objects.list = load3DG(file.file, uint32_t(index["scene.3dg"]));
        file.resetCounts();
    }

    // Reads the instances; what it printed.
    std::string linkInstances()
    {
        return outputOf([&] {
            scene.instances.list = load3DD(file.file, uint32_t(index["scene.3dd"]), scene.objects.list, scene.materials.list);
        });
    }

    Bank const bank;
    CountingFile file;
    std::map<std::string, unsigned long> index;
    Scene scene;
};

} // namespace

TEST(HostileFileTest, InstanceWorkGrowsWithTheFile)
{
    for (SharedListShape const& shape : sharedListShapes) {
        SCOPED_TRACE(shapeLabel(shape));
        SharedListScene read(shape);
        Scene const& scene = read.scene;
        ASSERT_EQ(scene.materials.list.size(), shape.materials);
        ASSERT_EQ(scene.objects.list.size(), 1u);

        EXPECT_EQ(read.linkInstances(), "");
        EXPECT_LE(read.file.bytesRead, read.bank.bytes.size() / 2) << "each record read about once";
        ASSERT_EQ(scene.instances.list.size(), shape.instances);
        for (Instance const* instance : scene.instances.list)
            EXPECT_EQ(instance->object, scene.objects.list[0]);
        ASSERT_EQ(scene.objects.list[0]->prims.size(), shape.prims);
        for (Prim const* prim : scene.objects.list[0]->prims)
            EXPECT_EQ(prim->material, scene.materials.list.back());
    }
}

// The steps of the same linking, held per byte of the file.
TEST(HostileFileTest, InstanceStepsGrowWithTheFile)
{
    if (!WorkCount::available())
        GTEST_SKIP() << "steps are counted in the sanitizer build only (scripts/test)";
    uint64_t const stepsPerByte = 4;
    for (SharedListShape const& shape : sharedListShapes) {
        SCOPED_TRACE(shapeLabel(shape));
        SharedListScene read(shape);
        WorkCount work;
        EXPECT_EQ(read.linkInstances(), "");
        uint64_t const steps = work.steps();
        EXPECT_LE(steps, stepsPerByte * read.bank.bytes.size()) << "names found in an index, not by scanning the list";
        EXPECT_EQ(read.scene.instances.list.size(), shape.instances);
    }
}

namespace {

// An instance entry whose instances all link "obj", instance i's material list
// starting i records into one list of `records` names "none": every list is a
// different window on the same records.
std::string overlappingMaterialLists(size_t instances, size_t records)
{
    InstanceEntrySpec spec;
    for (size_t i = 0; i < instances; ++i)
        spec.instances.push_back({ "i" + std::to_string(i), glm::mat4(1.0f), std::string("obj"),
            i + 1 == instances ? std::vector<std::string>(records, "none") : std::vector<std::string> {} });
    std::string entry = writeInstanceEntry(spec);
    uint32_t const firstRecord = firstInstanceDirectoryRecord(entry);
    auto recordAt = [&](size_t i) { return u32At(entry, directoryRecordOffsetAt(i, firstRecord)); };
    uint32_t const list = u32At(entry, recordAt(instances - 1) + materialListField);
    for (size_t i = 0; i < instances; ++i)
        putU32(entry, recordAt(i) + materialListField, list + materialNameRecordSize * uint32_t(i));
    return entry;
}

} // namespace

// Lists that are windows on one another cannot be read once for all: the visits
// are held to a budget, and a read it stops says so once.
TEST(HostileFileTest, MaterialListVisitsBeyondTheBudgetWarnOnce)
{
    size_t const prims = 2000, instances = 1500;
    PrimSpec prim;
    prim.positions = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    prim.uvSets = { { { 0, 0 }, { 1, 0 }, { 0, 1 } } };
    GeometryEntrySpec geometry;
    geometry.objects = { { "obj", std::vector<SubChunkSpec>(prims, primChunk(prim)), {} } };
    EntryFile geometryFile(writeGeometryEntry(geometry));
    Scene scene;
    scene.objects.list = load3DG(geometryFile.file, geometryFile.entryOffset);
    ASSERT_EQ(scene.objects.list[0]->prims.size(), prims);

    std::string const entry = overlappingMaterialLists(instances, instances + prims);
    CountingFile file(std::string(1000, '\xEE') + entry);
    std::string const output = outputOf([&] { scene.instances.list = load3DD(file.file, 1000, scene.objects.list, scene.materials.list); });
    // Three million visits, 24 MB of names, were asked for: a dozen bytes read per
    // byte of the entry is far below that.
    EXPECT_LE(file.bytesRead, 12 * entry.size());
    std::string const expected = "[WARNING] instance entry at 1000: read budget spent, left out the material names of ";
    EXPECT_EQ(output.rfind(expected, 0), 0u) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line";
    EXPECT_NE(output.find(" of 1500 instances\n"), std::string::npos) << output;
    ASSERT_EQ(scene.instances.list.size(), instances);
    EXPECT_EQ(scene.instances.list[0]->object, scene.objects.list[0]) << "linked, whatever the budget";
}

namespace {

// Directory records naming one object record, or starting inside it.
struct ObjectRecordShape {
    size_t records, otherChunks;
    bool overlapping;
};
ObjectRecordShape const objectRecordShapes[] = {
    { 200, 200, false },
    { 1000, 1000, false },
    { 4000, 4000, false },
    { 200, 200, true },
    { 1000, 1000, true },
    { 4000, 4000, true },
};

testing::Message shapeLabel(ObjectRecordShape const& shape)
{
    return testing::Message() << shape.records << " records over " << shape.otherChunks << " sub-chunks"
                              << (shape.overlapping ? ", each starting inside the one before" : "");
}

} // namespace

// Such records once each walked their sub-chunks again.
TEST(HostileFileTest, ObjectRecordSubChunksAreReadOnce)
{
    for (ObjectRecordShape const& c : objectRecordShapes) {
        SCOPED_TRACE(shapeLabel(c));
        Bank const bank = sharedObjectRecordBank(c.records, c.otherChunks, c.overlapping);
        CountingFile file(bank.bytes);
        uint32_t const entryOffset = bank.entryOffsets[0];
        uint32_t const recordAt = entryOffset + u32At(bank.bytes, entryOffset + firstRecordOffsetField);
        uint32_t const recordEnd = recordAt + u32At(bank.bytes, recordAt + chunkLengthField);
        Owned<Object> read;
        EXPECT_EQ(outputOf([&] { read.list = load3DG(file.file, entryOffset); }), "");
        std::vector<Object*> const& objects = read.list;
        EXPECT_EQ(file.mostReadIn(recordAt, recordEnd), 1u) << "each byte of the object record read once";
        ASSERT_EQ(objects.size(), c.records);
        for (Object const* object : objects)
            EXPECT_EQ(object->prims.size(), 1u);
    }
}

// The steps of the same reads, held per byte of the file. Each header is read
// once either way; walks that stepped again, one at a time, over the headers
// earlier walks had read took records x sub-chunks steps: at 4000 records 60 to
// 120 times the bound, a second where the read takes a few milliseconds.
TEST(HostileFileTest, ObjectRecordStepsGrowWithTheFile)
{
    if (!WorkCount::available())
        GTEST_SKIP() << "steps are counted in the sanitizer build only (scripts/test)";
    // A read takes 12 to 14 steps a byte at every size.
    uint64_t const stepsPerByte = 24;
    for (ObjectRecordShape const& c : objectRecordShapes) {
        SCOPED_TRACE(shapeLabel(c));
        Bank const bank = sharedObjectRecordBank(c.records, c.otherChunks, c.overlapping);
        CountingFile file(bank.bytes);
        Owned<Object> read;
        WorkCount work;
        EXPECT_EQ(outputOf([&] { read.list = load3DG(file.file, bank.entryOffsets[0]); }), "");
        uint64_t const steps = work.steps();
        EXPECT_LE(steps, stepsPerByte * bank.bytes.size()) << "each walk steps past the headers read before at once";
        EXPECT_EQ(read.list.size(), c.records);
    }
}

namespace {

// Prims told apart by their vertex counts.
PrimSpec primOfVertices(size_t count)
{
    PrimSpec prim;
    for (size_t v = 0; v < count; ++v)
        prim.positions.push_back({ float(v), 0, 0 });
    prim.uvSets = { std::vector<glm::vec2>(count, glm::vec2(0.5f)) };
    prim.strip = { 0, 1, 2 };
    return prim;
}

std::vector<uint32_t> vertexCountsOf(Object const& object)
{
    std::vector<uint32_t> counts;
    for (Prim const* prim : object.prims)
        counts.push_back(prim->vertexCount);
    return counts;
}

} // namespace

// Walks that share sub-chunks take the PRIM chunks their own length reaches,
// whichever walk read them first.
TEST(HostileFileTest, WalksOverSharedSubChunksKeepTheirOwnLengths)
{
    // The outer object record: PRIM (3 vertices) at 16, JUNK of 16 at 96,
    // PRIM (4) at 112, JUNK of 48 at 192, PRIM (5) at 240; it ends at 320.
    ObjectSpec const outer { "outer",
        { primChunk(primOfVertices(3)), otherChunk("JUNK", 16), primChunk(primOfVertices(4)),
            otherChunk("JUNK", 48), primChunk(primOfVertices(5)) },
        {} };
    struct Case {
        uint32_t start;  // of the inner record, in the outer one
        uint32_t length; // written over the 4 bytes at start + 8
        std::vector<uint32_t> prims;
    };
    // A record starting on the JUNK of 16 has its first sub-chunk at the second PRIM.
    Case const cases[] = {
        { 96, 96, { 4 } },          // stops before the JUNK of 48
        { 96, 97, { 4 } },          // reads the JUNK of 48, stops before the last PRIM
        { 96, 144, { 4 } },         // stops right before the last PRIM
        { 96, 145, { 4, 5 } },      // reaches it
        { 96, 0, { 4 } },           // the first sub-chunk is always read
        { 176, 16, {} },            // its first sub-chunk is the JUNK of 48
        { 176, 0xFFFFFFFF, { 5 } }, // runs on to the end of the chain
        { 0, 320, { 3, 4, 5 } },    // the outer record itself, named again
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "record at " << c.start << ", length " << c.length);
        // Walked in both orders: what an earlier walk read must not change a later one.
        for (size_t outerAt : { 0, 1 }) {
            SCOPED_TRACE(outerAt == 0 ? "outer record first" : "outer record last");
            GeometryEntrySpec spec;
            spec.objects = { outer, outer };
            spec.objects[1 - outerAt] = { "inner", {}, {} };
            std::string entry = writeGeometryEntry(spec);
            uint32_t const innerAt = u32At(entry, directoryRecordOffsetAt(outerAt)) + c.start;
            putU32(entry, directoryRecordOffsetAt(1 - outerAt), innerAt);
            if (c.start != 0)
                putU32(entry, innerAt + chunkLengthField, c.length);
            EntryFile file(entry);
            Owned<Object> read;
            read.list = load3DG(file.file, file.entryOffset);
            std::vector<Object*> const& objects = read.list;
            ASSERT_EQ(objects.size(), 2u);
            EXPECT_EQ(vertexCountsOf(*objects[outerAt]), (std::vector<uint32_t> { 3, 4, 5 }));
            EXPECT_EQ(vertexCountsOf(*objects[1 - outerAt]), c.prims);
        }
    }
}

namespace {

// The shape of a sharedVertexBlockEntry, and what HostileFiles.h says it writes.
struct SharedBlockShape {
    size_t prims, vertices, uvSets, stripLength;

    glm::vec3 position(size_t v) const { return { float(v % 100), float(v / 100), t(v) }; }
    glm::vec2 uv(size_t set, size_t v) const { return set == 0 ? glm::vec2(t(v), 0.25f) : glm::vec2(0.75f, t(v)); }
    float t(size_t v) const { return float(v) / float(vertices); }

    // Prim k's strip runs k, k + 1, ...: consecutive vertices, so no triangle is
    // degenerate, and every other one winds the other way round.
    std::vector<unsigned short> triangles(size_t k) const
    {
        std::vector<unsigned short> indices;
        auto vertex = [&](size_t i) { return static_cast<unsigned short>((k + i) % vertices); };
        for (size_t i = 0; i + 2 < stripLength; ++i) {
            unsigned short const a = vertex(i), b = vertex(i + 1), c = vertex(i + 2);
            if (i % 2 == 0)
                indices.insert(indices.end(), { a, b, c });
            else
                indices.insert(indices.end(), { b, a, c });
        }
        return indices;
    }
};

// A glm vector as "(x, y, ...)".
template <typename Vec>
std::string text(Vec const& vec)
{
    testing::Message out;
    for (int i = 0; i < Vec::length(); ++i)
        out << (i == 0 ? "(" : ", ") << vec[i];
    out << ")";
    return out.GetString();
}

// Where the list read first differs from the one expected, with both values;
// empty when it does not.
template <typename Vec>
std::string firstDifference(std::vector<Vec> const& read, std::vector<Vec> const& expected)
{
    if (read.size() != expected.size())
        return std::to_string(read.size()) + " read, " + std::to_string(expected.size()) + " expected";
    size_t const at = size_t(std::mismatch(read.begin(), read.end(), expected.begin()).first - read.begin());
    if (at == read.size())
        return "";
    return "element " + std::to_string(at) + ": read " + text(read[at]) + ", expected " + text(expected[at]);
}

// Every prim of the one object with a mesh per UV set, each holding the whole
// block, its own UV set and the prim's triangles; stops at the first prim that differs.
void expectWholeRead(std::vector<Object*> const& objects, SharedBlockShape const& shape)
{
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(objects[0]->prims.size(), shape.prims);
    std::vector<glm::vec3> positions;
    std::vector<std::vector<glm::vec2>> uvSets(shape.uvSets);
    for (size_t v = 0; v < shape.vertices; ++v) {
        positions.push_back(shape.position(v));
        for (size_t set = 0; set < shape.uvSets; ++set)
            uvSets[set].push_back(shape.uv(set, v));
    }
    for (size_t k = 0; k < shape.prims; ++k) {
        std::vector<TexturedModel*> const& meshes = objects[0]->prims[k]->models;
        ASSERT_EQ(meshes.size(), shape.uvSets) << "prim " << k;
        for (size_t set = 0; set < shape.uvSets; ++set) {
            TexturedModel const& mesh = *meshes[set];
            ASSERT_EQ(firstDifference(mesh.positions, positions), "") << "prim " << k << ", mesh " << set << " positions";
            ASSERT_EQ(firstDifference(mesh.uv0, uvSets[set]), "") << "prim " << k << ", mesh " << set << " UV pairs";
            ASSERT_EQ(mesh.indices, shape.triangles(k)) << "prim " << k << ", mesh " << set;
        }
    }
}

} // namespace

// Prims sharing one vertex block each keep a copy of it in every mesh: many
// times the bytes they are read from, though every record lies in the file and
// each prim has a strip of its own.
TEST(HostileFileTest, SharedVertexBlockEntryReadsWhole)
{
    struct Case {
        char const* label;
        SharedBlockShape shape;
        std::string after; // the bytes that follow the entry in its file
    };
    // About 351 KB that keep about 40 MB of meshes. It once read whole only when
    // enough other data followed it in its file.
    SharedBlockShape const twoSets { 100, 10000, 2, 300 };
    // 500 meshes of 1000 positions and UV pairs, 10 MB, from 40 KB of PRIM chunks,
    // 20 KB of vertices and 4 KB of strips: about 160 bytes kept for each byte
    // read, but over 400 for each byte outside the PRIM chunks. A read that leaves
    // the chunks out of what it read stops after about 350 meshes.
    SharedBlockShape const manyPrims { 500, 1000, 1, 4 };
    Case const cases[] = {
        { "100 prims on two UV sets at the end of its file", twoSets, "" },
        { "100 prims on two UV sets followed by 1 MiB", twoSets, std::string(1 << 20, '\x5A') },
        { "500 prims on one UV set, each with a strip of 4", manyPrims, "" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        SharedBlockShape const& s = c.shape;
        EntryFile file(sharedVertexBlockEntry(s.prims, s.vertices, s.stripLength, false, s.uvSets) + c.after);
        Owned<Object> read;
        EXPECT_EQ(outputOf([&] { read.list = load3DG(file.file, file.entryOffset); }), "");
        expectWholeRead(read.list, s);
    }
}

namespace {

SectorGridIndex const wrapSector { 3, 2, 5, 7 };
std::string const wrapSectorPath = "data/area-3/area-3-2/sector-3-2-5-7.bnk";

} // namespace

// The block lies at the ".3dg" entry offset + 224 in 32 bits. An offset within
// 224 of 4 GiB wraps that onto the bank's header: no block, nothing read, and
// saving writes nothing: holding no edit, it succeeds silently. One further down
// puts the block past the end of the file: the edit cannot reach it, and the save
// fails with one line on standard error.
TEST(HostileFileTest, BlockPositionThatWrapsHoldsNoBlock)
{
    struct Case {
        uint32_t entryOffset;
        bool heightmap;
        std::string errors; // of the save
    };
    Case const cases[] = {
        { 0xFFFFFFFFu - 199, false, "" }, // 2^32 - 200: the block at byte 24
        { 0xFFFFFFFFu - 223, false, "" }, // 2^32 - 224: at byte 0
        { 0xFFFFFFFFu, false, "" },
        { 0xFFFFFFFFu - 224, true,
            "heightmap block cut short in " + wrapSectorPath
                + ": it ends 0 bytes in and an edit lies past that point, so the edits wait for the next save\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry offset " << c.entryOffset);
        OptionsSnapshot options;
        TempWorkDir work;
        Options::path = "data";
        Options::preLoadHeightmap = 1;
        Options::preLoadTerrainTexture = 0;
        std::string const bytes = sectorBankWithHeightmapEntryAt(wrapSector, 2500, c.entryOffset).bytes;
        work.writeFile(wrapSectorPath, bytes);
        Sector sector(wrapSector.areaX, wrapSector.areaZ, wrapSector.sectorX, wrapSector.sectorZ);
        ASSERT_TRUE(sector.exists);
        EXPECT_EQ(sector.heightmap != nullptr, c.heightmap);
        float const x = sector.originX + 6, z = sector.originZ + 6;
        std::string const heightOutput = outputOf([&] { sector.GetHeight(x, z); });
        EXPECT_EQ(heightOutput, c.heightmap ? "" : "heightmap is null !\n");
        sector.ResetIncreased();
        sector.IncreaseHeight(x, z, 50);
        EXPECT_EQ(sector.heightmap != nullptr, c.heightmap) << "an edit makes no height map";
        bool saved = !c.errors.empty();
        Printed const printed = printedBy([&] { saved = sector.Save(); });
        EXPECT_EQ(printed.output, "");
        EXPECT_EQ(printed.errors, c.errors);
        EXPECT_EQ(saved, c.errors.empty());
        EXPECT_TRUE(readFile(wrapSectorPath) == bytes) << "every byte as it was";
    }
}
