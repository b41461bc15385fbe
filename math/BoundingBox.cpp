/*
 * An axis-aligned box kept as min and max corners plus an initialized flag: the default box is
 * unset, and the first point given to expandToInclude becomes both corners before later points
 * widen it. The remaining methods read those corners to test points, boxes and planes, derive the
 * center, half extents and diagonal, clamp points, and find which axis a moving box reaches first.
 */
#include "math/BoundingBox.h"

#include "math/MathUtils.h"

#include <cfloat>

namespace Nimbrel {
namespace Math {

namespace {
constexpr int axisCount = 3;

float& component(Vector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

float component(const Vector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
} // namespace

BoundingBox::BoundingBox() : initialized(0) {}

BoundingBox::BoundingBox(const Vector3& minCorner, const Vector3& maxCorner)
    : initialized(1), min(minCorner), max(maxCorner)
{
}

BoundingBox::BoundingBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
    : initialized(1), min(minX, minY, minZ), max(maxX, maxY, maxZ)
{
}

void BoundingBox::expandToInclude(Vector3 p)
{
    // An unset box cannot be widened from its corners, so the first point sets them both.
    if (initialized != 1) {
        min = p;
        max = p;
        initialized = 1;
        return;
    }
    for (int axis = 0; axis < axisCount; ++axis) {
        float value = component(p, axis);
        if (component(min, axis) > value)
            component(min, axis) = value;
        else if (value > component(max, axis))
            component(max, axis) = value;
    }
}

bool BoundingBox::contains(Vector3 p) const
{
    return min.x <= p.x && p.x <= max.x
        && min.y <= p.y && p.y <= max.y
        && min.z <= p.z && p.z <= max.z;
}

bool BoundingBox::intersect(const BoundingBox& other) const
{
    return min.x <= other.max.x && max.x >= other.min.x
        && min.y <= other.max.y && max.y >= other.min.y
        && min.z <= other.max.z && max.z >= other.min.z;
}

// Returns 0 when the box lies wholly on the positive side of the plane, 1 when wholly on the
// negative side, 2 when it straddles; e.g. n=(1,0,0), d=-5 and x in [6,8] give a near-corner value
// of 6-5=1>0, so 0.
int BoundingBox::intersect(const Plane& plane) const
{
    // The corners nearest to and farthest along the plane's normal.
    Vector3 nearCorner;
    Vector3 farCorner;
    // Choosing per axis by the normal's sign yields the corners with the least and greatest dot
    // product, so two tests classify all eight corners.
    for (int axis = 0; axis < axisCount; ++axis) {
        bool positive = component(plane.n, axis) >= 0.0f;
        component(nearCorner, axis) = positive ? component(min, axis) : component(max, axis);
        component(farCorner, axis) = positive ? component(max, axis) : component(min, axis);
    }
    if (Vector3::dot(plane.n, nearCorner) + plane.d > 0.0f)
        return 0;
    if (Vector3::dot(plane.n, farCorner) + plane.d < 0.0f)
        return 1;
    return 2;
}

Vector3 BoundingBox::onBorder(Vector3 p) const
{
    Vector3 result;
    // An axis lying on the min face gets -1 and one on the max face gets 1; when min equals max,
    // the later test leaves 1.
    for (int axis = 0; axis < axisCount; ++axis) {
        float value = component(p, axis);
        if (component(min, axis) - value == 0.0f)
            component(result, axis) = -1.0f;
        if (component(max, axis) - value == 0.0f)
            component(result, axis) = 1.0f;
    }
    return result;
}

Vector3 BoundingBox::getCenter() const { return (min + max) * 0.5f; }

// Half of each extent, not the full width: a box from 0 to 4 gives 2.
Vector3 BoundingBox::getDimension() const { return (max - min) * 0.5f; }

float BoundingBox::getSize() const { return (max - min).magnitude(); }

// Half the diagonal length from getSize.
float BoundingBox::getRadius() const { return getSize() * 0.5f; }

Vector3 BoundingBox::ClosestPointTo(Vector3 p) const
{
    Vector3 result = p;
    // Clamps each axis into [min, max]; axes already inside keep p's value.
    for (int axis = 0; axis < axisCount; ++axis) {
        if (component(min, axis) > component(p, axis))
            component(result, axis) = component(min, axis);
        if (component(p, axis) > component(max, axis))
            component(result, axis) = component(max, axis);
    }
    return result;
}

Vector3 BoundingBox::getFirstHitPlane(Vector3 velocity, Vector3 position, Vector3 extents,
                                      bool x, bool y, bool z) const
{
    const bool enabled[axisCount] = {x, y, z};
    const Vector3 center = getCenter();
    const Vector3 half = getDimension();
    Vector3 result;
    double bestTime = DBL_MAX;
    for (int axis = 0; axis < axisCount; ++axis) {
        if (!enabled[axis])
            continue;
        float speed = component(velocity, axis);
        float offset = component(center, axis) - component(position, axis);
        float reach = component(extents, axis);
        float halfSize = component(half, axis);
        // Time until the mover's leading face meets the facing face of this box.
        float t = 0.0f;
        if (speed > 0.0f)
            t = ((offset - reach) - halfSize) / speed;
        if (speed < 0.0f)
            t = ((offset + reach) + halfSize) / speed;
        // An enabled axis with zero speed keeps t at 0, so it is taken unless an earlier axis
        // already recorded 0.
        if (t >= 0.0f && t < bestTime) {
            bestTime = t;
            result = Vector3();
            component(result, axis) = static_cast<float>(sgn(speed));
        }
    }
    return result;
}

} // namespace Math
} // namespace Nimbrel
