/*
 * Makes one Material per directory record of a material entry, then reads every material against
 * one shared budget sized from the bytes the directory and all records cover. Materials whose read
 * raised the budget's refused count are reported in one warning.
 */
#include "gamedata/_2DMLoader.h"

#include <string>

#include "gamedata/EntryChunks.h"

using namespace entry;

std::vector<Material*> load2DM(FILE* file, uint32_t entryOffset)
{
    std::vector<Material*> materials;
    CoveredBytes covered(file);
    for (DirectoryRecord const& record : readEntryDirectory(file, entryOffset + entryHeaderSize, covered))
        materials.push_back(new Material(record.name, int32_t(record.offset)));
    for (Material const* material : materials)
        material->AddRecordBytes(file, entryOffset, covered);
    // Built only after every record's bytes are covered, so all materials share one allowance.
    ReadBudget budget(allocationAllowance(covered.total()));
    size_t cutMaterials = 0;
    for (Material* material : materials) {
        uint64_t const refusedBefore = budget.refused;
        material->Read(file, entryOffset, budget);
        // A rise in refused during this read marks this material as cut.
        if (budget.refused > refusedBefore)
            ++cutMaterials;
    }
    if (cutMaterials > 0)
        warnBudgetSpent("material", entryOffset,
            { "the slots of " + std::to_string(cutMaterials) + " of " + std::to_string(materials.size()) + " materials" });
    return materials;
}
