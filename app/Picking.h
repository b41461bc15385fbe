#pragma once

#include <vector>

#include <glm/glm.hpp>

class World;

// Segments of the brush ring; the ring has one point more than it has segments.
static int const CIRCLE_SEGMENTS = 64;

// Marches from origin along direction (unit length, so t counts world units) until
// the ray reaches the terrain, then bisects the last step. True with the terrain
// point under the crossing in `hit`; false, leaving `hit` alone, when the origin is
// below the terrain, the ray leaves the square of +- Options::raycastSize around
// the origin in x and z, or 1024 units pass without a crossing.
bool RaycastToTerrain(glm::vec3 origin, glm::vec3 direction, World* world, glm::vec3& hit);

// The ring's points, x y z each, around center in the x-z plane and 0.5 above the
// terrain: CIRCLE_SEGMENTS + 1 of them, the last 6.28 radians round, just short
// of the first. center.y is not read.
void GenerateCircleMesh(std::vector<float>& points, float radius, glm::vec3 center, World* world);

// Rebuilds the ring around center and uploads it into vbo as attribute 0 of vao,
// both left bound.
void UpdateCircleMeshes(unsigned int vao, unsigned int vbo, float radius, glm::vec3 center, World* world);

// Draws the ring in blue as a line strip, with the view and projection the
// terrain is drawn with.
void DrawCircle(unsigned int program, unsigned int vao, glm::mat4 const& view, glm::mat4 const& projection);
