// Writes the bank files that once made a reader work, allocate or write far
// beyond their size, for the regression replay test and the fuzzers' corpora
// (tests/support/RegressionTargets.cpp lays each out for the target its name
// begins with, and scripts/fuzz's seed writer adds it to that target's corpus).
//
//   write_regression_files [FOLDER]     (default: fuzz/regressions)
//
// Each file is a whole bank file; tests/gamedata/RegressionFileTest.cpp says how
// each is replayed. Sector files hold the entries of the sector (0, 0, 0, 0).
// Files the fuzzers found ("...-fuzz-finding.bnk") are kept as found and not
// written here.
#include "tests/support/CommonBanks.h"
#include "tests/support/HostileFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

testsupport::SectorGridIndex const regressionSector { 0, 0, 0, 0 };

struct RegressionFile {
    char const* name;
    std::string bytes;
};

bool write(std::string const& folder, RegressionFile const& file)
{
    std::string const path = folder + "/" + file.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.bytes.data(), std::streamsize(file.bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), file.bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: write_regression_files [FOLDER]\n");
        return 2;
    }
    std::string const folder = argc == 2 ? argv[1] : "fuzz/regressions";
    std::filesystem::create_directories(folder);
    using namespace testsupport;
    RegressionFile const files[] = {
        { "instances-sharing-one-material-list.bnk", sharedMaterialListBank(500, 120, 150).bytes },
        { "instances-on-distinct-material-lists-100k.bnk", distinctMaterialListsBank(420, 420).bytes },
        { "instances-on-distinct-material-lists-1m.bnk", distinctMaterialListsBank(4200, 4200).bytes },
        { "geometry-records-sharing-one-object.bnk", sharedObjectRecordBank(1000, 1000, false).bytes },
        { "geometry-records-inside-one-object.bnk", sharedObjectRecordBank(1000, 1000, true).bytes },
        { "textures-names-sharing-one-entry.bnk", sharedTextureEntryBank(20, 4096, 4096).bytes },
        { "sector-texture-claiming-16-mib.bnk", sectorTextureClaimBank(regressionSector, 2048, 2048).bytes },
        { "geometry-prims-sharing-one-vertex-block.bnk",
            buildBank({ { "scene.3dg", sharedVertexBlockEntry(150, 1000, 30, true) } }).bytes },
        { "sector-heightmap-block-wrapping.bnk",
            sectorBankWithHeightmapEntryAt(regressionSector, 2500, 0xFFFFFFFFu - 199).bytes },
        // Texture entries 64 bytes apart whose pixel data all runs to the end of the
        // file, each claiming pixels that its own share of the file allowed.
        { "common-textures-sharing-one-tail-100kb.bnk", commonTailBank(100, 1024, 512, 100000).bytes },
        { "common-textures-sharing-one-tail-1mb.bnk", commonTailBank(1000, 2048, 2048, 1000000).bytes },
        // Textures 1 texel wide, each with a byte of pixel data for every 64 of its
        // pixels: the driver keeps each in 16 times its pixel bytes.
        { "common-textures-narrow-1x16384.bnk", commonShapeBank(8, 1, 16384, 1024).bytes },
    };
    for (RegressionFile const& file : files)
        if (!write(folder, file))
            return 1;
    return 0;
}
