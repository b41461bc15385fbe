#include "tests/support/OpenFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace testsupport {

std::vector<std::string> openFiles()
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    // The listing holds a descriptor of its own, named alike in every listing.
    for (fs::directory_entry const& descriptor : fs::directory_iterator("/proc/self/fd")) {
        std::error_code closedMeanwhile;
        fs::path const target = fs::read_symlink(descriptor.path(), closedMeanwhile);
        if (!closedMeanwhile)
            names.push_back(target.string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
