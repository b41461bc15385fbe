/*
 * Checks Camera2D's orthographic projection, view translation, zoom clamping, the two rectangle
 * tests and screenToWorld on a 1600 by 800 screen. The tests write projection, view and zoom
 * directly to stale or corrupt them on purpose, then see which call rebuilds what. Zoom rebuilds
 * the projection, move and setPosition rebuild the view, and setScreenSize rebuilds only the
 * projection.
 */
#include "render/Camera2d.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

float const screenWidth = 1600.0f;
float const screenHeight = 800.0f;

// Exact per-element comparison. glm matrices index column first, so the message reports
// [column][row].
void expectMatrixEq(glm::mat4 const& actual, glm::mat4 const& expected)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(actual[c][r], expected[c][r]) << "[" << c << "][" << r << "]";
}

glm::vec2 clipOf(Camera2D const& cam, glm::vec2 const& m)
{
    // The orthographic w stays 1, so x and y are already clip coordinates.
    return glm::vec2(cam.getViewProjection() * glm::vec4(m, 0.0f, 1.0f));
}

TEST(Camera2DTest, StartsAtOriginWithZoomOne)
{
    Camera2D const cam(screenWidth, screenHeight);
    EXPECT_EQ(cam.screenWidth, screenWidth);
    EXPECT_EQ(cam.screenHeight, screenHeight);
    EXPECT_EQ(cam.getZoom(), 1.0f);
    EXPECT_EQ(cam.getPosition(), glm::vec2(0, 0));
    // At zoom 1 the projection spans half the screen each way from the camera, and the view starts
    // as identity.
    expectMatrixEq(cam.projection, glm::ortho(-800.0f, 800.0f, -400.0f, 400.0f, -1.0f, 1.0f));
    expectMatrixEq(cam.view, glm::mat4(1.0f));
}

TEST(Camera2DTest, ZoomClampsAndRebuildsProjection)
{
    struct Case {
        char const* name;
        float start;
        float delta;
        float expected;
    };
    // Zoom adds the delta and clamps to [0.05, 2]: 1.8 + 0.5 = 2.3 becomes 2, and 0.3 - 0.5 = -0.2
    // becomes 0.05. The projection then spans zoom times half the screen, so a larger zoom shows
    // more of the world.
    Case const cases[] = {
        { "upper bound", 1.8f, 0.5f, 2.0f },
        { "lower bound", 0.3f, -0.5f, 0.05f },
        { "zero delta still rebuilds", 1.5f, 0.0f, 1.5f },
        { "inside the range", 1.0f, -0.25f, 0.75f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Camera2D cam(screenWidth, screenHeight);
        cam.zoom = c.start; // projection now stale on purpose
        cam.Zoom(c.delta);
        EXPECT_EQ(cam.getZoom(), c.expected);
        float const hw = c.expected * (screenWidth / 2);
        float const hh = c.expected * (screenHeight / 2);
        expectMatrixEq(cam.projection, glm::ortho(-hw, hw, -hh, hh, -1.0f, 1.0f));
    }
}

TEST(Camera2DTest, ViewAtZoomTwoCovers3200By1600)
{
    Camera2D cam(screenWidth, screenHeight);
    cam.setPosition(glm::vec2(100, -50));
    cam.Zoom(1.0f);
    ASSERT_EQ(cam.getZoom(), 2.0f);
    // At zoom 2 the half extents are 1600 by 800 around (100, -50), so these corners land on clip
    // -1 and +1.
    glm::vec2 const lowLeft = clipOf(cam, glm::vec2(100 - 1600, -50 - 800));
    glm::vec2 const highRight = clipOf(cam, glm::vec2(100 + 1600, -50 + 800));
    EXPECT_FLOAT_EQ(lowLeft.x, -1.0f);
    EXPECT_FLOAT_EQ(lowLeft.y, -1.0f);
    EXPECT_FLOAT_EQ(highRight.x, 1.0f);
    EXPECT_FLOAT_EQ(highRight.y, 1.0f);
    // The view's right edge is at x = 1700 and a rect's position is its lower-left corner, so a
    // rect at 1699 overlaps by one unit while one at 1700 only touches.
    EXPECT_TRUE(cam.isRectInView(glm::vec2(1699, 0), glm::vec2(256, 256)));
    EXPECT_FALSE(cam.isRectInView(glm::vec2(1700, 0), glm::vec2(256, 256)));
}

TEST(Camera2DTest, MoveAndSetPositionRebuildView)
{
    Camera2D cam(screenWidth, screenHeight);
    cam.setPosition(glm::vec2(0, 5888));
    cam.move(glm::vec2(-12.5f, 3));
    EXPECT_EQ(cam.getPosition(), glm::vec2(-12.5f, 5891));
    // The view is a translation by minus the position, which puts the camera position at the clip
    // origin.
    expectMatrixEq(cam.view, glm::translate(glm::mat4(1.0f), glm::vec3(12.5f, -5891, 0)));
    glm::vec2 const centre = clipOf(cam, cam.getPosition());
    EXPECT_EQ(centre, glm::vec2(0, 0));
}

TEST(Camera2DTest, RectInViewOnlyWhenOverlapping)
{
    struct Case {
        char const* name;
        glm::vec2 pos;
        bool inView;
    };
    // Camera at (0, 0), zoom 1: the view runs from (-800, -400) to (800, 400).
    Case const cases[] = {
        { "touches the right edge", { 800, 0 }, false },
        { "one unit over the right edge", { 799, 0 }, true },
        { "touches the left edge", { -1056, 0 }, false },
        { "one unit over the left edge", { -1055, 0 }, true },
        { "touches the top edge", { 0, 400 }, false },
        { "one unit over the top edge", { 0, 399 }, true },
        { "touches the bottom edge", { 0, -656 }, false },
        { "one unit over the bottom edge", { 0, -655 }, true },
        { "far away", { 5000, 5000 }, false },
        { "in the middle", { -128, -128 }, true },
    };
    // A rectangle counts only when it overlaps by a positive amount. At -1056 its right edge, 256
    // further on, just touches -800 and is out; at -1055 it is in.
    Camera2D const cam(screenWidth, screenHeight);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cam.isRectInView(c.pos, glm::vec2(256, 256)), c.inView);
    }
}

TEST(Camera2DTest, CameraInsideRectIncludesEdges)
{
    struct Case {
        char const* name;
        glm::vec2 pos;
        bool inside;
    };
    // Camera at (10, 20), rectangles of 256 by 256.
    Case const cases[] = {
        { "position on the left edge", { 10, 0 }, true },
        { "position on the right edge", { -246, 0 }, true },
        { "position on the bottom edge", { 0, 20 }, true },
        { "position on the top edge", { 0, -236 }, true },
        { "just right of the rectangle", { -246.5f, 0 }, false },
        { "just below the rectangle", { 0, 20.5f }, false },
    };
    // Unlike isRectInView, the bounds are inclusive. At -246 the right edge, -246 + 256 = 10,
    // meets the camera's x and still counts; at -246.5 it ends at 9.5 and misses.
    Camera2D cam(screenWidth, screenHeight);
    cam.setPosition(glm::vec2(10, 20));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cam.isCameraInsideRect(c.pos, glm::vec2(256, 256)), c.inside);
    }
}

TEST(Camera2DTest, ScreenToWorldFromMapStart)
{
    struct Case {
        glm::vec2 pixel;
        glm::vec2 map;
    };
    // Pixel (0, 0) is the top-left corner. x runs rightwards from position.x - 800 and y runs
    // downwards from position.y + 400, so the screen centre maps back to the position.
    Case const cases[] = {
        { { 0, 0 }, { -800, 6288 } },
        { { 800, 400 }, { 0, 5888 } },
        { { 1600, 800 }, { 800, 5488 } },
    };
    Camera2D cam(screenWidth, screenHeight);
    cam.setPosition(glm::vec2(0, 5888));
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.pixel.x << ", " << c.pixel.y);
        glm::vec2 const m = cam.screenToWorld(c.pixel);
        EXPECT_NEAR(m.x, c.map.x, 1e-3f);
        EXPECT_NEAR(m.y, c.map.y, 1e-3f);
    }

    // Zoom 0.5 halves the span, so the corner sits 400 and 200 from the position.
    cam.Zoom(-0.5f);
    glm::vec2 const zoomed = cam.screenToWorld(glm::vec2(0, 0));
    EXPECT_NEAR(zoomed.x, -400.0f, 1e-3f);
    EXPECT_NEAR(zoomed.y, 6088.0f, 1e-3f);
}

TEST(Camera2DTest, SetScreenSizeRebuildsOnlyProjection)
{
    Camera2D cam(screenWidth, screenHeight);
    cam.setPosition(glm::vec2(10, 20));
    glm::mat4 const viewBefore = cam.view;
    cam.view[3][3] = 7.0f; // a rebuilt view would repair this
    cam.setScreenSize(800.0f, 400.0f);
    EXPECT_EQ(cam.screenWidth, 800.0f);
    EXPECT_EQ(cam.screenHeight, 400.0f);
    expectMatrixEq(cam.projection, glm::ortho(-400.0f, 400.0f, -200.0f, 200.0f, -1.0f, 1.0f));
    // The view keeps the corrupted element, showing that setScreenSize left it alone.
    glm::mat4 expectedView = viewBefore;
    expectedView[3][3] = 7.0f;
    expectMatrixEq(cam.view, expectedView);
}

} // namespace
