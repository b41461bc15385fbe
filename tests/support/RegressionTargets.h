#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/SectorFileWriter.h"

// Each file of fuzz/regressions/ once made one reader work, allocate or write far
// beyond its size; the start of its name tells which, and so which fuzz target's
// corpus it joins, and how the file is laid out as that target's input. One table
// holds the three together, so that no prefix can name a target without a layout:
// the seed corpus (fuzz/SeedCorpus.cpp) lays the files out by it, the seed writer
// refuses a file whose name tells no target, and the test suite checks that every
// file has its target and that each layout gives the target the file's entries.
namespace testsupport {

struct RegressionTarget {
    char const* prefix; // the start of the file's name
    char const* target; // the fuzz target, fuzz/targets/TARGET.cpp
    // The regression file (a whole bank file) as the target takes its input.
    std::string (*layout)(std::string const& file);
};

// The row whose prefix starts the file's name; nullptr when none does.
RegressionTarget const* regressionTargetOf(std::string const& fileName);

// How the fuzz targets take their inputs, shared by the layouts and the seed writer.

// The first bytes of an input that give a target its entry offsets, little-endian
// u32s, then zeros up to `length`.
std::string offsetPrefix(std::vector<uint32_t> const& offsets, size_t length);

// A bank file with its header byte 0, which the bank reader never reads, set to the
// settings bits that the common texture and sector targets take from it.
std::string withSettingsByte(std::string bank, unsigned char bits);

// The sector that the sector target reads (fuzz/targets/sector_file.cpp).
SectorGridIndex const fuzzSector { 3, 2, 5, 7 };

} // namespace testsupport
