/*
 * Checks Camera3D's orientation vectors, keyboard movement, mouse look, SetPosition and view
 * matrix. The constructor takes a position, world up, and yaw and pitch in degrees, derives front,
 * right and up from the angles, and sets moved. ProcessKeyboard, ProcessMouseMovement and
 * SetPosition each set moved again, so the tests clear it first. Orientation is often compared
 * exactly against a freshly built camera at the same angles.
 */
#include "render/Camera3d2.h"

#include <gtest/gtest.h>

namespace {

glm::vec3 const worldUp(0.0f, 1.0f, 0.0f);
float const tolerance = 1e-6f;

// Component-wise tolerance check, with a default of 1e-6 that suits unit-length vectors.
void expectNear(glm::vec3 const& actual, glm::vec3 const& expected, float eps = tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Exact float equality per component.
void expectEqual(glm::vec3 const& actual, glm::vec3 const& expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

TEST(Camera3DTest, StartVectorsAndFlag)
{
    Camera3D const cam(glm::vec3(9844, 128, 20452), worldUp, -90.0f, 0.0f);
    expectEqual(cam.position, glm::vec3(9844, 128, 20452));
    expectEqual(cam.worldUp, worldUp);
    EXPECT_EQ(cam.yaw, -90.0f);
    EXPECT_EQ(cam.pitch, 0.0f);
    // Speed 5 and sensitivity 0.1 are the values the keyboard and mouse expectations are computed
    // from.
    EXPECT_EQ(cam.movementSpeed, 5.0f);
    EXPECT_EQ(cam.mouseSensitivity, 0.1f);
    EXPECT_TRUE(cam.moved);
    // cos of the single-precision -pi/2 is not quite 0.
    EXPECT_NEAR(cam.front.x, -4.37e-8f, 1e-9f);
    EXPECT_NE(cam.front.x, 0.0f);
    EXPECT_EQ(cam.front.y, 0.0f);
    EXPECT_EQ(cam.front.z, -1.0f);
    expectNear(cam.right, glm::vec3(1, 0, 0));
    expectNear(cam.up, glm::vec3(0, 1, 0));
}

TEST(Camera3DTest, FrontComponentsRoundedOnceFromDouble)
{
    struct Case {
        float yaw;
        float pitch;
    };
    Case const cases[] = { { -90.0f, 0.0f }, { 30.0f, 20.0f }, { 123.4f, -71.3f }, { -1000.7f, 89.0f } };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        Camera3D const cam(glm::vec3(0), worldUp, c.yaw, c.pitch);
        // front's components are cos(yaw)cos(pitch), sin(pitch) and sin(yaw)cos(pitch). Each is
        // evaluated in double from the float radians and rounded to float once before normalising,
        // and the camera must match this exactly.
        double const y = glm::radians(c.yaw);
        double const p = glm::radians(c.pitch);
        glm::vec3 const expected = glm::normalize(glm::vec3(static_cast<float>(std::cos(y) * std::cos(p)),
            static_cast<float>(std::sin(p)), static_cast<float>(std::sin(y) * std::cos(p))));
        expectEqual(cam.front, expected);
        // right and up form an orthonormal frame with front, with up leaning toward world up.
        EXPECT_NEAR(glm::dot(cam.right, cam.front), 0.0f, tolerance);
        EXPECT_NEAR(glm::dot(cam.up, cam.front), 0.0f, tolerance);
        EXPECT_NEAR(glm::length(cam.right), 1.0f, tolerance);
        EXPECT_NEAR(glm::length(cam.up), 1.0f, tolerance);
        EXPECT_GT(cam.up.y, 0.0f);
    }
}

TEST(Camera3DTest, KeyboardMovesAlongItsVectors)
{
    struct Case {
        char const* name;
        float pitch;
        int direction;
        float deltaTime;
        glm::vec3 (*expectedMove)(Camera3D const&);
    };
    // Distance is movementSpeed times deltaTime, 5 * 0.5 = 2.5. Directions 0 to 3 move along front
    // and right, so forward follows the pitch. Directions 4 and 5 move straight along +y and -y
    // whatever the pitch. Direction 6 moves nothing but still sets moved.
    Case const cases[] = {
        { "forward", 0.0f, 0, 0.5f, [](Camera3D const& c) { return c.front * 2.5f; } },
        { "backward", 0.0f, 1, 0.5f, [](Camera3D const& c) { return -c.front * 2.5f; } },
        { "left", 0.0f, 2, 0.5f, [](Camera3D const& c) { return -c.right * 2.5f; } },
        { "right", 0.0f, 3, 0.5f, [](Camera3D const& c) { return c.right * 2.5f; } },
        { "forward looking down follows the pitch", -89.0f, 0, 1.0f,
            [](Camera3D const& c) { return c.front * 5.0f; } },
        { "up looking down stays vertical", -89.0f, 4, 2.0f,
            [](Camera3D const&) { return glm::vec3(0, 10, 0); } },
        { "down looking down stays vertical", -89.0f, 5, 2.0f,
            [](Camera3D const&) { return glm::vec3(0, -10, 0); } },
        { "unknown direction moves nothing", 0.0f, 6, 1.0f,
            [](Camera3D const&) { return glm::vec3(0); } },
    };
    glm::vec3 const start(100, 50, -20);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Camera3D cam(start, worldUp, -90.0f, c.pitch);
        // A copy taken before the move, used to show that keyboard movement leaves front, right
        // and up untouched.
        Camera3D const before = cam;
        cam.moved = false;
        cam.ProcessKeyboard(static_cast<CameraMovement>(c.direction), c.deltaTime);
        expectNear(cam.position - start, c.expectedMove(cam), 1e-5f);
        EXPECT_TRUE(cam.moved);
        expectEqual(cam.front, before.front);
        expectEqual(cam.right, before.right);
        expectEqual(cam.up, before.up);
    }
    Camera3D down(start, worldUp, -90.0f, -89.0f);
    // Confirms the pitch -89 cases really look almost straight down, so the vertical cases differ
    // from moving along front.
    EXPECT_LT(down.front.y, -0.99f);
}

TEST(Camera3DTest, MouseMovementTurnsAndClampsPitch)
{
    struct Case {
        char const* name;
        float startYaw;
        float startPitch;
        float xoffset;
        float yoffset;
        bool constrain;
        float yaw;
        float pitch;
    };
    // Offsets scale by the sensitivity 0.1, so 10 turns 1 degree and 50 raises pitch by 5. Yaw
    // grows past 360 without wrapping. With constrain set, pitch is held to [-89, 89]; without it,
    // 88 + 2 reaches 90.
    Case const cases[] = {
        { "x offset 10 turns exactly 1 degree", -90.0f, 0.0f, 10.0f, 0.0f, true, -89.0f, 0.0f },
        { "yaw is never wrapped", 355.0f, 0.0f, 100.0f, 0.0f, true, 365.0f, 0.0f },
        { "pitch clamped at 89", -90.0f, 88.0f, 0.0f, 20.0f, true, -90.0f, 89.0f },
        { "pitch clamped at -89", -90.0f, -88.0f, 0.0f, -20.0f, true, -90.0f, -89.0f },
        { "pitch within the limits kept", -90.0f, 0.0f, 0.0f, 50.0f, true, -90.0f, 5.0f },
        { "unconstrained up to 90", -90.0f, 88.0f, 0.0f, 20.0f, false, -90.0f, 90.0f },
        { "unconstrained down to -90", -90.0f, -88.0f, 0.0f, -20.0f, false, -90.0f, -90.0f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Camera3D cam(glm::vec3(0), worldUp, c.startYaw, c.startPitch);
        cam.moved = false;
        cam.ProcessMouseMovement(c.xoffset, c.yoffset, c.constrain);
        EXPECT_EQ(cam.yaw, c.yaw);
        EXPECT_EQ(cam.pitch, c.pitch);
        EXPECT_TRUE(cam.moved);
        // After a constrained turn the vectors must match a camera built directly at the new
        // angles, so the update recomputes them the same way the constructor does.
        if (c.constrain) {
            Camera3D const fresh(glm::vec3(0), worldUp, c.yaw, c.pitch);
            expectEqual(cam.front, fresh.front);
        }
    }
}

TEST(Camera3DTest, SetPositionKeepsOrientation)
{
    Camera3D cam(glm::vec3(1, 2, 3), worldUp, 37.5f, -12.25f);
    Camera3D const before = cam;
    cam.moved = false;
    // SetPosition changes only the position and the moved flag, leaving the angles and vectors as
    // they were.
    cam.SetPosition(glm::vec3(-500, 700.5f, 12));
    expectEqual(cam.position, glm::vec3(-500, 700.5f, 12));
    EXPECT_EQ(cam.yaw, before.yaw);
    EXPECT_EQ(cam.pitch, before.pitch);
    expectEqual(cam.front, before.front);
    expectEqual(cam.right, before.right);
    expectEqual(cam.up, before.up);
    EXPECT_TRUE(cam.moved);
}

TEST(Camera3DTest, ViewMatrixPutsCameraAtOriginLookingDownNegativeZ)
{
    struct Case {
        glm::vec3 position;
        float yaw;
        float pitch;
    };
    Case const cases[] = {
        { { 9844, 128, 20452 }, -90.0f, 0.0f },
        { { -30, 5, 12 }, 45.0f, 30.0f },
        { { 100, 900, -100 }, 200.0f, -89.0f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        Camera3D cam(c.position, worldUp, c.yaw, c.pitch);
        // The view matrix is checked by its effect: the eye maps to the origin, one unit along
        // front to (0, 0, -1), and one unit along up to (0, 1, 0).
        glm::mat4 const view = cam.GetViewMatrix();
        glm::vec4 const eye = view * glm::vec4(c.position, 1.0f);
        glm::vec4 const ahead = view * glm::vec4(c.position + cam.front, 1.0f);
        glm::vec4 const above = view * glm::vec4(c.position + cam.up, 1.0f);
        float const eps = 1e-3f; // world coordinates up to 20452 in single precision
        expectNear(glm::vec3(eye), glm::vec3(0), eps);
        expectNear(glm::vec3(ahead), glm::vec3(0, 0, -1), eps);
        expectNear(glm::vec3(above), glm::vec3(0, 1, 0), eps);
    }
}

} // namespace
