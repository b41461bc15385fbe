#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A program a test starts: the X server, the editor, an input command.
struct ChildCommand {
    std::vector<std::string> arguments;   // arguments[0] is looked up on PATH unless a path
    std::vector<std::string> environment; // "NAME=value" entries, the whole environment
    std::string workDir;                  // empty: the test's own
    std::string outputPath;               // standard output; empty: /dev/null
    std::string errorPath;                // standard error; empty: /dev/null
    // Sent to the child when the test process goes without stopping it.
    int deathSignal = SIGKILL;
};

// fork(), with a child that is sent `deathSignal` when this process goes, however
// that goes (a sanitizer abort, a crash, a timeout's kill), so nothing a test
// starts outlives it. The signal follows the thread that forks, not the process:
// fork from the test's own thread.
pid_t forkEndingWithThisProcess(int deathSignal);

// Starts the command as a child that ends with this process, and answers its pid
// once its program runs. When it cannot (no fork, a working folder or output file
// it cannot have, no such program), answers -1 at once, with nothing left to reap,
// and says why on standard error.
pid_t startChild(ChildCommand const& command);

// Waits up to `seconds` for the child to end and reaps it; true with its exit
// status in `status` (a signal counts as 128 + its number) when it ended.
bool waitForChild(pid_t pid, double seconds, int& status);

// Sends `signal` to the child and reaps it; one that has not ended a few seconds
// later is killed.
void stopChild(pid_t pid, int signal);

// This process's environment as "NAME=value" entries, less the variables named.
std::vector<std::string> currentEnvironment(std::vector<std::string> const& leaveOut = {});

// What a run of this test binary printed (standard output, then standard error)
// and its exit status; -1 when it did not end in time.
struct BinaryRun {
    int status = -1;
    std::string printed;
};

// Runs the tests `filter` names (DISABLED_ ones too) in a new process of this
// binary, in the order they are written, with this environment; one still
// running after `seconds` is killed. What it prints goes into files in a
// temporary folder of this test's, removed afterwards.
BinaryRun runOfThisBinary(std::string const& filter, double seconds);

// What a child writes on a pipe up to a line end, without it; empty when the
// line has not come whole within `seconds` or the pipe closed first.
std::string readLine(int fd, double seconds);

} // namespace testsupport
