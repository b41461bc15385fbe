/*
 * Implements Vector2 arithmetic. The compound operators do the work, and binary + and - copy the
 * left operand and apply them. proj and perp share one scale factor, and reflect and orthogonalize
 * are built on proj. Equality is a per-component closeEnough.
 */
#include "math/Vector2.h"

#include "math/MathLib.h"

namespace Nimbrel {
namespace Math {

Vector2::Vector2(float x, float y) : x(x), y(y) {}

void Vector2::set(float newX, float newY)
{
    x = newX;
    y = newY;
}

Vector2& Vector2::operator+=(const Vector2& b)
{
    x += b.x;
    y += b.y;
    return *this;
}

Vector2& Vector2::operator-=(const Vector2& b)
{
    x -= b.x;
    y -= b.y;
    return *this;
}

Vector2& Vector2::operator*=(float s)
{
    x *= s;
    y *= s;
    return *this;
}

Vector2& Vector2::operator/=(float s)
{
    x /= s;
    y /= s;
    return *this;
}

Vector2 Vector2::operator+(const Vector2& b) const
{
    Vector2 result(*this);
    return result += b;
}

Vector2 Vector2::operator-(const Vector2& b) const
{
    Vector2 result(*this);
    return result -= b;
}

Vector2 Vector2::operator*(float s) const { return Vector2(x * s, y * s); }

Vector2 Vector2::operator/(float s) const { return Vector2(x / s, y / s); }

bool Vector2::operator==(const Vector2& b) const
{
    return Math::closeEnough(x, b.x) && Math::closeEnough(y, b.y);
}

bool Vector2::operator!=(const Vector2& b) const { return !(*this == b); }

float Vector2::magnitude() const { return ASqrtf(magnitudeSq()); }

float Vector2::magnitudeSq() const { return x * x + y * y; }

Vector2 Vector2::inverse() const { return Vector2(-x, -y); }

// Multiplies by the reciprocal of the length. A zero length gives an infinite reciprocal, and 0
// times infinity is NaN in both components.
void Vector2::normalize() { *this *= 1.0f / magnitude(); }

float Vector2::distance(const Vector2& a, const Vector2& b) { return ASqrtf(distanceSq(a, b)); }

float Vector2::distanceSq(const Vector2& a, const Vector2& b) { return (a - b).magnitudeSq(); }

float Vector2::dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }

Vector2 Vector2::lerp(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }

namespace {
// dot(p, q) / (|q| * |q|), the squared length through the square root.
float projectionScale(const Vector2& p, const Vector2& q)
{
    float m = q.magnitude();
    // Example: p (3, 4) and q (2, 0) give m 2 and dot 6, so the scale is 1.5, proj is (3, 0) and
    // perp is (0, 4).
    return Vector2::dot(p, q) / (m * m);
}
} // namespace

Vector2 Vector2::proj(const Vector2& p, const Vector2& q) { return q * projectionScale(p, q); }

Vector2 Vector2::perp(const Vector2& p, const Vector2& q) { return p - q * projectionScale(p, q); }

// Subtracting twice the part along q mirrors p across the line perpendicular to q. Example: p (3,
// 4) and q (2, 0) give (-3, 4).
Vector2 Vector2::reflect(const Vector2& p, const Vector2& q) { return p - proj(p, q) * 2.0f; }

void Vector2::orthogonalize(Vector2& a, Vector2& b)
{
    // Removes the part of b along a. a is only read and need not be unit length.
    b -= proj(b, a);
    b.normalize();
}

Vector2 operator*(float s, const Vector2& a) { return a * s; }

Vector2 operator-(const Vector2& a) { return a.inverse(); }

} // namespace Math
} // namespace Nimbrel
