#include "tests/support/HostileFiles.h"

#include <stdexcept>
#include <vector>

#include "tests/support/SceneEntryWriter.h"
#include "tests/support/TextureEntryWriter.h"

namespace testsupport {

namespace {

// Bank header: the entry table's offset, counted from byte 8; 20-byte entry
// records, each starting with its entry offset.
constexpr size_t entryTableOffsetField = 48;
constexpr uint32_t tableOffsetBase = 8;
constexpr uint32_t entryRecordSize = 20;

// Material and geometry entries: directory records from 48, 16 bytes each, the
// record's offset at their byte 8.
constexpr uint32_t firstDirectoryRecord = 48;
constexpr uint32_t directoryRecordSize = 16;
constexpr uint32_t recordOffsetField = 8;
// A material record without slots: the slot count at 268, then 2 bytes.
constexpr uint32_t emptyMaterialRecordSize = 272;
// Object records: sub-chunks after a 16-byte header, the length at its byte 8.
constexpr uint32_t chunkHeaderSize = 16;
constexpr uint32_t chunkLengthField = 8;
constexpr uint32_t primChunkSize = 80;
constexpr uint32_t primIndexListField = 16;
constexpr uint32_t primVertexDataField = 20;
constexpr uint32_t primVertexCountField = 44;
constexpr uint32_t primIndexCountField = 56;
constexpr uint32_t indexListHeaderSize = 32;
// Instance entries: the first chunk at 16, its length at 24; the directory in the
// third chunk K, its records from K + 32; the material list offset at byte 84 of
// an instance record.
constexpr uint32_t firstChunkLengthField = 24;
constexpr uint32_t directoryRecordsInChunk = 32;
constexpr uint32_t materialListField = 84;

constexpr unsigned dxt1TypeCode = 0x84;

uint32_t directoryRecordOffsetAt(size_t record, uint32_t firstRecord = firstDirectoryRecord)
{
    return firstRecord + directoryRecordSize * uint32_t(record) + recordOffsetField;
}

// Points the data fields of PRIM chunks 1 to count - 1 of the object record at
// recordAt at those of chunk 0.
void sharePrimFields(std::string& entry, uint32_t recordAt, size_t count, std::vector<uint32_t> const& fields)
{
    uint32_t const first = recordAt + chunkHeaderSize;
    for (size_t j = 1; j < count; ++j)
        for (uint32_t field : fields)
            putU32(entry, first + primChunkSize * uint32_t(j) + field, u32At(entry, first + field));
}

// Ends the entry after the index list of the first PRIM chunk of the record at recordAt.
void endAfterFirstIndexList(std::string& entry, uint32_t recordAt, size_t stripLength)
{
    uint32_t const indexList = u32At(entry, recordAt + chunkHeaderSize + primIndexListField);
    entry.resize(indexList + indexListHeaderSize + 2 * stripLength);
}

PrimSpec triangle()
{
    PrimSpec prim;
    prim.positions = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    prim.uvSets = { { { 0, 0 }, { 1, 0 }, { 0, 1 } } };
    prim.strip = { 0, 1, 2 };
    return prim;
}

std::string materialsOnOneRecord(size_t materials)
{
    MaterialEntrySpec spec;
    for (size_t i = 0; i < materials; ++i)
        spec.materials.push_back({ sharedMaterialName(i), {} });
    std::string entry = writeMaterialEntry(spec);
    uint32_t const record = u32At(entry, directoryRecordOffsetAt(0));
    for (size_t i = 1; i < materials; ++i)
        putU32(entry, directoryRecordOffsetAt(i), record);
    entry.resize(record + emptyMaterialRecordSize);
    return entry;
}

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

std::string instancesOnOneList(size_t instances, size_t prims, std::string const& materialName)
{
    InstanceEntrySpec spec;
    for (size_t i = 0; i < instances; ++i) {
        std::vector<std::string> names;
        if (i + 1 == instances)
            names.assign(prims, materialName);
        spec.instances.push_back({ "i" + std::to_string(i), glm::mat4(1.0f), std::string("obj"), names });
    }
    std::string entry = writeInstanceEntry(spec);
    uint32_t const firstLength = u32At(entry, firstChunkLengthField);
    uint32_t const secondChunk = chunkHeaderSize + firstLength;
    uint32_t const directoryChunk = secondChunk + u32At(entry, secondChunk + chunkLengthField);
    uint32_t const firstRecord = directoryChunk + directoryRecordsInChunk;
    auto recordAt = [&](size_t i) { return u32At(entry, directoryRecordOffsetAt(i, firstRecord)); };
    uint32_t const list = u32At(entry, recordAt(instances - 1) + materialListField);
    for (size_t i = 0; i + 1 < instances; ++i)
        putU32(entry, recordAt(i) + materialListField, list);
    return entry;
}

} // namespace

void setEntryOffset(Bank& bank, size_t record, uint32_t offset)
{
    uint32_t const table = u32At(bank.bytes, entryTableOffsetField) + tableOffsetBase;
    putU32(bank.bytes, table + entryRecordSize * record, offset);
    bank.entryOffsets[record] = offset;
}

uint32_t u32At(std::string const& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

std::string sharedMaterialName(size_t index)
{
    return "m" + std::to_string(index);
}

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

Bank sharedObjectRecordBank(size_t records, size_t otherChunks, bool overlapping)
{
    if (records == 0 || (overlapping && records > otherChunks + 1))
        throw std::invalid_argument("sharedObjectRecordBank: overlapping records start on the other chunks");
    std::vector<SubChunkSpec> chunks(otherChunks, otherChunk("JUNK", chunkHeaderSize));
    chunks.push_back(primChunk(triangle()));
    GeometryEntrySpec spec;
    spec.objects = { { "o0", chunks, {} } };
    for (size_t k = 1; k < records; ++k)
        spec.objects.push_back({ "o" + std::to_string(k), {}, {} });
    std::string entry = writeGeometryEntry(spec);

    uint32_t const first = u32At(entry, directoryRecordOffsetAt(0));
    uint32_t const firstEnd = first + u32At(entry, first + chunkLengthField);
    for (size_t k = 1; k < records; ++k) {
        uint32_t const start = overlapping ? first + chunkHeaderSize * uint32_t(k) : first;
        putU32(entry, directoryRecordOffsetAt(k), start);
        if (overlapping)
            putU32(entry, start + chunkLengthField, firstEnd - start);
    }
    return buildBank({ { "scene.3dg", entry } });
}

Bank sharedTextureEntryBank(size_t names, int width, int height)
{
    std::vector<BankEntry> entries = { { "t0.2db", textureEntry("shared", width, height, dxt1TypeCode, "") } };
    for (size_t i = 1; i < names; ++i)
        entries.push_back({ "t" + std::to_string(i) + ".2db", "" });
    Bank bank = buildBank(entries);
    for (size_t i = 1; i < names; ++i)
        setEntryOffset(bank, i, bank.entryOffsets[0]);
    return bank;
}

std::string sharedVertexBlockEntry(size_t prims, size_t vertices, size_t stripLength, bool sharedStrip)
{
    if (prims == 0 || vertices < 3)
        throw std::invalid_argument("sharedVertexBlockEntry needs a prim and three vertices");
    PrimSpec block;
    block.uvSets.resize(2);
    for (size_t v = 0; v < vertices; ++v) {
        float const t = float(v) / float(vertices);
        block.positions.push_back({ float(v % 100), float(v / 100), t });
        block.uvSets[0].push_back({ t, 0.25f });
        block.uvSets[1].push_back({ 0.75f, t });
    }
    std::vector<SubChunkSpec> chunks;
    for (size_t k = 0; k < prims; ++k) {
        PrimSpec prim;
        prim.uvSets.resize(2);
        if (k == 0)
            prim = block;
        if (k == 0 || !sharedStrip)
            for (size_t i = 0; i < stripLength; ++i)
                prim.strip.push_back(uint16_t((k + i) % vertices));
        chunks.push_back(primChunk(prim));
    }
    GeometryEntrySpec spec;
    spec.objects = { { "obj", chunks, {} } };
    std::string entry = writeGeometryEntry(spec);
    uint32_t const record = u32At(entry, directoryRecordOffsetAt(0));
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
    std::vector<float> samples(heights);
    for (size_t i = 0; i < heights; ++i)
        samples[i] = float(i) / 4.0f;
    Bank bank = buildBank({ heightmapEntry(sector, samples) });
    setEntryOffset(bank, 0, entryOffset);
    return bank;
}

Bank sectorTextureClaimBank(SectorGridIndex const& sector, int width, int height)
{
    return buildBank({ { sectorEntryName(sector, "-c.2db"), textureEntry("claim", width, height, dxt1TypeCode, "") } });
}

} // namespace testsupport
