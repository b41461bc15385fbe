#pragma once

#include <string>
#include <vector>

// Writes a whole level into a data folder, as the editor reads it: "commonworld.bnk"
// with a few texture entries, and one sector bank file per sector of the chosen
// areas, each holding its ".3dg" entry (the height-map block) and its "-c.2db"
// DXT1 terrain texture. Heights are smooth noise over world coordinates, so the
// copies of an edge sample that neighbouring sectors keep are equal; textures
// colour the terrain by height and slope so the map reads as a landscape.
namespace testsupport {

// An area of the world's 30-area table.
struct LevelArea {
    int areaX;
    int areaZ;
};

bool operator==(LevelArea const& a, LevelArea const& b);

// A sector named by its sector grid index.
struct LevelSector {
    int areaX;
    int areaZ;
    int sectorX;
    int sectorZ;
};

int const levelSectorsPerAreaSide = 8;
int const levelHeightSamplesPerSide = 257;
int const levelHeightSampleCount = levelHeightSamplesPerSide * levelHeightSamplesPerSide;
// Bytes in front of the height-map block inside a sector's ".3dg" entry.
int const heightMapBlockOffset = 224;

// The 30 areas of the world, in the world's order.
std::vector<LevelArea> worldAreas();
bool isWorldArea(LevelArea area);

// The areas whose sectors show in the map camera's start view (centre (0, 5888),
// 1600 x 800 map units at zoom 1), then the area of the 3D camera's start position.
std::vector<LevelArea> defaultLevelAreas();

int const defaultTerrainTextureSize = 256;
int const minTerrainTextureSize = 4;
int const maxTerrainTextureSize = 2048;

struct LevelSpec {
    std::string folder = "data";
    std::vector<LevelArea> areas = defaultLevelAreas();
    int textureSize = defaultTerrainTextureSize; // a multiple of 4 within the bounds above
    unsigned int seed = 1;
};

// World x and z of height sample (0, 0): an odd sectorZ row is shifted by half a sector.
int sectorOriginX(LevelSector const& sector);
int sectorOriginZ(LevelSector const& sector);

// "<folder>/area-X/area-X-Z/sector-X-Z-x-z.bnk" and the entry names inside it.
std::string sectorBankPath(std::string const& folder, LevelSector const& sector);
std::string heightMapEntryName(LevelSector const& sector);
std::string terrainTextureEntryName(LevelSector const& sector);

// The 257 x 257 samples of a sector, row-major, row along z: smooth noise of the
// samples' world positions and the seed.
std::vector<float> sectorHeightMap(LevelSector const& sector, unsigned int seed);

// RGBA pixels (size x size x 4) of a sector's terrain texture, drawn from its height
// map: pixel row 0 lies along the sector's first sample row.
std::vector<unsigned char> terrainPixels(std::vector<float> const& heightMap, int size);

// The bytes of the two kinds of bank files.
std::string sectorBankBytes(LevelSector const& sector, int textureSize, unsigned int seed);
std::string commonBankBytes();

// Writes the level; false, with a message in `error`, when a folder or file cannot
// be written or the request is invalid (an area outside the table, a bad texture size).
bool writeLevel(LevelSpec const& spec, std::string& error);

} // namespace testsupport
