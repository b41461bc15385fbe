#include "tests/support/SceneEntryWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

constexpr uint32_t headerSize = 16;        // entry header, chunk header, sub-chunk header
constexpr uint32_t directoryRecordSize = 16;
constexpr uint32_t nameSize = 8;
constexpr uint32_t slotCountField = 268;   // in a material record
constexpr uint32_t slotRecordSize = 32;
constexpr uint32_t primChunkSize = 80;
constexpr uint32_t vertexDescriptorField = 20;
constexpr uint32_t vertexDescriptorSize = 28;
constexpr uint32_t indexListHeaderSize = 32;
constexpr unsigned interleavedLayout = 16;
constexpr unsigned planarUvLayout = 1;
constexpr uint32_t materialListHeaderSize = 16;

// Bytes that no reader should take for data: as floats they read as huge numbers.
constexpr unsigned char filler = 0x7F;

void chunkHeader(EntryBytes& out, uint32_t length)
{
    out.fill(8, 0);
    out.u32(length);
    out.u32(0);
}

void subChunkHeader(EntryBytes& out, std::string const& tag, uint32_t size)
{
    for (size_t i = 0; i < 4; ++i)
        out.u8(i < tag.size() ? static_cast<unsigned char>(tag[i]) : 0);
    out.fill(8, 0);
    out.u32(size);
}

// A chunk at the write position holding only the entry directory; returns the
// position of the first record, whose offsets the caller fills in later.
uint32_t directoryChunk(EntryBytes& out, std::vector<std::string> const& names,
    std::optional<uint32_t> directorySize)
{
    uint32_t const directoryExtent = headerSize + directoryRecordSize * uint32_t(names.size());
    chunkHeader(out, headerSize + directoryExtent);
    subChunkHeader(out, "", directorySize.value_or(directoryExtent));
    uint32_t const firstRecord = out.size();
    for (std::string const& name : names) {
        out.name(name);
        out.u32(0);
        out.u32(0);
    }
    return firstRecord;
}

void setRecordOffset(EntryBytes& out, uint32_t firstRecord, size_t index, uint32_t offset)
{
    out.putU32(firstRecord + directoryRecordSize * uint32_t(index) + nameSize, offset);
}

} // namespace

// ---- EntryBytes

void EntryBytes::u8(unsigned value)
{
    bytes.push_back(static_cast<char>(value & 0xFF));
}

void EntryBytes::u16(unsigned value)
{
    u8(value);
    u8(value >> 8);
}

void EntryBytes::u32(uint32_t value)
{
    u16(value & 0xFFFF);
    u16(value >> 16);
}

void EntryBytes::f32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
}

void EntryBytes::name(std::string const& text)
{
    for (size_t i = 0; i < 8; ++i)
        u8(i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
}

void EntryBytes::fill(size_t count, unsigned char byte)
{
    bytes.append(count, static_cast<char>(byte));
}

void EntryBytes::putU32(uint32_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<char>(value >> (8 * i) & 0xFF);
}

// ---- Material entries

namespace {

void materialRecord(EntryBytes& out, MaterialSpec const& material)
{
    out.fill(slotCountField, filler);
    out.u16(unsigned(material.slots.size()));
    out.u16(0);
    for (SlotSpec const& slot : material.slots) {
        out.name(slot.kind);
        out.name(slot.texture);
        out.fill(slotRecordSize - 2 * nameSize, filler);
    }
}

} // namespace

std::string writeMaterialEntry(MaterialEntrySpec const& spec)
{
    EntryBytes out;
    out.fill(headerSize, 0);
    std::vector<std::string> names;
    for (MaterialSpec const& material : spec.materials)
        names.push_back(material.name);
    uint32_t const firstRecord = directoryChunk(out, names, spec.directorySize);

    std::vector<size_t> fileOrder;
    for (size_t i = 0; i < spec.materials.size(); ++i)
        fileOrder.push_back(i);
    if (spec.recordsReversed)
        std::reverse(fileOrder.begin(), fileOrder.end());
    for (size_t i : fileOrder) {
        setRecordOffset(out, firstRecord, i, out.size());
        materialRecord(out, spec.materials[i]);
    }
    return out.bytes;
}

// ---- Geometry entries

SubChunkSpec primChunk(PrimSpec const& prim)
{
    return SubChunkSpec { "PRIM", prim, primChunkSize, primChunkSize };
}

SubChunkSpec otherChunk(std::string const& tag, uint32_t size)
{
    return SubChunkSpec { tag, PrimSpec {}, size, size };
}

SubChunkSpec headerOnlyChunk(std::string const& tag, uint32_t sizeField)
{
    return SubChunkSpec { tag, PrimSpec {}, sizeField, headerSize };
}

namespace {

constexpr uint32_t primIndexListField = 16;
constexpr uint32_t primVertexDataField = 20;

struct PrimPlacement {
    uint32_t chunkAt;
    PrimSpec const* prim;
};

void primChunkBytes(EntryBytes& out, PrimSpec const& prim)
{
    subChunkHeader(out, "PRIM", prim.sizeField);
    out.u32(0); // index list offset, set once the list is placed
    out.u32(0); // vertex data offset, likewise
    out.fill(20, filler);
    out.u32(prim.vertexCount.value_or(uint32_t(prim.positions.size())));
    out.fill(8, filler);
    out.u32(prim.indexCount.value_or(uint32_t(prim.strip.size())));
    out.fill(20, filler);
}

// A skipped sub-chunk full of "PRIM": a reader that steps over it wrongly finds
// prims that are not there.
void otherChunkBytes(EntryBytes& out, SubChunkSpec const& chunk)
{
    subChunkHeader(out, chunk.tag, chunk.size);
    for (uint32_t i = headerSize; i < chunk.extent; ++i)
        out.u8(static_cast<unsigned char>("PRIM"[i % 4]));
}

void objectRecord(EntryBytes& out, ObjectSpec const& object, std::vector<PrimPlacement>& prims)
{
    uint32_t const start = out.size();
    chunkHeader(out, 0);
    for (SubChunkSpec const& chunk : object.chunks) {
        if (chunk.tag == "PRIM") {
            prims.push_back({ out.size(), &chunk.prim });
            primChunkBytes(out, chunk.prim);
        } else {
            otherChunkBytes(out, chunk);
        }
    }
    out.putU32(start + 8, object.length.value_or(out.size() - start));
}

glm::vec2 uvOf(PrimSpec const& prim, size_t set, size_t vertex)
{
    std::vector<glm::vec2> const& pairs = prim.uvSets[set];
    return vertex < pairs.size() ? pairs[vertex] : glm::vec2(0.0f);
}

void uvPairs(EntryBytes& out, PrimSpec const& prim, size_t vertex)
{
    for (size_t set = 0; set < prim.uvSets.size(); ++set) {
        glm::vec2 const uv = uvOf(prim, set, vertex);
        out.f32(uv.x);
        out.f32(uv.y);
    }
}

void position(EntryBytes& out, glm::vec3 const& p)
{
    out.f32(p.x);
    out.f32(p.y);
    out.f32(p.z);
}

void vertexDescriptor(EntryBytes& out, PrimSpec const& prim)
{
    unsigned char descriptor[vertexDescriptorSize];
    std::memset(descriptor, filler, sizeof descriptor);
    descriptor[2] = static_cast<unsigned char>(prim.flag2);
    descriptor[4] = static_cast<unsigned char>(prim.flag4);
    descriptor[8] = static_cast<unsigned char>(prim.uvSets.size());
    descriptor[10] = static_cast<unsigned char>(prim.flag10);
    descriptor[12] = static_cast<unsigned char>(prim.flag12);
    descriptor[25] = static_cast<unsigned char>(prim.layout);
    out.bytes.append(reinterpret_cast<char const*>(descriptor), sizeof descriptor);
}

void vertexData(EntryBytes& out, PrimSpec const& prim)
{
    out.fill(vertexDescriptorField, filler);
    vertexDescriptor(out, prim);
    size_t const count = prim.positions.size();
    if (prim.layout == interleavedLayout) {
        for (size_t v = 0; v < count; ++v) {
            position(out, prim.positions[v]);
            uvPairs(out, prim, v);
        }
        return;
    }
    for (size_t v = 0; v < count; ++v)
        position(out, prim.positions[v]);
    for (size_t v = 0; v < count; ++v) {
        out.fill(prim.flag2 == 1 ? 8 : 0, filler);
        out.fill(prim.flag4 == 1 ? 4 : 0, filler);
        if (prim.layout == planarUvLayout)
            uvPairs(out, prim, v);
        out.fill(prim.flag10 == 1 ? 8 : 0, filler);
        out.fill(prim.flag12 == 1 ? 8 : 0, filler);
    }
}

void indexList(EntryBytes& out, PrimSpec const& prim)
{
    out.fill(indexListHeaderSize, filler);
    for (uint16_t index : prim.strip)
        out.u16(index);
}

} // namespace

std::string writeGeometryEntry(GeometryEntrySpec const& spec)
{
    EntryBytes out;
    out.fill(headerSize, 0);
    std::vector<std::string> names;
    for (ObjectSpec const& object : spec.objects)
        names.push_back(object.name);
    uint32_t const firstRecord = directoryChunk(out, names, spec.directorySize);

    std::vector<PrimPlacement> prims;
    for (size_t i = 0; i < spec.objects.size(); ++i) {
        setRecordOffset(out, firstRecord, i, out.size());
        objectRecord(out, spec.objects[i], prims);
    }
    for (PrimPlacement const& placed : prims) {
        out.putU32(placed.chunkAt + primVertexDataField, out.size());
        vertexData(out, *placed.prim);
        out.putU32(placed.chunkAt + primIndexListField, out.size());
        indexList(out, *placed.prim);
    }
    return out.bytes;
}

// ---- Instance entries

namespace {

constexpr uint32_t materialListField = 84; // in an instance record
constexpr uint32_t objectNameField = 96;

void skippedChunk(EntryBytes& out, uint32_t length)
{
    chunkHeader(out, length);
    out.fill(std::max(length, headerSize) - headerSize, 0);
}

void instanceRecord(EntryBytes& out, InstanceSpec const& instance)
{
    out.fill(headerSize, filler);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out.f32(instance.transform[column][row]);
    out.fill(4, filler);
    out.u32(0); // material list offset, set once the list is placed
    out.fill(8, filler);
    out.u32(0); // object name offset, likewise; stays 0 without an object name
}

void materialList(EntryBytes& out, InstanceSpec const& instance)
{
    out.fill(materialListHeaderSize, filler);
    for (std::string const& name : instance.materialNames) {
        out.name(name);
        out.fill(8, filler); // not compared
    }
}

} // namespace

std::string writeInstanceEntry(InstanceEntrySpec const& spec)
{
    EntryBytes out;
    out.fill(headerSize, 0);
    skippedChunk(out, spec.firstChunkLength);
    skippedChunk(out, spec.secondChunkLength);
    std::vector<std::string> names;
    for (InstanceSpec const& instance : spec.instances)
        names.push_back(instance.name);
    uint32_t const firstRecord = directoryChunk(out, names, spec.directorySize);

    std::vector<uint32_t> recordAt;
    for (size_t i = 0; i < spec.instances.size(); ++i) {
        setRecordOffset(out, firstRecord, i, out.size());
        recordAt.push_back(out.size());
        instanceRecord(out, spec.instances[i]);
    }
    for (size_t i = 0; i < spec.instances.size(); ++i) {
        if (!spec.instances[i].objectName)
            continue;
        out.putU32(recordAt[i] + objectNameField, out.size());
        out.name(*spec.instances[i].objectName);
    }
    for (size_t i = 0; i < spec.instances.size(); ++i) {
        out.putU32(recordAt[i] + materialListField, out.size());
        materialList(out, spec.instances[i]);
    }
    return out.bytes;
}

// ---- Names

std::string storedName(std::string const& text)
{
    EntryBytes out;
    out.name(text);
    return out.bytes;
}

std::string nameBytes(unsigned char const* name)
{
    return std::string(reinterpret_cast<char const*>(name), nameSize);
}

// ---- EntryFile

EntryFile::EntryFile(std::string const& entry, uint32_t entryOffset)
    : file(std::tmpfile())
    , entryOffset(entryOffset)
{
    if (!file) {
        std::perror("EntryFile: tmpfile");
        std::abort();
    }
    std::string const bytes = std::string(entryOffset, '\xEE') + entry;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::perror("EntryFile: fwrite");
        std::abort();
    }
    std::rewind(file);
}

EntryFile::~EntryFile()
{
    std::fclose(file);
}

} // namespace testsupport
