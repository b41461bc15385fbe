#pragma once

#include <chrono>
#include <cstddef>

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

} // namespace sidebyside
