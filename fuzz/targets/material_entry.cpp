// The material reader over any file. The input is the file; its first four bytes
// give the entry offset.
// What must hold: no more materials than the file has 16-byte directory records;
// per material the three slot lists parallel, only accepted slot kinds kept, no
// texture id but 0, a description for every kept slot; each buffer released once
// (AddressSanitizer); memory linear in the input's size.
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "gamedata/_2DMLoader.h"

namespace {

constexpr size_t directoryRecordSize = 16;
constexpr size_t nameSize = 8;

// COLOR and NEONGLOW exactly, and every kind that begins with DETAIL or MARKS.
bool acceptedKind(unsigned char const* kind)
{
    return std::memcmp(kind, "COLOR", 6) == 0 || std::memcmp(kind, "NEONGLOW", nameSize) == 0
        || std::memcmp(kind, "DETAIL", 6) == 0 || std::memcmp(kind, "MARKS", 5) == 0;
}

void requireWellKept(Material const& material)
{
    size_t const slots = material.textureNames.size();
    fuzz::require(material.slotNames.size() == slots && material.textureIds.size() == slots,
        "slot lists that are not parallel");
    fuzz::require(material.descriptions.size() >= slots, "a kept slot without a description");
    for (size_t i = 0; i < slots; ++i) {
        fuzz::require(acceptedKind(material.slotNames[i]), "a slot kept whose kind is not accepted");
        fuzz::require(material.textureNames[i][0] != 0, "a slot kept that names no texture");
        fuzz::require(material.textureIds[i] == 0, "a texture id other than 0 as read");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputFile input(data, size);
    fuzz::HeapPeak heap;
    std::vector<Material*> materials = load2DM(input.file, fuzz::u32At(data, size, 0));
    fuzz::requireLinearHeap(heap, size);

    fuzz::require(materials.size() * directoryRecordSize <= size, "more materials than directory records in the file");
    for (Material* material : materials)
        requireWellKept(*material);
    for (Material* material : materials)
        delete material;
    return 0;
}
