/*
 * Lays out texture entries byte by byte. A zeroed header of textureEntryPixelData bytes gets the
 * size, name, width, height and type fields, written little-endian at the positions the header
 * names, and the pixel data follows it. compressDxt produces the pixel data for the DXT1 and DXT5
 * helpers through libsquish.
 */
#include "tests/support/TextureEntryWriter.h"

#include <squish.h>

#include <cstdint>


namespace testsupport {

namespace {

int const entryNameLength = 8;
std::uint32_t const sizeBeforePixelData = 64;

void putLittleEndian(std::string& bytes, int position, std::uint32_t value, int width)
{
    // Writes the low width bytes of value, lowest first, e.g. 0x0140 at width 2 gives 0x40 then
    // 0x01; higher bytes are dropped.
    for (int i = 0; i < width; ++i)
        bytes[position + i] = static_cast<char>(value >> (8 * i));
}

} // namespace

std::string textureEntry(std::string const& name, int width, int height, unsigned int typeCode,
    std::string const& pixelData)
{
    std::string entry(textureEntryPixelData, '\0');
    // Example: a 32x32 DXT1 texture has 64 blocks of 8 bytes, so 512 pixel bytes give a size field
    // of 576.
    putLittleEndian(entry, textureEntrySizeField, std::uint32_t(pixelData.size() + sizeBeforePixelData), 4);
    // A shorter name leaves zero bytes behind it.
    name.copy(&entry[textureEntryNameField], entryNameLength);
    putLittleEndian(entry, textureEntryWidthField, std::uint32_t(width), 2);
    putLittleEndian(entry, textureEntryHeightField, std::uint32_t(height), 2);
    putLittleEndian(entry, textureEntryTypeField, typeCode, 4);
    return entry + pixelData;
}

std::string compressDxt(int width, int height, std::vector<unsigned char> const& rgba, bool dxt5)
{
    int const flags = dxt5 ? squish::kDxt5 : squish::kDxt1;
    // The storage size covers whole 4x4 blocks, and rgba must hold width * height * 4 bytes.
    std::string blocks(squish::GetStorageRequirements(width, height, flags), '\0');
    squish::CompressImage(rgba.data(), width, height, &blocks[0], flags);
    return blocks;
}

std::string dxt1TextureEntry(std::string const& name, int width, int height,
    std::vector<unsigned char> const& rgba)
{
    return textureEntry(name, width, height, textureEntryTypeDxt1, compressDxt(width, height, rgba, false));
}

std::string dxt5TextureEntry(std::string const& name, int width, int height,
    std::vector<unsigned char> const& rgba)
{
    return textureEntry(name, width, height, textureEntryTypeDxt5, compressDxt(width, height, rgba, true));
}

} // namespace testsupport
