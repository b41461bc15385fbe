#pragma once

#include <GL/glew.h>

#include <cstdint>

// Overlay text: short runs of text drawn over the scene with the built-in bitmap
// font. Text objects hold one string each; its glyph quads are laid out on the CPU
// and uploaded only when the string changes.
//
// Calling order: gltInit once the GL context is current; per batch gltBeginDraw,
// gltColor, any number of gltSetText and draws, gltEndDraw; gltTerminate while the
// context still exists. Every function accepts a null text object and then does
// nothing (or answers "", 0 or false).

// One text object. Callers hold a pointer and go through the functions below;
// the fields are public so that tests can look inside.
struct GLTtext {
    char* string;         // owned NUL-terminated copy; null when there is none
    int32_t stringLength; // bytes in `string`, without the NUL
    bool dirty;           // the quads must be rebuilt before the next draw
    int32_t vertexCount;  // 6 per drawable glyph; 0 when there is nothing to draw
    float* vertices;      // owned CPU copy of the uploaded quads, 4 floats a vertex
    GLuint vao;
    GLuint vbo;
};

// A glyph vertex: position x, y in text units (y down), then texture u, v.
int const gltFloatsPerVertex = 4;
int const gltVerticesPerGlyph = 6;

// Process-wide renderer state, set up by gltInit and released by gltTerminate.
extern bool gltInitialized;
extern GLuint _gltText2DShader;
extern GLuint _gltText2DFontTexture;
extern GLint _gltText2DShaderMVPUniformLocation;
extern GLint _gltText2DShaderColorUniformLocation;
extern float _gltText2DProjectionMatrix[16];

// Builds the text program and the font texture once; true when the renderer is
// ready. A failed build leaves the renderer uninitialised and holding nothing.
bool gltInit();
void gltTerminate();

GLTtext* gltCreateText();
void gltDeleteText(GLTtext* text);
// False for a null object or when the copy cannot be allocated. An equal string
// changes nothing, so the object keeps its uploaded quads.
bool gltSetText(GLTtext* text, char const* str);
// Never null.
char const* gltGetText(GLTtext* text);

// Orthographic projection of a width x height pixel viewport, y down.
void gltViewport(int32_t width, int32_t height);

void gltBeginDraw();
void gltEndDraw();

// Column-major matrices throughout.
void gltDrawText(GLTtext* text, float const mvp[16]);
// Top-left corner of the text at window pixel (x, y) of the current viewport.
// Draws nothing while the viewport is empty.
void gltDrawText2D(GLTtext* text, float x, float y, float scale);

int const GLT_LEFT = 0;
int const GLT_TOP = 0;
int const GLT_CENTER = 1;
int const GLT_RIGHT = 2;
int const GLT_BOTTOM = 2;
// (x, y) names the point of the text block picked by the alignments; values
// other than GLT_CENTER and GLT_RIGHT/GLT_BOTTOM mean left and top.
void gltDrawText2DAligned(GLTtext* text, float x, float y, float scale,
    int horizontalAlignment, int verticalAlignment);
// Upright in a y-up world, in the plane of constant z, first line's lower-left
// corner at (x, y, z); one text unit is `scale` world units.
void gltDrawText3D(GLTtext* text, float x, float y, float z, float scale,
    float const view[16], float const projection[16]);

// Sets the colour of the current program: call it after gltBeginDraw.
void gltColor(float r, float g, float b, float a);
// Reads the text program's colour; opaque white while there is no program.
void gltGetColor(float* r, float* g, float* b, float* a);

float gltGetLineHeight(float scale);
// Width of the widest line; a tab counts as gltGetTabAdvance().
float gltGetTextWidth(GLTtext* text, float scale);
// One line per line feed, plus one.
float gltGetTextHeight(GLTtext* text, float scale);
// A tab moves the pen by four spaces (0 before the font is built).
float gltGetTabAdvance();

bool gltIsCharacterSupported(char c);
int32_t gltCountSupportedCharacters(char const* str);
bool gltIsCharacterDrawable(char c);
int32_t gltCountDrawableCharacters(char const* str);
int32_t gltCountNewLines(char const* str);

void _gltGetViewportSize(int32_t* width, int32_t* height);
// out = a x b; out must not alias a or b.
void _gltMat4Mult(float const a[16], float const b[16], float out[16]);
void _gltUpdateBuffers(GLTtext* text);
