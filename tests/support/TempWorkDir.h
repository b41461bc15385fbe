#pragma once

#include <string>

namespace testsupport {

// A fresh temporary folder that becomes the working directory for the object's
// life: "settings.ini", "shaders/..." and relative data paths resolve inside it.
// The previous working directory comes back and the folder is removed at the end.
class TempWorkDir {
public:
    TempWorkDir();
    ~TempWorkDir();
    TempWorkDir(TempWorkDir const&) = delete;
    TempWorkDir& operator=(TempWorkDir const&) = delete;

    std::string const& path() const { return dir; }
    // Writes a text file relative to the folder, creating its parent folders.
    void writeFile(std::string const& relativePath, std::string const& content) const;
    // Copies the repository's "shaders/" folder into this one.
    void copyShaders() const;

private:
    std::string dir;
    std::string previous;
};

// A temporary folder that is removed with the object, without changing the
// working directory.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::string const& path() const { return dir; }

private:
    std::string dir;
};

std::string readFile(std::string const& path);
void writeFile(std::string const& path, std::string const& content);
bool fileExists(std::string const& path);

} // namespace testsupport
