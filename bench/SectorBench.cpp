#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/SideBySide.h"
#include "gamedata/Options.h"
#include "gamedata/_2DBLoader.h"
#include "tests/support/GlContext.h"
#include "tests/support/SectorFileWriter.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/TextureEntryWriter.h"
#include "world/Sector.h"

// Sector::Load (1024 x 1024 DXT1 texture decoded and halved, four chunk meshes
// filled and uploaded) and Sector::RebuildChunks, each alternating in every
// iteration with a memcpy of as many bytes as the four meshes upload;
// "ratio" is the sector operation's time over the memcpy's.
namespace {

using sidebyside::secondsOf;
using sidebyside::sectorMeshBytes;

int const textureSide = 1024;

// A sector bank file with a rough height map and a DXT1 terrain texture of
// random blocks (any bytes are valid blocks; decoding cost does not depend on them).
void writeBenchSector(testsupport::SectorGridIndex const& sector)
{
    std::mt19937 random(2024);
    std::vector<float> heights(testsupport::heightmapSamples);
    for (float& h : heights)
        h = static_cast<float>(random() % 1024);
    std::string blocks(size_t(textureSide) * textureSide / 2, '\0');
    for (char& b : blocks)
        b = static_cast<char>(random());
    testsupport::writeSectorFile("data", sector,
        { testsupport::heightmapEntry(sector, heights),
            { testsupport::sectorEntryName(sector, "-c.2db"),
                testsupport::textureEntry("terrain", textureSide, textureSide, testsupport::textureEntryTypeDxt1, blocks) } });
}

// Times `operation` and the memcpy baseline alternately.
template <typename Prepare, typename Operation>
void sideBySide(benchmark::State& state, Prepare prepare, Operation operation)
{
    std::vector<char> source(sectorMeshBytes, 1);
    std::vector<char> target(sectorMeshBytes);
    double sectorTime = 0, copyTime = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        operation();
        glFinish();
        sectorTime += secondsOf(start);
        start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), sectorMeshBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        copyTime += secondsOf(start);
    }
    double const iterations = static_cast<double>(state.iterations());
    state.counters["sector_ms"] = 1000 * sectorTime / iterations;
    state.counters["memcpy_ms"] = 1000 * copyTime / iterations;
    state.counters["ratio"] = sectorTime / copyTime;
}

void BM_SectorLoad(benchmark::State& state)
{
    testsupport::sharedGlContext();
    testsupport::TempWorkDir workDir;
    Options::path = "data";
    Options::preLoadTerrainTexture = 0;
    Options::reduceTerrainTextureByHalf = 1;
    writeBenchSector({ 0, 0, 0, 0 });
    Sector sector(0, 0, 0, 0);
    sideBySide(state, [&] { sector.Unload(); }, [&] { sector.Load(); });
}

void BM_SectorRebuildChunks(benchmark::State& state)
{
    testsupport::sharedGlContext();
    testsupport::TempWorkDir workDir;
    Options::path = "data";
    writeBenchSector({ 0, 0, 0, 0 });
    Sector sector(0, 0, 0, 0);
    sector.Load();
    sideBySide(state, [] {}, [&] { sector.RebuildChunks(); });
}

} // namespace

BENCHMARK(BM_SectorLoad)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_SectorRebuildChunks)->Unit(benchmark::kMillisecond)->MinTime(0.3);
