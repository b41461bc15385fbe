#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace testsupport {

// A connection to an X server (DISPLAY's, or a named one), for finding, capturing and
// closing the editor's window as a window manager would.
class X11Session {
public:
    X11Session();
    // Connects to the named display (":N") instead of DISPLAY.
    explicit X11Session(std::string const& displayName);
    ~X11Session();
    X11Session(X11Session const&) = delete;
    X11Session& operator=(X11Session const&) = delete;

    bool connected() const { return display != nullptr; }
    // The first window named exactly `title`, waiting up to `seconds`; 0 if none appears.
    Window waitForWindow(std::string const& title, double seconds) const;
    bool windowSize(Window window, int& width, int& height) const;
    // Whether the window is mapped (viewable) on the screen.
    bool isViewable(Window window) const;
    // Sends the WM_DELETE_WINDOW client message that a window manager sends on close.
    void sendCloseRequest(Window window) const;
    // The window's pixels as RGB, rows from the top; empty on failure.
    std::vector<unsigned char> capture(Window window, int& width, int& height) const;

private:
    Window findByName(Window root, std::string const& title) const;
    Display* display;
};

// Writes RGB pixels (rows from the top) as a PNG file.
bool writePng(std::string const& path, std::vector<unsigned char> const& rgb, int width, int height);

} // namespace testsupport
