#pragma once

#include <string>
#include <vector>

// Bytes of texture entries (".2db"), laid out as load2DB reads them, to be placed
// into a bank as entries. Pixels are RGBA bytes, row-major, width x height x 4.
namespace testsupport {

// Field positions inside a texture entry, for tests that corrupt one.
int const textureEntrySizeField = 28;
int const textureEntryNameField = 32;
int const textureEntryWidthField = 40;
int const textureEntryHeightField = 42;
int const textureEntryTypeField = 48;
int const textureEntryPixelData = 80;
// Texture type codes, the u32 at textureEntryTypeField.
unsigned int const textureEntryTypeDxt1 = 0x84;
unsigned int const textureEntryTypeDxt5 = 0x88;
unsigned int const textureEntryTypeRgba = 0x90;    // uncompressed, not decoded
unsigned int const textureEntryTypeCubemap = 0xC8; // not decoded

// An entry with the given type code and pixel data taken as they are; the size
// field counts the pixel data plus 64. name: up to 8 bytes, padded with zeros.
std::string textureEntry(std::string const& name, int width, int height, unsigned int typeCode,
    std::string const& pixelData);

// DXT1 (type 0x84) and DXT5 (type 0x88) entries compressed from RGBA pixels by libsquish.
std::string dxt1TextureEntry(std::string const& name, int width, int height,
    std::vector<unsigned char> const& rgba);
std::string dxt5TextureEntry(std::string const& name, int width, int height,
    std::vector<unsigned char> const& rgba);

// The blocks alone: DXT1 when dxt5 is false.
std::string compressDxt(int width, int height, std::vector<unsigned char> const& rgba, bool dxt5);

} // namespace testsupport
