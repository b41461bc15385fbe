#include <benchmark/benchmark.h>
#include <squish.h>

#include <chrono>
#include <random>
#include <vector>

#include "bench/SideBySide.h"
#include "gamedata/_2DBLoader.h"

// Decoding a 1024 x 1024 DXT image with the editor's block decoders and with
// libsquish, alternately in each iteration; "squish/ours" above 1 means ours is faster.
// Debian's libsquish decodes with OpenMP threads while the editor decodes on one: set
// OMP_NUM_THREADS=1 to compare per core, leave it unset to compare wall time.
namespace {

using sidebyside::secondsOf;

int const side = 1024;
int const blocksPerSide = side / 4;

// Any bytes are valid blocks, and the decoding cost does not depend on them.
std::vector<unsigned char> randomBlocks(size_t blockBytes)
{
    std::mt19937 random(12345);
    std::vector<unsigned char> blocks(size_t(blocksPerSide) * blocksPerSide * blockBytes);
    for (unsigned char& b : blocks)
        b = static_cast<unsigned char>(random());
    return blocks;
}

using Decoder = void (*)(unsigned long, unsigned long, short, short, unsigned char const*, unsigned int*);

void decodeOurs(std::vector<unsigned char> const& blocks, size_t blockBytes, Decoder decode, unsigned int* pixels)
{
    unsigned char const* block = blocks.data();
    for (int by = 0; by < blocksPerSide; ++by)
        for (int bx = 0; bx < blocksPerSide; ++bx, block += blockBytes)
            decode(4 * bx, 4 * by, side, side, block, pixels);
}

void decodeSideBySide(benchmark::State& state, size_t blockBytes, Decoder decode, int squishFlags)
{
    std::vector<unsigned char> const blocks = randomBlocks(blockBytes);
    std::vector<unsigned int> pixels(size_t(side) * side);
    std::vector<unsigned char> rgba(size_t(side) * side * 4);
    double ours = 0, squishTime = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        decodeOurs(blocks, blockBytes, decode, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        ours += secondsOf(start);
        start = std::chrono::steady_clock::now();
        squish::DecompressImage(rgba.data(), side, side, blocks.data(), squishFlags);
        benchmark::DoNotOptimize(rgba.data());
        squishTime += secondsOf(start);
    }
    double const iterations = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000 * ours / iterations;
    state.counters["squish_ms"] = 1000 * squishTime / iterations;
    state.counters["squish/ours"] = squishTime / ours;
}

void BM_DecodeDxt1_1024(benchmark::State& state)
{
    decodeSideBySide(state, 8, DecompressBlockDXT1, squish::kDxt1);
}

void BM_DecodeDxt5_1024(benchmark::State& state)
{
    decodeSideBySide(state, 16, DecompressBlockDXT5, squish::kDxt5);
}

} // namespace

BENCHMARK(BM_DecodeDxt1_1024)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_DecodeDxt5_1024)->Unit(benchmark::kMillisecond)->MinTime(0.2);
