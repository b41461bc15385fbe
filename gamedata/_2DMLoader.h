#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "gamedata/Material.h"

// The materials of the material entry at entryOffset, in directory order, each
// read. The caller owns the materials and deletes them.
std::vector<Material*> load2DM(FILE* file, uint32_t entryOffset);
