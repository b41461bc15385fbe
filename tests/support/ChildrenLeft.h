#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// Whether a test left a process it started running, or ended and not reaped (a
// zombie), read from the kernel rather than from the helpers that start and stop
// children, which the tests check.
namespace testsupport {

// What /proc tells of a process while it exists, a zombie included.
struct ProcessStat {
    std::string name;
    char state = '?';
    pid_t parent = -1;
    std::string startTime;
};

std::optional<ProcessStat> processStat(pid_t pid);

// This process's children, running or unreaped, as "pid name state; " entries;
// empty when it has none.
std::string childrenLeft();

// Waits up to `seconds` for the child to end, leaving it to be reaped: true once
// it is a zombie.
bool endsUnreaped(pid_t pid, double seconds);

// Kills and reaps every child of this process, not through stopChild, and the
// children they leave to it (see the test listener NoChildLeft).
void endChildrenLeft();

} // namespace testsupport
