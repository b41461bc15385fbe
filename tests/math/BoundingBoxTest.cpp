/*
 * Checks the axis-aligned box type against exact expectations: construction and the initialized
 * flag, point containment, box-box and box-plane tests, border detection, growth by points,
 * measures, clamping, and the earliest-hit axis of a moving box. Each test runs a table of cases
 * under SCOPED_TRACE, so a failure names its case. Float results go through expectSameBits, so
 * even a one-step rounding change fails. Several tables feed in NaN to fix how each method
 * resolves comparisons that can never hold.
 */
#include "math/BoundingBox.h"
#include "tests/math/FloatBits.h"

#include <gtest/gtest.h>

#include <limits>

using Nimbrel::Math::BoundingBox;
using Nimbrel::Math::Plane;
using Nimbrel::Math::Vector3;

namespace {

// Shared NaN input. Every ordered comparison with it is false, so the expected results show which
// way each method's checks are written.
const float nan = std::numeric_limits<float>::quiet_NaN();

TEST(BoundingBox, Construction)
{
    const BoundingBox unset;
    EXPECT_EQ(unset.initialized, 0);
    expectSameBits(unset.min, Vector3(0, 0, 0));
    expectSameBits(unset.max, Vector3(0, 0, 0));

    const BoundingBox fromCorners(Vector3(1, 2, 3), Vector3(4, 5, 6));
    EXPECT_EQ(fromCorners.initialized, 1);
    expectSameBits(fromCorners.min, Vector3(1, 2, 3));
    expectSameBits(fromCorners.max, Vector3(4, 5, 6));

    // Corners are copied as given, not ordered.
    const BoundingBox fromFloats(4, 5, 6, 1, 2, 3);
    // The six-float constructor fills min from its first three arguments and max from the last
    // three. It also sets the flag to 1, as the corner constructor does.
    EXPECT_EQ(fromFloats.initialized, 1);
    expectSameBits(fromFloats.min, Vector3(4, 5, 6));
    expectSameBits(fromFloats.max, Vector3(1, 2, 3));
}

TEST(BoundingBox, ContainsCountsTheFacesAsInside)
{
    // This is a 768 x 1024 x 768 box at the origin. Points on its faces and corners must count as
    // inside, which needs inclusive comparisons at both ends of each axis.
    const BoundingBox sector(0, 0, 0, 768, 1024, 768);
    struct Case {
        Vector3 p;
        bool inside;
    };
    // A step of 0.001 past any face must be outside. A NaN on any single axis must reject the
    // point.
    const Case cases[] = {
        {Vector3(768, 1024, 0), true},
        {Vector3(0, 0, 0), true},
        {Vector3(384, 512, 384), true},
        {Vector3(768.001f, 0, 0), false},
        {Vector3(0, -0.001f, 0), false},
        {Vector3(0, 0, 768.001f), false},
        {Vector3(nan, 0, 0), false},
        {Vector3(0, nan, 0), false},
        {Vector3(0, 0, nan), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y << ", " << c.p.z);
        EXPECT_EQ(sector.contains(c.p), c.inside);
    }
    // A box with min above max on an axis holds nothing.
    EXPECT_FALSE(BoundingBox(1, 0, 0, 0, 1, 1).contains(Vector3(0.5f, 0.5f, 0.5f)));
    // The unset box is the single point at the origin.
    EXPECT_TRUE(BoundingBox().contains(Vector3(0, 0, 0)));
}

TEST(BoundingBox, IntersectCountsTouchingBoxes)
{
    // Boxes that only share a face intersect, and a gap on any one axis separates them. Each case
    // runs in both orders to show the test is symmetric.
    const BoundingBox unit(0, 0, 0, 1, 1, 1);
    struct Case {
        const char* name;
        BoundingBox other;
        bool expected;
    };
    // With NaN as the min x of the other box, no overlap test on x can succeed, so the result must
    // be false.
    const Case cases[] = {
        {"touching x face", BoundingBox(1, 0, 0, 2, 1, 1), true},
        {"touching y face", BoundingBox(0, -1, 0, 1, 0, 1), true},
        {"touching z face", BoundingBox(0, 0, 1, 1, 1, 2), true},
        {"gap on x", BoundingBox(1.5f, 0, 0, 2, 1, 1), false},
        {"gap on y", BoundingBox(0, 1.5f, 0, 1, 2, 1), false},
        {"gap on z", BoundingBox(0, 0, -2, 1, 1, -0.5f), false},
        {"inside", BoundingBox(0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f), true},
        {"around", BoundingBox(-1, -1, -1, 2, 2, 2), true},
        {"NaN corner", BoundingBox(nan, 0, 0, 1, 1, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unit.intersect(c.other), c.expected);
        EXPECT_EQ(c.other.intersect(unit), c.expected);
    }
}

TEST(BoundingBox, PlaneClassification)
{
    // From these cases, 0 means the whole box lies on the side the normal points to, and 1 means
    // it lies wholly on the other side. 2 means the plane touches or crosses it.
    const BoundingBox unit(0, 0, 0, 1, 1, 1);
    struct Case {
        const char* name;
        Plane plane;
        int expected;
    };
    // For Plane(1, 1, 1, -2.5), x + y + z - 2.5 runs over the corners from -2.5 at (0,0,0) to 0.5
    // at (1,1,1). The signs differ, so the answer is 2. With -3.5, the largest value is -0.5 and
    // all corners are behind, so the answer is 1.
    const Case cases[] = {
        {"y = 2, box behind", Plane(0, 1, 0, -2), 1},
        {"y = -1, box in front", Plane(0, 1, 0, 1), 0},
        {"y = 1, touching the top", Plane(0, 1, 0, -1), 2},
        {"y = 0, touching the bottom", Plane(0, 1, 0, 0), 2},
        {"y = 0.5, through", Plane(0, 1, 0, -0.5f), 2},
        {"facing down, y = 2", Plane(0, -1, 0, 2), 0},
        {"facing down, y = -1", Plane(0, -1, 0, -1), 1},
        // x + y + z = 2.5 cuts off only the far corner (1, 1, 1).
        {"diagonal near far corner", Plane(1, 1, 1, -2.5f), 2},
        {"diagonal past far corner", Plane(1, 1, 1, -3.5f), 1},
        {"diagonal before near corner", Plane(-1, -1, 1, -1.5f), 1},
        {"mixed normal in front", Plane(-1, 1, 0, 1.5f), 0},
    };
    // For the mixed normal (-1, 1, 0) with offset 1.5, the smallest corner value is at x = 1, y =
    // 0: -1 + 0 + 1.5 = 0.5. That is still positive, so the whole box is in front (0).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unit.intersect(c.plane), c.expected);
    }
}

TEST(BoundingBox, OnBorderJudgesEachAxisExactly)
{
    struct Case {
        const char* name;
        BoundingBox box;
        Vector3 p;
        Vector3 expected;
    };
    // onBorder gives +1 on an axis where the point equals max, -1 where it equals min, and 0
    // elsewhere. In a flat box, min equals max and the max result wins. Only exact equality
    // counts: points past a face get 0, and 1.0000001 does not match 1.
    const Case cases[] = {
        {"max x, min y", BoundingBox(0, 0, 0, 1, 1, 1), Vector3(1, 0, 0.5f), Vector3(1, -1, 0)},
        {"flat box: max wins", BoundingBox(0, 0, 0, 0, 1, 1), Vector3(0, 0.5f, 0.5f), Vector3(1, 0, 0)},
        {"min z only", BoundingBox(0, 0, 0, 1, 1, 1), Vector3(0.5f, 0.5f, 0), Vector3(0, 0, -1)},
        {"outside, each axis alone", BoundingBox(0, 0, 0, 1, 1, 1), Vector3(5, 1, -3), Vector3(0, 1, 0)},
        {"no tolerance", BoundingBox(0, 0, 0, 1, 1, 1), Vector3(1.0000001f, 0.5f, 0.5f), Vector3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameBits(c.box.onBorder(c.p), c.expected);
    }
}

TEST(BoundingBox, ExpandToIncludeStartsFromTheFirstPoint)
{
    BoundingBox box;
    // The first point sets both corners to itself instead of stretching the origin box.
    box.expandToInclude(Vector3(5, 5, 5));
    EXPECT_EQ(box.initialized, 1);
    expectSameBits(box.min, Vector3(5, 5, 5));
    expectSameBits(box.max, Vector3(5, 5, 5));

    box.expandToInclude(Vector3(-1, 7, 5));
    expectSameBits(box.min, Vector3(-1, 5, 5));
    expectSameBits(box.max, Vector3(5, 7, 5));

    // With NaN on x, both comparisons fail, so x keeps -1 and 5. Meanwhile y lowers min to 2 and z
    // raises max to 9.
    box.expandToInclude(Vector3(nan, 2, 9));
    expectSameBits(box.min, Vector3(-1, 2, 5));
    expectSameBits(box.max, Vector3(5, 7, 9));

    // Any flag other than 1 counts as unset.
    BoundingBox stale(0, 0, 0, 10, 10, 10);
    // The corners 0..10 already hold (3, 4, 5), but a flag of 2 makes the point reset both corners
    // to itself.
    stale.initialized = 2;
    stale.expandToInclude(Vector3(3, 4, 5));
    EXPECT_EQ(stale.initialized, 1);
    expectSameBits(stale.min, Vector3(3, 4, 5));
    expectSameBits(stale.max, Vector3(3, 4, 5));
}

TEST(BoundingBox, Measures)
{
    // The full size here is (2, 4, 4). getDimension gives half of it, (1, 2, 2). getSize equals
    // the full diagonal, sqrt(4 + 16 + 16) = 6, and getRadius equals the half diagonal, sqrt(1 + 4
    // + 4) = 3.
    const BoundingBox box(0, 0, 0, 2, 4, 4);
    expectSameBits(box.getCenter(), Vector3(1, 2, 2));
    expectSameBits(box.getDimension(), Vector3(1, 2, 2));
    expectSameBits(box.getSize(), 6.0f);
    expectSameBits(box.getRadius(), 3.0f);

    // The centre and half size stay exact for negative and large coordinates: (-768 + 0) / 2 =
    // -384 and (6912 - 6144) / 2 = 384.
    const BoundingBox offset(-768, 10, 6144, 0, 20, 6912);
    expectSameBits(offset.getCenter(), Vector3(-384, 15, 6528));
    expectSameBits(offset.getDimension(), Vector3(384, 5, 384));
}

TEST(BoundingBox, ClosestPointClampsIntoTheBox)
{
    // Each coordinate is clamped to its own axis range. Points inside come back unchanged.
    const BoundingBox unit(0, 0, 0, 1, 1, 1);
    expectSameBits(unit.ClosestPointTo(Vector3(2, -1, 0.5f)), Vector3(1, 0, 0.5f));
    expectSameBits(unit.ClosestPointTo(Vector3(0.25f, 0.5f, 0.75f)), Vector3(0.25f, 0.5f, 0.75f));
    expectSameBits(unit.ClosestPointTo(Vector3(-3, 3, -3)), Vector3(0, 1, 0));
}

TEST(BoundingBox, FirstHitPlaneTakesTheEarliestEnabledAxis)
{
    // This box spans -1..1, and the mover has extent 1 on each axis. The mover's near face sits at
    // position + 1 and reaches -1 at time t, where -10 + 1 + t = -1 gives t = 8 on x.
    const BoundingBox box(-1, -1, -1, 1, 1, 1);
    const Vector3 extents(1, 1, 1);
    struct Case {
        const char* name;
        Vector3 position;
        Vector3 velocity;
        bool x, y, z;
        Vector3 expected;
    };
    // On y, -8 + 1 + 0.5t = -1 gives t = 12, so x wins. Starting from -5, y needs only 6 and wins.
    // The result is the unit axis signed like the velocity. Negative times (moving away or already
    // overlapping) give the zero vector, while time 0 exactly at touching still counts. Equal
    // times keep the earlier axis, x before z. An enabled axis with zero speed ends the search
    // with the zero vector, even when another axis would hit later.
    const Case cases[] = {
        {"x only, time 8", Vector3(-10, -8, 0), Vector3(1, 0.5f, 0), true, false, false, Vector3(1, 0, 0)},
        {"x 8 beats y 12", Vector3(-10, -8, 0), Vector3(1, 0.5f, 0), true, true, false, Vector3(1, 0, 0)},
        {"y only", Vector3(-10, -8, 0), Vector3(1, 0.5f, 0), false, true, false, Vector3(0, 1, 0)},
        {"y 6 beats x 8", Vector3(-10, -5, 0), Vector3(1, 0.5f, 0), true, true, false, Vector3(0, 1, 0)},
        {"moving down x", Vector3(10, 0, 0), Vector3(-1, 0, 0), true, false, false, Vector3(-1, 0, 0)},
        {"moving away", Vector3(-10, 0, 0), Vector3(-1, 0, 0), true, false, false, Vector3(0, 0, 0)},
        {"still x has time 0", Vector3(-10, -8, 0), Vector3(0, 0.5f, 0), true, true, false, Vector3(0, 0, 0)},
        {"no axis", Vector3(-10, -8, 0), Vector3(1, 0.5f, 0), false, false, false, Vector3(0, 0, 0)},
        {"z moving down", Vector3(0, 0, 6), Vector3(0, 0, -2), false, false, true, Vector3(0, 0, -1)},
        {"tie: x before z", Vector3(-6, 0, -6), Vector3(1, 0, 1), true, false, true, Vector3(1, 0, 0)},
        {"touching now", Vector3(-2, 0, 0), Vector3(1, 0, 0), true, false, false, Vector3(1, 0, 0)},
        {"overlapping: negative time", Vector3(-1.5f, 0, 0), Vector3(1, 0, 0), true, false, false, Vector3(0, 0, 0)},
        {"y still, z later", Vector3(0, 0, -6), Vector3(0, 0, 1), false, true, true, Vector3(0, 0, 0)},
        {"z earlier than x", Vector3(-30, 0, -6), Vector3(1, 0, 1), true, false, true, Vector3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameBits(box.getFirstHitPlane(c.velocity, c.position, extents, c.x, c.y, c.z), c.expected);
    }
}

TEST(BoundingBox, FirstHitPlaneIgnoresInfiniteAndNaNTimes)
{
    const BoundingBox box(-1, -1, -1, 1, 1, 1);
    const Vector3 extents(1, 1, 1);
    // This is the smallest positive float. Dividing a distance by it overflows to infinity.
    const float tiny = std::numeric_limits<float>::denorm_min();
    // A denormal speed gives an infinite time on x; y then wins.
    expectSameBits(box.getFirstHitPlane(Vector3(tiny, 1, 0), Vector3(-10, -10, 0), extents, true, true, false),
                   Vector3(0, 1, 0));
    // NaN velocity never compares, so the axis keeps time 0 and the zero vector.
    expectSameBits(box.getFirstHitPlane(Vector3(nan, 1, 0), Vector3(-10, -10, 0), extents, true, true, false),
                   Vector3(0, 0, 0));
    // A NaN position gives a NaN time, which never qualifies.
    expectSameBits(box.getFirstHitPlane(Vector3(1, 1, 0), Vector3(nan, -10, 0), extents, true, true, false),
                   Vector3(0, 1, 0));
}

} // namespace
