/*
 * Checks Vector3 arithmetic, lengths, normalisation, clamping, projection, orthogonalisation,
 * triangle normals and axis rotations. Most expectations are exact, so summation order, reciprocal
 * use and zero guards are all pinned. Several cases contrast Vector3 with Plane or with its own
 * argument order, such as the opposite winding of Normal and Plane's three-point constructor. NaN
 * results are checked component by component through expectAllNaN, since NaN compares unequal even
 * to itself.
 */
#include "math/MathLib.h"
#include "math/Plane.h"
#include "math/Vector3.h"
#include "tests/math/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Nimbrel::Math::Math;
using Nimbrel::Math::Plane;
using Nimbrel::Math::Vector3;

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();

void expectAllNaN(const Vector3& v)
{
    EXPECT_TRUE(std::isnan(v.x));
    EXPECT_TRUE(std::isnan(v.y));
    EXPECT_TRUE(std::isnan(v.z));
}

TEST(Vector3, ArithmeticOperators)
{
    const Vector3 a(1, 2, 3);
    const Vector3 b(4, 5, 6);
    struct Case {
        const char* name;
        Vector3 actual;
        Vector3 expected;
    };
    Vector3 sum = a;
    sum += b;
    Vector3 difference = a;
    difference -= b;
    Vector3 product = a;
    product *= b;
    Vector3 scaled = a;
    scaled *= 2.0f;
    Vector3 divided = b;
    divided /= 2.0f;
    Vector3 set;
    set.set(7, 8, 9);
    // Vector times vector is component-wise: (1, 2, 3) * (4, 5, 6) = (4, 10, 18). fromVectors(b,
    // a) yields b - a. cross(a, b) is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3), and cross3
    // must agree with it. The 'lerp end' case requires t = 1 to land exactly on 0.3f.
    const Case cases[] = {
        {"default", Vector3(), Vector3(0, 0, 0)},
        {"set", set, Vector3(7, 8, 9)},
        {"+=", sum, Vector3(5, 7, 9)},
        {"-=", difference, Vector3(-3, -3, -3)},
        {"component *=", product, Vector3(4, 10, 18)},
        {"*= float", scaled, Vector3(2, 4, 6)},
        {"/= float", divided, Vector3(2, 2.5f, 3)},
        {"+", a + b, Vector3(5, 7, 9)},
        {"-", a - b, Vector3(-3, -3, -3)},
        {"component *", a * b, Vector3(4, 10, 18)},
        {"* float", a * 3.0f, Vector3(3, 6, 9)},
        {"float *", 3.0f * a, Vector3(3, 6, 9)},
        {"/ float", Vector3(2, 4, 6) / 2.0f, Vector3(1, 2, 3)},
        {"unary -", -a, Vector3(-1, -2, -3)},
        {"inverse", a.inverse(), Vector3(-1, -2, -3)},
        {"fromVectors", Vector3::fromVectors(b, a), Vector3(3, 3, 3)},
        {"lerp", Vector3::lerp(Vector3(0, 0, 0), Vector3(2, 4, 6), 0.5f), Vector3(1, 2, 3)},
        {"lerp end", Vector3::lerp(Vector3(0.1f, 0, 0), Vector3(0.3f, 0, 0), 1.0f), Vector3(0.3f, 0, 0)},
        {"cross x y", Vector3::cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), Vector3(0, 0, 1)},
        {"cross y z", Vector3::cross(Vector3(0, 1, 0), Vector3(0, 0, 1)), Vector3(1, 0, 0)},
        {"cross z x", Vector3::cross(Vector3(0, 0, 1), Vector3(1, 0, 0)), Vector3(0, 1, 0)},
        {"cross", Vector3::cross(a, b), Vector3(-3, 6, -3)},
        {"cross3", Vector3::cross3(a, b), Vector3(-3, 6, -3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameBits(c.actual, c.expected);
    }
}

TEST(Vector3, CompoundOperatorsReturnTheVectorItself)
{
    // Chaining only works if each compound operator returns v itself by reference: (1, 1, 1)
    // becomes (2, 1, 1), then (4, 2, 2), then (4, 1, 2), then (2, 0.5, 1).
    Vector3 v(1, 1, 1);
    (v += Vector3(1, 0, 0)) *= 2.0f;
    (v -= Vector3(0, 1, 0)) /= 2.0f;
    expectSameBits(v, Vector3(2, 0.5f, 1));
}

TEST(Vector3, LengthsAndProducts)
{
    // (1, 2, 2) has squared length 1 + 4 + 4 = 9, a perfect square, so the square root is exact.
    expectSameBits(Vector3::distanceSq(Vector3(0, 0, 0), Vector3(1, 2, 2)), 9.0f);
    expectSameBits(Vector3::distance(Vector3(0, 0, 0), Vector3(1, 2, 2)), 3.0f);
    expectSameBits(Vector3(3, 4, 12).magnitude(), 13.0f);
    expectSameBits(Vector3(3, 4, 12).magnitudeSq(), 169.0f);
    expectSameBits(Vector3::dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
}

TEST(Vector3, SumsOfThreeTermsRoundLeftToRight)
{
    // 1e8 + 4 rounds back to 1e8 (a tie to even), so (x + y) + z stays 1e8 where
    // x + (y + z) would reach 1e8 + 8.
    const Vector3 big(10000, 2, 2);
    expectSameBits(big.magnitudeSq(), 1e8f);
    expectSameBits(Vector3::dot(big, big), 1e8f);
    expectSameBits(Vector3::distanceSq(big, Vector3(0, 0, 0)), 1e8f);
    // With the large term last, 2*2 + 2*2 = 8 survives and 1e8 + 8 is representable, so the order
    // of the terms changes the result.
    expectSameBits(Vector3(2, 2, 10000).magnitudeSq(), 100000008.0f);
}

TEST(Vector3, EqualityTakesTheOtherVectorAsReference)
{
    struct Case {
        Vector3 a;
        Vector3 b;
        bool equal;
    };
    // The second vector is the reference. 1e-7 against zero passes while zero against 1e-7 fails,
    // 1.000001 against 1 passes while 3.0001 against 3 fails, and two NaN vectors compare unequal.
    const Case cases[] = {
        {Vector3(0.0000001f, 0, 0), Vector3(0, 0, 0), true},
        {Vector3(0, 0, 0), Vector3(0.0000001f, 0, 0), false},
        {Vector3(0, 0, 0), Vector3(0, 0.0000001f, 0), false},
        {Vector3(0, 0, 0), Vector3(0, 0, 0.0000001f), false},
        {Vector3(1.000001f, 2, 3), Vector3(1, 2, 3), true},
        {Vector3(1, 2, 3.0001f), Vector3(1, 2, 3), false},
        {Vector3(nan, 0, 0), Vector3(nan, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.a.x << ", " << c.a.y << ", " << c.a.z << ") vs ("
                                        << c.b.x << ", " << c.b.y << ", " << c.b.z << ")");
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(Vector3, NormalizeFormsOneReciprocalAndKeepsZero)
{
    // Unlike Vector2, a zero vector comes through normalize and normalized unchanged instead of
    // turning into NaN.
    Vector3 zero;
    zero.normalize();
    expectSameBits(zero, Vector3(0, 0, 0));
    expectSameBits(Vector3::normalized(Vector3(0, 0, 0)), Vector3(0, 0, 0));

    // 0.2 * 3 and 0.2 * 4 round to the floats nearest 0.6 and 0.8.
    Vector3 v(3, 4, 0);
    v.normalize();
    expectSameBits(v, Vector3(0.6f, 0.8f, 0));
    expectSameBits(Vector3::normalized(Vector3(3, 4, 0)), Vector3(0.6f, 0.8f, 0));

    // 41 times the float 1/41 is one step below 1, where 41 / 41 would be 1.
    expectSameBits(Vector3::normalized(Vector3(0, 41, 0)), Vector3(0, 0.99999994f, 0));

    // One NaN component spreads to all three, because the length, and so the shared reciprocal, is
    // NaN.
    Vector3 withNaN(nan, 1, 1);
    withNaN.normalize();
    expectAllNaN(withNaN);
}

TEST(Vector3, ClampTakesTheUpperBoundFirst)
{
    struct Case {
        const char* name;
        Vector3 value;
        Vector3 lo;
        Vector3 hi;
        Vector3 expected;
    };
    // Each component is first limited by hi and then raised to lo, so with crossed bounds lo wins:
    // 5 becomes min(5, 1) = 1, then max(1, 2) = 2.
    const Case cases[] = {
        {"inside and outside", Vector3(5, -5, 0.5f), Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(1, 0, 0.5f)},
        {"crossed bounds", Vector3(5, -5, 1.5f), Vector3(2, 2, 2), Vector3(1, 1, 1), Vector3(2, 2, 2)},
        {"on the bounds", Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameBits(Vector3::clamp(c.value, c.lo, c.hi), c.expected);
    }
    // A NaN component passes through unclamped while the other components are still clamped.
    const Vector3 clamped = Vector3::clamp(Vector3(nan, 2, 0), Vector3(0, 0, 0), Vector3(1, 1, 1));
    EXPECT_TRUE(std::isnan(clamped.x));
    expectSameBits(clamped.y, 1.0f);
}

TEST(Vector3, ProjectionPerpendicularAndReflection)
{
    struct Case {
        const char* name;
        Vector3 actual;
        Vector3 expected;
    };
    // |(1, 1, 0)| squared through the square root is 1.99999988, not 2.
    const float s = 1.0f / 1.99999988f;
    // In the m*m cases, proj = dot(v, m) * s * m = (s, s, 0) and perp = v - proj = (1 - s, -s, 0).
    const Case cases[] = {
        {"proj", Vector3::proj(Vector3(1, 1, 0), Vector3(0, 2, 0)), Vector3(0, 1, 0)},
        {"perp", Vector3::perp(Vector3(1, 1, 0), Vector3(0, 2, 0)), Vector3(1, 0, 0)},
        {"reflect", Vector3::reflect(Vector3(1, -1, 0), Vector3(0, 1, 0)), Vector3(1, 1, 0)},
        {"proj divides by m*m", Vector3::proj(Vector3(1, 0, 0), Vector3(1, 1, 0)), Vector3(s, s, 0)},
        {"perp divides by m*m", Vector3::perp(Vector3(1, 0, 0), Vector3(1, 1, 0)), Vector3(1 - s, -s, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameBits(c.actual, c.expected);
    }
    // If the squared length were exactly 2, s would equal 0.5 and the m*m cases could not tell the
    // two ways of forming it apart.
    EXPECT_NE(floatBits(s), floatBits(0.5f));

    // Projecting onto a zero vector is 0 / 0 in every component, and perp and reflect also come
    // out NaN.
    expectAllNaN(Vector3::proj(Vector3(1, 2, 3), Vector3(0, 0, 0)));
    expectAllNaN(Vector3::perp(Vector3(1, 2, 3), Vector3(0, 0, 0)));
    expectAllNaN(Vector3::reflect(Vector3(1, 2, 3), Vector3(0, 0, 0)));
}

TEST(Vector3, OrthogonalizeTwoVectors)
{
    Vector3 a(2, 0, 0);
    Vector3 b(1, 1, 0);
    Vector3::orthogonalize(a, b);
    expectSameBits(a, Vector3(2, 0, 0)); // neither changed nor normalised
    // b minus its projection on a is (1, 1, 0) - (1, 0, 0) = (0, 1, 0).
    expectSameBits(b, Vector3(0, 1, 0));

    // A b parallel to a is left as the zero vector by the zero guard.
    Vector3 axis(1, 0, 0);
    Vector3 parallel(2, 0, 0);
    Vector3::orthogonalize(axis, parallel);
    expectSameBits(parallel, Vector3(0, 0, 0));
}

TEST(Vector3, OrthogonalizeThreeVectors)
{
    Vector3 a(2, 0, 0);
    Vector3 b(1, 3, 0);
    Vector3 c(1, 1, 5);
    // Gram-Schmidt order. a stays as it is. b loses its part along a and is normalised, (0, 3, 0)
    // to (0, 1, 0). c then loses its parts along a and the new b, (0, 0, 5) to (0, 0, 1).
    Vector3::orthogonalize(a, b, c);
    expectSameBits(a, Vector3(2, 0, 0));
    expectSameBits(b, Vector3(0, 1, 0));
    expectSameBits(c, Vector3(0, 0, 1));

    // With b parallel to a, b becomes zero and c's projection on it is 0 / 0.
    Vector3 axis(1, 0, 0);
    Vector3 parallel(2, 0, 0);
    Vector3 third(0, 0, 1);
    Vector3::orthogonalize(axis, parallel, third);
    expectSameBits(parallel, Vector3(0, 0, 0));
    expectAllNaN(third);
}

TEST(Vector3, NormalIsOppositeToThePlaneThroughTheSamePoints)
{
    Vector3 triangle[3] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
    // Normal winds opposite to Plane's three-point constructor: this triangle gives (0, 0, -1)
    // here but (0, 0, 1) as a plane.
    expectSameBits(Vector3::Normal(triangle), Vector3(0, 0, -1));

    const Plane plane(triangle[0], triangle[1], triangle[2]);
    expectSameBits(plane.n, Vector3(0, 0, 1));
    expectSameBits(plane.d, -0.0f); // -dot(n, p0) with p0 at the origin

    Vector3 scaled[3] = {Vector3(1, 1, 1), Vector3(1, 1, 4), Vector3(1, 3, 1)};
    // Edges (0, 0, 3) and (0, 2, 0) give a normal of length 6 that comes back as the unit (1, 0,
    // 0), so Normal normalises its result.
    expectSameBits(Vector3::Normal(scaled), Vector3(1, 0, 0));

    Vector3 degenerate[3] = {Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2)};
    // Collinear points yield the zero vector rather than the NaN normal that Plane produces for
    // the same points.
    expectSameBits(Vector3::Normal(degenerate), Vector3(0, 0, 0));
}

TEST(Vector3, RotationsTurnAboutEachAxisAndLeaveTheSourceAlone)
{
    struct Case {
        const char* name;
        // A pointer to a const member function lets one table drive rotatedXZ, rotatedZY and
        // rotatedXY.
        Vector3 (Vector3::*rotate)(float) const;
        Vector3 from;
        float angle;
        Vector3 expected;
    };
    const float halfSqrt2 = std::sqrt(0.5f);
    // A quarter turn moves x to +z in XZ, y to -z in ZY and x to +y in XY. The coordinate outside
    // each plane is carried through unchanged.
    const Case cases[] = {
        {"XZ by pi/2", &Vector3::rotatedXZ, Vector3(1, 0, 0), Math::HALF_PI, Vector3(0, 0, 1)},
        {"ZY by pi/2", &Vector3::rotatedZY, Vector3(0, 1, 0), Math::HALF_PI, Vector3(0, 0, -1)},
        {"XY by pi/2", &Vector3::rotatedXY, Vector3(1, 0, 0), Math::HALF_PI, Vector3(0, 1, 0)},
        {"XZ keeps y", &Vector3::rotatedXZ, Vector3(0, 5, 1), Math::HALF_PI, Vector3(-1, 5, 0)},
        {"ZY keeps x", &Vector3::rotatedZY, Vector3(5, 0, 1), Math::HALF_PI, Vector3(5, 1, 0)},
        {"XY keeps z", &Vector3::rotatedXY, Vector3(0, 1, 5), Math::HALF_PI, Vector3(-1, 0, 5)},
        {"XY by pi/4", &Vector3::rotatedXY, Vector3(1, 0, 0), Math::QUARTER_PI, Vector3(halfSqrt2, halfSqrt2, 0)},
        {"XZ by -pi/2", &Vector3::rotatedXZ, Vector3(1, 0, 0), -Math::HALF_PI, Vector3(0, 0, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 source = c.from;
        const Vector3 rotated = (source.*c.rotate)(c.angle);
        // A tolerance replaces exact bits here, since cos of the float HALF_PI is not exactly
        // zero.
        EXPECT_NEAR(rotated.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(rotated.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(rotated.z, c.expected.z, 1e-6f);
        // The rotated* methods are const and return a new vector, so source stays untouched.
        expectSameBits(source, c.from);
    }
}

} // namespace
