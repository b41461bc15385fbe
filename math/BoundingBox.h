#pragma once

#include "math/Plane.h"
#include "math/Vector3.h"

namespace Nimbrel {
namespace Math {

// An axis-aligned box. Callers keep min <= max on every axis; the constructors
// copy the corners as given. Only expandToInclude reads `initialized`: every other
// operation uses the corners as they are, so a default box is the point (0, 0, 0).
class BoundingBox {
public:
    int initialized; // 1 once the corners are set; any other value means unset
    Vector3 min;
    Vector3 max;

    BoundingBox();
    BoundingBox(const Vector3& minCorner, const Vector3& maxCorner);
    BoundingBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    ~BoundingBox() {}

    // Grows the box to take in p; the first point of an unset box becomes the box.
    void expandToInclude(Vector3 p);
    // Faces count as inside; a NaN coordinate is never inside.
    bool contains(Vector3 p) const;
    // Boxes that only touch intersect.
    bool intersect(const BoundingBox& other) const;
    // 0: the box lies wholly in front of the plane, 1: wholly behind, 2: it meets
    // the plane (a corner on the plane counts as meeting it).
    int intersect(const Plane& plane) const;
    // Per axis: -1 when p is on the min face, +1 on the max face (which wins for a
    // flat axis), 0 otherwise. Exact comparison; p need not be inside.
    Vector3 onBorder(Vector3 p) const;

    Vector3 getCenter() const;
    Vector3 getDimension() const; // half extents
    float getSize() const;        // length of the diagonal
    float getRadius() const;      // half the diagonal

    // p clamped into the box on each axis.
    Vector3 ClosestPointTo(Vector3 p) const;
    // A box centred on position with half extents `extents` moves by velocity. Of
    // the enabled axes, the one whose facing face of this box it reaches first
    // (smallest non-negative time, earlier axis on ties) gives the result: that
    // axis' unit vector signed by the velocity. An enabled axis with zero velocity
    // has time 0 and gives the zero vector; no qualifying axis gives zero too.
    Vector3 getFirstHitPlane(Vector3 velocity, Vector3 position, Vector3 extents,
                             bool x, bool y, bool z) const;
};

} // namespace Math
} // namespace Nimbrel
