/*
 * Runs xdotool as a child process for each input command and reports whether it succeeded. Each
 * public method builds an xdotool argument list and hands it to run, which starts the child with
 * an environment naming the chosen X server, waits up to secondsPerCommand, and treats only exit
 * status 0 as success. holdKeys is keysDown, a sleep, then keysUp. The window id is passed only by
 * focus and mouseMove. The key and button commands name no window, so they reach whatever has
 * focus, which focus() sets.
 */
#include "tests/support/XdoInput.h"

#include <chrono>
#include <thread>
#include <utility>

#include "tests/support/ChildProcess.h"

namespace testsupport {

namespace {

// An empty display keeps the process's own environment. Otherwise the environment is fetched with
// DISPLAY named in the call, and one entry is appended, so ":3" gives DISPLAY=:3.
std::vector<std::string> environmentFor(std::string const& display)
{
    if (display.empty())
        return currentEnvironment();
    std::vector<std::string> environment = currentEnvironment({ "DISPLAY" });
    environment.push_back("DISPLAY=" + display);
    return environment;
}

} // namespace

// The environment is built once here and reused by every command this object runs.
XdoInput::XdoInput(Window window, std::string const& display, double secondsPerCommand)
    : window(window)
    , environment(environmentFor(display))
    , secondsPerCommand(secondsPerCommand)
{
}

// Arguments come by value so that they can be moved into the command before "xdotool" is put in
// front.
bool XdoInput::run(std::vector<std::string> arguments) const
{
    ChildCommand xdotool;
    xdotool.arguments = std::move(arguments);
    xdotool.arguments.insert(xdotool.arguments.begin(), "xdotool");
    xdotool.environment = environment;
    pid_t const pid = startChild(xdotool);
    // A child that could not be started counts as a failed command.
    if (pid < 0)
        return false;
    int status = -1;
    // A true result means the child ended within secondsPerCommand, and status then holds its exit
    // status.
    if (waitForChild(pid, secondsPerCommand, status))
        return status == 0;
    // A command that hangs, such as a --sync wait that is never met, fails the
    // call instead of holding the test until its time runs out.
    stopChild(pid, SIGKILL);
    return false;
}

bool XdoInput::focus() const
{
    return run({ "windowfocus", "--sync", std::to_string(window) });
}

bool XdoInput::keyDown(int keycode) const
{
    return run({ "keydown", std::to_string(keycode) });
}

bool XdoInput::keyUp(int keycode) const
{
    return run({ "keyup", std::to_string(keycode) });
}

bool XdoInput::holdKey(int keycode, double seconds) const
{
    return holdKeys({ keycode }, seconds);
}

// keysUp runs whatever keysDown returned, so keys that were partly pressed are still released; the
// result is false if either command failed.
bool XdoInput::holdKeys(std::vector<int> const& keycodes, double seconds) const
{
    bool const down = keysDown(keycodes);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return keysUp(keycodes) && down;
}

// No pause between the keys of one command: they change state together.
bool XdoInput::keysDown(std::vector<int> const& keycodes) const
{
    std::vector<std::string> press { "keydown", "--delay", "0" };
    for (int keycode : keycodes)
        press.push_back(std::to_string(keycode));
    return run(press);
}

bool XdoInput::keysUp(std::vector<int> const& keycodes) const
{
    std::vector<std::string> release { "keyup", "--delay", "0" };
    // For keycodes {50, 25} this builds "keyup --delay 0 25 50", the reverse of the press "keydown
    // --delay 0 50 25".
    for (auto k = keycodes.rbegin(); k != keycodes.rend(); ++k)
        release.push_back(std::to_string(*k));
    return run(release);
}

bool XdoInput::mouseMove(int x, int y) const
{
    // With --window, x and y are taken relative to that window rather than to the screen.
    return run({ "mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y) });
}

bool XdoInput::mouseDown(int button) const
{
    return run({ "mousedown", std::to_string(button) });
}

bool XdoInput::mouseUp(int button) const
{
    return run({ "mouseup", std::to_string(button) });
}

bool XdoInput::mouseMoveRelative(int dx, int dy) const
{
    // "--" so that a negative offset is not taken for an option.
    return run({ "mousemove_relative", "--", std::to_string(dx), std::to_string(dy) });
}

} // namespace testsupport
