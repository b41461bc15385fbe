/*
 * Builds deterministic common banks from texture entries. Names come from baseName, and
 * randomTexture fills DXT blocks from a seeded generator. Each bank function assembles its entries
 * and passes them to buildBank. commonTailBank truncates headers so every size field reaches one
 * shared tail, and unionBytes counts the distinct bytes a set of ranges covers.
 */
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

WellFormedTexture randomTexture(size_t k, int width, int height, bool dxt5, std::mt19937& random)
{
    // Blocks are 4 x 4 pixels, rounded up. 256 x 256 gives 4096 blocks: 32768 bytes as DXT1 at 8
    // each, or 65536 as DXT5 at 16.
    size_t const blocks = size_t((width + 3) / 4) * size_t((height + 3) / 4);
    std::string bytes(blocks * (dxt5 ? 16 : 8), '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    char name[16] = {};
    std::snprintf(name, sizeof name, "w%05zu", k % 100000);
    // The zeroed buffer makes the 8 name bytes "w00042" and two NULs for k = 42.
    return { std::string(name) + ".2db", std::string(name, 8), width, height, dxt5, bytes };
}

} // namespace

std::string commonBankEntryName(size_t k)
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
    // With 3 entries and an 80-byte header, data ends 208 + tail bytes after entry 0, so entry 0's
    // size field is 192 + tail and entry 2's is 64 + tail.
    size_t const dataEnd = (entries - 1) * commonTailEntrySpacing + headerSize + tail; // from entry 0
    std::vector<BankEntry> list;
    for (size_t k = 0; k < entries; ++k) {
        std::string entry = textureEntry(baseName(k), width, height, textureEntryTypeDxt1, "");
        size_t const dataStart = k * commonTailEntrySpacing + headerSize;
        putU32(entry, textureEntrySizeField, uint32_t(sizeBeforePixelData + dataEnd - dataStart));
        if (k + 1 < entries) {
            // Cut to 64 bytes, the rest of this header falls in the next entry's start.
            entry.resize(commonTailEntrySpacing);
        } else {
            for (size_t i = 0; i < tail; ++i)
                entry += char((i * 131 + (i >> 9) * 17) & 0xFF);
        }
        list.push_back({ commonBankEntryName(k), entry });
    }
    return buildBank(list);
}

Bank commonShapeBank(size_t entries, int width, int height, size_t dataBytes)
{
    if (entries == 0 || entries > 10000)
        throw std::invalid_argument("commonShapeBank takes 1 to 10000 entries");
    std::vector<BankEntry> list;
    for (size_t k = 0; k < entries; ++k) {
        std::string data(dataBytes, '\0');
        for (size_t i = 0; i < dataBytes; ++i)
            data[i] = char((i * 131 + k * 17 + (i >> 9)) & 0xFF);
        list.push_back({ commonBankEntryName(k), textureEntry(baseName(k), width, height, textureEntryTypeDxt1, data) });
    }
    return buildBank(list);
}

std::vector<WellFormedTexture> wellFormedCommonTextures()
{
    // A fixed seed keeps the textures the same on every call.
    std::mt19937 random(2023);
    std::vector<WellFormedTexture> textures;
    for (size_t k = 0; k < 304; ++k) {
        int const side = k < 300 ? 256 : 1024;
        textures.push_back(randomTexture(k, side, side, k % 2 == 1, random));
    }
    return textures;
}

std::vector<WellFormedTexture> wellFormedTextures(size_t count, int width, int height, bool dxt5)
{
    if (count > 99999)
        throw std::invalid_argument("wellFormedTextures names up to 99999 textures");
    // The seed depends only on the size, so for one size and kind a smaller count gives a prefix
    // of a larger one.
    std::mt19937 random(unsigned(width * 7919 + height));
    std::vector<WellFormedTexture> textures;
    for (size_t k = 0; k < count; ++k)
        textures.push_back(randomTexture(k, width, height, dxt5, random));
    return textures;
}

Bank wellFormedCommonBank(std::vector<WellFormedTexture> const& textures)
{
    std::vector<BankEntry> entries;
    for (WellFormedTexture const& t : textures) {
        unsigned int const typeCode = t.dxt5 ? textureEntryTypeDxt5 : textureEntryTypeDxt1;
        // The texture name is the first six name bytes, without the padding NULs.
        entries.push_back({ t.entryName, textureEntry(t.name.substr(0, 6), t.width, t.height, typeCode, t.blocks) });
    }
    return buildBank(entries);
}

uint64_t unionBytes(std::vector<std::pair<uint64_t, uint64_t>> ranges)
{
    std::sort(ranges.begin(), ranges.end());
    uint64_t covered = 0;
    uint64_t reached = 0;
    for (auto const& range : ranges) {
        // Sorted by start, each range adds only what lies past the furthest end so far. For
        // [0,10), [5,20) and [30,40) that is 10, 10 and 10, giving 30.
        uint64_t const from = std::max(range.first, reached);
        if (range.second > from)
            covered += range.second - from;
        reached = std::max(reached, range.second);
    }
    return covered;
}

} // namespace testsupport
