#pragma once

#include <cstdint>

// Counts the steps the readers of gamedata/ take while it lives: CPU work that
// neither a file nor the allocator sees (a walk over flags, a scan of a list of
// names), counted from outside the readers, the same on every run and machine.
// The sanitizer build (scripts/test) counts the basic blocks they enter, the fuzz
// build (scripts/fuzz) the memory loads they make, both through SanitizerCoverage
// callbacks (tests/support/hooks/WorkSteps.cpp); in other builds nothing counts,
// available() is false and a test that needs the count skips its bound.
//
//     testsupport::WorkCount work;
//     load3DD(file, entryOffset, objects, materials);
//     EXPECT_LE(work.steps(), stepsPerByte * bytes.size());
namespace testsupport {

class WorkCount {
public:
    WorkCount();
    WorkCount(WorkCount const&) = delete;
    WorkCount& operator=(WorkCount const&) = delete;

    uint64_t steps() const;

    static bool available();

private:
    uint64_t stepsAtStart;
};

} // namespace testsupport
