#include "tests/support/EditorProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/TempWorkDir.h"

namespace testsupport {

EditorProcess::EditorProcess(std::string const& workDir, std::string const& display)
    : pid(-1)
    , exited(false)
    , exitStatus(0)
    , outPath(workDir + "/editor.stdout")
    , errPath(workDir + "/editor.stderr")
{
    pid = fork();
    if (pid != 0)
        return;
    // Child: only async-signal-safe work from here until exec.
    if (chdir(workDir.c_str()) != 0)
        _exit(126);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0)
        _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (display.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", display.c_str(), 1);
    execl(EDITOR_BINARY, EDITOR_BINARY, static_cast<char*>(nullptr));
    _exit(127);
}

EditorProcess::~EditorProcess()
{
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool EditorProcess::running()
{
    int status = 0;
    return !waitForExit(0, status);
}

bool EditorProcess::waitForExit(double seconds, int& status)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!exited) {
        int raw = 0;
        pid_t const done = waitpid(pid, &raw, WNOHANG);
        if (done == pid) {
            exited = true;
            exitStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    status = exitStatus;
    return true;
}

std::string EditorProcess::standardOutput() const
{
    return readFile(outPath);
}

std::string EditorProcess::standardError() const
{
    return readFile(errPath);
}

} // namespace testsupport
