#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gamedata/Options.h"
#include "tests/support/SectorFileWriter.h"
#include "tests/support/TempWorkDir.h"

namespace apptest {

int const samplesPerSide = 257;
float const sampleSpacing = 3.0f;

// World x and z of a sector's sample (0, 0): rows with an odd sectorZ sit half a
// sector further along x.
inline float originX(testsupport::SectorGridIndex const& s)
{
    return static_cast<float>(s.areaX * 6144 + s.sectorX * 768 + (s.sectorZ % 2 == 1 ? 384 : 0));
}

inline float originZ(testsupport::SectorGridIndex const& s)
{
    return static_cast<float>(s.areaZ * 6144 + s.sectorZ * 768);
}

// The sector's 257 x 257 heights, row-major with the row along z, from a function
// of the sample's column and row.
inline std::vector<float> heightsOf(std::function<float(int column, int row)> const& height)
{
    std::vector<float> heights(static_cast<size_t>(samplesPerSide) * samplesPerSide);
    for (int row = 0; row < samplesPerSide; ++row)
        for (int column = 0; column < samplesPerSide; ++column)
            heights[static_cast<size_t>(row) * samplesPerSide + column] = height(column, row);
    return heights;
}

// Tests over a level of their own: a fresh working folder with the shaders and a
// "data" folder for sector bank files, and the settings put back afterwards.
class LevelFixture : public ::testing::Test {
protected:
    LevelFixture()
    {
        workDir.copyShaders();
        Options::path = "data";
        Options::preLoadHeightmap = 1;
        Options::preLoadTerrainTexture = 0;
        Options::raycastSize = 512;
    }
    ~LevelFixture() override
    {
        Options::path = savedPath;
        Options::preLoadHeightmap = savedPreLoadHeightmap;
        Options::preLoadTerrainTexture = savedPreLoadTerrainTexture;
        Options::raycastSize = savedRaycastSize;
    }

    void writeSector(testsupport::SectorGridIndex const& s, std::function<float(int, int)> const& height)
    {
        testsupport::writeSectorFile("data", s, heightsOf(height));
    }

    testsupport::TempWorkDir workDir;

private:
    std::string savedPath = Options::path;
    int savedPreLoadHeightmap = Options::preLoadHeightmap;
    int savedPreLoadTerrainTexture = Options::preLoadTerrainTexture;
    int savedRaycastSize = Options::raycastSize;
};

} // namespace apptest
