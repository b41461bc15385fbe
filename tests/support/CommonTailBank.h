#pragma once

#include <cstddef>
#include <string>

#include "tests/support/BankWriter.h"

// A common bank file whose texture entries all read one shared tail of pixel
// data: the shape that once took the common texture fill to 16 GB from 1 MB.
// Built with the bank and texture entry writers; used by the tests, the fuzz
// seeds, tools/write_regression_files and the benchmarks.
namespace testsupport {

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
