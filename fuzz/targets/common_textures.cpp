// The common texture table over any common bank file. The input is the file,
// written as "commonworld.bnk" into a data folder of its own; bit 0 of its first
// byte (a header byte no reader reads) gives the halving setting.
// What must hold: one pair per ".2db" entry in entry-name order, each with the
// entry's name bytes; names that share an entry offset share one texture, so no
// more textures are made than there are distinct offsets; every texture live, and
// none left once the table is released. Memory is bounded per call by the texture
// entry target, not here: each distinct entry may take that allowance.
#include <map>

#include "fuzz/FuzzSupport.h"
#include "fuzz/GlLedger.h"
#include "gamedata/Options.h"
#include "gamedata/Textures.h"
#include "gamedata/_BNKLoader.h"
#include "tests/support/CommonTextureTable.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/TextureEntryWriter.h"

namespace {

std::string const extension = ".2db";
constexpr size_t nameLength = 8;

struct TextureEntry {
    unsigned long offset;
    std::string name; // the 8 bytes at the entry's name field, 0 past the end of the file
};

std::vector<TextureEntry> textureEntries(uint8_t const* data, size_t size)
{
    fuzz::InputFile input(data, size);
    std::vector<TextureEntry> entries;
    for (auto const& entry : loadBNK(input.file)) {
        std::string const& name = entry.first;
        if (name.size() < extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        // The reader seeks to the size field in 32 bits and reads on from there.
        uint64_t const nameAt = uint32_t(entry.second + testsupport::textureEntrySizeField)
            + uint64_t(testsupport::textureEntryNameField - testsupport::textureEntrySizeField);
        std::string bytes(nameLength, '\0');
        for (size_t i = 0; i < nameLength; ++i)
            if (nameAt + i < size)
                bytes[i] = char(data[nameAt + i]);
        entries.push_back({ entry.second, bytes });
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGl();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    testsupport::OptionsSnapshot keepSettings;
    Options::path = fuzz::scratchFolder() + "/common";
    Options::reduceTerrainTextureByHalf = size > 0 ? data[0] & 1 : 0;
    testsupport::writeFile(Options::path + "/commonworld.bnk", std::string(reinterpret_cast<char const*>(data), size));
    std::vector<TextureEntry> const entries = textureEntries(data, size);

    loadCommonTextures();
    fuzz::require(Textures::maps.size() == entries.size(), "not one pair per texture entry");
    std::map<unsigned long, unsigned int> textureAt;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto const& pair = Textures::maps[i];
        fuzz::require(pair.second == 0 || fuzz::isLiveTexture(pair.second), "a pair whose texture is not live");
        fuzz::require(pair.first != nullptr && std::string(reinterpret_cast<char*>(pair.first), nameLength) == entries[i].name,
            "a pair whose name is not its entry's, or out of entry-name order");
        auto const shared = textureAt.emplace(entries[i].offset, pair.second);
        fuzz::require(shared.first->second == pair.second, "names on one entry offset with different textures");
    }
    fuzz::require(fuzz::liveTextures() <= textureAt.size(), "more textures made than distinct entry offsets");

    // Each input releases the table the editor would keep for the whole run.
    testsupport::releaseCommonTextures();
    fuzz::requireNoLiveGlNames("after the table is released");
    return 0;
}
