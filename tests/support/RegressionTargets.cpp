#include "tests/support/RegressionTargets.h"

namespace testsupport {

namespace {

struct NamePrefix {
    char const* start;
    char const* target;
};

// "textures-" and "common-textures-" both name shapes of the common texture fill.
NamePrefix const prefixes[] = {
    { "instances-", "instance_entry" },
    { "geometry-", "geometry_entry" },
    { "textures-", "common_textures" },
    { "common-textures-", "common_textures" },
    { "sector-", "sector_file" },
};

} // namespace

std::string regressionFuzzTarget(std::string const& fileName)
{
    for (NamePrefix const& prefix : prefixes)
        if (fileName.rfind(prefix.start, 0) == 0)
            return prefix.target;
    return "";
}

} // namespace testsupport
