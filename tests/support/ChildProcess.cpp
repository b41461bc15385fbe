#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/support/TempWorkDir.h"

extern char** environ;

namespace testsupport {

namespace {

// Exit codes of a child that never reached its program.
int const startFailed = 126;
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

// What the child needs, all made before the fork: after it, the child may only
// make async-signal-safe calls.
struct PreparedCommand {
    explicit PreparedCommand(ChildCommand const& command)
        : argv(pointersInto(command.arguments))
        , envp(pointersInto(command.environment))
        , workDir(command.workDir.empty() ? nullptr : command.workDir.c_str())
        , out(command.outputPath.empty() ? devNull : command.outputPath.c_str())
        , err(command.errorPath.empty() ? devNull : command.errorPath.c_str())
    {
    }

    std::vector<char*> argv;
    std::vector<char*> envp;
    char const* workDir;
    char const* out;
    char const* err;
};

// Where a child stopped short of its program, and why: what it sends its parent.
enum class StartStep { workDir, output, errors, exec };
struct StartFailure {
    StartStep step;
    int error;
};

// In the child: reports the failed step on `report` and ends.
[[noreturn]] void failStart(int report, StartStep step)
{
    StartFailure const failure { step, errno };
    // Should the report not get through, the parent sees a child that ends at once.
    [[maybe_unused]] ssize_t const written = write(report, &failure, sizeof failure);
    _exit(startFailed);
}

[[noreturn]] void runInChild(PreparedCommand const& command, int report)
{
    if (command.workDir && chdir(command.workDir) != 0)
        failStart(report, StartStep::workDir);
    if (!redirect(command.out, STDOUT_FILENO))
        failStart(report, StartStep::output);
    if (!redirect(command.err, STDERR_FILENO))
        failStart(report, StartStep::errors);
    execvpe(command.argv[0], command.argv.data(), command.envp.data());
    failStart(report, StartStep::exec);
}

// What the child reported on `report`: nothing once its program runs, as exec
// closes the pipe.
bool readStartFailure(int report, StartFailure& failure)
{
    ssize_t got = 0;
    do
        got = read(report, &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    return got == sizeof failure;
}

std::string describe(StartStep step, PreparedCommand const& command)
{
    switch (step) {
    case StartStep::workDir:
        return std::string("working folder ") + command.workDir;
    case StartStep::output:
        return std::string("output file ") + command.out;
    case StartStep::errors:
        return std::string("error file ") + command.err;
    case StartStep::exec:
        break;
    }
    return "exec";
}

pid_t failedStart(ChildCommand const& command, std::string const& what, int error)
{
    std::fprintf(stderr, "cannot start %s: %s: %s\n", command.arguments[0].c_str(), what.c_str(), std::strerror(error));
    return -1;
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
    PreparedCommand const prepared(command);
    // The child reports a failed start on this pipe; exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return failedStart(command, "pipe", errno);
    pid_t const pid = forkEndingWithThisProcess(command.deathSignal);
    if (pid == 0) {
        close(report[0]);
        runInChild(prepared, report[1]);
    }
    if (pid < 0) {
        int const forkError = errno;
        close(report[0]);
        close(report[1]);
        return failedStart(command, "fork", forkError);
    }
    close(report[1]);
    StartFailure failure {};
    bool const failed = readStartFailure(report[0], failure);
    close(report[0]);
    if (!failed)
        return pid;
    reap(pid);
    return failedStart(command, describe(failure.step, prepared), failure.error);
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

BinaryRun runOfThisBinary(std::string const& filter, double seconds)
{
    TempDir dir;
    ChildCommand run;
    run.arguments = { std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + filter,
        "--gtest_also_run_disabled_tests", "--gtest_shuffle=0" };
    run.environment = currentEnvironment();
    run.outputPath = dir.path() + "/output";
    run.errorPath = dir.path() + "/errors";
    BinaryRun result;
    pid_t const pid = startChild(run);
    if (!waitForChild(pid, seconds, result.status)) {
        stopChild(pid, SIGKILL);
        result.status = -1;
    }
    result.printed = readFile(run.outputPath) + readFile(run.errorPath);
    return result;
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
