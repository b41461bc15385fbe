#include "tests/support/OpenFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace testsupport {

std::vector<std::string> openFiles(std::string const& folder)
{
    namespace fs = std::filesystem;
    // The kernel names a descriptor's file by its resolved absolute path, so the
    // folder is compared in that form: given through a link or relatively, it
    // would match nothing and every check would pass.
    std::string prefix = fs::canonical(folder).string();
    if (prefix.back() != '/')
        prefix += '/'; // "/a/b" holds "/a/b/c", not "/a/bc"
    std::vector<std::string> names;
    for (fs::directory_entry const& descriptor : fs::directory_iterator("/proc/self/fd")) {
        std::error_code closedMeanwhile;
        std::string const target = fs::read_symlink(descriptor.path(), closedMeanwhile).string();
        if (closedMeanwhile)
            continue;
        // A file removed while open reads "/a/b/c (deleted)", still under the folder.
        if (target.compare(0, prefix.size(), prefix) == 0)
            names.push_back(target);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
