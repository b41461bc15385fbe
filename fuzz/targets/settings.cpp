// The settings reader over any "settings.ini", read in a working directory of its
// own. What must hold: a setting changes only where the text, without its blanks
// and tabs, holds its key followed by "="; the data folder then holds no blank,
// tab, "=" or line feed; reading the same file again changes nothing (a later
// line wins, a malformed one keeps the value before it).
#include <fcntl.h>
#include <unistd.h>

#include "fuzz/FuzzSupport.h"
#include "gamedata/Options.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/TempWorkDir.h"

namespace {

struct Values {
    int preLoadTerrainTexture = Options::preLoadTerrainTexture;
    int reduceTerrainTextureByHalf = Options::reduceTerrainTextureByHalf;
    int preLoadHeightmap = Options::preLoadHeightmap;
    std::string path = Options::path;
    int raycastSize = Options::raycastSize;

    bool operator==(Values const& other) const
    {
        return preLoadTerrainTexture == other.preLoadTerrainTexture
            && reduceTerrainTextureByHalf == other.reduceTerrainTextureByHalf
            && preLoadHeightmap == other.preLoadHeightmap && path == other.path && raycastSize == other.raycastSize;
    }
};

std::string withoutBlanks(uint8_t const* data, size_t size)
{
    std::string kept;
    for (size_t i = 0; i < size; ++i)
        if (data[i] != ' ' && data[i] != '\t')
            kept += char(data[i]);
    return kept;
}

// Reads "settings.ini" in the scratch folder, then comes back: libFuzzer keeps
// its files relative to the directory it started in.
Values loadInScratchFolder()
{
    int const home = open(".", O_RDONLY | O_DIRECTORY);
    fuzz::require(home >= 0 && chdir(fuzz::scratchFolder().c_str()) == 0, "cannot enter the scratch folder");
    Options::Load();
    fuzz::require(fchdir(home) == 0, "cannot go back to the starting directory");
    close(home);
    return Values();
}

// `assignment` is the key and "=", and for the data folder its new value too.
void requireChangedOnlyByKey(bool changed, std::string const& text, std::string const& assignment)
{
    if (changed && text.find(assignment) == std::string::npos)
        fuzz::require(false, "a setting changed by a text without its key");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    testsupport::OptionsSnapshot keepSettings;
    Values const defaults;
    testsupport::writeFile(fuzz::scratchFolder() + "/settings.ini", std::string(reinterpret_cast<char const*>(data), size));
    Values const read = loadInScratchFolder();

    std::string const text = withoutBlanks(data, size);
    requireChangedOnlyByKey(read.preLoadTerrainTexture != defaults.preLoadTerrainTexture, text,
        "loadterraintexturesatstart=");
    requireChangedOnlyByKey(read.reduceTerrainTextureByHalf != defaults.reduceTerrainTextureByHalf, text,
        "reduceterraintexturebyhalf=");
    requireChangedOnlyByKey(read.preLoadHeightmap != defaults.preLoadHeightmap, text, "loadheightmapatstart=");
    requireChangedOnlyByKey(read.path != defaults.path, text, "pathtoquenzo=" + read.path);
    requireChangedOnlyByKey(read.raycastSize != defaults.raycastSize, text, "raycastsize=");
    fuzz::require(read.path.find_first_of(" \t=\n") == std::string::npos, "a data folder with a blank, tab, \"=\" or line feed");
    fuzz::require(loadInScratchFolder() == read, "a second read of the same file changed a setting");
    return 0;
}
