#include "tests/support/FileWrites.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

FileWrites::FileWrites(std::string const& path)
    : queue(inotify_init1(IN_NONBLOCK))
{
    // Opens are watched too: the queue merges an event into an identical one just
    // before it, and an open between two closes keeps them apart.
    if (queue >= 0 && inotify_add_watch(queue, path.c_str(), IN_OPEN | IN_CLOSE_WRITE) < 0) {
        close(queue);
        queue = -1;
    }
}

FileWrites::~FileWrites()
{
    if (queue >= 0)
        close(queue);
}

int FileWrites::closedAfterWriting()
{
    if (queue < 0)
        return -1;
    int closes = 0;
    alignas(inotify_event) char buffer[4096];
    ssize_t length = 0;
    while ((length = read(queue, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + length;) {
            inotify_event const* event = reinterpret_cast<inotify_event const*>(at);
            closes += (event->mask & IN_CLOSE_WRITE) != 0;
            at += sizeof(inotify_event) + event->len;
        }
    }
    return closes;
}

} // namespace testsupport
