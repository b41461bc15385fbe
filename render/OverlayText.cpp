/*
 * Draws overlay text with OpenGL. gltInit creates a shared shader program and font texture held in
 * the globals below. Each GLTtext holds a string, a CPU copy of its vertices and a VAO/VBO pair.
 * gltSetText only copies the string and marks it dirty. Each draw rebuilds a dirty object's quads
 * (x, y, u, v per vertex, y down from the origin) and uploads them, then draws with a
 * model-view-projection for screen pixels, aligned placement or a 3D world. gltBeginDraw must bind
 * the program first, because gltColor and every draw set uniforms on whatever program is current.
 */
#include "render/OverlayText.h"

#include "render/OverlayTextFont.h"

#include <cstring>
#include <new>

bool gltInitialized = false;
GLuint _gltText2DShader = 0;
GLuint _gltText2DFontTexture = 0;
GLint _gltText2DShaderMVPUniformLocation = -1;
GLint _gltText2DShaderColorUniformLocation = -1;
// Rewritten by gltViewport on every 2D draw.
float _gltText2DProjectionMatrix[16] = {};

namespace {

char const lineFeed = '\n';
char const carriageReturn = '\r';
char const tab = '\t';
int const tabSpaces = 4;

// Byte distance between vertices, matching the x, y, u, v rows appendGlyphQuad writes.
size_t const vertexStride = gltFloatsPerVertex * sizeof(float);
int const floatsPerGlyph = gltVerticesPerGlyph * gltFloatsPerVertex;

// Only called for glyph characters, whose codes all lie inside the table.
GLTglyph const& glyphRecord(char c)
{
    // The table starts at gltFontFirstCode, so the code is offset by it.
    return _gltFontGlyphs2[static_cast<signed char>(c) - gltFontFirstCode];
}

bool isGlyphCharacter(char c)
{
    // Linear scan of the glyph character list.
    for (int i = 0; i < gltFontGlyphCount; ++i) {
        if (_gltFontGlyphCharacters[i] == c)
            return true;
    }
    return false;
}

// Counts the characters of a string that pass `test`; a null string has none.
int32_t countCharacters(char const* str, bool (*test)(char))
{
    int32_t count = 0;
    // A null pointer ends the loop at once, giving 0.
    for (char const* p = str; p && *p; ++p) {
        if (test(*p))
            ++count;
    }
    return count;
}

// How far a character moves the pen along its line; line breaks are the caller's.
float penAdvance(char c)
{
    // A tab advances by four widths of the space glyph.
    if (c == tab)
        return gltGetTabAdvance();
    if (isGlyphCharacter(c))
        return static_cast<float>(glyphRecord(c).width);
    // Unsupported characters take no room.
    return 0.0f;
}

// Two triangles, top-left/bottom-right/top-right and top-left/bottom-left/bottom-right:
// counter-clockwise on screen once y points down.
float* appendGlyphQuad(float* out, GLTglyph const& glyph, float penX, float penY)
{
    float const left = penX;
    float const right = penX + static_cast<float>(glyph.width);
    float const top = penY;
    float const bottom = penY + static_cast<float>(_gltFontGlyphHeight);
    // Example: a glyph 8 wide at pen (16, 0) spans x 16 to 24 and y 0 to the font height.
    float const quad[floatsPerGlyph] = {
        left, top, glyph.uMin, glyph.vMin,
        right, bottom, glyph.uMax, glyph.vMax,
        right, top, glyph.uMax, glyph.vMin,
        left, top, glyph.uMin, glyph.vMin,
        left, bottom, glyph.uMin, glyph.vMax,
        right, bottom, glyph.uMax, glyph.vMax,
    };
    std::memcpy(out, quad, sizeof(quad));
    // Returns where the next quad goes.
    return out + floatsPerGlyph;
}

void layOutGlyphs(GLTtext const* text, float* out)
{
    float penX = 0.0f;
    float penY = 0.0f;
    // The pen starts at the origin. A line feed returns x to 0 and moves down one glyph height. A
    // carriage return only returns x. Glyph characters that are not drawable still advance the
    // pen.
    for (int32_t i = 0; i < text->stringLength; ++i) {
        char const c = text->string[i];
        if (c == lineFeed) {
            penX = 0.0f;
            penY += static_cast<float>(_gltFontGlyphHeight);
        } else if (c == carriageReturn) {
            penX = 0.0f;
        } else {
            // Only drawable characters emit a quad, the same test _gltUpdateBuffers used to size
            // the array.
            if (gltIsCharacterDrawable(c))
                out = appendGlyphQuad(out, glyphRecord(c), penX, penY);
            penX += penAdvance(c);
        }
    }
}

// Lays out a dirty object; true when it has something to draw.
bool prepareToDraw(GLTtext* text)
{
    if (!text)
        return false;
    // Layout is deferred to the first draw after a change, so repeated gltSetText calls cost no
    // GPU uploads.
    if (text->dirty)
        _gltUpdateBuffers(text);
    return text->vertexCount > 0;
}

void drawPrepared(GLTtext const* text, float const mvp[16])
{
    // The uniform goes to the current program, which gltBeginDraw is expected to have bound.
    glUniformMatrix4fv(_gltText2DShaderMVPUniformLocation, 1, GL_FALSE, mvp);
    glBindVertexArray(text->vao);
    glDrawArrays(GL_TRIANGLES, 0, text->vertexCount);
}

void releaseString(GLTtext* text)
{
    delete[] text->string;
    text->string = nullptr;
    // Nulling the pointer lets gltGetText and the width functions treat the object as empty.
    text->stringLength = 0;
}

void identity(float m[16])
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

} // namespace

bool gltInit()
{
    // A second call after success does nothing.
    if (gltInitialized)
        return true;
    if (!_gltCreateText2DShader())
        return false;
    // Release the program too, so a later gltInit does not leak it.
    if (!_gltCreateText2DFontTexture()) {
        gltTerminate();
        return false;
    }
    gltInitialized = true;
    return true;
}

void gltTerminate()
{
    // Each handle is reset to 0, so a repeated call does nothing and gltInit can start over.
    if (_gltText2DShader != 0) {
        glDeleteProgram(_gltText2DShader);
        _gltText2DShader = 0;
    }
    if (_gltText2DFontTexture != 0) {
        glDeleteTextures(1, &_gltText2DFontTexture);
        _gltText2DFontTexture = 0;
    }
    gltInitialized = false;
}

GLTtext* gltCreateText()
{
    GLTtext* text = new (std::nothrow) GLTtext();
    if (!text)
        return nullptr;
    glGenVertexArrays(1, &text->vao);
    glGenBuffers(1, &text->vbo);
    // A zero handle means generation failed. gltDeleteText frees whatever part was made.
    if (text->vao == 0 || text->vbo == 0) {
        gltDeleteText(text);
        return nullptr;
    }
    glBindVertexArray(text->vao);
    glBindBuffer(GL_ARRAY_BUFFER, text->vbo);
    glEnableVertexAttribArray(0);
    // Attribute 0 is the 2D position at offset 0, and attribute 1 is the texture coordinate two
    // floats in. The VAO records both with the bound VBO.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, vertexStride, reinterpret_cast<void const*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, vertexStride, reinterpret_cast<void const*>(2 * sizeof(float)));
    // Unbinding keeps later vertex-array state changes out of this text's VAO.
    glBindVertexArray(0);
    return text;
}

void gltDeleteText(GLTtext* text)
{
    if (!text)
        return;
    if (text->vao != 0)
        glDeleteVertexArrays(1, &text->vao);
    if (text->vbo != 0)
        glDeleteBuffers(1, &text->vbo);
    delete[] text->string;
    delete[] text->vertices;
    // Frees the object's strings, vertices and GL objects. The shared shader and texture stay
    // until gltTerminate.
    delete text;
}

bool gltSetText(GLTtext* text, char const* str)
{
    if (!text)
        return false;
    size_t const length = str ? std::strlen(str) : 0;
    // A null or empty string clears the text. An already empty object is left unchanged and not
    // marked dirty.
    if (length == 0) {
        if (!text->string)
            return true;
        releaseString(text);
        text->dirty = true;
        return true;
    }
    // An identical string keeps the current layout and does not mark the object dirty.
    if (text->string && std::strcmp(text->string, str) == 0)
        return true;

    // Copy before releasing the old string: str may point into it.
    char* const copy = new (std::nothrow) char[length + 1];
    if (copy)
        std::memcpy(copy, str, length + 1);
    // The old string is released even when the copy failed, and false is returned.
    releaseString(text);
    if (!copy)
        return false;
    text->string = copy;
    text->stringLength = static_cast<int32_t>(length);
    text->dirty = true;
    return true;
}

char const* gltGetText(GLTtext* text)
{
    if (text && text->string)
        return text->string;
    // Never null, so callers can print the result directly.
    return "";
}

void gltViewport(int32_t width, int32_t height)
{
    // Orthographic: left 0, right width, bottom height, top 0, near -1, far 1.
    float const w = static_cast<float>(width);
    float const h = static_cast<float>(height);
    float* m = _gltText2DProjectionMatrix;
    std::memset(m, 0, 16 * sizeof(float));
    // Example: 800 by 600 gives m[0] 2/800, m[5] -2/600, m[12] -1 and m[13] 1. Pixel (0, 0) maps
    // to (-1, 1) and pixel (800, 600) to (1, -1). The matrix is column-major, matching the
    // GL_FALSE transpose in drawPrepared.
    m[0] = 2.0f / w;
    m[5] = 2.0f / (0.0f - h);
    // Negates z, matching an orthographic near -1 and far 1.
    m[10] = -1.0f;
    m[12] = -(w + 0.0f) / w;
    m[13] = -(h + 0.0f) / (0.0f - h);
    m[15] = 1.0f;
}

void gltBeginDraw()
{
    // The program and font texture stay bound for all the draws that follow. The shader presumably
    // samples unit 0.
    glUseProgram(_gltText2DShader);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _gltText2DFontTexture);
}

// Leaves the program and texture bound.
void gltEndDraw()
{
}

void gltDrawText(GLTtext* text, float const mvp[16])
{
    if (prepareToDraw(text))
        drawPrepared(text, mvp);
}

void gltDrawText2D(GLTtext* text, float x, float y, float scale)
{
    if (!prepareToDraw(text))
        return;
    int32_t width = 0;
    int32_t height = 0;
    // The current viewport is queried each time, so the projection follows viewport changes
    // without extra calls.
    _gltGetViewportSize(&width, &height);
    // The projection would divide by zero; an empty viewport shows nothing anyway.
    if (width <= 0 || height <= 0)
        return;
    gltViewport(width, height);

    // Scale about the text's origin, then move it to (x, y).
    float model[16];
    identity(model);
    // Example: scale 2 at (10, 20) puts a glyph corner at (8, 16) on screen pixel (26, 52).
    model[0] = model[5] = model[10] = scale;
    model[12] = x;
    model[13] = y;
    float mvp[16];
    _gltMat4Mult(_gltText2DProjectionMatrix, model, mvp);
    drawPrepared(text, mvp);
}

void gltDrawText2DAligned(GLTtext* text, float x, float y, float scale,
    int horizontalAlignment, int verticalAlignment)
{
    // The width is already scaled. Example: width 100 centred on x 400 is drawn from x 350.
    if (horizontalAlignment == GLT_CENTER)
        x -= 0.5f * gltGetTextWidth(text, scale);
    else if (horizontalAlignment == GLT_RIGHT)
        x -= gltGetTextWidth(text, scale);
    // y is the top edge in y-down pixels, so subtracting the full height puts the bottom edge at
    // y.
    if (verticalAlignment == GLT_CENTER)
        y -= 0.5f * gltGetTextHeight(text, scale);
    else if (verticalAlignment == GLT_BOTTOM)
        y -= gltGetTextHeight(text, scale);
    gltDrawText2D(text, x, y, scale);
}

void gltDrawText3D(GLTtext* text, float x, float y, float z, float scale,
    float const view[16], float const projection[16])
{
    if (!prepareToDraw(text))
        return;
    // Flip the text's y-down units so it reads upright in a y-up world, and lift it
    // by one line so (x, y, z) is the first line's lower-left corner.
    float model[16];
    identity(model);
    model[0] = scale;
    // A negative y scale makes the layout's downward lines run down a y-up world.
    model[5] = -scale;
    model[10] = scale;
    model[12] = x;
    model[13] = static_cast<float>(_gltFontGlyphHeight) * scale + y;
    model[14] = z;
    float projectionView[16];
    // projection times view, then times model, applies model first to each vertex.
    _gltMat4Mult(projection, view, projectionView);
    float mvp[16];
    _gltMat4Mult(projectionView, model, mvp);
    drawPrepared(text, mvp);
}

void gltColor(float r, float g, float b, float a)
{
    // Sets the uniform on the current program, so it needs gltBeginDraw to have run. The colour
    // then holds for all later draws with that program.
    glUniform4f(_gltText2DShaderColorUniformLocation, r, g, b, a);
}

void gltGetColor(float* r, float* g, float* b, float* a)
{
    // White is reported when there is no shader. Otherwise the value is read back from the
    // program. Null output pointers are skipped.
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (_gltText2DShader != 0)
        glGetUniformfv(_gltText2DShader, _gltText2DShaderColorUniformLocation, color);
    float* const out[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        if (out[i])
            *out[i] = color[i];
    }
}

float gltGetLineHeight(float scale)
{
    return static_cast<float>(_gltFontGlyphHeight) * scale;
}

float gltGetTextWidth(GLTtext* text, float scale)
{
    if (!text || !text->string)
        return 0.0f;
    float widest = 0.0f;
    float line = 0.0f;
    for (int32_t i = 0; i < text->stringLength; ++i) {
        char const c = text->string[i];
        // Measures each line on its own. A carriage return ends a line for measuring just like a
        // line feed. Example: if every glyph were 8 wide, "ab\ncde" gives max(16, 24) = 24 before
        // scaling.
        if (c == lineFeed || c == carriageReturn) {
            if (line > widest)
                widest = line;
            line = 0.0f;
        } else {
            line += penAdvance(c);
        }
    }
    if (line > widest)
        widest = line;
    return widest * scale;
}

float gltGetTextHeight(GLTtext* text, float scale)
{
    if (!text || !text->string)
        return 0.0f;
    // Only line feeds add lines, so "a\nb" is two line heights and "a\rb" is one.
    return gltGetLineHeight(scale) * static_cast<float>(gltCountNewLines(text->string) + 1);
}

float gltGetTabAdvance()
{
    // Four times the width of the space glyph.
    return static_cast<float>(tabSpaces * glyphRecord(' ').width);
}

bool gltIsCharacterSupported(char c)
{
    return c == tab || c == lineFeed || c == carriageReturn || isGlyphCharacter(c);
}

int32_t gltCountSupportedCharacters(char const* str)
{
    return countCharacters(str, gltIsCharacterSupported);
}

bool gltIsCharacterDrawable(char c)
{
    int const code = static_cast<signed char>(c);
    // Checking the range before indexing keeps codes outside the font from reading past the table.
    if (code < gltFontFirstCode || code > gltFontLastCode)
        return false;
    return _gltFontGlyphs2[code - gltFontFirstCode].drawable;
}

int32_t gltCountDrawableCharacters(char const* str)
{
    return countCharacters(str, gltIsCharacterDrawable);
}

int32_t gltCountNewLines(char const* str)
{
    // The capture-free lambda converts to the function pointer countCharacters takes.
    return countCharacters(str, [](char c) { return c == lineFeed; });
}

void _gltGetViewportSize(int32_t* width, int32_t* height)
{
    GLint viewport[4] = {};
    // Entries 2 and 3 of the viewport are its width and height.
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (width)
        *width = viewport[2];
    if (height)
        *height = viewport[3];
}

// Column-major product out = a times b. out is written while a and b are still read, so it must
// not alias either.
void _gltMat4Mult(float const a[16], float const b[16], float out[16])
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out[4 * i + j] = 0.0f;
            for (int k = 0; k < 4; ++k)
                out[4 * i + j] += a[4 * k + j] * b[4 * i + k];
        }
    }
}

void _gltUpdateBuffers(GLTtext* text)
{
    if (!text || !text->dirty)
        return;
    // The old vertices go first, so every early return below leaves no stale CPU copy.
    delete[] text->vertices;
    text->vertices = nullptr;
    text->vertexCount = 0;

    int32_t const drawable = text->string ? gltCountDrawableCharacters(text->string) : 0;
    // Nothing drawable: vertexCount stays 0, so prepareToDraw reports nothing to draw, whatever
    // the VBO still holds.
    if (drawable == 0) {
        text->dirty = false;
        return;
    }
    text->vertices = new (std::nothrow) float[static_cast<size_t>(drawable) * floatsPerGlyph];
    // Returning before clearing dirty makes the next draw try the layout again.
    if (!text->vertices)
        return;

    layOutGlyphs(text, text->vertices);
    // gltVerticesPerGlyph vertices per drawable character, which is the count glDrawArrays uses.
    text->vertexCount = drawable * gltVerticesPerGlyph;
    glBindBuffer(GL_ARRAY_BUFFER, text->vbo);
    // The upload size matches the array allocated above. The CPU copy stays in text->vertices
    // until the next rebuild or deletion.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(drawable) * floatsPerGlyph * sizeof(float),
        text->vertices, GL_DYNAMIC_DRAW);
    text->dirty = false;
}

