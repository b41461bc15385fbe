#include "gamedata/Textures.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "gamedata/Options.h"
#include "gamedata/_2DBLoader.h"
#include "gamedata/_BNKLoader.h"

std::vector<std::pair<unsigned char*, unsigned int>> Textures::maps;

namespace {

char const* const commonBankFile = "/commonworld.bnk";
std::string const textureExtension = ".2db";
size_t const textureNameLength = 8;

bool isTextureEntry(std::string const& name)
{
    return name.size() >= textureExtension.size()
        && name.compare(name.size() - textureExtension.size(), textureExtension.size(), textureExtension) == 0;
}

// Each pair keeps a name buffer of its own, so every buffer is released once.
std::pair<unsigned char*, unsigned int> sharing(std::pair<unsigned char*, unsigned int> const& loaded)
{
    unsigned char* name = new unsigned char[textureNameLength];
    std::copy(loaded.first, loaded.first + textureNameLength, name);
    return { name, loaded.second };
}

} // namespace

void loadCommonTextures()
{
    std::string const path = Options::path + commonBankFile;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    // The index is ordered by entry name, which gives the table its order.
    std::map<std::string, unsigned long> const index = loadBNK(file);
    // Names on one entry offset share the texture read for the first of them:
    // a small bank must not upload one entry once per name.
    std::map<unsigned long, size_t> firstPairAt;
    for (auto const& entry : index) {
        if (!isTextureEntry(entry.first))
            continue;
        auto const first = firstPairAt.find(entry.second);
        if (first != firstPairAt.end()) {
            Textures::maps.push_back(sharing(Textures::maps[first->second]));
            continue;
        }
        firstPairAt.emplace(entry.second, Textures::maps.size());
        Textures::maps.push_back(load2DB(file, entry.second));
    }
    std::fclose(file);
}
