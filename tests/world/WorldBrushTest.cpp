#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gamedata/Options.h"
#include "render/texturedModel.h"
#include "tests/render/MeshTestHelpers.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FileWrites.h"
#include "tests/support/GlContext.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/SectorFileWriter.h"
#include "tests/support/TempWorkDir.h"
#include "tests/world/BrushReach.h"
#include "world/Sector.h"

using Nimbrel::Math::Vector3;
using testsupport::Printed;
using testsupport::printedBy;
using testsupport::errorsOf;
using testsupport::outputOf;

namespace {

// A height map is 257 x 257 samples; a chunk mesh covers 128 x 128 cells of it.
int const side = 257;
int const sampleCount = side * side;
int const chunkCells = 128;

using GridIndex = testsupport::SectorGridIndex;

// Sector S of the worked examples, its west neighbour W in the same row, and B,
// the sector of the unshifted row below whose top edge S's corner halves.
GridIndex const S { 3, 2, 5, 7 };
GridIndex const W { 3, 2, 4, 7 };
GridIndex const B { 3, 2, 5, 6 };
float const X0 = 22656.0f; // origin of S
float const Z0 = 17664.0f;

int indexOf(GridIndex const& g)
{
    int const areaPlace = g.areaX == 3 && g.areaZ == 2 ? 15 : -1; // the only area used here
    return (g.sectorX * 8 + g.sectorZ) * 30 + areaPlace;
}

// Where a sector's sample (0, 0) lies on the level's grid of samples, 3 world units
// apart: areas are 2048 samples, sectors 256, and rows of odd sectorZ are shifted
// by 384 world units, 128 samples.
int firstColumnOf(GridIndex const& g)
{
    return g.areaX * 2048 + g.sectorX * 256 + (g.sectorZ % 2 ? 128 : 0);
}

int firstRowOf(GridIndex const& g)
{
    return g.areaZ * 2048 + g.sectorZ * 256;
}

float originXOf(GridIndex const& g)
{
    return 3.0f * static_cast<float>(firstColumnOf(g));
}

float originZOf(GridIndex const& g)
{
    return 3.0f * static_cast<float>(firstRowOf(g));
}

// Known heights of the level's sample grid: a function of the world point, so the
// copies neighbouring sectors keep of a shared edge sample are equal; varying per
// sample, all exact in binary32 before and after steps of 0.5.
float levelHeight(int levelColumn, int levelRow)
{
    return 100.0f + 0.25f * static_cast<float>((levelColumn * 7 + levelRow * 13) % 64);
}

// Samples of one sector, as (column, row) pairs.
using Cells = std::set<std::pair<int, int>>;

// Cells of consecutive rows per column: { column, firstRow, lastRow }.
struct ColumnRun {
    int column;
    int firstRow;
    int lastRow;
};

Cells cellsOf(std::vector<ColumnRun> const& runs)
{
    Cells cells;
    for (ColumnRun const& run : runs)
        for (int r = run.firstRow; r <= run.lastRow; ++r)
            cells.insert({ run.column, r });
    return cells;
}

std::vector<float> heightsOf(Sector const& s)
{
    return std::vector<float>(s.heightmap, s.heightmap + sampleCount);
}

class BrushTest : public ::testing::Test {
protected:
    BrushTest()
    {
        testsupport::sharedGlContext();
        Options::path = dataDir.path();
        Options::raycastSize = 512;
    }
    ~BrushTest() override { delete world; }

    // Writes the sectors' bank files and builds the world on them.
    void writeLevel(std::vector<GridIndex> const& present)
    {
        for (GridIndex const& g : present) {
            std::vector<float> heights(sampleCount);
            for (int i = 0; i < sampleCount; ++i)
                heights[i] = baseHeight(g, i);
            testsupport::writeSectorFile(dataDir.path(), g, heights);
        }
        delete world;
        world = new World();
        for (GridIndex const& g : present)
            ASSERT_TRUE(world->sectors[indexOf(g)]->exists);
    }

    // The height a sample has in the files writeLevel writes.
    float baseHeight(GridIndex const& g, int sample) const
    {
        auto const raised = lift.find(indexOf(g));
        float const offset = raised == lift.end() ? 0.0f : raised->second;
        return levelHeight(firstColumnOf(g) + sample % side, firstRowOf(g) + sample / side) + offset;
    }

    Sector& sector(GridIndex const& g) { return *world->sectors[indexOf(g)]; }

    // Every sample of the sector against its heights before: raised by amount on
    // the given cells, as it was everywhere else. Reports the first few wrong
    // samples and their number.
    void expectRise(GridIndex const& g, std::vector<float> const& before, Cells const& changed, float amount)
    {
        int const index = indexOf(g);
        float const* heights = world->sectors[index]->heightmap;
        ASSERT_NE(heights, nullptr);
        int wrong = 0;
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) {
                int const i = r * side + c;
                float const expected = before[i] + (changed.count({ c, r }) ? amount : 0.0f);
                if (heights[i] != expected && ++wrong <= 5)
                    ADD_FAILURE() << "sector " << index << " column " << c << " row " << r << ": "
                                  << heights[i] << " instead of " << expected;
            }
        }
        EXPECT_EQ(wrong, 0) << "wrong samples in sector " << index;
    }

    // Every sample of the sector against the files: raised by amount on the given
    // cells, as written everywhere else.
    void expectHeights(GridIndex const& g, Cells const& changed, float amount)
    {
        std::vector<float> written(sampleCount);
        for (int i = 0; i < sampleCount; ++i)
            written[i] = baseHeight(g, i);
        expectRise(g, written, changed, amount);
    }

    std::vector<std::vector<float>> heightsNow(std::vector<GridIndex> const& level)
    {
        std::vector<std::vector<float>> heights;
        for (GridIndex const& g : level)
            heights.push_back(heightsOf(sector(g)));
        return heights;
    }

    // Shared edge points whose copies, in the heights given per sector of the
    // level, no longer differ by what they differed by in the files: copies that
    // were equal must be equal. Reports the first few. A point two sectors both
    // hold lies on the boundary of both, so only edge samples are compared.
    int copiesApart(std::vector<GridIndex> const& level, std::vector<std::vector<float>> const& heights) const
    {
        int apart = 0;
        for (size_t a = 0; a < level.size(); ++a) {
            for (size_t b = a + 1; b < level.size(); ++b) {
                for (int r = 0; r < side; ++r) {
                    int const step = r == 0 || r == side - 1 ? 1 : side - 1;
                    for (int c = 0; c < side; c += step) {
                        int const cb = firstColumnOf(level[a]) + c - firstColumnOf(level[b]);
                        int const rb = firstRowOf(level[a]) + r - firstRowOf(level[b]);
                        if (cb < 0 || cb >= side || rb < 0 || rb >= side)
                            continue;
                        int const ia = r * side + c;
                        int const ib = rb * side + cb;
                        float const now = heights[a][ia] - heights[b][ib];
                        float const written = baseHeight(level[a], ia) - baseHeight(level[b], ib);
                        if (now != written && ++apart <= 5)
                            ADD_FAILURE() << "sector " << indexOf(level[a]) << " (" << c << ", " << r
                                          << ") and sector " << indexOf(level[b]) << " (" << cb << ", " << rb
                                          << ") differ by " << now << " instead of " << written;
                    }
                }
            }
        }
        return apart;
    }

    void brush(float x, float z, float radius, float amount)
    {
        world->UpdatePlayerZoneBB(Vector3(x, 100.0f, z));
        world->IncreaseHeight(x, z, radius, amount);
    }

    testsupport::OptionsSnapshot savedOptions;
    testsupport::TempDir dataDir;
    World* world = nullptr;
    std::map<int, float> lift; // sector index: how much higher its files are than the level
};

// Cells of S (origin X0, Z0) holding lattice points of a brush wholly inside it.
Cells latticeCells(float x, float z, float radius)
{
    Cells cells;
    int const r2 = static_cast<int>(radius * radius);
    int const reach = static_cast<int>(radius);
    for (int dz = -reach; dz <= reach; ++dz)
        for (int dx = -reach; dx <= reach; ++dx)
            if (dx * dx + dz * dz <= r2)
                cells.insert({ static_cast<int>((static_cast<float>(dx) + x - X0) / 3.0f),
                    static_cast<int>((static_cast<float>(dz) + z - Z0) / 3.0f) });
    return cells;
}

TEST_F(BrushTest, RadiusLatticeInsideOneSector)
{
    writeLevel({ S, W, B });
    // Column 55 (x 165 to 168 from the origin) holds only the points of dx = 16,
    // and each row of it a single dz: (16, 4) is a brush point, (16, 5) is not.
    float const x = X0 + 149.5f;
    float const z = Z0 + 295.5f;
    brush(x, z, 16.5f, 0.5f);

    Cells const expected = latticeCells(x, z, 16.5f);
    EXPECT_TRUE(expected.count({ 55, 99 }));  // dz = 4
    EXPECT_FALSE(expected.count({ 55, 100 })); // dz = 5
    EXPECT_TRUE(expected.count({ 44, 97 }));  // dx = -16
    EXPECT_FALSE(expected.count({ 43, 100 }));
    expectHeights(S, expected, 0.5f);
    expectHeights(W, {}, 0.0f);
    expectHeights(B, {}, 0.0f);
    EXPECT_EQ(world->modifiedSectors, std::vector<unsigned int> { static_cast<unsigned int>(indexOf(S)) });

    // The same call again raises the same samples by 1 in all.
    brush(x, z, 16.5f, 0.5f);
    expectHeights(S, expected, 1.0f);
    EXPECT_EQ(world->modifiedSectors.size(), 2u);
}

// The cells of S holding the points of a brush of radius 16 centred 0.4 west of
// its border with W, at z = Z0 + 300.3: those from x = X0 + 0.6 on.
Cells const eastOfWestBorder = cellsOf({ { 0, 95, 105 }, { 1, 95, 105 }, { 2, 95, 104 }, { 3, 96, 104 },
    { 4, 97, 103 }, { 5, 100, 100 } });

TEST_F(BrushTest, WestOfBorderRaisesBothCopies)
{
    // W holds the points west of the border, and takes the neighbourhoods of S's
    // column-0 points into its columns 255 and 256, one unit wider in z: down to
    // row 94, the shared sample at (X0, Z0 + 282). S's copy of it rises with W's.
    Cells const inW = cellsOf({ { 250, 98, 101 }, { 251, 96, 103 }, { 252, 95, 104 }, { 253, 95, 104 },
        { 254, 95, 105 }, { 255, 94, 105 }, { 256, 94, 105 } });
    Cells inS = eastOfWestBorder;
    inS.insert({ 0, 94 });

    struct Case {
        char const* name;
        int frames;
        float wAboveS; // in the files, on every sample of W
    };
    Case const cases[] = {
        { "one call", 1, 0.0f },
        { "the button held for 40 frames", 40, 0.0f },
        { "40 frames, W's copies already 1.5 above S's", 40, 1.5f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        lift[indexOf(W)] = c.wAboveS;
        writeLevel({ S, W, B });
        for (int frame = 0; frame < c.frames; ++frame)
            brush(X0 - 0.4f, Z0 + 300.3f, 16.0f, 0.5f);

        float const rise = 0.5f * static_cast<float>(c.frames);
        expectHeights(S, inS, rise);
        expectHeights(W, inW, rise);
        expectHeights(B, {}, 0.0f);
        EXPECT_EQ(sector(W).heightmap[94 * side + 256] - sector(S).heightmap[94 * side + 0], c.wAboveS);
        EXPECT_EQ(copiesApart({ S, W, B }, heightsNow({ S, W, B })), 0);

        // Every frame: the first lattice row, dz = -16, holds only dx = 0, which
        // lies in W.
        std::vector<unsigned int> listed;
        for (int frame = 0; frame < c.frames; ++frame) {
            listed.push_back(static_cast<unsigned int>(indexOf(W)));
            listed.push_back(static_cast<unsigned int>(indexOf(S)));
        }
        EXPECT_EQ(world->modifiedSectors, listed);
    }
}

TEST_F(BrushTest, EastOfBorderKeepsCopiesEqual)
{
    writeLevel({ S, W, B });
    brush(X0 + 0.4f, Z0 + 300.3f, 16.0f, 0.5f);

    expectHeights(S, cellsOf({ { 0, 94, 105 }, { 1, 95, 105 }, { 2, 95, 104 }, { 3, 95, 104 },
                         { 4, 96, 103 }, { 5, 98, 101 } }),
        0.5f);
    expectHeights(W, cellsOf({ { 250, 100, 100 }, { 251, 97, 103 }, { 252, 96, 104 }, { 253, 95, 104 },
                         { 254, 95, 105 }, { 255, 94, 105 }, { 256, 94, 105 } }),
        0.5f);
    expectHeights(B, {}, 0.0f);
    EXPECT_EQ(copiesApart({ S, W, B }, heightsNow({ S, W, B })), 0);

    // First-touch order, not index order: the first lattice point (dz = -16,
    // dx = 0) lies in S's column 0 and carries into W.
    EXPECT_EQ(world->modifiedSectors,
        (std::vector<unsigned int> { static_cast<unsigned int>(indexOf(S)), static_cast<unsigned int>(indexOf(W)) }));
}

// Uploaded chunk-mesh vertices of a loaded sector whose height differs from its
// height map.
int meshHeightsOff(Sector const& s)
{
    int const floatsPerVertex = 15; // the position comes first
    std::pair<int, int> const chunkOrigins[] = { { 0, 0 }, { 0, 128 }, { 128, 0 }, { 128, 128 } };
    int off = 0;
    for (size_t k = 0; k < s.chunks.size(); ++k) {
        std::vector<float> const vertices = meshtest::readBuffer<float>(s.chunks[k]->vbo);
        for (int r = 0; r <= chunkCells; ++r)
            for (int c = 0; c <= chunkCells; ++c) {
                int const column = chunkOrigins[k].first + c;
                int const row = chunkOrigins[k].second + r;
                float const y = vertices[static_cast<size_t>(r * (chunkCells + 1) + c) * floatsPerVertex + 1];
                off += y != s.heightmap[row * side + column];
            }
    }
    return off;
}

TEST_F(BrushTest, TouchedLoadedSectorShowsTheChange)
{
    writeLevel({ S, W, B });
    sector(S).Load();
    brush(X0 - 0.4f, Z0 + 300.3f, 16.0f, 0.5f); // touches W and S
    ASSERT_EQ(sector(S).chunks.size(), 4u);
    EXPECT_EQ(meshHeightsOff(sector(S)), 0);
    // W is not loaded: the change stays in its height map until it loads.
    EXPECT_FALSE(sector(W).loaded);
    EXPECT_TRUE(sector(W).chunks.empty());
}

// What the brush rules predict, stated per sector: a sample changes when a brush
// point inside the sector's box lies in its cell, or when a point one unit around
// an edge brush point of another sector lies in its cell.
struct Predicted {
    GridIndex sector;
    float originX;
    float originZ;
    Cells cells;
};

std::vector<Predicted> predictBrush(std::vector<GridIndex> const& sectors, float x, float z, float radius)
{
    std::vector<Predicted> result;
    for (GridIndex const& g : sectors)
        result.push_back({ g, originXOf(g), originZOf(g), {} });
    auto cellIn = [](Predicted const& p, float px, float pz) {
        return std::make_pair(static_cast<int>((px - p.originX) / 3.0f), static_cast<int>((pz - p.originZ) / 3.0f));
    };
    auto inTable = [](std::pair<int, int> c) { return c.first >= 0 && c.first <= 256 && c.second >= 0 && c.second <= 256; };
    auto inBox = [](Predicted const& p, float px, float pz) {
        return p.originX <= px && px <= p.originX + 768 && p.originZ <= pz && pz <= p.originZ + 768;
    };
    int const r2 = static_cast<int>(radius * radius);
    int const reach = static_cast<int>(radius);
    for (int dz = -reach; dz <= reach; ++dz) {
        for (int dx = -reach; dx <= reach; ++dx) {
            if (dx * dx + dz * dz > r2)
                continue;
            float const px = static_cast<float>(dx) + x;
            float const pz = static_cast<float>(dz) + z;
            for (Predicted& holder : result) {
                if (!inBox(holder, px, pz))
                    continue;
                std::pair<int, int> const cell = cellIn(holder, px, pz);
                holder.cells.insert(cell);
                bool const edge = cell.first == 0 || cell.first == 256 || cell.second == 0 || cell.second == 256;
                if (!edge)
                    continue;
                for (Predicted& other : result) {
                    if (&other == &holder)
                        continue;
                    for (int i = -1; i <= 1; ++i)
                        for (int j = -1; j <= 1; ++j) {
                            std::pair<int, int> const c = cellIn(other, px + i, pz + j);
                            if (inTable(c))
                                other.cells.insert(c);
                        }
                }
            }
        }
    }
    return result;
}

// The brush rules above, and then every other sector holding a copy of a changed
// sample changes it too. Only samples on a sector's boundary have copies.
std::vector<Predicted> predictWithCopies(std::vector<GridIndex> const& sectors, float x, float z, float radius)
{
    std::vector<Predicted> result = predictBrush(sectors, x, z, radius);
    for (Predicted const& holder : result) {
        for (std::pair<int, int> const& cell : holder.cells) {
            for (Predicted& other : result) {
                int const c = firstColumnOf(holder.sector) + cell.first - firstColumnOf(other.sector);
                int const r = firstRowOf(holder.sector) + cell.second - firstRowOf(other.sector);
                if (&other != &holder && c >= 0 && c < side && r >= 0 && r < side)
                    other.cells.insert({ c, r });
            }
        }
    }
    return result;
}

TEST_F(BrushTest, MeetingPointOfThreeSectors)
{
    // S's corner (X0, Z0) is W's corner and the middle of B's top edge.
    std::vector<GridIndex> const three { S, W, B };
    writeLevel(three);
    struct Case {
        char const* name;
        float x;
        float z;
        float radius;
        float amount;
    };
    Case const cases[] = {
        { "centre just north-east of the meeting point", X0 + 0.7f, Z0 + 0.2f, 16.0f, -0.5f },
        { "centre just south-west of it", X0 - 1.3f, Z0 - 2.6f, 16.0f, 0.5f },
        { "centre on the meeting point", X0, Z0, 20.0f, 0.5f },
        { "large brush across all three", X0 + 10.2f, Z0 - 5.5f, 64.0f, 0.5f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        delete world;
        world = new World();
        brush(c.x, c.z, c.radius, c.amount);
        std::vector<Predicted> const predicted = predictBrush(three, c.x, c.z, c.radius);
        for (Predicted const& p : predicted) {
            SCOPED_TRACE(testing::Message() << "sector " << indexOf(p.sector));
            EXPECT_FALSE(p.cells.empty());
            expectHeights(p.sector, p.cells, c.amount);
        }
        EXPECT_EQ(world->modifiedSectors.size(), 3u);
    }
}

TEST_F(BrushTest, MeetingPointCopiesMoveTogether)
{
    writeLevel({ S, W, B });
    // The circle ends half a unit west of S: W's edge points of row 0 near the
    // meeting point carry their neighbourhoods east over the border, where they
    // count as S's column 0 and B's column 128. No point falls in S, and the
    // points south of Z0, in B, lie off B's edges (columns 117 to 127, rows 250
    // to 255): no brush point or neighbourhood lands in W's own cell (256, 0) of
    // the meeting point, yet W's copy rises with the others.
    brush(X0 - 16.5f, Z0 + 0.5f, 16.0f, 0.5f);
    auto rise = [&](GridIndex const& g, int c, int r) {
        return sector(g).heightmap[r * side + c] - baseHeight(g, r * side + c);
    };
    EXPECT_EQ(rise(S, 0, 0), 0.5f);
    EXPECT_EQ(rise(B, 128, 256), 0.5f);
    EXPECT_EQ(rise(W, 256, 0), 0.5f);
    EXPECT_EQ(rise(W, 255, 0), 0.5f); // W's brush point (X0 - 0.5, Z0 + 0.5)
    // 3 units north along the border: both copies rise.
    EXPECT_EQ(rise(S, 0, 1), 0.5f);
    EXPECT_EQ(rise(W, 256, 1), 0.5f);
    EXPECT_EQ(copiesApart({ S, W, B }, heightsNow({ S, W, B })), 0);
    EXPECT_EQ(world->modifiedSectors.size(), 3u);
}

// A stroke of a few frames at each place and radius. After every call each copy
// of every shared edge point is equal in all the sectors that hold it, and the
// samples that change are exactly those the brush rules change plus the other
// copies of changed shared samples: the brush rules' own changes all happen.
TEST_F(BrushTest, StrokesKeepSharedEdgeCopiesEqual)
{
    // E is B's east neighbour; S's lower edge meets B and E at (X0 + 384, Z0).
    GridIndex const E { 3, 2, 6, 6 };
    std::vector<GridIndex> const level { W, S, B, E };
    writeLevel(level);
    struct Place {
        char const* name;
        float x; // centre of the first frame
        float z;
        float stepX; // moved by this every frame
        float stepZ;
        float amount;
    };
    Place const places[] = {
        { "along the border of W and S, in one row", X0 - 1.7f, Z0 + 300.3f, 0.0f, 2.3f, 0.5f },
        { "along the border of S over B, a shifted row over an unshifted one", X0 + 200.4f, Z0 - 0.6f, 2.1f, 0.0f,
            -0.5f },
        { "around the meeting point of S, B and E", X0 + 384.6f, Z0 + 1.3f, -0.7f, -0.9f, 0.5f },
        { "from the corner of W and S, the middle of B's upper edge", X0, Z0, 0.5f, 0.5f, 0.5f },
    };
    float const radii[] = { World::smallestBrushRadius, 16.5f, 40.0f, World::largestBrushRadius };
    int const frames = 4;

    for (Place const& place : places) {
        for (float radius : radii) {
            SCOPED_TRACE(testing::Message() << place.name << ", radius " << radius);
            delete world;
            world = new World();
            for (int frame = 0; frame < frames; ++frame) {
                SCOPED_TRACE(testing::Message() << "frame " << frame);
                float const x = place.x + place.stepX * static_cast<float>(frame);
                float const z = place.z + place.stepZ * static_cast<float>(frame);
                std::vector<std::vector<float>> const before = heightsNow(level);
                brush(x, z, radius, place.amount);
                // The prediction holds for near sectors only: all of the level's are.
                for (GridIndex const& g : level) {
                    unsigned int const index = static_cast<unsigned int>(indexOf(g));
                    ASSERT_EQ(std::count(world->nearSectors.begin(), world->nearSectors.end(), index), 1);
                }

                std::vector<Predicted> const predicted = predictWithCopies(level, x, z, radius);
                for (size_t k = 0; k < level.size(); ++k)
                    expectRise(level[k], before[k], predicted[k].cells, place.amount);
                EXPECT_EQ(copiesApart(level, heightsNow(level)), 0);
            }
        }
    }
}

// Where the camera stands when the pick's hit point lies `reach` from it in x
// and z: toward (towardX, towardZ), each -1, 0 or 1.
struct CameraSide {
    char const* name;
    float towardX;
    float towardZ;
};

int samplesApart(std::vector<float> const& a, std::vector<float> const& b)
{
    int apart = 0;
    for (size_t i = 0; i < a.size(); ++i)
        apart += a[i] != b[i];
    return apart;
}

// The sectors with data of a level, all near: a brush that nothing cuts.
std::vector<unsigned int> allNear(std::vector<GridIndex> const& level)
{
    std::vector<unsigned int> indices;
    for (GridIndex const& g : level)
        indices.push_back(static_cast<unsigned int>(indexOf(g)));
    std::sort(indices.begin(), indices.end());
    return indices;
}

// The pick finds hit points up to the raycast size from the camera in x and z,
// and the brush reaches up to the largest radius beyond them, its edge points
// carry one unit further, and each changed shared sample has copies in the
// sectors around it.
// From a camera at the pick's full reach, on every side, a brush changes exactly
// what it changes with every sector of the level near, and copies stay equal.
// The circle's far end is put just inside a border, where the carry and the
// copies reach furthest.
TEST_F(BrushTest, NearSectorsHoldEverythingABrushFromThePickChanges)
{
    GridIndex const E { 3, 2, 6, 6 };
    std::vector<GridIndex> const level { W, S, B, E };
    writeLevel(level);
    std::vector<std::vector<float>> const written = heightsNow(level);
    auto restore = [&] {
        for (size_t k = 0; k < level.size(); ++k)
            std::copy(written[k].begin(), written[k].end(), sector(level[k]).heightmap);
    };

    struct Place {
        char const* name;
        float x; // a point of the border
        float z;
        bool acrossX; // the border runs along z: cameras east and west of it
        bool acrossZ;
    };
    Place const places[] = {
        { "border of W and S, in one row", X0, Z0 + 300.3f, true, false },
        { "border of S over B, a shifted row over an unshifted one", X0 + 200.4f, Z0, false, true },
        { "meeting point of W, S and B", X0, Z0, true, true },
    };
    CameraSide const axisSides[] = { { "east", 1, 0 }, { "west", -1, 0 }, { "north", 0, 1 }, { "south", 0, -1 } };
    CameraSide const diagonalSides[] = { { "north-east", 1, 1 }, { "north-west", -1, 1 }, { "south-east", 1, -1 },
        { "south-west", -1, -1 } };
    // How far inside the border, on the camera's side, the circle ends.
    float const farEndInside[] = { 0.5f, 3.5f };
    float const radii[] = { World::smallestBrushRadius, World::largestBrushRadius };
    // Below this raycast size twice it falls short of the largest brush's reach.
    int const twiceDecides = static_cast<int>(std::ceil(worldtest::brushReachPastPick(World::largestBrushRadius)));
    int const raycastSizes[] = { 100, 192, 300, twiceDecides - 5, twiceDecides - 4, twiceDecides - 3,
        twiceDecides - 2, twiceDecides - 1, 512, 2000 };
    int const calls = 2;

    struct Brush {
        std::string name;
        float x;
        float z;
        float radius;
        CameraSide side;
    };
    std::vector<Brush> brushes;
    for (Place const& place : places) {
        for (float radius : radii) {
            for (CameraSide const& side : axisSides) {
                if (side.towardX != 0 ? !place.acrossX : !place.acrossZ)
                    continue;
                for (float inside : farEndInside) {
                    float const out = radius + inside;
                    brushes.push_back({ std::string(place.name) + ", camera " + side.name + ", far end "
                            + testing::PrintToString(inside) + " inside",
                        place.x + side.towardX * out, place.z + side.towardZ * out, radius, side });
                }
            }
            for (CameraSide const& side : diagonalSides)
                brushes.push_back({ std::string(place.name) + ", centred on it, camera " + side.name,
                    place.x, place.z, radius, side });
        }
    }

    for (Brush const& b : brushes) {
        SCOPED_TRACE(testing::Message() << b.name << ", radius " << b.radius);
        restore();
        world->nearSectors = allNear(level);
        for (int call = 0; call < calls; ++call)
            world->IncreaseHeight(b.x, b.z, b.radius, 0.5f);
        std::vector<std::vector<float>> const uncut = heightsNow(level);
        for (int raycastSize : raycastSizes) {
            SCOPED_TRACE(testing::Message() << "raycast size " << raycastSize);
            Options::raycastSize = raycastSize;
            restore();
            float const reach = static_cast<float>(raycastSize);
            world->UpdatePlayerZoneBB(
                Vector3(b.x + b.side.towardX * reach, 100.0f, b.z + b.side.towardZ * reach));
            for (int call = 0; call < calls; ++call)
                world->IncreaseHeight(b.x, b.z, b.radius, 0.5f);
            for (size_t k = 0; k < level.size(); ++k)
                EXPECT_EQ(samplesApart(heightsOf(sector(level[k])), uncut[k]), 0) << "sector " << indexOf(level[k]);
            EXPECT_EQ(copiesApart(level, heightsNow(level)), 0);
        }
    }
}

// The corner (X0 - 384, Z0) of B and of the sector west of it, the middle of W's
// lower edge: B's sample (0, 256) and W's (128, 0).
float const cornerX = X0 - 384.0f;
float const cornerZ = Z0;

// Brushing by a corner: every sector with data that changes is rebuilt and
// listed once, and the copies of the corner point and of its border samples
// change together, also where the corner's third sector has no data.
class CornerBrushTest : public BrushTest {
protected:
    // One call at each centre; each sector of the level loaded, so a rebuild shows.
    void brushAround(std::vector<GridIndex> const& level, float x, float z, float radius)
    {
        for (GridIndex const& g : level)
            sector(g).Load();
        std::vector<std::vector<float>> const before = heightsNow(level);
        world->modifiedSectors.clear();
        brush(x, z, radius, 0.5f);

        std::vector<Predicted> const predicted = predictWithCopies(level, x, z, radius);
        std::vector<unsigned int> changed;
        for (size_t k = 0; k < level.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "sector " << indexOf(level[k]));
            expectRise(level[k], before[k], predicted[k].cells, 0.5f);
            EXPECT_EQ(meshHeightsOff(sector(level[k])), 0) << "not rebuilt";
            if (!predicted[k].cells.empty())
                changed.push_back(static_cast<unsigned int>(indexOf(level[k])));
        }
        EXPECT_EQ(copiesApart(level, heightsNow(level)), 0);
        std::vector<unsigned int> listed = world->modifiedSectors;
        std::sort(listed.begin(), listed.end());
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(listed, changed) << "each changed sector listed once";
    }
};

TEST_F(CornerBrushTest, TwoSectorsMeetingWhereTheThirdHasNoData)
{
    // The sector south-west of the corner, (3, 2, 4, 6), has no data. W's brush
    // points stop short of its column 128; the carry of its row-0 points reaches
    // B's column 0 at the corner, and W's copy there must follow.
    writeLevel({ W, B });
    brushAround({ W, B }, 22264.5f, 17680.2f, 16.0f);
    auto rise = [&](GridIndex const& g, int c, int r) {
        return sector(g).heightmap[r * side + c] - baseHeight(g, r * side + c);
    };
    EXPECT_EQ(rise(B, 0, 256), 0.5f);
    EXPECT_EQ(rise(W, 128, 0), 0.5f);
    EXPECT_EQ(world->modifiedSectors,
        (std::vector<unsigned int> { static_cast<unsigned int>(indexOf(W)), static_cast<unsigned int>(indexOf(B)) }));
}

TEST_F(CornerBrushTest, EverySectorOfABlockAroundTheCorner)
{
    std::vector<GridIndex> block;
    for (int sectorX = 3; sectorX <= 5; ++sectorX)
        for (int sectorZ = 5; sectorZ <= 7; ++sectorZ)
            block.push_back({ 3, 2, sectorX, sectorZ });
    writeLevel(block);
    struct Case {
        float dx; // centre from the corner
        float dz;
        float radius;
    };
    Case const cases[] = {
        { -7.5f, 16.2f, 16.0f }, { 0.0f, 0.0f, 16.0f }, { 0.5f, 0.5f, 16.0f }, { -0.4f, -0.4f, 16.5f },
        { 3.5f, -2.2f, 16.0f }, { -2.9f, 1.1f, 16.0f }, { 18.5f, -16.6f, 24.0f }, { -40.3f, 5.7f, 64.0f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre (" << c.dx << ", " << c.dz << ") from the corner, radius "
                                        << c.radius);
        brushAround(block, cornerX + c.dx, cornerZ + c.dz, c.radius);
    }
}

TEST_F(BrushTest, NothingWhereNoNearSectorHasData)
{
    writeLevel({ S });
    std::vector<float> const before(sector(S).heightmap, sector(S).heightmap + sampleCount);
    // Over W, which has no data, far from S's table.
    brush(X0 - 300.0f, Z0 + 300.0f, 16.0f, 0.5f);
    EXPECT_TRUE(world->modifiedSectors.empty());
    // No near sectors at all.
    world->nearSectors.clear();
    world->IncreaseHeight(X0 + 300.0f, Z0 + 300.0f, 16.0f, 0.5f);
    EXPECT_TRUE(world->modifiedSectors.empty());
    EXPECT_EQ(std::vector<float>(sector(S).heightmap, sector(S).heightmap + sampleCount), before);
}

TEST_F(BrushTest, NeighbourWithoutDataTakesNoCarriedPoints)
{
    writeLevel({ S });
    // S's column-0 points carry their neighbourhoods into W's table, but W has
    // no data: it is neither changed nor touched, and saving only writes S.
    brush(X0 - 0.4f, Z0 + 300.3f, 16.0f, 0.5f);
    expectHeights(S, eastOfWestBorder, 0.5f);
    EXPECT_EQ(world->modifiedSectors, std::vector<unsigned int> { static_cast<unsigned int>(indexOf(S)) });
    EXPECT_EQ(outputOf([&] { world->Save(); }), "");
}

TEST_F(BrushTest, MeetingPointBesideSectorWithoutData)
{
    // W has no data. Centred by the corner S and W share with B's upper edge, the
    // brush leaves S's and B's copies along their border equal, while W, which
    // holds copies too, is neither changed nor touched and saving skips it.
    std::vector<GridIndex> const withData { S, B };
    writeLevel(withData);
    float const x = X0 - 0.4f;
    float const z = Z0 - 0.4f;
    brush(x, z, 16.0f, 0.5f);

    std::vector<Predicted> const predicted = predictWithCopies(withData, x, z, 16.0f);
    for (size_t k = 0; k < withData.size(); ++k)
        expectHeights(withData[k], predicted[k].cells, 0.5f);
    EXPECT_EQ(copiesApart(withData, heightsNow(withData)), 0);
    EXPECT_EQ(sector(W).heightmap, nullptr);
    // The first lattice point, dz = -16, lies in B.
    EXPECT_EQ(world->modifiedSectors,
        (std::vector<unsigned int> { static_cast<unsigned int>(indexOf(B)), static_cast<unsigned int>(indexOf(S)) }));
    EXPECT_EQ(outputOf([&] { world->Save(); }), "");
}

TEST_F(BrushTest, RadiusWithoutLatticeChangesNothing)
{
    writeLevel({ S });
    std::vector<float> const before(sector(S).heightmap, sector(S).heightmap + sampleCount);
    float const radii[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        1e12f, -16.0f };
    for (float radius : radii) {
        SCOPED_TRACE(testing::Message() << "radius " << radius);
        brush(X0 + 300.0f, Z0 + 300.0f, radius, 0.5f);
        EXPECT_TRUE(world->modifiedSectors.empty());
    }
    EXPECT_EQ(std::vector<float>(sector(S).heightmap, sector(S).heightmap + sampleCount), before);
}

size_t const heightBlockBytes = sampleCount * sizeof(float);

// Where the height-map block lies in the sector's bank file.
size_t heightBlockStart(Sector const& s, GridIndex const& g)
{
    return static_cast<size_t>(s.bnkIndex.at(testsupport::sectorEntryName(g, ".3dg")) + testsupport::heightmapBlockOffset);
}

std::vector<float> blockOf(std::string const& file, size_t start)
{
    std::vector<float> heights(sampleCount);
    std::memcpy(heights.data(), file.data() + start, heightBlockBytes);
    return heights;
}

TEST_F(BrushTest, SaveWritesListedSectorsAndEmptiesTheList)
{
    writeLevel({ S, W, B });
    std::string const path = sector(S).bnkFileName;
    std::string const original = testsupport::readFile(path);
    size_t const start = heightBlockStart(sector(S), S);

    for (int frame = 0; frame < 10; ++frame)
        brush(X0 + 400.0f, Z0 + 400.0f, 16.0f, 0.5f);
    ASSERT_EQ(world->modifiedSectors, std::vector<unsigned int>(10, static_cast<unsigned int>(indexOf(S))));
    EXPECT_EQ(testsupport::readFile(path), original); // nothing written before Save

    testsupport::FileWrites writes(path);
    EXPECT_EQ(outputOf([&] { world->Save(); }), "");
    EXPECT_EQ(writes.closedAfterWriting(), 1) << "listed 10 times, written once";
    EXPECT_TRUE(world->modifiedSectors.empty());
    std::string const saved = testsupport::readFile(path);
    ASSERT_EQ(saved.size(), original.size());
    EXPECT_EQ(blockOf(saved, start), heightsOf(sector(S)));

    // A second Save has nothing to write: with the file gone it would complain.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    Printed const printed = printedBy([&] { world->Save(); });
    EXPECT_EQ(printed.errors, "");
    EXPECT_EQ(printed.output, "");
}

// A save that fails keeps its sector listed, with its edits, however the file
// failed; after the cause is mended the next Save writes it. Each failure is one
// line on standard error naming the file and the reason, once per Save however
// many brush calls listed the sector.
TEST_F(BrushTest, FailedSaveStaysPendingUntilASaveSucceeds)
{
    enum class Fault { removeS, removeBoth, diskFull };
    struct Case {
        char const* name;
        Fault fault;
        bool wFails;
        char const* message;
        char const* reason;
    };
    Case const cases[] = {
        { "S's bank file removed", Fault::removeS, false, "no file ", "No such file or directory" },
        { "both bank files removed", Fault::removeBoth, true, "no file ", "No such file or directory" },
        // The writes stop 64 KiB into any file, part way through both blocks.
        { "the disk takes no more", Fault::diskFull, true, "failed to write ", "File too large" },
    };
    std::vector<GridIndex> const level { S, W, B };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        writeLevel(level);
        std::string const sPath = sector(S).bnkFileName;
        std::string const wPath = sector(W).bnkFileName;
        std::string const sOriginal = testsupport::readFile(sPath);
        std::string const wOriginal = testsupport::readFile(wPath);
        // Two frames touching W and S: each listed twice.
        brush(X0 - 0.4f, Z0 + 300.3f, 16.0f, 0.5f);
        brush(X0 - 0.4f, Z0 + 300.3f, 16.0f, 0.5f);
        ASSERT_EQ(world->modifiedSectors.size(), 4u);

        Printed printed;
        {
            std::optional<testsupport::FileSizeLimit> full;
            if (c.fault == Fault::diskFull) {
                full.emplace(64 * 1024);
                ASSERT_TRUE(full->active());
            } else {
                ASSERT_EQ(std::remove(sPath.c_str()), 0);
                if (c.fault == Fault::removeBoth) {
                    ASSERT_EQ(std::remove(wPath.c_str()), 0);
                }
            }
            printed = printedBy([&] { world->Save(); });
        }
        EXPECT_EQ(printed.output, "");
        std::string expected = c.wFails ? std::string(c.message) + wPath + ": " + c.reason + "\n" : "";
        expected += std::string(c.message) + sPath + ": " + c.reason + "\n";
        EXPECT_EQ(printed.errors, expected);
        std::vector<unsigned int> pending { static_cast<unsigned int>(indexOf(S)) };
        if (c.wFails)
            pending.insert(pending.begin(), static_cast<unsigned int>(indexOf(W)));
        EXPECT_EQ(world->modifiedSectors, pending);
        if (!c.wFails) {
            EXPECT_EQ(blockOf(testsupport::readFile(wPath), heightBlockStart(sector(W), W)), heightsOf(sector(W)));
        }

        // The cause mended: the files back where they were, the disk with room.
        if (c.fault != Fault::diskFull)
            testsupport::writeFile(sPath, sOriginal);
        if (c.fault == Fault::removeBoth)
            testsupport::writeFile(wPath, wOriginal);
        EXPECT_EQ(errorsOf([&] { world->Save(); }), "");
        EXPECT_TRUE(world->modifiedSectors.empty());
        for (auto const& [g, original] : { std::make_pair(S, sOriginal), std::make_pair(W, wOriginal) }) {
            std::string const file = testsupport::readFile(sector(g).bnkFileName);
            size_t const start = heightBlockStart(sector(g), g);
            ASSERT_EQ(file.size(), original.size());
            EXPECT_EQ(blockOf(file, start), heightsOf(sector(g))) << "sector " << indexOf(g);
            EXPECT_EQ(file.compare(0, start, original, 0, start), 0) << "bytes before the block";
            size_t const end = start + heightBlockBytes;
            EXPECT_EQ(file.compare(end, std::string::npos, original, end, std::string::npos), 0)
                << "bytes after the block";
        }
    }
}

// With height maps read when needed, a sector whose save failed holds its edited
// height map through loads and unloads until a save succeeds.
TEST_F(BrushTest, PendingSectorKeepsItsEditsWhenHeightMapsAreReadOnDemand)
{
    Options::preLoadHeightmap = 0;
    writeLevel({ S });
    std::string const path = sector(S).bnkFileName;
    std::string const original = testsupport::readFile(path);
    sector(S).Load();
    for (int frame = 0; frame < 3; ++frame)
        brush(X0 + 400.0f, Z0 + 400.0f, 16.0f, 0.5f);
    std::vector<float> const edited = heightsOf(sector(S));
    sector(S).Unload();

    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_EQ(errorsOf([&] { world->Save(); }), "no file " + path + ": No such file or directory\n");
    EXPECT_EQ(world->modifiedSectors, std::vector<unsigned int> { static_cast<unsigned int>(indexOf(S)) });

    testsupport::writeFile(path, original);
    sector(S).Load();
    sector(S).Unload();
    ASSERT_NE(sector(S).heightmap, nullptr);
    EXPECT_EQ(heightsOf(sector(S)), edited);
    world->Save();
    EXPECT_TRUE(world->modifiedSectors.empty());
    EXPECT_EQ(blockOf(testsupport::readFile(path), heightBlockStart(sector(S), S)), edited);
}

TEST_F(BrushTest, RoundTripThroughTheBankFiles)
{
    std::vector<GridIndex> const level { S, W, B };
    writeLevel(level);
    std::vector<std::string> originals;
    for (GridIndex const& g : level)
        originals.push_back(testsupport::readFile(sector(g).bnkFileName));

    // The button held for 12 frames 1.7 west of the border of W and S, then
    // two calls across the meeting point: all three sectors change.
    for (int frame = 0; frame < 12; ++frame)
        brush(X0 - 1.7f, Z0 + 300.3f, 16.0f, 0.5f);
    brush(X0 - 0.4f, Z0 + 1.3f, 40.0f, 0.5f);
    brush(X0 + 5.6f, Z0 - 2.2f, 24.0f, -0.5f);
    std::vector<std::vector<float>> edited;
    for (GridIndex const& g : level)
        edited.push_back(heightsOf(sector(g)));
    world->Save();
    delete world;
    world = new World();

    std::vector<std::vector<float>> inFiles;
    for (size_t k = 0; k < level.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "sector " << indexOf(level[k]));
        Sector const& reread = sector(level[k]);
        ASSERT_TRUE(reread.exists);
        std::vector<float> const heights = heightsOf(reread);
        EXPECT_EQ(std::memcmp(heights.data(), edited[k].data(), heightBlockBytes), 0); // bit for bit
        EXPECT_NE(heights, blockOf(originals[k], heightBlockStart(reread, level[k])));

        std::string const file = testsupport::readFile(reread.bnkFileName);
        ASSERT_EQ(file.size(), originals[k].size());
        size_t const start = heightBlockStart(reread, level[k]);
        inFiles.push_back(blockOf(file, start));
        EXPECT_EQ(file.compare(0, start, originals[k], 0, start), 0) << "bytes before the block";
        size_t const end = start + heightBlockBytes;
        EXPECT_EQ(file.compare(end, std::string::npos, originals[k], end, std::string::npos), 0)
            << "bytes after the block";
    }
    EXPECT_EQ(copiesApart(level, inFiles), 0) << "copies in the bank files";
}

} // namespace
