#pragma once

#include <glm/glm.hpp>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/_BNKLoader.h"
#include "math/BoundingBox.h"

class ImageModel;
class TexturedModel;

// One 768 x 768 square of the terrain, named by its sector grid index: its box,
// its sector bank file, its height map with edit marks, and (while loaded) its
// terrain texture and four chunk meshes.
//
// Height map choices beyond the plain record:
// - Every open of the bank file (construction, a load, a read of the height map
//   when needed, a save) reads the bank's layout again through that handle, and
//   the readers take it with the handle: a file rewritten since the last open is
//   read and written at its own block or not at all.
// - The height-map block of an open bank lies at the sector's ".3dg" entry offset
//   + 224, a 32-bit sum. A bank without that entry, or whose sum wraps past 4 GiB
//   (it would point into the bank's header), has no block: heights answer 0 (with
//   a message), edits change nothing.
// - The index gives where entries start, not their sizes, and the tables may lie
//   anywhere. The block ends at the first byte above its start where anything else
//   in the bank begins: the header, a table, or any record of the entry table that
//   starts above the ".3dg" entry's offset, whether or not a name maps to it; or
//   at the end of the file. A block that starts inside one of those holds nothing.
//   Samples past its end read 0.
// - With Options::preLoadHeightmap other than 1 the height map is read when a
//   load, a height query, an edit or a rebuild needs it. A load releases the copy
//   it read itself; an unload releases it unless it holds unsaved edits, so an
//   edit is never dropped or overwritten by a fresh read; a save that writes them
//   releases it when the sector is not loaded, so the next read takes the file's.
//
// Saving:
// - A sector without unsaved edits (the samples edited since the last successful
//   save) answers true at once, prints nothing and opens no file, whatever its
//   file: it has nothing to lose, and a world would otherwise keep it listed.
// - Otherwise it writes only the unsaved samples, each run of adjacent ones in one
//   write, and never past the block's end: what another tool wrote into the block
//   meanwhile stays, but where the user edited.
// - It answers false, keeping the unsaved marks so that the world keeps the sector
//   to save again, when an edit could not reach the file at the path: the file
//   does not open, seek or take the write, has no block, ends its block before an
//   edit, or its path names another file once written. It then prints one line on
//   standard error with the file's name and the reason. A save that succeeds
//   prints nothing.
class Sector {
public:
    static constexpr int samplesPerSide = 257;
    static constexpr int sampleCount = samplesPerSide * samplesPerSide;
    static constexpr int lastSample = samplesPerSide - 1;
    static constexpr float sampleSpacing = 3.0f;
    static constexpr int sectorSize = 768;
    static constexpr int areaSize = 6144;
    static constexpr float boxHeight = 1024.0f;
    // Bytes from the ".3dg" entry offset to the height-map block.
    static constexpr unsigned long heightmapBlockOffset = 224;
    static constexpr unsigned long heightmapBlockSize = sampleCount * sizeof(float);
    // A chunk mesh covers chunkCells x chunkCells cells: its vertices fit 16-bit indices.
    static constexpr int chunkCells = 128;
    static constexpr int chunkSide = chunkCells + 1;

    Nimbrel::Math::BoundingBox box;
    bool loaded;
    bool exists;
    std::string bnkFileName;
    int areaX;
    int areaZ;
    int sectorX;
    int sectorZ;
    float originX;
    float originZ;
    std::pair<unsigned char*, unsigned int> terrainTexture; // (name bytes, GL texture id)
    glm::mat4 modelMatrix;
    // The index read when the sector was made. Readers never use it: each takes
    // the index read through its own open of the file.
    std::map<std::string, unsigned long> bnkIndex;
    std::vector<TexturedModel*> chunks;
    float* heightmap;         // sampleCount heights, row-major, or null
    unsigned char* increased; // sampleCount marks of the current brush call, or null
    unsigned char* unsaved;   // sampleCount marks of samples edited since the last save, or null when none is

    Sector(int areaX, int areaZ, int sectorX, int sectorZ);
    ~Sector();
    Sector(Sector const&) = delete;
    Sector& operator=(Sector const&) = delete;

    float GetHeight(float x, float z);
    bool PointInTable(float x, float z) const;
    std::pair<int, int> GetTable(float x, float z) const;
    void ResetIncreased();
    void IncreaseHeight(float x, float z, float amount);
    // Writes the unsaved samples into the height-map block in place (see above).
    bool Save();
    bool holdsUnsavedEdits() const;

    void Load();
    void Unload();
    TexturedModel* createChunk2(int x0, int z0, int width, int height);
    void RebuildChunks();
    void Draw(glm::mat4 view, glm::mat4 projection, unsigned int program);
    void DrawInstances(glm::mat4 view, glm::mat4 projection, unsigned int program);
    void Draw2d(ImageModel* quad, glm::mat4& viewProjection, unsigned int program);

private:
    struct FileCloser {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    // The bank file, open, with its layout read through that same handle. Closed
    // with the object.
    struct OpenBank {
        std::unique_ptr<FILE, FileCloser> file;
        bnk::Layout layout;
    };
    // The height-map block as the open file holds it now.
    struct Block {
        unsigned long position; // in the file
        unsigned long size;     // bytes up to whatever the bank holds next or its end, at most heightmapBlockSize
    };

    std::string entryName(char const* suffix) const;
    bool findEntry(OpenBank const& bank, char const* suffix, unsigned long& offset) const;
    OpenBank openBank(char const* mode) const;
    bool findHeightmapBlock(OpenBank const& bank, Block& block) const;
    bool writeEdits(OpenBank const& bank);
    bool writeUnsavedRuns(FILE* file, Block const& block, bool& reachedAll) const;
    bool writeBytes(FILE* file, unsigned long position, void const* bytes, unsigned long count) const;
    bool stillAtPath(FILE* file) const;
    bool reportFailure(char const* what, char const* reason = nullptr) const;
    void readHeightmap(OpenBank const& bank);
    bool holdHeightmap();
    void releaseHeightmap();
    void readTerrainTexture(OpenBank const& bank);
    void releaseTerrainTexture();
    void createChunks();
    void deleteChunks();
};
