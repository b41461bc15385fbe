#include "tests/support/WorkCount.h"

#include "gamedata/EntryChunks.h"

#ifdef EDITOR_WORK_COUNT
extern "C" uint64_t editorWorkSteps;
#endif

namespace testsupport {

namespace {

uint64_t stepsSoFar()
{
#ifdef EDITOR_WORK_COUNT
    return editorWorkSteps;
#else
    return 0;
#endif
}

} // namespace

WorkCount::WorkCount()
    : stepsAtStart(stepsSoFar())
{
}

uint64_t WorkCount::steps() const
{
    return stepsSoFar() - stepsAtStart;
}

bool WorkCount::available()
{
    // A reader's helper that loops over a name: instrumented, it takes steps.
    WorkCount probe;
    unsigned char const name[entry::nameSize] = { 'p', 'r', 'o', 'b', 'e' };
    volatile size_t length = entry::nameText(name).size();
    (void)length;
    return probe.steps() > 0;
}

} // namespace testsupport
