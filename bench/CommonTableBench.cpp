#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/SideBySide.h"
#include "gamedata/Options.h"
#include "gamedata/Textures.h"
#include "tests/support/CommonBanks.h"
#include "tests/support/CommonTextureTable.h"
#include "tests/support/GlContext.h"
#include "tests/support/OptionsSnapshot.h"

// The common texture fill (loadCommonTextures) on a well-formed common bank, on
// texture entries 64 bytes apart that all share one tail of pixel data at about
// 100 KB and about 1 MB, and on banks of about 1.8 MB of one shape each, every
// entry with a byte of data for every 64 of its pixels; each beside a plain fread
// of the same file in every iteration. Time per byte ("fill_ns/B"), peak resident
// memory per byte ("peak_B/B", the growth of the process's high-water mark during
// one fill, GL driver included) and the resident memory the filled table keeps per
// byte ("kept_B/B", at most the fill's allowance of 64, plus its 1 MiB floor, once
// each texture is charged what the driver keeps for it) that stay level from one
// size or shape to the next show a fill that grows with the file, not with its
// entries times the file or with the textures' shapes.
namespace {

using sidebyside::BankOnDisk;
using sidebyside::secondsOf;
using namespace testsupport;

// Resident memory from /proc/self/status, in bytes: "VmHWM" (the high-water mark)
// or "VmRSS".
long long statusBytes(char const* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::string(key).size(), key) == 0)
            return 1024 * std::stoll(line.substr(line.find(':') + 1));
    return -1;
}

// Hands the free heap pages back to the system (glibc's malloc_trim releases
// free pages inside the heap too), so the resident size is what is in use, then
// sets the high-water mark back to it by writing 5 to clear_refs (Linux 4.0 on):
// the mark after an operation is that operation's peak.
long long resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusBytes("VmRSS");
}

// The bank as "commonworld.bnk" in a folder of its own, made the data folder
// while it lasts, and a plain read of all of it.
struct CommonBankOnDisk {
    explicit CommonBankOnDisk(std::string const& bytes)
        : bank(bytes, "commonworld.bnk")
    {
        Options::path = bank.dir.path();
    }

    OptionsSnapshot options;
    BankOnDisk bank;
};

// Fills the table and releases it, then reads the file plainly, in every
// iteration; the fill's lines (warnings) are kept out of the report.
void fillSideBySide(benchmark::State& state, BankOnDisk& bank)
{
    std::ostringstream lines;
    std::streambuf* const report = std::cout.rdbuf(lines.rdbuf());
    double fillTime = 0, plainTime = 0;
    long long peakGrowth = 0, keptGrowth = 0;
    size_t textures = 0;
    for (auto _ : state) {
        long long const resident = resetPeak();
        auto start = std::chrono::steady_clock::now();
        loadCommonTextures();
        fillTime += secondsOf(start);
        peakGrowth = std::max(peakGrowth, statusBytes("VmHWM") - resident);
        malloc_trim(0); // what the fill freed is not what it keeps
        keptGrowth = std::max(keptGrowth, statusBytes("VmRSS") - resident);
        textures = 0;
        for (auto const& pair : Textures::maps)
            textures += pair.second != 0;
        releaseCommonTextures();
        lines.str("");
        start = std::chrono::steady_clock::now();
        bank.readPlainly();
        plainTime += secondsOf(start);
    }
    std::cout.rdbuf(report);
    double const iterations = static_cast<double>(state.iterations());
    double const size = static_cast<double>(bank.size);
    state.counters["file_KB"] = size / 1000;
    state.counters["textures"] = static_cast<double>(textures);
    state.counters["fill_ms"] = 1000 * fillTime / iterations;
    state.counters["fread_ms"] = 1000 * plainTime / iterations;
    state.counters["fill/fread"] = fillTime / plainTime;
    state.counters["fill_ns/B"] = 1e9 * fillTime / iterations / size;
    state.counters["peak_MB"] = static_cast<double>(peakGrowth) / 1e6;
    state.counters["peak_B/B"] = static_cast<double>(peakGrowth) / size;
    state.counters["kept_MB"] = static_cast<double>(keptGrowth) / 1e6;
    state.counters["kept_B/B"] = static_cast<double>(keptGrowth) / size;
}

// A common bank as a level has it, every entry its own pixel data. Halving at
// its default (on).
void BM_CommonFillWellFormed(benchmark::State& state)
{
    sharedGlContext();
    CommonBankOnDisk common(wellFormedCommonBank(wellFormedCommonTextures()).bytes);
    fillSideBySide(state, common.bank);
}

// Entries 64 bytes apart whose pixel data all runs to the end of the file, each
// claiming pixels its own share of the file allowed: the regression files' shape
// (tools/write_regression_files) at about 100 KB (0) and about 1 MB (1).
void BM_CommonFillSharingOneTail(benchmark::State& state)
{
    sharedGlContext();
    CommonBankOnDisk common(state.range(0) == 0 ? commonTailBank(100, 1024, 512, 100000).bytes
                                                : commonTailBank(1000, 2048, 2048, 1000000).bytes);
    fillSideBySide(state, common.bank);
}

struct Shape {
    int width, height;
};

// Texture shapes whose driver copies take 16, 8 and 4 times their pixel bytes
// (narrow, rows padded to 16 texels), 4 times (one row, heights padded to 4
// rows), about the pixel bytes (square) and mostly the driver's objects (tiny).
Shape const shapes[] = { { 1, 16384 }, { 2, 16384 }, { 4, 16384 }, { 16384, 1 }, { 128, 128 }, { 4, 4 } };
size_t const shapeBankBytes = 1800000;

// Each entry a DXT1 texture of the shape with a byte of pixel data for every 64
// bytes of its pixel array, about 1.8 MB of them (at most 10000 entries).
void BM_CommonFillOneShape(benchmark::State& state)
{
    sharedGlContext();
    Shape const shape = shapes[state.range(0)];
    size_t const dataBytes = (size_t(shape.width) * size_t(shape.height) * 4 + 63) / 64;
    size_t const entryBytes = 80 + dataBytes + 30; // header, data, index record and name
    size_t const entries = std::min<size_t>(10000, shapeBankBytes / entryBytes);
    CommonBankOnDisk common(commonShapeBank(entries, shape.width, shape.height, dataBytes).bytes);
    state.SetLabel(std::to_string(shape.width) + " x " + std::to_string(shape.height));
    fillSideBySide(state, common.bank);
}

} // namespace

BENCHMARK(BM_CommonFillWellFormed)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CommonFillSharingOneTail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CommonFillOneShape)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0);
