/*
 * Sets up the conditions sector tests share. SectorFixture points Options at "data", preloads
 * height maps but not terrain textures, and does this inside a temporary folder. makeSector builds
 * a Sector at a grid index, example by default. heightsOf copies its height map, and sameBits
 * compares two such copies.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamedata/Options.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/SectorFileWriter.h"
#include "tests/support/TempWorkDir.h"
#include "world/Sector.h"

namespace sectortest {

testsupport::SectorGridIndex const example { 3, 2, 5, 7 };
std::string const dataPath = "data";

// Sector tests run in a fresh working folder holding "data/", with the settings
// they change put back afterwards.
class SectorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Options::path = dataPath;
        Options::preLoadHeightmap = 1;
        Options::preLoadTerrainTexture = 0;
    }
    std::string bankPath(testsupport::SectorGridIndex const& s = example) const
    {
        return testsupport::sectorBankPath(dataPath, s);
    }

    testsupport::TempWorkDir workDir;

private:
    // Declared after workDir, so it is destroyed first: the options are restored before the
    // working folder goes.
    testsupport::OptionsSnapshot savedOptions;
};

// The caller owns the returned Sector and must delete it.
inline Sector* makeSector(testsupport::SectorGridIndex const& s = example)
{
    return new Sector(s.areaX, s.areaZ, s.sectorX, s.sectorZ);
}

using testsupport::errorsOf;
using testsupport::outputOf;
using testsupport::Printed;
using testsupport::printedBy;

inline std::vector<float> heightsOf(Sector const& sector)
{
    // Reads Sector::sampleCount floats, so the sector's heightmap must already be allocated.
    return std::vector<float>(sector.heightmap, sector.heightmap + Sector::sampleCount);
}

// Bit-for-bit equality, so that -0.0 and NaN patterns count too.
inline bool sameBits(std::vector<float> const& a, std::vector<float> const& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace sectortest
