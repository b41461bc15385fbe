#include "tests/support/XdoInput.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

XdoInput::XdoInput(Window window, std::string const& display)
    : window(window)
    , display(display)
{
}

bool XdoInput::run(std::string const& arguments) const
{
    std::string const target = display.empty() ? "" : "DISPLAY=" + display + " ";
    std::string const command = target + "xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool XdoInput::focus() const
{
    return run("windowfocus --sync " + std::to_string(window));
}

bool XdoInput::keyDown(int keycode) const
{
    return run("keydown " + std::to_string(keycode));
}

bool XdoInput::keyUp(int keycode) const
{
    return run("keyup " + std::to_string(keycode));
}

bool XdoInput::holdKey(int keycode, double seconds) const
{
    bool const down = keyDown(keycode);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return keyUp(keycode) && down;
}

bool XdoInput::mouseMove(int x, int y) const
{
    return run("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " "
        + std::to_string(y));
}

bool XdoInput::mouseDown(int button) const
{
    return run("mousedown " + std::to_string(button));
}

bool XdoInput::mouseUp(int button) const
{
    return run("mouseup " + std::to_string(button));
}

bool XdoInput::mouseMoveRelative(int dx, int dy) const
{
    // "--" so that a negative offset is not taken for an option.
    return run("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
}

} // namespace testsupport
