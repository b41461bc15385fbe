/*
 * Backs CountingFile's FILE* with fopencookie callbacks over its in-memory bytes. Reads copy from
 * position and count each byte handed out; seeks move position and count each call.
 */
#include "tests/support/CountingFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

ssize_t readCounted(void* cookie, char* into, size_t count)
{
    CountingFile& counting = *static_cast<CountingFile*>(cookie);
    // A position past the end leaves nothing to read, and a zero-byte read is end of file to
    // stdio.
    uint64_t const left = counting.position < counting.bytes.size() ? counting.bytes.size() - counting.position : 0;
    size_t const given = static_cast<size_t>(std::min<uint64_t>(count, left));
    std::memcpy(into, counting.bytes.data() + counting.position, given);
    for (size_t i = 0; i < given; ++i)
        ++counting.timesRead[counting.position + i];
    counting.position += given;
    counting.bytesRead += given;
    return static_cast<ssize_t>(given);
}

int seekCounted(void* cookie, off64_t* offset, int whence)
{
    CountingFile& counting = *static_cast<CountingFile*>(cookie);
    ++counting.seeks;
    int64_t const base = whence == SEEK_SET ? 0
        : whence == SEEK_CUR                ? int64_t(counting.position)
                                            : int64_t(counting.bytes.size());
    int64_t const target = base + *offset;
    // A negative target fails and leaves position as it was; a target past the end is allowed.
    if (target < 0)
        return -1;
    counting.position = uint64_t(target);
    *offset = target;
    return 0;
}

} // namespace

CountingFile::CountingFile(std::string content)
    : file(nullptr)
    , bytes(std::move(content))
    , position(0)
    , bytesRead(0)
    , seeks(0)
    , timesRead(bytes.size(), 0)
{
    cookie_io_functions_t const io { readCounted, nullptr, seekCounted, nullptr };
    file = fopencookie(this, "rb", io);
    // Unbuffered, each fread reaches readCounted. Without a stream the tests cannot run, so it
    // aborts.
    if (!file || std::setvbuf(file, nullptr, _IONBF, 0) != 0) {
        std::perror("CountingFile");
        std::abort();
    }
}

CountingFile::~CountingFile()
{
    std::fclose(file);
}

void CountingFile::resetCounts()
{
    bytesRead = 0;
    seeks = 0;
    std::fill(timesRead.begin(), timesRead.end(), 0);
}

uint32_t CountingFile::mostReadIn(size_t begin, size_t end) const
{
    end = std::min(end, timesRead.size());
    // End is clamped to the file; an empty range gives 0.
    return begin < end ? *std::max_element(timesRead.begin() + begin, timesRead.begin() + end) : 0;
}

} // namespace testsupport
