#include "tests/support/EditorProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tests/support/TempWorkDir.h"

extern char** environ;

namespace testsupport {

namespace {

// This process's environment with DISPLAY set to `display` (removed when empty),
// and the editor's leak check turned off: the editor destroys its GL context at
// shutdown and the GL driver is unloaded before the exit-time leak check, whose
// reports of the driver's own leaks then name no library that a suppression could
// match. The in-process tests catch leaks of the editor's code; here the
// sanitizers still stop on every error.
std::vector<std::string> editorEnvironment(std::string const& display)
{
    std::vector<std::string> environment;
    std::string asanOptions = "detect_leaks=0";
    for (char** entry = environ; *entry; ++entry) {
        std::string const variable = *entry;
        if (variable.rfind("DISPLAY=", 0) == 0)
            continue;
        if (variable.rfind("ASAN_OPTIONS=", 0) == 0)
            asanOptions = variable.substr(13) + ":" + asanOptions;
        else
            environment.push_back(variable);
    }
    environment.push_back("ASAN_OPTIONS=" + asanOptions);
    if (!display.empty())
        environment.push_back("DISPLAY=" + display);
    return environment;
}

} // namespace

EditorProcess::EditorProcess(std::string const& workDir, std::string const& display)
    : pid(-1)
    , exited(false)
    , exitStatus(0)
    , outPath(workDir + "/editor.stdout")
    , errPath(workDir + "/editor.stderr")
{
    std::vector<std::string> const environment = editorEnvironment(display);
    std::vector<char*> envp;
    for (std::string const& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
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
    execle(EDITOR_BINARY, EDITOR_BINARY, static_cast<char*>(nullptr), envp.data());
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
