#include "tests/support/XvfbServer.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "tests/support/ChildProcess.h"

namespace testsupport {

XvfbServer::XvfbServer(double seconds)
    : pid(-1)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // The server picks a free display number and writes it on the pipe; it gets
    // only the pipe's write end.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ChildCommand server;
    server.arguments = { "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten",
        "tcp", "-noreset" };
    server.environment = currentEnvironment();
    // Ended by SIGTERM, the server removes its socket, as it does when the object
    // goes.
    server.deathSignal = SIGTERM;
    pid = startChild(server);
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
    stopChild(pid, SIGTERM);
}

} // namespace testsupport
