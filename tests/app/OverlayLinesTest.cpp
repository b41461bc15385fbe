#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>

#include "app/OverlayLines.h"
#include "render/OverlayText.h"
#include "tests/support/GlContext.h"

namespace {

TEST(OverlayLinesTest, NumbersPrintWithSixSignificantDigitsAsPercentG)
{
    struct Case {
        std::string line;
        std::string expected;
    };
    Case const cases[] = {
        { EditPositionLine(glm::vec3(9844.0f, 128.0f, 20452.0f)), "Position: 9844 128 20452" },
        { EditPositionLine(glm::vec3(9844.25f, 128.5f, -0.125f)), "Position: 9844.25 128.5 -0.125" },
        { EditPositionLine(glm::vec3(1234567.0f, 0.0001f, 20452.3f)), "Position: 1.23457e+06 0.0001 20452.3" },
        { HitPointLine(glm::vec3(10000.5f, 42.0f, 19000.0f)), "10000.5 42 19000" },
        { MapPositionLine(glm::vec2(0.0f, 5888.0f)), "Position: 0 5888" },
        { MapPositionLine(glm::vec2(-12.5f, 5890.13f)), "Position: -12.5 5890.13" },
        { ZoomLine(0.05f), "Zoom: 0.05" },
        { ZoomLine(1.0f), "Zoom: 1" },
        { ZoomLine(1.3416f), "Zoom: 1.3416" },
        { SectorLine("data/area-0/area-0-2/sector-0-2-1-5.bnk"), "Sector: data/area-0/area-0-2/sector-0-2-1-5.bnk" },
        { SectorLine(""), "Sector: " },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.line, c.expected);
    }
}

// Rows of the 800-pixel window, from the top, that hold any lit pixel.
std::vector<int> litRows()
{
    std::vector<unsigned char> const pixels = testsupport::readPixels(0, 0, 1600, 800);
    std::vector<int> rows;
    for (int glRow = 0; glRow < 800; ++glRow)
        for (int x = 0; x < 1600; ++x)
            if (pixels[(static_cast<size_t>(glRow) * 1600 + x) * 4] != 0) {
                rows.push_back(799 - glRow);
                break;
            }
    return rows;
}

TEST(OverlayLinesTest, EachLineTakesItsOwnRowAtTheTopLeft)
{
    testsupport::sharedGlContext();
    ASSERT_TRUE(gltInit());
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    GLTtext* text = gltCreateText();
    gltBeginDraw();
    gltColor(1, 1, 1, 1);
    DrawOverlayLine(text, ZoomLine(1.0f), 2);
    gltEndDraw();
    gltDeleteText(text);

    // Row 2 starts 64 pixels down; a line is 17 font units tall at scale 1.5.
    std::vector<int> const rows = litRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 64);
    EXPECT_LT(rows.back(), 64 + 26);
    gltTerminate();
}

} // namespace
