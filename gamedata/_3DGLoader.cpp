#include "gamedata/_3DGLoader.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "gamedata/EntryChunks.h"

using namespace entry;

namespace {

// A PRIM chunk after its sub-chunk header; the walk takes 80 bytes whatever its size says.
constexpr uint32_t primChunkSize = 80;
constexpr long primUnreadBeforeVertexCount = 20;
constexpr long primUnreadBeforeIndexCount = 8;
constexpr long primUnreadAtEnd = 20;

// Where a walk goes after a sub-chunk that ends it: past every position.
constexpr uint64_t nowhere = UINT64_MAX;

struct PrimFields {
    uint32_t vbOffset, ibOffset, vertexCount, indexCount;
};

// Reads the body of a PRIM chunk whose header was just read; false when the file ends inside it.
bool readPrimChunk(FILE* file, PrimFields& prim)
{
    return readU32(file, prim.ibOffset) && readU32(file, prim.vbOffset)
        && skipBytes(file, primUnreadBeforeVertexCount) && readU32(file, prim.vertexCount)
        && skipBytes(file, primUnreadBeforeIndexCount) && readU32(file, prim.indexCount)
        && skipBytes(file, primUnreadAtEnd);
}

struct ObjectRecord {
    uint64_t firstSubChunk;
    uint64_t end; // the walk goes on while it stands before this position
};

// Walks the sub-chunks of object records. A walk from a position always goes on
// the same way, so object records that share their sub-chunks (several directory
// records naming one object record, or records starting inside one another) meet
// on the same path: each header is read once per reader call, and links past the
// headers already read let every later walk step from one PRIM chunk to the next
// without going through the others again (path compression, as in union-find).
class SubChunkWalker {
public:
    SubChunkWalker(FILE* file, CoveredBytes& covered) : file(file), covered(covered) {}

    // The record's header, read once however many directory records name it:
    // false when the file ends inside it.
    bool readRecord(uint32_t recordAt, ObjectRecord& record)
    {
        auto known = records.find(recordAt);
        if (known == records.end()) {
            uint32_t length = 0;
            bool const readable = readChunkLength(file, recordAt, length);
            if (readable)
                covered.add(recordAt, chunkHeaderSize);
            // Positions are 32-bit sums up to the first sub-chunk; the walk then steps
            // on through the file, and goes on while it has walked less than the length.
            uint64_t const first = uint32_t(recordAt + chunkHeaderSize);
            ObjectRecord const read { first, first + std::max(length, chunkHeaderSize) - chunkHeaderSize };
            known = records.emplace(recordAt, std::make_pair(readable, read)).first;
        }
        record = known->second.second;
        return known->second.first;
    }

    // Reads the headers of the record's walk that no walk has read yet. The walk
    // tests after each sub-chunk, so the first is read whatever the length says.
    void read(ObjectRecord const& record)
    {
        uint64_t at = record.firstSubChunk;
        do {
            if (!chain.count(at))
                readSubChunk(at);
            at = firstUnread(chain[at].next);
        } while (at < record.end);
    }

    // The PRIM chunks of a record read before, in order, each handed to take
    // until it answers false.
    template <typename Take>
    void prims(ObjectRecord const& record, Take take)
    {
        uint64_t at = firstPrim(record.firstSubChunk);
        while ((at == record.firstSubChunk || at < record.end) && chain.count(at)) {
            if (!take(chain[at].prim))
                return;
            at = firstPrim(chain[at].next);
        }
    }

    // Every PRIM chunk read so far, once each.
    std::vector<PrimFields> const& primsRead() const { return distinctPrims; }

private:
    struct SubChunk {
        uint64_t next;       // the next header's position, or nowhere
        bool isPrim;
        PrimFields prim;
        uint64_t pastRead;   // a later position on the path; only read headers lie between
        uint64_t pastOthers; // likewise, only headers of other tags lie between
    };

    // A sub-chunk smaller than its header ends the walk, as stepping by it would
    // stand still or step back; so does the end of the file.
    void readSubChunk(uint64_t at)
    {
        SubChunk read { nowhere, false, {}, nowhere, nowhere };
        SubChunkHeader header;
        if (seekTo(file, at) && readSubChunkHeader(file, header)) {
            if (!hasTag(header, "PRIM")) {
                covered.add(at, chunkHeaderSize);
                if (header.size >= chunkHeaderSize)
                    read.next = at + header.size;
            } else if (readPrimChunk(file, read.prim)) {
                covered.add(at, primChunkSize);
                read.isPrim = true;
                read.next = at + primChunkSize;
                distinctPrims.push_back(read.prim);
            }
        }
        read.pastRead = read.pastOthers = read.next;
        chain.emplace(at, read);
    }

    // The first position from `at` on that no walk has read.
    uint64_t firstUnread(uint64_t at)
    {
        return follow(at, &SubChunk::pastRead, [](SubChunk const&) { return true; });
    }

    // The first PRIM chunk, or the first unread position, from `at` on.
    uint64_t firstPrim(uint64_t at)
    {
        return follow(at, &SubChunk::pastOthers, [](SubChunk const& s) { return !s.isPrim; });
    }

    // Follows `link` from `at` while the header there is read and `skip` holds,
    // then points every header passed straight at where it stopped.
    template <typename Skip>
    uint64_t follow(uint64_t at, uint64_t SubChunk::*link, Skip skip)
    {
        uint64_t stop = at;
        for (auto found = chain.find(stop); found != chain.end() && skip(found->second); found = chain.find(stop))
            stop = found->second.*link;
        while (at != stop) {
            SubChunk& passed = chain.find(at)->second;
            at = passed.*link;
            passed.*link = stop;
        }
        return stop;
    }

    FILE* file;
    CoveredBytes& covered;
    std::unordered_map<uint32_t, std::pair<bool, ObjectRecord>> records; // readable, and where it walks
    std::unordered_map<uint64_t, SubChunk> chain;
    std::vector<PrimFields> distinctPrims;
};

std::string countOf(size_t part, size_t whole, char const* what)
{
    return std::to_string(part) + " of " + std::to_string(whole) + " " + what;
}

} // namespace

std::vector<Object*> load3DG(FILE* file, uint32_t entryOffset)
{
    std::vector<Object*> objects;
    CoveredBytes covered(file);
    for (DirectoryRecord const& record : readEntryDirectory(file, entryOffset + entryHeaderSize, covered))
        objects.push_back(new Object(record.name, int32_t(entryOffset + record.offset)));

    // Everything the entry covers is read before anything is kept, so that the
    // budget is known before the first prim is made.
    SubChunkWalker walker(file, covered);
    std::vector<ObjectRecord> records(objects.size(), ObjectRecord { 0, 0 });
    std::vector<bool> walkable(objects.size(), false);
    for (size_t i = 0; i < objects.size(); ++i) {
        walkable[i] = walker.readRecord(uint32_t(objects[i]->offset), records[i]);
        if (walkable[i])
            walker.read(records[i]);
    }
    for (PrimFields const& fields : walker.primsRead())
        Prim(fields.vbOffset, fields.ibOffset, fields.vertexCount, fields.indexCount)
            .AddDataBytes(file, entryOffset, covered);
    ReadBudget budget(allocationAllowance(covered.total()));

    size_t objectsCut = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!walkable[i])
            continue;
        Object& object = *objects[i];
        uint64_t const refusedBefore = budget.refused;
        walker.prims(records[i], [&](PrimFields const& prim) {
            if (!budget.spend(sizeof(Prim)))
                return false;
            object.AddPrim(new Prim(prim.vbOffset, prim.ibOffset, prim.vertexCount, prim.indexCount));
            return true;
        });
        objectsCut += budget.refused > refusedBefore ? 1 : 0;
    }
    size_t prims = 0;
    uint64_t const refusedBeforeMeshes = budget.refused;
    for (Object* object : objects) {
        object->LoadPrims(file, entryOffset, budget);
        prims += object->prims.size();
    }

    // After the first refusal every charge fails, and each prim makes at most one.
    size_t const primsCut = budget.refused - refusedBeforeMeshes;
    std::vector<std::string> leftOut;
    if (objectsCut > 0)
        leftOut.push_back("the prims of " + countOf(objectsCut, objects.size(), "objects"));
    if (primsCut > 0)
        leftOut.push_back("the meshes or triangles of " + countOf(primsCut, prims, "prims"));
    if (!leftOut.empty())
        warnBudgetSpent("geometry", entryOffset, leftOut);
    return objects;
}
