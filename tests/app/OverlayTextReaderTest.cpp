/*
 * Checks OverlayTextReader against rows drawn by DrawOverlayLine. Each case draws one line into a
 * red frame, turns the GL read-back into a top-down RGB Capture and compares readNumbers' result
 * with the expected numbers or with nothing.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <optional>
#include <string>

#include "app/OverlayLines.h"
#include "render/OverlayText.h"
#include "tests/app/OverlayTextReader.h"
#include "tests/support/GlContext.h"

namespace {

using testsupport::Capture;

// These must equal the reader's 1600 x 800 window, or readNumbers returns nothing.
int const width = 1600;
int const height = 800;

// The window as the editor leaves it after drawing `line` in overlay row `row`
// over a red map.
Capture drawnRow(std::string const& line, int row)
{
    testsupport::sharedGlContext();
    // As the map mode draws its overlay: no depth test, over a cleared frame.
    glDisable(GL_DEPTH_TEST);
    // Red is not white, so the reader counts it as unlit, as it does its own black clear.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLTtext* text = gltCreateText();
    gltBeginDraw();
    gltColor(1, 1, 1, 1);
    DrawOverlayLine(text, line, row);
    gltEndDraw();
    gltDeleteText(text);
    std::vector<unsigned char> const rgba = testsupport::readPixels(0, 0, width, height);
    Capture screen;
    screen.width = width;
    screen.height = height;
    // Walking GL rows from the top gives the capture top-down rows; each pixel keeps its three
    // colour bytes and drops alpha.
    for (int y = height - 1; y >= 0; --y) // GL's rows run from the bottom
        for (int x = 0; x < width; ++x)
            screen.rgb.insert(screen.rgb.end(), &rgba[(static_cast<size_t>(y) * width + x) * 4],
                &rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]);
    return screen;
}

TEST(OverlayTextReaderTest, ReadsTheNumbersOfARowOrNothing)
{
    // One reader serves every case, so its cache of readings carries over between them.
    apptest::OverlayTextReader reader;
    struct Case {
        char const* name;
        std::string line;
        int drawnRow;
        int readRow;
        std::string label;
        std::optional<std::string> expected;
    };
    // "nothing after the label" fails because the reading stays the label's length; "another row"
    // fails because row 0 is unlit and the label does not match.
    Case const cases[] = {
        { "the start view", "Position: 0 5888", 0, 0, "Position: ", "0 5888" },
        { "signs and fractions", "Position: -90.6411 5972.35", 0, 0, "Position: ", "-90.6411 5972.35" },
        { "exponents", "Position: 1.23457e+06 -4e-05", 0, 0, "Position: ", "1.23457e+06 -4e-05" },
        { "three numbers", "Position: 9844 128 20452", 0, 0, "Position: ", "9844 128 20452" },
        { "the second row", "Zoom: 0.05", 1, 1, "Zoom: ", "0.05" },
        { "another label", "Zoom: 0.05", 1, 1, "Position: ", std::nullopt },
        { "a letter among the numbers", "Position: 12x 5", 0, 0, "Position: ", std::nullopt },
        { "text after the numbers", "Zoom: 2 (max)", 1, 1, "Zoom: ", std::nullopt },
        { "nothing after the label", "Zoom: ", 1, 1, "Zoom: ", std::nullopt },
        { "another row", "Zoom: 1", 1, 0, "Zoom: ", std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Capture const screen = drawnRow(c.line, c.drawnRow);
        EXPECT_EQ(reader.readNumbers(screen, c.readRow, c.label), c.expected);
    }
}

} // namespace
