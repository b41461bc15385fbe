#pragma once

#include <cstdint>

// Counts the heap allocations of every thread while it lives, through the
// sanitizer's malloc hook: what a reader call allocates, seen from outside it.
// The hook runs only in the sanitizer build (scripts/test); elsewhere available()
// is false and a test that needs the count skips.
//
//     testsupport::AllocationCount count;
//     loadCommonTextures();
//     EXPECT_LE(count.bytes(), limit);
namespace testsupport {

class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(AllocationCount const&) = delete;
    AllocationCount& operator=(AllocationCount const&) = delete;

    uint64_t bytes() const;
    uint64_t allocations() const;

    static bool available();

private:
    uint64_t bytesAtStart;
    uint64_t allocationsAtStart;
};

} // namespace testsupport
