#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/SideBySide.h"
#include "gamedata/Options.h"
#include "tests/support/LevelWriter.h"
#include "tests/support/TempWorkDir.h"
#include "world/World.h"

// World construction over a level whose 1920 sectors all have a sector bank file
// (each opened, its bank index and its height-map block read), alternating in
// every iteration with reading the same files whole with fread; "ratio" is the
// construction's time over the reads'.
namespace {

using sidebyside::secondsOf;

// The full level, written once per run: terrain textures at the smallest size,
// since construction does not read them.
struct FullLevel {
    testsupport::TempDir folder;
    std::string data = folder.path() + "/data";
    std::vector<std::string> sectorFiles;
    bool written = false;

    FullLevel()
    {
        testsupport::LevelSpec spec;
        spec.folder = data;
        spec.areas = testsupport::worldAreas();
        spec.textureSize = testsupport::minTerrainTextureSize;
        std::string error;
        written = testsupport::writeLevel(spec, error);
        if (!written)
            std::fprintf(stderr, "cannot write the level: %s\n", error.c_str());
        for (testsupport::LevelArea const& area : spec.areas)
            for (int x = 0; x < testsupport::levelSectorsPerAreaSide; ++x)
                for (int z = 0; z < testsupport::levelSectorsPerAreaSide; ++z)
                    sectorFiles.push_back(testsupport::sectorBankPath(data, { area.areaX, area.areaZ, x, z }));
    }
};

size_t readWhole(std::string const& path, std::vector<char>& buffer)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    size_t total = 0;
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        total += got;
    std::fclose(file);
    return total;
}

void BM_WorldConstruction(benchmark::State& state)
{
    static FullLevel level;
    if (!level.written) {
        state.SkipWithError("no level");
        return;
    }
    std::string const savedPath = Options::path;
    Options::path = level.data;
    std::vector<char> buffer(1 << 20);
    double worldTime = 0, readTime = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        World* world = new World();
        worldTime += secondsOf(start);

        start = std::chrono::steady_clock::now();
        bytes = 0;
        for (std::string const& path : level.sectorFiles)
            bytes += readWhole(path, buffer);
        benchmark::DoNotOptimize(bytes);
        readTime += secondsOf(start);

        state.PauseTiming();
        delete world;
        state.ResumeTiming();
    }
    Options::path = savedPath;
    double const iterations = static_cast<double>(state.iterations());
    state.counters["world_ms"] = 1000 * worldTime / iterations;
    state.counters["fread_ms"] = 1000 * readTime / iterations;
    state.counters["ratio"] = worldTime / readTime;
    state.counters["MB_read"] = static_cast<double>(bytes) / (1 << 20);
}

} // namespace

BENCHMARK(BM_WorldConstruction)->Unit(benchmark::kMillisecond)->Iterations(3);
