#include "app/Picking.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "gamedata/Options.h"
#include "world/World.h"

namespace {

float const maxRayLength = 1024.0f;
// Far above the terrain the march takes long steps; closer than nearGround it
// steps half the height above the terrain, never less than minStep.
float const farStep = 4.0f;
float const nearGround = 10.0f;
float const minStep = 0.1f;
int const bisections = 5;

// Deliberately 6.28, not two pi: the ring has always stopped just short of closing.
double const ringAngle = 6.28;
float const ringLift = 0.5f;
int const ringPoints = CIRCLE_SEGMENTS + 1;
int const floatsPerPoint = 3;

bool outsideReach(glm::vec3 const& p, glm::vec3 const& origin, float reach)
{
    return p.x < origin.x - reach || p.x > origin.x + reach || p.z < origin.z - reach
        || p.z > origin.z + reach;
}

// Narrows the crossing between the sample before it (above the terrain) and the
// one at or below it; answers the distance of the last point found at or below.
float bisectCrossing(glm::vec3 origin, glm::vec3 direction, World* world, float lo, float hi)
{
    for (int i = 0; i < bisections; ++i) {
        float const mid = 0.5f * (lo + hi);
        glm::vec3 const q = origin + mid * direction;
        if (world->HeightAt(q.x, q.z) >= q.y)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

} // namespace

bool RaycastToTerrain(glm::vec3 origin, glm::vec3 direction, World* world, glm::vec3& hit)
{
    if (world->HeightAt(origin.x, origin.z) > origin.y)
        return false;
    float t = 0.0f;
    float step = farStep;
    while (t < maxRayLength) {
        glm::vec3 const p = origin + t * direction;
        // Read at every sample: the setting belongs to the user, not to this march.
        float const reach = static_cast<float>(Options::raycastSize);
        if (outsideReach(p, origin, reach))
            return false;
        float const aboveGround = p.y - world->HeightAt(p.x, p.z);
        if (aboveGround <= 0.0f) {
            glm::vec3 const h = origin + bisectCrossing(origin, direction, world, t - step, t) * direction;
            hit = glm::vec3(h.x, world->HeightAt(h.x, h.z), h.z);
            return true;
        }
        step = aboveGround < nearGround ? std::max(0.5f * aboveGround, minStep) : farStep;
        t += step;
    }
    return false;
}

void GenerateCircleMesh(std::vector<float>& points, float radius, glm::vec3 center, World* world)
{
    points.clear();
    for (int i = 0; i < ringPoints; ++i) {
        float const angle = static_cast<float>(ringAngle * i / CIRCLE_SEGMENTS);
        float const x = center.x + std::cos(angle) * radius;
        float const z = center.z + std::sin(angle) * radius;
        points.push_back(x);
        points.push_back(world->HeightAt(x, z) + ringLift);
        points.push_back(z);
    }
}

void UpdateCircleMeshes(unsigned int vao, unsigned int vbo, float radius, glm::vec3 center, World* world)
{
    std::vector<float> points;
    GenerateCircleMesh(points, radius, center, world);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(float)), points.data(),
        GL_DYNAMIC_DRAW);
    glVertexAttribPointer(0, floatsPerPoint, GL_FLOAT, GL_FALSE, floatsPerPoint * sizeof(float), nullptr);
    glEnableVertexAttribArray(0);
}

void DrawCircle(unsigned int program, unsigned int vao, glm::mat4 const& view, glm::mat4 const& projection)
{
    glUseProgram(program);
    glm::mat4 const model(1.0f);
    glUniformMatrix4fv(glGetUniformLocation(program, "model"), 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix4fv(glGetUniformLocation(program, "view"), 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(glGetUniformLocation(program, "projection"), 1, GL_FALSE, glm::value_ptr(projection));
    glUniform3f(glGetUniformLocation(program, "color"), 0.0f, 0.0f, 1.0f);
    glBindVertexArray(vao);
    glDrawArrays(GL_LINE_STRIP, 0, ringPoints);
}
