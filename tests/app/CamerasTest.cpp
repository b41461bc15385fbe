#include <gtest/gtest.h>

#include <string>

#include "app/Cameras.h"
#include "render/Camera2d.h"
#include "render/Camera3d2.h"
#include "tests/support/ChildProcess.h"

namespace {

TEST(CamerasTest, TheThreeDCameraStartsAtItsPlaceLookingAlongMinusZ)
{
    ASSERT_NE(_cam, nullptr);
    EXPECT_EQ(_cam->position, glm::vec3(9844.0f, 128.0f, 20452.0f));
    EXPECT_EQ(_cam->worldUp, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(_cam->yaw, -90.0f);
    EXPECT_EQ(_cam->pitch, 0.0f);
    EXPECT_NEAR(_cam->front.z, -1.0f, 1e-6f);
}

// The callback keeps the cursor's last position in statics that no test can put
// back, so the first event of a process is looked at in a new run of the test
// binary (not a fork of this one, which may have had events), through a test that
// only runs when asked for by name. Not a death test: GoogleTest keeps a death
// test's output in a named file in /tmp, which a test run stopped meanwhile leaves.
TEST(CamerasTest, FirstCursorEventOnlyRecordsWhereTheCursorIs)
{
    testsupport::BinaryRun const run
        = testsupport::runOfThisBinary("DISABLED_FirstCursorEvent.OnlyRecordsWhereTheCursorIs", 120);
    EXPECT_EQ(run.status, 0) << run.printed;
    EXPECT_NE(run.printed.find("[  PASSED  ] 1 test."), std::string::npos) << run.printed;
}

TEST(DISABLED_FirstCursorEvent, OnlyRecordsWhereTheCursorIs)
{
    Camera3D const before = *_cam;
    // However far from (400, 300).
    mouse_callback(nullptr, 1500.0, 20.0);
    EXPECT_EQ(_cam->yaw, before.yaw);
    EXPECT_EQ(_cam->pitch, before.pitch);
    *_cam = before;
}

TEST(CamerasTest, CursorCallbackTurnsByTheMovementSinceTheLastEvent)
{
    Camera3D const before = *_cam;
    // The movement counts from this event, whichever came before it in the process.
    mouse_callback(nullptr, 1500.0, 20.0);
    *_cam = before;

    _cam->moved = false;
    mouse_callback(nullptr, 1510.0, 20.0);
    EXPECT_FLOAT_EQ(_cam->yaw, before.yaw + 1.0f);
    EXPECT_TRUE(_cam->moved);

    // Upward on the screen is a smaller y and turns the camera up.
    mouse_callback(nullptr, 1510.0, 0.0);
    EXPECT_FLOAT_EQ(_cam->pitch, before.pitch + 2.0f);

    // Far down the screen the pitch stops at the limit.
    mouse_callback(nullptr, 1510.0, 5000.0);
    EXPECT_EQ(_cam->pitch, -89.0f);

    // The offset is taken in double from the event and the kept float position:
    // 2^24 + 3 is 3 past the kept 2^24, though as a float it would be 4 past.
    mouse_callback(nullptr, 16777217.0, 16777217.0);
    *_cam = before;
    mouse_callback(nullptr, 16777219.0, 16777219.0);
    EXPECT_FLOAT_EQ(_cam->yaw, before.yaw + 0.3f);
    EXPECT_FLOAT_EQ(_cam->pitch, before.pitch - 0.3f);

    *_cam = before;
}

TEST(CamerasTest, PerspectiveTakesItsFieldOfViewInRadians)
{
    glm::mat4 const p = PerspectiveProjection();
    EXPECT_NEAR(p[0][0], 0.8962955f, 1e-6f);
    EXPECT_NEAR(p[1][1], 1.7925910f, 1e-6f);
    EXPECT_NEAR(p[2][2], -1.0000489f, 1e-6f);
    EXPECT_EQ(p[2][3], -1.0f);
    EXPECT_NEAR(p[3][2], -0.2000049f, 1e-6f);
    EXPECT_EQ(p[0][1], 0.0f);
    EXPECT_EQ(p[3][3], 0.0f);
}

TEST(CamerasTest, MapCameraStartsOverTheFirstAreasAtZoomOne)
{
    Camera2D* camera = CreateMapCamera();
    EXPECT_EQ(camera->getPosition(), glm::vec2(0.0f, 5888.0f));
    EXPECT_EQ(camera->getZoom(), 1.0f);
    glm::vec2 const topLeft = camera->screenToWorld(glm::vec2(0.0f, 0.0f));
    EXPECT_NEAR(topLeft.x, -800.0f, 1e-3f);
    EXPECT_NEAR(topLeft.y, 6288.0f, 1e-3f);
    glm::vec2 const bottomRight = camera->screenToWorld(glm::vec2(1600.0f, 800.0f));
    EXPECT_NEAR(bottomRight.x, 800.0f, 1e-3f);
    EXPECT_NEAR(bottomRight.y, 5488.0f, 1e-3f);
    delete camera;
}

} // namespace
