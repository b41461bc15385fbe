#pragma once

#include <glm/glm.hpp>

// The 3D camera's view frustum as six planes and eight corner points in world
// coordinates, taken from projection x view, for culling axis-aligned boxes.
class Frustum {
public:
    enum Planes {
        Left = 0,
        Right,
        Bottom,
        Top,
        Near,
        Far
    };

    // (a, b, c, d) with the normal (a, b, c) pointing inwards: a point is inside a
    // plane when a x + b y + c z + d >= 0. Not normalised: only signs are used.
    glm::vec4 planes[6];
    // Near bottom left, near top left, near bottom right, near top right, then the
    // same four on the far plane.
    glm::vec3 points[8];

    // Leaves planes and points unset: call set before the first IsBoxVisible.
    Frustum() {}

    // m is projection x view, mapping world points to clip space.
    void set(glm::mat4 m);

    // False when the box certainly lies outside the frustum, true otherwise.
    bool IsBoxVisible(glm::vec3 const& min, glm::vec3 const& max) const;

    // The common point of planes a < b < c, from the 15 cross products of the
    // plane normals that set computes.
    template <Planes a, Planes b, Planes c>
    glm::vec3 intersection(glm::vec3 const* crosses) const;
};
