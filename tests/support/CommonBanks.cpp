#include "tests/support/CommonBanks.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "tests/support/TextureEntryWriter.h"

namespace testsupport {

namespace {

// The size field counts 64 bytes before the pixel data.
constexpr uint32_t sizeBeforePixelData = 64;

std::string baseName(size_t k)
{
    char name[16];
    std::snprintf(name, sizeof name, "t%04zu", k);
    return name;
}

} // namespace

std::string commonTailEntryName(size_t k)
{
    return baseName(k) + ".2db";
}

Bank commonTailBank(size_t entries, int width, int height, size_t tail)
{
    if (entries == 0 || entries > 10000)
        throw std::invalid_argument("commonTailBank takes 1 to 10000 entries");
    // The bank places each entry's bytes right after the previous one's: every
    // entry but the last holds its first 64 bytes, where all its read fields lie.
    size_t const headerSize = size_t(textureEntryPixelData);
    size_t const dataEnd = (entries - 1) * commonTailEntrySpacing + headerSize + tail; // from entry 0
    std::vector<BankEntry> list;
    for (size_t k = 0; k < entries; ++k) {
        std::string entry = textureEntry(baseName(k), width, height, textureEntryTypeDxt1, "");
        size_t const dataStart = k * commonTailEntrySpacing + headerSize;
        putU32(entry, textureEntrySizeField, uint32_t(sizeBeforePixelData + dataEnd - dataStart));
        if (k + 1 < entries) {
            entry.resize(commonTailEntrySpacing);
        } else {
            for (size_t i = 0; i < tail; ++i)
                entry += char((i * 131 + (i >> 9) * 17) & 0xFF);
        }
        list.push_back({ commonTailEntryName(k), entry });
    }
    return buildBank(list);
}

std::vector<WellFormedTexture> wellFormedCommonTextures()
{
    std::mt19937 random(2023);
    std::vector<WellFormedTexture> textures;
    for (int k = 0; k < 304; ++k) {
        int const side = k < 300 ? 256 : 1024;
        bool const dxt5 = k % 2 == 1;
        std::string blocks(size_t(side / 4) * size_t(side / 4) * (dxt5 ? 16 : 8), '\0');
        for (char& b : blocks)
            b = static_cast<char>(random());
        char name[9] = {};
        std::snprintf(name, sizeof name, "w%05d", k);
        textures.push_back({ std::string(name) + ".2db", std::string(name, 8), side, dxt5, blocks });
    }
    return textures;
}

Bank wellFormedCommonBank(std::vector<WellFormedTexture> const& textures)
{
    std::vector<BankEntry> entries;
    for (WellFormedTexture const& t : textures) {
        unsigned int const typeCode = t.dxt5 ? textureEntryTypeDxt5 : textureEntryTypeDxt1;
        entries.push_back({ t.entryName, textureEntry(t.name.substr(0, 6), t.side, t.side, typeCode, t.blocks) });
    }
    return buildBank(entries);
}

uint64_t unionBytes(std::vector<std::pair<uint64_t, uint64_t>> ranges)
{
    std::sort(ranges.begin(), ranges.end());
    uint64_t covered = 0;
    uint64_t reached = 0;
    for (auto const& range : ranges) {
        uint64_t const from = std::max(range.first, reached);
        if (range.second > from)
            covered += range.second - from;
        reached = std::max(reached, range.second);
    }
    return covered;
}

} // namespace testsupport
