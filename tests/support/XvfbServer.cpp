#include "tests/support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace testsupport {

namespace {

// Reads what the server writes on the pipe until a line end, bounded in time.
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

} // namespace

XvfbServer::XvfbServer(double seconds)
    : pid(-1)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    pid = fork();
    if (pid == 0) {
        // Child: the server picks a free display number and writes it on the pipe.
        close(fds[0]);
        int const devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        std::string const fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
            "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid > 0) {
        std::string const number = readLine(fds[0], seconds);
        if (!number.empty())
            displayName = ":" + number;
    }
    close(fds[0]);
}

XvfbServer::~XvfbServer()
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

} // namespace testsupport
