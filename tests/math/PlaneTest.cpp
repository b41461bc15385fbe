/*
 * Checks Plane's constructors, normalize, the signed-distance dot and the tolerant equality
 * operators against exact expected values, so each case records the precise rounding the
 * implementation gives. Table-driven cases name themselves through SCOPED_TRACE.
 */
#include "math/Plane.h"
#include "tests/math/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>

using Nimbrel::Math::Plane;
using Nimbrel::Math::Vector3;

namespace {

TEST(Plane, Construction)
{
    struct Case {
        const char* name;
        Plane plane;
        Vector3 n;
        float d;
    };
    // Only the point-and-normal and three-point forms normalise. The expected normals are the unit
    // cross product of (p1 - p0) and (p2 - p0): (2, 0, 0) x (0, 2, 0) = (0, 0, 4) gives (0, 0, 1),
    // and d is -dot(n, p0), here -3. Swapping the last two points flips both signs.
    const Case cases[] = {
        {"default", Plane(), Vector3(0, 0, 0), 0.0f},
        {"coefficients kept as given", Plane(0, 0, 2, -10), Vector3(0, 0, 2), -10.0f},
        {"point and normal", Plane(Vector3(0, 0, 5), Vector3(0, 0, 2)), Vector3(0, 0, 1), -5.0f},
        {"points, right-handed", Plane(Vector3(0, 0, 3), Vector3(2, 0, 3), Vector3(0, 2, 3)), Vector3(0, 0, 1), -3.0f},
        {"points, reversed", Plane(Vector3(0, 0, 3), Vector3(0, 2, 3), Vector3(2, 0, 3)), Vector3(0, 0, -1), 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameBits(c.plane.n, c.n);
        expectSameBits(c.plane.d, c.d);
    }
}

TEST(Plane, NormalizeScalesNormalAndOffset)
{
    Plane plane(0, 0, 2, -10);
    plane.normalize();
    expectSameBits(plane.normal(), Vector3(0, 0, 1));
    expectSameBits(plane.d, -5.0f);

    // Length 5 gives a reciprocal of 0.2. The expected values are products with 0.2f rather than
    // quotients by 5, matching a normalise that multiplies by one reciprocal; 10 * 0.2f rounds to
    // exactly 2.
    plane.set(3, 0, 4, 10);
    plane.normalize();
    expectSameBits(plane.n, Vector3(3 * 0.2f, 0, 4 * 0.2f));
    expectSameBits(plane.d, 2.0f);
}

TEST(Plane, DotIsTheSignedDistance)
{
    const Plane plane(Vector3(0, 0, 5), Vector3(0, 0, 2));
    // The plane is z = 5 with a unit normal, so z = 7 lies 2 along the normal and z = 2 lies 3
    // behind it.
    expectSameBits(Plane::dot(plane, Vector3(1, 1, 7)), 2.0f);
    expectSameBits(Plane::dot(plane, Vector3(1, 1, 2)), -3.0f);
}

TEST(Plane, DegeneratePlanesBecomeNaN)
{
    struct Case {
        const char* name;
        Plane plane;
    };
    const Case cases[] = {
        {"collinear points", Plane(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2))},
        {"coincident points", Plane(Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3))},
        {"zero normal", Plane(Vector3(1, 2, 3), Vector3(0, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(std::isnan(c.plane.n.x));
        EXPECT_TRUE(std::isnan(c.plane.n.y));
        EXPECT_TRUE(std::isnan(c.plane.n.z));
        EXPECT_TRUE(std::isnan(c.plane.d)); // d was 0, and 0 * infinity is NaN
    }
    // With a zero normal but a nonzero offset, the infinite reciprocal turns d into -infinity
    // instead of NaN.
    Plane offset(0, 0, 0, -4);
    offset.normalize();
    expectSameBits(offset.d, -INFINITY);
}

TEST(Plane, EqualityIsRelativeToTheOtherPlane)
{
    struct Case {
        const char* name;
        Plane a;
        Plane b;
        bool equal;
    };
    // The tolerance follows the right-hand plane: 1e-7 passes against a zero offset, yet zero
    // fails against 1e-7, so swapping the operands can change the result.
    const Case cases[] = {
        {"same", Plane(0, 0, 1, -5), Plane(0, 0, 1, -5), true},
        {"within tolerance", Plane(0, 0, 1.000001f, -5.000004f), Plane(0, 0, 1, -5), true},
        {"offset differs", Plane(0, 0, 1, -5.0001f), Plane(0, 0, 1, -5), false},
        {"normal differs", Plane(0, 0.001f, 1, -5), Plane(0, 0, 1, -5), false},
        {"small offset against zero", Plane(0, 0, 1, 0.0000001f), Plane(0, 0, 1, 0), true},
        {"zero offset against small", Plane(0, 0, 1, 0), Plane(0, 0, 1, 0.0000001f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

} // namespace
