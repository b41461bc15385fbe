/*
 * Builds sector bank files with the test support writers (a height map entry plus an 8 x 8 texture
 * in four colour quadrants) and checks what a Sector does with them. The checks cover Load,
 * Unload, RebuildChunks, IncreaseHeight, GetHeight, Save and the two draw calls: chunk meshes read
 * back from their GL buffers, texture lifetime under each preload option, height maps read on
 * demand, and pixels of the map tile and the top-down terrain. Each test writes the file before
 * constructing the sector. Some rewrite or remove the file between construction and load, to show
 * that the load reads the file as it is then. The draw fixture adds copied shaders and two
 * programs made in SetUp and deleted in TearDown.
 */
#include "world/Sector.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>
#include <memory>

#include "render/Shader.h"
#include "render/imageModel.h"
#include "render/texturedModel.h"
#include "tests/render/MeshTestHelpers.h"
#include "tests/support/TextureEntryWriter.h"
#include "tests/world/SectorTestSupport.h"

using namespace sectortest;
using meshtest::pixelAt;
using meshtest::readBuffer;
using meshtest::Rgba;
using testsupport::heightmapEntry;
using testsupport::sectorEntryName;

namespace {

// A chunk spans 128 samples each way, so it has 129 x 129 vertices (its far edge included) and 128
// x 128 quads of two triangles, which is 98,304 indices.
int const chunkVertices = 129 * 129;
int const chunkIndices = 128 * 128 * 6;
// 3 + 4 x 2 + 4 = 15, though vertexAt reads only the position and the first UV set.
int const floatsPerVertex = 15; // position, four UV sets, colour

// An 8 x 8 texture in four solid 4 x 4 quadrants: rows 0-3 red, green; rows 4-7 blue, yellow.
std::vector<unsigned char> quadrantPixels()
{
    // 64 pixels of 4 bytes each, row by row from row 0, so 256 bytes in all.
    std::vector<unsigned char> rgba;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            Rgba const& colour = y < 4 ? (x < 4 ? meshtest::red : meshtest::green)
                                       : (x < 4 ? meshtest::blue : meshtest::yellow);
            rgba.insert(rgba.end(), colour.begin(), colour.end());
        }
    }
    return rgba;
}

// The entry carries the grid index in its name, and a sector only reads its own entry, as
// NoTextureEntryDrawsWithTextureZero shows with a neighbour's entry.
testsupport::BankEntry terrainTextureEntry(testsupport::SectorGridIndex const& sector)
{
    return { sectorEntryName(sector, "-c.2db"), testsupport::dxt1TextureEntry("terrain", 8, 8, quadrantPixels()) };
}

struct MeshVertex {
    glm::vec3 position;
    glm::vec2 uv;
};

// Vertex v starts at float v * 15; for example, vertex 130 starts at float 1950.
MeshVertex vertexAt(std::vector<float> const& vertices, int v)
{
    float const* f = &vertices[static_cast<size_t>(v) * floatsPerVertex];
    return { { f[0], f[1], f[2] }, { f[3], f[4] } };
}

class SectorLoadTest : public SectorFixture {
protected:
    void SetUp() override
    {
        testsupport::sharedGlContext();
        SectorFixture::SetUp();
    }

    // With withTexture false, the file holds only the height map.
    void writeSector(std::vector<float> const& heights = testsupport::distinctHeights(), bool withTexture = true)
    {
        std::vector<testsupport::BankEntry> entries = { heightmapEntry(example, heights) };
        if (withTexture)
            entries.push_back(terrainTextureEntry(example));
        testsupport::writeSectorFile(dataPath, example, entries);
    }

    // The height each sample is expected to carry, in a 257-wide grid: sample (130, 5) gives (5 *
    // 257 + 130) / 4 = 353.75.
    static float heightOf(int column, int row) { return (row * 257 + column) / 4.0f; }
};

TEST_F(SectorLoadTest, LoadBuildsFourChunkMeshes)
{
    writeSector();
    Sector sector(3, 2, 5, 7);
    EXPECT_EQ(outputOf([&] { sector.Load(); }), "");
    EXPECT_TRUE(sector.loaded);
    ASSERT_EQ(sector.chunks.size(), 4u);

    struct Case {
        int x0, z0;
    };
    // Sample offsets (x0, z0) of chunks 0 to 3: chunk 1 lies further along z, chunk 2 further
    // along x.
    Case const offsets[] = { { 0, 0 }, { 0, 128 }, { 128, 0 }, { 128, 128 } };
    std::vector<std::vector<float>> vertices;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("chunk " + std::to_string(i));
        TexturedModel const* chunk = sector.chunks[i];
        ASSERT_TRUE(chunk->built);
        vertices.push_back(readBuffer<float>(chunk->vbo));
        ASSERT_EQ(vertices[i].size(), size_t(chunkVertices) * floatsPerVertex);
        std::vector<unsigned short> indices = readBuffer<unsigned short>(chunk->ebo);
        ASSERT_EQ(indices.size(), size_t(chunkIndices));
        // The first quad joins vertices 0 and 1 of row 0 with 129 and 130 of row 1. The last quad
        // starts at 127 * 129 + 127 = 16510.
        EXPECT_EQ(std::vector<unsigned short>(indices.begin(), indices.begin() + 6),
            (std::vector<unsigned short> { 0, 1, 129, 1, 130, 129 }));
        EXPECT_EQ(std::vector<unsigned short>(indices.end() - 6, indices.end()),
            (std::vector<unsigned short> { 16510, 16511, 16639, 16511, 16640, 16639 }));
        // Every vertex: position (3c, h, 3w) and UV (c / 256, w / 256).
        for (int v = 0; v < chunkVertices; v += 97) {
            // Every 97th vertex is checked. For example, vertex 97 of chunk 2 is c = 225, w = 0,
            // at (675, heightOf(225, 0), 0) with UV (225 / 256, 0).
            int c = offsets[i].x0 + v % 129;
            int w = offsets[i].z0 + v / 129;
            MeshVertex vertex = vertexAt(vertices[i], v);
            ASSERT_EQ(vertex.position, glm::vec3(3.0f * c, heightOf(c, w), 3.0f * w)) << v;
            ASSERT_EQ(vertex.uv, glm::vec2(c / 256.0f, w / 256.0f)) << v;
        }
    }
    MeshVertex first = vertexAt(vertices[0], 0);
    EXPECT_EQ(first.position, glm::vec3(0, heightOf(0, 0), 0));
    EXPECT_EQ(first.uv, glm::vec2(0, 0));
    MeshVertex last = vertexAt(vertices[3], chunkVertices - 1);
    // Sample (256, 256) is the sector's far corner: 3 x 256 = 768 world units, and UV (1, 1).
    EXPECT_EQ(last.position, glm::vec3(768, heightOf(256, 256), 768));
    EXPECT_EQ(last.uv, glm::vec2(1, 1));

    // Neighbouring chunks each have their own copy of the shared border.
    for (int n = 0; n < 129; ++n) {
        SCOPED_TRACE(n);
        // Column 128 of chunk 0 matches column 0 of chunk 2, and row 128 of chunk 0 matches row 0
        // of chunk 1.
        MeshVertex column128 = vertexAt(vertices[0], n * 129 + 128);
        MeshVertex column0 = vertexAt(vertices[2], n * 129);
        ASSERT_EQ(column128.position, column0.position);
        ASSERT_EQ(column128.uv, column0.uv);
        MeshVertex row128 = vertexAt(vertices[0], 128 * 129 + n);
        MeshVertex row0 = vertexAt(vertices[1], n);
        ASSERT_EQ(row128.position, row0.position);
        ASSERT_EQ(row128.uv, row0.uv);
    }
    sector.Unload();
    EXPECT_FALSE(sector.loaded);
    EXPECT_TRUE(sector.chunks.empty());
}

TEST_F(SectorLoadTest, ChunkCopiesHeightsWhenFilledAndIgnoresItsSize)
{
    writeSector();
    Sector sector(3, 2, 5, 7);
    // The caller owns both chunks and deletes them at the end. Sizes 7 x 9 giving the same data as
    // 128 x 128 shows the size arguments go unused.
    TexturedModel* chunk = sector.createChunk2(0, 0, 128, 128);
    TexturedModel* oddSize = sector.createChunk2(0, 0, 7, 9);
    EXPECT_FALSE(chunk->built);
    EXPECT_EQ(chunk->positions, oddSize->positions);
    EXPECT_EQ(chunk->uv0, oddSize->uv0);
    EXPECT_EQ(chunk->indices, oddSize->indices);
    EXPECT_TRUE(chunk->uv1.empty());

    // The chunk copied its heights when it was made, so a later edit leaves them as they were.
    sector.IncreaseHeight(sector.originX, sector.originZ, 100);
    EXPECT_EQ(chunk->positions[0].y, heightOf(0, 0));
    delete chunk;
    delete oddSize;
}

TEST_F(SectorLoadTest, RebuildShowsEditsAndOnlyThen)
{
    writeSector();
    Sector sector(3, 2, 5, 7);
    sector.RebuildChunks(); // not loaded: nothing
    EXPECT_TRUE(sector.chunks.empty());
    sector.Load();

    // Sample (130, 5) lies in chunk 2 as vertex 5 * 129 + 2.
    sector.IncreaseHeight(sector.originX + 390, sector.originZ + 15, 50);
    // World offsets (390, 15) are sample (130, 5); column 130 is column 2 of chunk 2, which starts
    // at 128.
    int const vertex = 5 * 129 + 2;
    // The edit reaches the GPU buffer only after RebuildChunks; before that it still holds the old
    // height.
    EXPECT_EQ(vertexAt(readBuffer<float>(sector.chunks[2]->vbo), vertex).position.y, heightOf(130, 5));
    sector.RebuildChunks();
    ASSERT_EQ(sector.chunks.size(), 4u);
    EXPECT_EQ(vertexAt(readBuffer<float>(sector.chunks[2]->vbo), vertex).position.y, heightOf(130, 5) + 50);
    for (TexturedModel* chunk : sector.chunks)
        EXPECT_TRUE(chunk->built);
}

TEST_F(SectorLoadTest, TextureReadAtConstructionLivesUntilDestruction)
{
    // With preloading on, the texture is read at construction. It keeps one GL name across every
    // Load and Unload, and only the destructor deletes it.
    Options::preLoadTerrainTexture = 1;
    writeSector();
    Sector* sector = makeSector();
    unsigned int const texture = sector->terrainTexture.second;
    ASSERT_NE(texture, 0u);
    EXPECT_TRUE(glIsTexture(texture));
    for (int cycle = 0; cycle < 3; ++cycle) {
        sector->Load();
        EXPECT_EQ(sector->terrainTexture.second, texture);
        sector->Unload();
        EXPECT_TRUE(glIsTexture(texture));
    }
    sector->Load();
    delete sector;
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(SectorLoadTest, TextureReadAtEveryLoadIsReleasedAtUnload)
{
    writeSector();
    Sector* sector = makeSector();
    EXPECT_EQ(sector->terrainTexture.second, 0u);
    // Each load makes a new texture and each unload deletes it and resets the pair to (nullptr,
    // 0), so no texture piles up across cycles.
    for (int cycle = 0; cycle < 40; ++cycle) {
        sector->Load();
        unsigned int const texture = sector->terrainTexture.second;
        ASSERT_NE(texture, 0u);
        ASSERT_TRUE(glIsTexture(texture));
        sector->Unload();
        ASSERT_EQ(sector->terrainTexture.second, 0u);
        ASSERT_EQ(sector->terrainTexture.first, nullptr);
        ASSERT_FALSE(glIsTexture(texture)) << "cycle " << cycle;
    }
    sector->Load();
    unsigned int const texture = sector->terrainTexture.second;
    delete sector;
    EXPECT_FALSE(glIsTexture(texture));
}

// Without its own "-c.2db" entry a sector must not read a texture at offset 0.
TEST_F(SectorLoadTest, NoTextureEntryDrawsWithTextureZero)
{
    for (int preLoad : { 0, 1 }) {
        SCOPED_TRACE(preLoad);
        Options::preLoadTerrainTexture = preLoad;
        testsupport::writeSectorFile(dataPath, example,
            { heightmapEntry(example, testsupport::distinctHeights()), terrainTextureEntry({ 3, 2, 5, 6 }) });
        Sector* sector = nullptr;
        EXPECT_EQ(outputOf([&] {
            sector = makeSector();
            sector->Load();
        }),
            "");
        EXPECT_EQ(sector->terrainTexture.second, 0u);
        // A missing texture does not stop the four meshes from being built.
        EXPECT_EQ(sector->chunks.size(), 4u);
        delete sector;
    }
}

class SectorDrawTest : public SectorLoadTest {
protected:
    void SetUp() override
    {
        SectorLoadTest::SetUp();
        // The shader paths below are relative, so the shaders are copied into the work folder
        // before LoadShader.
        workDir.copyShaders();
        tileProgram = LoadShader("shaders/2d_texture.vert", "shaders/2d_texture.frag");
        terrainProgram = buildTerrainProgram();
        quad.reset(new ImageModel);
        // With depth testing and culling off, neither draw order nor triangle winding can hide the
        // pixels under test.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
    void TearDown() override
    {
        glUseProgram(0);
        glDeleteProgram(tileProgram);
        glDeleteProgram(terrainProgram);
        quad.reset();
        SectorLoadTest::TearDown();
    }

    // One map unit a pixel.
    void drawTile(Sector& sector)
    {
        meshtest::clearToBlack();
        // The window is 1600 x 800 map units from the origin.
        glm::mat4 viewProjection = glm::ortho(0.0f, 1600.0f, 0.0f, 800.0f, -1.0f, 1.0f);
        sector.Draw2d(quad.get(), viewProjection, tileProgram);
    }

    // Straight down on the sector's centre, one world unit a pixel: +x to the
    // right, +z down the window.
    void drawTerrain(Sector& sector)
    {
        meshtest::clearToBlack();
        glm::vec3 centre(sector.originX + 384, 0, sector.originZ + 384);
        // The camera is 500 above the centre, and its up vector (0, 0, -1) puts -z at the top of
        // the window. The near and far planes, 1 to 2000, take in the heights.
        glm::mat4 view = glm::lookAt(centre + glm::vec3(0, 500, 0), centre, glm::vec3(0, 0, -1));
        glm::mat4 projection = glm::ortho(-800.0f, 800.0f, -400.0f, 400.0f, 1.0f, 2000.0f);
        glUseProgram(terrainProgram);
        sector.Draw(view, projection, terrainProgram);
    }

    void expectPixels(std::vector<std::pair<glm::ivec2, Rgba>> const& probes)
    {
        for (auto const& probe : probes) {
            SCOPED_TRACE(testing::Message() << "pixel " << probe.first.x << ", " << probe.first.y);
            EXPECT_EQ(pixelAt(probe.first.x, probe.first.y), probe.second);
        }
    }

    // Released in TearDown before the base class tears down.
    std::unique_ptr<ImageModel> quad; // made once the context exists
    unsigned int tileProgram = 0;
    unsigned int terrainProgram = 0;
};

// Sector (0, 0, 0, 1): origin (384, 768), map tile from (128, 256) to (384, 512).
testsupport::SectorGridIndex const tileSector { 0, 0, 0, 1 };

TEST_F(SectorDrawTest, MapTileShowsTheTerrainTextureAtItsMapRectangle)
{
    testsupport::writeSectorFile(dataPath, tileSector,
        { heightmapEntry(tileSector, testsupport::distinctHeights()), terrainTextureEntry(tileSector) });
    Sector sector(0, 0, 0, 1);
    drawTile(sector);
    expectPixels({ { { 192, 320 }, meshtest::black } }); // not loaded: nothing
    sector.Load();
    drawTile(sector);
    // The tile spans 256 pixels, so each quadrant is 128 wide; x 192 and 320 fall mid-quadrant.
    // Pixels (129, 257) and (383, 511) lie just inside the corners, and the black probes lie 2
    // pixels outside each edge.
    expectPixels({
        { { 192, 320 }, meshtest::red },
        { { 320, 320 }, meshtest::green },
        { { 192, 448 }, meshtest::blue },
        { { 320, 448 }, meshtest::yellow },
        { { 129, 257 }, meshtest::red },
        { { 383, 511 }, meshtest::yellow },
        { { 126, 320 }, meshtest::black },
        { { 386, 320 }, meshtest::black },
        { { 192, 254 }, meshtest::black },
        { { 192, 514 }, meshtest::black },
    });
}

TEST_F(SectorDrawTest, LoadedSectorDrawsItsTerrain)
{
    // Flat heights of 10 keep the whole sector level under the camera.
    writeSector(std::vector<float>(testsupport::heightmapSamples, 10.0f));
    Sector sector(3, 2, 5, 7);
    drawTerrain(sector);
    expectPixels({ { { 800, 400 }, meshtest::black } });
    sector.Load();
    // Probes 192 pixels either side of the centre land mid-quadrant; 410 and 1190 lie 6 pixels
    // past the edges at 416 and 1184. Red, from the texture rows nearest the origin's z, shows at
    // the larger y.
    drawTerrain(sector);
    // Window centre (800, 400) is the sector's centre; the sector spans 384 pixels each way.
    expectPixels({
        { { 608, 592 }, meshtest::red },
        { { 992, 592 }, meshtest::green },
        { { 608, 208 }, meshtest::blue },
        { { 992, 208 }, meshtest::yellow },
        { { 410, 400 }, meshtest::black },
        { { 1190, 400 }, meshtest::black },
    });
    sector.Unload();
    drawTerrain(sector);
    expectPixels({ { { 608, 592 }, meshtest::black } });
}

TEST_F(SectorDrawTest, SectorsWithoutDataLoadAndDrawNothing)
{
    struct Case {
        char const* name;
        bool vanishes; // the file is removed between construction and load
    };
    Case const cases[] = { { "no file at construction", false }, { "file gone before the load", true } };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.vanishes)
            testsupport::writeSectorFile(dataPath, tileSector,
                { heightmapEntry(tileSector, testsupport::distinctHeights()), terrainTextureEntry(tileSector) });
        Sector sector(0, 0, 0, 1);
        // exists records whether the file was there at construction.
        EXPECT_EQ(sector.exists, c.vanishes);
        // Removed in both cases, so the load finds no file. It still ends loaded, but with no
        // chunks and texture 0.
        std::filesystem::remove(testsupport::sectorBankPath(dataPath, tileSector));
        EXPECT_EQ(outputOf([&] { sector.Load(); }), "");
        EXPECT_TRUE(sector.loaded);
        EXPECT_TRUE(sector.chunks.empty());
        EXPECT_EQ(sector.terrainTexture.second, 0u);
        drawTile(sector);
        expectPixels({ { { 192, 320 }, meshtest::black } });
        drawTerrain(sector);
        expectPixels({ { { 800, 400 }, meshtest::black } });
        sector.Unload();
        EXPECT_FALSE(sector.loaded);
    }
}

// With the height map not preloaded, it is read whenever something needs it,
// released by a load that read it, and kept while it holds unsaved edits.
TEST_F(SectorLoadTest, HeightMapReadOnDemandKeepsEdits)
{
    Options::preLoadHeightmap = 0;
    writeSector();
    Sector sector(3, 2, 5, 7);
    EXPECT_EQ(sector.heightmap, nullptr);
    // Construction reads no height map, but the increased buffer is there from the start.
    ASSERT_NE(sector.increased, nullptr);
    auto chunkHeight = [&](int chunk, int vertex) {
        return vertexAt(readBuffer<float>(sector.chunks[chunk]->vbo), vertex).position.y;
    };

    sector.Load();
    EXPECT_EQ(sector.heightmap, nullptr);
    EXPECT_EQ(chunkHeight(3, chunkVertices - 1), heightOf(256, 256));
    // Load released the height map it read, so the rebuild reads the block from the file again.
    sector.RebuildChunks(); // reads the block again
    EXPECT_EQ(chunkHeight(0, 1), heightOf(1, 0));
    EXPECT_EQ(sector.GetHeight(sector.originX + 3, sector.originZ), heightOf(1, 0));
    sector.Unload();
    EXPECT_EQ(sector.heightmap, nullptr); // nothing unsaved

    // An edit on a sector that is not loaded, then a load: the load neither
    // reads over the edit nor releases it.
    sector.IncreaseHeight(sector.originX + 3, sector.originZ, 10);
    // An edit while not loaded reads the height map and then holds it as unsaved.
    EXPECT_TRUE(sector.holdsUnsavedEdits());
    sector.Load();
    ASSERT_NE(sector.heightmap, nullptr);
    EXPECT_EQ(chunkHeight(0, 1), heightOf(1, 0) + 10);
    sector.Unload();
    ASSERT_NE(sector.heightmap, nullptr);
    sector.Load();
    sector.ResetIncreased();
    // Offset 6 is sample column 2, three world units a sample.
    sector.IncreaseHeight(sector.originX + 6, sector.originZ, -4);
    sector.RebuildChunks();
    EXPECT_EQ(chunkHeight(0, 2), heightOf(2, 0) - 4);

    EXPECT_EQ(outputOf([&] { sector.Save(); }), "");
    EXPECT_FALSE(sector.holdsUnsavedEdits());
    sector.Unload();
    // After the save nothing is unsaved, so the unload releases the height map.
    EXPECT_EQ(sector.heightmap, nullptr);
    // Read back from the saved file.
    EXPECT_EQ(sector.GetHeight(sector.originX + 3, sector.originZ), heightOf(1, 0) + 10);
    EXPECT_EQ(sector.GetHeight(sector.originX + 6, sector.originZ), heightOf(2, 0) - 4);

    Sector again(3, 2, 5, 7);
    // A freshly constructed sector reads the saved edits from the file.
    EXPECT_EQ(again.GetHeight(again.originX + 6, again.originZ), heightOf(2, 0) - 4);
}

// A level tool rewrites the file between construction and a load, placing a
// 400,000-byte entry (bytes 0x7F, 3.4e38 as heights) in front of both of the
// sector's entries: the load reads them at their new places.
TEST_F(SectorLoadTest, LoadReadsWhereTheRewrittenFileHoldsTheEntries)
{
    for (int preLoad : { 0, 1 }) {
        SCOPED_TRACE(testing::Message() << "height maps read at start: " << preLoad);
        Options::preLoadHeightmap = preLoad;
        writeSector();
        Sector sector(3, 2, 5, 7);
        testsupport::writeSectorFile(dataPath, example,
            { { "filler.bin", std::string(400000, '\x7f') }, heightmapEntry(example, testsupport::distinctHeights()),
                terrainTextureEntry(example) });
        sector.Load();
        ASSERT_EQ(sector.chunks.size(), 4u);
        std::vector<float> const vertices = readBuffer<float>(sector.chunks[3]->vbo);
        // Chunk 3 starts at sample (128, 128). Vertex 4321 is 33 rows of 129 plus 64, so it checks
        // sample (192, 161).
        for (int v : { 0, 4321, chunkVertices - 1 }) {
            int const c = 128 + v % 129;
            int const w = 128 + v / 129;
            EXPECT_EQ(vertexAt(vertices, v).position.y, heightOf(c, w)) << "sample (" << c << ", " << w << ")";
        }
        ASSERT_NE(sector.terrainTexture.second, 0u);
        GLint width = 0;
        GLint height = 0;
        glBindTexture(GL_TEXTURE_2D, sector.terrainTexture.second);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glBindTexture(GL_TEXTURE_2D, 0);
        // An 8 x 8 size shows the texture was read from its new place, not from the filler.
        EXPECT_EQ(width, 8);
        EXPECT_EQ(height, 8);
        sector.Unload();
    }
}

// Holding no height map means holding no edit: saving then leaves the file alone,
// even when it changed behind the sector's back.
TEST_F(SectorLoadTest, SaveWithoutHeldHeightMapWritesNothing)
{
    Options::preLoadHeightmap = 0;
    writeSector();
    Sector sector(3, 2, 5, 7);
    sector.Load();
    // The file changes behind the sector, which holds no height map after a load with preloading
    // off.
    writeSector(std::vector<float>(testsupport::heightmapSamples, -1.0f));
    std::string const changed = testsupport::readFile(bankPath());
    EXPECT_EQ(outputOf([&] { sector.Save(); }), "");
    // The save leaves the changed file byte for byte as it was.
    EXPECT_EQ(testsupport::readFile(bankPath()), changed);
}

} // namespace
