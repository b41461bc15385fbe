/*
 * Finds this process's children from the kernel and ends them. A non-reaping waitid says whether
 * any child exists at all, and /proc stat files name them by their parent pid. endsUnreaped polls
 * the same non-reaping waitid for one pid. endChildrenLeft kills and reaps until /proc lists none.
 */
#include "tests/support/ChildrenLeft.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/TempWorkDir.h"

namespace testsupport {

namespace {

// Whether this process has a child, running or ended and not yet reaped.
// WNOWAIT leaves an ended child waitable: the look reaps nothing.
bool hasChild()
{
    siginfo_t info {};
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0)
        return true;
    // Any failure other than ECHILD, such as an interrupted call, counts as having a child, so
    // childrenLeft goes on to look in /proc.
    return errno != ECHILD;
}

std::vector<pid_t> childrenOfThisProcess()
{
    std::vector<pid_t> children;
    DIR* const proc = opendir("/proc");
    if (!proc)
        return children;
    for (dirent const* entry = readdir(proc); entry; entry = readdir(proc)) {
        // Non-numeric entries such as "self" parse as 0 and are skipped.
        pid_t const pid = std::atoi(entry->d_name);
        std::optional<ProcessStat> const stat = pid > 0 ? processStat(pid) : std::nullopt;
        if (stat && stat->parent == getpid())
            children.push_back(pid);
    }
    closedir(proc);
    return children;
}

} // namespace

std::optional<ProcessStat> processStat(pid_t pid)
{
    std::string const stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t const nameStart = stat.find('(');
    // The last ')' ends the name, since a process name may itself hold ')' or spaces.
    size_t const nameEnd = stat.rfind(')');
    if (nameStart == std::string::npos || nameEnd == std::string::npos)
        return std::nullopt;
    // After the name: the state (field 3), the parent (4), ..., the start time (22).
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::vector<std::string> values;
    for (std::string value; fields >> value;)
        values.push_back(value);
    // Field 3 lands at index 0, so field 22 is index 19; a line with fewer than 20 values yields
    // no stat.
    int const startTimeField = 22 - 3;
    if (static_cast<int>(values.size()) <= startTimeField)
        return std::nullopt;
    return ProcessStat { stat.substr(nameStart + 1, nameEnd - nameStart - 1), values[0][0], std::atoi(values[1].c_str()),
        values[startTimeField] };
}

std::string childrenLeft()
{
    if (!hasChild())
        return "";
    std::string left;
    for (pid_t pid : childrenOfThisProcess()) {
        std::optional<ProcessStat> const stat = processStat(pid);
        if (stat)
            left += std::to_string(pid) + " " + stat->name + " " + stat->state + "; ";
    }
    // A child that waitid sees but /proc does not list still gives a non-empty answer, so a caller
    // testing for empty never misses it.
    return left.empty() ? "a child /proc does not show" : left;
}

bool endsUnreaped(pid_t pid, double seconds)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        siginfo_t info {};
        // With WNOHANG a child that is still running gives success with si_pid 0, hence the pid
        // check.
        if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void endChildrenLeft()
{
    // A child's own children come to this process as it ends: until none is left.
    for (std::vector<pid_t> children = childrenOfThisProcess(); !children.empty();
         children = childrenOfThisProcess()) {
        for (pid_t pid : children) {
            kill(pid, SIGKILL);
            // __WALL waits for clone children as well as ordinary ones.
            waitpid(pid, nullptr, __WALL);
        }
    }
}

} // namespace testsupport
