#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <unordered_set>

#include "gamedata/Options.h"
#include "render/Camera2d.h"
#include "world/Frustum.h"
#include "world/Sector.h"

using Nimbrel::Math::BoundingBox;
using Nimbrel::Math::Vector3;

namespace {

struct Area {
    int x;
    int z;
};

// The level's areas, in the order that makes up the sector index.
Area const areas[] = {
    { 0, 2 }, { 0, 3 }, { 0, 4 }, { 1, 1 }, { 1, 2 }, { 1, 3 }, { 1, 4 }, { 2, 0 }, { 2, 1 }, { 2, 2 },
    { 2, 3 }, { 2, 4 }, { 2, 5 }, { 3, 0 }, { 3, 1 }, { 3, 2 }, { 3, 3 }, { 3, 4 }, { 3, 5 }, { 4, 0 },
    { 4, 1 }, { 4, 2 }, { 4, 3 }, { 4, 4 }, { 5, 0 }, { 5, 1 }, { 5, 2 }, { 5, 3 }, { 6, 0 }, { 6, 1 },
};

int const sectorsPerAreaSide = 8;
int const lastSectorInArea = sectorsPerAreaSide - 1;
int const maxLoadedSectors = 128;
float const loadPeriod = 0.3f;
float const worldUnitsPerMapUnit = 3.0f;
float const tileSize = 256.0f; // map units a side

// Above this the brush lattice's squared offsets would overflow an int.
float const latticeOverflowRadius = 32767.0f;

// An edge brush point also changes the points this far around it.
float const edgeCarry = 1.0f;
// The pick's hit point may round a fraction of a unit past the raycast size.
float const hitPointRounding = 1.0f;

// How far beyond the pick's hit point a sector's box centre can lie and the brush
// still change a sample of it: the largest brush, the carry of an edge point, a
// point changing the sample up to one spacing before it, half a sector from its
// box centre to its edge; and the rounding of the hit point.
double const brushReachPastPick = static_cast<double>(World::largestBrushRadius) + edgeCarry
    + Sector::sampleSpacing + Sector::sectorSize / 2.0 + hitPointRounding;

Vector3 const playerZoneHalfExtent(3072.0f, 1024.0f, 3072.0f);
Vector3 const instanceZoneHalfExtent(384.0f, 512.0f, 384.0f);

glm::vec3 toGlm(Vector3 const& v)
{
    return glm::vec3(v.x, v.y, v.z);
}

glm::vec2 tileCorner(Sector const& sector)
{
    return glm::vec2(sector.originX / worldUnitsPerMapUnit, sector.originZ / worldUnitsPerMapUnit);
}

bool onEdge(std::pair<int, int> const& cell)
{
    return cell.first == 0 || cell.first == Sector::lastSample || cell.second == 0
        || cell.second == Sector::lastSample;
}

// Sector indices, each once, in the order of its first add: the sectors touched
// by one brush call, the sectors one save writes.
class SectorsOnce {
public:
    void add(unsigned int index)
    {
        if (seen.insert(index).second)
            order.push_back(index);
    }
    std::vector<unsigned int> const& inOrder() const { return order; }

private:
    std::unordered_set<unsigned int> seen;
    std::vector<unsigned int> order;
};

// An edge sample has a copy in each neighbouring sector: an edge brush point
// also changes the other near sectors at the nine points one world unit around it,
// wherever their tables hold them.
void carryEdgePoint(std::vector<Sector*> const& sectors, std::vector<unsigned int> const& nearSectors,
    unsigned int source, float px, float pz, float amount, SectorsOnce& touched)
{
    for (float qx = px - edgeCarry; qx <= px + edgeCarry; qx = qx + 1.0f) {
        for (float qz = pz - edgeCarry; qz <= pz + edgeCarry; qz = qz + 1.0f) {
            for (unsigned int index : nearSectors) {
                Sector* other = sectors[index];
                if (index == source || !other->exists || !other->PointInTable(qx, qz))
                    continue;
                other->IncreaseHeight(qx, qz, amount);
                touched.add(index);
            }
        }
    }
}

// Origins are whole world units, a multiple of the sample spacing.
int const sampleSpacingUnits = static_cast<int>(Sector::sampleSpacing);

// Column (or row) of the sample lying exactly on a whole world coordinate, or -1
// when the sector's table has none there. Integer arithmetic: a float lookup could
// round a point a hair outside onto the neighbouring sample.
int sampleExactlyAt(int coordinate, float origin)
{
    int const offset = coordinate - static_cast<int>(origin);
    if (offset < 0 || offset % sampleSpacingUnits != 0)
        return -1;
    int const sample = offset / sampleSpacingUnits;
    return sample <= Sector::lastSample ? sample : -1;
}

// Gives the change of one shared edge sample to every other near sector holding
// a copy at the same world point; its edit marks keep it to one change a call.
void changeCopies(std::vector<Sector*> const& sectors, std::vector<unsigned int> const& nearSectors,
    unsigned int source, int worldX, int worldZ, float amount, SectorsOnce& touched)
{
    for (unsigned int index : nearSectors) {
        Sector* other = sectors[index];
        if (index == source || !other->exists)
            continue;
        if (sampleExactlyAt(worldX, other->originX) < 0 || sampleExactlyAt(worldZ, other->originZ) < 0)
            continue;
        // The coordinates are whole multiples of the spacing from the origin: the
        // sector's own lookup lands on exactly this sample.
        other->IncreaseHeight(static_cast<float>(worldX), static_cast<float>(worldZ), amount);
        touched.add(index);
    }
}

// The carry of edge brush points reaches a neighbour's copy only where a point
// one unit around lands in its cell, so copies of a shared sample drift apart at
// the ends of a stroke and near meeting points. Every edge sample changed in this
// call (its mark is set) now changes all its copies. The list grows while it is
// walked, so a sector first touched here is walked too.
void keepEdgeCopiesEqual(std::vector<Sector*> const& sectors, std::vector<unsigned int> const& nearSectors,
    float amount, SectorsOnce& touched)
{
    for (size_t i = 0; i < touched.inOrder().size(); ++i) {
        unsigned int const index = touched.inOrder()[i];
        Sector const& sector = *sectors[index];
        int const originX = static_cast<int>(sector.originX);
        int const originZ = static_cast<int>(sector.originZ);
        for (int row = 0; row <= Sector::lastSample; ++row) {
            // The first and last rows entire, in between only the two end columns.
            bool const edgeRow = row == 0 || row == Sector::lastSample;
            int const step = edgeRow ? 1 : Sector::lastSample;
            for (int column = 0; column <= Sector::lastSample; column += step) {
                if (!sector.increased[row * Sector::samplesPerSide + column])
                    continue;
                changeCopies(sectors, nearSectors, index, originX + column * sampleSpacingUnits,
                    originZ + row * sampleSpacingUnits, amount, touched);
            }
        }
    }
}

} // namespace

World::World()
    : loadedSectorCount(0)
    , playerZoneHalfSize(playerZoneHalfExtent)
    , instanceZoneHalfSize(instanceZoneHalfExtent)
    , playerPosition(0.0f, 0.0f, 0.0f)
    , loadsThisPeriod(0)
    , unloadsThisPeriod(0)
    , periodTimer(0.0f)
{
    // Consecutive indices hold the same (sectorX, sectorZ) in each of the areas.
    for (int sectorX = 0; sectorX < sectorsPerAreaSide; ++sectorX)
        for (int sectorZ = 0; sectorZ < sectorsPerAreaSide; ++sectorZ)
            for (Area const& area : areas)
                sectors.push_back(new Sector(area.x, area.z, sectorX, sectorZ));
}

World::~World()
{
    for (Sector* sector : sectors)
        delete sector;
    sectors.clear();
}

void World::UpdatePlayerZoneBB(Vector3 position)
{
    playerPosition = position;
    playerZoneBB = BoundingBox(position - playerZoneHalfSize, position + playerZoneHalfSize);
    instanceZoneBB = BoundingBox(position - instanceZoneHalfSize, position + instanceZoneHalfSize);

    // Wide enough that every sector a brush from a pick can change, or that holds
    // a copy of a sample it changes, is near. In double: exact for twice any int
    // the settings file may hold.
    double const pickReach = Options::raycastSize;
    // A negative raycast size lets the pick find no hit point: no brush to reach.
    double const reach = pickReach < 0 ? pickReach : std::max(2 * pickReach, pickReach + brushReachPastPick);
    float const d = static_cast<float>(reach);
    nearSectors.clear();
    for (unsigned int i = 0; i < sectors.size(); ++i) {
        Vector3 const c = sectors[i]->box.getCenter();
        if (c.x - d <= position.x && position.x <= c.x + d && c.z - d <= position.z && position.z <= c.z + d)
            nearSectors.push_back(i);
    }
}

void World::Update(float dt)
{
    periodTimer += dt;
    if (periodTimer > loadPeriod) {
        loadsThisPeriod = 0;
        unloadsThisPeriod = 0;
        periodTimer = 0.0f;
    }
}

void World::LoadIfAllowed(Sector* sector)
{
    if (sector->loaded || loadsThisPeriod != 0 || loadedSectorCount >= maxLoadedSectors)
        return;
    sector->Load();
    ++loadsThisPeriod;
    // A sector without data becomes loaded and uses up the load, but holds nothing.
    if (sector->exists)
        ++loadedSectorCount;
}

void World::UnloadIfAllowed(Sector* sector)
{
    if (!sector->loaded || unloadsThisPeriod != 0)
        return;
    if (sector->exists)
        --loadedSectorCount;
    sector->Unload();
    ++unloadsThisPeriod;
}

void World::Draw(Frustum& frustum, glm::mat4 view, glm::mat4 projection, unsigned int program, bool resort)
{
    if (resort)
        SortZoneByDistance();

    for (Sector* sector : sectors) {
        if (!playerZoneBB.intersect(sector->box)) {
            UnloadIfAllowed(sector);
            continue;
        }
        // In the zone but outside the frustum: keep whatever state the sector has.
        if (!frustum.IsBoxVisible(toGlm(sector->box.min), toGlm(sector->box.max)))
            continue;
        LoadIfAllowed(sector);
        sector->Draw(view, projection, program);
        if (instanceZoneBB.intersect(sector->box))
            sector->DrawInstances(view, projection, program);
    }
}

// Orders the sectors of the player zone by distance from the player, nearest
// first, within the positions they already hold, so that the period's one load
// goes to the nearest sector. This changes what a sector index names.
void World::SortZoneByDistance()
{
    std::cout << "updating sectors distance" << std::endl;

    std::vector<size_t> candidates;
    for (size_t i = 0; i < sectors.size(); ++i)
        if (playerZoneBB.intersect(sectors[i]->box))
            candidates.push_back(i);

    auto distanceAt = [this](size_t position) {
        return Vector3::distanceSq(playerPosition, sectors[position]->box.getCenter());
    };
    for (size_t j = 0; j < candidates.size(); ++j) {
        size_t best = candidates[j];
        float bestDistance = distanceAt(best);
        for (size_t k = j + 1; k < candidates.size(); ++k) {
            float const d = distanceAt(candidates[k]);
            if (d < bestDistance) {
                bestDistance = d;
                best = candidates[k];
            }
        }
        if (best != candidates[j])
            std::swap(sectors[candidates[j]], sectors[best]);
    }
}

void World::Draw2d(Camera2D* camera, ImageModel* quad, glm::mat4& viewProjection, unsigned int program)
{
    glm::vec2 const tile(tileSize, tileSize);
    for (Sector* sector : sectors) {
        if (camera->isRectInView(tileCorner(*sector), tile)) {
            LoadIfAllowed(sector);
            sector->Draw2d(quad, viewProjection, program);
        } else {
            UnloadIfAllowed(sector);
        }
    }
}

float World::HeightAt(float x, float z)
{
    Vector3 const point(x, 0.0f, z);
    for (Sector* sector : sectors)
        if (sector->exists && sector->box.contains(point))
            return sector->GetHeight(x, z);
    return 0.0f;
}

std::string World::getPlayerSector()
{
    for (Sector* sector : sectors)
        if (sector->box.contains(playerPosition))
            return sector->bnkFileName;
    return std::string();
}

int World::getSector(int areaX, int areaZ, int sectorX, int sectorZ)
{
    // One step only: any index below 0 becomes 7 and any above 7 becomes 0.
    if (sectorX < 0) {
        areaX -= 1;
        sectorX = lastSectorInArea;
    }
    if (sectorZ < 0) {
        areaZ -= 1;
        sectorZ = lastSectorInArea;
    }
    if (sectorX > lastSectorInArea) {
        areaX += 1;
        sectorX = 0;
    }
    if (sectorZ > lastSectorInArea) {
        areaZ += 1;
        sectorZ = 0;
    }
    for (size_t i = 0; i < sectors.size(); ++i) {
        Sector const& s = *sectors[i];
        if (s.areaX == areaX && s.areaZ == areaZ && s.sectorX == sectorX && s.sectorZ == sectorZ)
            return static_cast<int>(i);
    }
    return 0;
}

std::string World::getSectorBnkFileName(int index)
{
    if (index < 0 || index >= static_cast<int>(sectors.size()) || !sectors[index]->exists)
        return std::string();
    return sectors[index]->bnkFileName;
}

int World::getPlayerSector2dAtPos(glm::vec2& position)
{
    for (size_t i = 0; i < sectors.size(); ++i) {
        glm::vec2 const t = tileCorner(*sectors[i]);
        if (t.x <= position.x && position.x <= t.x + tileSize && t.y <= position.y && position.y <= t.y + tileSize)
            return static_cast<int>(i);
    }
    return -1;
}

void World::IncreaseHeight(float x, float z, float radius, float amount)
{
    // A NaN or enormous radius has no lattice that int arithmetic can walk.
    if (!(std::fabs(radius) <= latticeOverflowRadius))
        return;
    int const r2 = static_cast<int>(radius * radius);
    SectorsOnce touched;

    // The marks make each sample change once per call, however many brush
    // points fall into its cell.
    for (unsigned int index : nearSectors)
        if (sectors[index]->exists)
            sectors[index]->ResetIncreased();

    int const first = static_cast<int>(-radius);
    for (int dz = first; static_cast<float>(dz) <= radius; ++dz) {
        for (int dx = first; static_cast<float>(dx) <= radius; ++dx) {
            if (dx * dx + dz * dz > r2)
                continue;
            float const px = static_cast<float>(dx) + x;
            float const pz = static_cast<float>(dz) + z;
            Vector3 const p(px, 0.0f, pz);
            for (unsigned int s : nearSectors) {
                Sector* sector = sectors[s];
                if (!sector->exists || !sector->box.contains(p))
                    continue;
                sector->IncreaseHeight(px, pz, amount);
                touched.add(s);
                if (onEdge(sector->GetTable(px, pz)))
                    carryEdgePoint(sectors, nearSectors, s, px, pz, amount, touched);
            }
        }
    }

    keepEdgeCopiesEqual(sectors, nearSectors, amount, touched);

    for (unsigned int index : touched.inOrder()) {
        sectors[index]->RebuildChunks();
        modifiedSectors.push_back(index);
    }
}

void World::Save()
{
    // A sector listed by many brush calls is written once. One whose save failed
    // stays listed, holding its edits, so the next Save tries it again.
    SectorsOnce listed;
    for (unsigned int index : modifiedSectors)
        listed.add(index);
    std::vector<unsigned int> failed;
    for (unsigned int index : listed.inOrder())
        if (!sectors[index]->Save())
            failed.push_back(index);
    modifiedSectors = failed;
}
