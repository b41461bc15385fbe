#include "gamedata/Textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gamedata/Options.h"
#include "gamedata/_2DBLoader.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CommonBanks.h"
#include "tests/support/CommonTextureTable.h"
#include "tests/support/CountingFile.h"
#include "tests/support/GlContext.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/OpenFiles.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/TextureEntryWriter.h"

namespace {

struct Loaded {
    std::string name; // the 8 name bytes
    int width;
};

class CommonTexturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::sharedGlContext();
        Options::path = dir.path();
    }

    void TearDown() override
    {
        testsupport::releaseCommonTextures();
        Options::path = "data";
    }

    // What the table holds, in its order; widths read back from the textures.
    std::vector<Loaded> table() const
    {
        std::vector<Loaded> loaded;
        for (auto const& pair : Textures::maps) {
            GLint width = 0;
            glBindTexture(GL_TEXTURE_2D, pair.second);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            loaded.push_back({ std::string(reinterpret_cast<char*>(pair.first), 8), width });
        }
        return loaded;
    }

    testsupport::TempDir dir;
};

std::string texture(std::string const& name, int width)
{
    return testsupport::dxt1TextureEntry(name, width, 4, std::vector<unsigned char>(width * 4 * 4, 200));
}

TEST_F(CommonTexturesTest, LoadsTextureEntriesInEntryNameOrder)
{
    // Written out of name order; only names ending exactly in ".2db" count.
    testsupport::writeBank(dir.path() + "/commonworld.bnk", {
        { "grass.2db", texture("grass", 8) },
        { "Stone.2db", texture("stone", 12) },
        { "rock.3dg", std::string(100, '\0') },
        { "water.2DB", texture("water", 16) },
        { "dirt.2db", texture("dirt", 4) },
    });
    EXPECT_EQ(testsupport::outputOf(loadCommonTextures), "");
    std::vector<Loaded> const loaded = table();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].name, std::string("stone\0\0\0", 8)); // "S" sorts before lower case
    EXPECT_EQ(loaded[0].width, 12);
    EXPECT_EQ(loaded[1].name, std::string("dirt\0\0\0\0", 8));
    EXPECT_EQ(loaded[1].width, 4);
    EXPECT_EQ(loaded[2].name, std::string("grass\0\0\0", 8));
    EXPECT_EQ(loaded[2].width, 8);
}

TEST_F(CommonTexturesTest, MissingBankLeavesTheTableEmptySilently)
{
    testsupport::writeBank(dir.path() + "/otherworld.bnk", { { "grass.2db", texture("grass", 8) } });
    testsupport::Printed const printed = testsupport::printedBy(loadCommonTextures);
    EXPECT_EQ(printed.output, "");
    EXPECT_EQ(printed.errors, "");
    EXPECT_TRUE(Textures::maps.empty());
}

// A common bank file left open costs the process a descriptor on every fill,
// which no leak checker sees.
TEST_F(CommonTexturesTest, EveryFillClosesTheCommonBank)
{
    struct Case {
        char const* label;
        std::optional<std::string> bank; // the file's bytes; none: no file
    };
    Case const cases[] = {
        { "missing bank", std::nullopt },
        { "empty file", "" },
        { "bank without entries", testsupport::buildBank({}).bytes },
        { "well-formed bank",
            testsupport::buildBank({ { "grass.2db", texture("grass", 8) }, { "stone.2db", texture("stone", 4) } }).bytes },
        { "no texture entries", testsupport::buildBank({ { "rock.3dg", std::string(100, '\0') } }).bytes },
        { "a refused entry last",
            testsupport::buildBank({ { "a.2db", texture("first", 8) },
                { "b.2db", testsupport::textureEntry("huge", 4096, 4096, testsupport::textureEntryTypeDxt1, "") } })
                .bytes },
        { "an entry cut short by the end of the file",
            testsupport::buildBank({ { "cut.2db", texture("cut", 8).substr(0, testsupport::textureEntryWidthField) } })
                .bytes },
    };
    std::string const bankPath = dir.path() + "/commonworld.bnk";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(bankPath);
        if (c.bank)
            testsupport::writeFile(bankPath, *c.bank);
        std::vector<std::string> const before = testsupport::openFiles(dir.path());
        testsupport::outputOf(loadCommonTextures);
        EXPECT_EQ(testsupport::openFiles(dir.path()), before);
        testsupport::releaseCommonTextures();
    }
}

} // namespace

namespace {

TEST_F(CommonTexturesTest, NamesOnOneEntryShareOneTexture)
{
    // b and d point at a's entry; c has its own.
    testsupport::Bank bank = testsupport::buildBank({
        { "a.2db", texture("grass", 8) },
        { "b.2db", "" },
        { "c.2db", texture("stone", 12) },
        { "d.2db", "" },
    });
    for (size_t record : { 1, 3 })
        testsupport::setEntryOffset(bank, record, bank.entryOffsets[0]);
    testsupport::writeFile(dir.path() + "/commonworld.bnk", bank.bytes);
    EXPECT_EQ(testsupport::outputOf(loadCommonTextures), "");

    std::vector<Loaded> const loaded = table();
    ASSERT_EQ(loaded.size(), 4u);
    std::string const grass("grass\0\0\0", 8);
    int const widths[] = { 8, 8, 12, 8 };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded[i].name, i == 2 ? std::string("stone\0\0\0", 8) : grass);
        EXPECT_EQ(loaded[i].width, widths[i]);
    }
    auto const& maps = Textures::maps;
    EXPECT_EQ(maps[1].second, maps[0].second) << "read and uploaded once, shared";
    EXPECT_EQ(maps[3].second, maps[0].second);
    EXPECT_NE(maps[2].second, maps[0].second);
    // Every pair has a buffer of its own, to be released once each.
    EXPECT_NE(maps[1].first, maps[0].first);
    EXPECT_NE(maps[3].first, maps[1].first);
}

} // namespace

namespace {

// One allowance for the whole fill: its textures, each charged the memory it
// takes, together take at most 64 bytes per distinct byte that the table's
// entries span in the file, each from its size field to the end of its pixel
// data, plus one floor of 1 MiB. The allowance is stated here apart from the
// reader; the charge is the reader's own (textureStorageBytes), held against what
// the driver really takes in TextureStorageTest.
constexpr uint64_t bytesPerSpannedByte = 64;
constexpr uint64_t fillFloor = uint64_t(1) << 20;
constexpr int spanBegin = testsupport::textureEntrySizeField;            // an entry spans from entry offset + 28
constexpr int headerSpan = testsupport::textureEntryPixelData - spanBegin; // to its pixel data, 52 bytes on

std::string refusal(std::string const& entryName, int width, int height)
{
    return "[WARNING] common texture refused: " + entryName + " needs " + std::to_string(textureStorageBytes(width, height))
        + " bytes of texture memory (" + std::to_string(width) + " x " + std::to_string(height) + ")\n";
}

std::string dataShort(uint64_t present, uint64_t needed)
{
    return "[WARNING] texture pixel data short: " + std::to_string(present) + " of " + std::to_string(needed)
        + " bytes\n";
}

uint64_t dxt1Bytes(int width, int height)
{
    return uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4) * 8;
}

// Twenty entries 64 bytes apart whose pixel data all runs to the end of the file,
// each claiming most of the 1 MiB that one entry alone may take without data:
// each alone was within its own allowance, and the fill took 20 times that from
// about 5 KB.
TEST_F(CommonTexturesTest, EntriesSharingOneTailShareOneAllowance)
{
    size_t const entries = 20;
    int const width = 512, height = 384;
    testsupport::Bank const bank = testsupport::commonTailBank(entries, width, height, 4000);
    testsupport::writeFile(dir.path() + "/commonworld.bnk", bank.bytes);
    // Every range ends at the end of the file; the first starts earliest.
    uint64_t const spanned = bank.bytes.size() - (bank.entryOffsets[0] + spanBegin);
    size_t const loads = size_t((bytesPerSpannedByte * spanned + fillFloor) / textureStorageBytes(width, height));
    ASSERT_EQ(loads, 1u) << "the shape leaves room for one texture";

    std::string const output = testsupport::outputOf(loadCommonTextures);
    uint64_t const present = bank.bytes.size() - (bank.entryOffsets[0] + testsupport::textureEntryPixelData);
    std::string expected = dataShort(present, dxt1Bytes(width, height));
    for (size_t k = loads; k < entries; ++k)
        expected += refusal(testsupport::commonBankEntryName(k), width, height);
    EXPECT_EQ(output, expected);

    std::vector<Loaded> const loaded = table();
    ASSERT_EQ(loaded.size(), entries) << "a pair for every entry, refused or not";
    for (size_t k = 0; k < entries; ++k) {
        SCOPED_TRACE(k);
        std::string const name = testsupport::commonBankEntryName(k);
        EXPECT_EQ(loaded[k].name, name.substr(0, name.size() - 4) + std::string(3, '\0'));
        EXPECT_EQ(loaded[k].width, k < loads ? width : 0);
        EXPECT_EQ(Textures::maps[k].second == 0, k >= loads) << "a refused entry gets no texture";
    }
}

// Entries without pixel data, each within the 1 MiB that one entry alone may
// take: together they get the floor once, and their headers' share.
TEST_F(CommonTexturesTest, TheFloorIsOncePerFill)
{
    int const side = 256; // 256 KiB of pixels each, a little more as a texture
    size_t const entries = 8;
    std::vector<testsupport::BankEntry> list;
    for (size_t k = 0; k < entries; ++k) {
        std::string const name(1, char('a' + k));
        list.push_back({ name + ".2db", testsupport::textureEntry(name, side, side, testsupport::textureEntryTypeDxt1, "") });
    }
    testsupport::writeBank(dir.path() + "/commonworld.bnk", list);
    size_t const loads = size_t((bytesPerSpannedByte * headerSpan * entries + fillFloor) / textureStorageBytes(side, side));
    ASSERT_GT(loads, 0u);
    ASSERT_LT(loads, entries / 2) << "a floor for each entry would load them all";

    std::string const output = testsupport::outputOf(loadCommonTextures);
    std::string expected;
    for (size_t k = 0; k < entries; ++k)
        expected += k < loads ? dataShort(0, dxt1Bytes(side, side)) : refusal(list[k].name, side, side);
    EXPECT_EQ(output, expected);
    std::vector<Loaded> const loaded = table();
    ASSERT_EQ(loaded.size(), entries);
    for (size_t k = 0; k < entries; ++k)
        EXPECT_EQ(loaded[k].width, k < loads ? side : 0) << k;
}

// A refused entry between others: those before and after it load as usual, in
// the table's order, and a later claim that fits what is left still loads.
TEST_F(CommonTexturesTest, EntriesAfterARefusalLoadAsUsual)
{
    testsupport::writeBank(dir.path() + "/commonworld.bnk", {
        { "a.2db", texture("first", 8) },
        { "b.2db", testsupport::textureEntry("huge", 4096, 4096, testsupport::textureEntryTypeDxt1, "") },
        { "c.2db", texture("third", 8) },
        { "d.2db", testsupport::textureEntry("fits", 512, 256, testsupport::textureEntryTypeDxt1, "") },
    });
    EXPECT_EQ(testsupport::outputOf(loadCommonTextures), refusal("b.2db", 4096, 4096) + dataShort(0, dxt1Bytes(512, 256)));
    std::vector<Loaded> const loaded = table();
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded[0].name, std::string("first\0\0\0", 8));
    EXPECT_EQ(loaded[0].width, 8);
    EXPECT_EQ(loaded[1].name, std::string("huge\0\0\0\0", 8));
    EXPECT_EQ(Textures::maps[1].second, 0u) << "no texture for the refused entry";
    EXPECT_EQ(loaded[2].name, std::string("third\0\0\0", 8));
    EXPECT_EQ(loaded[2].width, 8);
    EXPECT_EQ(loaded[3].name, std::string("fits\0\0\0\0", 8));
    EXPECT_EQ(loaded[3].width, 512);
}

// Small textures over one long shared tail: each read its data to the end of the
// file, so the bytes read grew as entries x file.
TEST_F(CommonTexturesTest, ReadsOnlyThePixelDataTheTexturesUse)
{
    testsupport::Bank const bank = testsupport::commonTailBank(200, 4, 4, 200000);
    testsupport::CountingFile file(bank.bytes);
    EXPECT_EQ(testsupport::outputOf([&] { loadCommonTexturesFrom(file.file); }), "");
    EXPECT_EQ(Textures::maps.size(), 200u);
    EXPECT_LE(file.bytesRead, 2 * bank.bytes.size());
    EXPECT_LE(file.seeks, 10 * Textures::maps.size());
}

} // namespace

namespace {

using Image = testsupport::TextureImage;

Image asImage(std::vector<unsigned int> const& pixels, int width, int height)
{
    Image image { width, height, {} };
    image.rgba.reserve(pixels.size() * 4);
    for (unsigned int pixel : pixels)
        for (int channel = 0; channel < 4; ++channel)
            image.rgba.push_back(static_cast<unsigned char>(pixel >> (8 * channel)));
    return image;
}

// What the decoder makes of the blocks: the image as a texture of it holds it,
// halved where the setting says so.
Image decoded(testsupport::WellFormedTexture const& t, bool halve)
{
    std::vector<unsigned int> pixels(size_t(t.width) * size_t(t.height));
    size_t const blockBytes = t.dxt5 ? 16 : 8;
    int const blocksWide = (t.width + 3) / 4;
    for (size_t n = 0; n * blockBytes < t.blocks.size(); ++n) {
        auto const* block = reinterpret_cast<unsigned char const*>(t.blocks.data() + n * blockBytes);
        unsigned long const x = 4 * (n % blocksWide), y = 4 * (n / blocksWide);
        if (t.dxt5)
            DecompressBlockDXT5(x, y, short(t.width), short(t.height), block, pixels.data());
        else
            DecompressBlockDXT1(x, y, short(t.width), short(t.height), block, pixels.data());
    }
    if (halve && t.width == 1024 && t.height == 1024) {
        std::vector<unsigned int> half(512 * 512);
        downscaleImage(pixels.data(), half.data());
        return asImage(half, 512, 512);
    }
    return asImage(pixels, t.width, t.height);
}

TEST_F(CommonTexturesTest, WellFormedBankLoadsWhole)
{
    // A common bank as a level has it: every entry its own pixel data.
    std::vector<testsupport::WellFormedTexture> const textures = testsupport::wellFormedCommonTextures();
    testsupport::writeFile(dir.path() + "/commonworld.bnk", testsupport::wellFormedCommonBank(textures).bytes);
    std::vector<Image> full, halved;
    for (testsupport::WellFormedTexture const& t : textures) {
        full.push_back(decoded(t, false));
        halved.push_back(t.width == 1024 ? decoded(t, true) : Image {});
    }

    for (int halve : { 1, 0 }) {
        SCOPED_TRACE(halve ? "halving on" : "halving off");
        testsupport::OptionsSnapshot options;
        Options::reduceTerrainTextureByHalf = halve;
        EXPECT_EQ(testsupport::outputOf(loadCommonTextures), "");
        ASSERT_EQ(Textures::maps.size(), textures.size());
        for (size_t k = 0; k < textures.size(); ++k) {
            SCOPED_TRACE(textures[k].entryName);
            ASSERT_EQ(std::string(reinterpret_cast<char*>(Textures::maps[k].first), 8), textures[k].name);
            ASSERT_NE(Textures::maps[k].second, 0u);
            Image const image = testsupport::readTexture(Textures::maps[k].second);
            Image const& expected = halve && textures[k].width == 1024 ? halved[k] : full[k];
            ASSERT_EQ(image.width, expected.width);
            ASSERT_EQ(image.height, expected.height);
            ASSERT_TRUE(image.rgba == expected.rgba) << "pixels other than the decoder's";
        }
        testsupport::releaseCommonTextures();
    }
}

// Banks of many small complete textures, and of narrow ones up to the largest
// side: each texture is charged the memory it takes, the driver's objects and
// padded rows included, and its entry's own bytes pay for that. A few hundred
// textures of a few texels fit the floor whatever their entries hold; thousands
// need their headers' share.
TEST_F(CommonTexturesTest, BanksOfManySmallOrNarrowCompleteTexturesLoadWhole)
{
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    ASSERT_GE(maxSide, 4096);
    int const largest = maxSide;
    struct Case {
        int width, height;
        bool dxt5;
        size_t count;
    };
    Case const cases[] = {
        { 4, 4, false, 3000 }, { 4, 4, true, 3000 }, { 8, 8, false, 3000 }, { 8, 8, true, 3000 },
        { 64, 64, false, 300 }, { 64, 64, true, 300 }, { 1, 1, false, 3000 }, { 5, 3, false, 3000 },
        { 1, largest, false, 16 }, { largest, 1, true, 16 }, { 3, 4096, false, 100 }, { 4096, 3, false, 100 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " of " << c.width << " x " << c.height << (c.dxt5 ? " DXT5" : " DXT1"));
        std::vector<testsupport::WellFormedTexture> const textures
            = testsupport::wellFormedTextures(c.count, c.width, c.height, c.dxt5);
        testsupport::writeFile(dir.path() + "/commonworld.bnk", testsupport::wellFormedCommonBank(textures).bytes);
        std::string const output = testsupport::outputOf(loadCommonTextures);
        EXPECT_TRUE(output.empty()) << std::count(output.begin(), output.end(), '\n') << " lines, the first: "
                                    << output.substr(0, output.find('\n'));
        ASSERT_EQ(Textures::maps.size(), textures.size());
        for (size_t k = 0; k < textures.size(); ++k) {
            GLint width = 0, height = 0;
            glBindTexture(GL_TEXTURE_2D, Textures::maps[k].second);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
            ASSERT_NE(Textures::maps[k].second, 0u) << textures[k].entryName << " refused";
            ASSERT_EQ(width, c.width) << textures[k].entryName;
            ASSERT_EQ(height, c.height) << textures[k].entryName;
        }
        Image const last = testsupport::readTexture(Textures::maps.back().second);
        EXPECT_TRUE(last.rgba == decoded(textures.back(), false).rgba) << "the last texture's pixels are the decoder's";
        testsupport::releaseCommonTextures();
    }
}

} // namespace
