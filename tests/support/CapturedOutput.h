#pragma once

#include <unistd.h>

#include <string>

// What an action prints, for tests of the system's messages.
//
// The stream goes into a file that has no name (GoogleTest's own capture names
// one in /tmp, whatever TMPDIR says, which a run stopped meanwhile leaves
// behind), so a capture leaves nothing however the process ends. Not a pipe:
// the action runs on this thread, and would block once it filled the pipe.
namespace testsupport {

// One standard stream (STDOUT_FILENO or STDERR_FILENO) sent into a file of its
// own from construction until text(), which puts the stream back; so does the
// destructor, should the action throw. Captures nest, of one stream too.
class CapturedStream {
public:
    explicit CapturedStream(int stream);
    ~CapturedStream();
    CapturedStream(CapturedStream const&) = delete;
    CapturedStream& operator=(CapturedStream const&) = delete;

    // Puts the stream back and answers what was written to it meanwhile.
    std::string text();

private:
    void restore();

    int stream;
    int original;
    int file;
};

// What `action` prints on standard output.
template <typename Action>
std::string outputOf(Action action)
{
    CapturedStream captured(STDOUT_FILENO);
    action();
    return captured.text();
}

// What `action` prints on standard error.
template <typename Action>
std::string errorsOf(Action action)
{
    CapturedStream captured(STDERR_FILENO);
    action();
    return captured.text();
}

// What an action prints on both streams.
struct Printed {
    std::string output;
    std::string errors;
};

template <typename Action>
Printed printedBy(Action action)
{
    Printed printed;
    printed.errors = errorsOf([&] { printed.output = outputOf(action); });
    return printed;
}

} // namespace testsupport
