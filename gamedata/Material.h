#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace entry {
class CoveredBytes;
struct ReadBudget;
}

// One material of a material entry: the texture slots of the kinds the renderer
// takes, and a readable line for every slot that names a texture.
//
// The material owns its name buffer and the slot kind and texture name buffers
// of its accepted slots; the destructor releases them all.
class Material {
public:
    unsigned char* name;                     // 8 bytes, from the entry directory
    int32_t offset;                          // of the material record, from the entry offset
    std::vector<unsigned char*> textureNames; // 8 bytes each, one per accepted slot
    std::vector<unsigned char*> slotNames;    // 8 bytes each, parallel to textureNames
    std::vector<unsigned int> textureIds;     // parallel to textureNames; 0 as read
    std::vector<std::string> descriptions;    // "kind -> texture" for every slot with a texture

    Material(unsigned char* name, int32_t offset);
    ~Material();
    Material(Material const&) = delete;
    Material& operator=(Material const&) = delete;

    // Reads the slot records, charging each to the budget; called once, right
    // after construction. The end of the file or of the budget ends the slots.
    void Read(FILE* file, uint32_t entryOffset, entry::ReadBudget& budget);
    // True when every accepted slot is a COLOR slot, also when there is none.
    bool AllColor() const;
    // Adds the bytes Read reads, slot count to last slot record, to covered.
    void AddRecordBytes(FILE* file, uint32_t entryOffset, entry::CoveredBytes& covered) const;
};
