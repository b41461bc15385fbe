#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "gamedata/Object.h"
#include "gamedata/Prim.h"

// The objects of the geometry entry at entryOffset, in directory order, with
// their prims read and their meshes filled but not uploaded (Object::BuildPrims
// does that with a GL context). The caller owns the objects and deletes them.
std::vector<Object*> load3DG(FILE* file, uint32_t entryOffset);
