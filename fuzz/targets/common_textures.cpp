// The common texture table over any common bank file. The input is the file,
// written as "commonworld.bnk" into a data folder of its own; bit 0 of its first
// byte (a header byte no reader reads) gives the halving setting.
// What must hold: one pair per ".2db" entry in entry-name order, each with the
// entry's name bytes; names that share an entry offset share one texture, so no
// more textures are made than there are distinct offsets; every texture live, and
// none left once the table is released. Memory: the fill has one allowance for
// all its textures, each charged the memory it takes (textureStorageBytes): 64
// bytes per distinct byte the entries span from their size fields to the ends of
// their pixel data, plus one floor of 1 MiB. So the textures kept stay within it,
// and the fill's peak heap, which holds the driver's real copies, within a few
// times it: a bound per input byte and one small floor, which a floor for every
// entry, or a charge below what the driver takes, passes within a few entries.
#include <GL/glew.h>

#include <algorithm>
#include <map>

#include "fuzz/FuzzSupport.h"
#include "fuzz/GlLedger.h"
#include "gamedata/Options.h"
#include "gamedata/Textures.h"
#include "gamedata/_2DBLoader.h"
#include "gamedata/_BNKLoader.h"
#include "tests/support/CommonBanks.h"
#include "tests/support/CommonTextureTable.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/TextureEntryWriter.h"

namespace {

std::string const extension = ".2db";
constexpr size_t nameLength = 8;

// The fill's allowance.
constexpr uint64_t bytesPerSpannedByte = 64;
constexpr uint64_t fillFloor = uint64_t(1) << 20;
// The fill's peak heap: what it keeps (at most the allowance, the driver's copies
// included), plus the pixel array and the byte copy of the texture being made
// (each within load2DB's own allowance: the floor, or 64 bytes per byte of pixel
// data it read), plus the half image and the pixel data read for it, plus the
// table and the claims: within four allowances of the whole input.
constexpr int64_t heapBytesPerInputByte = 4 * int64_t(bytesPerSpannedByte);
constexpr int64_t heapFloor = 4 * int64_t(fillFloor);

struct TextureEntry {
    unsigned long offset;
    std::string name; // the 8 bytes at the entry's name field, 0 past the end of the file
    uint64_t begin, end; // from the size field to the end of the pixel data, cut at the end of the file
};

// The distinct bytes of the union of the entries' ranges.
uint64_t spannedBytes(std::vector<TextureEntry> const& entries)
{
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (TextureEntry const& e : entries)
        ranges.push_back({ e.begin, e.end });
    return testsupport::unionBytes(ranges);
}

// The charge of the texture as the driver holds it.
uint64_t textureCharge(unsigned int texture)
{
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    return textureStorageBytes(width, height);
}

std::vector<TextureEntry> textureEntries(uint8_t const* data, size_t size)
{
    fuzz::InputFile input(data, size);
    std::vector<TextureEntry> entries;
    for (auto const& entry : loadBNK(input.file)) {
        std::string const& name = entry.first;
        if (name.size() < extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        // The reader seeks to the size field in 32 bits and reads on from there.
        uint64_t const sizeAt = uint32_t(entry.second + testsupport::textureEntrySizeField);
        auto at = [&](int field) { return sizeAt + uint64_t(field - testsupport::textureEntrySizeField); };
        uint64_t const nameAt = at(testsupport::textureEntryNameField);
        std::string bytes(nameLength, '\0');
        for (size_t i = 0; i < nameLength; ++i)
            if (nameAt + i < size)
                bytes[i] = char(data[nameAt + i]);
        uint32_t const sizeField = fuzz::u32At(data, size, sizeAt);
        uint64_t const dataBegin = at(testsupport::textureEntryPixelData);
        uint64_t const dataEnd = dataBegin + (sizeField < 64 ? 0 : sizeField - 64);
        entries.push_back({ entry.second, bytes, std::min<uint64_t>(sizeAt, size), std::min<uint64_t>(dataEnd, size) });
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

    fuzz::HeapPeak heap;
    loadCommonTextures();
    int64_t const heapBound = heapBytesPerInputByte * int64_t(size) + heapFloor;
    if (heap.growth() > heapBound) {
        std::fprintf(stderr, "the fill's heap grew by %lld bytes for an input of %zu bytes (bound %lld)\n",
            static_cast<long long>(heap.growth()), size, static_cast<long long>(heapBound));
        fuzz::require(false, "memory beyond one allowance for the whole fill");
    }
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
    uint64_t kept = 0;
    for (auto const& shared : textureAt)
        kept += shared.second == 0 ? 0 : textureCharge(shared.second);
    fuzz::require(kept <= bytesPerSpannedByte * spannedBytes(entries) + fillFloor, "textures beyond the fill's allowance");

    // Each input releases the table the editor would keep for the whole run.
    testsupport::releaseCommonTextures();
    fuzz::requireNoLiveGlNames("after the table is released");
    return 0;
}
