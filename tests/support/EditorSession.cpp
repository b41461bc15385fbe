/*
 * Drives the editor as a user would. Members start in declaration order: the X session, the
 * process, the window it waits for (none when the process did not start), input on that window,
 * and then the focus. Captures are read back as packed RGB and polled by waitFor.
 */
#include "tests/support/EditorSession.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

namespace {

char const* const editorTitle = "OpenGL Project";

} // namespace

std::array<unsigned char, 3> Capture::at(int x, int y) const
{
    // Rows are width * 3 bytes with no padding: in a capture 100 wide, (2, 1) starts at byte 306.
    size_t const i = (static_cast<size_t>(y) * width + x) * 3;
    return { rgb[i], rgb[i + 1], rgb[i + 2] };
}

int Capture::count(int x0, int y0, int x1, int y1, std::array<unsigned char, 3> colour, int tolerance) const
{
    int matches = 0;
    // Corners are clamped to the capture, so a rectangle reaching past it counts only what lies
    // inside.
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
            std::array<unsigned char, 3> const p = at(x, y);
            bool close = true;
            for (int c = 0; c < 3; ++c)
                close = close && std::abs(p[c] - colour[c]) <= tolerance;
            matches += close;
        }
    return matches;
}

bool Capture::save(std::string const& pngPath) const
{
    return !empty() && writePng(pngPath, rgb, width, height);
}

EditorSession::EditorSession(std::string const& workDir, std::string const& display, double seconds)
    : x11(display)
    , process(workDir, display)
    , window(process.started() ? x11.waitForWindow(editorTitle, seconds) : 0)
    , input(window, display)
    , focused(window != 0 && input.focus())
{
}

Capture EditorSession::capture() const
{
    Capture screen;
    screen.rgb = x11.capture(window, screen.width, screen.height);
    return screen;
}

bool EditorSession::waitFor(std::function<bool(Capture const&)> const& done, double seconds, Capture* last) const
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        Capture screen = capture();
        // An empty capture never meets `done`, but it is still handed back in `last`.
        bool const met = !screen.empty() && done(screen);
        if (last)
            *last = std::move(screen);
        if (met)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // At least one capture is taken, even for zero seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool EditorSession::close(double seconds, int& status)
{
    x11.sendCloseRequest(window);
    return process.waitForExit(seconds, status);
}

} // namespace testsupport
