#include <gtest/gtest.h>

#include <GL/glew.h>

#include <chrono>
#include <vector>

#include "app/Cameras.h"
#include "app/Frame.h"
#include "app/Modes.h"
#include "render/Camera2d.h"
#include "render/OverlayText.h"
#include "render/imageModel.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/GlContext.h"
#include "world/World.h"

namespace {

// The test's clock: its readings in turn. After the last it asks the window to
// close, so a frame loop runs exactly one frame per reading.
std::vector<double> readings;
size_t taken = 0;
GLFWwindow* closeAfterLast = nullptr;
// Called at every reading, before the frame that takes it runs.
void (*onReading)() = nullptr;

double testClock()
{
    double const now = readings.at(taken++);
    if (onReading)
        onReading();
    if (taken == readings.size() && closeAfterLast)
        glfwSetWindowShouldClose(closeAfterLast, GLFW_TRUE);
    return now;
}

void useClock(std::vector<double> const& clock)
{
    readings = clock;
    taken = 0;
}

// Steps and clock readings below are exact in float.
TEST(FrameTimerTest, FirstStepIsZeroThenEachIsTheTimeSinceTheFrameBefore)
{
    struct Case {
        char const* name;
        std::vector<double> clock;
        std::vector<float> steps;
    };
    Case const cases[] = {
        { "the first frame, whenever it comes", { 7.5 }, { 0.0f } },
        { "a quarter of a second", { 1.0, 1.25 }, { 0.0f, 0.25f } },
        { "frames of a sixty-fourth", { 10.0, 10.015625, 10.03125, 10.046875 },
            { 0.0f, 0.015625f, 0.015625f, 0.015625f } },
        { "uneven gaps", { 2.0, 2.5, 2.625, 4.0, 4.0625 }, { 0.0f, 0.5f, 0.125f, 1.375f, 0.0625f } },
        { "a clock that repeats a time", { 3.0, 3.0, 3.5, 3.5 }, { 0.0f, 0.0f, 0.5f, 0.0f } },
        { "a long stall, then short frames", { 0.5, 30.5, 30.75 }, { 0.0f, 30.0f, 0.25f } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        useClock(c.clock);
        FrameTimer timer;
        timer.clock = testClock;
        std::vector<float> steps;
        for (size_t i = 0; i < c.clock.size(); ++i)
            steps.push_back(frameTimeStep(timer));
        EXPECT_EQ(steps, c.steps);
    }
}

// An editor left open for long still steps as far as the clock moved: 90 frames a
// second read steps of 1/90 s within 1 % after an hour, a day and a week of running
// (readings taken as floats would be 62 ms apart after a week, every step 0 or 62 ms).
TEST(FrameTimerTest, StepsStayTrueAfterALongRun)
{
    double const frame = 1.0 / 90.0;
    struct Case {
        char const* name;
        double clockAtStart;
    };
    Case const cases[] = {
        { "after 10 seconds", 10.0 },
        { "after an hour", 3600.0 },
        { "after a day", 86400.0 },
        { "after a week", 604800.0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> clock;
        for (int k = 0; k < 10; ++k)
            clock.push_back(c.clockAtStart + k * frame);
        useClock(clock);
        FrameTimer timer;
        timer.clock = testClock;
        EXPECT_EQ(frameTimeStep(timer), 0.0f);
        for (size_t k = 1; k < clock.size(); ++k)
            EXPECT_NEAR(frameTimeStep(timer), frame, frame * 0.01) << "step " << k;
    }
}

// The editor's timer, made without a clock, counts GLFW's seconds: set to 10 and
// then to 10.25, it steps by a quarter of a second, give or take the little real
// time that passes around the two readings.
TEST(FrameTimerTest, WithoutAClockOfItsOwnCountsTheWindowSystemsSeconds)
{
    testsupport::sharedGlContext();
    FrameTimer timer;
    auto const before = std::chrono::steady_clock::now();
    glfwSetTime(10.0);
    float const first = frameTimeStep(timer);
    glfwSetTime(10.25);
    float const second = frameTimeStep(timer);
    double const passed = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    // Only the difference rounds to a float.
    double const rounding = 1e-7;
    EXPECT_EQ(first, 0.0f);
    EXPECT_NEAR(second, 0.25, passed + rounding);
}

// A map with no sectors, drawn on the shared context; the right arrow is held.
class FrameLoopTest : public apptest::LevelFixture {
protected:
    FrameLoopTest()
    {
        editor.window = testsupport::sharedGlContext();
        editor.world = new World;
        editor.mapCamera = CreateMapCamera();
        editor.tileQuad = new ImageModel;
        editor.getKey = [](GLFWwindow*, int key) { return key == GLFW_KEY_RIGHT ? GLFW_PRESS : GLFW_RELEASE; };
        running = &editor;
        onReading = [] { panned.push_back(running->mapCamera->getPosition().x); };
    }
    void SetUp() override { ASSERT_TRUE(gltInit()); }
    ~FrameLoopTest() override
    {
        gltTerminate();
        delete editor.tileQuad;
        delete editor.mapCamera;
        delete editor.world;
        glfwSetWindowShouldClose(editor.window, GLFW_FALSE);
        closeAfterLast = nullptr;
        onReading = nullptr;
        running = nullptr;
    }

    // Map x as each frame begins, then after the last.
    static std::vector<float> panned;
    static EditorState* running;
    EditorState editor;
};

std::vector<float> FrameLoopTest::panned;
EditorState* FrameLoopTest::running = nullptr;

// The loop hands every frame its own step: the view pans 256 map units a second
// of the clock, from the frame before, and not at all in the first frame.
TEST_F(FrameLoopTest, EachFrameRunsWithItsOwnStepUntilCloseIsRequested)
{
    struct Case {
        char const* name;
        std::vector<double> clock;
        std::vector<float> panned;
    };
    Case const cases[] = {
        { "one frame", { 5.0 }, { 0.0f, 0.0f } },
        { "uneven frames", { 2.0, 2.25, 2.75, 3.0 }, { 0.0f, 0.0f, 64.0f, 192.0f, 256.0f } },
    };
    closeAfterLast = editor.window;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        useClock(c.clock);
        panned.clear();
        editor.mapCamera->setPosition(glm::vec2(0.0f, 5888.0f));
        glfwSetWindowShouldClose(editor.window, GLFW_FALSE);
        FrameTimer timer;
        timer.clock = testClock;
        RunFrames(editor, timer);
        panned.push_back(editor.mapCamera->getPosition().x);
        EXPECT_EQ(panned, c.panned);
        EXPECT_EQ(editor.mapCamera->getPosition().y, 5888.0f);
    }
}

} // namespace
