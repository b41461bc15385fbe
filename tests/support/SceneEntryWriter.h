#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

// Writes material, geometry and instance entries byte by byte, as the scene
// readers read them. An entry comes back as a byte string whose stored offsets
// are distances from its first byte, so it can be placed at any entry offset.
// The optional fields override what a well-formed entry would store, so tests
// can build corrupt entries; truncating the string cuts an entry short, and
// patched (or putU32 from BankWriter.h) overwrites a field.
namespace testsupport {

// The entry layouts as the formats state them, counted from the entry's first
// byte unless said otherwise; kept apart from the readers' own constants so that
// a wrong constant in a reader cannot pass through both. The writer below lays
// entries out by them, and tests and hostile-file builders patch entries by them.
namespace sceneLayout {
// Common to the three entry formats.
constexpr uint32_t headerSize = 16;          // the entry header, and every chunk and sub-chunk header
constexpr uint32_t chunkLengthField = 8;     // in a chunk header
constexpr uint32_t nameSize = 8;
constexpr uint32_t directoryRecordSize = 16; // the 8-byte name, then the offset
constexpr uint32_t recordOffsetField = 8;    // in a directory record
// Material and geometry entries keep their directory in the first chunk: its
// size at 44, its records from 48 (entry header, chunk header, sub-chunk header).
constexpr uint32_t directorySizeField = 44;
constexpr uint32_t firstDirectoryRecord = 48;
constexpr uint32_t firstRecordOffsetField = firstDirectoryRecord + recordOffsetField;
// A material record: the slot count at 268, 2 bytes, then 32-byte slot records.
constexpr uint32_t slotCountField = 268;
constexpr uint32_t firstSlotRecord = 272;
constexpr uint32_t slotRecordSize = 32;
// An object record: its length at byte 8 of its header, then its sub-chunks; a
// PRIM chunk is 80 bytes, its fields counted from its first byte.
constexpr uint32_t objectHeaderSize = headerSize;
constexpr uint32_t primChunkSize = 80;
constexpr uint32_t primIndexListField = 16;
constexpr uint32_t primVertexDataField = 20;
constexpr uint32_t primVertexCountField = 44;
constexpr uint32_t primIndexCountField = 56;
// Vertex data: a descriptor at byte 20, 28 bytes; an index list: 32 bytes before its indices.
constexpr uint32_t vertexDescriptorField = 20;
constexpr uint32_t vertexDescriptorSize = 28;
constexpr uint32_t indexListHeaderSize = 32;
// An instance entry: the first chunk at 16, its length at 24; the directory in
// the third chunk K, its records from K + 32. In an instance record, the
// material list offset at byte 84 and the object name offset at byte 96. A
// material list: a header, then one 16-byte material-name record per prim.
constexpr uint32_t firstChunkLengthField = headerSize + chunkLengthField;
constexpr uint32_t directoryRecordsInChunk = 2 * headerSize;
constexpr uint32_t materialListField = 84;
constexpr uint32_t objectNameField = 96;
constexpr uint32_t materialListHeaderSize = headerSize;
constexpr uint32_t materialNameRecordSize = 16;
} // namespace sceneLayout

// Material entries.

struct SlotSpec {
    std::string kind;
    std::string texture; // empty: the slot has no texture
};

struct MaterialSpec {
    std::string name;
    std::vector<SlotSpec> slots;
};

struct MaterialEntrySpec {
    std::vector<MaterialSpec> materials;
    std::optional<uint32_t> directorySize; // default 16 + 16 x the material count
    bool recordsReversed = false;          // material records stored in reverse directory order
};

std::string writeMaterialEntry(MaterialEntrySpec const& spec);

// Geometry entries.

struct PrimSpec {
    std::vector<glm::vec3> positions;
    // uvSets[k][vertex]; the count of sets is the stored UV set count. Pairs are
    // written with layouts 16 and 1 only; a missing pair is written as (0, 0).
    std::vector<std::vector<glm::vec2>> uvSets;
    unsigned layout = 16;
    // Descriptor flags by byte; each set one (value 1) adds its filler bytes to
    // the attribute records of planar layouts.
    unsigned flag2 = 0, flag4 = 0, flag10 = 0, flag12 = 0;
    std::vector<uint16_t> strip;
    uint32_t sizeField = 80;              // the chunk is 80 bytes whatever this says
    std::optional<uint32_t> vertexCount; // default positions.size()
    std::optional<uint32_t> indexCount;  // default strip.size()
};

struct SubChunkSpec {
    std::string tag;     // "PRIM" writes prim
    PrimSpec prim;
    uint32_t size = 0;   // the size field of any other tag
    uint32_t extent = 0; // the bytes written for any other tag, header included
};

SubChunkSpec primChunk(PrimSpec const& prim);
// A sub-chunk of another tag, size bytes long.
SubChunkSpec otherChunk(std::string const& tag, uint32_t size);
// A header of another tag alone, whose size field says what it likes.
SubChunkSpec headerOnlyChunk(std::string const& tag, uint32_t sizeField);

struct ObjectSpec {
    std::string name;
    std::vector<SubChunkSpec> chunks;
    std::optional<uint32_t> length; // default: header plus all sub-chunks
};

struct GeometryEntrySpec {
    std::vector<ObjectSpec> objects;
    std::optional<uint32_t> directorySize;
};

std::string writeGeometryEntry(GeometryEntrySpec const& spec);

// Instance entries.

struct InstanceSpec {
    std::string name;
    glm::mat4 transform { 1.0f };
    std::optional<std::string> objectName;  // none: object name offset 0
    std::vector<std::string> materialNames; // one material-name record per prim
};

struct InstanceEntrySpec {
    std::vector<InstanceSpec> instances;
    uint32_t firstChunkLength = 32;  // the chunks span their length, or one header if less
    uint32_t secondChunkLength = 48;
    std::optional<uint32_t> directorySize;
};

// Material lists come last, the last instance's list at the very end, so that a
// reader looking for more records than were written runs into the end of the file.
std::string writeInstanceEntry(InstanceEntrySpec const& spec);

// A copy of the entry with the four bytes at `at` set to `value`.
std::string patched(std::string entry, uint32_t at, uint32_t value);

// Where the entry directory of an instance entry puts its first record, found by
// stepping over the entry's first two chunks by their lengths.
uint32_t firstInstanceDirectoryRecord(std::string const& entry);
// The position of the offset field of directory record `record`.
uint32_t directoryRecordOffsetAt(size_t record, uint32_t firstRecord = sceneLayout::firstDirectoryRecord);

// The 8 bytes stored for a name, and the 8 bytes of a name buffer, as strings.
std::string storedName(std::string const& text);
std::string nameBytes(unsigned char const* name);

// Deletes what the readers handed over.
template <typename T>
void deleteAll(std::vector<T*>& owned)
{
    for (T* item : owned)
        delete item;
    owned.clear();
}

// A temporary file holding filler bytes up to the entry offset, then the entry,
// open for binary reading; closed with the object.
class EntryFile {
public:
    explicit EntryFile(std::string const& entry, uint32_t entryOffset = 1000);
    ~EntryFile();
    EntryFile(EntryFile const&) = delete;
    EntryFile& operator=(EntryFile const&) = delete;

    FILE* file;
    uint32_t entryOffset;
};

} // namespace testsupport
