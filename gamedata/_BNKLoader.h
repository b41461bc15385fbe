#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Layout of a bank file's header and tables, as far as the editor reads them.
// All numbers are little-endian; table offsets count from file byte 8.
namespace bnk {
constexpr long entryCountPosition = 40;
constexpr long entryTableOffsetPosition = 48;
constexpr long nameTableOffsetPosition = 56;
constexpr long entryNumberTableOffsetPosition = 60;
constexpr unsigned long headerSize = 64;
constexpr unsigned long tableOffsetBase = 8;
constexpr unsigned long entryRecordSize = 20; // u32 entry offset, then 16 bytes not read
constexpr unsigned long extensionLength = 4;  // characters of a group string appended to its names
constexpr int groupStringSpan = 256;          // group string length = 256 - lead byte
constexpr unsigned char extensionMark = '.';
// Entry numbers take one byte each up to this many entries, two bytes above.
constexpr unsigned long maxOneByteEntryNumbers = 256;

// Where a part of a bank lies in its file: from `begin` up to, not including, `end`.
struct Extent {
    unsigned long begin;
    unsigned long end;
};

// What one read of a bank's header and tables gives: the index, where every entry
// record's entry starts (named or not), and the parts of the bank that are not
// entries, so that a writer of entries can keep clear of them all.
struct Layout {
    std::map<std::string, unsigned long> index;
    // The entry offset of every record read whole, in record order. A name given
    // twice, a record that no entry number names and a name lost to a table cut
    // short leave records here that the index does not name.
    std::vector<unsigned long> entryOffsets;
    // The header, then (when the header holds its fields) the entry, name and
    // entry-number tables, each from where it starts to where the reader finished
    // reading it, cut at the file's end. The entry-number table of a bank without
    // entries is never read: it is empty, as is a table lying past the file's end.
    std::vector<Extent> extents;
    unsigned long fileSize; // when the read began; 0 when the file could not tell
};
} // namespace bnk

// The bank layout, read through `file` in one pass.
//
// Never reads past the file: a table cut short by the end of the file, counts
// larger than the file could hold, or entry numbers that name no record give
// only the entries that could be read in full. A second count byte of 0 adds
// nothing to its group's name count; a group string shorter than four bytes
// appends all of itself to its names.
bnk::Layout loadBNKLayout(FILE* file);

// The bank index: entry name -> absolute file position of the entry, as
// loadBNKLayout reads it.
std::map<std::string, unsigned long> loadBNK(FILE* file);

// The next byte of the stream; 0 at the end of the file.
unsigned char futils_getNextUC(FILE* file);

// A new[] buffer of `count` bytes read from the stream; bytes past the end of
// the file are 0. The caller releases it with delete[].
unsigned char* futils_getNextUC(FILE* file, unsigned long count);
