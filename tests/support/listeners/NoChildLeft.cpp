// Linked into every test executable (not into editor_support, which tools and
// benchmarks link without GoogleTest): registers itself before main runs.

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include "tests/support/ChildrenLeft.h"

namespace {

// After every test nothing it started is left, running or unreaped. What is left
// fails the test and is ended, so that the next test run in the same process is
// not blamed for it.
class NoChildLeft : public ::testing::EmptyTestEventListener {
    void OnTestEnd(::testing::TestInfo const&) override
    {
        EXPECT_EQ(testsupport::childrenLeft(), "") << "children of the test process left when the test ended";
        testsupport::endChildrenLeft();
    }
};

struct Registrar {
    Registrar()
    {
        // A process whose parent ends comes to this one rather than to PID 1, so
        // what a test's children leave behind them (a shell's background job, a
        // killed server's helper) is its child too, seen and ended above.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        ::testing::UnitTest::GetInstance()->listeners().Append(new NoChildLeft);
    }
} const registrar;

} // namespace
