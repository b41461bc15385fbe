/*
 * Writes a test level into a folder: one common bank of flat texture swatches and, for every
 * sector of each requested area, a bank holding a height map entry and a DXT1 terrain texture.
 * Heights are layered value noise computed from the seed and integer world coordinates, so
 * neighbouring sectors agree on the samples they share. Texture colours come from height colour
 * stops and slope shading and are compressed block by block with libsquish. writeLevel checks the
 * spec, creates folders and writes the files, and it stops with an error message at the first
 * failure, leaving files written before then in place. Area helpers give the world's area table
 * and the areas the editor's start views show.
 */
#include "tests/support/LevelWriter.h"

#include "tests/support/BankWriter.h"
#include "tests/support/TextureEntryWriter.h"

#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

// World layout.
int const areaSize = 6144;
int const sectorSize = 768;
// Sectors in odd z rows are shifted half a sector along x, as sectorOriginX applies.
int const oddRowShift = sectorSize / 2;
int const sampleSpacing = 3;
// Cells lie between samples, so there is one fewer per side than samples.
int const cellsPerSide = levelHeightSamplesPerSide - 1;
int const mapUnitsPerWorldUnit = 3; // map tiles are world / 3

// The editor's start views.
double const mapStartX = 0;
double const mapStartY = 5888;
// Half the screen in map units, which are world units divided by mapUnitsPerWorldUnit.
double const mapHalfWidth = 800; // 1600 x 800 screen at zoom 1
double const mapHalfHeight = 400;
double const cameraStartX = 9844;
double const cameraStartZ = 20452;

// The 30 areas isWorldArea accepts, as {areaX, areaZ} pairs.
LevelArea const worldAreaTable[] = {
    {0, 2}, {0, 3}, {0, 4}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 0}, {2, 1}, {2, 2},
    {2, 3}, {2, 4}, {2, 5}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {4, 0},
    {4, 1}, {4, 2}, {4, 3}, {4, 4}, {5, 0}, {5, 1}, {5, 2}, {5, 3}, {6, 0}, {6, 1},
};

// Terrain shape: a few octaves of value noise, feature size about two sectors.
double const baseWavelength = 2048;
// Each octave halves both amplitude and wavelength. The normalised sum is scaled around
// heightMiddle by heightAmplitude and then floored at waterLevel.
int const octaveCount = 5;
double const heightMiddle = 50;
double const heightAmplitude = 65;
double const waterLevel = 22; // lakes are flat

// Common bank textures: small flat swatches, enough for the common table to fill.
int const commonTextureSize = 16;
struct CommonTexture {
    char const* name;
    unsigned char r, g, b;
};
CommonTexture const commonTextures[] = {
    {"grass", 74, 120, 52}, {"rock", 120, 112, 104}, {"sand", 206, 190, 140}, {"snow", 240, 242, 248},
};

std::string const commonBankName = "commonworld.bnk";
std::string const textureNamePrefix = "terrain"; // the 8-byte name inside a terrain texture

// A well-mixed 32-bit hash of a lattice point.
std::uint32_t hashLattice(std::int64_t x, std::int64_t z, std::uint32_t salt)
{
    // Negative lattice cells wrap when converted to unsigned, so they hash like any other cell.
    // The coordinates and salt are mixed by multiplies and xor-shifts, and the top 32 bits are
    // returned.
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(z) * 0xC2B2AE3D27D4EB4Full + salt;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return static_cast<std::uint32_t>(h >> 32);
}

double latticeValue(std::int64_t x, std::int64_t z, std::uint32_t salt)
{
    // Dividing by 2^32 - 1 maps the largest hash to exactly 1.
    return hashLattice(x, z, salt) / 4294967295.0 * 2.0 - 1.0; // -1 to 1
}

// Quintic fade: continuous slope and curvature across lattice cells.
double fade(double t)
{
    // fade(0) is 0, fade(1) is 1 and fade(0.5) is 0.5, with zero slope at both ends.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// Where each sample of one sector axis falls on an octave's lattice: the lattice
// cell and the faded position inside it.
struct LatticeAxis {
    std::vector<std::int64_t> cell;
    std::vector<double> weight;
};

LatticeAxis latticeAxis(int origin, double wavelength)
{
    LatticeAxis axis;
    for (int i = 0; i < levelHeightSamplesPerSide; ++i) {
        // With origin 768, sample 0 and wavelength 2048 the position is 0.375, which gives cell 0
        // and weight fade(0.375), about 0.275.
        double const position = (origin + i * sampleSpacing) / wavelength;
        double const cell = std::floor(position);
        axis.cell.push_back(static_cast<std::int64_t>(cell));
        axis.weight.push_back(fade(position - cell));
    }
    return axis;
}

// Adds one octave of value noise to the sector's samples. Every sample is a pure
// function of its world position, whichever sector computes it.
void addOctave(std::vector<double>& sum, LatticeAxis const& xs, LatticeAxis const& zs, std::uint32_t salt,
    double amplitude)
{
    std::int64_t const firstX = xs.cell.front();
    std::int64_t const firstZ = zs.cell.front();
    // Positions grow along the axis, so front and back hold the smallest and largest cells. The +
    // 2 adds the next cell that the last sample also reads.
    size_t const width = static_cast<size_t>(xs.cell.back() - firstX + 2);
    size_t const depth = static_cast<size_t>(zs.cell.back() - firstZ + 2);
    std::vector<double> lattice(width * depth);
    for (size_t z = 0; z < depth; ++z)
        for (size_t x = 0; x < width; ++x)
            lattice[z * width + x] = latticeValue(firstX + std::int64_t(x), firstZ + std::int64_t(z), salt);

    for (int row = 0; row < levelHeightSamplesPerSide; ++row) {
        size_t const z = static_cast<size_t>(zs.cell[row] - firstZ);
        double const v = zs.weight[row];
        for (int column = 0; column < levelHeightSamplesPerSide; ++column) {
            size_t const x = static_cast<size_t>(xs.cell[column] - firstX);
            double const u = xs.weight[column];
            // The sample blends its cell's four lattice corners with the faded weights, first
            // along x and then along z.
            double const* lowRow = &lattice[z * width + x];
            double const* highRow = lowRow + width;
            double const top = lowRow[0] * (1 - u) + lowRow[1] * u;
            double const bottom = highRow[0] * (1 - u) + highRow[1] * u;
            sum[row * levelHeightSamplesPerSide + column] += amplitude * (top * (1 - v) + bottom * v);
        }
    }
}

// Colour stops over height: water, shore, grass, forest, rock, snow.
struct ColourStop {
    double height;
    double r, g, b;
};
ColourStop const colourStops[] = {
    {waterLevel, 52, 96, 150},   {waterLevel + 3, 196, 184, 136}, {waterLevel + 10, 96, 140, 62},
    {55, 52, 98, 44},            {85, 118, 108, 96},              {100, 236, 238, 242},
};

// The colour at a height, blended between the two stops around it.
void heightColour(double height, double rgb[3])
{
    ColourStop const* low = std::begin(colourStops);
    ColourStop const* last = std::end(colourStops) - 1;
    // The walk stops on the stop that is the last one at or below the height. For a height of 70
    // that is the stop at 55 with 85 above it, so t = 0.5 and red = 52 + 66 * 0.5 = 85.
    while (low != last && height > (low + 1)->height)
        ++low;
    // Above the last stop, low and high are both the last stop, so t is 0 and the colour is plain
    // snow. Below the first stop the clamp gives t = 0, which is the water colour.
    ColourStop const* high = low == last ? last : low + 1;
    double const t = high == low ? 0.0 : std::clamp((height - low->height) / (high->height - low->height), 0.0, 1.0);
    rgb[0] = low->r + (high->r - low->r) * t;
    rgb[1] = low->g + (high->g - low->g) * t;
    rgb[2] = low->b + (high->b - low->b) * t;
}

// Height map sample with the coordinates clamped onto the table.
double sampleAt(std::vector<float> const& heightMap, int column, int row)
{
    // Clamping lets neighbours just off the edge reuse the edge samples. heightMap must hold
    // levelHeightSampleCount values.
    column = std::clamp(column, 0, cellsPerSide);
    row = std::clamp(row, 0, cellsPerSide);
    return heightMap[row * levelHeightSamplesPerSide + column];
}

// Bilinear height at a position in sample units.
double interpolatedHeight(std::vector<float> const& heightMap, double column, double row)
{
    // Casting to int equals flooring here, because terrainPixels passes only non-negative
    // positions.
    int const c = static_cast<int>(column);
    int const r = static_cast<int>(row);
    double const u = column - c;
    double const v = row - r;
    double const top = sampleAt(heightMap, c, r) * (1 - u) + sampleAt(heightMap, c + 1, r) * u;
    double const bottom = sampleAt(heightMap, c, r + 1) * (1 - u) + sampleAt(heightMap, c + 1, r + 1) * u;
    return top * (1 - v) + bottom * v;
}

// Light from the low-x, low-z side: slopes facing it brighten, others darken.
double slopeShade(std::vector<float> const& heightMap, double column, double row)
{
    int const c = static_cast<int>(column);
    int const r = static_cast<int>(row);
    // Central differences give the height change per world unit. When dx + dz is 0.2 the shade is
    // 1.18, and the result is kept between 0.55 and 1.3.
    double const dx = (sampleAt(heightMap, c + 1, r) - sampleAt(heightMap, c - 1, r)) / (2 * sampleSpacing);
    double const dz = (sampleAt(heightMap, c, r + 1) - sampleAt(heightMap, c, r - 1)) / (2 * sampleSpacing);
    return std::clamp(1.0 + 0.9 * (dx + dz), 0.55, 1.3);
}

unsigned char channel(double value)
{
    // The cast truncates, so adding 0.5 rounds to nearest: 254.6 becomes 255.
    return static_cast<unsigned char>(std::clamp(value, 0.0, 255.0) + 0.5);
}

std::string sectorName(LevelSector const& sector)
{
    std::ostringstream name;
    // Sector {1, 2, 3, 4} is named "sector-1-2-3-4".
    name << "sector-" << sector.areaX << "-" << sector.areaZ << "-" << sector.sectorX << "-" << sector.sectorZ;
    return name.str();
}

std::string heightMapEntryBytes(std::vector<float> const& heightMap)
{
    // The samples, as 4-byte floats, follow heightMapBlockOffset zero bytes.
    std::string data(heightMapBlockOffset, '\0');
    data.reserve(heightMapBlockOffset + heightMap.size() * 4);
    for (float height : heightMap)
        appendF32(data, height);
    return data;
}

// DXT1 with libsquish's range fit, block by block: the smooth terrain needs no
// better fit, and squish's threaded whole-image call costs more than it saves when
// tests write many small textures side by side.
std::string dxt1Blocks(int size, std::vector<unsigned char> const& rgba)
{
    int const flags = squish::kDxt1 | squish::kColourRangeFit;
    int const blockSide = 4;
    int const blockBytes = 8;
    // size must be a multiple of 4, which checkSpec ensures. Each 4 x 4 block becomes 8 bytes,
    // stored row by row.
    int const blocksPerSide = size / blockSide;
    std::string blocks(size_t(blocksPerSide) * blocksPerSide * blockBytes, '\0');
    unsigned char pixels[blockSide * blockSide * 4];
    for (int by = 0; by < blocksPerSide; ++by) {
        for (int bx = 0; bx < blocksPerSide; ++bx) {
            for (int row = 0; row < blockSide; ++row) {
                // Row `row` of block (bx, by) starts here. With size 16, by = 1, bx = 2 and row 3
                // that is ((4 + 3) * 16 + 8) * 4 = 480.
                size_t const source = ((size_t(by) * blockSide + row) * size + size_t(bx) * blockSide) * 4;
                std::copy_n(&rgba[source], blockSide * 4, &pixels[row * blockSide * 4]);
            }
            squish::Compress(pixels, &blocks[(size_t(by) * blocksPerSide + bx) * blockBytes], flags);
        }
    }
    return blocks;
}

bool tileInMapStartView(LevelSector const& sector)
{
    double const tileX = static_cast<double>(sectorOriginX(sector)) / mapUnitsPerWorldUnit;
    double const tileY = static_cast<double>(sectorOriginZ(sector)) / mapUnitsPerWorldUnit;
    double const tileSize = static_cast<double>(sectorSize) / mapUnitsPerWorldUnit;
    // The tile's rectangle must overlap the view centred on the map start. The comparisons are
    // strict, so a tile that only touches the view's edge does not count.
    return mapStartX + mapHalfWidth > tileX && tileX + tileSize > mapStartX - mapHalfWidth
        && mapStartY + mapHalfHeight > tileY && tileY + tileSize > mapStartY - mapHalfHeight;
}

bool areaInMapStartView(LevelArea area)
{
    // An area is in view when any one of its sectors' tiles is.
    for (int sectorX = 0; sectorX < levelSectorsPerAreaSide; ++sectorX)
        for (int sectorZ = 0; sectorZ < levelSectorsPerAreaSide; ++sectorZ)
            if (tileInMapStartView({area.areaX, area.areaZ, sectorX, sectorZ}))
                return true;
    return false;
}

bool writeBytes(std::string const& path, std::string const& bytes, std::string& error)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // The check comes after close, so a failed open, write or close all return an error.
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool makeFolder(std::string const& path, std::string& error)
{
    std::error_code code;
    // An existing folder is no error, so only the error code is checked.
    std::filesystem::create_directories(path, code);
    if (code) {
        error = "cannot create folder " + path + ": " + code.message();
        return false;
    }
    return true;
}

bool checkSpec(LevelSpec const& spec, std::string& error)
{
    // DXT1 works on 4 x 4 blocks, so the texture size must be a multiple of 4.
    if (spec.textureSize < minTerrainTextureSize || spec.textureSize > maxTerrainTextureSize
        || spec.textureSize % 4 != 0) {
        error = "texture size must be a multiple of 4 from " + std::to_string(minTerrainTextureSize) + " to "
            + std::to_string(maxTerrainTextureSize);
        return false;
    }
    // An empty area list passes.
    for (LevelArea const& area : spec.areas) {
        if (!isWorldArea(area)) {
            error = "area " + std::to_string(area.areaX) + "," + std::to_string(area.areaZ)
                + " is not one of the world's 30 areas";
            return false;
        }
    }
    return true;
}

} // namespace

bool operator==(LevelArea const& a, LevelArea const& b)
{
    return a.areaX == b.areaX && a.areaZ == b.areaZ;
}

std::vector<LevelArea> worldAreas()
{
    return std::vector<LevelArea>(std::begin(worldAreaTable), std::end(worldAreaTable));
}

bool isWorldArea(LevelArea area)
{
    return std::find(std::begin(worldAreaTable), std::end(worldAreaTable), area) != std::end(worldAreaTable);
}

std::vector<LevelArea> defaultLevelAreas()
{
    std::vector<LevelArea> areas;
    for (LevelArea const& area : worldAreaTable)
        if (areaInMapStartView(area))
            areas.push_back(area);
    // Integer division gives the camera's area: 9844 / 6144 = 1 and 20452 / 6144 = 3, so {1, 3}.
    // It is appended only when the map view did not already add it.
    LevelArea const cameraArea = {static_cast<int>(cameraStartX) / areaSize, static_cast<int>(cameraStartZ) / areaSize};
    if (std::find(areas.begin(), areas.end(), cameraArea) == areas.end())
        areas.push_back(cameraArea);
    return areas;
}

int sectorOriginX(LevelSector const& sector)
{
    // Sector {1, 0, 2, 1} is in an odd row, so its origin x is 6144 + 1536 + 384 = 8064.
    int const shift = sector.sectorZ % 2 != 0 ? oddRowShift : 0;
    return sector.areaX * areaSize + sector.sectorX * sectorSize + shift;
}

int sectorOriginZ(LevelSector const& sector)
{
    return sector.areaZ * areaSize + sector.sectorZ * sectorSize;
}

std::string sectorBankPath(std::string const& folder, LevelSector const& sector)
{
    std::ostringstream path;
    // The path has the form folder/area-X/area-X-Z/sector-X-Z-x-z.bnk.
    path << folder << "/area-" << sector.areaX << "/area-" << sector.areaX << "-" << sector.areaZ << "/"
         << sectorName(sector) << ".bnk";
    return path.str();
}

std::string heightMapEntryName(LevelSector const& sector)
{
    return sectorName(sector) + ".3dg";
}

std::string terrainTextureEntryName(LevelSector const& sector)
{
    return sectorName(sector) + "-c.2db";
}

std::vector<float> sectorHeightMap(LevelSector const& sector, unsigned int seed)
{
    // Integer world coordinates: a sample shared by two sectors is computed from
    // the very same point, with the very same operations, in both.
    int const originX = sectorOriginX(sector);
    int const originZ = sectorOriginZ(sector);
    std::vector<double> sum(levelHeightSampleCount, 0.0);
    double amplitude = 1;
    double wavelength = baseWavelength;
    double totalAmplitude = 0;
    for (int octave = 0; octave < octaveCount; ++octave) {
        // The salt is seed * 31 + octave, so each octave reads its own lattice. After 5 octaves
        // totalAmplitude is 1.9375, which brings the sum back into -1 to 1.
        addOctave(sum, latticeAxis(originX, wavelength), latticeAxis(originZ, wavelength),
            seed * 31u + static_cast<std::uint32_t>(octave), amplitude);
        totalAmplitude += amplitude;
        amplitude *= 0.5;
        wavelength *= 0.5;
    }
    std::vector<float> heights(levelHeightSampleCount);
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = static_cast<float>(std::max(heightMiddle + heightAmplitude * sum[i] / totalAmplitude, waterLevel));
    return heights;
}

std::vector<unsigned char> terrainPixels(std::vector<float> const& heightMap, int size)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(size) * size * 4);
    double const samplesPerPixel = static_cast<double>(cellsPerSide) / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Each pixel samples at its centre, half a pixel in, so the texture covers
            // cellsPerSide cells evenly.
            double const column = (x + 0.5) * samplesPerPixel;
            double const row = (y + 0.5) * samplesPerPixel;
            double rgb[3];
            heightColour(interpolatedHeight(heightMap, column, row), rgb);
            double const shade = slopeShade(heightMap, column, row);
            unsigned char* pixel = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            pixel[0] = channel(rgb[0] * shade);
            pixel[1] = channel(rgb[1] * shade);
            pixel[2] = channel(rgb[2] * shade);
            pixel[3] = 255;
        }
    }
    return rgba;
}

std::string sectorBankBytes(LevelSector const& sector, int textureSize, unsigned int seed)
{
    std::vector<float> const heights = sectorHeightMap(sector, seed);
    // Every terrain texture carries the same internal name, while the bank tells the sectors apart
    // by their entry names.
    std::string const texture = textureEntry(textureNamePrefix, textureSize, textureSize, textureEntryTypeDxt1,
        dxt1Blocks(textureSize, terrainPixels(heights, textureSize)));
    return buildBank({
        {heightMapEntryName(sector), heightMapEntryBytes(heights)},
        {terrainTextureEntryName(sector), texture},
    }).bytes;
}

std::string commonBankBytes()
{
    std::vector<BankEntry> entries;
    for (CommonTexture const& swatch : commonTextures) {
        std::vector<unsigned char> rgba;
        // Each swatch is a uniform 16 x 16 RGBA image with full alpha before compression.
        for (int i = 0; i < commonTextureSize * commonTextureSize; ++i)
            rgba.insert(rgba.end(), {swatch.r, swatch.g, swatch.b, 255});
        entries.push_back({std::string(swatch.name) + ".2db",
            textureEntry(swatch.name, commonTextureSize, commonTextureSize, textureEntryTypeDxt1,
                dxt1Blocks(commonTextureSize, rgba))});
    }
    return buildBank(entries).bytes;
}

bool writeLevel(LevelSpec const& spec, std::string& error)
{
    // The spec is checked before any folder or file is made.
    if (!checkSpec(spec, error) || !makeFolder(spec.folder, error))
        return false;
    if (!writeBytes(spec.folder + "/" + commonBankName, commonBankBytes(), error))
        return false;
    for (LevelArea const& area : spec.areas) {
        for (int sectorX = 0; sectorX < levelSectorsPerAreaSide; ++sectorX) {
            for (int sectorZ = 0; sectorZ < levelSectorsPerAreaSide; ++sectorZ) {
                LevelSector const sector = {area.areaX, area.areaZ, sectorX, sectorZ};
                std::string const path = sectorBankPath(spec.folder, sector);
                // Each sector's area folder is made before its bank is written. The first failure
                // returns at once, and banks already written stay on disk.
                if (!makeFolder(std::filesystem::path(path).parent_path().string(), error)
                    || !writeBytes(path, sectorBankBytes(sector, spec.textureSize, spec.seed), error))
                    return false;
            }
        }
    }
    return true;
}

} // namespace testsupport
