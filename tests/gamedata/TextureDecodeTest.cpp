/*
 * Tests the DXT1 and DXT5 block decoders, PackRGBA, averageBlock and downscaleImage against
 * hand-built blocks and images. Small builders pack colours, alphas and per-pixel codes into the
 * byte layout the decoders read. decode1 and decode5 then run one block into a 4 x 4 image, so
 * pixel p sits at row p / 4, column p % 4. Expected values are worked out by hand from each
 * block's contents, and table-driven cases report their name through SCOPED_TRACE.
 */
#include "gamedata/_2DBLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

using Block8 = std::array<unsigned char, 8>;
using Block16 = std::array<unsigned char, 16>;

struct Rgba {
    unsigned int r, g, b, a;
};

// Packs a test colour the same way the decoders write pixels, so expectations compare as whole
// words.
unsigned int word(Rgba c)
{
    return PackRGBA(c.r, c.g, c.b, c.a);
}

// A DXT1 block from its two 5-6-5 colours and a 2-bit code per pixel.
Block8 dxt1Block(std::uint16_t c0, std::uint16_t c1, std::array<unsigned int, 16> const& codes)
{
    // Pixel p's code sits at bits 2p and 2p+1 of a 32-bit word, stored little-endian after the two
    // colours, which are little-endian too.
    std::uint32_t bits = 0;
    for (int p = 0; p < 16; ++p)
        bits |= codes[p] << (2 * p);
    return { static_cast<unsigned char>(c0), static_cast<unsigned char>(c0 >> 8),
        static_cast<unsigned char>(c1), static_cast<unsigned char>(c1 >> 8),
        static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24) };
}

// A DXT5 block from its alphas, a 3-bit alpha code per pixel and a colour block.
Block16 dxt5Block(unsigned char a0, unsigned char a1, std::array<unsigned int, 16> const& alphaCodes,
    Block8 const& colour)
{
    // Pixel p's 3-bit alpha code sits at bits 3p to 3p+2 of a 48-bit field; bytes 2 to 7 take its
    // six low bytes in little-endian order, and the colour block fills bytes 8 to 15.
    std::uint64_t bits = 0;
    for (int p = 0; p < 16; ++p)
        bits |= std::uint64_t(alphaCodes[p]) << (3 * p);
    Block16 block {};
    block[0] = a0;
    block[1] = a1;
    for (int i = 0; i < 6; ++i)
        block[2 + i] = static_cast<unsigned char>(bits >> (8 * i));
    for (int i = 0; i < 8; ++i)
        block[8 + i] = colour[i];
    return block;
}

// Every pixel of the block gets the same code.
std::array<unsigned int, 16> allCodes(unsigned int code)
{
    std::array<unsigned int, 16> codes;
    codes.fill(code);
    return codes;
}

// Codes 0, 1, 2, 3 from left to right in every block row.
std::array<unsigned int, 16> const columnCodes = { 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3 };

std::array<unsigned int, 16> decode1(Block8 const& block)
{
    // Decodes at (0, 0) into a 4 x 4 image, so the array holds the block in row order; it starts
    // zeroed, so any pixel left unwritten reads as 0.
    std::array<unsigned int, 16> pixels {};
    DecompressBlockDXT1(0, 0, 4, 4, block.data(), pixels.data());
    return pixels;
}

std::array<unsigned int, 16> decode5(Block16 const& block)
{
    std::array<unsigned int, 16> pixels {};
    DecompressBlockDXT5(0, 0, 4, 4, block.data(), pixels.data());
    return pixels;
}

TEST(PackRGBA, RedInLowBitsAlphaInHighBits)
{
    // Red takes the lowest byte and alpha the highest.
    EXPECT_EQ(PackRGBA(0x11, 0x22, 0x33, 0x44), 0x44332211u);
}

TEST(DecompressBlockDXT1, FiveAndSixBitChannelsExpandByRounding)
{
    struct Case {
        char const* name;
        std::uint16_t colour;
        Rgba expected;
    };
    // Each expected channel is v × 255 / 31 (63 for green) without its fraction: red 20 gives 5100
    // / 31 = 164.5…, so 164; green 53 gives 214.
    Case const cases[] = {
        { "red 20", 20 << 11, { 164, 0, 0, 255 } },
        { "red 25", 25 << 11, { 205, 0, 0, 255 } },
        { "red 29", 29 << 11, { 238, 0, 0, 255 } },
        { "red 31", 31 << 11, { 255, 0, 0, 255 } },
        { "green 53", 53 << 5, { 0, 214, 0, 255 } },
        { "green 63", 63 << 5, { 0, 255, 0, 255 } },
        { "blue 20", 20, { 0, 0, 164, 255 } },
        { "blue 1", 1, { 0, 0, 8, 255 } },
        { "all three", 25 << 11 | 53 << 5 | 29, { 205, 214, 238, 255 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Equal colours choose the three-colour mode; code 0 is colour 0 as expanded.
        EXPECT_EQ(decode1(dxt1Block(c.colour, c.colour, allCodes(0)))[0], word(c.expected));
    }
}

TEST(DecompressBlockDXT1, FourAndThreeColourModes)
{
    unsigned int const red = word({ 255, 0, 0, 255 });
    unsigned int const blue = word({ 0, 0, 255, 255 });
    unsigned int const black = word({ 0, 0, 0, 255 });
    struct Case {
        char const* name;
        Block8 block;
        std::array<unsigned int, 4> byCode; // expected pixel of codes 0 to 3
    };
    // In the first case the E4 code bytes give codes 0, 1, 2, 3 across each row, as columnCodes
    // does; code 2 is (2 c0 + c1) / 3, so red over blue gives (170, 0, 85). In three-colour mode
    // code 2 is the half-way colour, with 255 / 2 giving 127.
    Case const cases[] = {
        { "c0 > c1: four colours", { 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4 },
            { red, blue, word({ 170, 0, 85, 255 }), word({ 85, 0, 170, 255 }) } },
        { "c0 < c1: three colours, code 3 opaque black", dxt1Block(0x001F, 0xF800, columnCodes),
            { blue, red, word({ 127, 0, 127, 255 }), black } },
        { "c0 = c1: three colours", dxt1Block(0x07E0, 0x07E0, columnCodes),
            { word({ 0, 255, 0, 255 }), word({ 0, 255, 0, 255 }), word({ 0, 255, 0, 255 }), black } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<unsigned int, 16> const pixels = decode1(c.block);
        // Codes repeat every four pixels, so pixel p expects byCode[p % 4].
        for (int p = 0; p < 16; ++p)
            EXPECT_EQ(pixels[p], c.byCode[p % 4]) << "pixel " << p;
    }
}

TEST(DecompressBlockDXT1, AllCodesThreeInThreeColourModeGiveOpaqueBlack)
{
    // c0 = 0x001F is below c1 = 0xF800, and the FF code bytes set every code to 3.
    Block8 const block = { 0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF };
    for (unsigned int pixel : decode1(block))
        EXPECT_EQ(pixel, word({ 0, 0, 0, 255 }));
}

TEST(DecompressBlockDXT5, AlphaInBothModes)
{
    // Pixels 0 to 7 and pixels 8 to 15 each use codes 0 to 7 once.
    std::array<unsigned int, 16> codes;
    for (int p = 0; p < 16; ++p)
        codes[p] = p % 8;
    struct Case {
        char const* name;
        unsigned char a0, a1;
        std::array<unsigned int, 8> byCode;
    };
    // With a0 = 255 > a1 = 0, code 2 is (6 × 255 + 0) / 7 = 218.57…, kept as 218, down to code 7
    // at 36; with 10 and 60, code 2 is (4 × 10 + 60) / 5 = 20.
    Case const cases[] = {
        { "a0 > a1: eight alphas", 255, 0, { 255, 0, 218, 182, 145, 109, 72, 36 } },
        { "a0 < a1: six alphas, 0 and 255", 10, 60, { 10, 60, 20, 30, 40, 50, 0, 255 } },
        { "a0 = a1: six alphas, 0 and 255", 100, 100, { 100, 100, 100, 100, 100, 100, 0, 255 } },
    };
    // Equal colours make code 0 opaque white, so only the alpha byte varies.
    Block8 const white = dxt1Block(0xFFFF, 0xFFFF, allCodes(0));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<unsigned int, 16> const pixels = decode5(dxt5Block(c.a0, c.a1, codes, white));
        for (int p = 0; p < 16; ++p)
            EXPECT_EQ(pixels[p], word({ 255, 255, 255, c.byCode[p % 8] })) << "pixel " << p;
    }
}

TEST(DecompressBlockDXT5, AlphaCodeStraddlingBytesThreeAndFour)
{
    // Pixel 5 (row 1, column 1) takes bit 15 (top of byte 3) and the low two bits of byte 4.
    struct Case {
        char const* name;
        unsigned char byte3, byte4;
        unsigned int alpha; // of pixel 5, with a0 = 255, a1 = 0
    };
    // 0x80 sets only bit 15, giving code 1, which is a1 = 0; 0x02 sets bit 17, giving code 4 =
    // 145; both together give code 7 = 36.
    Case const cases[] = {
        { "low bit only", 0x80, 0x00, 0 },
        { "upper bits only", 0x00, 0x02, 145 },
        { "all three", 0x80, 0x03, 36 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Every other alpha code is 0, giving alpha 255; the zero bits written with bytes 3 and 4
        // keep pixels 2, 3, 4, 6 and 7 at code 0 as well.
        Block16 block = dxt5Block(255, 0, allCodes(0), dxt1Block(0, 0, allCodes(0)));
        block[3] = c.byte3;
        block[4] = c.byte4;
        std::array<unsigned int, 16> const pixels = decode5(block);
        for (int p = 0; p < 16; ++p)
            EXPECT_EQ(pixels[p] >> 24, p == 5 ? c.alpha : 255u) << "pixel " << p;
    }
}

TEST(DecompressBlockDXT5, ColoursAlwaysUseFourColourMode)
{
    // c0 < c1 would be the three-colour mode in DXT1, where code 3 is black.
    Block16 const block = dxt5Block(255, 255, allCodes(0), dxt1Block(0x001F, 0xF800, columnCodes));
    // Decoded as four colours even though c0 < c1: code 2 is (2 × blue + red) / 3 = (85, 0, 170).
    std::array<unsigned int, 4> const byCode = { word({ 0, 0, 255, 255 }), word({ 255, 0, 0, 255 }),
        word({ 85, 0, 170, 255 }), word({ 170, 0, 85, 255 }) };
    std::array<unsigned int, 16> const pixels = decode5(block);
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(pixels[p], byCode[p % 4]) << "pixel " << p;
}

// The 2 x 2 blocks from the image's corner, decoded into a width x height image
// between guards: a 5 x 6 image needs them all, and the pixels they cover beyond
// it must not be written; an image with a side of 0 or below has no pixel to write.
TEST(BlockDecoders, PixelsBeyondWidthAndHeightAreDropped)
{
    // 64 words on each side of the image are preset to guardValue and the image itself to
    // unwritten, so any write beyond width x height shows up as a changed guard.
    int const guard = 64;
    unsigned int const guardValue = 0xDEADBEEF, unwritten = 0x12345678;
    Block8 const colour = dxt1Block(0xF800, 0x001F, columnCodes);
    Block16 const withAlpha = dxt5Block(255, 0, allCodes(7), colour);
    std::array<unsigned int, 4> const byColumn = { word({ 255, 0, 0, 255 }), word({ 0, 0, 255, 255 }),
        word({ 170, 0, 85, 255 }), word({ 85, 0, 170, 255 }) };
    struct Decoder {
        char const* name;
        bool dxt5;
        unsigned int alpha;
    };
    // The DXT5 block's alpha codes are all 7 with a0 = 255 and a1 = 0, so every pixel's alpha is
    // 36; DXT1 pixels stay opaque.
    Decoder const decoders[] = { { "DXT1", false, 255 }, { "DXT5", true, 36 } };
    struct Case {
        short width, height;
    };
    // Sides are shorts, as the decoders take them, including 0, negative values and the lowest
    // short.
    Case const cases[] = {
        { 5, 6 },
        { 4, 0 },
        { 4, -1 },
        { 4, -32768 },
        { 0, 4 },
        { -1, 4 },
        { -32768, 4 },
        { 0, 0 },
        { -4, -4 },
    };
    for (Decoder const& d : decoders) {
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << d.name << ", " << c.width << " x " << c.height);
            // Negative sides are clamped only to size the buffer and run the checks; the decoders
            // get the raw values.
            int const width = std::max<int>(c.width, 0), height = std::max<int>(c.height, 0);
            std::vector<unsigned int> memory(guard + width * height + guard, guardValue);
            std::fill(memory.begin() + guard, memory.end() - guard, unwritten);
            unsigned int* const image = memory.data() + guard;
            // Four blocks cover an 8 x 8 square from the corner, which holds the whole 5 x 6
            // image.
            for (unsigned long by = 0; by < 2; ++by)
                for (unsigned long bx = 0; bx < 2; ++bx) {
                    if (d.dxt5)
                        DecompressBlockDXT5(4 * bx, 4 * by, c.width, c.height, withAlpha.data(), image);
                    else
                        DecompressBlockDXT1(4 * bx, 4 * by, c.width, c.height, colour.data(), image);
                }
            // Guard words written, by their distance from the image's first pixel.
            std::vector<int> written;
            for (int i = -guard; i < 0; ++i)
                if (image[i] != guardValue)
                    written.push_back(i);
            for (int i = width * height; i < width * height + guard; ++i)
                if (image[i] != guardValue)
                    written.push_back(i);
            EXPECT_EQ(written, std::vector<int> {}) << "written outside the image";
            // Each block's columns run codes 0 to 3, so pixel x expects byColumn[x % 4], with the
            // decoder's alpha in the top byte.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    EXPECT_EQ(image[y * width + x], (byColumn[x % 4] & 0xFFFFFF) | d.alpha << 24)
                        << "pixel " << x << ", " << y;
        }
    }
}

TEST(AverageBlock, FloorOfTheMeanPerChannel)
{
    // A 3-wide array: the 2 x 2 square at (1, 0) is pixels 1, 2, 4, 5.
    unsigned int const pixels[] = {
        0xFFFFFFFF, PackRGBA(1, 0, 255, 255), PackRGBA(2, 3, 255, 255),
        0xFFFFFFFF, PackRGBA(2, 3, 255, 254), PackRGBA(2, 3, 254, 254),
    };
    // Red is (1 + 2 + 2 + 2) / 4 = 1, green 9 / 4 = 2, blue 1019 / 4 = 254 and alpha 1018 / 4 =
    // 254.
    EXPECT_EQ(averageBlock(pixels, 1, 0, 3), PackRGBA(1, 2, 254, 254));
}

TEST(DownscaleImage, EachTargetPixelAveragesItsSourceSquare)
{
    int const full = 1024, half = 512;
    // Red 1, 2, 2, 2 in every square (mean 1.75, floored to 1); green and blue name the square.
    std::vector<unsigned int> source(full * full);
    for (int y = 0; y < full; ++y)
        for (int x = 0; x < full; ++x)
            source[y * full + x] = PackRGBA(x % 2 == 0 && y % 2 == 0 ? 1 : 2, (x / 2) & 0xFF, (y / 2) & 0xFF, 200);
    std::vector<unsigned int> target(half * half, 0);
    // downscaleImage takes no sizes; this test feeds it 1024 x 1024 pixels and reads back 512 x
    // 512.
    downscaleImage(source.data(), target.data());
    for (int r = 0; r < half; ++r)
        for (int c = 0; c < half; ++c)
            ASSERT_EQ(target[r * half + c], PackRGBA(1, c & 0xFF, r & 0xFF, 200)) << c << ", " << r;
}

} // namespace
