#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/EditorProcess.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/X11Window.h"
#include "tests/support/XdoInput.h"
#include "tests/support/XvfbServer.h"

// What the end-to-end tests start (their X server, the editor, the input
// commands) must not outlive them, however their process ends.
namespace {

using testsupport::TempDir;
using testsupport::TempWorkDir;

int const keyW = 25;
double const hangSeconds = 20;

// A process as it was when first seen: a pid alone could be taken by a new
// process once the first has gone.
struct ProcessIdentity {
    std::string name;
    pid_t pid = -1;
    std::string startTime;
};

// The state letter and start time of a process, from /proc; nothing once it has
// gone and been reaped.
std::optional<std::pair<char, std::string>> processStat(pid_t pid)
{
    std::string const stat = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t const nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    // After the name: the state (field 3), ..., the start time (field 22).
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::vector<std::string> values;
    for (std::string value; fields >> value;)
        values.push_back(value);
    int const startTimeField = 22 - 3;
    if (static_cast<int>(values.size()) <= startTimeField)
        return std::nullopt;
    return std::make_pair(values[0][0], values[startTimeField]);
}

ProcessIdentity identify(std::string const& name, pid_t pid)
{
    std::optional<std::pair<char, std::string>> const stat = processStat(pid);
    return { name, pid, stat ? stat->second : "" };
}

// Still running: not gone, not a zombie waiting to be reaped, not another
// process under the same pid.
bool alive(ProcessIdentity const& process)
{
    std::optional<std::pair<char, std::string>> const stat = processStat(process.pid);
    return stat && stat->first != 'Z' && stat->first != 'X' && stat->second == process.startTime;
}

bool endsBy(ProcessIdentity const& process, std::chrono::steady_clock::time_point deadline)
{
    while (alive(process)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// An "xdotool" that writes its pid into `pidPath` and then hangs, in `dir`.
void writeHangingXdotool(std::string const& dir, std::string const& pidPath)
{
    std::string const path = dir + "/xdotool";
    testsupport::writeFile(path,
        "#!/bin/sh\necho $$ > " + pidPath + "\nexec sleep " + std::to_string(static_cast<int>(hangSeconds)) + "\n");
    chmod(path.c_str(), 0755);
}

void putFirstOnPath(std::string const& dir)
{
    char const* const path = std::getenv("PATH");
    setenv("PATH", (dir + ":" + (path ? path : "")).c_str(), 1);
}

// The pid an "xdotool" from writeHangingXdotool wrote, waiting up to `seconds`.
pid_t hangingXdotoolPid(std::string const& pidPath, double seconds)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::string const text = testsupport::readFile(pidPath);
        if (!text.empty() && text.back() == '\n')
            return std::atoi(text.c_str());
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The PATH of this process, put back when the object goes.
class SavedPath {
public:
    SavedPath()
        : path(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
    }
    ~SavedPath() { setenv("PATH", path.c_str(), 1); }

private:
    std::string path;
};

TEST(StartedProcessesTest, HangingInputCommandFailsAtItsTimeLimitAndEnds)
{
    TempDir dir;
    std::string const pidPath = dir.path() + "/xdotool.pid";
    writeHangingXdotool(dir.path(), pidPath);
    SavedPath const savedPath;
    putFirstOnPath(dir.path());

    double const limit = 1;
    testsupport::XdoInput const input(0, "", limit);
    auto const start = std::chrono::steady_clock::now();
    bool const pressed = input.keyDown(keyW);
    double const took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(pressed);
    EXPECT_LT(took, hangSeconds / 2) << "the command ran past its limit of " << limit << " s";
    pid_t const pid = hangingXdotoolPid(pidPath, 0);
    ASSERT_GT(pid, 0) << "the command never started";
    bool const running = alive(identify("xdotool", pid));
    EXPECT_FALSE(running) << "the command still runs after its limit";
    if (running)
        kill(pid, SIGKILL);
}

// Stands in for a test process that dies without unwinding: starts the X server
// and the editor as the end-to-end tests do, reports them on `report` once the
// editor's window shows, and is killed while an input command hangs.
void runStandIn(int report, std::string const& workDir, std::string const& fakeXdotoolDir)
{
    testsupport::XvfbServer xvfb;
    if (!xvfb.running())
        return;
    testsupport::EditorProcess editor(workDir, xvfb.display());
    testsupport::X11Session x11(xvfb.display());
    Window const window = x11.waitForWindow("OpenGL Project", 60);
    if (window == 0)
        return;
    std::string const line = std::to_string(xvfb.processId()) + " " + std::to_string(editor.processId()) + "\n";
    if (write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return;
    putFirstOnPath(fakeXdotoolDir);
    testsupport::XdoInput(window, xvfb.display()).keyDown(keyW);
}

TEST(StartedProcessesTest, ServerEditorAndInputCommandEndWithTheTestProcess)
{
    TempWorkDir workDir;
    workDir.copyShaders();
    std::string const pidPath = workDir.path() + "/xdotool.pid";
    writeHangingXdotool(workDir.path(), pidPath);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t const standIn = testsupport::forkEndingWithThisProcess(SIGKILL);
    ASSERT_GE(standIn, 0);
    if (standIn == 0) {
        close(fds[0]);
        runStandIn(fds[1], workDir.path(), workDir.path());
        _exit(1);
    }
    close(fds[1]);
    std::string const report = testsupport::readLine(fds[0], 120);
    close(fds[0]);
    pid_t const xdotoolPid = report.empty() ? -1 : hangingXdotoolPid(pidPath, 30);

    std::istringstream fields(report);
    pid_t xvfbPid = -1, editorPid = -1;
    fields >> xvfbPid >> editorPid;
    std::vector<ProcessIdentity> const started = { identify("Xvfb", xvfbPid), identify("editor", editorPid),
        identify("xdotool", xdotoolPid) };

    testsupport::stopChild(standIn, SIGKILL);
    ASSERT_FALSE(report.empty()) << "the stand-in did not get the editor's window up";
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (ProcessIdentity const& process : started) {
        if (process.startTime.empty()) {
            ADD_FAILURE() << process.name << " was not seen running before the stand-in was killed";
            continue;
        }
        bool const ended = endsBy(process, deadline);
        EXPECT_TRUE(ended) << process.name << " (pid " << process.pid << ") outlived the process that started it";
        if (!ended)
            kill(process.pid, SIGKILL); // leave nothing behind
    }
}

} // namespace
