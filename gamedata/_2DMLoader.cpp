#include "gamedata/_2DMLoader.h"

#include "gamedata/EntryChunks.h"

using namespace entry;

std::vector<Material*> load2DM(FILE* file, uint32_t entryOffset)
{
    std::vector<Material*> materials;
    ReadBudget budget(file, entryOffset);
    for (DirectoryRecord const& record : readEntryDirectory(file, entryOffset + entryHeaderSize, budget))
        materials.push_back(new Material(record.name, int32_t(record.offset)));
    for (Material* material : materials)
        material->Read(file, entryOffset, budget);
    return materials;
}
