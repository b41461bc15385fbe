#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// Exit codes of a child that never reached its program.
int const setupFailed = 126;
int const execFailed = 127;
int const parentGone = 125;

// How long a child asked to stop gets before it is killed.
double const stopGraceSeconds = 5;

char const* const devNull = "/dev/null";

// exec's NULL-terminated form of a list of strings, pointing into it.
std::vector<char*> pointersInto(std::vector<std::string> const& strings)
{
    std::vector<char*> pointers;
    for (std::string const& s : strings)
        pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

bool redirect(char const* path, int target)
{
    int const fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || fd == target)
        return fd == target;
    bool const moved = dup2(fd, target) == target;
    close(fd);
    return moved;
}

void reap(pid_t pid)
{
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

pid_t forkEndingWithThisProcess(int deathSignal)
{
    pid_t const parent = getpid();
    pid_t const pid = fork();
    // When the parent has gone already, before the request was made, the child
    // ends here.
    if (pid == 0 && (prctl(PR_SET_PDEATHSIG, deathSignal) != 0 || getppid() != parent))
        _exit(parentGone);
    return pid;
}

pid_t startChild(ChildCommand const& command)
{
    if (command.arguments.empty())
        return -1;
    // Everything the child needs is made before the fork: after it, the child may
    // only make async-signal-safe calls.
    std::vector<char*> const argv = pointersInto(command.arguments);
    std::vector<char*> const envp = pointersInto(command.environment);
    char const* const workDir = command.workDir.empty() ? nullptr : command.workDir.c_str();
    char const* const out = command.outputPath.empty() ? devNull : command.outputPath.c_str();
    char const* const err = command.errorPath.empty() ? devNull : command.errorPath.c_str();
    pid_t const pid = forkEndingWithThisProcess(command.deathSignal);
    if (pid != 0)
        return pid;
    if ((workDir && chdir(workDir) != 0) || !redirect(out, STDOUT_FILENO) || !redirect(err, STDERR_FILENO))
        _exit(setupFailed);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(execFailed);
}

bool waitForChild(pid_t pid, double seconds, int& status)
{
    if (pid <= 0)
        return false;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void stopChild(pid_t pid, int signal)
{
    if (pid <= 0)
        return;
    kill(pid, signal);
    int status = 0;
    if (waitForChild(pid, stopGraceSeconds, status))
        return;
    // One that ignores the signal would otherwise hold the test until its time
    // runs out, then be left unreaped.
    kill(pid, SIGKILL);
    reap(pid);
}

std::vector<std::string> currentEnvironment(std::vector<std::string> const& leaveOut)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string const variable = *entry;
        bool named = false;
        for (std::string const& name : leaveOut)
            named = named || variable.rfind(name + "=", 0) == 0;
        if (!named)
            environment.push_back(variable);
    }
    return environment;
}

std::string readLine(int fd, double seconds)
{
    std::string line;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (line.empty() || line.back() != '\n') {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return "";
        pollfd waitFor { fd, POLLIN, 0 };
        if (poll(&waitFor, 1, static_cast<int>(left)) <= 0)
            return "";
        char c = 0;
        if (read(fd, &c, 1) != 1)
            return "";
        line += c;
    }
    line.pop_back();
    return line;
}

} // namespace testsupport
