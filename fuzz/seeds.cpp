// Writes a seed corpus for each fuzz target into FOLDER/<target>/ (fuzz/SeedCorpus.h):
// the fixture seeds, and the regression files of REGRESSIONS (default
// fuzz/regressions/) laid out for their targets. Exits with 1, naming the file,
// when a regression file's name tells no target.
//
//     fuzz_seeds FOLDER [REGRESSIONS]
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/SeedCorpus.h"
#include "tests/support/TempWorkDir.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FOLDER [REGRESSIONS]\n", argv[0]);
        return 2;
    }
    std::string const folder = argv[1];
    std::string const regressions = argc == 3 ? argv[2] : std::string(EDITOR_SOURCE_DIR) + "/fuzz/regressions";
    if (!std::filesystem::is_directory(regressions)) {
        std::fprintf(stderr, "no regression folder %s\n", regressions.c_str());
        return 1;
    }
    std::vector<std::string> const untargeted = fuzz::untargetedRegressions(regressions);
    for (std::string const& file : untargeted)
        std::fprintf(stderr, "no fuzz target takes %s: its name starts with no target's prefix "
            "(tests/support/RegressionTargets.cpp)\n", file.c_str());
    if (!untargeted.empty())
        return 1;
    for (std::string const& target : fuzz::seededTargets())
        for (fuzz::Seed const& seed : fuzz::seedsOf(target, regressions))
            testsupport::writeFile(folder + "/" + target + "/" + seed.name, seed.bytes);
    return 0;
}
