#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

// Texture entries (".2db") of bank files: DXT1 and DXT5 pixel data decoded into
// pixel words, optionally halved, uploaded as an OpenGL texture.

// Type codes of a texture entry.
unsigned int const textureTypeDxt1 = 0x84;
unsigned int const textureTypeDxt5 = 0x88;
unsigned int const textureTypeRgba = 0x90;
unsigned int const textureTypeCubemap = 0xC8;

// What a texture is charged: the memory the process grows by when the GL driver
// makes a width x height RGBA8 texture (glTexImage2D, no mipmaps). Measured on
// Mesa llvmpipe (22.3) for every width from 1 to 16384 (the largest side) at
// height 1, every height at width 1, both orientations at the largest side and a
// grid of small and odd sizes: the driver pads each row to 16 texels (64 bytes) and
// the height to a multiple of 4 rows, so a texture 1 texel wide takes 16 times its
// pixel bytes and one row high 4 times; beyond that image each texture added
// exactly 1840 bytes of driver objects, and up to 4 KiB more where the image is
// large enough (128 KiB and up) for malloc to map it apart, rounded to pages.
// Charged: the padded image, 1/32 of it for that rounding, 2 KiB for the objects.
// Sides of 0 or below make an empty texture, charged its objects alone.
size_t textureStorageBytes(int width, int height);

// The per-entry allowance of load2DB, in bytes of memory. An entry is charged the
// larger of the pixel array it decodes into (width x height x 4 bytes) and the
// texture it makes (textureStorageBytes, of the halved sides where it halves).
// A charge up to the floor is made whatever the entry holds; a larger one needs a
// byte of pixel data in the file for every 64 bytes of it. The common texture fill
// uses the same two numbers once for all its entries (gamedata/Textures.h).
size_t const textureMemoryAlwaysAllowed = size_t(1) << 20;
size_t const textureMemoryPerDataByte = 64;

// Reads the texture entry at entryOffset of an open bank file and uploads it.
// Returns (new[] buffer of the 8 raw name bytes, GL texture id); both belong to
// the caller (delete[] and glDeleteTextures). Needs a current GL context; leaves
// the texture bound to GL_TEXTURE_2D. Unknown type codes and refused dimensions
// print a "[WARNING] " line on standard output and still return a texture.
// Dimensions are refused when their charge would pass the per-entry allowance
// above, whatever the type code, so memory follows the bytes read: a refused
// entry gives an empty texture. Of the pixel data only the bytes that
// can be used are read (the image's blocks; for kinds not decoded, what the
// allowance asks to see), so the bytes read follow the pixels made; whether the
// file holds all the declared data is asked of its last byte alone.
std::pair<unsigned char*, unsigned int> load2DB(FILE* file, unsigned long entryOffset);

// What a texture entry's header claims, read without its pixel data (the common
// texture fill weighs every claim before it loads any texture).
struct TextureEntryClaim {
    unsigned char name[8];
    short width;
    short height;
    std::uint64_t begin;        // file position of the size field, where load2DB starts reading
    std::uint64_t length;       // bytes from there to the end of the pixel data the size field declares
                                // (the file may end first)
    size_t storageBytes;        // textureStorageBytes of the texture load2DB would make: of the entry's
                                // sides, halved where it halves, or of 0 x 0 when it makes an empty one
                                // (header cut short, sides negative or beyond OpenGL's)
};
TextureEntryClaim readTextureEntryClaim(FILE* file, unsigned long entryOffset);

// The pixel word: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
unsigned int PackRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a);

// Decode one block (8 bytes for DXT1, 16 for DXT5) into a width x height pixel
// array at pixel column x, row y. Pixels beyond the width or height are dropped.
void DecompressBlockDXT1(unsigned long x, unsigned long y, short width, short height,
    unsigned char const* block, unsigned int* pixels);
void DecompressBlockDXT5(unsigned long x, unsigned long y, short width, short height,
    unsigned char const* block, unsigned int* pixels);

// The floor of the mean, per channel, of the 2 x 2 pixels at (x, y) to (x + 1, y + 1).
unsigned int averageBlock(unsigned int const* pixels, int x, int y, int width);

// Halves a 1024 x 1024 pixel array into a 512 x 512 one.
void downscaleImage(unsigned int const* source, unsigned int* target);

// Uploads width x height pixel words as a GL_RGBA8 texture with linear filtering,
// clamp-to-edge wrapping and no mipmaps; returns its id, left bound.
unsigned int CreateTextureFromIntData(unsigned int const* pixels, int width, int height);
