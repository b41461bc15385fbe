#pragma once

#include <string>
#include <vector>

// The seed corpora of the fuzz targets: inputs built with the fixture writers the
// tests use, laid out as each target takes its input, and the regression files
// (fuzz/regressions/, written by tools/write_regression_files), each laid out for
// the target whose reader it once overran (tests/support/RegressionTargets.cpp).
// scripts/fuzz writes them as files (fuzz_seeds); the sanitizer build replays
// them once per target (fuzz_replay_TARGET).
namespace fuzz {

struct Seed {
    std::string name; // the regression file's name, or the fixture's
    std::string bytes;
};

// The targets that have fixture seeds, by the names of fuzz/targets/NAME.cpp.
std::vector<std::string> seededTargets();

// The target's fixture seeds, then the regression files of the folder `regressions`
// whose names tell this target, in name order.
std::vector<Seed> seedsOf(std::string const& target, std::string const& regressions);

// The files of `regressions` whose names tell no target: no corpus would hold them.
std::vector<std::string> untargetedRegressions(std::string const& regressions);

} // namespace fuzz
