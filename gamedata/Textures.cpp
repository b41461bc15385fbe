#include "gamedata/Textures.h"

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

bool isTextureEntry(std::string const& name)
{
    return name.size() >= textureExtension.size()
        && name.compare(name.size() - textureExtension.size(), textureExtension.size(), textureExtension) == 0;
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
    for (auto const& entry : index)
        if (isTextureEntry(entry.first))
            Textures::maps.push_back(load2DB(file, entry.second));
    std::fclose(file);
}
