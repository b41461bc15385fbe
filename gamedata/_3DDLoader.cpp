#include "gamedata/_3DDLoader.h"

#include "gamedata/EntryChunks.h"
#include "gamedata/Prim.h"

using namespace entry;

namespace {

constexpr uint32_t materialListHeaderSize = 16;
constexpr long materialRecordUnreadBytes = 8; // after the name

// The directory lies in the third chunk; the first two are stepped over by their
// lengths. A length below a header cannot be stepped over: the entry gives no instances.
bool findDirectoryChunk(FILE* file, uint32_t entryOffset, uint32_t& chunkAt)
{
    chunkAt = entryOffset + entryHeaderSize;
    for (int skipped = 0; skipped < 2; ++skipped) {
        uint32_t length;
        if (!readChunkLength(file, chunkAt, length) || length < chunkHeaderSize)
            return false;
        chunkAt += length;
    }
    return true;
}

template <typename T>
T* firstNamed(std::vector<T*> const& list, unsigned char const* name)
{
    for (T* item : list)
        if (sameName(item->name, name))
            return item;
    return nullptr;
}

// Sets prim n's material from material-name record n. A name that matches no
// material leaves the prim's material as it was; the end of the file ends the list.
void setMaterials(FILE* file, uint32_t listAt, Object& object, std::vector<Material*> const& materials)
{
    if (object.prims.empty() || !seekTo(file, listAt + materialListHeaderSize))
        return;
    for (Prim* prim : object.prims) {
        unsigned char name[nameSize];
        if (!readBytes(file, name, nameSize))
            return;
        skipBytes(file, materialRecordUnreadBytes);
        if (Material* material = firstNamed(materials, name))
            prim->material = material;
    }
}

void link(FILE* file, uint32_t entryOffset, Instance& instance, std::vector<Object*> const& objects,
    std::vector<Material*> const& materials)
{
    Object* object = instance.objectName ? firstNamed(objects, instance.objectName) : nullptr;
    if (!object)
        return;
    setMaterials(file, entryOffset + instance.materialListOffset, *object, materials);
    instance.object = object;
}

} // namespace

std::vector<Instance*> load3DD(FILE* file, uint32_t entryOffset, std::vector<Object*>& objects,
    std::vector<Material*>& materials)
{
    std::vector<Instance*> instances;
    uint32_t directoryChunkAt;
    if (!findDirectoryChunk(file, entryOffset, directoryChunkAt))
        return instances;
    ReadBudget budget(file, entryOffset);
    for (DirectoryRecord const& record : readEntryDirectory(file, directoryChunkAt, budget))
        instances.push_back(new Instance(record.name, record.offset));
    for (Instance* instance : instances)
        instance->Read(file, entryOffset);
    for (Instance* instance : instances)
        link(file, entryOffset, *instance, objects, materials);
    return instances;
}
