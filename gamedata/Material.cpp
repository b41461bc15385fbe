#include "gamedata/Material.h"

#include <cstring>

#include "gamedata/EntryChunks.h"

using namespace entry;

namespace {

constexpr uint32_t slotCountField = 268; // in a material record
constexpr long slotCountUnreadBytes = 2;
constexpr long slotUnreadBytes = 16;     // after the kind and the texture name
constexpr uint64_t slotRecordSize = 2 * nameSize + slotUnreadBytes;
constexpr uint64_t slotCountBytes = 2 + slotCountUnreadBytes;
// The most a slot record keeps: its two names, its list entries and its
// description, "kind -> texture" at its longest with its zero byte.
constexpr uint64_t slotBytes = 2 * nameSize + 2 * sizeof(unsigned char*) + sizeof(unsigned int)
    + sizeof(std::string) + 2 * nameSize + sizeof(" -> ");

struct SlotKeyword {
    char const* keyword;
    size_t bytesCompared; // one more than the keyword's length takes in its zero byte
};

// COLOR must end with its zero byte, NEONGLOW fills the whole name, and DETAIL
// and MARKS take every kind they begin (DETAIL1 to DETAIL3 and MARKS2 included).
constexpr SlotKeyword acceptedKinds[] = {
    { "COLOR", 6 },
    { "DETAIL", 6 },
    { "NEONGLOW", 8 },
    { "MARKS", 5 },
};

bool isAccepted(unsigned char const* kind)
{
    for (SlotKeyword const& accepted : acceptedKinds)
        if (std::memcmp(kind, accepted.keyword, accepted.bytesCompared) == 0)
            return true;
    return false;
}

bool isColor(unsigned char const* kind)
{
    return std::memcmp(kind, "COLOR", 6) == 0;
}

} // namespace

Material::Material(unsigned char* name, int32_t offset)
    : name(name)
    , offset(offset)
{
}

Material::~Material()
{
    delete[] name;
    for (unsigned char* texture : textureNames)
        delete[] texture;
    for (unsigned char* kind : slotNames)
        delete[] kind;
}

namespace {

bool readSlotCount(FILE* file, uint32_t entryOffset, int32_t offset, uint16_t& slotCount)
{
    return seekTo(file, entryOffset + uint32_t(offset) + slotCountField) && readU16(file, slotCount);
}

} // namespace

void Material::AddRecordBytes(FILE* file, uint32_t entryOffset, CoveredBytes& covered) const
{
    uint16_t slotCount = 0;
    if (readSlotCount(file, entryOffset, offset, slotCount))
        covered.add(uint32_t(entryOffset + uint32_t(offset) + slotCountField), slotCountBytes + slotCount * slotRecordSize);
}

void Material::Read(FILE* file, uint32_t entryOffset, ReadBudget& budget)
{
    uint16_t slotCount = 0;
    if (!readSlotCount(file, entryOffset, offset, slotCount))
        return;
    skipBytes(file, slotCountUnreadBytes);
    for (uint16_t k = 0; k < slotCount && budget.spend(slotBytes); ++k) {
        unsigned char* kind = readName(file);
        unsigned char* texture = kind ? readName(file) : nullptr;
        if (!texture) {
            delete[] kind;
            return;
        }
        skipBytes(file, slotUnreadBytes);
        if (texture[0] != 0)
            descriptions.push_back(nameText(kind) + " -> " + nameText(texture));
        if (texture[0] != 0 && isAccepted(kind)) {
            textureNames.push_back(texture);
            slotNames.push_back(kind);
            textureIds.push_back(0);
        } else {
            delete[] kind;
            delete[] texture;
        }
    }
}

bool Material::AllColor() const
{
    for (unsigned char const* kind : slotNames)
        if (!isColor(kind))
            return false;
    return true;
}
