#pragma once

#include <string>

// Counts how often a file, opened for writing, is closed again from the moment
// the object is made: one save that opens, writes and closes the file counts 1.
namespace testsupport {

class FileWrites {
public:
    explicit FileWrites(std::string const& path);
    ~FileWrites();
    FileWrites(FileWrites const&) = delete;
    FileWrites& operator=(FileWrites const&) = delete;

    // Closes after writing since the last call; -1 when the file cannot be watched.
    int closedAfterWriting();

private:
    int queue;
};

} // namespace testsupport
