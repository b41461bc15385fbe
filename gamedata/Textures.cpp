#include "gamedata/Textures.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "gamedata/EntryChunks.h"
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

unsigned char* nameBuffer(unsigned char const* name)
{
    unsigned char* buffer = new unsigned char[textureNameLength];
    std::copy(name, name + textureNameLength, buffer);
    return buffer;
}

// Each pair keeps a name buffer of its own, so every buffer is released once.
std::pair<unsigned char*, unsigned int> sharing(std::pair<unsigned char*, unsigned int> const& loaded)
{
    return { nameBuffer(loaded.first), loaded.second };
}

void warnRefused(std::string const& entryName, TextureEntryClaim const& claim)
{
    std::cout << "[WARNING] common texture refused: " << entryName << " needs " << claim.storageBytes
              << " bytes of texture memory (" << claim.width << " x " << claim.height << ")" << std::endl;
}

} // namespace

void loadCommonTextures()
{
    std::string const path = Options::path + commonBankFile;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    loadCommonTexturesFrom(file);
    std::fclose(file);
}

void loadCommonTexturesFrom(FILE* file)
{
    // The index is ordered by entry name, which gives the table its order.
    std::map<std::string, unsigned long> const index = loadBNK(file);
    // Every distinct entry's claim is weighed before any texture is made: the
    // allowance depends on the data of all of them.
    std::map<unsigned long, TextureEntryClaim> claims;
    for (auto const& entry : index)
        if (isTextureEntry(entry.first) && claims.find(entry.second) == claims.end())
            claims.emplace(entry.second, readTextureEntryClaim(file, entry.second));
    // Entries that share their bytes count them once.
    entry::CoveredBytes covered(file);
    for (auto const& claim : claims)
        covered.add(claim.second.begin, claim.second.length);
    std::uint64_t left = textureMemoryPerDataByte * covered.total() + textureMemoryAlwaysAllowed;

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
        TextureEntryClaim const& claim = claims.at(entry.second);
        if (claim.storageBytes > left) {
            warnRefused(entry.first, claim);
            Textures::maps.push_back({ nameBuffer(claim.name), 0 });
            continue;
        }
        left -= claim.storageBytes;
        Textures::maps.push_back(load2DB(file, entry.second));
    }
}
