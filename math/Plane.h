#pragma once

#include "math/Vector3.h"

namespace Nimbrel {
namespace Math {

// The plane dot(n, p) + d = 0. Points with a positive value lie in front of it.
// Once normalised, the value is the signed distance from the plane.
class Plane {
public:
    Vector3 n;
    float d;

    Plane(); // n = (0, 0, 0), d = 0
    Plane(float a, float b, float c, float offset); // stored as given, not normalised
    Plane(const Vector3& point, const Vector3& normal);
    Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2);
    ~Plane() {}

    void fromPointNormal(const Vector3& point, const Vector3& normal);
    // Normal by the right-hand rule for p0 -> p1 -> p2. Collinear points give a
    // NaN normal (normalize has no zero guard).
    void fromPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2);
    void set(float a, float b, float c, float offset);
    void normalize();

    Vector3& normal() { return n; }
    const Vector3& normal() const { return n; }

    static float dot(const Plane& plane, const Vector3& p);

    // closeEnough on the normal's components, then on d, with other as reference.
    bool operator==(const Plane& other) const;
    bool operator!=(const Plane& other) const;
};

} // namespace Math
} // namespace Nimbrel
