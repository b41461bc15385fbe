#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/SideBySide.h"
#include "gamedata/Options.h"
#include "tests/support/GlContext.h"
#include "tests/support/LevelWriter.h"
#include "tests/support/TempWorkDir.h"
#include "world/Sector.h"
#include "world/World.h"

// One brush call, as the editor makes it every frame while a mouse button is held,
// alternating in every iteration with a memcpy of the vertex and index bytes that
// the touched sectors' chunk meshes upload; "ratio" is the brush call's time over
// the memcpy's.
namespace {

using sidebyside::secondsOf;
using sidebyside::sectorMeshBytes;

// (22656, 17664): corner of sectors (3, 2, 5, 7) and (3, 2, 4, 7) and middle of
// the upper edge of (3, 2, 5, 6), the row below being unshifted.
float const cornerX = 22656.0f;
float const cornerZ = 17664.0f;
testsupport::LevelSector const aroundCorner[] = { { 3, 2, 5, 7 }, { 3, 2, 4, 7 }, { 3, 2, 5, 6 } };

void brushSideBySide(benchmark::State& state, float x, float z, float radius, size_t touchedSectors)
{
    testsupport::sharedGlContext();
    testsupport::TempWorkDir workDir;
    std::string const savedPath = Options::path;
    Options::path = "data";
    for (testsupport::LevelSector const& s : aroundCorner)
        testsupport::writeFile(testsupport::sectorBankPath("data", s),
            testsupport::sectorBankBytes(s, testsupport::defaultTerrainTextureSize, 1));

    World* world = new World();
    for (Sector* sector : world->sectors)
        if (sector->exists)
            sector->Load();
    world->UpdatePlayerZoneBB(Nimbrel::Math::Vector3(x, 300.0f, z));

    size_t const bytes = touchedSectors * sectorMeshBytes;
    std::vector<char> source(bytes, 1);
    std::vector<char> target(bytes);
    double brushTime = 0, copyTime = 0;
    float amount = 0.5f;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        world->IncreaseHeight(x, z, radius, amount);
        glFinish();
        brushTime += secondsOf(start);
        amount = -amount; // keep the terrain where it was

        start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        copyTime += secondsOf(start);
    }
    if (world->modifiedSectors.size() != touchedSectors * state.iterations())
        state.SkipWithError("unexpected number of touched sectors");
    delete world;
    Options::path = savedPath;

    double const iterations = static_cast<double>(state.iterations());
    state.counters["brush_ms"] = 1000 * brushTime / iterations;
    state.counters["memcpy_ms"] = 1000 * copyTime / iterations;
    state.counters["ratio"] = brushTime / copyTime;
}

void BM_BrushLargestRadiusOnCorner(benchmark::State& state)
{
    brushSideBySide(state, cornerX, cornerZ, World::largestBrushRadius, 3);
}

void BM_BrushSmallestRadiusInsideOneSector(benchmark::State& state)
{
    brushSideBySide(state, cornerX + 384.5f, cornerZ + 384.5f, World::smallestBrushRadius, 1);
}

} // namespace

BENCHMARK(BM_BrushLargestRadiusOnCorner)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_BrushSmallestRadiusInsideOneSector)->Unit(benchmark::kMillisecond)->MinTime(0.3);
