// The geometry reader over any file, then the upload of every mesh. The input is
// the file; its first four bytes give the entry offset.
// What must hold: no more objects than the file has 16-byte directory records;
// every mesh of a prim with the same positions and triangles, every index it keeps
// below its vertex count; every GL name the meshes make deleted once when the
// objects go; memory linear in the input's size.
#include "fuzz/FuzzSupport.h"
#include "fuzz/GlLedger.h"
#include "gamedata/_3DGLoader.h"
#include "render/texturedModel.h"

namespace {

constexpr size_t directoryRecordSize = 16;

void requireIndicesInside(Prim const& prim)
{
    for (TexturedModel const* model : prim.models) {
        fuzz::require(model->positions.size() == prim.models[0]->positions.size()
                && model->indices == prim.models[0]->indices,
            "meshes of one prim with other positions or triangles");
        fuzz::require(model->indices.size() % 3 == 0, "an index list that is not whole triangles");
        for (unsigned short index : model->indices)
            fuzz::require(index < model->positions.size(), "an index not below its mesh's vertex count");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGl();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputFile input(data, size);
    fuzz::HeapPeak heap;
    std::vector<Object*> objects = load3DG(input.file, fuzz::u32At(data, size, 0));

    fuzz::require(objects.size() * directoryRecordSize <= size, "more objects than directory records in the file");
    for (Object const* object : objects)
        for (Prim const* prim : object->prims)
            requireIndicesInside(*prim);
    for (Object* object : objects)
        object->BuildPrims();
    fuzz::requireLinearHeap(heap, size);

    for (Object* object : objects)
        delete object;
    fuzz::requireNoLiveGlNames("after the objects are deleted");
    return 0;
}
