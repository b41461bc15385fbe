#pragma once

#include <string>
#include <vector>

namespace testsupport {

// What each descriptor of this process names ("/path/to/file", "pipe:[...]",
// "socket:[...]"), sorted. Two listings around an action differ by the files it
// left open, named. A FILE* left open stays reachable, so no leak checker sees
// it; the process only runs out of descriptors, later and elsewhere.
std::vector<std::string> openFiles();

} // namespace testsupport
