#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/BankWriter.h"

// Sector bank files for fixtures: the path and entry names a sector forms from
// its sector grid index, and the ".3dg" entry that holds its height-map block.
//
//     testsupport::SectorGridIndex const sector { 3, 2, 5, 7 };
//     testsupport::writeSectorFile("data", sector, {
//         testsupport::heightmapEntry(sector, testsupport::distinctHeights()),
//         { testsupport::sectorEntryName(sector, "-c.2db"), textureBytes },
//     });
//     // Options::path = "data"; Sector(3, 2, 5, 7) reads it.
namespace testsupport {

struct SectorGridIndex {
    int areaX;
    int areaZ;
    int sectorX;
    int sectorZ;
};

int const heightmapSamples = 257 * 257;
// Bytes from the ".3dg" entry offset to the height-map block.
uint32_t const heightmapBlockOffset = 224;
uint32_t const heightmapBlockSize = heightmapSamples * 4;

// dataPath/area-X/area-X-Z/sector-X-Z-SX-SZ.bnk
std::string sectorBankPath(std::string const& dataPath, SectorGridIndex const& sector);
// "sector-X-Z-SX-SZ" followed by suffix, e.g. ".3dg" or "-c.2db".
std::string sectorEntryName(SectorGridIndex const& sector, std::string const& suffix);

// The sector's ".3dg" entry: heightmapBlockOffset filler bytes (a known non-zero
// pattern, so stray writes show), the heights as little-endian floats in sample
// order, then `tail`. Fewer than heightmapSamples heights with no tail, in the
// last entry of a bank, make a block cut short by the end of the file.
BankEntry heightmapEntry(SectorGridIndex const& sector, std::vector<float> const& heights,
    std::string const& tail = "");

// Sample i holds i / 4: every sample distinct and exact in binary32.
std::vector<float> distinctHeights();

// Writes a bank of `entries` at sectorBankPath, creating its folders. Returns the
// entry offsets in the order given.
std::vector<uint32_t> writeSectorFile(std::string const& dataPath, SectorGridIndex const& sector,
    std::vector<BankEntry> const& entries);

// A sector bank file holding only the ".3dg" entry with `heights`.
std::vector<uint32_t> writeSectorFile(std::string const& dataPath, SectorGridIndex const& sector,
    std::vector<float> const& heights);

} // namespace testsupport
