#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/EditorProcess.h"
#include "tests/support/X11Window.h"
#include "tests/support/XdoInput.h"

namespace testsupport {

// One capture of the editor's window: RGB, rows from the top.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool empty() const { return rgb.empty(); }
    std::array<unsigned char, 3> at(int x, int y) const;
    // Pixels of the rectangle [x0, x1) x [y0, y1) within `tolerance` of `colour` in
    // every channel.
    int count(int x0, int y0, int x1, int y1, std::array<unsigned char, 3> colour, int tolerance = 0) const;
    bool save(std::string const& pngPath) const;
};

// The built editor, running in `workDir` on the X server `display` as a user would
// meet it: its window found, focused, and driven with real input.
class EditorSession {
public:
    EditorSession(std::string const& workDir, std::string const& display, double seconds = 30.0);

    // The window appeared and took the focus; at once false for an editor that
    // could not be started.
    bool ready() const { return window != 0 && focused; }
    Capture capture() const;
    // Captures until `done` holds for a capture or `seconds` pass; `last` gets the
    // last capture taken.
    bool waitFor(std::function<bool(Capture const&)> const& done, double seconds, Capture* last = nullptr) const;
    // Asks the window to close, as its close button does, and waits for the exit.
    bool close(double seconds, int& status);

    X11Session x11;
    EditorProcess process;
    Window window;
    XdoInput input;

private:
    bool focused;
};

} // namespace testsupport
