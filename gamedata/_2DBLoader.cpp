#include "gamedata/_2DBLoader.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "gamedata/Options.h"

namespace {

// Texture entry layout, counted from the entry offset.
unsigned long const sizeFieldOffset = 28;
std::uint32_t const sizeBeforePixelData = 64; // the size field counts 64 bytes before the pixel data
int const nameLength = 8;
int const bytesBeforeTypeCode = 4;   // after the height: 2 unread, 1 unused, 1 unread
int const bytesBeforePixelData = 28; // after the type code
unsigned long const pixelDataOffset = 80;
static_assert(sizeFieldOffset + 4 + nameLength + 2 + 2 + bytesBeforeTypeCode + 4 + bytesBeforePixelData
        == pixelDataOffset,
    "the header's fields end where the pixel data starts");

int const blockSide = 4;
size_t const dxt1BlockBytes = 8;
size_t const dxt5BlockBytes = 16;
int const dxt5ColourBlock = 8; // a DXT5 block ends with a DXT1 colour block
unsigned char const opaque = 255;

int const fullSide = 1024; // only textures of exactly this size are halved
int const halfSide = fullSide / 2;

size_t const rgbaPixelBytes = 4;
// The GL driver's layout and costs of a texture (textureStorageBytes).
size_t const storedRowTexels = 16;
size_t const storedRowsMultiple = 4;
size_t const pageRoundingShare = 32;
size_t const driverObjectBytes = 2048;

// The pixel data is read in pieces so that a wrong size field costs at most one
// piece beyond what the file holds.
size_t const pixelDataReadPiece = size_t(1) << 20;

void warn(std::string const& text)
{
    std::cout << "[WARNING] " << text << std::endl;
}

// Reads an entry field by field. Past the end of the file every byte reads as 0
// and the entry is marked as cut short.
struct EntryReader {
    FILE* file;
    bool cutShort = false;

    void bytes(unsigned char* target, size_t count)
    {
        size_t const got = std::fread(target, 1, count, file);
        if (got < count) {
            std::fill(target + got, target + count, 0);
            cutShort = true;
        }
    }

    std::uint32_t littleEndian(int width)
    {
        unsigned char raw[4] = {};
        bytes(raw, width);
        std::uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = value << 8 | raw[i];
        return value;
    }

    void skip(int count)
    {
        unsigned char ignored[bytesBeforePixelData];
        bytes(ignored, count);
    }

    // Whether the file holds the byte `distance` bytes on (distance > 0), without
    // reading those before it; marks the entry cut short when it does not.
    void probe(size_t distance)
    {
        if (std::fseek(file, static_cast<long>(distance - 1), SEEK_CUR) != 0 || std::fgetc(file) == EOF)
            cutShort = true;
    }

    std::vector<unsigned char> upTo(size_t length)
    {
        std::vector<unsigned char> data;
        while (data.size() < length) {
            size_t const start = data.size();
            size_t const piece = std::min(pixelDataReadPiece, length - start);
            data.resize(start + piece);
            size_t const got = std::fread(data.data() + start, 1, piece, file);
            if (got < piece) {
                data.resize(start + got);
                cutShort = true;
                break;
            }
        }
        return data;
    }
};

struct EntryHeader {
    std::uint32_t size;
    short width;
    short height;
    std::uint32_t typeCode;
};

size_t pixelDataLength(std::uint32_t size)
{
    return size < sizeBeforePixelData ? 0 : size - sizeBeforePixelData;
}

// Seeks to the entry's size field and reads the header up to the pixel data into
// header and name; the reader is then cut short when the header is.
EntryHeader readHeader(EntryReader& in, unsigned long entryOffset, unsigned char* name)
{
    // Entry positions are unsigned 32-bit sums.
    std::fseek(in.file, static_cast<long>(std::uint32_t(entryOffset + sizeFieldOffset)), SEEK_SET);
    EntryHeader header {};
    header.size = in.littleEndian(4);
    in.bytes(name, nameLength);
    header.width = static_cast<short>(in.littleEndian(2));
    header.height = static_cast<short>(in.littleEndian(2));
    in.skip(bytesBeforeTypeCode);
    header.typeCode = in.littleEndian(4);
    in.skip(bytesBeforePixelData);
    return header;
}

bool sidesAcceptable(short width, short height)
{
    if (width < 0 || height < 0)
        return false;
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    return width <= maxSide && height <= maxSide;
}

size_t pixelArrayBytes(short width, short height)
{
    return size_t(width) * size_t(height) * rgbaPixelBytes;
}

bool halvedOnUpload(short width, short height)
{
    return width == fullSide && height == fullSide && Options::reduceTerrainTextureByHalf == 1;
}

// The memory of the texture load2DB makes for an entry of acceptable sides.
size_t uploadedStorageBytes(short width, short height)
{
    return halvedOnUpload(width, height) ? textureStorageBytes(halfSide, halfSide) : textureStorageBytes(width, height);
}

// A charge up to textureMemoryAlwaysAllowed (a little under a 512 x 512 texture)
// is made whatever the entry holds; a larger one needs a byte of pixel data
// present for every textureMemoryPerDataByte bytes of it, whatever the type code.
// A complete DXT1 image has one for every 8 bytes of its pixel array and, even
// 1 texel wide, about one for every 32 bytes of its texture, while a few corrupt
// header bytes could otherwise ask for 64 MiB per entry. The pixel array is what
// the call holds, the texture what it keeps: halving keeps a quarter of what it
// decodes.
size_t entryCharge(short width, short height)
{
    return std::max(pixelArrayBytes(width, height), uploadedStorageBytes(width, height));
}

bool textureAllowed(short width, short height, size_t dataBytes)
{
    size_t const charge = entryCharge(width, height);
    return charge <= textureMemoryAlwaysAllowed || charge <= textureMemoryPerDataByte * dataBytes;
}

size_t blockBytesOf(std::uint32_t typeCode)
{
    return typeCode == textureTypeDxt1 ? dxt1BlockBytes : typeCode == textureTypeDxt5 ? dxt5BlockBytes : 0;
}

// The pixel data bytes an entry of acceptable sides can use: the blocks of its
// image for the decoded kinds (a byte for every 2 pixels of DXT1, every pixel of
// DXT5); for the others, which are not decoded, as many as the per-entry
// allowance asks to see (a byte for every 64 bytes charged). So the bytes read follow
// the pixels made: many entries over one shared tail of data do not each read
// the whole tail again.
size_t usableDataBytes(EntryHeader const& header)
{
    size_t const blockBytes = blockBytesOf(header.typeCode);
    if (blockBytes != 0) {
        size_t const blocksWide = (size_t(header.width) + blockSide - 1) / blockSide;
        size_t const blocksHigh = (size_t(header.height) + blockSide - 1) / blockSide;
        return blocksWide * blocksHigh * blockBytes;
    }
    size_t const perByte = textureMemoryPerDataByte;
    return (entryCharge(header.width, header.height) + perByte - 1) / perByte;
}

using BlockDecoder = void (*)(unsigned long, unsigned long, short, short, unsigned char const*, unsigned int*);

// Decodes the whole blocks that the data holds; pixels of missing blocks keep their value.
void decodeBlocks(std::vector<unsigned char> const& data, size_t blockBytes, BlockDecoder decode,
    short width, short height, unsigned int* pixels)
{
    size_t const blocksWide = (size_t(width) + blockSide - 1) / blockSide;
    size_t const blocksHigh = (size_t(height) + blockSide - 1) / blockSide;
    size_t const needed = blocksWide * blocksHigh * blockBytes;
    if (data.size() < needed)
        warn("texture pixel data short: " + std::to_string(data.size()) + " of " + std::to_string(needed) + " bytes");
    size_t const blocks = std::min(needed, data.size()) / blockBytes;
    for (size_t n = 0; n < blocks; ++n)
        decode(blockSide * (n % blocksWide), blockSide * (n / blocksWide), width, height,
            data.data() + n * blockBytes, pixels);
}

void decodePixels(EntryHeader const& header, std::vector<unsigned char> const& data, unsigned int* pixels)
{
    switch (header.typeCode) {
    case textureTypeDxt1:
        decodeBlocks(data, dxt1BlockBytes, DecompressBlockDXT1, header.width, header.height, pixels);
        break;
    case textureTypeDxt5:
        decodeBlocks(data, dxt5BlockBytes, DecompressBlockDXT5, header.width, header.height, pixels);
        break;
    case textureTypeRgba:
        warn("uncompressed RGBA found !");
        break;
    case textureTypeCubemap:
        warn("cubemap texture");
        break;
    default:
        warn("unknow texture type !" + std::to_string(header.typeCode));
        break;
    }
}

unsigned int emptyTexture()
{
    return CreateTextureFromIntData(nullptr, 0, 0);
}

unsigned int upload(std::vector<unsigned int> const& pixels, short width, short height)
{
    if (halvedOnUpload(width, height)) {
        std::vector<unsigned int> half(size_t(halfSide) * halfSide);
        downscaleImage(pixels.data(), half.data());
        return CreateTextureFromIntData(half.data(), halfSide, halfSide);
    }
    return CreateTextureFromIntData(pixels.data(), width, height);
}

// 5-6-5 channels widened to 8 bits by rounding, not by bit replication.
unsigned int expand5(unsigned int v)
{
    unsigned int const t = v * 255 + 16;
    return (t + (t >> 5)) >> 5;
}

unsigned int expand6(unsigned int v)
{
    unsigned int const t = v * 255 + 32;
    return (t + (t >> 6)) >> 6;
}

struct Colour {
    unsigned int r, g, b;
};

Colour expand565(std::uint16_t c)
{
    return { expand5(c >> 11), expand6((c >> 5) & 0x3F), expand5(c & 0x1F) };
}

Colour mix(Colour a, unsigned int weightA, Colour b, unsigned int weightB)
{
    unsigned int const total = weightA + weightB;
    return { (weightA * a.r + weightB * b.r) / total, (weightA * a.g + weightB * b.g) / total,
        (weightA * a.b + weightB * b.b) / total };
}

std::uint16_t readU16(unsigned char const* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

std::uint32_t readU32(unsigned char const* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The four colours of a colour block (c0, c1, codes) as pixel words with the given alpha.
void colourPalette(unsigned char const* colourBlock, bool allowThreeColours, unsigned char alpha,
    unsigned int palette[4])
{
    std::uint16_t const c0 = readU16(colourBlock);
    std::uint16_t const c1 = readU16(colourBlock + 2);
    Colour const colours[2] = { expand565(c0), expand565(c1) };
    Colour third, fourth;
    if (c0 > c1 || !allowThreeColours) {
        third = mix(colours[0], 2, colours[1], 1);
        fourth = mix(colours[0], 1, colours[1], 2);
    } else {
        third = mix(colours[0], 1, colours[1], 1);
        fourth = { 0, 0, 0 }; // opaque black, not transparent
    }
    Colour const all[4] = { colours[0], colours[1], third, fourth };
    for (int k = 0; k < 4; ++k)
        palette[k] = PackRGBA(all[k].r, all[k].g, all[k].b, alpha);
}

// Writes the 16 pixels of the block at (x, y), pixel p = 4 * row + column, dropping
// those beyond the image.
template <typename PixelOf>
void storeBlock(unsigned long x, unsigned long y, short width, short height, unsigned int* pixels,
    PixelOf pixelOf)
{
    unsigned long const w = width > 0 ? width : 0;
    unsigned long const h = height > 0 ? height : 0;
    for (int i = 0; i < blockSide && y + i < h; ++i) {
        size_t const rowStart = (y + i) * w;
        for (int j = 0; j < blockSide && x + j < w; ++j)
            pixels[rowStart + x + j] = pixelOf(blockSide * i + j);
    }
}

} // namespace

unsigned int PackRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    return unsigned(r) | unsigned(g) << 8 | unsigned(b) << 16 | unsigned(a) << 24;
}

void DecompressBlockDXT1(unsigned long x, unsigned long y, short width, short height,
    unsigned char const* block, unsigned int* pixels)
{
    unsigned int palette[4];
    colourPalette(block, true, opaque, palette);
    std::uint32_t const codes = readU32(block + 4);
    storeBlock(x, y, width, height, pixels, [&](int p) { return palette[(codes >> (2 * p)) & 3]; });
}

void DecompressBlockDXT5(unsigned long x, unsigned long y, short width, short height,
    unsigned char const* block, unsigned int* pixels)
{
    unsigned int const a0 = block[0];
    unsigned int const a1 = block[1];
    unsigned int alphas[8] = { a0, a1 };
    if (a0 > a1) {
        for (unsigned int k = 2; k < 8; ++k)
            alphas[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
    } else {
        for (unsigned int k = 2; k < 6; ++k)
            alphas[k] = ((6 - k) * a0 + (k - 1) * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    std::uint64_t alphaCodes = 0;
    for (int i = 7; i >= 2; --i)
        alphaCodes = alphaCodes << 8 | block[i];

    unsigned int palette[4];
    colourPalette(block + dxt5ColourBlock, false, 0, palette);
    std::uint32_t const codes = readU32(block + dxt5ColourBlock + 4);
    storeBlock(x, y, width, height, pixels, [&](int p) {
        return palette[(codes >> (2 * p)) & 3] | alphas[(alphaCodes >> (3 * p)) & 7] << 24;
    });
}

unsigned int averageBlock(unsigned int const* pixels, int x, int y, int width)
{
    size_t const top = size_t(y) * width + x;
    size_t const bottom = top + width;
    unsigned int const quad[4] = { pixels[top], pixels[top + 1], pixels[bottom], pixels[bottom + 1] };
    unsigned int result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        unsigned int sum = 0;
        for (unsigned int pixel : quad)
            sum += (pixel >> shift) & 0xFF;
        result |= (sum >> 2) << shift;
    }
    return result;
}

void downscaleImage(unsigned int const* source, unsigned int* target)
{
    for (int r = 0; r < halfSide; ++r)
        for (int c = 0; c < halfSide; ++c)
            target[r * halfSide + c] = averageBlock(source, 2 * c, 2 * r, fullSide);
}

unsigned int CreateTextureFromIntData(unsigned int const* pixels, int width, int height)
{
    size_t const count = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
    // Bytes run red, green, blue, alpha whatever the machine's byte order.
    std::vector<unsigned char> bytes(count * 4);
    for (size_t k = 0; k < count; ++k)
        for (int channel = 0; channel < 4; ++channel)
            bytes[4 * k + channel] = static_cast<unsigned char>(pixels[k] >> (8 * channel));

    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return id;
}

std::pair<unsigned char*, unsigned int> load2DB(FILE* file, unsigned long entryOffset)
{
    EntryReader in { file };
    unsigned char* name = new unsigned char[nameLength];
    EntryHeader const header = readHeader(in, entryOffset, name);
    // A header without its end has no trustworthy field: nothing to decode.
    bool const headerComplete = !in.cutShort;
    bool const sidesFit = sidesAcceptable(header.width, header.height);
    size_t const declared = headerComplete ? pixelDataLength(header.size) : 0;
    // Only the bytes that can be used are read; whether the file holds the rest
    // of the declared data is asked of its last byte alone.
    std::vector<unsigned char> const data = in.upTo(sidesFit ? std::min(declared, usableDataBytes(header)) : 0);
    if (!in.cutShort && declared > data.size())
        in.probe(declared - data.size());
    if (in.cutShort)
        warn("texture entry cut short by the end of the file");
    if (!headerComplete)
        return { name, emptyTexture() };
    if (!sidesFit || !textureAllowed(header.width, header.height, data.size())) {
        warn("texture size refused: " + std::to_string(header.width) + " x " + std::to_string(header.height));
        return { name, emptyTexture() };
    }
    // Pixels that no block covers, and those of undecoded kinds, stay transparent black.
    std::vector<unsigned int> pixels(size_t(header.width) * size_t(header.height), 0);
    decodePixels(header, data, pixels.data());
    return { name, upload(pixels, header.width, header.height) };
}

TextureEntryClaim readTextureEntryClaim(FILE* file, unsigned long entryOffset)
{
    EntryReader in { file };
    TextureEntryClaim claim {};
    EntryHeader const header = readHeader(in, entryOffset, claim.name);
    claim.width = header.width;
    claim.height = header.height;
    claim.begin = std::uint32_t(entryOffset + sizeFieldOffset);
    claim.length = (pixelDataOffset - sizeFieldOffset) + pixelDataLength(header.size);
    // load2DB makes an empty texture for a header cut short or sides refused.
    bool const sized = !in.cutShort && sidesAcceptable(header.width, header.height);
    claim.storageBytes = sized ? uploadedStorageBytes(header.width, header.height) : textureStorageBytes(0, 0);
    return claim;
}

size_t textureStorageBytes(int width, int height)
{
    auto const roundUp = [](int side, size_t multiple) {
        return side > 0 ? (size_t(side) + multiple - 1) / multiple * multiple : 0;
    };
    size_t const image = roundUp(width, storedRowTexels) * rgbaPixelBytes * roundUp(height, storedRowsMultiple);
    return image + image / pageRoundingShare + driverObjectBytes;
}
