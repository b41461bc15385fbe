#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/CapturedOutput.h"

// The capture of what an action prints, which every test of the system's
// messages stands on: each stream whole and apart, however it was written, and
// no file left behind with a name.
namespace {

using testsupport::outputOf;
using testsupport::Printed;
using testsupport::printedBy;

// More than a pipe holds (64 KiB), and more than one read of the capture's file.
size_t const longTextBytes = 300 * 1024;

std::string longText(char const* line)
{
    std::string text;
    for (int i = 0; text.size() < longTextBytes; ++i)
        text += line + std::to_string(i) + "\n";
    return text;
}

void writeTo(int descriptor, std::string const& text)
{
    if (write(descriptor, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::abort();
}

struct Case {
    char const* name;
    void (*print)();
    std::string output;
    std::string errors;
};

// No line ends: a stream held in a buffer until the process ends comes out
// only where a flush sends it.
Case const cases[] = {
    { "nothing", [] {}, "", "" },
    { "C stdio", [] { std::printf("out"), std::fprintf(stderr, "err"); }, "out", "err" },
    { "C++ streams", [] { std::cout << "out", std::cerr << "err", std::clog << " log"; }, "out", "err log" },
    { "both kinds, in the order written",
        [] { std::printf("1 "), std::cout << "2 ", std::puts("3"), std::fputs("a ", stderr), std::cerr << "b"; },
        "1 2 3\n", "a b" },
    { "the descriptors", [] { writeTo(STDOUT_FILENO, "out"), writeTo(STDERR_FILENO, "err"); }, "out", "err" },
    { "a child process",
        [] {
            int const status = std::system("printf out; printf err >&2");
            static_cast<void>(status);
        },
        "out", "err" },
    { "more than a pipe holds",
        [] { std::fputs(longText("output ").c_str(), stdout), std::cerr << longText("errors "); },
        longText("output "), longText("errors ") },
};

std::string identity(struct stat const& status)
{
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// Which file a descriptor names, as "device:inode".
std::string fileOf(int descriptor)
{
    struct stat status {};
    return fstat(descriptor, &status) == 0 ? identity(status) : "none";
}

// The files without a name that this process holds open, as /proc shows them.
std::vector<std::string> unnamedFilesOpen()
{
    std::vector<std::string> files;
    std::error_code ignored;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
        struct stat status {};
        if (stat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 0)
            files.push_back(std::filesystem::read_symlink(entry.path(), ignored).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(CapturedOutputTest, EachStreamIsCapturedWholeAndApart)
{
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const output = fileOf(STDOUT_FILENO);
        std::string const errors = fileOf(STDERR_FILENO);
        std::vector<std::string> const unnamed = unnamedFilesOpen();

        Printed const printed = printedBy(c.print);

        EXPECT_EQ(printed.output, c.output);
        EXPECT_EQ(printed.errors, c.errors);
        EXPECT_EQ(fileOf(STDOUT_FILENO), output) << "standard output not put back";
        EXPECT_EQ(fileOf(STDERR_FILENO), errors) << "standard error not put back";
        EXPECT_EQ(unnamedFilesOpen(), unnamed) << "the capture's files left open";
    }
}

// Captures inside captures, of the same stream too: each gets what was printed
// while it was the innermost.
TEST(CapturedOutputTest, CapturesNest)
{
    std::string inner;
    Printed nested;
    Printed const outer = printedBy([&] {
        std::printf("outer, ");
        inner = outputOf([] { std::printf("inner"); });
        nested = printedBy([] { std::printf("nested"), std::fprintf(stderr, "nested errors"); });
        std::printf("outer again");
        std::fprintf(stderr, "outer errors");
    });
    EXPECT_EQ(outer.output, "outer, outer again");
    EXPECT_EQ(outer.errors, "outer errors");
    EXPECT_EQ(inner, "inner");
    EXPECT_EQ(nested.output, "nested");
    EXPECT_EQ(nested.errors, "nested errors");
}

TEST(CapturedOutputTest, StreamsComeBackWhenTheActionThrows)
{
    std::string const output = fileOf(STDOUT_FILENO);
    std::string const errors = fileOf(STDERR_FILENO);
    EXPECT_THROW(printedBy([] {
        std::printf("thrown away");
        throw std::runtime_error("thrown");
    }),
        std::runtime_error);
    EXPECT_EQ(fileOf(STDOUT_FILENO), output);
    EXPECT_EQ(fileOf(STDERR_FILENO), errors);
}

// The names in `folder` of the file that `descriptor` names.
std::vector<std::string> namesIn(std::string const& folder, int descriptor)
{
    std::vector<std::string> names;
    std::string const file = fileOf(descriptor);
    std::error_code ignored;
    for (auto const& entry : std::filesystem::directory_iterator(folder, ignored)) {
        struct stat status {};
        if (lstat(entry.path().c_str(), &status) == 0 && identity(status) == file)
            names.push_back(entry.path().string());
    }
    return names;
}

// A run stopped during a capture leaves no file of it behind: what the streams
// go into has no name, neither in the system's temporary folder (where
// GoogleTest's own capture makes gtest_captured_stream.*, whatever TMPDIR says)
// nor in TMPDIR.
TEST(CapturedOutputTest, TheCapturedStreamsGoIntoFilesWithoutNames)
{
    struct Stream {
        char const* name;
        int descriptor;
        nlink_t names = 1;
        std::set<std::string> inTemporaryFolders;
    };
    Stream streams[] = { { "standard output", STDOUT_FILENO, 1, {} }, { "standard error", STDERR_FILENO, 1, {} } };
    std::string const folders[] = { "/tmp", std::filesystem::temp_directory_path().string() };

    printedBy([&] {
        for (Stream& stream : streams) {
            struct stat status {};
            if (fstat(stream.descriptor, &status) == 0)
                stream.names = status.st_nlink;
            for (std::string const& folder : folders) {
                std::vector<std::string> const names = namesIn(folder, stream.descriptor);
                stream.inTemporaryFolders.insert(names.begin(), names.end());
            }
        }
    });

    for (Stream const& stream : streams) {
        SCOPED_TRACE(stream.name);
        EXPECT_EQ(stream.names, 0u) << "the capture's file has a name";
        EXPECT_EQ(stream.inTemporaryFolders, std::set<std::string> {});
    }
}

} // namespace
