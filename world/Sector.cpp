#include "world/Sector.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <sstream>

#include <sys/stat.h>

#include "gamedata/Options.h"
#include "gamedata/_2DBLoader.h"
#include "gamedata/_BNKLoader.h"
#include "render/imageModel.h"
#include "render/texturedModel.h"

namespace {

char const* const heightmapEntrySuffix = ".3dg";
char const* const terrainTextureEntrySuffix = "-c.2db";
// Texture coordinates run from 0 to 1 over the sector's cells.
float const cellsPerSide = static_cast<float>(Sector::lastSample);
// A map unit is one sample spacing: a sector's 768 units make a 256-unit tile.
float const worldUnitsPerMapUnit = 3.0f;

// Column (or row) of a world coordinate: the difference first, divided in single
// precision, truncated toward zero. NaN and quotients beyond int fall outside.
int sampleOf(float coordinate, float origin)
{
    float quotient = (coordinate - origin) / Sector::sampleSpacing;
    if (!(quotient > static_cast<float>(INT_MIN)))
        return INT_MIN;
    if (quotient >= -static_cast<float>(INT_MIN))
        return INT_MAX;
    return static_cast<int>(quotient);
}

bool inTable(int sample)
{
    return sample >= 0 && sample <= Sector::lastSample;
}

int sampleIndex(int column, int row)
{
    return row * Sector::samplesPerSide + column;
}

// With any other value the height map is read when something needs it.
bool heightmapPreloaded()
{
    return Options::preLoadHeightmap == 1;
}

float originXOf(int areaX, int sectorX, int sectorZ)
{
    // Rows of sectors with an odd sectorZ are shifted half a sector towards +x.
    int shift = sectorZ % 2 != 0 ? Sector::sectorSize / 2 : 0;
    return static_cast<float>(areaX * Sector::areaSize + sectorX * Sector::sectorSize + shift);
}

float originZOf(int areaZ, int sectorZ)
{
    return static_cast<float>(areaZ * Sector::areaSize + sectorZ * Sector::sectorSize);
}

} // namespace

Sector::Sector(int areaX, int areaZ, int sectorX, int sectorZ)
    : loaded(false)
    , exists(false)
    , areaX(areaX)
    , areaZ(areaZ)
    , sectorX(sectorX)
    , sectorZ(sectorZ)
    , originX(originXOf(areaX, sectorX, sectorZ))
    , originZ(originZOf(areaZ, sectorZ))
    , terrainTexture(nullptr, 0)
    , modelMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(originX, 0.0f, originZ)))
    , heightmap(nullptr)
    , increased(nullptr)
    , unsaved(nullptr)
{
    box = Nimbrel::Math::BoundingBox(originX, 0.0f, originZ, originX + sectorSize, boxHeight, originZ + sectorSize);

    std::ostringstream path;
    path << Options::path << "/area-" << areaX << "/area-" << areaX << "-" << areaZ << "/"
         << entryName(".bnk");
    bnkFileName = path.str();

    OpenBank bank = openBank("rb");
    if (!bank.file)
        return;
    exists = true;
    bnkIndex = bank.layout.index;
    if (Options::preLoadTerrainTexture == 1)
        readTerrainTexture(bank);
    if (heightmapPreloaded())
        readHeightmap(bank);
    increased = new unsigned char[sampleCount]();
}

Sector::~Sector()
{
    Unload();
    delete[] heightmap;
    delete[] increased;
    delete[] unsaved;
    if (Options::preLoadTerrainTexture == 1)
        releaseTerrainTexture();
}

std::string Sector::entryName(char const* suffix) const
{
    std::ostringstream name;
    name << "sector-" << areaX << "-" << areaZ << "-" << sectorX << "-" << sectorZ << suffix;
    return name.str();
}

// Opens the bank file and reads its layout from that handle: whatever the handle then
// reads or writes lies where the file as it is now puts it, even when the file was
// rewritten since the last open.
Sector::OpenBank Sector::openBank(char const* mode) const
{
    OpenBank bank { std::unique_ptr<FILE, FileCloser>(std::fopen(bnkFileName.c_str(), mode)), {} };
    if (bank.file)
        bank.layout = loadBNKLayout(bank.file.get());
    return bank;
}

// Looks without inserting: a missing entry must not read as offset 0.
bool Sector::findEntry(OpenBank const& bank, char const* suffix, unsigned long& offset) const
{
    auto entry = bank.layout.index.find(entryName(suffix));
    if (entry == bank.layout.index.end())
        return false;
    offset = entry->second;
    return true;
}

// Where the block lies and how much of it the file holds, by the rules in Sector.h.
// A sum that wraps past 4 GiB would land on the bank's own header.
bool Sector::findHeightmapBlock(OpenBank const& bank, Block& block) const
{
    unsigned long offset = 0;
    if (!findEntry(bank, heightmapEntrySuffix, offset))
        return false;
    block.position = (offset + heightmapBlockOffset) & 0xFFFFFFFFul;
    if (block.position < offset)
        return false;
    bnk::Layout const& layout = bank.layout;
    unsigned long end = std::min(block.position + heightmapBlockSize, std::max(layout.fileSize, block.position));
    // Whatever begins before the block's start but reaches into it leaves nothing.
    auto occupiedFrom = [&](unsigned long begin) { end = std::min(end, std::max(begin, block.position)); };
    for (unsigned long entry : layout.entryOffsets)
        if (entry > offset)
            occupiedFrom(entry);
    for (bnk::Extent const& part : layout.extents)
        if (part.end > block.position)
            occupiedFrom(part.begin);
    block.size = end - block.position;
    return true;
}

void Sector::readHeightmap(OpenBank const& bank)
{
    Block block {};
    if (!findHeightmapBlock(bank, block))
        return;
    // Bytes past the end of the block or the file read as 0. Read byte-wise so that
    // a sample cut in two keeps the bytes it has.
    heightmap = new float[sampleCount]();
    if (std::fseek(bank.file.get(), static_cast<long>(block.position), SEEK_SET) == 0)
        std::fread(heightmap, 1, block.size, bank.file.get());
}

bool Sector::holdHeightmap()
{
    if (!heightmap && exists && !heightmapPreloaded()) {
        OpenBank bank = openBank("rb");
        if (bank.file)
            readHeightmap(bank);
    }
    return heightmap != nullptr;
}

void Sector::releaseHeightmap()
{
    delete[] heightmap;
    heightmap = nullptr;
}

float Sector::GetHeight(float x, float z)
{
    if (!holdHeightmap()) {
        std::cout << "heightmap is null !" << std::endl;
        return 0.0f;
    }
    int column = sampleOf(x, originX);
    int row = sampleOf(z, originZ);
    if (!inTable(column) || !inTable(row)) {
        std::cout << "should not happen 1" << std::endl;
        return 0.0f;
    }
    return heightmap[sampleIndex(column, row)];
}

bool Sector::PointInTable(float x, float z) const
{
    return inTable(sampleOf(x, originX)) && inTable(sampleOf(z, originZ));
}

std::pair<int, int> Sector::GetTable(float x, float z) const
{
    return { sampleOf(x, originX), sampleOf(z, originZ) };
}

void Sector::ResetIncreased()
{
    if (increased)
        std::memset(increased, 0, sampleCount);
}

void Sector::IncreaseHeight(float x, float z, float amount)
{
    int column = sampleOf(x, originX);
    int row = sampleOf(z, originZ);
    if (!inTable(column) || !inTable(row)) {
        std::cout << "should not happen 2" << std::endl;
        return;
    }
    if (!increased || !holdHeightmap())
        return;
    int index = sampleIndex(column, row);
    // Each sample changes once per brush call, however many brush points fall on it.
    if (increased[index])
        return;
    heightmap[index] += amount;
    increased[index] = 1;
    if (!unsaved)
        unsaved = new unsigned char[sampleCount]();
    unsaved[index] = 1;
}

// The marks exist only while one is set: made by the first edit, dropped by the
// save that writes them all.
bool Sector::holdsUnsavedEdits() const
{
    return unsaved != nullptr;
}

bool Sector::Save()
{
    if (!holdsUnsavedEdits())
        return true;
    // r+b opens an existing file only: saving never creates or truncates one. The
    // layout and the block go through this one handle, so a file replaced meanwhile
    // is never written at the offsets of another.
    errno = 0;
    OpenBank bank = openBank("r+b");
    if (!bank.file)
        return reportFailure("no file");
    bool saved = writeEdits(bank);
    // Closing writes whatever the stream still buffers: it can fail too.
    errno = 0;
    if (std::fclose(bank.file.release()) != 0 && saved)
        saved = reportFailure("failed to write");
    if (saved) {
        delete[] unsaved;
        unsaved = nullptr;
        // Held only for its edits: the next read takes the file's heights.
        if (!heightmapPreloaded() && !loaded)
            releaseHeightmap();
    }
    return saved;
}

bool Sector::writeEdits(OpenBank const& bank)
{
    Block block {};
    if (!findHeightmapBlock(bank, block))
        return reportFailure("no heightmap entry in", "the edits wait for the next save");
    bool reachedAll = true;
    if (!writeUnsavedRuns(bank.file.get(), block, reachedAll) || !stillAtPath(bank.file.get()))
        return false;
    // An edit past the end waits in memory until the block is whole again.
    if (!reachedAll) {
        std::string const reason = "it ends " + std::to_string(block.size)
            + " bytes in and an edit lies past that point, so the edits wait for the next save";
        return reportFailure("heightmap block cut short in", reason.c_str());
    }
    return true;
}

// Each run of adjacent unsaved samples in one write, as far as the block goes;
// reachedAll tells whether every one fit.
bool Sector::writeUnsavedRuns(FILE* file, Block const& block, bool& reachedAll) const
{
    int first = 0;
    while (first < sampleCount) {
        if (!unsaved[first]) {
            ++first;
            continue;
        }
        int end = first + 1;
        while (end < sampleCount && unsaved[end])
            ++end;
        unsigned long const from = first * sizeof(float);
        unsigned long const to = end * sizeof(float);
        unsigned long const reached = std::min(to, block.size);
        if (from < reached && !writeBytes(file, block.position + from, heightmap + first, reached - from))
            return false;
        reachedAll = reachedAll && reached == to;
        first = end;
    }
    return true;
}

// Flushed at once, so that a write the disk refuses is reported as such, not by
// the seek of the next run.
bool Sector::writeBytes(FILE* file, unsigned long position, void const* bytes, unsigned long count) const
{
    errno = 0;
    if (std::fseek(file, static_cast<long>(position), SEEK_SET) != 0)
        return reportFailure("failed to skeep");
    if (std::fwrite(bytes, 1, count, file) != count || std::fflush(file) != 0)
        return reportFailure("failed to write");
    return true;
}

// A tool that writes a new copy and renames it over the bank file leaves this
// handle on the old one: what went into it never reaches the file at the path.
bool Sector::stillAtPath(FILE* file) const
{
    struct stat written;
    struct stat atPath;
    errno = 0;
    if (fstat(fileno(file), &written) != 0 || stat(bnkFileName.c_str(), &atPath) != 0)
        return reportFailure("failed to write");
    if (written.st_dev != atPath.st_dev || written.st_ino != atPath.st_ino)
        return reportFailure("failed to write", "replaced by another file during the save");
    return true;
}

// One line per failure, so that several failed saves stay readable.
bool Sector::reportFailure(char const* what, char const* reason) const
{
    if (!reason)
        reason = errno != 0 ? std::strerror(errno) : "no reason given by the system";
    std::cerr << what << " " << bnkFileName << ": " << reason << std::endl;
    return false;
}

void Sector::readTerrainTexture(OpenBank const& bank)
{
    releaseTerrainTexture();
    unsigned long offset = 0;
    if (findEntry(bank, terrainTextureEntrySuffix, offset))
        terrainTexture = load2DB(bank.file.get(), offset);
}

void Sector::releaseTerrainTexture()
{
    if (terrainTexture.second != 0)
        glDeleteTextures(1, &terrainTexture.second);
    delete[] terrainTexture.first;
    terrainTexture = { nullptr, 0 };
}

void Sector::Load()
{
    loaded = true;
    if (!exists)
        return;
    OpenBank bank = openBank("rb");
    if (!bank.file)
        return;
    if (Options::preLoadTerrainTexture == 0)
        readTerrainTexture(bank);
    // A height map held before the load may hold edits: keep it and do not read over it.
    bool readForLoad = !heightmapPreloaded() && !heightmap;
    if (readForLoad)
        readHeightmap(bank);
    createChunks();
    if (readForLoad)
        releaseHeightmap();
    for (TexturedModel* chunk : chunks)
        chunk->build();
}

void Sector::Unload()
{
    if (loaded && exists) {
        deleteChunks();
        if (Options::preLoadTerrainTexture == 0)
            releaseTerrainTexture();
    }
    if (!heightmapPreloaded() && !holdsUnsavedEdits())
        releaseHeightmap();
    loaded = false;
}

TexturedModel* Sector::createChunk2(int x0, int z0, int /*width*/, int /*height*/)
{
    TexturedModel* model = new TexturedModel;
    model->positions.reserve(chunkSide * chunkSide);
    model->uv0.reserve(chunkSide * chunkSide);
    for (int r = 0; r < chunkSide; ++r) {
        for (int k = 0; k < chunkSide; ++k) {
            int c = x0 + k;
            int w = z0 + r;
            float h = heightmap && inTable(c) && inTable(w) ? heightmap[sampleIndex(c, w)] : 0.0f;
            model->vert(sampleSpacing * c, h, sampleSpacing * w);
            model->uv(0, c / cellsPerSide, w / cellsPerSide);
        }
    }
    model->indices.reserve(chunkCells * chunkCells * 6);
    for (int r = 0; r < chunkCells; ++r) {
        for (int k = 0; k < chunkCells; ++k) {
            unsigned short v = static_cast<unsigned short>(r * chunkSide + k);
            for (int corner : { 0, 1, chunkSide, 1, chunkSide + 1, chunkSide })
                model->indice(static_cast<unsigned short>(v + corner));
        }
    }
    return model;
}

// The four chunk meshes, filled from the height map but not built.
void Sector::createChunks()
{
    deleteChunks();
    if (!heightmap)
        return;
    for (auto offset : { std::make_pair(0, 0), std::make_pair(0, chunkCells), std::make_pair(chunkCells, 0),
             std::make_pair(chunkCells, chunkCells) })
        chunks.push_back(createChunk2(offset.first, offset.second, chunkCells, chunkCells));
}

void Sector::deleteChunks()
{
    for (TexturedModel* chunk : chunks)
        delete chunk;
    chunks.clear();
}

void Sector::RebuildChunks()
{
    if (!loaded || !exists)
        return;
    holdHeightmap();
    createChunks();
    for (TexturedModel* chunk : chunks)
        chunk->build();
}

void Sector::Draw(glm::mat4 view, glm::mat4 projection, unsigned int program)
{
    if (!loaded || !exists)
        return;
    for (TexturedModel* chunk : chunks)
        chunk->draw(view, projection, modelMatrix, terrainTexture.second, program);
}

void Sector::DrawInstances(glm::mat4, glm::mat4, unsigned int)
{
}

void Sector::Draw2d(ImageModel* quad, glm::mat4& viewProjection, unsigned int program)
{
    if (!loaded || !exists)
        return;
    glm::vec2 position(originX / worldUnitsPerMapUnit, originZ / worldUnitsPerMapUnit);
    quad->Draw(viewProjection, position, program, terrainTexture.second);
}
