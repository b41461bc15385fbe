#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "gamedata/Instance.h"
#include "gamedata/Material.h"
#include "gamedata/Object.h"

// The instances of the instance entry at entryOffset, in directory order, each
// read and linked to the first object of its object name; the prims of a linked
// object get the first material of each name in the instance's material list.
// Neither list changes. The caller owns the instances and deletes them; objects
// and materials stay with their own holders, and must outlive the instances.
//
// Instances may share objects and material lists: names are looked up in an
// index built once per call, and each object's prims take their materials from
// the last instance that names one, so a list read for an object is not read
// again for it, and a prim once set is not stepped on again by any list. Every
// step of the lists' walks is a record visit, and record visits are held to one
// per byte the entry's records cover plus 65,536; a read that this budget stops
// prints one "[WARNING] instance entry at ..." line naming how many instances'
// material names were left unread.
std::vector<Instance*> load3DD(FILE* file, uint32_t entryOffset, std::vector<Object*>& objects,
    std::vector<Material*>& materials);
