#include "tests/support/CommonTailBank.h"

#include <cstdio>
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

} // namespace testsupport
