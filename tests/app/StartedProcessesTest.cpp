#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CapturedOutput.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ChildrenLeft.h"
#include "tests/support/EditorProcess.h"
#include "tests/support/EditorSession.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/X11Window.h"
#include "tests/support/XdoInput.h"
#include "tests/support/XvfbServer.h"

// What the end-to-end tests start (their X server, the editor, the input
// commands) is reaped when it is stopped, is answered at once when it cannot
// start, and does not outlive them, however their process ends.
namespace {

using testsupport::childrenLeft;
using testsupport::endChildrenLeft;
using testsupport::endsUnreaped;
using testsupport::ProcessStat;
using testsupport::processStat;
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

ProcessIdentity identify(std::string const& name, pid_t pid)
{
    std::optional<ProcessStat> const stat = processStat(pid);
    return { name, pid, stat ? stat->startTime : "" };
}

// Still running: not gone, not a zombie waiting to be reaped, not another
// process under the same pid.
bool alive(ProcessIdentity const& process)
{
    std::optional<ProcessStat> const stat = processStat(process.pid);
    return stat && stat->state != 'Z' && stat->state != 'X' && stat->startTime == process.startTime;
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

// An "xdotool" in `dir` that hangs, having written its pid into `pidPath` when
// one is named.
void writeHangingXdotool(std::string const& dir, std::string const& pidPath = "")
{
    std::string const path = dir + "/xdotool";
    std::string const writePid = pidPath.empty() ? "" : "echo $$ > " + pidPath + "\n";
    testsupport::writeFile(
        path, "#!/bin/sh\n" + writePid + "exec sleep " + std::to_string(static_cast<int>(hangSeconds)) + "\n");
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

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double const startSeconds = 30;

testsupport::ChildCommand sleeper()
{
    testsupport::ChildCommand sleep;
    sleep.arguments = { "sleep", std::to_string(static_cast<int>(hangSeconds)) };
    return sleep;
}

// A signal this process ignores while the object lives, and so every child it
// starts meanwhile, past its exec.
class IgnoredSignal {
public:
    explicit IgnoredSignal(int signal)
        : signal(signal)
        , previous(std::signal(signal, SIG_IGN))
    {
    }
    ~IgnoredSignal() { std::signal(signal, previous); }

private:
    int signal;
    void (*previous)(int);
};

void stopRunningChild()
{
    pid_t const pid = testsupport::startChild(sleeper());
    ASSERT_GT(pid, 0);
    testsupport::stopChild(pid, SIGKILL);
}

void stopEndedChild()
{
    pid_t const pid = testsupport::startChild(sleeper());
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    ASSERT_TRUE(endsUnreaped(pid, startSeconds));
    testsupport::stopChild(pid, SIGKILL);
}

void stopChildDeafToTheSignal()
{
    pid_t pid = -1;
    {
        IgnoredSignal const deaf(SIGTERM);
        pid = testsupport::startChild(sleeper());
    }
    ASSERT_GT(pid, 0);
    auto const start = std::chrono::steady_clock::now();
    testsupport::stopChild(pid, SIGTERM);
    EXPECT_LT(secondsSince(start), hangSeconds / 2) << "stopped only when it ended by itself";
}

void stopHangingInputCommand()
{
    TempDir dir;
    writeHangingXdotool(dir.path());
    SavedPath const savedPath;
    putFirstOnPath(dir.path());
    double const limit = 1;
    testsupport::XdoInput const input(0, "", limit);
    auto const start = std::chrono::steady_clock::now();
    bool const pressed = input.keyDown(keyW);
    double const took = secondsSince(start);
    EXPECT_FALSE(pressed);
    // Not a command that failed at once: it ran, and hung, until its limit.
    EXPECT_GE(took, limit) << "the command did not hang";
    EXPECT_LT(took, hangSeconds / 2) << "the command ran past its limit of " << limit << " s";
}

void dropEditorThatEnded()
{
    TempDir dir;
    // Without a display the editor ends at once.
    testsupport::EditorProcess editor(dir.path(), "");
    ASSERT_TRUE(editor.started());
    ASSERT_TRUE(endsUnreaped(editor.processId(), startSeconds)) << "the editor did not end without a display";
}

void dropRunningEditor()
{
    testsupport::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.running());
    TempWorkDir dir;
    dir.copyShaders();
    testsupport::EditorProcess editor(dir.path(), xvfb.display());
    ASSERT_TRUE(editor.running());
}

void dropXvfb()
{
    testsupport::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.running());
}

// Each starts a child through one owner and has that owner stop it.
struct Owner {
    char const* name;
    void (*startAndStop)();
};

Owner const owners[] = {
    { "stopChild, a running child", stopRunningChild },
    { "stopChild, a child that has ended", stopEndedChild },
    { "stopChild, a child deaf to the signal sent", stopChildDeafToTheSignal },
    { "XdoInput, a command hanging past its limit", stopHangingInputCommand },
    { "EditorProcess going, an editor that has ended", dropEditorThatEnded },
    { "EditorProcess going, a running editor", dropRunningEditor },
    { "XvfbServer going", dropXvfb },
};

// Stopped is not enough: a child stopped and not reaped stays a zombie.
TEST(StartedProcessesTest, EveryOwnerReapsTheChildrenItStops)
{
    for (Owner const& owner : owners) {
        SCOPED_TRACE(owner.name);
        ASSERT_EQ(childrenLeft(), "") << "children before the owner started one";
        owner.startAndStop();
        EXPECT_EQ(childrenLeft(), "") << "running or unreaped once the owner stopped them";
        endChildrenLeft();
    }
}

// Each has one owner start a child that cannot start (in a folder missing from
// `emptyDir`, or with `emptyDir` alone on PATH), and answers whether the owner
// took the start as failed.
struct FailedStart {
    char const* name;
    bool (*start)(std::string const& emptyDir);
    char const* says; // in what the failed start prints
};

bool startMissingProgram(std::string const&)
{
    testsupport::ChildCommand missing;
    missing.arguments = { "no-such-program" };
    return testsupport::startChild(missing) < 0;
}

bool startInMissingFolder(std::string const& emptyDir)
{
    testsupport::ChildCommand command = sleeper();
    command.workDir = emptyDir + "/missing";
    return testsupport::startChild(command) < 0;
}

bool startWithUnwritableOutput(std::string const& emptyDir)
{
    testsupport::ChildCommand command = sleeper();
    command.outputPath = emptyDir + "/missing/out";
    return testsupport::startChild(command) < 0;
}

bool startEditorInMissingFolder(std::string const& emptyDir)
{
    testsupport::EditorProcess editor(emptyDir + "/missing", "");
    int status = 0;
    return !editor.started() && !editor.running() && !editor.waitForExit(startSeconds, status);
}

bool startSessionInMissingFolder(std::string const& emptyDir)
{
    testsupport::XvfbServer xvfb;
    testsupport::EditorSession session(emptyDir + "/missing", xvfb.display(), startSeconds);
    return xvfb.running() && !session.ready();
}

bool startXvfbOffPath(std::string const& emptyDir)
{
    setenv("PATH", emptyDir.c_str(), 1);
    return !testsupport::XvfbServer(startSeconds).running();
}

bool startXdotoolOffPath(std::string const& emptyDir)
{
    setenv("PATH", emptyDir.c_str(), 1);
    return !testsupport::XdoInput(0, "", startSeconds).keyDown(keyW);
}

FailedStart const failedStarts[] = {
    { "startChild, no such program", startMissingProgram, "cannot start no-such-program: exec: No such file" },
    { "startChild, no working folder", startInMissingFolder, "cannot start sleep: working folder " },
    { "startChild, an output file it cannot make", startWithUnwritableOutput, "cannot start sleep: output file " },
    { "EditorProcess, no working folder", startEditorInMissingFolder, "cannot start " EDITOR_BINARY ": working folder " },
    { "EditorSession, no working folder", startSessionInMissingFolder,
        "cannot start " EDITOR_BINARY ": working folder " },
    { "XvfbServer, no Xvfb", startXvfbOffPath, "cannot start Xvfb: exec: No such file" },
    { "XdoInput, no xdotool", startXdotoolOffPath, "cannot start xdotool: exec: No such file" },
};

// A child that cannot start is answered at once, says why, and leaves nothing
// behind, instead of being waited for until a time limit runs out.
TEST(StartedProcessesTest, FailedStartIsAnsweredAtOnceAndSaysWhy)
{
    for (FailedStart const& failedStart : failedStarts) {
        SCOPED_TRACE(failedStart.name);
        TempDir emptyDir;
        SavedPath const savedPath;
        bool failed = false;
        double took = 0;
        std::string const printed = testsupport::errorsOf([&] {
            auto const start = std::chrono::steady_clock::now();
            failed = failedStart.start(emptyDir.path());
            took = secondsSince(start);
        });
        EXPECT_TRUE(failed) << "taken for started";
        EXPECT_LT(took, startSeconds / 2) << "waited for a child that never started";
        EXPECT_TRUE(printed.find(failedStart.says) != std::string::npos)
            << "expected a line with \"" << failedStart.says << "\", printed: \"" << printed << "\"";
        EXPECT_EQ(childrenLeft(), "");
        endChildrenLeft();
    }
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
        // It became this process's child when the stand-in went (see NoChildLeft).
        waitpid(process.pid, nullptr, 0);
    }
}

} // namespace
