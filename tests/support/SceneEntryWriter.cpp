/*
 * Builds material, geometry and instance entries as byte strings, laid out by the sceneLayout
 * constants. Each entry starts with a filler-padded header and a directory chunk whose record
 * offsets are first written as 0. Each offset is patched with putU32 once its target's position in
 * the string is known. Geometry and instance entries place the data their records point at after
 * all the records, filling in those offsets in a later pass. Every offset is a position within the
 * returned string. EntryFile puts a finished entry behind padding in a temporary file for the
 * readers to open.
 */
#include "tests/support/SceneEntryWriter.h"

#include "tests/support/BankWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace testsupport {

using namespace sceneLayout;

namespace {

// Layout 16 stores each vertex's position followed by its UV pairs; layout 1 stores all positions
// first, then a per-vertex attribute record that holds the UV pairs. Any other layout writes no UV
// pairs at all.
constexpr unsigned interleavedLayout = 16;
constexpr unsigned planarUvLayout = 1;

// Every byte the format leaves unread: as floats they read as huge numbers, as
// counts or offsets far beyond the entry, so a read of the wrong width or at the
// wrong place cannot pass for a zero.
constexpr unsigned char filler = 0x7F;

// Names are 8 bytes: the text's first 8, zero-padded.
void appendName(std::string& out, std::string const& text)
{
    // Longer text is cut at 8 bytes and shorter text is zero-padded, so "rock" is stored as r, o,
    // c, k followed by four zero bytes.
    for (size_t i = 0; i < nameSize; ++i)
        appendU8(out, i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
}

void appendFill(std::string& out, size_t count, unsigned char byte)
{
    out.append(count, static_cast<char>(byte));
}

// A chunk's header holds nothing but its length at byte 8.
void chunkHeader(std::string& out, uint32_t length)
{
    // Gives the 16 bytes of headerSize, with the length at chunkLengthField (byte 8).
    appendFill(out, 8, filler);
    appendU32(out, length);
    appendFill(out, 4, filler);
}

// A sub-chunk's header holds its tag at byte 0 and its size at byte 12.
void subChunkHeader(std::string& out, std::string const& tag, uint32_t size)
{
    // The directory sub-chunk passes an empty tag, which gives four zero bytes; the size lands at
    // byte 12.
    for (size_t i = 0; i < 4; ++i)
        appendU8(out, i < tag.size() ? static_cast<unsigned char>(tag[i]) : 0);
    appendFill(out, 8, filler);
    appendU32(out, size);
}

// A chunk at the write position holding only the entry directory, one record per
// item under the item's name; returns the position of the first record, whose
// offsets the caller fills in later.
template <typename Named>
uint32_t directoryChunk(std::string& out, std::vector<Named> const& items,
    std::optional<uint32_t> directorySize)
{
    // For 3 items, directoryExtent = 16 + 3 x 16 = 64 and the chunk length = 80. The chunk length
    // is always the true one; only the sub-chunk size field takes the directorySize override.
    uint32_t const directoryExtent = headerSize + directoryRecordSize * uint32_t(items.size());
    chunkHeader(out, headerSize + directoryExtent);
    subChunkHeader(out, "", directorySize.value_or(directoryExtent));
    // In material and geometry entries this is 48: 16 header bytes, then the chunk header, then
    // the sub-chunk header.
    uint32_t const firstRecord = uint32_t(out.size());
    for (Named const& item : items) {
        appendName(out, item.name);
        appendU32(out, 0);
        appendFill(out, 4, filler);
    }
    return firstRecord;
}

void setRecordOffset(std::string& out, uint32_t firstRecord, size_t index, uint32_t offset)
{
    putU32(out, directoryRecordOffsetAt(index, firstRecord), offset);
}

} // namespace

// ---- Material entries

namespace {

void materialRecord(std::string& out, MaterialSpec const& material)
{
    // Filler runs up to byte 268 of the record, then comes the u16 count, and the slots start at
    // 272. Each slot is two names plus 16 filler bytes, 32 bytes in all.
    appendFill(out, slotCountField, filler);
    appendU16(out, unsigned(material.slots.size()));
    appendFill(out, 2, filler);
    for (SlotSpec const& slot : material.slots) {
        appendName(out, slot.kind);
        appendName(out, slot.texture);
        appendFill(out, slotRecordSize - 2 * nameSize, filler);
    }
}

} // namespace

std::string writeMaterialEntry(MaterialEntrySpec const& spec)
{
    std::string out;
    appendFill(out, headerSize, filler);
    uint32_t const firstRecord = directoryChunk(out, spec.materials, spec.directorySize);

    // Directory record i always points at material i; reversing only changes the order in which
    // the records are stored, so record 0 ends up holding the largest offset.
    std::vector<size_t> fileOrder;
    for (size_t i = 0; i < spec.materials.size(); ++i)
        fileOrder.push_back(i);
    if (spec.recordsReversed)
        std::reverse(fileOrder.begin(), fileOrder.end());
    for (size_t i : fileOrder) {
        setRecordOffset(out, firstRecord, i, uint32_t(out.size()));
        materialRecord(out, spec.materials[i]);
    }
    return out;
}

// ---- Geometry entries

SubChunkSpec primChunk(PrimSpec const& prim)
{
    // The header's size field comes from PrimSpec::sizeField, not from this size; primChunkBytes
    // always writes exactly 80 bytes.
    return SubChunkSpec { "PRIM", prim, primChunkSize, primChunkSize };
}

SubChunkSpec otherChunk(std::string const& tag, uint32_t size)
{
    return SubChunkSpec { tag, PrimSpec {}, size, size };
}

SubChunkSpec headerOnlyChunk(std::string const& tag, uint32_t sizeField)
{
    // Only the 16-byte header is written, while its size field may claim any length, so a reader
    // that trusts the field steps past real data.
    return SubChunkSpec { tag, PrimSpec {}, sizeField, headerSize };
}

namespace {

struct PrimPlacement {
    uint32_t chunkAt;
    PrimSpec const* prim;
};

void primChunkBytes(std::string& out, PrimSpec const& prim)
{
    subChunkHeader(out, "PRIM", prim.sizeField);
    appendU32(out, 0); // index list offset, set once the list is placed
    appendU32(out, 0); // vertex data offset, likewise
    appendFill(out, 20, filler);
    appendU32(out, prim.vertexCount.value_or(uint32_t(prim.positions.size())));
    appendFill(out, 8, filler);
    appendU32(out, prim.indexCount.value_or(uint32_t(prim.strip.size())));
    appendFill(out, 20, filler);
}

// A skipped sub-chunk full of "PRIM": a reader that steps over it wrongly finds
// prims that are not there.
void otherChunkBytes(std::string& out, SubChunkSpec const& chunk)
{
    subChunkHeader(out, chunk.tag, chunk.size);
    // Starting at i = 16, a multiple of 4, the body reads P, R, I, M repeating from its first
    // byte. When the extent is below 16, the header alone is written.
    for (uint32_t i = headerSize; i < chunk.extent; ++i)
        appendU8(out, static_cast<unsigned char>("PRIM"[i % 4]));
}

void objectRecord(std::string& out, ObjectSpec const& object, std::vector<PrimPlacement>& prims)
{
    uint32_t const start = uint32_t(out.size());
    // Left at 0 and patched at the end with the real length, header included, unless the spec
    // overrides it.
    chunkHeader(out, 0);
    for (SubChunkSpec const& chunk : object.chunks) {
        if (chunk.tag == "PRIM") {
            // Keeps the chunk's start so that writeGeometryEntry can patch in its index list and
            // vertex data offsets once that data is placed after every object.
            prims.push_back({ uint32_t(out.size()), &chunk.prim });
            primChunkBytes(out, chunk.prim);
        } else {
            otherChunkBytes(out, chunk);
        }
    }
    putU32(out, start + chunkLengthField, object.length.value_or(uint32_t(out.size()) - start));
}

glm::vec2 uvOf(PrimSpec const& prim, size_t set, size_t vertex)
{
    std::vector<glm::vec2> const& pairs = prim.uvSets[set];
    return vertex < pairs.size() ? pairs[vertex] : glm::vec2(0.0f);
}

void uvPairs(std::string& out, PrimSpec const& prim, size_t vertex)
{
    for (size_t set = 0; set < prim.uvSets.size(); ++set) {
        glm::vec2 const uv = uvOf(prim, set, vertex);
        appendF32(out, uv.x);
        appendF32(out, uv.y);
    }
}

void position(std::string& out, glm::vec3 const& p)
{
    appendF32(out, p.x);
    appendF32(out, p.y);
    appendF32(out, p.z);
}

void vertexDescriptor(std::string& out, PrimSpec const& prim)
{
    unsigned char descriptor[vertexDescriptorSize];
    std::memset(descriptor, filler, sizeof descriptor);
    descriptor[2] = static_cast<unsigned char>(prim.flag2);
    descriptor[4] = static_cast<unsigned char>(prim.flag4);
    // The UV set count goes in byte 8 and the layout in byte 25; the flags keep their own byte
    // numbers.
    descriptor[8] = static_cast<unsigned char>(prim.uvSets.size());
    descriptor[10] = static_cast<unsigned char>(prim.flag10);
    descriptor[12] = static_cast<unsigned char>(prim.flag12);
    descriptor[25] = static_cast<unsigned char>(prim.layout);
    out.append(reinterpret_cast<char const*>(descriptor), sizeof descriptor);
}

void vertexData(std::string& out, PrimSpec const& prim)
{
    // The vertices start 48 bytes into the vertex data: 20 bytes of filler, then the 28-byte
    // descriptor.
    appendFill(out, vertexDescriptorField, filler);
    vertexDescriptor(out, prim);
    size_t const count = prim.positions.size();
    // In layout 16 each vertex takes 12 bytes plus 8 per UV set, so two sets give 28 bytes per
    // vertex.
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
        // A flag adds bytes only when it is exactly 1. For example, flag2 = 1 with layout 1 and
        // one UV set gives an attribute record of 8 + 8 = 16 bytes per vertex.
        appendFill(out, prim.flag2 == 1 ? 8 : 0, filler);
        appendFill(out, prim.flag4 == 1 ? 4 : 0, filler);
        if (prim.layout == planarUvLayout)
            uvPairs(out, prim, v);
        appendFill(out, prim.flag10 == 1 ? 8 : 0, filler);
        appendFill(out, prim.flag12 == 1 ? 8 : 0, filler);
    }
}

void indexList(std::string& out, PrimSpec const& prim)
{
    appendFill(out, indexListHeaderSize, filler);
    for (uint16_t index : prim.strip)
        appendU16(out, index);
}

} // namespace

std::string writeGeometryEntry(GeometryEntrySpec const& spec)
{
    std::string out;
    appendFill(out, headerSize, filler);
    uint32_t const firstRecord = directoryChunk(out, spec.objects, spec.directorySize);

    std::vector<PrimPlacement> prims;
    for (size_t i = 0; i < spec.objects.size(); ++i) {
        setRecordOffset(out, firstRecord, i, uint32_t(out.size()));
        objectRecord(out, spec.objects[i], prims);
    }
    // The pairs are placed in prim order across all objects, and for each prim the vertex data
    // comes before its index list.
    for (PrimPlacement const& placed : prims) {
        putU32(out, placed.chunkAt + primVertexDataField, uint32_t(out.size()));
        vertexData(out, *placed.prim);
        putU32(out, placed.chunkAt + primIndexListField, uint32_t(out.size()));
        indexList(out, *placed.prim);
    }
    return out;
}

// ---- Instance entries

namespace {

void skippedChunk(std::string& out, uint32_t length)
{
    chunkHeader(out, length);
    // std::max keeps the unsigned subtraction from wrapping: a length below 16 still writes the
    // header and no body.
    appendFill(out, std::max(length, headerSize) - headerSize, filler);
}

void instanceRecord(std::string& out, InstanceSpec const& instance)
{
    appendFill(out, headerSize, filler);
    // Column-major order (glm's [column][row]), 64 bytes from byte 16. Filler then brings the
    // material list offset to byte 84 and the object name offset to byte 96, for a 100-byte
    // record.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            appendF32(out, instance.transform[column][row]);
    appendFill(out, 4, filler);
    appendU32(out, 0); // material list offset, set once the list is placed
    appendFill(out, 8, filler);
    appendU32(out, 0); // object name offset, likewise; stays 0 without an object name
}

void materialList(std::string& out, InstanceSpec const& instance)
{
    appendFill(out, materialListHeaderSize, filler);
    for (std::string const& name : instance.materialNames) {
        appendName(out, name);
        appendFill(out, materialNameRecordSize - nameSize, filler); // not compared
    }
}

} // namespace

std::string writeInstanceEntry(InstanceEntrySpec const& spec)
{
    std::string out;
    appendFill(out, headerSize, filler);
    skippedChunk(out, spec.firstChunkLength);
    skippedChunk(out, spec.secondChunkLength);
    uint32_t const firstRecord = directoryChunk(out, spec.instances, spec.directorySize);

    std::vector<uint32_t> recordAt;
    for (size_t i = 0; i < spec.instances.size(); ++i) {
        setRecordOffset(out, firstRecord, i, uint32_t(out.size()));
        recordAt.push_back(uint32_t(out.size()));
        instanceRecord(out, spec.instances[i]);
    }
    // Object names are placed after all records, and material lists come after all names, so the
    // last instance's material list ends the entry.
    for (size_t i = 0; i < spec.instances.size(); ++i) {
        if (!spec.instances[i].objectName)
            continue;
        putU32(out, recordAt[i] + objectNameField, uint32_t(out.size()));
        appendName(out, *spec.instances[i].objectName);
    }
    for (size_t i = 0; i < spec.instances.size(); ++i) {
        putU32(out, recordAt[i] + materialListField, uint32_t(out.size()));
        materialList(out, spec.instances[i]);
    }
    return out;
}

// ---- Corrupting

std::string patched(std::string entry, uint32_t at, uint32_t value)
{
    // The entry is taken by value, so the caller's string is left untouched.
    putU32(entry, at, value);
    return entry;
}

uint32_t firstInstanceDirectoryRecord(std::string const& entry)
{
    // With the default chunk lengths 32 and 48, the second chunk starts at 48, the directory chunk
    // at 96, and the first record at 128. The lengths are read from the entry, so a patched length
    // moves the result with it.
    uint32_t const secondChunk = headerSize + u32At(entry, firstChunkLengthField);
    uint32_t const directoryChunk = secondChunk + u32At(entry, secondChunk + chunkLengthField);
    return directoryChunk + directoryRecordsInChunk;
}

uint32_t directoryRecordOffsetAt(size_t record, uint32_t firstRecord)
{
    // For record 2 with the first record at 48, the offset field is at 48 + 32 + 8 = 88.
    return firstRecord + directoryRecordSize * uint32_t(record) + recordOffsetField;
}

// ---- Names

std::string storedName(std::string const& text)
{
    std::string out;
    // Uses the same cut and padding as the writer, so a name buffer a reader fills can be compared
    // with this string byte for byte.
    appendName(out, text);
    return out;
}

std::string nameBytes(unsigned char const* name)
{
    // Always 8 bytes, embedded zeros included, rather than stopping at the first zero.
    return std::string(reinterpret_cast<char const*>(name), nameSize);
}

// ---- EntryFile

EntryFile::EntryFile(std::string const& entry, uint32_t entryOffset)
    : file(std::tmpfile())
    , entryOffset(entryOffset)
{
    // The constructor has no way to report failure, and no test can run without the file, so it
    // prints the reason and aborts.
    if (!file) {
        std::perror("EntryFile: tmpfile");
        std::abort();
    }
    // The entry's offsets count from its own first byte, so readers need entryOffset to find it.
    // The 0xEE padding makes any read in front of the entry return non-zero bytes.
    std::string const bytes = std::string(entryOffset, '\xEE') + entry;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::perror("EntryFile: fwrite");
        std::abort();
    }
    // Leaves the position at byte 0 for the reader that receives the file.
    std::rewind(file);
}

EntryFile::~EntryFile()
{
    // A file from std::tmpfile is removed once it is closed.
    std::fclose(file);
}

} // namespace testsupport
