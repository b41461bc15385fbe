#include "gamedata/_3DGLoader.h"

#include "gamedata/EntryChunks.h"

using namespace entry;

namespace {

// A PRIM chunk after its sub-chunk header; the walk takes 80 bytes whatever its size says.
constexpr uint32_t primChunkSize = 80;
constexpr long primUnreadBeforeVertexCount = 20;
constexpr long primUnreadBeforeIndexCount = 8;
constexpr long primUnreadAtEnd = 20;

// Reads the body of a PRIM chunk whose header was just read; null when the file ends inside it.
Prim* readPrimChunk(FILE* file)
{
    uint32_t ibOffset, vbOffset, vertexCount, indexCount;
    bool const complete = readU32(file, ibOffset) && readU32(file, vbOffset)
        && skipBytes(file, primUnreadBeforeVertexCount) && readU32(file, vertexCount)
        && skipBytes(file, primUnreadBeforeIndexCount) && readU32(file, indexCount)
        && skipBytes(file, primUnreadAtEnd);
    return complete ? new Prim(vbOffset, ibOffset, vertexCount, indexCount) : nullptr;
}

// Walks the sub-chunks of the object record; the length bounds the walk, which
// tests after each sub-chunk, so one is always read. A sub-chunk smaller than its
// header ends the walk, as stepping by it would stand still or step back; so do
// the end of the file and the end of the budget.
void readPrims(FILE* file, Object& object, ReadBudget& budget)
{
    uint32_t const recordAt = uint32_t(object.offset);
    uint32_t length;
    if (!readChunkLength(file, recordAt, length) || !seekTo(file, recordAt + chunkHeaderSize))
        return;
    uint64_t walked = chunkHeaderSize;
    do {
        SubChunkHeader header;
        if (!readSubChunkHeader(file, header))
            return;
        if (hasTag(header, "PRIM")) {
            Prim* prim = budget.spend(sizeof(Prim)) ? readPrimChunk(file) : nullptr;
            if (!prim)
                return;
            object.AddPrim(prim);
            walked += primChunkSize;
        } else {
            if (header.size < chunkHeaderSize || !skipBytes(file, long(header.size - chunkHeaderSize)))
                return;
            walked += header.size;
        }
    } while (walked < length);
}

} // namespace

std::vector<Object*> load3DG(FILE* file, uint32_t entryOffset)
{
    std::vector<Object*> objects;
    ReadBudget budget(file, entryOffset);
    for (DirectoryRecord const& record : readEntryDirectory(file, entryOffset + entryHeaderSize, budget))
        objects.push_back(new Object(record.name, int32_t(entryOffset + record.offset)));
    for (Object* object : objects)
        readPrims(file, *object, budget);
    for (Object* object : objects)
        object->LoadPrims(file, entryOffset, budget);
    return objects;
}
