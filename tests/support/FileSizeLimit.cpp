#include "tests/support/FileSizeLimit.h"

namespace testsupport {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
    : previous()
    , previousHandler(std::signal(SIGXFSZ, SIG_IGN))
    , set(false)
{
    if (getrlimit(RLIMIT_FSIZE, &previous) != 0)
        return;
    // Only the soft limit: it can be raised back up to the hard one afterwards.
    rlimit lowered = previous;
    lowered.rlim_cur = bytes;
    set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (set)
        setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
}

} // namespace testsupport
