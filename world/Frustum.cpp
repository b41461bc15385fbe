/*
 * Turns a projection x view matrix into six inward-facing clip planes and the eight corners where
 * they meet, then culls boxes against both. set must run first: it fills planes and builds the 15
 * normal cross products once, on its own stack, for intersection to read per corner. IsBoxVisible
 * rejects a box only when one plane has every box corner behind it, or when every frustum corner
 * lies beyond one face of the box.
 */
#include "world/Frustum.h"

namespace {

int const planeCount = 6;
// One slot per unordered pair of planes: 6 x 5 / 2 = 15.
int const crossCount = planeCount * (planeCount - 1) / 2;

// Slot of normal(i) x normal(j), i < j, in the array of the 15 cross products,
// laid out row by row: (0, 1) .. (0, 5), (1, 2) .. (1, 5), ... (4, 5).
constexpr int crossIndex(int i, int j)
{
    // Rows before row i hold i (11 - i) / 2 pairs and j starts at i + 1, which reduces to this:
    // (1, 2) gives 1 x 8 / 2 + 1 = 5, right after (0, 5) at 4, and (4, 5) gives 14, the last slot.
    return i * (9 - i) / 2 + j - 1;
}

glm::vec3 normalOf(glm::vec4 const& plane)
{
    return glm::vec3(plane);
}

bool isBehind(glm::vec4 const& plane, glm::vec3 const& p)
{
    return glm::dot(plane, glm::vec4(p, 1.0f)) < 0.0f;
}

} // namespace

template <Frustum::Planes a, Frustum::Planes b, Frustum::Planes c>
glm::vec3 Frustum::intersection(glm::vec3 const* crosses) const
{
    static_assert(a < b && b < c, "planes must be given in increasing order");
    glm::vec3 const bc = crosses[crossIndex(b, c)];
    glm::vec3 const ac = crosses[crossIndex(a, c)];
    glm::vec3 const ab = crosses[crossIndex(a, b)];
    float const d = glm::dot(normalOf(planes[a]), bc);
    // Cramer's rule for the three plane equations: each plane's w is weighted by the cross product
    // of the other two normals (-ac is c x a), and d is the triple product of the three normals.
    glm::vec3 const v = glm::mat3(bc, -ac, ab) * glm::vec3(planes[a].w, planes[b].w, planes[c].w);
    return v * (-1.0f / d);
}

void Frustum::set(glm::mat4 m)
{
    // The columns of the transpose are the rows of m.
    m = glm::transpose(m);
    // Each plane is row 3 plus or minus another row of the original m, so a clip-space point is
    // inside Left when w + x >= 0, i.e. x >= -w; Near likewise keeps z >= -w.
    planes[Left] = m[3] + m[0];
    planes[Right] = m[3] - m[0];
    planes[Bottom] = m[3] + m[1];
    planes[Top] = m[3] - m[1];
    planes[Near] = m[3] + m[2];
    planes[Far] = m[3] - m[2];

    glm::vec3 crosses[crossCount];
    for (int i = 0; i < planeCount - 1; ++i)
        for (int j = i + 1; j < planeCount; ++j)
            crosses[crossIndex(i, j)] = glm::cross(normalOf(planes[i]), normalOf(planes[j]));

    points[0] = intersection<Left, Bottom, Near>(crosses);
    points[1] = intersection<Left, Top, Near>(crosses);
    points[2] = intersection<Right, Bottom, Near>(crosses);
    points[3] = intersection<Right, Top, Near>(crosses);
    points[4] = intersection<Left, Bottom, Far>(crosses);
    points[5] = intersection<Left, Top, Far>(crosses);
    points[6] = intersection<Right, Bottom, Far>(crosses);
    points[7] = intersection<Right, Top, Far>(crosses);
}

bool Frustum::IsBoxVisible(glm::vec3 const& min, glm::vec3 const& max) const
{
    glm::vec3 const corners[8] = {
        { min.x, min.y, min.z }, { max.x, min.y, min.z },
        { min.x, max.y, min.z }, { max.x, max.y, min.z },
        { min.x, min.y, max.z }, { max.x, min.y, max.z },
        { min.x, max.y, max.z }, { max.x, max.y, max.z },
    };

    // Plane test: the whole box behind one plane.
    for (glm::vec4 const& plane : planes) {
        int behind = 0;
        // Counting stops at the first corner in front, so a plane that sees any corner moves on at
        // once.
        while (behind < 8 && isBehind(plane, corners[behind]))
            ++behind;
        if (behind == 8)
            return false;
    }

    // Corner test: the whole frustum beyond one face of the box, which catches
    // large boxes beside the frustum that straddle several planes.
    auto allPoints = [this](auto beyond) {
        for (glm::vec3 const& p : points)
            if (!beyond(p))
                return false;
        return true;
    };
    if (allPoints([&](glm::vec3 const& p) { return p.x > max.x; })) return false;
    if (allPoints([&](glm::vec3 const& p) { return p.x < min.x; })) return false;
    if (allPoints([&](glm::vec3 const& p) { return p.y > max.y; })) return false;
    if (allPoints([&](glm::vec3 const& p) { return p.y < min.y; })) return false;
    if (allPoints([&](glm::vec3 const& p) { return p.z > max.z; })) return false;
    if (allPoints([&](glm::vec3 const& p) { return p.z < min.z; })) return false;
    return true;
}
