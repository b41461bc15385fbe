/*
 * Runs the editor as a separate process on an X server started for the test, and checks it only
 * from outside. The first test waits for a window with the editor's title and checks its size. It
 * then lets the frame loop run for half a second, sends a close request and expects a zero exit
 * with nothing on standard error. The second test starts the editor with an empty display and
 * expects an orderly non-zero exit whose message names the failed GLFW initialisation.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/EditorProcess.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/X11Window.h"
#include "tests/support/XvfbServer.h"

namespace {

using testsupport::EditorProcess;
using testsupport::TempDir;
using testsupport::TempWorkDir;
using testsupport::X11Session;
using testsupport::XvfbServer;

TEST(EditorShellTest, OpensItsWindowRunsAndClosesCleanlyOnRequest)
{
    // A server of its own: no other test's window can answer to the title.
    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.running());
    X11Session x11(xvfb.display());
    ASSERT_TRUE(x11.connected());

    TempWorkDir dir;
    dir.copyShaders();
    EditorProcess editor(dir.path(), xvfb.display());
    ASSERT_TRUE(editor.started()) << "the editor could not be started";
    Window window = x11.waitForWindow("OpenGL Project", 30);
    ASSERT_NE(window, 0u) << editor.standardError();

    int width = 0, height = 0;
    ASSERT_TRUE(x11.windowSize(window, width, height));
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 800);

    // The frame loop keeps going: the process stays alive until asked to close.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(editor.running());

    x11.sendCloseRequest(window);
    int status = -1;
    ASSERT_TRUE(editor.waitForExit(30, status)) << "no shutdown after the close request";
    EXPECT_EQ(status, 0) << editor.standardError();
    EXPECT_EQ(editor.standardError(), "");
}

TEST(EditorShellTest, WithoutDisplayExitsNonZeroWithMessage)
{
    TempDir dir;
    EditorProcess editor(dir.path(), "");
    ASSERT_TRUE(editor.started()) << "the editor could not be started";
    int status = 0;
    ASSERT_TRUE(editor.waitForExit(30, status));
    EXPECT_NE(status, 0);
    // A status of 128 or more is taken as an end by a signal, so the editor must return its own
    // failure code.
    EXPECT_LT(status, 128) << "ended by a signal instead of an orderly exit";
    EXPECT_NE(editor.standardError().find("glfwInit failed"), std::string::npos) << editor.standardError();
}

} // namespace
