// Writes a playable level (common bank and sector bank files) into a data folder.
//
//   generate_level [--out FOLDER] [--area X,Z ...] [--all-areas] [--texture-size N] [--seed N]
//
// Without --area or --all-areas it writes the areas that the editor shows first: those
// under the map camera's start view and the one under the 3D camera's start position.
#include "tests/support/LevelWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Printed after every usage error and for --help; the default areas it mentions come from
// LevelSpec's own initial list, which main keeps unless an area option is given.
char const usage[] =
    "usage: generate_level [--out FOLDER] [--area X,Z ...] [--all-areas] [--texture-size N] [--seed N]\n"
    "  --out FOLDER        data folder to write into (default: data)\n"
    "  --area X,Z          an area of the world to write; may be repeated\n"
    "                      (default: the areas under the editor's start views)\n"
    "  --all-areas         write all 30 areas (1920 sectors)\n"
    "  --texture-size N    terrain texture side in pixels, a multiple of 4 from 4 to 2048 (default: 256)\n"
    "  --seed N            terrain noise seed (default: 1)\n";

bool parseInt(char const* text, int& value)
{
    char* end = nullptr;
    // strtol skips leading white space, so " 7" reads as 7, while "", "7x" and "7 " fail; the
    // ±1000000 bound keeps the cast to int exact.
    long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < -1000000 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parseArea(char const* text, testsupport::LevelArea& area)
{
    char const* comma = std::strchr(text, ',');
    if (!comma)
        return false;
    // Splits at the first comma: "3,-2" gives 3 and -2, "3" fails for lack of a comma, and "3,4,5"
    // fails because "4,5" is not a whole number.
    return parseInt(std::string(text, comma).c_str(), area.areaX) && parseInt(comma + 1, area.areaZ);
}

int fail(std::string const& message)
{
    // Status 2 marks bad arguments, apart from 1 when writing the level fails and 0 for success or
    // --help.
    std::fprintf(stderr, "generate_level: %s\n%s", message.c_str(), usage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    testsupport::LevelSpec spec;
    bool areasGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string const option = argv[i];
        // An option that needs a value but ends the command line falls through to the
        // incomplete-option failure instead of reading past argv.
        bool const hasValue = i + 1 < argc;
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        // Options apply in order: --all-areas replaces whatever list came before, and a later
        // --area then appends to the full world list rather than replacing it.
        if (option == "--all-areas") {
            spec.areas = testsupport::worldAreas();
            areasGiven = true;
        } else if (option == "--out" && hasValue) {
            spec.folder = argv[++i];
        } else if (option == "--area" && hasValue) {
            testsupport::LevelArea area;
            if (!parseArea(argv[++i], area))
                return fail(std::string("bad area \"") + argv[i] + "\", expected X,Z");
            // Only the first --area drops the default areas; later ones append, so an area given
            // twice is kept twice.
            if (!areasGiven)
                spec.areas.clear();
            spec.areas.push_back(area);
            areasGiven = true;
        } else if (option == "--texture-size" && hasValue) {
            // Any integer within ±1000000 is accepted here and handed to writeLevel as given.
            if (!parseInt(argv[++i], spec.textureSize))
                return fail(std::string("bad texture size \"") + argv[i] + "\"");
        } else if (option == "--seed" && hasValue) {
            int seed = 0;
            // Negative seeds are refused so that the cast to unsigned keeps the number as typed.
            if (!parseInt(argv[++i], seed) || seed < 0)
                return fail(std::string("bad seed \"") + argv[i] + "\"");
            spec.seed = static_cast<unsigned int>(seed);
        } else {
            return fail("unknown or incomplete option \"" + option + "\"");
        }
    }

    // The timing covers writeLevel alone, not the argument parsing.
    auto const start = std::chrono::steady_clock::now();
    std::string error;
    if (!testsupport::writeLevel(spec, error)) {
        std::fprintf(stderr, "generate_level: %s\n", error.c_str());
        return 1;
    }
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The sector count is derived, not returned: each area counts as levelSectorsPerAreaSide
    // squared sectors.
    std::printf("wrote %zu areas (%zu sectors, %dx%d terrain textures) into %s in %.1f s\n", spec.areas.size(),
        spec.areas.size() * testsupport::levelSectorsPerAreaSide * testsupport::levelSectorsPerAreaSide,
        spec.textureSize, spec.textureSize, spec.folder.c_str(), seconds);
    return 0;
}
