#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The files under `folder` that descriptors of this process name, sorted, as
// absolute paths with symbolic links resolved. Two listings around an action
// differ by the files it left open, named. A FILE* left open stays reachable,
// so no leak checker sees it; the process only runs out of descriptors, later
// and elsewhere.
//
// Only the folder: the GL driver and other libraries open files, pipes and
// sockets of their own, some from threads of their own (a shader cache written
// in the background), so the whole listing can change between two looks
// without the action having left anything open.
std::vector<std::string> openFiles(std::string const& folder);

} // namespace testsupport
