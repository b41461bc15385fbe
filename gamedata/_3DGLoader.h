#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "gamedata/Object.h"
#include "gamedata/Prim.h"

// The objects of the geometry entry at entryOffset, in directory order, with
// their prims read and their meshes filled but not uploaded (Object::BuildPrims
// does that with a GL context). The caller owns the objects and deletes them.
//
// Records may share what they point at: directory records one object record,
// prims one vertex block. Each sub-chunk header is read once per call however
// many object records walk over it, and what the prims and meshes keep is held
// to a budget sized by the bytes the entry's records cover, each byte counted
// once, so an entry reads the same wherever it stands in its file. A read that
// the budget stops prints one "[WARNING] geometry entry at ..." line naming how
// many objects lost prims and how many prims lost meshes or triangles.
std::vector<Object*> load3DG(FILE* file, uint32_t entryOffset);
