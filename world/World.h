#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "math/BoundingBox.h"
#include "math/Vector3.h"

class Camera2D;
class Frustum;
class ImageModel;
class Sector;

// The terrain of the level: the fixed grid of 1920 sectors, which sectors are
// loaded and drawn frame by frame, height queries and brush edits. Brush edits
// keep the copies of shared edge samples equal across the sectors that hold them.
//
// A sector index is a position in `sectors`: (sectorX * 8 + sectorZ) * 30 + the
// place of the sector's area in the fixed list of 30 areas. Every pass over the
// sectors runs from index 0 upward; where several qualify, the first wins.
class World {
public:
    // The brush radius the editor's keys keep between, in world units. The near
    // sectors reach far enough for the largest.
    static constexpr float smallestBrushRadius = 16.0f;
    static constexpr float largestBrushRadius = 64.0f;

    int loadedSectorCount; // loaded sectors that have data
    std::vector<Sector*> sectors;
    Nimbrel::Math::BoundingBox playerZoneBB;   // sectors drawn in the edit mode
    Nimbrel::Math::BoundingBox instanceZoneBB; // sectors whose instances are drawn
    Nimbrel::Math::Vector3 playerZoneHalfSize;
    Nimbrel::Math::Vector3 instanceZoneHalfSize;
    Nimbrel::Math::Vector3 playerPosition;
    // Streaming is throttled to one load and one unload per load period.
    int loadsThisPeriod;
    int unloadsThisPeriod;
    float periodTimer;
    std::vector<unsigned int> nearSectors;     // ascending; the sectors a brush may reach
    std::vector<unsigned int> modifiedSectors; // one entry per brush call per sector, until saved

    World();
    ~World();
    // The sectors are owned: a copy would delete them twice.
    World(World const&) = delete;
    World& operator=(World const&) = delete;

    // Moves both zones to the position and recomputes the near sectors: those
    // whose box centre lies within max(2 x raycastSize, raycastSize + the reach of
    // the largest brush past its centre) of it in x and in z, so that a brush at
    // any hit point the pick finds from there reaches no sector beyond them.
    void UpdatePlayerZoneBB(Nimbrel::Math::Vector3 position);
    // Advances the load period; time beyond its end is dropped.
    void Update(float dt);
    // Edit mode: loads, unloads and draws the sectors of the player zone that the
    // frustum may show. `program` must already be current.
    void Draw(Frustum& frustum, glm::mat4 view, glm::mat4 projection, unsigned int program, bool resort);
    // Map mode: loads, unloads and draws the map tiles in the camera's view.
    void Draw2d(Camera2D* camera, ImageModel* quad, glm::mat4& viewProjection, unsigned int program);

    // Terrain height at a world point; 0 where no sector with data lies.
    float HeightAt(float x, float z);
    // Path of the sector bank file whose box holds the player; empty if none.
    std::string getPlayerSector();
    // Index of the sector with these grid indices, each index wrapped one step into
    // the neighbouring area; 0 when no sector matches.
    int getSector(int areaX, int areaZ, int sectorX, int sectorZ);
    // Path of the sector bank file of a sector with data; empty otherwise.
    std::string getSectorBnkFileName(int index);
    // Index of the sector whose map tile holds the map point; -1 if none.
    int getPlayerSector2dAtPos(glm::vec2& position);

    // One brush call: raises (or lowers) every height sample under the circle by
    // amount, carrying changes of edge samples into the neighbouring sectors.
    // Neighbouring sectors each keep a copy of their shared edge samples; every
    // copy of a changed edge sample changes with it, so equal copies stay equal
    // (and copies that already differed keep their difference).
    void IncreaseHeight(float x, float z, float radius, float amount);
    // Saves every sector listed in modifiedSectors, each once; afterwards the list
    // holds just the sectors whose save failed, to be tried again.
    void Save();

private:
    void LoadIfAllowed(Sector* sector);
    void UnloadIfAllowed(Sector* sector);
    void SortZoneByDistance();
};
