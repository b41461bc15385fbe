/*
 * Checks Frustum::set, which derives six planes and eight corner points from a matrix, and
 * Frustum::IsBoxVisible. In the cases below, a box is rejected when all its corners lie behind one
 * plane, or when all eight points lie beyond one face of the box. A 90-degree frustum gives exact
 * numbers to compare against. Hand-made frustums isolate each of the two rejection tests, and the
 * editor's own projection shows the results at world scale.
 */
#include "world/Frustum.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "render/Camera3d2.h"

namespace {

// NaN coordinates make every comparison false, so the cases use them to show that such a box is
// never rejected.
float const nan = std::numeric_limits<float>::quiet_NaN();

// Identity view, 90 degrees vertical field of view, aspect 1, near 1, far 10.
Frustum rightAngleFrustum()
{
    Frustum f;
    // glm::perspective looks down -z. At 90 degrees the half-size equals the depth, so the frustum
    // runs from a 2 x 2 square at z = -1 to a 20 x 20 square at z = -10.
    f.set(glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 10.0f));
    return f;
}

// Frustum with hand-set planes and points, so that each of the two tests can be
// looked at alone: planes that never reject, or points that never reject.
Frustum handMade(bool cubePlanes, float pointExtent)
{
    Frustum f;
    // The plane (0, 0, 0, 1) dotted with (c, 1) is always 1, never negative, so it never rejects
    // anything.
    glm::vec4 const neverBehind(0, 0, 0, 1);
    glm::vec4 const cube[6] = { { 1, 0, 0, 1 }, { -1, 0, 0, 1 }, { 0, 1, 0, 1 },
        { 0, -1, 0, 1 }, { 0, 0, 1, 1 }, { 0, 0, -1, 1 } };
    for (int i = 0; i < 6; ++i)
        f.planes[i] = cubePlanes ? cube[i] : neverBehind;
    for (int i = 0; i < 8; ++i) {
        float const e = pointExtent;
        // Uses the index order that set produces, as CornerPointsOfRightAngleFrustum shows: bit 1
        // picks x, bit 0 picks y, and bit 2 picks the far side at -z.
        f.points[i] = glm::vec3(i & 2 ? e : -e, i & 1 ? e : -e, i & 4 ? -e : e);
    }
    return f;
}

bool allCornersBehind(glm::vec4 const& plane, glm::vec3 const& min, glm::vec3 const& max)
{
    for (int i = 0; i < 8; ++i) {
        glm::vec3 const c(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
        // The negated comparison makes a NaN dot product count as not behind, matching what
        // IsBoxVisible is expected to do with the NaN cases.
        if (!(glm::dot(plane, glm::vec4(c, 1.0f)) < 0.0f))
            return false;
    }
    return true;
}

struct BoxCase {
    char const* name;
    glm::vec3 min;
    glm::vec3 max;
    bool visible;
};

void expectVisibility(Frustum const& f, std::vector<BoxCase> const& cases)
{
    for (BoxCase const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.IsBoxVisible(c.min, c.max), c.visible);
    }
}

TEST(FrustumTest, CornerPointsOfRightAngleFrustum)
{
    Frustum const f = rightAngleFrustum();
    glm::vec3 const expected[8] = {
        { -1, -1, -1 }, { -1, 1, -1 }, { 1, -1, -1 }, { 1, 1, -1 },
        { -10, -10, -10 }, { -10, 10, -10 }, { 10, -10, -10 }, { 10, 10, -10 },
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        EXPECT_NEAR(f.points[i].x, expected[i].x, 1e-4f);
        EXPECT_NEAR(f.points[i].y, expected[i].y, 1e-4f);
        EXPECT_NEAR(f.points[i].z, expected[i].z, 1e-4f);
    }
}

TEST(FrustumTest, PlanesAreRowSumsWithoutNormalisation)
{
    Frustum const f = rightAngleFrustum();
    glm::vec4 const near = f.planes[Frustum::Near];
    EXPECT_EQ(near.x, 0.0f);
    EXPECT_EQ(near.y, 0.0f);
    // For near 1 and far 10, the third row is (0, 0, -11/9, -20/9) and the fourth is (0, 0, -1,
    // 0). Their sum, (0, 0, -20/9, -20/9), is left unscaled, not made unit length.
    EXPECT_FLOAT_EQ(near.z, -20.0f / 9.0f);
    EXPECT_FLOAT_EQ(near.w, -20.0f / 9.0f);

    glm::mat4 const m = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 10.0f);
    // glm is column-major (m[column][row]), so row i collects element i of every column.
    auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    glm::vec4 const expected[6] = { row(3) + row(0), row(3) - row(0), row(3) + row(1),
        row(3) - row(1), row(3) + row(2), row(3) - row(2) };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(testing::Message() << "plane " << i);
        EXPECT_EQ(f.planes[i], expected[i]);
    }
}

TEST(FrustumTest, SetDoesNotChangeCallersMatrix)
{
    glm::mat4 const m = glm::perspective(glm::radians(60.0f), 2.0f, 0.5f, 100.0f);
    glm::mat4 copy = m;
    Frustum f;
    f.set(copy);
    // Comparing the caller's copy afterwards shows that set leaves its argument as it was.
    EXPECT_EQ(copy, m);
}

TEST(FrustumTest, BoxesAgainstRightAngleFrustum)
{
    struct Case {
        char const* name;
        glm::vec3 min;
        glm::vec3 max;
        bool visible;
        // A box that is invisible but has this false is rejected only by the corner-point test.
        // For example, the box at x 11..20 straddles the top and bottom planes, but every frustum
        // point has x at most 10.
        bool behindOnePlane; // whether the plane test alone rejects it
    };
    Case const cases[] = {
        { "inside", { -0.5f, -0.5f, -5 }, { 0.5f, 0.5f, -4 }, true, false },
        { "behind the camera", { -1, -1, 1 }, { 1, 1, 2 }, false, true },
        { "beside, straddling several planes", { 11, -100, -100 }, { 20, 100, 100 }, false, false },
        { "beyond the far top right corner", { 10.5f, 10.5f, -20 }, { 30, 30, -9.9f }, false, false },
        { "enclosing the whole frustum", { -50, -50, -50 }, { 50, 50, 50 }, true, false },
        { "point inside", { 0, 0, -5 }, { 0, 0, -5 }, true, false },
        { "point behind", { 0, 0, 5 }, { 0, 0, 5 }, false, true },
        { "beyond the far plane", { -1, -1, -30 }, { 1, 1, -20 }, false, true },
        { "left of the frustum", { -9, -1, -5 }, { -6, 1, -4 }, false, true },
        { "NaN corners", { nan, nan, nan }, { nan, nan, nan }, true, false },
    };
    Frustum const f = rightAngleFrustum();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.IsBoxVisible(c.min, c.max), c.visible);
        bool behind = false;
        for (glm::vec4 const& plane : f.planes)
            behind = behind || allCornersBehind(plane, c.min, c.max);
        EXPECT_EQ(behind, c.behindOnePlane);
    }
}

// The corner points sit at plus or minus 100, outside every box here, so only the cube planes can
// reject a box.
TEST(FrustumTest, PlaneTestAlone)
{
    // The cube -1..1 as planes; corner points too far out to reject anything.
    expectVisibility(handMade(true, 100.0f), {
        { "beyond x = 1", { 2, -0.5f, -0.5f }, { 3, 0.5f, 0.5f }, false },
        { "touching x = 1, value 0 is not behind", { 1, -0.5f, -0.5f }, { 3, 0.5f, 0.5f }, true },
        { "below y = -1", { -0.5f, -3, -0.5f }, { 0.5f, -1.5f, 0.5f }, false },
        { "point on a plane", { 0, 0, -1 }, { 0, 0, -1 }, true },
        { "point beyond a plane", { 0, 0, -1.5f }, { 0, 0, -1.5f }, false },
        { "NaN value is not behind", { 2, nan, -0.5f }, { 3, nan, 0.5f }, true },
    });
}

// Every box spans -5..5 on its two other axes, so only the named axis can separate the eight
// points from it.
TEST(FrustumTest, CornerTestAlone)
{
    // Planes that never reject; corner points at the corners of the cube -1..1.
    expectVisibility(handMade(false, 1.0f), {
        { "all points left of the box", { 2, -5, -5 }, { 3, 5, 5 }, false },
        { "all points right of the box", { -3, -5, -5 }, { -2, 5, 5 }, false },
        { "all points above the box", { -5, -3, -5 }, { 5, -2, 5 }, false },
        { "all points below the box", { -5, 2, -5 }, { 5, 3, 5 }, false },
        { "all points in front of the box", { -5, -5, -3 }, { 5, 5, -2 }, false },
        { "all points behind the box", { -5, -5, 2 }, { 5, 5, 3 }, false },
        { "points on the face min.x are not beyond it", { 1, -5, -5 }, { 3, 5, 5 }, true },
        { "points on the face max.z are not beyond it", { -5, -5, -3 }, { 5, 5, -1 }, true },
        { "box through the points", { -0.5f, -0.5f, -0.5f }, { 0.5f, 0.5f, 0.5f }, true },
    });
}

// The editor's projection with the 3D camera at its start place: the far corners
// lie about 4096 units ahead. In single precision, with world coordinates near
// 20000, the unnormalised planes place them some tens of units off; culling only
// needs them roughly right.
TEST(FrustumTest, EditorFrustumAtStartCamera)
{
    Camera3D cam(glm::vec3(9844, 128, 20452), glm::vec3(0, 1, 0), -90.0f, 0.0f);
    // glm::perspective takes the angle in radians, so tanHalf below is tan(22.5). The aspect of 2
    // makes the far half-width twice the half-height, about 4571 against 2285.
    glm::mat4 const projection = glm::perspective(45.0f, 2.0f, 0.1f, 4096.0f);
    Frustum f;
    f.set(projection * cam.GetViewMatrix());

    float const tanHalf = 0.5578517f;
    float const farHalfHeight = 4096.0f * tanHalf;
    // Allows for the tens of units by which single-precision planes shift the far corners at these
    // coordinates.
    float const eps = 64.0f;
    for (int i = 4; i < 8; ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        // Points 6 and 7 have bit 1 set and points 1, 3, 5 and 7 have bit 0 set. These pick the
        // sign of x and y, as in the right-angle test.
        bool const right = i >= 6;
        bool const top = i & 1;
        EXPECT_NEAR(f.points[i].x, 9844 + (right ? 2 : -2) * farHalfHeight, eps);
        EXPECT_NEAR(f.points[i].y, 128 + (top ? 1 : -1) * farHalfHeight, eps);
        EXPECT_NEAR(f.points[i].z, 20452 - 4096.0f, eps);
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        EXPECT_NEAR(f.points[i].z, 20452 - 0.1f, 1.0f);
    }
    // A sector box ahead is drawn, the one behind is not.
    EXPECT_TRUE(f.IsBoxVisible(glm::vec3(9600, 0, 19584), glm::vec3(10368, 1024, 20352)));
    // This box starts at z 20736, wholly behind the camera at z 20452. The box above ends at z
    // 20352, 100 units ahead of it.
    EXPECT_FALSE(f.IsBoxVisible(glm::vec3(9600, 0, 20736), glm::vec3(10368, 1024, 21504)));
}

} // namespace
