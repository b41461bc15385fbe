#include "gamedata/Textures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/Options.h"
#include "gamedata/_2DBLoader.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CommonTextureTable.h"
#include "tests/support/GlContext.h"
#include "tests/support/HostileFiles.h"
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
    testing::internal::CaptureStdout();
    loadCommonTextures();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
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
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    loadCommonTextures();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(Textures::maps.empty());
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
    testing::internal::CaptureStdout();
    loadCommonTextures();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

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
