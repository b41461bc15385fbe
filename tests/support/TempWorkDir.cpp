/*
 * Creates per-test temporary folders with mkdtemp under the system temp directory. TempWorkDir
 * also makes the folder the working directory and restores the old one before removing it; TempDir
 * only removes its folder. The free helpers read and write whole files in binary mode.
 */
#include "tests/support/TempWorkDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

std::string makeTempDir()
{
    // mkdtemp rewrites the XXXXXX in place, so the string must be writable and then holds the
    // created name.
    std::string pattern = (fs::temp_directory_path() / "editor-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

} // namespace

// Members start in declaration order, so previous is captured before the working directory
// changes.
TempWorkDir::TempWorkDir()
    : dir(makeTempDir())
    , previous(fs::current_path().string())
{
    fs::current_path(dir);
}

TempWorkDir::~TempWorkDir()
{
    // The error_code overloads keep the destructor from throwing, and the working directory moves
    // out before the folder is removed.
    std::error_code ignored;
    fs::current_path(previous, ignored);
    fs::remove_all(dir, ignored);
}

void TempWorkDir::writeFile(std::string const& relativePath, std::string const& content) const
{
    testsupport::writeFile(dir + "/" + relativePath, content);
}

void TempWorkDir::copyShaders() const
{
    fs::copy(fs::path(EDITOR_SOURCE_DIR) / "shaders", fs::path(dir) / "shaders",
        fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TempDir::TempDir()
    : dir(makeTempDir())
{
}

TempDir::~TempDir()
{
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

std::string readFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened gives an empty string.
    content << in.rdbuf();
    return content.str();
}

void writeFile(std::string const& path, std::string const& content)
{
    fs::path target(path);
    // A bare file name has no parent folder to create.
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

bool fileExists(std::string const& path)
{
    return fs::exists(path);
}

} // namespace testsupport
