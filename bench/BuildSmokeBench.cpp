#include <benchmark/benchmark.h>

#include "gamedata/Options.h"

// Splitting a settings line: a baseline that keeps the benchmark target alive
// until the decoders and the world bring their own measurements.
static void BM_SplitSettingsLine(benchmark::State& state)
{
    std::string const line = "raycastsize=512";
    for (auto _ : state)
        benchmark::DoNotOptimize(split(line, '='));
}
BENCHMARK(BM_SplitSettingsLine);
