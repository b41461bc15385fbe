#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "render/OverlayText.h"
#include "render/OverlayTextFont.h"
#include "tests/support/GlContext.h"

namespace texttest {

using Texel = std::array<unsigned char, 4>;

// The font texture as GL holds it, RGBA rows from v = 0.
struct FontImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes;

    Texel at(int column, int row) const
    {
        size_t const i = (static_cast<size_t>(row) * width + column) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
};

inline FontImage readFontTexture()
{
    FontImage image;
    glBindTexture(GL_TEXTURE_2D, _gltText2DFontTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    image.bytes.resize(static_cast<size_t>(image.width) * image.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.bytes.data());
    return image;
}

// The table by character holds the codes from 32 (the space) on.
inline GLTglyph const& glyphOf(char c)
{
    return _gltFontGlyphs2[c - 32];
}

// Every test starts with a current context and a ready renderer, and leaves the
// renderer terminated so the next one builds it afresh.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::sharedGlContext();
        ASSERT_TRUE(gltInit());
    }

    void TearDown() override
    {
        gltTerminate();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

} // namespace texttest
