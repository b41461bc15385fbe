/*
 * Builds sector bank files for test fixtures. sectorBankPath and sectorEntryName form the file
 * path and entry names from a SectorGridIndex. heightmapEntry packs filler bytes and floats into
 * the ".3dg" entry, and writeSectorFile creates the folders and passes the entries to writeBank.
 */
#include "tests/support/SectorFileWriter.h"

#include <filesystem>
#include <sstream>

namespace testsupport {

namespace {

// Joins the four indices with dashes, e.g. { 3, 2, 5, 7 } gives "3-2-5-7"; a negative index keeps
// its minus sign, so { -1, 0, 0, 0 } gives "-1-0-0-0".
std::string gridName(SectorGridIndex const& s)
{
    std::ostringstream name;
    name << s.areaX << "-" << s.areaZ << "-" << s.sectorX << "-" << s.sectorZ;
    return name.str();
}

// Byte i is 0xA0 + i % 16, cycling 0xA0 to 0xAF, so no filler byte is zero.
std::string fillerBytes(size_t count)
{
    std::string filler;
    for (size_t i = 0; i < count; ++i)
        filler += static_cast<char>(0xA0 + i % 16);
    return filler;
}

} // namespace

std::string sectorBankPath(std::string const& dataPath, SectorGridIndex const& s)
{
    std::ostringstream path;
    // Example: dataPath "data" and { 3, 2, 5, 7 } give "data/area-3/area-3-2/sector-3-2-5-7.bnk".
    path << dataPath << "/area-" << s.areaX << "/area-" << s.areaX << "-" << s.areaZ << "/sector-" << gridName(s)
         << ".bnk";
    return path.str();
}

std::string sectorEntryName(SectorGridIndex const& sector, std::string const& suffix)
{
    return "sector-" + gridName(sector) + suffix;
}

BankEntry heightmapEntry(SectorGridIndex const& sector, std::vector<float> const& heights, std::string const& tail)
{
    // The filler is exactly heightmapBlockOffset bytes long, so the first height starts at that
    // offset within the entry.
    std::string data = fillerBytes(heightmapBlockOffset);
    for (float h : heights)
        appendF32(data, h);
    return { sectorEntryName(sector, ".3dg"), data + tail };
}

std::vector<float> distinctHeights()
{
    std::vector<float> heights(heightmapSamples);
    for (int i = 0; i < heightmapSamples; ++i)
        heights[i] = i / 4.0f;
    return heights;
}

std::vector<uint32_t> writeSectorFile(std::string const& dataPath, SectorGridIndex const& sector,
    std::vector<BankEntry> const& entries)
{
    std::string path = sectorBankPath(dataPath, sector);
    // The area folders must exist before writeBank opens the file inside them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return writeBank(path, entries);
}

std::vector<uint32_t> writeSectorFile(std::string const& dataPath, SectorGridIndex const& sector,
    std::vector<float> const& heights)
{
    return writeSectorFile(dataPath, sector, { heightmapEntry(sector, heights) });
}

} // namespace testsupport
