/*
 * Drives a test X display. X11Session opens a connection, finds a window by title in a depth-first
 * walk from the root, waits for it to become viewable, asks it to close and grabs its pixels as
 * RGB. writePng saves such a capture through libpng. display is null when the connection fails;
 * only waitForWindow checks for that.
 */
#include "tests/support/X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace testsupport {

X11Session::X11Session()
    : display(XOpenDisplay(nullptr))
{
}

// XOpenDisplay returns null for a display that cannot be opened, which the destructor then skips.
X11Session::X11Session(std::string const& displayName)
    : display(XOpenDisplay(displayName.c_str()))
{
}

X11Session::~X11Session()
{
    if (display)
        XCloseDisplay(display);
}

Window X11Session::findByName(Window window, std::string const& title) const
{
    char* name = nullptr;
    // The name Xlib allocates is freed before the result is used.
    if (XFetchName(display, window, &name) && name) {
        bool const match = title == name;
        XFree(name);
        if (match)
            return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window whose tree cannot be queried ends that branch with 0.
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    // The search stops at the first match, so with duplicate titles the first one found in tree
    // order wins.
    for (unsigned int i = 0; i < count && !found; ++i)
        found = findByName(children[i], title);
    if (children)
        XFree(children);
    return found;
}

Window X11Session::waitForWindow(std::string const& title, double seconds) const
{
    if (!display)
        return 0;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        Window found = findByName(DefaultRootWindow(display), title);
        // A match that is not mapped yet keeps the loop polling every 50 ms; 0 is returned once
        // the deadline passes.
        if (found && isViewable(found))
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

bool X11Session::windowSize(Window window, int& width, int& height) const
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool X11Session::isViewable(Window window) const
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

void X11Session::sendCloseRequest(Window window) const
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // A WM_DELETE_WINDOW message under WM_PROTOCOLS asks the client to close the window itself
    // rather than destroying it, and the flush sends it now.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

std::vector<unsigned char> X11Session::capture(Window window, int& width, int& height) const
{
    std::vector<unsigned char> rgb;
    if (!windowSize(window, width, height))
        return rgb;
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return rgb;
    rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // The shifts take red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7 of
            // the pixel.
            out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
            out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
            out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
        }
    XDestroyImage(image);
    return rgb;
}

bool writePng(std::string const& path, std::vector<unsigned char> const& rgb, int width, int height)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // On a libpng error, control jumps back to this setjmp with a nonzero result, so ok becomes
    // false and the rest of the writing is skipped.
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3]));
        png_write_end(png, nullptr);
    }
    // This frees whatever was created, even when setup failed, and the file is closed on every
    // path after it opened.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
}

} // namespace testsupport
