/*
 * Draws text with the overlay text renderer over a cleared blue frame and compares the top-left
 * 200 x 120 pixels with the font texture. Each pixel under a glyph must equal its texel times the
 * text colour, and everything outside the glyphs' cells must keep the blue background. A draw runs
 * gltCreateText, gltSetText, gltBeginDraw, gltColor, gltDrawText2D, gltEndDraw, then glFinish
 * before the frame is read; each test then unbinds the program and deletes its text. Positions are
 * window pixels from the top-left corner, and scale 1.5 makes a 17-row glyph 25.5 rows tall.
 */
#include "tests/render/TextTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using texttest::FontImage;
using texttest::glyphOf;
using texttest::Texel;
using texttest::TextTest;

// Must match the window height, because Frame converts rows counted from the top into rows counted
// from the bottom.
int const windowHeight = 800;
Texel const background = {0, 0, 255, 255};

// The top-left part of the frame, rows from the top of the window.
class Frame {
public:
    static int const width = 200;
    static int const height = 120;

    // readPixels counts y from the bottom, so the top 120 rows start at window row 800 - 120 =
    // 680.
    Frame()
        : pixels_(testsupport::readPixels(0, windowHeight - height, width, height))
    {
    }

    Texel at(int x, int yFromTop) const
    {
        // Buffer rows run bottom-up: yFromTop 0 is buffer row 119, so pixel (x, 0) starts at byte
        // (119 * 200 + x) * 4.
        size_t const i = (static_cast<size_t>(height - 1 - yFromTop) * width + x) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
    }

private:
    std::vector<unsigned char> pixels_;
};

void clearFrame()
{
    // Blending and depth testing start off, so any blending the text draw needs it has to turn on
    // itself.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool nearTexelEdge(float textUnits)
{
    float const fraction = textUnits - std::floor(textUnits);
    return fraction < 0.05f || fraction > 0.95f;
}

// Compares the pixels under a glyph drawn at window pixel (left, top) with its texels
// times the colour. Pixels whose centre falls on a texel edge may sample either side
// and are skipped. Returns the number of white-face pixels seen, stopping at the
// first mismatch.
int expectGlyphDrawn(Frame const& frame, FontImage const& font, char c, float left, float top, float scale,
    float const color[3])
{
    GLTglyph const& glyph = glyphOf(c);
    // uMin times the texture width, rounded to the nearest column: 'a' with uMin 1/806 gives
    // column 1.
    int const cellLeft = static_cast<int>(glyph.uMin * static_cast<float>(font.width) + 0.5f);
    int faces = 0;
    // The loops run over the glyph's width and its 17 texel rows, both times scale; at 1.5 that
    // gives rows top to top + 24.
    for (int y = static_cast<int>(top); y < static_cast<int>(top + 17 * scale); ++y) {
        for (int x = static_cast<int>(left); x < static_cast<int>(left + glyph.width * scale); ++x) {
            float const u = (static_cast<float>(x) + 0.5f - left) / scale;
            float const v = (static_cast<float>(y) + 0.5f - top) / scale;
            if (nearTexelEdge(u) || nearTexelEdge(v))
                continue;
            // Texel row 1 is the first row of the cell; row 0 is the texture's transparent frame.
            Texel const texel = font.at(cellLeft + static_cast<int>(u), 1 + static_cast<int>(v));
            Texel const pixel = frame.at(x, y);
            for (int channel = 0; channel < 3; ++channel) {
                // The expected value is the texel times the colour, rounded, with one level of
                // tolerance either way: a white texel under red must read 255, 0, 0.
                int const expected = static_cast<int>(std::lround(texel[channel] * color[channel]));
                if (std::abs(pixel[channel] - expected) > 1) {
                    ADD_FAILURE() << "glyph " << c << " pixel " << x << ", " << y << " channel " << channel
                                  << ": " << int(pixel[channel]) << " instead of " << expected;
                    return faces;
                }
            }
            // Counts the checked pixels over white-face texels, whatever the text colour.
            faces += texel[0] == 255;
        }
    }
    return faces;
}

void expectBackground(Frame const& frame, int left, int top, int right, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            ASSERT_EQ(frame.at(x, y), background) << "pixel " << x << ", " << y;
    }
}

TEST_F(TextTest, DrawsGlyphCellsOpaqueOverTheScene)
{
    FontImage const font = texttest::readFontTexture();
    struct Case {
        char const* name;
        bool cullBackFaces;
        float color[3];
    };
    Case const cases[] = {
        {"white", false, {1, 1, 1}},
        {"white with back faces culled", true, {1, 1, 1}},
        {"red", false, {1, 0, 0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        clearFrame();
        // Culling must not hide the text: the glyph quads either face the viewer or are drawn with
        // culling off.
        if (c.cullBackFaces)
            glEnable(GL_CULL_FACE);
        GLTtext* text = gltCreateText();
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(gltSetText(text, "ab cd"));
        gltBeginDraw();
        gltColor(c.color[0], c.color[1], c.color[2], 1);
        gltDrawText2D(text, 0, 0, 1.5f);
        gltEndDraw();
        glDisable(GL_CULL_FACE);
        glFinish();
        Frame const frame;

        // 'a' and 'b' cover x 0 to 27, the space leaves 27 to 33 alone, 'c' and 'd' 33 to 60.
        int faces = 0;
        faces += expectGlyphDrawn(frame, font, 'a', 0, 0, 1.5f, c.color);
        faces += expectGlyphDrawn(frame, font, 'b', 13.5f, 0, 1.5f, c.color);
        faces += expectGlyphDrawn(frame, font, 'c', 33, 0, 1.5f, c.color);
        faces += expectGlyphDrawn(frame, font, 'd', 46.5f, 0, 1.5f, c.color);
        // More than 40 white-face pixels shows the glyphs were really compared, not only skipped
        // as texel edges.
        EXPECT_GT(faces, 40);
        // The edge columns 0 and 59 lie inside the 'a' and 'd' cells; they must differ from blue
        // in every row, because transparent texels come out black.
        for (int y = 0; y < 25; ++y) {
            EXPECT_NE(frame.at(0, y), background) << "transparent texels draw black, row " << y;
            EXPECT_NE(frame.at(59, y), background) << "row " << y;
        }
        // The background checks stop short of the cell edges at x 27 and 60 and of row 25, the
        // half-covered last row at 25.5.
        expectBackground(frame, 28, 0, 33, 25);
        expectBackground(frame, 0, 26, Frame::width, Frame::height);
        expectBackground(frame, 61, 0, Frame::width, 26);

        glUseProgram(0);
        gltDeleteText(text);
    }
}

TEST_F(TextTest, EachDrawShowsTheStringSetBeforeIt)
{
    FontImage const font = texttest::readFontTexture();
    float const white[3] = {1, 1, 1};
    clearFrame();
    GLTtext* text = gltCreateText();
    ASSERT_NE(text, nullptr);
    gltBeginDraw();
    gltColor(1, 1, 1, 1);
    char const* const lines[] = {"q", "W", "%"};
    // Each gltSetText replaces the string before the next draw within one Begin/End pair, at tops
    // 10, 40 and 70.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(gltSetText(text, lines[i]));
        gltDrawText2D(text, 0, static_cast<float>(30 * i + 10), 1.5f);
    }
    gltEndDraw();
    glFinish();
    Frame const frame;

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i]);
        float const top = static_cast<float>(30 * i + 10);
        EXPECT_GT(expectGlyphDrawn(frame, font, lines[i][0], 0, top, 1.5f, white), 0);
        // A line is 25.5 rows tall, so rows top - 1 and bottom + 1 lie outside it: for the first
        // line that is 9 and 36.
        int const bottom = static_cast<int>(top + 25.5f);
        EXPECT_NE(frame.at(0, static_cast<int>(top)), background) << "the line starts at its y";
        EXPECT_EQ(frame.at(0, static_cast<int>(top) - 1), background);
        EXPECT_EQ(frame.at(0, bottom + 1), background);
    }
    glUseProgram(0);
    gltDeleteText(text);
}

TEST_F(TextTest, DrawsNothingForAnEmptyViewport)
{
    clearFrame();
    GLTtext* text = gltCreateText();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(gltSetText(text, "ab"));
    gltBeginDraw();
    // The viewport is restored before gltEndDraw, so only the draw sees the empty viewport.
    glViewport(0, 0, 0, 0);
    gltDrawText2D(text, 0, 0, 1);
    glViewport(0, 0, 1600, windowHeight);
    gltEndDraw();
    glFinish();
    expectBackground(Frame(), 0, 0, 40, 30);
    glUseProgram(0);
    gltDeleteText(text);
}

} // namespace
