#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// The built editor binary, started in a working directory of the test's choice with
// its standard output and error captured to files there. A process still running when
// the object goes is killed, so a failing test leaves nothing behind; one that
// outlives the test process is killed with it.
class EditorProcess {
public:
    // `display` is the DISPLAY to give the editor; an empty text removes DISPLAY.
    EditorProcess(std::string const& workDir, std::string const& display);
    ~EditorProcess();
    EditorProcess(EditorProcess const&) = delete;
    EditorProcess& operator=(EditorProcess const&) = delete;

    // False when the editor could not be started (startChild says why on standard
    // error); running() and waitForExit() then answer false at once.
    bool started() const { return pid > 0; }
    bool running();
    pid_t processId() const { return pid; }
    // Waits up to `seconds` for the process to end; true with its exit status in
    // `status` (a signal counts as 128 + its number) when it ended.
    bool waitForExit(double seconds, int& status);
    std::string standardOutput() const;
    std::string standardError() const;

private:
    pid_t pid;
    bool exited;
    int exitStatus;
    std::string outPath;
    std::string errPath;
};

} // namespace testsupport
