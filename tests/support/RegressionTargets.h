#pragma once

#include <string>

// Each file of fuzz/regressions/ once made one reader work, allocate or write far
// beyond its size; the start of its name tells which, and so which fuzz target's
// corpus it joins (fuzz/seeds.cpp). A file whose name tells none would be left
// out of every corpus: the seed writer refuses it, and the test suite checks that
// every file has its target.
namespace testsupport {

// The fuzz target (fuzz/targets/NAME.cpp) of a regression file, by the start of its
// name; empty when the name starts with no target's prefix.
std::string regressionFuzzTarget(std::string const& fileName);

} // namespace testsupport
