#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TempWorkDir.h"
#include "world/Sector.h"

// What the benchmarks share that time an operation and its baseline one after
// the other in every iteration.
namespace sidebyside {

inline double secondsOf(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The vertex and index bytes that one sector's four chunk meshes upload.
size_t const sectorMeshBytes = 4 * (size_t(Sector::chunkSide) * Sector::chunkSide * 60
                                       + size_t(Sector::chunkCells) * Sector::chunkCells * 6 * sizeof(unsigned short));

// A bank written to a file of its own in a folder of its own, and a plain read
// of all of it: the baseline a reader of the same file is timed beside.
class BankOnDisk {
public:
    BankOnDisk(std::string const& bytes, std::string const& name)
        : path(dir.path() + "/" + name)
        , size(bytes.size())
        , buffer(bytes.size())
    {
        testsupport::writeFile(path, bytes);
    }

    void readPlainly()
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        size_t const got = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(buffer.data());
    }

    testsupport::TempDir dir;
    std::string path;
    size_t size;

private:
    std::vector<char> buffer;
};

} // namespace sidebyside
