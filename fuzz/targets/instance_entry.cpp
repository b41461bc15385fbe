// The instance reader and its linking over any file, with the materials and objects
// read from the same file. The input is the file; its first twelve bytes give the
// entry offsets of the material, geometry and instance entries.
// What must hold: no more instances than the file has 16-byte directory records;
// an instance links the first object of its object name, and a prim's material is
// the first material of its name, both from the lists given; instances, objects
// and materials each released once by their own holder (AddressSanitizer); memory
// linear in the input's size; the linking's steps in step with what it reads,
// through a counting stream, and with the input's size (fuzz::requireWorkInStep).
#include <map>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "gamedata/_2DMLoader.h"
#include "gamedata/_3DDLoader.h"
#include "gamedata/_3DGLoader.h"
#include "tests/support/CountingFile.h"
#include "tests/support/WorkCount.h"

namespace {

constexpr size_t directoryRecordSize = 16;
constexpr size_t nameSize = 8;

std::string nameKey(unsigned char const* name)
{
    return std::string(reinterpret_cast<char const*>(name), nameSize);
}

// The first item of each name; an item whose name is null has none.
template <typename T>
std::map<std::string, T*> firstOfEachName(std::vector<T*> const& items)
{
    std::map<std::string, T*> first;
    for (T* item : items)
        if (item->name)
            first.emplace(nameKey(item->name), item);
    return first;
}

template <typename T>
void deleteEach(std::vector<T*>& items)
{
    for (T* item : items)
        delete item;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::require(!fuzz::workBoundCalibrated || testsupport::WorkCount::available(),
        "no steps counted: gamedata/ built without trace-loads");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    testsupport::CountingFile input(std::string(reinterpret_cast<char const*>(data), size));
    fuzz::HeapPeak heap;
    std::vector<Material*> materials = load2DM(input.file, fuzz::u32At(data, size, 0));
    std::vector<Object*> objects = load3DG(input.file, fuzz::u32At(data, size, 4));
    input.resetCounts();
    testsupport::WorkCount work;
    std::vector<Instance*> instances = load3DD(input.file, fuzz::u32At(data, size, 8), objects, materials);
    fuzz::requireWorkInStep(work.steps(), input.bytesRead, size);
    fuzz::requireLinearHeap(heap, size);

    fuzz::require(instances.size() * directoryRecordSize <= size, "more instances than directory records in the file");
    std::map<std::string, Object*> const firstObject = firstOfEachName(objects);
    std::map<std::string, Material*> const firstMaterial = firstOfEachName(materials);
    for (Instance const* instance : instances) {
        if (!instance->object)
            continue;
        fuzz::require(instance->objectName != nullptr, "an instance linked without an object name");
        auto const named = firstObject.find(nameKey(instance->objectName));
        fuzz::require(named != firstObject.end() && named->second == instance->object,
            "an instance linked to another object than the first of its name");
    }
    for (Object const* object : objects) {
        for (Prim const* prim : object->prims) {
            if (!prim->material)
                continue;
            auto const named = firstMaterial.find(nameKey(prim->material->name));
            fuzz::require(named != firstMaterial.end() && named->second == prim->material,
                "a prim given another material than the first of its name");
        }
    }

    deleteEach(instances);
    deleteEach(objects);
    deleteEach(materials);
    return 0;
}
