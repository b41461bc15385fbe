#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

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

using Pixels = std::vector<unsigned char>;

// The 1600 x 800 window after `draw` has drawn into a cleared frame as the overlay
// draws: no depth test, a white text batch begun.
Pixels drawnBy(std::function<void(GLTtext*)> const& draw)
{
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    GLTtext* text = gltCreateText();
    gltBeginDraw();
    gltColor(1, 1, 1, 1);
    draw(text);
    gltEndDraw();
    gltDeleteText(text);
    return testsupport::readPixels(0, 0, 1600, 800);
}

// The lit pixels' extent, in window pixels from the top left; all -1 when none.
struct LitBox {
    int top = -1, bottom = -1, left = -1, right = -1;
    bool operator==(LitBox const& o) const
    {
        return top == o.top && bottom == o.bottom && left == o.left && right == o.right;
    }
};

std::ostream& operator<<(std::ostream& out, LitBox const& box)
{
    return out << "rows " << box.top << " to " << box.bottom << ", columns " << box.left << " to " << box.right;
}

LitBox litBox(Pixels const& pixels)
{
    LitBox box;
    for (int glRow = 0; glRow < 800; ++glRow)
        for (int x = 0; x < 1600; ++x) {
            if (pixels[(static_cast<size_t>(glRow) * 1600 + x) * 4] == 0)
                continue;
            int const y = 799 - glRow; // GL's rows run from the bottom
            box.top = box.top < 0 ? y : std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            box.left = box.left < 0 ? x : std::min(box.left, x);
            box.right = std::max(box.right, x);
        }
    return box;
}

// Overlay row r holds its line at the window's left edge, 32 x r pixels down, at
// 1.5 times the font's size: pixel for pixel what the text renderer draws there.
TEST(OverlayLinesTest, EachLineTakesItsOwnRowAtTheTopLeft)
{
    testsupport::sharedGlContext();
    ASSERT_TRUE(gltInit());
    struct Case {
        std::string line;
        int row;
        float top;
    };
    Case const cases[] = {
        { EditPositionLine(glm::vec3(9844.0f, 128.0f, 20452.0f)), 0, 0.0f },
        { ZoomLine(1.0f), 1, 32.0f },
        { SectorLine("data/area-0/area-0-2/sector-0-2-1-5.bnk"), 2, 64.0f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        Pixels const drawn = drawnBy([&](GLTtext* text) { DrawOverlayLine(text, c.line, c.row); });
        Pixels const expected = drawnBy([&](GLTtext* text) {
            gltSetText(text, c.line.c_str());
            gltDrawText2D(text, 0.0f, c.top, 1.5f);
        });
        ASSERT_NE(litBox(expected).top, -1) << "the line lights nothing";
        EXPECT_EQ(litBox(drawn), litBox(expected));
        EXPECT_TRUE(drawn == expected) << "the lit pixels differ";
    }
    gltTerminate();
}

} // namespace
