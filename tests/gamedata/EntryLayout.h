#pragma once

#include <cstdint>

// Where the tests patch material and geometry entries, written out from the
// entry formats (not from the readers' constants), counted from the entry's
// first byte unless said otherwise.
namespace entrylayout {

// Directory records start at 48 (entry header, chunk header, directory
// sub-chunk header), 16 bytes each: the 8-byte name, then the offset.
constexpr uint32_t firstDirectoryRecord = 48;
constexpr uint32_t directoryRecordSize = 16;
constexpr uint32_t recordOffsetField = 8;
constexpr uint32_t firstObjectOffsetField = firstDirectoryRecord + recordOffsetField;

// An object record: its length at byte 8 of its 16-byte header, then its
// sub-chunks.
constexpr uint32_t chunkLengthField = 8;
constexpr uint32_t objectHeaderSize = 16;

} // namespace entrylayout
