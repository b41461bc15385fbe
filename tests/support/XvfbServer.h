#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// A virtual X server of its own (1920 x 1080, 24-bit) for one end-to-end test, so
// tests that run at the same time never see each other's windows or input. The
// server is stopped when the object goes, and ends with the test process should
// that go first.
class XvfbServer {
public:
    // Waits up to `seconds` for the server to take a display number.
    explicit XvfbServer(double seconds = 10.0);
    ~XvfbServer();
    XvfbServer(XvfbServer const&) = delete;
    XvfbServer& operator=(XvfbServer const&) = delete;

    bool running() const { return !displayName.empty(); }
    pid_t processId() const { return pid; }
    // ":N", for DISPLAY; empty when the server did not start.
    std::string const& display() const { return displayName; }

private:
    pid_t pid;
    std::string displayName;
};

} // namespace testsupport
