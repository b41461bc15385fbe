/*
 * Checks the overlay text renderer against a live GL context by comparing its output with
 * hand-traced positions and matrices. gltSetText stores a private copy and marks the object dirty
 * only on change. _gltUpdateBuffers lays out each drawable glyph as a quad and uploads it. The
 * layout, measuring and alignment cases share one pen model: a glyph advances by its width, a
 * space by 4 and a tab by 16. A line feed moves down 17 to column 0, a carriage return only
 * returns to column 0, and unsupported bytes take no room.
 */
#include "tests/render/TextTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using texttest::glyphOf;
using texttest::TextTest;

struct PlacedGlyph {
    char character;
    float x, y; // pen position of the glyph's top-left corner
};

// Reads back the whole uploaded vertex buffer; the byte size GL reports is divided by
// sizeof(float), so 96 bytes give 24 floats, one glyph's six vertices of x, y, u, v.
std::vector<float> readVertexBuffer(GLTtext const* text)
{
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, text->vbo);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    std::vector<float> floats(static_cast<size_t>(size) / sizeof(float));
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, size, floats.data());
    return floats;
}

// The six vertices a glyph at (x, y) must have: two triangles over its full cell.
std::vector<float> expectedQuad(PlacedGlyph const& placed)
{
    GLTglyph const& g = glyphOf(placed.character);
    float const right = placed.x + static_cast<float>(g.width);
    // Every cell is 17 units tall, the same line height gltGetLineHeight scales (17 × 1.5 = 25.5),
    // while the width comes from the glyph table.
    float const bottom = placed.y + 17.0f;
    // Each vertex is x, y, u, v, in the order top-left, bottom-right, top-right, top-left,
    // bottom-left, bottom-right; the order matters because the buffers are compared float by
    // float.
    return {
        placed.x, placed.y, g.uMin, g.vMin,
        right, bottom, g.uMax, g.vMax,
        right, placed.y, g.uMax, g.vMin,
        placed.x, placed.y, g.uMin, g.vMin,
        placed.x, bottom, g.uMin, g.vMax,
        right, bottom, g.uMax, g.vMax,
    };
}

TEST_F(TextTest, LayoutUploadsTwoTrianglesPerDrawableGlyph)
{
    // Traced examples: in "a b" the space adds 4, so 'b' starts at 13, and in "a\tb" the tab adds
    // 16, so 'b' starts at 25. "ab\rc" puts 'c' back at x 0 on the same line. '$', '@' and the
    // byte 0xE9 take no room, so the fourth case places 'c' at 18. "\r\n\n" holds two line feeds,
    // so 'A' sits at y 34.
    struct Case {
        char const* text;
        std::vector<PlacedGlyph> glyphs;
    };
    // Widths: 'a' to 'd' 9, 'y' 10, space 4, tab four spaces.
    Case const cases[] = {
        {"ab\ncd", {{'a', 0, 0}, {'b', 9, 0}, {'c', 0, 17}, {'d', 9, 17}}},
        {"a b", {{'a', 0, 0}, {'b', 13, 0}}},
        {"ab\rc", {{'a', 0, 0}, {'b', 9, 0}, {'c', 0, 0}}},
        {"a$b@\xE9" "c", {{'a', 0, 0}, {'b', 9, 0}, {'c', 18, 0}}},
        {"a\tb", {{'a', 0, 0}, {'b', 25, 0}}},
        {"y b\r\n\nAb", {{'y', 0, 0}, {'b', 14, 0}, {'A', 0, 34}, {'b', 9, 34}}},
        {"   ", {}},
        {"\n\t\r", {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        GLTtext* text = gltCreateText();
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(gltSetText(text, c.text));
        // Lays out and uploads at once instead of waiting for a draw, and must clear dirty.
        _gltUpdateBuffers(text);
        EXPECT_FALSE(text->dirty);
        // Only drawable glyphs produce vertices, six each; spaces, tabs and line breaks produce
        // none.
        ASSERT_EQ(text->vertexCount, static_cast<int32_t>(6 * c.glyphs.size()));

        std::vector<float> expected;
        for (PlacedGlyph const& placed : c.glyphs) {
            std::vector<float> const quad = expectedQuad(placed);
            expected.insert(expected.end(), quad.begin(), quad.end());
        }
        if (!expected.empty()) {
            // The data is checked both as GL holds it in the VBO and in the object's CPU copy.
            EXPECT_EQ(readVertexBuffer(text), expected);
            EXPECT_EQ(std::vector<float>(text->vertices, text->vertices + expected.size()), expected);
        } else {
            // With nothing drawable no CPU vertex array is kept, as the all-whitespace cases show.
            EXPECT_EQ(text->vertices, nullptr);
        }
        gltDeleteText(text);
    }
}

TEST_F(TextTest, SetTextCopiesAndMarksOnlyChanges)
{
    GLTtext* text = gltCreateText();
    ASSERT_NE(text, nullptr);
    // A new object starts clean, and gltGetText still returns an empty string rather than null.
    EXPECT_FALSE(text->dirty);
    EXPECT_STREQ(gltGetText(text), "");

    // Empty or null on an object without a string changes nothing.
    EXPECT_TRUE(gltSetText(text, ""));
    EXPECT_TRUE(gltSetText(text, nullptr));
    EXPECT_FALSE(text->dirty);
    EXPECT_EQ(text->string, nullptr);

    char source[] = "abc";
    ASSERT_TRUE(gltSetText(text, source));
    EXPECT_TRUE(text->dirty);
    EXPECT_EQ(text->stringLength, 3);
    // Changing the caller's array after the call shows the text was copied, not kept by pointer.
    source[0] = 'x';
    EXPECT_STREQ(gltGetText(text), "abc") << "the object keeps its own copy";

    _gltUpdateBuffers(text);
    ASSERT_FALSE(text->dirty);
    // Kept so that, after an equal string and a draw, the vertex array can be checked to be the
    // same one.
    float const* const uploaded = text->vertices;

    EXPECT_TRUE(gltSetText(text, "abc"));
    EXPECT_FALSE(text->dirty) << "an equal string needs no new layout";
    gltBeginDraw();
    gltDrawText2D(text, 0, 0, 1);
    // Unbinds whatever program drawing left in use before the checks go on.
    glUseProgram(0);
    EXPECT_EQ(text->vertices, uploaded);

    EXPECT_TRUE(gltSetText(text, "abd"));
    EXPECT_TRUE(text->dirty);
    _gltUpdateBuffers(text);
    // "abd" has three drawable glyphs, so 3 × 6 = 18 vertices.
    EXPECT_EQ(text->vertexCount, 18);

    // Clearing the string releases it, and the next layout has nothing to draw.
    EXPECT_TRUE(gltSetText(text, ""));
    EXPECT_TRUE(text->dirty);
    EXPECT_EQ(text->string, nullptr);
    EXPECT_EQ(text->stringLength, 0);
    EXPECT_STREQ(gltGetText(text), "");
    _gltUpdateBuffers(text);
    EXPECT_FALSE(text->dirty);
    EXPECT_EQ(text->vertexCount, 0);
    EXPECT_EQ(text->vertices, nullptr);

    gltDeleteText(text);
}

// The string may come from the object itself, as gltGetText hands it out: the old
// copy must outlive the copying.
TEST_F(TextTest, SetTextAcceptsAPartOfItsOwnString)
{
    GLTtext* text = gltCreateText();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(gltSetText(text, "abc\ndef"));

    // Offset 4 skips "abc\n", so the source is the last three characters of the object's own
    // string, giving length 3.
    EXPECT_TRUE(gltSetText(text, gltGetText(text) + 4));
    EXPECT_STREQ(gltGetText(text), "def");
    EXPECT_EQ(text->stringLength, 3);
    EXPECT_TRUE(text->dirty);

    gltDeleteText(text);
}

TEST_F(TextTest, MeasuresTheWidestLineAndCountsLineFeeds)
{
    // Width is the widest line times scale. Height is 17 times scale per line, where a non-empty
    // string has one line more than its line feeds. So "a b" is 9 + 4 + 9 = 22 wide and "a\tb" 9 +
    // 16 + 9 = 34. "a\n" counts two lines, 34 high, although the second is empty. Carriage returns
    // start no new line, so "mw\ra\rb" is 20 by 17, and the empty string measures 0 by 0.
    struct Case {
        char const* text;
        float scale;
        float width;
        float height;
    };
    Case const cases[] = {
        {"ab\ncd", 1, 18, 34},
        {"a b", 1, 22, 17},
        {"ab\rc", 1, 18, 17},
        {"   ", 1.5f, 18, 25.5f},
        {"a\n", 1, 9, 34},
        {"a\tb", 1, 34, 17},
        // The widest line first, in the middle and last ('m' and 'w' are 10 wide).
        {"mw\na\nb", 1, 20, 51},
        {"mw\na\n", 1.5f, 30, 76.5f},
        {"mw\ra\rb", 1, 20, 17},
        {"a\nmw\nb", 2, 40, 102},
        {"ab\nmw\na", 1, 20, 51},
        {"a\nb\nmw", 1, 20, 51},
        {"a$@\xFF", 1, 9, 17},
        {"", 1, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        GLTtext* text = gltCreateText();
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(gltSetText(text, c.text));
        EXPECT_EQ(gltGetTextWidth(text, c.scale), c.width);
        EXPECT_EQ(gltGetTextHeight(text, c.scale), c.height);
        gltDeleteText(text);
    }
    // Line height 17 scaled by 1.5; the tab advance is four spaces of 4.
    EXPECT_EQ(gltGetLineHeight(1.5f), 25.5f);
    EXPECT_EQ(gltGetTabAdvance(), 16.0f);
}

TEST_F(TextTest, ClassifiesCharacters)
{
    // Space, tab, line feed and carriage return are supported but draw nothing; '$', '@',
    // backslash, '{', '~', the control bytes shown and 0xE9 are neither.
    struct Case {
        char c;
        bool supported;
        bool drawable;
    };
    Case const cases[] = {
        {'a', true, true}, {'z', true, true}, {'A', true, true}, {'0', true, true},
        {'"', true, true}, {'`', true, true}, {']', true, true}, {' ', true, false},
        {'\t', true, false}, {'\n', true, false}, {'\r', true, false}, {'$', false, false},
        {'@', false, false}, {'\\', false, false}, {'{', false, false}, {'~', false, false},
        {'\0', false, false}, {'\x1F', false, false}, {static_cast<char>(0xE9), false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(gltIsCharacterSupported(c.c), c.supported);
        EXPECT_EQ(gltIsCharacterDrawable(c.c), c.drawable);
    }
    // In "a b\t$\n" the 'a', space, 'b', tab and line feed are supported (5), and only 'a' and 'b'
    // are drawable (2).
    EXPECT_EQ(gltCountSupportedCharacters("a b\t$\n"), 5);
    EXPECT_EQ(gltCountDrawableCharacters("a b\t$\n"), 2);
    // Only the three line feeds count; the carriage return does not.
    EXPECT_EQ(gltCountNewLines("a\n\r\nb\n"), 3);
    // A null string counts as empty.
    EXPECT_EQ(gltCountSupportedCharacters(nullptr), 0);
    EXPECT_EQ(gltCountDrawableCharacters(nullptr), 0);
    EXPECT_EQ(gltCountNewLines(nullptr), 0);
}

TEST_F(TextTest, NullObjectsAreIgnored)
{
    float const identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Every entry point gets a null object inside a begin/end pair, and none may raise a GL error,
    // which TearDown checks.
    gltBeginDraw();
    gltDeleteText(nullptr);
    _gltUpdateBuffers(nullptr);
    gltDrawText(nullptr, identity);
    gltDrawText2D(nullptr, 0, 0, 1);
    gltDrawText2DAligned(nullptr, 10, 10, 1, GLT_CENTER, GLT_CENTER);
    gltDrawText3D(nullptr, 0, 0, 0, 1, identity, identity);
    gltEndDraw();
    EXPECT_FALSE(gltSetText(nullptr, "a"));
    // Reading from null still yields an empty string and zero measures.
    EXPECT_STREQ(gltGetText(nullptr), "");
    EXPECT_EQ(gltGetTextWidth(nullptr, 1), 0.0f);
    EXPECT_EQ(gltGetTextHeight(nullptr, 1), 0.0f);
    glUseProgram(0);
}

TEST(TextMatrixTest, ProductAndViewportProjection)
{
    float a[16];
    float b[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = static_cast<float>(i + 1);
        // b mixes values from -2 to 2, so a transposed operand or a wrong summation gives
        // different numbers.
        b[i] = static_cast<float>((i * 7) % 5 - 2);
    }
    float out[16];
    _gltMat4Mult(a, b, out);
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + row] * b[4 * column + k];
            EXPECT_EQ(out[4 * column + row], sum) << "column " << column << ", row " << row;
        }
    }

    gltViewport(1600, 800);
    // Pixel (0, 0) maps to clip (-1, 1) through the translation column, and pixel (1600, 800) to
    // (1, -1), since y is scaled by -2/800; z is negated.
    float const expected[16] = {2.0f / 1600, 0, 0, 0, 0, -2.0f / 800, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(_gltText2DProjectionMatrix[i], expected[i]) << "element " << i;
}

std::vector<float> currentMvp()
{
    std::vector<float> mvp(16);
    // Reads the transform the 2D program last received, so the draw tests can see where text went
    // without reading pixels.
    glGetUniformfv(_gltText2DShader, _gltText2DShaderMVPUniformLocation, mvp.data());
    return mvp;
}

// Where the uploaded transform puts text unit (0, 0), in window pixels from the top left.
void expectOriginAt(float pixelX, float pixelY)
{
    std::vector<float> const mvp = currentMvp();
    // Elements 12 and 13 are where unit (0, 0) lands in clip space; they are turned back into
    // pixels of a 1600 by 800 window, so x = (ndc + 1) × 800 and y = (1 − ndc) × 400.
    EXPECT_NEAR((mvp[12] + 1.0f) * 800.0f, pixelX, 1e-3f);
    EXPECT_NEAR((1.0f - mvp[13]) * 400.0f, pixelY, 1e-3f);
}

TEST_F(TextTest, DrawsPlaceTheTextByTheirRules)
{
    GLTtext* text = gltCreateText();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(gltSetText(text, "ab\nabcd"));  // 36 x 34 at scale 1
    gltBeginDraw();

    gltDrawText2D(text, 10, 64, 1.5f);
    std::vector<float> mvp = currentMvp();
    // The scale multiplies the projection's 2/1600 and -2/800, while the origin lands on the given
    // pixel unscaled.
    EXPECT_FLOAT_EQ(mvp[0], 1.5f * 2.0f / 1600.0f);
    EXPECT_FLOAT_EQ(mvp[5], -1.5f * 2.0f / 800.0f);
    expectOriginAt(10, 64);

    // At scale 2 around (800, 400): the block is moved by its widest line, wherever
    // that line stands, and by all its lines. Alignments by value, as callers pass
    // them: 1 centres (or middles), 2 takes the right (or bottom) edge, 0 and any
    // other value the left (or top).
    struct Case {
        char const* string;
        int horizontal, vertical;
        float x, y;
    };
    // At scale 2 the block is twice its measured size: "ab\nabcd" is 36 by 34, so 72 by 68, and
    // centring moves it by half, 36 and 34. "mw\na\nb" is 20 by 51, and "abcd\nab\na" is 36 by 51.
    Case const cases[] = {
        {"ab\nabcd", 1, 1, 800 - 36, 400 - 34},
        {"ab\nabcd", 2, 2, 800 - 72, 400 - 68},
        {"ab\nabcd", 0, 2, 800, 400 - 68},
        {"ab\nabcd", 3, -1, 800, 400},
        {"mw\na\nb", 1, 1, 800 - 20, 400 - 51},   // 40 x 102
        {"a\nmw\nb", 2, 2, 800 - 40, 400 - 102},
        {"abcd\nab\na", 2, 1, 800 - 72, 400 - 51}, // 72 x 102
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.string << ": " << c.horizontal << ", " << c.vertical);
        ASSERT_TRUE(gltSetText(text, c.string));
        gltDrawText2DAligned(text, 800, 400, 2, c.horizontal, c.vertical);
        expectOriginAt(c.x, c.y);
    }

    float const identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gltDrawText3D(text, 5, 6, 7, 0.5f, identity, identity);
    mvp = currentMvp();
    // The expected model scales by 0.5 with y negated and moves to (5, 6, 7), with y raised by a
    // further 8.5, which is 17 × 0.5; with identity view and projection it is the whole transform.
    std::vector<float> const model = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0.5f, 0, 5, 8.5f + 6, 7, 1};
    EXPECT_EQ(mvp, model);

    float const caller[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0.5f, 0.25f, 0, 1};
    gltDrawText(text, caller);
    // gltDrawText passes the caller's matrix through unchanged.
    EXPECT_EQ(currentMvp(), std::vector<float>(caller, caller + 16));

    gltEndDraw();
    glUseProgram(0);
    gltDeleteText(text);
}

} // namespace
