#include "tests/support/CapturedOutput.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace testsupport {

namespace {

size_t const readChunk = 64 * 1024;

[[noreturn]] void fail(int error, std::string const& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// What the C and C++ streams still hold goes where it was written for, before
// the descriptors change under them.
void flushStandardStreams()
{
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

std::string temporaryFolder()
{
    std::error_code unset;
    std::filesystem::path const folder = std::filesystem::temp_directory_path(unset);
    return unset ? "/tmp" : folder.string();
}

// A file without a name: never named where the file system can make one so
// (O_TMPFILE), otherwise unnamed right after it is made.
int unnamedFile()
{
    std::string const folder = temporaryFolder();
    int const file = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file >= 0)
        return file;
    std::string path = folder + "/captured-output-XXXXXX";
    int const named = mkostemp(path.data(), O_CLOEXEC);
    if (named < 0) {
        int const error = errno;
        fail(error, "cannot make a file to capture output in " + folder);
    }
    unlink(path.c_str());
    return named;
}

std::string contentOf(int file)
{
    std::string content;
    std::string chunk(readChunk, '\0');
    off_t at = 0;
    while (true) {
        ssize_t const got = pread(file, chunk.data(), chunk.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(errno, "cannot read the captured output back");
        if (got == 0)
            return content;
        content.append(chunk.data(), static_cast<size_t>(got));
        at += got;
    }
}

} // namespace

CapturedStream::CapturedStream(int stream)
    : stream(stream)
    , original(-1)
    , file(unnamedFile())
{
    // Kept out of the processes that the action starts, which inherit only the
    // redirected stream.
    original = fcntl(stream, F_DUPFD_CLOEXEC, 0);
    if (original < 0) {
        int const error = errno;
        close(file);
        fail(error, "cannot keep the stream to capture");
    }
    flushStandardStreams();
    if (dup2(file, stream) < 0) {
        int const error = errno;
        close(original);
        close(file);
        fail(error, "cannot redirect the stream to capture");
    }
}

CapturedStream::~CapturedStream()
{
    restore();
    if (file >= 0)
        close(file);
}

std::string CapturedStream::text()
{
    restore();
    std::string content = contentOf(file);
    close(file);
    file = -1;
    return content;
}

void CapturedStream::restore()
{
    if (original < 0)
        return;
    flushStandardStreams();
    dup2(original, stream);
    close(original);
    original = -1;
}

} // namespace testsupport
