#pragma once

#include <gtest/gtest.h>

#include <string>

// What an action prints, for tests of the system's messages.
namespace testsupport {

// What `action` prints on standard output.
template <typename Action>
std::string outputOf(Action action)
{
    ::testing::internal::CaptureStdout();
    action();
    return ::testing::internal::GetCapturedStdout();
}

// What `action` prints on standard error.
template <typename Action>
std::string errorsOf(Action action)
{
    ::testing::internal::CaptureStderr();
    action();
    return ::testing::internal::GetCapturedStderr();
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
