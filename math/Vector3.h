#pragma once

namespace Nimbrel {
namespace Math {

// A three-component single-precision vector. Every operation rounds each step to
// float in the order written; sums of three terms are (x + y) + z.
class Vector3 {
public:
    float x;
    float y;
    float z;

    Vector3();
    Vector3(float x, float y, float z);

    void set(float x, float y, float z);

    Vector3& operator+=(const Vector3& b);
    Vector3& operator-=(const Vector3& b);
    Vector3& operator*=(const Vector3& b); // component-wise
    Vector3& operator*=(float s);
    Vector3& operator/=(float s);

    Vector3 operator+(const Vector3& b) const;
    Vector3 operator-(const Vector3& b) const;
    Vector3 operator*(const Vector3& b) const; // component-wise
    Vector3 operator*(float s) const;
    Vector3 operator/(float s) const;

    // Per component closeEnough, with b's components as the reference values:
    // a == b and b == a can differ when a component is zero.
    bool operator==(const Vector3& b) const;
    bool operator!=(const Vector3& b) const;

    float magnitude() const;
    float magnitudeSq() const;
    Vector3 inverse() const;

    // Scales to unit length; a zero vector stays zero.
    void normalize();

    // Rotated copies; the angle is in radians.
    Vector3 rotatedXZ(float angle) const;
    Vector3 rotatedZY(float angle) const;
    Vector3 rotatedXY(float angle) const;

    static Vector3 cross(const Vector3& a, const Vector3& b);
    static Vector3 cross3(Vector3 a, Vector3 b);
    // Unit normal of the triangle t[0], t[1], t[2]: (t2 - t0) x (t1 - t0), the
    // opposite of the plane through the same points. Degenerate triangles give zero.
    static Vector3 Normal(Vector3* t);
    // Per component: the upper bound first, then the lower, so lo wins when crossed.
    static Vector3 clamp(Vector3 value, Vector3 lo, Vector3 hi);
    static Vector3 fromVectors(Vector3 a, Vector3 b); // a - b
    static float distance(const Vector3& a, const Vector3& b);
    static float distanceSq(const Vector3& a, const Vector3& b);
    static float dot(const Vector3& a, const Vector3& b);
    static Vector3 lerp(const Vector3& a, const Vector3& b, float t);
    // Projection of p on q, and the rest of p; a zero q gives NaN components.
    static Vector3 proj(const Vector3& p, const Vector3& q);
    static Vector3 perp(const Vector3& p, const Vector3& q);
    static Vector3 reflect(const Vector3& p, const Vector3& q);
    // Makes b a unit vector orthogonal to a (zero when b is parallel to a); a is
    // left as it is.
    static void orthogonalize(Vector3& a, Vector3& b);
    // As above for b, then c against a and the new b.
    static void orthogonalize(Vector3& a, Vector3& b, Vector3& c);
    static Vector3 normalized(Vector3 a);
};

Vector3 operator*(float s, const Vector3& a);
Vector3 operator-(const Vector3& a);

} // namespace Math
} // namespace Nimbrel
