/*
 * Builds bank files in which many records point at one piece of data. Each builder first writes an
 * ordinary entry with the fixture writers. It then reads record offsets back with u32At and
 * overwrites later records' offset fields with putU32 so they land on the first record's data, and
 * in some cases truncates the entry so that only the shared data remains. Builders that take
 * counts reject zero counts with std::invalid_argument before writing anything.
 */
#include "tests/support/HostileFiles.h"

#include <stdexcept>
#include <vector>

#include "tests/support/SceneEntryWriter.h"
#include "tests/support/TextureEntryWriter.h"

namespace testsupport {

using namespace sceneLayout;

namespace {

// Points the data fields of PRIM chunks 1 to count - 1 of the object record at
// recordAt at those of chunk 0.
void sharePrimFields(std::string& entry, uint32_t recordAt, size_t count, std::vector<uint32_t> const& fields)
{
    // The first PRIM chunk sits right after the object header, and chunk j lies primChunkSize * j
    // further on. Each write copies chunk 0's value of one field into chunk j, so for j = 2 it
    // writes at first + 2 * primChunkSize + field. With count 1 nothing is written.
    uint32_t const first = recordAt + objectHeaderSize;
    for (size_t j = 1; j < count; ++j)
        for (uint32_t field : fields)
            putU32(entry, first + primChunkSize * uint32_t(j) + field, u32At(entry, first + field));
}

// Ends the entry after the index list of the first PRIM chunk of the record at recordAt.
void endAfterFirstIndexList(std::string& entry, uint32_t recordAt, size_t stripLength)
{
    // The index list offset is read from chunk 0's own field. The entry keeps that list's header
    // plus 2 bytes per 16-bit index, so a strip of 3 ends the entry indexListHeaderSize + 6 bytes
    // past the list's start, and anything written after it is cut off.
    uint32_t const indexList = u32At(entry, recordAt + objectHeaderSize + primIndexListField);
    entry.resize(indexList + indexListHeaderSize + 2 * stripLength);
}

// The smallest prim the builders repeat: three vertices, one UV set and the strip 0, 1, 2.
PrimSpec triangle()
{
    PrimSpec prim;
    prim.positions = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    prim.uvSets = { { { 0, 0 }, { 1, 0 }, { 0, 1 } } };
    prim.strip = { 0, 1, 2 };
    return prim;
}

// One material is written per name. Directory records 1 to materials - 1 are then pointed at
// record 0's offset, and the entry is cut at record + firstSlotRecord so the single remaining
// record keeps no slots. With one material only the cut happens.
std::string materialsOnOneRecord(size_t materials)
{
    MaterialEntrySpec spec;
    for (size_t i = 0; i < materials; ++i)
        spec.materials.push_back({ sharedMaterialName(i), {} });
    std::string entry = writeMaterialEntry(spec);
    uint32_t const record = u32At(entry, directoryRecordOffsetAt(0));
    for (size_t i = 1; i < materials; ++i)
        putU32(entry, directoryRecordOffsetAt(i), record);
    entry.resize(record + firstSlotRecord); // the one record, without slots
    return entry;
}

// `prims` identical triangles are written as separate chunks. Sharing the four fields makes every
// chunk read chunk 0's index list, vertex block and counts, and the entry is then cut after that
// one index list.
std::string primsOnOneBlock(size_t prims)
{
    GeometryEntrySpec spec;
    spec.objects = { { "obj", std::vector<SubChunkSpec>(prims, primChunk(triangle())), {} } };
    std::string entry = writeGeometryEntry(spec);
    uint32_t const record = u32At(entry, directoryRecordOffsetAt(0));
    sharePrimFields(entry, record, prims,
        { primIndexListField, primVertexDataField, primVertexCountField, primIndexCountField });
    endAfterFirstIndexList(entry, record, triangle().strip.size());
    return entry;
}

// `instances` instances linking "obj", each with a material list of its own, the
// last one's naming `last` and the others' empty.
InstanceEntrySpec instancesOfObj(size_t instances, std::vector<std::string> const& last)
{
    InstanceEntrySpec spec;
    for (size_t i = 0; i < instances; ++i)
        spec.instances.push_back({ "i" + std::to_string(i), glm::mat4(1.0f), std::string("obj"),
            i + 1 == instances ? last : std::vector<std::string> {} });
    return spec;
}

// Only the last instance is written with a list of `prims` names. Its material list offset is then
// copied into every earlier record, so all instances read that one list. Records are found through
// the instance directory that starts at firstInstanceDirectoryRecord. With one instance nothing is
// patched.
std::string instancesOnOneList(size_t instances, size_t prims, std::string const& materialName)
{
    std::string entry = writeInstanceEntry(instancesOfObj(instances, std::vector<std::string>(prims, materialName)));
    uint32_t const firstRecord = firstInstanceDirectoryRecord(entry);
    auto recordAt = [&](size_t i) { return u32At(entry, directoryRecordOffsetAt(i, firstRecord)); };
    uint32_t const list = u32At(entry, recordAt(instances - 1) + materialListField);
    for (size_t i = 0; i + 1 < instances; ++i)
        putU32(entry, recordAt(i) + materialListField, list);
    return entry;
}

} // namespace

// The entry table's position is read from the bank header and offset by tableOffsetBase, and
// record r's slot lies entryRecordSize * r further on. entryOffsets is updated as well, so callers
// that read it afterwards, such as sharedTextureEntryBank, see the patched value. `record` must
// index an existing entry.
void setEntryOffset(Bank& bank, size_t record, uint32_t offset)
{
    uint32_t const table = u32At(bank.bytes, bankLayout::entryTableOffsetAt) + bankLayout::tableOffsetBase;
    putU32(bank.bytes, table + bankLayout::entryRecordSize * record, offset);
    bank.entryOffsets[record] = offset;
}

std::string sharedMaterialName(size_t index)
{
    return "m" + std::to_string(index);
}

// A material record, a prim and an instance are each needed. The shared list names the last
// material, so 3 materials give m2.
Bank sharedMaterialListBank(size_t materials, size_t prims, size_t instances)
{
    if (materials == 0 || prims == 0 || instances == 0)
        throw std::invalid_argument("sharedMaterialListBank needs a material, a prim and an instance");
    return buildBank({
        { "scene.2dm", materialsOnOneRecord(materials) },
        { "scene.3dg", primsOnOneBlock(prims) },
        { "scene.3dd", instancesOnOneList(instances, prims, sharedMaterialName(materials - 1)) },
    });
}

// No offsets are patched here, so each instance keeps the list writeInstanceEntry gave it.
Bank distinctMaterialListsBank(size_t prims, size_t instances)
{
    if (prims == 0 || instances == 0)
        throw std::invalid_argument("distinctMaterialListsBank needs a prim and an instance");
    std::string const material = sharedMaterialName(0);
    return buildBank({
        { "scene.2dm", materialsOnOneRecord(1) },
        { "scene.3dg", primsOnOneBlock(prims) },
        { "scene.3dd", writeInstanceEntry(instancesOfObj(instances, std::vector<std::string>(prims, material))) },
    });
}

Bank materialListWindowsBank(size_t prims, size_t instances)
{
    if (prims == 0 || instances == 0)
        throw std::invalid_argument("materialListWindowsBank needs a prim and an instance");
    // Instance 0 is written with instances - 1 + prims names, and the other instances are written
    // with empty lists whose offsets are replaced below.
    InstanceEntrySpec spec = instancesOfObj(instances, {});
    spec.instances[0].materialNames.assign(instances - 1 + prims, sharedMaterialName(0));
    std::string entry = writeInstanceEntry(spec);
    uint32_t const firstRecord = firstInstanceDirectoryRecord(entry);
    auto recordAt = [&](size_t i) { return u32At(entry, directoryRecordOffsetAt(i, firstRecord)); };
    uint32_t const run = u32At(entry, recordAt(0) + materialListField);
    // Instance i points i name records into instance 0's run. With 2 prims and 3 instances the run
    // has 4 records, and instance 2 reads records 2 and 3, the last two, so no window passes the
    // run's end.
    for (size_t i = 1; i < instances; ++i)
        putU32(entry, recordAt(i) + materialListField, run + materialNameRecordSize * uint32_t(i));
    return buildBank({
        { "scene.2dm", materialsOnOneRecord(1) },
        { "scene.3dg", primsOnOneBlock(prims) },
        { "scene.3dd", entry },
    });
}

Bank sharedObjectRecordBank(size_t records, size_t otherChunks, bool overlapping)
{
    // Record k starts on sub-chunk k - 1's header, so overlapping needs at most otherChunks + 1
    // records. Only o0 carries the chunk chain; the other objects are written empty and repointed
    // below.
    if (records == 0 || (overlapping && records > otherChunks + 1))
        throw std::invalid_argument("sharedObjectRecordBank: overlapping records start on the other chunks");
    std::vector<SubChunkSpec> chunks(otherChunks, otherChunk("JUNK", headerSize));
    chunks.push_back(primChunk(triangle()));
    GeometryEntrySpec spec;
    spec.objects = { { "o0", chunks, {} } };
    for (size_t k = 1; k < records; ++k)
        spec.objects.push_back({ "o" + std::to_string(k), {}, {} });
    std::string entry = writeGeometryEntry(spec);

    uint32_t const first = u32At(entry, directoryRecordOffsetAt(0));
    // The end of the first object record, taken from its own length field, is where every
    // overlapping record is made to stop.
    uint32_t const firstEnd = first + u32At(entry, first + chunkLengthField);
    for (size_t k = 1; k < records; ++k) {
        // A shared record reuses the first record's start and length. An overlapping record starts
        // k headers in, and its length becomes firstEnd - start, which for k = 2 is the first
        // record's length minus two header sizes.
        uint32_t const start = overlapping ? first + headerSize * uint32_t(k) : first;
        putU32(entry, directoryRecordOffsetAt(k), start);
        if (overlapping)
            putU32(entry, start + chunkLengthField, firstEnd - start);
    }
    return buildBank({ { "scene.3dg", entry } });
}

Bank sharedTextureEntryBank(size_t names, int width, int height)
{
    // Only t0 carries a texture entry. t1 onward are written empty and then have their table
    // records pointed at t0's offset. With `names` 0 or 1 the bank still holds t0 alone.
    std::vector<BankEntry> entries = { { "t0.2db", textureEntry("shared", width, height, textureEntryTypeDxt1, "") } };
    for (size_t i = 1; i < names; ++i)
        entries.push_back({ "t" + std::to_string(i) + ".2db", "" });
    Bank bank = buildBank(entries);
    for (size_t i = 1; i < names; ++i)
        setEntryOffset(bank, i, bank.entryOffsets[0]);
    return bank;
}

std::string sharedVertexBlockEntry(size_t prims, size_t vertices, size_t stripLength, bool sharedStrip, size_t uvSets)
{
    if (prims == 0 || vertices < 3)
        throw std::invalid_argument("sharedVertexBlockEntry needs a prim and three vertices");
    if (uvSets != 1 && uvSets != 2)
        throw std::invalid_argument("sharedVertexBlockEntry writes one or two UV sets");
    PrimSpec block;
    block.uvSets.resize(uvSets);
    for (size_t v = 0; v < vertices; ++v) {
        // t runs from 0 up to just under 1, and positions fill rows 100 vertices wide: with 1000
        // vertices, vertex 250 lies at (50, 2, 0.25).
        float const t = float(v) / float(vertices);
        block.positions.push_back({ float(v % 100), float(v / 100), t });
        block.uvSets[0].push_back({ t, 0.25f });
        if (uvSets == 2)
            block.uvSets[1].push_back({ 0.75f, t });
    }
    std::vector<SubChunkSpec> chunks;
    for (size_t k = 0; k < prims; ++k) {
        // Prims other than 0 write no vertices of their own, only the UV set count; prim 0 takes
        // the whole block.
        PrimSpec prim;
        prim.uvSets.resize(uvSets);
        if (k == 0)
            prim = block;
        // Prim k's strip is (k + i) mod vertices: with 3 vertices, k = 2 and length 4 it reads 2,
        // 0, 1, 2. With sharedStrip only prim 0 gets indices.
        if (k == 0 || !sharedStrip)
            for (size_t i = 0; i < stripLength; ++i)
                prim.strip.push_back(uint16_t((k + i) % vertices));
        chunks.push_back(primChunk(prim));
    }
    GeometryEntrySpec spec;
    spec.objects = { { "obj", chunks, {} } };
    std::string entry = writeGeometryEntry(spec);
    uint32_t const record = u32At(entry, directoryRecordOffsetAt(0));
    // Without a shared strip only the vertex block and count are shared, each prim keeps its own
    // index list, and the entry is not cut.
    if (!sharedStrip) {
        sharePrimFields(entry, record, prims, { primVertexDataField, primVertexCountField });
        return entry;
    }
    sharePrimFields(entry, record, prims,
        { primIndexListField, primVertexDataField, primVertexCountField, primIndexCountField });
    endAfterFirstIndexList(entry, record, stripLength);
    return entry;
}

Bank sectorBankWithHeightmapEntryAt(SectorGridIndex const& sector, size_t heights, uint32_t entryOffset)
{
    // Samples are 0, 0.25, 0.5 and so on.
    std::vector<float> samples(heights);
    for (size_t i = 0; i < heights; ++i)
        samples[i] = float(i) / 4.0f;
    Bank bank = buildBank({ heightmapEntry(sector, samples) });
    // The table record is rewritten only after the bank is built, so the bytes of the entry itself
    // stay where buildBank put them.
    setEntryOffset(bank, 0, entryOffset);
    return bank;
}

Bank sectorTextureClaimBank(SectorGridIndex const& sector, int width, int height)
{
    // The bank's only entry is the sector's "-c.2db" texture, written with no pixel data.
    return buildBank({ { sectorEntryName(sector, "-c.2db"), textureEntry("claim", width, height, textureEntryTypeDxt1, "") } });
}

} // namespace testsupport
