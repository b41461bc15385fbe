#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/BankWriter.h"
#include "tests/support/SectorFileWriter.h"

// Bank files that ask a reader for much work with few bytes: many records that
// point at the same data. Built with the fixture writers, then patched where the
// entry formats keep their offsets, so that many records point at one. Sizes are
// parameters: tests and benchmarks grow them, and tools/write_regression_files
// writes small ones into fuzz/regressions/.
namespace testsupport {

// "scene.2dm": `materials` directory records, named m0, m1, ..., all on one
// material record without slots.
// "scene.3dg": the object "obj" of `prims` PRIM chunks, all on one vertex block
// of 3 vertices with one UV set and one strip 0, 1, 2.
// "scene.3dd": `instances` instances, each linking "obj", all on one material
// list of `prims` records that name the last material.
Bank sharedMaterialListBank(size_t materials, size_t prims, size_t instances);

// The name of material `index` in sharedMaterialListBank.
std::string sharedMaterialName(size_t index);

// "scene.2dm" and "scene.3dg" as in sharedMaterialListBank, with one material m0.
// "scene.3dd": `instances` instances, each linking "obj" through a material list
// at an offset of its own. The last instance's list names m0 for every prim; the
// others' lists are their 16-byte headers alone, so that their records are the
// lists after them.
Bank distinctMaterialListsBank(size_t prims, size_t instances);

// "scene.2dm" and "scene.3dg" as in distinctMaterialListsBank. "scene.3dd":
// `instances` instances linking "obj", instance i's material list starting i
// records into one run of instances - 1 + prims records naming m0: every list
// names m0 for every prim, all within the file.
Bank materialListWindowsBank(size_t prims, size_t instances);

// "scene.3dg": `records` objects over one chain of `otherChunks` 16-byte
// sub-chunks of another tag followed by one PRIM chunk (3 vertices, one UV set,
// strip 0, 1, 2), so that every object has that one prim.
// Shared: every directory record names the one object record.
// Overlapping (records at most otherChunks + 1): object record k starts 16 x k
// bytes into the first, on the header of its sub-chunk k - 1, whose length field
// is set to reach the end of the first record.
Bank sharedObjectRecordBank(size_t records, size_t otherChunks, bool overlapping);

// `names` texture entry names, t0.2db, t1.2db, ..., all on one texture entry
// named "shared" that claims width x height DXT1 pixels and holds no pixel data.
Bank sharedTextureEntryBank(size_t names, int width, int height);

// A geometry entry of the one object "obj" whose `prims` prims all use one
// vertex block of `vertices` vertices with `uvSets` UV sets, one or two (layout
// 16): vertex v at (v mod 100, v / 100 rounded down, t), t = v / vertices as
// floats, its pair of set 0 (t, 0.25) and of set 1 (0.75, t). Each prim has its
// own strip of `stripLength` indices, prim k's running k, k + 1, ... (modulo the
// vertex count), unless sharedStrip: then every prim uses prim 0's strip and the
// entry ends with it.
std::string sharedVertexBlockEntry(size_t prims, size_t vertices, size_t stripLength, bool sharedStrip,
    size_t uvSets = 2);

// The sector's bank file holding its ".3dg" entry of 224 filler bytes and
// `heights` samples i / 4, whose record in the entry table then says entryOffset.
Bank sectorBankWithHeightmapEntryAt(SectorGridIndex const& sector, size_t heights, uint32_t entryOffset);

// The sector's bank file holding only its "-c.2db" entry, which claims width x
// height DXT1 pixels and holds no pixel data.
Bank sectorTextureClaimBank(SectorGridIndex const& sector, int width, int height);

// Sets the entry offset of entry record `record` in the bank's entry table.
void setEntryOffset(Bank& bank, size_t record, uint32_t offset);

// What a reader handed over, deleted when the holder goes, also when a failed
// assertion leaves the test early.
template <typename T>
struct Owned {
    std::vector<T*> list;
    Owned() = default;
    Owned(Owned const&) = delete;
    Owned& operator=(Owned const&) = delete;
    ~Owned()
    {
        for (T* item : list)
            delete item;
    }
};

} // namespace testsupport
