/*
 * Evaluates and compares planes of the form dot(n, p) + d = 0. The point-and-normal and
 * three-point constructors reach `fromPointNormal` or `fromPoints`, which derive d so the given
 * point evaluates to zero, then normalise. After that, `dot` returns signed distance. Equality
 * checks the normals with Vector3's tolerant test and d with closeEnough.
 */
#include "math/Plane.h"

#include "math/MathLib.h"

namespace Nimbrel {
namespace Math {

Plane::Plane() : d(0.0f) {}

Plane::Plane(float a, float b, float c, float offset) : n(a, b, c), d(offset) {}

Plane::Plane(const Vector3& point, const Vector3& normal) : d(0.0f)
{
    fromPointNormal(point, normal);
}

Plane::Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2) : d(0.0f)
{
    fromPoints(p0, p1, p2);
}

void Plane::fromPointNormal(const Vector3& point, const Vector3& normal)
{
    set(normal.x, normal.y, normal.z, -Vector3::dot(normal, point));
    normalize();
}

void Plane::fromPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2)
{
    n = Vector3::cross(p1 - p0, p2 - p0);
    // The minus sign makes p0 evaluate to zero, so p0 lies on the plane.
    d = -Vector3::dot(n, p0);
    normalize();
}

void Plane::set(float a, float b, float c, float offset)
{
    n.set(a, b, c);
    d = offset;
}

void Plane::normalize()
{
    // Scaling n and d by the same factor keeps the same set of points. Example: n (0, 0, 2) and d
    // -4 become n (0, 0, 1) and d -2, and the point (0, 0, 2) still evaluates to 0.
    float r = 1.0f / n.magnitude();
    n *= r;
    d = d * r;
}

float Plane::dot(const Plane& plane, const Vector3& p) { return Vector3::dot(plane.n, p) + plane.d; }

bool Plane::operator==(const Plane& other) const
{
    return n == other.n && Math::closeEnough(d, other.d);
}

bool Plane::operator!=(const Plane& other) const { return !(*this == other); }

} // namespace Math
} // namespace Nimbrel
