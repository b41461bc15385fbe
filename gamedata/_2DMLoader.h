#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "gamedata/Material.h"

// The materials of the material entry at entryOffset, in directory order, each
// read. The caller owns the materials and deletes them.
//
// Directory records may share one material record, so what the slots keep is
// held to a budget sized by the bytes the directory and the distinct material
// records cover (not by what follows the entry in its file). A read that the
// budget stops prints one "[WARNING] material entry at ..." line naming how many
// materials lost slots.
std::vector<Material*> load2DM(FILE* file, uint32_t entryOffset);
