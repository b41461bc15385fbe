#pragma once

namespace Nimbrel {
namespace Math {

// A two-component single-precision vector, the 2D counterpart of Vector3 with the
// same rounding order. Unlike Vector3, normalize has no zero guard.
class Vector2 {
public:
    float x;
    float y;

    Vector2(float x, float y);
    ~Vector2() {}

    void set(float x, float y);

    Vector2& operator+=(const Vector2& b);
    Vector2& operator-=(const Vector2& b);
    Vector2& operator*=(float s);
    Vector2& operator/=(float s);

    Vector2 operator+(const Vector2& b) const;
    Vector2 operator-(const Vector2& b) const;
    Vector2 operator*(float s) const;
    Vector2 operator/(float s) const;

    // Per component closeEnough, with b's components as the reference values.
    bool operator==(const Vector2& b) const;
    bool operator!=(const Vector2& b) const;

    float magnitude() const;
    float magnitudeSq() const;
    Vector2 inverse() const;

    // Scales to unit length; a zero vector becomes (NaN, NaN).
    void normalize();

    static float distance(const Vector2& a, const Vector2& b);
    static float distanceSq(const Vector2& a, const Vector2& b);
    static float dot(const Vector2& a, const Vector2& b);
    static Vector2 lerp(const Vector2& a, const Vector2& b, float t);
    // Projection of p on q, and the rest of p; a zero q gives NaN components.
    static Vector2 proj(const Vector2& p, const Vector2& q);
    static Vector2 perp(const Vector2& p, const Vector2& q);
    static Vector2 reflect(const Vector2& p, const Vector2& q);
    // Makes b a unit vector orthogonal to a; NaN when b is parallel to a.
    static void orthogonalize(Vector2& a, Vector2& b);
};

Vector2 operator*(float s, const Vector2& a);
Vector2 operator-(const Vector2& a);

} // namespace Math
} // namespace Nimbrel
