/*
 * Checks the overlay text font at three levels: the font texture read back from GL; the glyph
 * tables, meaning characters, widths, texture coordinates, packed rectangles and the packed pixel
 * stream; and the text program that gltInit builds. The texture is an 806 x 19 strip framed by
 * transparent texels. From column 1 it holds one 17-row cell per drawable glyph, each followed by
 * a transparent column, and a glyph's uMin gives its cell's column. The pictures in
 * FontGlyphPictures.h give each texel as '.', '+' or '#', and a mismatch prints expected and
 * actual side by side. Further tests check that gltInit builds only once, that gltTerminate
 * releases everything, and that a failed gltInit leaves no GL object behind.
 */
#include "tests/render/TextTestSupport.h"

#include <cstring>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/FontGlyphPictures.h"
#include "tests/support/ShaderObjects.h"

namespace {

using texttest::FontImage;
using texttest::fontGlyphPictures;
using texttest::GlyphPicture;
using texttest::glyphOf;
using texttest::glyphPictureRows;
using texttest::Texel;
using texttest::TextTest;

// The only three texel values the font texture may hold.
Texel const transparent = {0, 0, 0, 0};
Texel const black = {0, 0, 0, 255};
Texel const white = {255, 255, 255, 255};

struct Box {
    int firstColumn, lastColumn, firstRow, lastRow;
};

bool operator==(Box const& a, Box const& b)
{
    return a.firstColumn == b.firstColumn && a.lastColumn == b.lastColumn && a.firstRow == b.firstRow
        && a.lastRow == b.lastRow;
}

std::ostream& operator<<(std::ostream& out, Box const& box)
{
    return out << "columns " << box.firstColumn << "-" << box.lastColumn << ", rows " << box.firstRow << "-"
               << box.lastRow;
}

// Smallest box around the non-transparent texels of the given columns.
Box inkBox(FontImage const& image, int firstColumn, int lastColumn)
{
    // The box starts inverted, so a range with no ink comes back with lastColumn and lastRow still
    // -1.
    Box box = {image.width, -1, image.height, -1};
    for (int row = 0; row < image.height; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (image.at(column, row) == transparent)
                continue;
            box.firstColumn = std::min(box.firstColumn, column);
            box.lastColumn = std::max(box.lastColumn, column);
            box.firstRow = std::min(box.firstRow, row);
            box.lastRow = std::max(box.lastRow, row);
        }
    }
    return box;
}

int cellColumn(GLTglyph const& glyph, FontImage const& image)
{
    // The +0.5 rounds to the nearest column and absorbs float error: 1/806 * 806 + 0.5 = 1.5
    // truncates to column 1.
    return static_cast<int>(glyph.uMin * static_cast<float>(image.width) + 0.5f);
}

TEST_F(TextTest, FontTextureIsTheGlyphCellsInAFramedStrip)
{
    FontImage const image = texttest::readFontTexture();
    // 19 rows: a transparent top row, 17 cell rows and a transparent bottom row.
    ASSERT_EQ(image.width, 806);
    ASSERT_EQ(image.height, 19);

    for (int column = 0; column < image.width; ++column) {
        EXPECT_EQ(image.at(column, 0), transparent) << "column " << column;
        EXPECT_EQ(image.at(column, 18), transparent) << "column " << column;
    }
    for (int row = 0; row < image.height; ++row) {
        EXPECT_EQ(image.at(0, row), transparent) << "row " << row;
        EXPECT_EQ(image.at(805, row), transparent) << "row " << row;
    }
    for (int row = 0; row < image.height; ++row) {
        for (int column = 0; column < image.width; ++column) {
            Texel const texel = image.at(column, row);
            ASSERT_TRUE(texel == transparent || texel == black || texel == white)
                << "column " << column << ", row " << row;
        }
    }

    struct Case {
        char character;
        Box ink;
    };
    // 'a' fills columns 1 to 9, column 10 is its gap, and 'b' starts at 11. The double-quote glyph
    // ends at 804, just before frame column 805.
    Case const cases[] = {
        {'a', {1, 9, 5, 14}},
        {'b', {11, 19, 3, 14}},
        {'g', {61, 69, 5, 17}},
        {'"', {796, 804, 2, 6}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("glyph ") + c.character);
        EXPECT_EQ(inkBox(image, c.ink.firstColumn, c.ink.lastColumn), c.ink);
        // The column just before the cell must have no ink at all, which leaves lastRow at -1.
        EXPECT_EQ(inkBox(image, c.ink.firstColumn - 1, c.ink.firstColumn - 1).lastRow, -1) << "gap before the cell";
        EXPECT_EQ(cellColumn(glyphOf(c.character), image), c.ink.firstColumn);
    }
}

// Each glyph's pixels fill exactly the box its metrics give, inside its own cell,
// with white faces, a black outline and transparent corners: code 1 is the black
// outline and code 2 the white face, so every row's ink begins and ends black.
TEST_F(TextTest, EveryGlyphCellHoldsItsPixelBlock)
{
    FontImage const image = texttest::readFontTexture();
    ASSERT_EQ(image.width, 806);
    for (int i = 0; i < gltFontGlyphCount; ++i) {
        GLTglyph const& glyph = _gltFontGlyphs[i];
        if (!glyph.drawable)
            continue;
        SCOPED_TRACE(std::string("glyph ") + glyph.character);
        uint64_t const rect = _gltFontGlyphRects[i];
        // Top and bottom insets of the ink within the cell, taken from bits 24-31 and 32-39 of the
        // packed rectangle. With the cell in rows 1 to 17, the ink spans rows 1 + top to 17 -
        // bottom.
        int const top = static_cast<int>((rect >> 24) & 0xFF);
        int const bottom = static_cast<int>((rect >> 32) & 0xFF);
        int const left = cellColumn(glyph, image);
        Box const expected = {left, left + glyph.width - 1, 1 + top, 17 - bottom};
        // One column on each side is searched too, so ink spilling into a neighbouring gap would
        // widen the box and fail.
        ASSERT_EQ(inkBox(image, left - 1, left + glyph.width), expected);

        int whites = 0;
        for (int row = expected.firstRow; row <= expected.lastRow; ++row) {
            int firstInk = -1;
            int lastInk = -1;
            for (int column = expected.firstColumn; column <= expected.lastColumn; ++column) {
                Texel const texel = image.at(column, row);
                whites += texel == white;
                if (texel == transparent)
                    continue;
                if (firstInk < 0)
                    firstInk = column;
                lastInk = column;
            }
            // A row with no ink is allowed; a row with ink must start and end with an outline
            // texel.
            if (firstInk < 0)
                continue;
            EXPECT_EQ(image.at(firstInk, row), black) << "row " << row << " begins";
            EXPECT_EQ(image.at(lastInk, row), black) << "row " << row << " ends";
        }
        EXPECT_GT(whites, 0);
        // Each corner of the box is transparent, so the outline's corners are cut off.
        EXPECT_EQ(image.at(expected.firstColumn, expected.firstRow), transparent);
        EXPECT_EQ(image.at(expected.lastColumn, expected.firstRow), transparent);
        EXPECT_EQ(image.at(expected.firstColumn, expected.lastRow), transparent);
        EXPECT_EQ(image.at(expected.lastColumn, expected.lastRow), transparent);
    }
}

// The glyph cells stand side by side in the texture from this column on, in rows
// 1 to 17, each followed by one transparent column.
int const firstCellColumn = 1;
int const cellTopRow = 1;

char pictureTexel(Texel const& texel)
{
    if (texel == transparent)
        return '.';
    if (texel == black)
        return '+';
    if (texel == white)
        return '#';
    // '?' marks any other texel value. No picture contains it, so it always shows up as a
    // difference.
    return '?';
}

// The texels of `width` columns from `firstColumn`, in the rows of a cell, as
// picture rows.
std::vector<std::string> pictureAt(FontImage const& image, int firstColumn, int width)
{
    std::vector<std::string> rows;
    // Reads glyphPictureRows rows from cellTopRow, the same rows a picture covers.
    for (int row = cellTopRow; row < cellTopRow + glyphPictureRows; ++row) {
        std::string line;
        for (int column = firstColumn; column < firstColumn + width; ++column)
            line += pictureTexel(image.at(column, row));
        rows.push_back(line);
    }
    return rows;
}

// Expected and actual side by side, the cell and the column after it apart, and
// the rows that differ marked.
std::string sideBySide(std::vector<std::string> const& expected, std::vector<std::string> const& actual, int width)
{
    // Each row is printed with '|' between the cell and its trailing transparent column, width + 2
    // characters. Adding the four-space gap gives the width + 6 the header is padded to.
    auto shown = [&](std::string const& row) { return row.substr(0, width) + "|" + row.substr(width); };
    std::ostringstream out;
    out << "  " << std::left << std::setw(width + 6) << "expected" << "actual\n";
    for (size_t row = 0; row < expected.size(); ++row) {
        out << "  " << shown(expected[row]) << "    " << shown(actual[row]);
        if (expected[row] != actual[row])
            out << "  <- row " << cellTopRow + row;
        out << "\n";
    }
    return out.str();
}

// Every texel of every glyph, against the glyph's picture (FontGlyphPictures.h).
// The cells and their transparent columns, in the pictures' order, fill the strip:
// the last cell's transparent column is the frame's.
TEST_F(TextTest, EveryGlyphCellShowsItsPicture)
{
    FontImage const image = texttest::readFontTexture();
    // The top frame row, the picture rows and the bottom frame row; since the texture has 19 rows,
    // the pictures must have 17.
    ASSERT_EQ(image.height, cellTopRow + glyphPictureRows + 1);
    int column = firstCellColumn;
    for (GlyphPicture const& glyph : fontGlyphPictures) {
        SCOPED_TRACE(std::string("glyph ") + glyph.character);
        std::vector<std::string> expected(std::begin(glyph.rows), std::end(glyph.rows));
        int const width = static_cast<int>(expected[0].size());
        for (std::string& row : expected) {
            ASSERT_EQ(static_cast<int>(row.size()), width) << "a picture's rows are as wide as its cell";
            row += '.'; // the transparent column after the cell
        }
        // The transparent column at column + width must still lie inside the texture.
        ASSERT_LT(column + width, image.width) << "the cell lies in the strip";
        std::vector<std::string> const actual = pictureAt(image, column, width + 1);
        if (actual != expected) {
            ADD_FAILURE() << "glyph '" << glyph.character << "' (columns " << column << "-" << column + width - 1
                          << ", then its transparent column) differs from its picture:\n"
                          << sideBySide(expected, actual, width);
        }
        // The next cell starts after the transparent column: 'a' at 1 with width 9 puts 'b' at 11.
        column += width + 1;
    }
    // With GlyphTablesDescribeTheFont's total width of 723 and its 82 drawable glyphs, 1 + 723 +
    // 82 = 806, the texture's width.
    EXPECT_EQ(column, image.width) << "the cells and their transparent columns fill the strip";
}

TEST_F(TextTest, GlyphTablesDescribeTheFont)
{
    // The glyphs in their order, which is also the order of their cells.
    std::string const characters = " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   "0123456789.,!?-+/():;%&`*#=[]\"";
    // 83 characters, space first. With 82 drawable and the space not drawable, the space is the
    // only glyph without a cell.
    ASSERT_EQ(characters.size(), 83u);
    EXPECT_EQ(std::string(_gltFontGlyphCharacters), characters);
    int drawable = 0;
    int widthSum = 0;
    for (int i = 0; i < gltFontGlyphCount; ++i) {
        GLTglyph const& glyph = _gltFontGlyphs[i];
        SCOPED_TRACE(std::string("glyph ") + glyph.character);
        EXPECT_EQ(glyph.character, characters[i]);
        EXPECT_EQ(glyph.height, 17);
        // For a character in the table, glyphOf must give the table entry byte for byte.
        EXPECT_EQ(std::memcmp(&glyphOf(glyph.character), &glyph, sizeof(GLTglyph)), 0);
        if (glyph.drawable) {
            ++drawable;
            widthSum += glyph.width;
            // Every cell spans texture rows 1 to 17 of 19, so vMin is 1/19 and vMax is 18/19.
            EXPECT_FLOAT_EQ(glyph.vMin, 1.0f / 19.0f);
            EXPECT_FLOAT_EQ(glyph.vMax, 1.0f / 19.0f + 17.0f / 19.0f);
        }
    }
    EXPECT_EQ(drawable, 82);
    EXPECT_EQ(widthSum, 723);

    GLTglyph const& a = glyphOf('a');
    EXPECT_EQ(a.width, 9);
    EXPECT_TRUE(a.drawable);
    // Compared exactly, since the expected values are computed the same way as the table's.
    EXPECT_EQ(a.uMin, 1.0f / 806.0f);
    EXPECT_EQ(a.uMax, 1.0f / 806.0f + 9.0f / 806.0f);

    GLTglyph const& space = glyphOf(' ');
    EXPECT_EQ(space.width, 4);
    EXPECT_FALSE(space.drawable);
    // The space has a width to advance by but no cell, so its texture coordinates are zero.
    EXPECT_EQ(space.uMin, 0.0f);
    EXPECT_EQ(space.vMax, 0.0f);

    GLTglyph const zero = {};
    // Characters outside the table get a zero-filled glyph.
    for (char c : std::string("$'<>@\\^_")) {
        SCOPED_TRACE(std::string("no glyph for ") + c);
        EXPECT_EQ(std::memcmp(&glyphOf(c), &zero, sizeof(GLTglyph)), 0);
    }
}

// The packed stream holds 8,244 codes of 0, 1 or 2 and nothing after them.
TEST(TextFontDataTest, PixelStreamFillsTheFirst258WordsWithValidCodes)
{
    // Each word holds 32 two-bit codes, lowest bits first: code p sits at bit 2 * (p % 32) of word
    // p / 32. Code 3 never appears in the used part, and every slot after it must be 0.
    int const usedCodes = 8244;
    for (int p = 0; p < gltFontGlyphDataWords * 32; ++p) {
        unsigned const code = static_cast<unsigned>(_gltFontGlyphData[p / 32] >> (2 * (p % 32))) & 3u;
        if (p < usedCodes)
            ASSERT_NE(code, 3u) << "code " << p;
        else
            ASSERT_EQ(code, 0u) << "code " << p;
    }
    // Word 257 holds codes 8224 to 8255, the first 20 of them in use; it must be non-zero, so the
    // used codes there are not all 0.
    EXPECT_NE(_gltFontGlyphData[257], 0u);
}

TEST_F(TextTest, TextProgramHasItsInterface)
{
    GLuint const program = _gltText2DShader;
    ASSERT_NE(program, 0u);
    // Attributes 0 and 1, the fragment output at 0, and the cached uniform locations must all
    // agree with what GL reports for the program.
    EXPECT_EQ(glGetAttribLocation(program, "position"), 0);
    EXPECT_EQ(glGetAttribLocation(program, "texCoord"), 1);
    EXPECT_EQ(glGetFragDataLocation(program, "fragColor"), 0);
    EXPECT_EQ(_gltText2DShaderMVPUniformLocation, glGetUniformLocation(program, "mvp"));
    EXPECT_EQ(_gltText2DShaderColorUniformLocation, glGetUniformLocation(program, "color"));
    EXPECT_NE(_gltText2DShaderMVPUniformLocation, -1);
    GLint diffuse = -1;
    // The diffuse sampler reads from texture unit 0.
    glGetUniformiv(program, glGetUniformLocation(program, "diffuse"), &diffuse);
    EXPECT_EQ(diffuse, 0);

    float rgba[4] = {};
    // The default colour has red and alpha at 1.
    gltGetColor(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    EXPECT_EQ(rgba[0], 1.0f);
    EXPECT_EQ(rgba[3], 1.0f);

    GLint texture = 0;
    // Binds the font texture on the active unit to read its parameters; it stays bound after the
    // test.
    glBindTexture(GL_TEXTURE_2D, _gltText2DFontTexture);
    struct Case {
        GLenum parameter;
        GLint expected;
    };
    Case const cases[] = {
        {GL_TEXTURE_MIN_FILTER, GL_NEAREST},
        {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
        {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
        {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.parameter);
        glGetTexParameteriv(GL_TEXTURE_2D, c.parameter, &texture);
        EXPECT_EQ(texture, c.expected);
    }
}

TEST_F(TextTest, InitBuildsOnceAndTerminateReleases)
{
    GLuint const program = _gltText2DShader;
    GLuint const texture = _gltText2DFontTexture;
    ASSERT_TRUE(gltInitialized);
    ASSERT_TRUE(glIsProgram(program));
    ASSERT_TRUE(glIsTexture(texture));

    // The program is made current for gltColor. The colour it sets then marks this program, and is
    // checked after the second gltInit.
    glUseProgram(program);
    gltColor(0.25f, 0.5f, 0.75f, 1.0f);
    glUseProgram(0);

    EXPECT_TRUE(gltInit());
    EXPECT_EQ(_gltText2DShader, program) << "a second gltInit must not rebuild";
    EXPECT_EQ(_gltText2DFontTexture, texture);
    float red = 0;
    gltGetColor(&red, nullptr, nullptr, nullptr);
    EXPECT_EQ(red, 0.25f) << "the program kept its colour, so it is the same program";

    gltTerminate();
    EXPECT_FALSE(gltInitialized);
    EXPECT_EQ(_gltText2DShader, 0u);
    EXPECT_EQ(_gltText2DFontTexture, 0u);
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_FALSE(glIsTexture(texture));
    // A second gltTerminate, with nothing left built, must pass without failing.
    gltTerminate(); // nothing left to release

    // gltInit after gltTerminate builds the program and texture again from scratch.
    ASSERT_TRUE(gltInit());
    EXPECT_TRUE(gltInitialized);
    EXPECT_TRUE(glIsProgram(_gltText2DShader));
    EXPECT_TRUE(glIsTexture(_gltText2DFontTexture));
    gltGetColor(&red, nullptr, nullptr, nullptr);
    EXPECT_EQ(red, 1.0f) << "a new program starts white";
    EXPECT_EQ(texttest::readFontTexture().width, 806);
}

// gltInit with one stage of the text program failing: GL is handed another text for
// that stage. The renderer stays down and nothing gltInit made is left; a shader of
// the caller's, one the text program would link with, is not touched.
TEST(TextProgramFailureTest, FailingStageAnswersFalseAndLeavesNoObject)
{
    // This test has no fixture, so it fetches the context itself.
    testsupport::sharedGlContext();
    char const* const notCompiling = "#version 330 core\nvoid main() { undeclaredName = 1.0; }\n";
    char const* const withoutMain = "#version 330 core\nvoid notMain() {}\n";
    struct Case {
        char const* name;
        GLenum stage;
        char const* source;
    };
    Case const cases[] = {
        { "vertex stage does not compile", GL_VERTEX_SHADER, notCompiling },
        { "fragment stage does not compile", GL_FRAGMENT_SHADER, notCompiling },
        { "vertex stage has no main, so the link fails", GL_VERTEX_SHADER, withoutMain },
        { "fragment stage has no main, so the link fails", GL_FRAGMENT_SHADER, withoutMain },
    };
    // Compiled once before all four cases and deleted only at the end, it must survive every
    // failed gltInit.
    GLuint const callers = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(callers, 1, &_gltText2DVertexShaderSource, nullptr);
    glCompileShader(callers);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GLuint> const before = testsupport::shaderAndProgramNames();
        {
            testsupport::ShaderObjectRecorder recorder;
            // For the one stage, GL compiles the case's text in place of the text program's own
            // source.
            recorder.replaceSource(c.stage, c.source);
            EXPECT_FALSE(gltInit());
            EXPECT_FALSE(gltInitialized);
            EXPECT_EQ(_gltText2DShader, 0u);
            EXPECT_EQ(_gltText2DFontTexture, 0u);
            EXPECT_FALSE(recorder.shaders().empty()) << "the text program's shaders were made without GLEW's glCreateShader";
            EXPECT_EQ(recorder.left(), "") << "a failed gltInit must leave nothing it made";
        }
        // Checked after the recorder's scope has ended.
        EXPECT_EQ(testsupport::shaderAndProgramNames(), before);
        EXPECT_TRUE(glIsShader(callers)) << "the caller's shader " << callers << " was deleted";
        // The failure path must not leave a GL error pending.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        gltTerminate(); // should gltInit have answered true, the next case starts afresh
    }
    glDeleteShader(callers);
}

} // namespace
