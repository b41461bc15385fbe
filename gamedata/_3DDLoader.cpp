#include "gamedata/_3DDLoader.h"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "gamedata/EntryChunks.h"
#include "gamedata/Prim.h"

using namespace entry;

namespace {

constexpr uint32_t materialListHeaderSize = 16;
constexpr uint32_t materialRecordSize = 16; // the name, then 8 bytes not compared
// Record visits a call may make beyond one per byte its records cover: objects
// sharing a material list read it once each.
constexpr uint64_t recordVisitFloor = 1 << 16;
// An instance record as Instance::Read reads it: the transform to the object name offset.
constexpr uint32_t instanceRecordFirstRead = 16;
constexpr uint32_t instanceRecordBytesRead = 84;

// The directory lies in the third chunk; the first two are stepped over by their
// lengths. A length below a header cannot be stepped over: the entry gives no instances.
bool findDirectoryChunk(FILE* file, uint32_t entryOffset, uint32_t& chunkAt, CoveredBytes& covered)
{
    chunkAt = entryOffset + entryHeaderSize;
    for (int skipped = 0; skipped < 2; ++skipped) {
        uint32_t length;
        if (!readChunkLength(file, chunkAt, length) || length < chunkHeaderSize)
            return false;
        covered.add(chunkAt, chunkHeaderSize);
        chunkAt += length;
    }
    return true;
}

// One object's material list as an instance names it: read once per call
// however many instances name the same pair.
using MaterialList = std::pair<Object*, uint32_t>; // the object, the list's first record

uint32_t firstRecordOf(uint32_t entryOffset, Instance const& instance)
{
    return entryOffset + instance.materialListOffset + materialListHeaderSize;
}

// The prims of one object that no instance has set yet, in prim order, as a
// chain: the first of them, and after each the next. A prim once set leaves the
// chain, so no later list steps on it again.
struct UnsetPrims {
    size_t first;
    std::vector<size_t> next; // next[n]: the unset prim after prim n; the prim count ends the chain

    explicit UnsetPrims(size_t prims)
        : first(0)
        , next(prims)
    {
        for (size_t n = 0; n < prims; ++n)
            next[n] = n + 1;
    }
};

// Sets the prims' materials from the instances' material-name records. The last
// instance whose record n names a material sets prim n of its object, so the
// instances are taken from the last: a prim that one has set is done, and a list
// read for the same object before is not read again. A record that names no
// material leaves its prim to earlier instances (or as it was); the end of the
// file ends a list. Each list walks only its object's prims still unset, one
// record visit each, and every visit is charged to the budget: the walks of all
// lists together take no more steps than the budget has. Returns how many
// instances it left unread.
size_t setMaterials(FILE* file, uint32_t entryOffset, std::vector<Instance*> const& instances,
    NameIndex<Material> const& materials, ReadBudget& budget)
{
    std::set<MaterialList> listsRead;
    std::map<Object*, UnsetPrims> unsetPrims; // made once per object
    size_t unread = 0;
    for (auto it = instances.rbegin(); it != instances.rend(); ++it) {
        Object* object = (*it)->object;
        uint32_t const firstRecord = firstRecordOf(entryOffset, **it);
        if (!object || object->prims.empty() || !listsRead.insert({ object, firstRecord }).second)
            continue;
        auto found = unsetPrims.find(object);
        if (found == unsetPrims.end())
            found = unsetPrims.emplace(object, UnsetPrims(object->prims.size())).first;
        UnsetPrims& unset = found->second;
        size_t const end = object->prims.size();
        // The link that leads to prim n: where a prim set here leaves the chain.
        size_t* link = &unset.first;
        while (*link != end) {
            size_t const n = *link;
            if (!budget.spend(1)) {
                ++unread;
                break;
            }
            unsigned char name[nameSize];
            if (!seekTo(file, firstRecord + uint64_t(n) * materialRecordSize) || !readBytes(file, name, nameSize))
                break;
            if (Material* material = materials.find(name)) {
                object->prims[n]->material = material;
                *link = unset.next[n];
            } else {
                link = &unset.next[n];
            }
        }
    }
    return unread;
}

} // namespace

std::vector<Instance*> load3DD(FILE* file, uint32_t entryOffset, std::vector<Object*>& objects,
    std::vector<Material*>& materials)
{
    std::vector<Instance*> instances;
    CoveredBytes covered(file);
    uint32_t directoryChunkAt;
    if (!findDirectoryChunk(file, entryOffset, directoryChunkAt, covered))
        return instances;
    for (DirectoryRecord const& record : readEntryDirectory(file, directoryChunkAt, covered))
        instances.push_back(new Instance(record.name, record.offset));
    for (Instance* instance : instances) {
        instance->Read(file, entryOffset);
        covered.add(uint32_t(entryOffset + instance->offset + instanceRecordFirstRead), instanceRecordBytesRead);
    }

    // The first object of each name wins, found without scanning the list.
    NameIndex<Object> const objectsByName(objects);
    std::set<MaterialList> lists;
    for (Instance* instance : instances) {
        instance->object = instance->objectName ? objectsByName.find(instance->objectName) : nullptr;
        if (instance->object)
            lists.insert({ instance->object, firstRecordOf(entryOffset, *instance) });
    }
    for (MaterialList const& list : lists)
        covered.add(list.second, uint64_t(list.first->prims.size()) * materialRecordSize);

    ReadBudget budget(covered.total() + recordVisitFloor);
    size_t const unread = setMaterials(file, entryOffset, instances, NameIndex<Material>(materials), budget);
    if (unread > 0)
        warnBudgetSpent("instance", entryOffset,
            { "the material names of " + std::to_string(unread) + " of " + std::to_string(instances.size())
                + " instances" });
    return instances;
}
