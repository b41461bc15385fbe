/*
 * Implements Vector3 arithmetic on the same pattern as Vector2. Binary operators copy and apply
 * the compound ones, and magnitude, distance and projection all reduce to dot-style sums rounded
 * as (x + y) + z. normalize holds the zero guard, and normalized, Normal and both orthogonalize
 * overloads inherit it. Rotations, clamp and triangle normals are built from these pieces.
 */
#include "math/Vector3.h"

#include "math/MathLib.h"

namespace Nimbrel {
namespace Math {

Vector3::Vector3() : x(0.0f), y(0.0f), z(0.0f) {}

Vector3::Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

void Vector3::set(float newX, float newY, float newZ)
{
    x = newX;
    y = newY;
    z = newZ;
}

Vector3& Vector3::operator+=(const Vector3& b)
{
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
}

Vector3& Vector3::operator-=(const Vector3& b)
{
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
}

Vector3& Vector3::operator*=(const Vector3& b)
{
    x *= b.x;
    y *= b.y;
    z *= b.z;
    return *this;
}

Vector3& Vector3::operator*=(float s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

Vector3& Vector3::operator/=(float s)
{
    x /= s;
    y /= s;
    z /= s;
    return *this;
}

Vector3 Vector3::operator+(const Vector3& b) const
{
    Vector3 result(*this);
    return result += b;
}

Vector3 Vector3::operator-(const Vector3& b) const
{
    Vector3 result(*this);
    return result -= b;
}

Vector3 Vector3::operator*(const Vector3& b) const
{
    Vector3 result(*this);
    return result *= b;
}

Vector3 Vector3::operator*(float s) const { return Vector3(x * s, y * s, z * s); }

Vector3 Vector3::operator/(float s) const { return Vector3(x / s, y / s, z / s); }

bool Vector3::operator==(const Vector3& b) const
{
    return Math::closeEnough(x, b.x) && Math::closeEnough(y, b.y) && Math::closeEnough(z, b.z);
}

bool Vector3::operator!=(const Vector3& b) const { return !(*this == b); }

float Vector3::magnitude() const { return ASqrtf(magnitudeSq()); }

// Same grouping as dot, so magnitudeSq() and dot(v, v) round alike.
float Vector3::magnitudeSq() const { return (x * x + y * y) + z * z; }

Vector3 Vector3::inverse() const { return Vector3(-x, -y, -z); }

void Vector3::normalize()
{
    float m = magnitude();
    // Without this guard 1/0 would turn a zero vector into NaN. The guard lets Normal return zero
    // for degenerate triangles.
    if (m == 0.0f)
        return;
    // One reciprocal for all three components.
    *this *= 1.0f / m;
}

Vector3 Vector3::rotatedXZ(float angle) const
{
    // Turns x toward z. Example: HALF_PI takes (1, 0, 0) to about (0, 0, 1).
    float s = ASinf(angle);
    float c = ACosf(angle);
    return Vector3(x * c - z * s, y, z * c + x * s);
}

Vector3 Vector3::rotatedZY(float angle) const
{
    // Turns z toward y. Example: HALF_PI takes (0, 0, 1) to about (0, 1, 0).
    float s = ASinf(angle);
    float c = ACosf(angle);
    return Vector3(x, y * c + z * s, z * c - y * s);
}

Vector3 Vector3::rotatedXY(float angle) const
{
    // Turns x toward y. Example: HALF_PI takes (1, 0, 0) to about (0, 1, 0).
    float s = ASinf(angle);
    float c = ACosf(angle);
    return Vector3(x * c - y * s, y * c + x * s, z);
}

Vector3 Vector3::cross(const Vector3& a, const Vector3& b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Vector3 Vector3::cross3(Vector3 a, Vector3 b) { return cross(a, b); }

Vector3 Vector3::Normal(Vector3* t)
{
    // Example: t0 (0, 0, 0), t1 (1, 0, 0) and t2 (0, 1, 0) give (0, 0, -1). Plane::fromPoints on
    // the same points gives (0, 0, 1).
    return normalized(cross(t[2] - t[0], t[1] - t[0]));
}

namespace {
float clampComponent(float value, float lo, float hi)
{
    // hi is applied first. Example: value 5, lo 3 and hi 1 becomes 1, then 3. A NaN value fails
    // both tests and passes through unchanged.
    if (value > hi)
        value = hi;
    if (lo > value)
        value = lo;
    return value;
}
} // namespace

Vector3 Vector3::clamp(Vector3 value, Vector3 lo, Vector3 hi)
{
    return Vector3(clampComponent(value.x, lo.x, hi.x),
                   clampComponent(value.y, lo.y, hi.y),
                   clampComponent(value.z, lo.z, hi.z));
}

// The vector pointing from b to a.
Vector3 Vector3::fromVectors(Vector3 a, Vector3 b) { return a - b; }

float Vector3::distance(const Vector3& a, const Vector3& b) { return ASqrtf(distanceSq(a, b)); }

float Vector3::distanceSq(const Vector3& a, const Vector3& b) { return (a - b).magnitudeSq(); }

float Vector3::dot(const Vector3& a, const Vector3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

Vector3 Vector3::lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

namespace {
// dot(p, q) / (|q| * |q|): the squared length through the square root, not
// magnitudeSq, which rounds differently.
float projectionScale(const Vector3& p, const Vector3& q)
{
    float m = q.magnitude();
    return Vector3::dot(p, q) / (m * m);
}
} // namespace

Vector3 Vector3::proj(const Vector3& p, const Vector3& q) { return q * projectionScale(p, q); }

Vector3 Vector3::perp(const Vector3& p, const Vector3& q) { return p - q * projectionScale(p, q); }

Vector3 Vector3::reflect(const Vector3& p, const Vector3& q) { return p - proj(p, q) * 2.0f; }

void Vector3::orthogonalize(Vector3& a, Vector3& b)
{
    b -= proj(b, a);
    b.normalize();
}

void Vector3::orthogonalize(Vector3& a, Vector3& b, Vector3& c)
{
    orthogonalize(a, b);
    // Both projections are of the incoming c.
    Vector3 alongA = proj(c, a);
    Vector3 alongB = proj(c, b);
    // b is already orthogonal to a, so subtracting both projections of the original c leaves c
    // orthogonal to each, up to rounding. If b came out zero, proj(c, b) makes c NaN.
    c = (c - alongA) - alongB;
    c.normalize();
}

Vector3 Vector3::normalized(Vector3 a)
{
    // a is a by-value parameter, so the caller's vector is not changed.
    a.normalize();
    return a;
}

Vector3 operator*(float s, const Vector3& a) { return a * s; }

Vector3 operator-(const Vector3& a) { return a.inverse(); }

} // namespace Math
} // namespace Nimbrel
