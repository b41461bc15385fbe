#include "gamedata/_2DBLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gamedata/Options.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CountingFile.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/TextureEntryWriter.h"

namespace {

using testsupport::textureEntry;
using testsupport::textureEntryTypeRgba;

using Texture = testsupport::TextureImage;
using testsupport::readTexture;

std::vector<unsigned char> pixelAt(Texture const& t, int x, int y)
{
    size_t const at = (size_t(y) * t.width + x) * 4;
    return { t.rgba[at], t.rgba[at + 1], t.rgba[at + 2], t.rgba[at + 3] };
}

std::vector<unsigned char> const red = { 255, 0, 0, 255 };
std::vector<unsigned char> const blue = { 0, 0, 255, 255 };
std::vector<unsigned char> const clear = { 0, 0, 0, 0 };

// RGBA pixels: red left of column splitX, blue from it on.
std::vector<unsigned char> redThenBlue(int width, int height, int splitX)
{
    std::vector<unsigned char> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::vector<unsigned char> const& c = x < splitX ? red : blue;
            rgba.insert(rgba.end(), c.begin(), c.end());
        }
    return rgba;
}

struct Loaded {
    std::string name; // the 8 name bytes
    Texture texture;
    std::string output; // standard output of the call
};

class Load2DBTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::sharedGlContext(); }
    void TearDown() override { Options::reduceTerrainTextureByHalf = 1; }

    // Places the entry at an odd offset after other bytes, as in a bank, and loads it.
    Loaded load(std::string const& entry)
    {
        std::string const prefix(37, '\xAB');
        std::string const path = dir.path() + "/entry.bnk";
        testsupport::writeFile(path, prefix + entry);
        FILE* file = std::fopen(path.c_str(), "rb");
        EXPECT_NE(file, nullptr);
        std::pair<unsigned char*, unsigned int> pair;
        Loaded result;
        result.output = testsupport::outputOf([&] { pair = load2DB(file, prefix.size()); });
        std::fclose(file);
        result.name.assign(reinterpret_cast<char*>(pair.first), 8);
        delete[] pair.first;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), pair.second) << "the new texture stays bound";
        result.texture = readTexture(pair.second);
        glDeleteTextures(1, &pair.second);
        return result;
    }

    testsupport::TempDir dir;
};

TEST_F(Load2DBTest, Dxt1EntryGivesNameAndDecodedPixels)
{
    Loaded const l = load(testsupport::dxt1TextureEntry("abcdefgh", 8, 4, redThenBlue(8, 4, 4)));
    EXPECT_EQ(l.name, "abcdefgh");
    EXPECT_EQ(l.output, "");
    ASSERT_EQ(l.texture.width, 8);
    ASSERT_EQ(l.texture.height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixelAt(l.texture, x, y), x < 4 ? red : blue) << x << ", " << y;
}

TEST_F(Load2DBTest, Dxt5EntryKeepsAlphaAndDropsPixelsBeyondTheImage)
{
    // 5 x 6: the top three rows opaque red, the rest fully transparent blue.
    std::vector<unsigned char> rgba;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x) {
            std::vector<unsigned char> c = y < 3 ? red : blue;
            c[3] = y < 3 ? 255 : 0;
            rgba.insert(rgba.end(), c.begin(), c.end());
        }
    Loaded const l = load(testsupport::dxt5TextureEntry("ab", 5, 6, rgba));
    EXPECT_EQ(l.name, std::string("ab\0\0\0\0\0\0", 8));
    ASSERT_EQ(l.texture.width, 5);
    ASSERT_EQ(l.texture.height, 6);
    EXPECT_EQ(l.texture.rgba, rgba);
}

TEST_F(Load2DBTest, UploadsLinearClampedRgba8WithoutMipmaps)
{
    Loaded const l = load(testsupport::dxt1TextureEntry("t", 4, 4, redThenBlue(4, 4, 2)));
    ASSERT_EQ(l.texture.width, 4);
    unsigned int const id = CreateTextureFromIntData(std::vector<unsigned int>(16, 0xFF0000FF).data(), 4, 4);
    GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0, format = 0, level1Width = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1Width);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(format, GL_RGBA8);
    EXPECT_EQ(level1Width, 0);
    Texture const t = readTexture(id);
    EXPECT_EQ(pixelAt(t, 3, 3), red) << "bytes run red, green, blue, alpha";
    glDeleteTextures(1, &id);
}

TEST_F(Load2DBTest, HalvesOnlyExactly1024SquareWithTheSettingOn)
{
    struct Case {
        char const* name;
        int width, height, setting;
        int expectedWidth, expectedHeight;
    };
    Case const cases[] = {
        { "1024 x 1024, on", 1024, 1024, 1, 512, 512 },
        { "1024 x 1024, off", 1024, 1024, 0, 1024, 1024 },
        { "1024 x 1024, other value", 1024, 1024, 2, 1024, 1024 },
        { "1024 x 512, on", 1024, 512, 1, 1024, 512 },
        { "2048 x 2048, on", 2048, 2048, 1, 2048, 2048 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Options::reduceTerrainTextureByHalf = c.setting;
        // An undecoded kind is halved by the same rule; it keeps the case cheap. It
        // holds the bytes a DXT1 image of its size would, as a texture this large
        // without pixel data is refused.
        std::string const pixelData(size_t(c.width) * c.height / 2, '\0');
        Loaded const l = load(textureEntry("big", c.width, c.height, textureEntryTypeRgba, pixelData));
        EXPECT_EQ(l.texture.width, c.expectedWidth);
        EXPECT_EQ(l.texture.height, c.expectedHeight);
    }
}

TEST_F(Load2DBTest, HalvedTextureAveragesTheDecodedImage)
{
    Options::reduceTerrainTextureByHalf = 1;
    // Red up to column 514: target column 257 averages red and blue.
    Loaded const l = load(testsupport::dxt1TextureEntry("half", 1024, 1024, redThenBlue(1024, 1024, 515)));
    ASSERT_EQ(l.texture.width, 512);
    ASSERT_EQ(l.texture.height, 512);
    std::vector<unsigned char> const mixed = { 127, 0, 127, 255 };
    for (int y : { 0, 300, 511 }) {
        EXPECT_EQ(pixelAt(l.texture, 0, y), red);
        EXPECT_EQ(pixelAt(l.texture, 256, y), red);
        EXPECT_EQ(pixelAt(l.texture, 257, y), mixed);
        EXPECT_EQ(pixelAt(l.texture, 258, y), blue);
        EXPECT_EQ(pixelAt(l.texture, 511, y), blue);
    }
}

TEST_F(Load2DBTest, OtherTypeCodesWarnAndUploadZeroPixelsOfTheEntrySize)
{
    struct Case {
        char const* name;
        unsigned int typeCode;
        std::string output;
    };
    Case const cases[] = {
        { "uncompressed", 0x90, "[WARNING] uncompressed RGBA found !\n" },
        { "cubemap", 0xC8, "[WARNING] cubemap texture\n" },
        { "unknown", 0x85, "[WARNING] unknow texture type !133\n" },
        { "unknown, large", 0xFFFFFFFF, "[WARNING] unknow texture type !4294967295\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded const l = load(textureEntry("other", 3, 2, c.typeCode, std::string(24, '\x7F')));
        EXPECT_EQ(l.output, c.output);
        EXPECT_EQ(l.name, std::string("other\0\0\0", 8));
        ASSERT_EQ(l.texture.width, 3);
        ASSERT_EQ(l.texture.height, 2);
        EXPECT_EQ(l.texture.rgba, std::vector<unsigned char>(3 * 2 * 4, 0));
    }
}

// Bytes of a 4-byte little-endian field set inside an entry.
std::string withField(std::string entry, int position, std::uint32_t value, int width = 4)
{
    for (int i = 0; i < width; ++i)
        entry[position + i] = static_cast<char>(value >> (8 * i));
    return entry;
}

TEST_F(Load2DBTest, CorruptEntriesStayInsideTheirBuffers)
{
    using namespace testsupport;
    // An 8 x 8 red DXT1 image: four 8-byte blocks.
    std::string const good = dxt1TextureEntry("bad", 8, 8, redThenBlue(8, 8, 8));
    std::string const dataCut = good.substr(0, textureEntryPixelData + 12);
    struct Case {
        char const* name;
        std::string entry;
        std::string output;
        int width, height;
        int decodedBlocks; // pixels of blocks from this one on are transparent black
    };
    Case const cases[] = {
        { "data shorter than the blocks", withField(good.substr(0, good.size() - 16), textureEntrySizeField, 64 + 16),
            "[WARNING] texture pixel data short: 16 of 32 bytes\n", 8, 8, 2 },
        { "size below 64", withField(good, textureEntrySizeField, 10),
            "[WARNING] texture pixel data short: 0 of 32 bytes\n", 8, 8, 0 },
        { "file ends inside the pixel data", dataCut,
            "[WARNING] texture entry cut short by the end of the file\n"
            "[WARNING] texture pixel data short: 12 of 32 bytes\n", 8, 8, 1 },
        { "size far beyond the file", withField(good, textureEntrySizeField, 0xFFFFFFFF),
            "[WARNING] texture entry cut short by the end of the file\n", 8, 8, 4 },
        { "file ends inside the header", good.substr(0, textureEntryWidthField + 1),
            "[WARNING] texture entry cut short by the end of the file\n", 0, 0, 0 },
        { "negative width", withField(good, textureEntryWidthField, 0xFFFC, 2),
            "[WARNING] texture size refused: -4 x 8\n", 0, 0, 0 },
        { "negative height", withField(good, textureEntryHeightField, 0x8000, 2),
            "[WARNING] texture size refused: 8 x -32768\n", 0, 0, 0 },
        { "beyond what OpenGL holds", withField(withField(good, textureEntryWidthField, 32767, 2), textureEntryHeightField, 4, 2),
            "[WARNING] texture size refused: 32767 x 4\n", 0, 0, 0 },
        { "far more pixels than the data can give", withField(withField(good, textureEntryWidthField, 8192, 2), textureEntryHeightField, 8192, 2),
            "[WARNING] texture size refused: 8192 x 8192\n", 0, 0, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded const l = load(c.entry);
        EXPECT_EQ(l.output, c.output);
        ASSERT_EQ(l.texture.width, c.width);
        ASSERT_EQ(l.texture.height, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                int const block = (y / 4) * 2 + x / 4;
                EXPECT_EQ(pixelAt(l.texture, x, y), block < c.decodedBlocks ? red : clear) << x << ", " << y;
            }
    }
}

TEST_F(Load2DBTest, ZeroWidthOrHeightGivesAnEmptyTexture)
{
    Loaded const l = load(textureEntry("none", 0, 16, testsupport::textureEntryTypeDxt1, ""));
    EXPECT_EQ(l.output, "");
    EXPECT_EQ(l.texture.width, 0);
}

} // namespace

namespace {

// Little-endian blocks of a pattern that gives every block its own colours.
std::string patternBlocks(size_t count, size_t blockBytes)
{
    std::string blocks;
    for (size_t n = 0; n < count; ++n)
        for (size_t b = 0; b < blockBytes; ++b)
            blocks += static_cast<char>((n * 131 + b * 29 + (n >> 8) * 7) & 0xFF);
    return blocks;
}

// An entry is charged the larger of the pixel array it decodes into (width x
// height x 4 bytes) and the texture it makes, which the driver keeps padded
// (textureStorageBytes, held against what the driver really takes in
// TextureStorageTest). Above 1 MiB of charge it needs a byte of pixel data for
// every 64 bytes of it, whatever its type code.
TEST_F(Load2DBTest, LargeTexturesNeedPixelDataWhateverTheTypeCode)
{
    // A byte of data for every 64 bytes charged, and one byte fewer.
    auto const enough = [](uint64_t charge) { return size_t((charge + 63) / 64); };
    size_t const tall = enough(textureStorageBytes(1024, 2048));
    size_t const narrow = enough(textureStorageBytes(1, 16384));
    size_t const fullSquare = enough(textureStorageBytes(1024, 1024));
    size_t const halvedArray = 1024 * 1024 * 4 / 64; // its pixel array, larger than its 512 x 512 texture
    struct Case {
        char const* label;
        int width, height, halving;
        size_t dataBytes;
        bool refused;
    };
    Case const cases[] = {
        { "256 x 256 without data", 256, 256, 0, 0, false },
        { "512 x 512 without data: 1 MiB of pixels, more as a texture", 512, 512, 0, 0, true },
        { "16384 x 1 without data: kept in 4 rows", 16384, 1, 0, 0, false },
        { "1 x 16384 without data: 64 KiB of pixels, kept in 16 times that", 1, 16384, 0, 0, true },
        { "1 x 16384 with a byte per 64 of its pixels", 1, 16384, 0, 1024, true },
        { "1 x 16384 with a byte per 64 charged", 1, 16384, 0, narrow, false },
        { "1 x 16384 with a byte fewer", 1, 16384, 0, narrow - 1, true },
        { "1024 x 2048 with a byte per 64 of its pixels", 1024, 2048, 0, 131072, true },
        { "1024 x 2048 with a byte per 64 charged", 1024, 2048, 0, tall, false },
        { "1024 x 2048 with a byte fewer", 1024, 2048, 0, tall - 1, true },
        { "1024 x 1024 halved with a byte per 64 of its pixel array", 1024, 1024, 1, halvedArray, false },
        { "1024 x 1024 halved with a byte fewer", 1024, 1024, 1, halvedArray - 1, true },
        { "1024 x 1024 whole with a byte per 64 of its pixel array", 1024, 1024, 0, halvedArray, true },
        { "1024 x 1024 whole with a byte per 64 charged", 1024, 1024, 0, fullSquare, false },
    };
    unsigned int const typeCodes[] = { 0x84, 0x88, 0x90, 0xC8, 0x85 };
    for (Case const& c : cases) {
        Options::reduceTerrainTextureByHalf = c.halving;
        int const madeWidth = c.halving ? c.width / 2 : c.width;
        int const madeHeight = c.halving ? c.height / 2 : c.height;
        for (unsigned int typeCode : typeCodes) {
            SCOPED_TRACE(testing::Message() << c.label << ", type code " << typeCode);
            Loaded const l = load(textureEntry("claim", c.width, c.height, typeCode, std::string(c.dataBytes, '\0')));
            std::string const refusal = "[WARNING] texture size refused: " + std::to_string(c.width) + " x "
                + std::to_string(c.height) + "\n";
            EXPECT_EQ(l.output == refusal, c.refused) << l.output;
            EXPECT_EQ(l.texture.width, c.refused ? 0 : madeWidth);
            EXPECT_EQ(l.texture.height, c.refused ? 0 : madeHeight);
        }
    }
}

// Full 1024 x 1024 terrain textures load, with halving and without, whole and
// cut short after half their blocks.
TEST_F(Load2DBTest, FullSizeEntriesCutShortAfterHalfTheirDataStillDecode)
{
    struct Case {
        char const* label;
        unsigned int typeCode;
        size_t blockBytes;
        int halving;
        int madeSide;
    };
    Case const cases[] = {
        { "DXT1, halved", 0x84, 8, 1, 512 },
        { "DXT5, halved", 0x88, 16, 1, 512 },
        { "DXT1, whole", 0x84, 8, 0, 1024 },
        { "DXT5, whole", 0x88, 16, 0, 1024 },
    };
    size_t const side = 1024, blocks = (side / 4) * (side / 4);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        Options::reduceTerrainTextureByHalf = c.halving;
        std::string const data = patternBlocks(blocks, c.blockBytes);
        std::string const entry = textureEntry("full", side, side, c.typeCode, data);
        Loaded const whole = load(entry);
        EXPECT_EQ(whole.output, "");
        ASSERT_EQ(whole.texture.width, c.madeSide);

        // The file ends after the first half of the blocks: the top half of the image.
        Loaded const half = load(entry.substr(0, testsupport::textureEntryPixelData + data.size() / 2));
        EXPECT_EQ(half.output,
            "[WARNING] texture entry cut short by the end of the file\n"
            "[WARNING] texture pixel data short: "
                + std::to_string(data.size() / 2) + " of " + std::to_string(data.size()) + " bytes\n");
        ASSERT_EQ(half.texture.width, c.madeSide);
        ASSERT_EQ(half.texture.height, c.madeSide);
        size_t const halfBytes = half.texture.rgba.size() / 2;
        EXPECT_TRUE(std::equal(half.texture.rgba.begin(), half.texture.rgba.begin() + halfBytes,
            whole.texture.rgba.begin()))
            << "the blocks present decode as in the whole entry";
        EXPECT_EQ(std::vector<unsigned char>(half.texture.rgba.begin() + halfBytes, half.texture.rgba.end()),
            std::vector<unsigned char>(halfBytes, 0))
            << "the missing blocks stay transparent black";
    }
}

} // namespace

namespace {

// Of the declared pixel data only what can be used is read: the image's blocks
// (data after them, such as smaller levels, stays unread), or for a kind not
// decoded the bytes the per-entry allowance asks to see. Whether the file holds
// the rest is asked of its last byte.
TEST_F(Load2DBTest, ReadsOnlyThePixelDataItUses)
{
    using namespace testsupport;
    size_t const beyond = size_t(1) << 20;
    struct Case {
        char const* label;
        std::string entry;
        std::string output;
        size_t used; // pixel data bytes read
        int width;
    };
    // An 8 x 8 DXT1 image of 32 bytes of blocks, then smaller levels its size counts.
    std::string const mips = dxt1TextureEntry("mips", 8, 8, redThenBlue(8, 8, 4)) + std::string(beyond, '\x11');
    std::string const raw = textureEntry("raw", 1024, 2048, textureEntryTypeRgba, std::string(262144 + beyond, '\0'));
    // A byte per 64 charged: 1024 x 2048 x 4 bytes of rows already 16 texels wide,
    // 1/32 of that for page rounding, 2048 for the driver's objects.
    size_t const asked = (8388608 + 262144 + 2048 + 63) / 64;
    Case const cases[] = {
        { "DXT1 with more data after its blocks", withField(mips, textureEntrySizeField, uint32_t(64 + 32 + beyond)), "",
            32, 8 },
        { "undecoded kind past the floor", raw, "[WARNING] uncompressed RGBA found !\n", asked, 1024 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        CountingFile file(c.entry);
        std::pair<unsigned char*, unsigned int> pair;
        EXPECT_EQ(outputOf([&] { pair = load2DB(file.file, 0); }), c.output);
        delete[] pair.first;
        Texture const t = readTexture(pair.second);
        glDeleteTextures(1, &pair.second);
        EXPECT_EQ(t.width, c.width);
        // The header from the size field on, the data used and the probe's byte.
        EXPECT_EQ(file.bytesRead, size_t(textureEntryPixelData - textureEntrySizeField) + c.used + 1);
        if (c.width == 8) {
            EXPECT_EQ(pixelAt(t, 0, 7), red);
            EXPECT_EQ(pixelAt(t, 7, 7), blue);
        }
    }
}

} // namespace
