#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace testsupport {

// Synthetic keyboard and mouse input through xdotool (the XTEST extension, so the
// events are indistinguishable from a user's), delivered to the focused window.
// Keys are X keycodes (50 Left Shift, 62 Right Shift, 36 Return, 25 W, ...)
// because xdotool's key names press both shift keys at once.
class XdoInput {
public:
    // `display` (":N") names the X server to send to; empty means DISPLAY's. A
    // command still running after `secondsPerCommand` is stopped and fails.
    explicit XdoInput(Window window, std::string const& display = "", double secondsPerCommand = 30.0);

    bool focus() const;
    bool keyDown(int keycode) const;
    bool keyUp(int keycode) const;
    // Holds a key for `seconds` so that per-frame polling sees it.
    bool holdKey(int keycode, double seconds) const;
    // Holds keys together: pressed in the given order by one command, released in
    // the reverse order by another, so only the first is ever held alone.
    bool holdKeys(std::vector<int> const& keycodes, double seconds) const;
    // The two halves of holdKeys, for a hold that lasts until something is seen.
    bool keysDown(std::vector<int> const& keycodes) const;
    bool keysUp(std::vector<int> const& keycodes) const;
    bool mouseMove(int x, int y) const;
    bool mouseDown(int button) const;
    bool mouseUp(int button) const;
    // Moves the pointer by (dx, dy) screen pixels from where it is.
    bool mouseMoveRelative(int dx, int dy) const;

private:
    bool run(std::vector<std::string> arguments) const;
    Window window;
    std::vector<std::string> environment;
    double secondsPerCommand;
};

} // namespace testsupport
