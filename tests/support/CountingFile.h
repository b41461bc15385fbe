#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// An in-memory file behind a read-only FILE* that counts what a reader asks of
// it: the work of a reader seen from outside it. The stream is unbuffered, so
// every byte counted is a byte the reader asked for.
//
//     testsupport::CountingFile bank(bytes);
//     std::vector<Object*> objects = load3DG(bank.file, entryOffset);
//     EXPECT_LE(bank.bytesRead, 2 * bytes.size());
//     EXPECT_EQ(bank.mostReadIn(recordAt, recordEnd), 1u); // each byte read once
namespace testsupport {

class CountingFile {
public:
    explicit CountingFile(std::string bytes);
    ~CountingFile();
    CountingFile(CountingFile const&) = delete;
    CountingFile& operator=(CountingFile const&) = delete;

    void resetCounts();
    // How often the most read byte of [begin, end) was read.
    uint32_t mostReadIn(size_t begin, size_t end) const;

    FILE* file;
    std::string bytes;
    uint64_t position;
    uint64_t bytesRead;             // bytes handed to the reader
    uint64_t seeks;                 // fseek and ftell calls
    std::vector<uint32_t> timesRead; // per byte of the file
};

} // namespace testsupport
