#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/HeapPeak.h"
#include "bench/SideBySide.h"
#include "gamedata/Options.h"
#include "gamedata/Textures.h"
#include "gamedata/_2DMLoader.h"
#include "gamedata/_3DDLoader.h"
#include "gamedata/_3DGLoader.h"
#include "gamedata/_BNKLoader.h"
#include "tests/support/CommonTextureTable.h"
#include "tests/support/GlContext.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempWorkDir.h"

// Readers on bank files where many records point at the same data, at about
// 100 KB and about 1 MB, each beside a plain fread of the same file in every
// iteration: a reader's time per byte ("reader_ns/B") and the peak of the heap
// it holds per byte ("peak_B/B") that stay level from one size to the next show
// a cost that grows with the file, not with the products of its records.
namespace {

using sidebyside::BankOnDisk;
using sidebyside::secondsOf;
using namespace testsupport;

// The shapes' size parameters for about 100 KB (0) and about 1 MB (1).
size_t scaled(benchmark::State const& state, size_t at100KB)
{
    return state.range(0) == 0 ? at100KB : 10 * at100KB;
}

// Times `read` and the plain read one after the other in every iteration, and
// keeps the highest peak of the heap that `read` reached above where it began.
template <typename Read>
void sideBySide(benchmark::State& state, BankOnDisk& bank, Read read)
{
    double readerTime = 0, plainTime = 0;
    int64_t peakGrowth = 0;
    for (auto _ : state) {
        int64_t const heapBefore = heappeak::restart();
        auto start = std::chrono::steady_clock::now();
        read();
        readerTime += secondsOf(start);
        peakGrowth = std::max(peakGrowth, heappeak::peak() - heapBefore);
        start = std::chrono::steady_clock::now();
        bank.readPlainly();
        plainTime += secondsOf(start);
    }
    double const iterations = static_cast<double>(state.iterations());
    state.counters["file_KB"] = double(bank.size) / 1000;
    state.counters["reader_ms"] = 1000 * readerTime / iterations;
    state.counters["fread_ms"] = 1000 * plainTime / iterations;
    state.counters["reader/fread"] = readerTime / plainTime;
    state.counters["reader_ns/B"] = 1e9 * readerTime / iterations / double(bank.size);
    state.counters["peak_KB"] = double(peakGrowth) / 1000;
    state.counters["peak_B/B"] = double(peakGrowth) / double(bank.size);
}

// Links the instances of a bank of scene entries, its materials and objects read
// once beforehand.
void linkInstances(benchmark::State& state, BankOnDisk& bank)
{
    FILE* file = std::fopen(bank.path.c_str(), "rb");
    std::map<std::string, unsigned long> index = loadBNK(file);
    Owned<Material> materials;
    Owned<Object> objects;
    materials.list = load2DM(file, uint32_t(index["scene.2dm"]));
    objects.list = load3DG(file, uint32_t(index["scene.3dg"]));
    sideBySide(state, bank, [&] {
        Owned<Instance> instances;
        instances.list = load3DD(file, uint32_t(index["scene.3dd"]), objects.list, materials.list);
        benchmark::DoNotOptimize(instances.list.data());
    });
    std::fclose(file);
}

// Instances sharing one object and one material list that names the last of
// many materials.
void BM_InstancesSharingOneMaterialList(benchmark::State& state)
{
    BankOnDisk bank(sharedMaterialListBank(scaled(state, 1250), scaled(state, 300), scaled(state, 375)).bytes,
        "instances.bnk");
    linkInstances(state, bank);
}

// One object of as many prims as there are instances naming it, each instance
// with a material list of its own, the last naming a material for every prim.
void BM_InstancesOnDistinctMaterialLists(benchmark::State& state)
{
    BankOnDisk bank(distinctMaterialListsBank(scaled(state, 420), scaled(state, 420)).bytes, "instances.bnk");
    linkInstances(state, bank);
}

// The same object and instances, each instance's list one record further on one
// run of records naming the material: every list names it for every prim.
void BM_InstancesOnMaterialListWindows(benchmark::State& state)
{
    BankOnDisk bank(materialListWindowsBank(scaled(state, 400), scaled(state, 400)).bytes, "instances.bnk");
    linkInstances(state, bank);
}

// Directory records naming one object record, or starting inside it, over a
// chain of small sub-chunks.
void geometryOverOneObject(benchmark::State& state, bool overlapping)
{
    size_t const records = scaled(state, 2000);
    BankOnDisk bank(sharedObjectRecordBank(records, records, overlapping).bytes, "geometry.bnk");
    FILE* file = std::fopen(bank.path.c_str(), "rb");
    uint32_t const entryOffset = uint32_t(loadBNK(file)["scene.3dg"]);
    sideBySide(state, bank, [&] {
        Owned<Object> objects;
        objects.list = load3DG(file, entryOffset);
        benchmark::DoNotOptimize(objects.list.data());
    });
    std::fclose(file);
}

void BM_GeometryRecordsSharingOneObject(benchmark::State& state)
{
    geometryOverOneObject(state, false);
}

void BM_GeometryRecordsInsideOneObject(benchmark::State& state)
{
    geometryOverOneObject(state, true);
}

// Common texture table of many names on one entry claiming 64 MiB of pixels.
void BM_CommonTexturesSharingOneEntry(benchmark::State& state)
{
    sharedGlContext();
    BankOnDisk bank(sharedTextureEntryBank(scaled(state, 4000), 4096, 4096).bytes, "commonworld.bnk");
    std::string const savedPath = Options::path;
    Options::path = bank.dir.path();
    // Each load prints its one refusal line: kept out of the report.
    std::ostringstream refusals;
    std::streambuf* const report = std::cout.rdbuf(refusals.rdbuf());
    sideBySide(state, bank, [&] {
        loadCommonTextures();
        releaseCommonTextures();
    });
    std::cout.rdbuf(report);
    Options::path = savedPath;
}

} // namespace

BENCHMARK(BM_InstancesSharingOneMaterialList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstancesOnDistinctMaterialLists)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstancesOnMaterialListWindows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeometryRecordsSharingOneObject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeometryRecordsInsideOneObject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommonTexturesSharingOneEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
