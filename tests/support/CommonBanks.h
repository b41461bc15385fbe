#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/BankWriter.h"

// Common bank files ("commonworld.bnk") for the tests, the fuzz seeds,
// tools/write_regression_files and the benchmarks, built with the bank and
// texture entry writers: a well-formed one as a level has it, and one whose
// texture entries all read one shared tail of pixel data, the shape that once
// took the common texture fill to 16 GB from 1 MB.
namespace testsupport {

// One texture of a well-formed common bank, with pixel data of its own.
struct WellFormedTexture {
    std::string entryName; // "w00042.2db"
    std::string name;      // the 8 name bytes
    int side;
    bool dxt5;
    std::string blocks; // random DXT1 or DXT5 blocks: any bytes are valid ones
};

// 300 textures of 256 x 256 and four of 1024 x 1024, DXT1 and DXT5 alternately,
// the same on every call.
std::vector<WellFormedTexture> wellFormedCommonTextures();
Bank wellFormedCommonBank(std::vector<WellFormedTexture> const& textures);

// The distinct bytes that ranges [begin, end) cover together: shared data
// counts once.
uint64_t unionBytes(std::vector<std::pair<uint64_t, uint64_t>> ranges);

// Entries lie this far apart: less than a texture entry's 80-byte header, so each
// header ends in the next entry's first bytes, which the reader does not read.
constexpr size_t commonTailEntrySpacing = 64;

// `entries` texture entries named t0000.2db, t0001.2db, ... (entry-name order is
// file order), 64 bytes apart, each claiming width x height DXT1 pixels, then
// `tail` bytes of pixel data. Each entry's pixel data starts at its offset + 80
// and its size field makes it run exactly to the end of the file, so the data
// ranges nest: their union runs from the first entry's offset + 80 to the end.
Bank commonTailBank(size_t entries, int width, int height, size_t tail);

// The entry name of entry k ("t0042.2db"); its texture name is the same without
// the extension.
std::string commonTailEntryName(size_t k);

} // namespace testsupport
