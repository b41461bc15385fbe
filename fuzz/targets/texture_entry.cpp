// The texture entry reader over any file. The input is the file: its first four
// bytes give the entry offset and bit 0 of its fifth byte the halving setting.
// What must hold: the texture handed back is the only one made, either empty or of
// the entry's declared size (halved where the setting says so), deleted once by its
// owner; memory linear in the input's size.
#include "fuzz/FuzzSupport.h"
#include "fuzz/GlLedger.h"
#include "gamedata/Options.h"
#include "gamedata/_2DBLoader.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/TextureEntryWriter.h"

namespace {

constexpr size_t settingsByte = 4;
constexpr int sideHalved = 1024; // only 1024 x 1024 textures are halved

// A declared width or height (signed 16-bit), 0 past the input. The reader seeks to
// the size field in 32 bits and reads on from there.
short declaredField(uint8_t const* data, size_t size, uint32_t entryOffset, int field)
{
    uint64_t const at = uint32_t(entryOffset + testsupport::textureEntrySizeField)
        + uint64_t(field - testsupport::textureEntrySizeField);
    return short(fuzz::u32At(data, size, at) & 0xFFFF);
}

void requireTextureSize(GLuint texture, int width, int height)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint madeWidth = -1, madeHeight = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &madeWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &madeHeight);
    bool const empty = madeWidth == 0 && madeHeight == 0;
    bool const halved = width == sideHalved && height == sideHalved && Options::reduceTerrainTextureByHalf == 1;
    int const divisor = halved ? 2 : 1;
    fuzz::require(empty || (madeWidth == width / divisor && madeHeight == height / divisor),
        "a texture of another size than the entry declares");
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
    Options::reduceTerrainTextureByHalf = size > settingsByte ? data[settingsByte] & 1 : 0;
    uint32_t const entryOffset = fuzz::u32At(data, size, 0);
    fuzz::InputFile input(data, size);

    fuzz::HeapPeak heap;
    std::pair<unsigned char*, unsigned int> texture = load2DB(input.file, entryOffset);
    fuzz::requireLinearHeap(heap, size);

    fuzz::require(texture.first != nullptr, "no name buffer handed back");
    // Texture 0 is no texture: then none may have been made.
    size_t const made = texture.second == 0 ? 0 : 1;
    fuzz::require(fuzz::liveTextures() == made && (made == 0 || fuzz::isLiveTexture(texture.second)),
        "textures made other than the one handed back");
    if (made != 0)
        requireTextureSize(texture.second, declaredField(data, size, entryOffset, testsupport::textureEntryWidthField),
            declaredField(data, size, entryOffset, testsupport::textureEntryHeightField));

    glDeleteTextures(1, &texture.second);
    delete[] texture.first;
    fuzz::requireNoLiveGlNames("after the texture is deleted");
    return 0;
}
