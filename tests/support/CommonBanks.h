#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/BankWriter.h"

// Common bank files ("commonworld.bnk") for the tests, the fuzz seeds,
// tools/write_regression_files and the benchmarks, built with the bank and
// texture entry writers: a well-formed one as a level has it, one whose texture
// entries all read one shared tail of pixel data, the shape that once took the
// common texture fill to 16 GB from 1 MB, and one of many entries of one shape
// with data of their own, which with narrow textures once took the fill to 16
// times the memory it was allowed.
namespace testsupport {

// One texture of a well-formed common bank, with pixel data of its own.
struct WellFormedTexture {
    std::string entryName; // "w00042.2db"
    std::string name;      // the 8 name bytes
    int width, height;
    bool dxt5;
    std::string blocks; // random DXT1 or DXT5 blocks, all the image needs: any bytes are valid ones
};

// 300 textures of 256 x 256 and four of 1024 x 1024, DXT1 and DXT5 alternately,
// the same on every call.
std::vector<WellFormedTexture> wellFormedCommonTextures();
// `count` textures of width x height, DXT5 or DXT1, the same on every call.
std::vector<WellFormedTexture> wellFormedTextures(size_t count, int width, int height, bool dxt5);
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

// The entry name of entry k of the banks above and below ("t0042.2db"); its
// texture name is the same without the extension.
std::string commonBankEntryName(size_t k);

// `entries` DXT1 texture entries of width x height named t0000.2db, t0001.2db,
// ..., each with `dataBytes` bytes of pixel data of its own (fewer than its
// blocks need when dataBytes is less than 8 per block), the shape of a bank whose
// entries each hold just enough data for what their texture is charged.
Bank commonShapeBank(size_t entries, int width, int height, size_t dataBytes);

} // namespace testsupport
