// Runs the built editor on a virtual X server in the current folder (which holds
// "shaders/" and a level in "data/") and drives a short demonstration: the map
// streams in, a click on a tile enters the edit mode, the camera tips down, the
// brush widens, a stroke raises the terrain, Enter saves it, Right Shift returns to the map and the
// window is closed. Screenshots of both modes go into a folder.
//
//   editor_demo SCREENSHOT_FOLDER
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/EditorSession.h"
#include "tests/support/XvfbServer.h"

namespace {

using testsupport::EditorSession;
using testsupport::Capture;

// X keycodes and xdotool buttons.
int const keyReturn = 36;
int const keyRightArrow = 114;
int const keyRightShift = 62;
int const buttonLeft = 1;
// The middle of the map tile of sector (0, 2, 0, 6) under the map camera's start view.
int const tileX = 928;
int const tileY = 528;

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool lit(Capture const& s)
{
    return s.width * s.height - s.count(0, 0, s.width, s.height, { 0, 0, 0 }) > s.width * s.height / 10;
}

// Waits until two captures a little apart are the same picture.
bool waitForStillPicture(EditorSession const& session, double seconds, Capture& last)
{
    Capture previous;
    return session.waitFor(
        [&](Capture const& s) {
            bool const still = lit(s) && s.rgb == previous.rgb;
            previous = s;
            return still;
        },
        seconds, &last);
}

bool save(Capture const& screen, std::string const& path)
{
    if (!screen.save(path)) {
        std::fprintf(stderr, "editor_demo: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("  %s\n", path.c_str());
    return true;
}

int fail(char const* what, EditorSession* session = nullptr)
{
    std::fprintf(stderr, "editor_demo: %s\n", what);
    if (session)
        std::fprintf(stderr, "%s", session->process.standardError().c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return fail("usage: editor_demo SCREENSHOT_FOLDER");
    std::string const folder = argv[1];
    std::filesystem::create_directories(folder);

    testsupport::XvfbServer xvfb;
    if (!xvfb.running())
        return fail("cannot start a virtual X server (Xvfb)");
    EditorSession session(std::filesystem::current_path().string(), xvfb.display());
    if (!session.ready())
        return fail("the editor's window did not appear", &session);

    std::printf("Map mode: waiting for the tiles to stream in...\n");
    Capture screen;
    if (!waitForStillPicture(session, 60, screen))
        return fail("the map did not settle", &session);
    std::string const mapShot = folder + "/map-mode.png";
    std::string const editShot = folder + "/edit-mode.png";
    bool saved = save(screen, mapShot);

    std::printf("Click on a tile: edit mode.\n");
    session.input.mouseMove(tileX, tileY);
    session.input.mouseDown(buttonLeft);
    Capture const map = screen;
    bool const entered = session.waitFor([&](Capture const& s) { return s.rgb != map.rgb; }, 20, &screen);
    session.input.mouseUp(buttonLeft);
    if (!entered)
        return fail("the click did not enter the edit mode", &session);

    // The captured cursor turns the camera: pull it down to look at the ground.
    session.input.mouseMoveRelative(0, 350);
    bool const ring = session.waitFor([](Capture const& s) { return s.count(0, 100, s.width, s.height, { 0, 0, 255 }) > 50; },
        20, &screen);
    if (!ring)
        return fail("the brush ring did not show", &session);

    std::printf("A wider brush, a stroke, then Enter saves it.\n");
    session.input.holdKey(keyRightArrow, 0.6);
    session.input.mouseDown(buttonLeft);
    pause(0.6);
    session.input.mouseUp(buttonLeft);
    session.input.holdKey(keyReturn, 0.3);
    // The ring keeps the heights it was built with; a radius key lays it on the new ground.
    session.input.holdKey(keyRightArrow, 0.1);
    waitForStillPicture(session, 10, screen);
    saved = save(screen, editShot) && saved;

    std::printf("Right Shift: back to the map; closing.\n");
    session.input.holdKey(keyRightShift, 0.3);
    pause(0.5);
    int status = -1;
    if (!session.close(30, status) || status != 0)
        return fail("the editor did not close cleanly", &session);
    if (!saved)
        return 1;
    std::printf("Screenshots:\n  %s\n  %s\n", mapShot.c_str(), editShot.c_str());
    return 0;
}
