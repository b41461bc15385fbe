#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Builds bank files (".bnk") that loadBNK reads: the header, the entry table,
// the name table and the entry-number table, followed by the entries' bytes.
//
//     std::vector<testsupport::BankEntry> entries = {
//         { "a.2db", textureBytes },
//         { "0000.3dg", geometryBytes },
//     };
//     std::vector<uint32_t> offsets = testsupport::writeBank(path, entries);
//     // loadBNK(file)["a.2db"] == offsets[0]; the file holds textureBytes there.
//
// An entry's data starts at its entry offset, so a reader that seeks
// "entry offset + d" finds data[d]. Entry writers build `data` with the
// append* helpers below and let the bank place it.
namespace testsupport {

// The bank layout as the format states it, kept apart from the reader's own
// constants so that a wrong constant in the reader cannot pass through both.
namespace bankLayout {
constexpr uint32_t entryCountAt = 40;
constexpr uint32_t entryTableOffsetAt = 48;
constexpr uint32_t nameTableOffsetAt = 56;
constexpr uint32_t entryNumberTableOffsetAt = 60;
constexpr uint32_t headerSize = 64;
constexpr uint32_t tableOffsetBase = 8;  // a table begins at its offset + 8
constexpr uint32_t entryRecordSize = 20; // u32 entry offset, then 16 bytes not read
constexpr uint32_t maxOneByteEntryNumbers = 256;
// What the writer puts in the bytes the format leaves unread.
constexpr unsigned char unreadFiller = 0xA5;
} // namespace bankLayout

struct BankEntry {
    std::string name; // base name + a four-character extension starting with "."
    std::string data; // the entry's bytes, from its entry offset on
};

struct Bank {
    std::string bytes;                 // the whole file
    std::vector<uint32_t> entryOffsets; // entry offset of each entry, in the order given
};

// Entry records follow the order given; names are grouped by extension in order
// of first appearance, and the entry-number table links the two. Groups get a
// second count byte when their name count needs one (more than 255 names), or
// when the extension's second character is "." (the reader would take it for
// one). Entry numbers take two bytes when there are more than 256 entries.
// Throws std::invalid_argument for a name the tables cannot hold (no extension,
// base name longer than 255 bytes) or for more than 65536 entries. A name given
// twice is written twice; the reader keeps the later one.
Bank buildBank(std::vector<BankEntry> const& entries);

// The index loadBNK reads from a bank file holding `bytes`. Throws
// std::runtime_error when no temporary file takes them.
std::map<std::string, unsigned long> indexOfBank(std::string const& bytes);

// Writes buildBank(entries) to `path` and returns the entry offsets.
std::vector<uint32_t> writeBank(std::string const& path, std::vector<BankEntry> const& entries);

// `bank` with one of its three tables (the header field at `offsetField` gives its
// offset, counted from byte 8), `size` bytes, copied to `to` and the header
// pointing there; the file grows with 0xEE bytes where `to` lies past its end. The
// old copy stays, unread. Lays a table inside or after the entries.
std::string withTableAt(std::string bank, uint32_t offsetField, uint32_t size, uint32_t to);

// Little-endian appenders for building entry data and hand-made tables.
void appendU8(std::string& out, unsigned value);
void appendU16(std::string& out, unsigned value);
void appendU32(std::string& out, uint32_t value);
void appendF32(std::string& out, float value);
// Overwrites four bytes at `position` (which must lie inside `out`).
void putU32(std::string& out, size_t position, uint32_t value);
// The little-endian u32 at `position` (which must lie inside `bytes`).
uint32_t u32At(std::string const& bytes, size_t position);

} // namespace testsupport
