#pragma once

#include <cstdint>

// The overlay text's built-in font and text program: everything the text renderer
// draws with is compiled into the program, nothing is read from files.

// One glyph's place in the font texture and its advance.
struct GLTglyph {
    char character;
    int32_t width;  // advance and quad width, in text units (texels)
    int32_t height; // always the glyph height
    float uMin, vMin; // top-left corner of the glyph cell
    float uMax, vMax; // bottom-right corner of the glyph cell
    bool drawable;  // the glyph has pixels
};

int const gltFontGlyphCount = 83;
int const _gltFontGlyphHeight = 17;
int const gltFontGlyphDataWords = 387;

// `_gltFontGlyphs2` covers the character codes from the space to 'z'.
int const gltFontFirstCode = 32;
int const gltFontLastCode = 122;
int const gltFontCodeCount = gltFontLastCode - gltFontFirstCode + 1;

extern char const* const _gltText2DVertexShaderSource;
extern char const* const _gltText2DFragmentShaderSource;

// The 83 glyph characters; their order is the glyph index.
extern char const* const _gltFontGlyphCharacters;

// Per glyph: bits 16-23 width, 24-31 top margin, 32-39 bottom margin (empty rows of
// the 17-row cell above and below the pixels). Bits 0-15 are unused.
extern uint64_t const _gltFontGlyphRects[gltFontGlyphCount];

// 2-bit pixel codes of the glyphs' pixel blocks, packed 32 to a word from bit 0 up:
// 0 transparent, 1 black outline, 2 white face.
extern uint64_t const _gltFontGlyphData[gltFontGlyphDataWords];

// Filled by the font build: in glyph order, and by character code minus 32
// (all-zero records for codes without a glyph).
extern GLTglyph _gltFontGlyphs[gltFontGlyphCount];
extern GLTglyph _gltFontGlyphs2[gltFontCodeCount];

// Compiles and links the text program and keeps its uniform locations.
// On failure releases what it made, terminates the renderer and returns false.
bool _gltCreateText2DShader();

// Unpacks the font into the glyph tables and one RGBA texture (left bound to
// GL_TEXTURE_2D). Does nothing when the renderer is already initialised.
bool _gltCreateText2DFontTexture();
