#include "gamedata/Textures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/Options.h"
#include "gamedata/_2DBLoader.h"
#include "tests/support/BankWriter.h"
#include "tests/support/GlContext.h"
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
        for (auto const& pair : Textures::maps) {
            delete[] pair.first;
            glDeleteTextures(1, &pair.second);
        }
        Textures::maps.clear();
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
