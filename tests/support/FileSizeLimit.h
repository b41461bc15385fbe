#pragma once

#include <sys/resource.h>

#include <csignal>

// Refuses, for the object's life, every write of this process that would reach
// past `bytes` into any file, with EFBIG ("File too large"), even inside a file
// that is already longer: a disk that takes no more, without mounting one.
// Works as root too. The signal such a write raises is ignored meanwhile.
namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(FileSizeLimit const&) = delete;
    FileSizeLimit& operator=(FileSizeLimit const&) = delete;

    // The limit took effect.
    bool active() const { return set; }

private:
    rlimit previous;
    void (*previousHandler)(int);
    bool set;
};

} // namespace testsupport
