/*
 * Builds the GL objects for the bitmap font: the text shader program and one RGBA texture that
 * holds every drawable glyph. _gltCreateText2DShader compiles the two embedded GLSL stages, links
 * them with fixed attribute locations and stores the mvp and color uniform locations in the shared
 * globals. _gltCreateText2DFontTexture reads each glyph's packed width and margins from
 * _gltFontGlyphRects and places the drawable glyphs side by side in one row of cells. It decodes
 * their 2-bit pixel codes from one continuous stream in _gltFontGlyphData and records texture
 * coordinates in two tables, one in glyph order and one indexed by character code. Both report
 * failure through their return value.
 */
#include "render/OverlayTextFont.h"

#include "render/OverlayText.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

// Passes the texture coordinate through unchanged and places the 2D position at z = 0 before
// applying mvp, so 2D and 3D drawing differ only in the matrix they upload.
char const* const _gltText2DVertexShaderSource =
    "#version 330 core\n"
    "\n"
    "in vec2 position;\n"
    "in vec2 texCoord;\n"
    "\n"
    "uniform mat4 mvp;\n"
    "\n"
    "out vec2 fTexCoord;\n"
    "\n"
    "void main()\n"
    "{\n"
    "\tfTexCoord = texCoord;\n"
    "\t\n"
    "\tgl_Position = mvp * vec4(position, 0.0, 1.0);\n"
    "}\n";

// The sampled texel is multiplied by the colour uniform, so white faces take the colour and black
// outline texels stay black with their alpha scaled. Until gltColor sets it, the uniform keeps its
// opaque white default.
char const* const _gltText2DFragmentShaderSource =
    "#version 330 core\n"
    "\n"
    "out vec4 fragColor;\n"
    "\n"
    "uniform sampler2D diffuse;\n"
    "\n"
    "uniform vec4 color = vec4(1.0, 1.0, 1.0, 1.0);\n"
    "\n"
    "in vec2 fTexCoord;\n"
    "\n"
    "void main()\n"
    "{\n"
    "\tfragColor = texture(diffuse, fTexCoord) * color;\n"
    "}\n";

// Character of each glyph in glyph order: index i here pairs with entry i of _gltFontGlyphRects
// and with the i-th block in the pixel stream.
char const* const _gltFontGlyphCharacters =
    " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?-+/():;%&`*#=[]\"";

// Width, top margin and bottom margin of each glyph, in glyph order.
uint64_t const _gltFontGlyphRects[gltFontGlyphCount] = {
    0x1100040000ULL, // space
    0x0304090000ULL, // 'a'
    0x0302090000ULL, // 'b'
    0x0304090000ULL, // 'c'
    0x0302090000ULL, // 'd'
    0x0304090000ULL, // 'e'
    0x0302090000ULL, // 'f'
    0x0004090000ULL, // 'g'
    0x0302090000ULL, // 'h'
    0x0301090000ULL, // 'i'
    0x0001080000ULL, // 'j'
    0x0302090000ULL, // 'k'
    0x0302090000ULL, // 'l'
    0x03040A0000ULL, // 'm'
    0x0304090000ULL, // 'n'
    0x0304090000ULL, // 'o'
    0x0004090000ULL, // 'p'
    0x0004090000ULL, // 'q'
    0x0304090000ULL, // 'r'
    0x0304090000ULL, // 's'
    0x0302090000ULL, // 't'
    0x0304090000ULL, // 'u'
    0x0304090000ULL, // 'v'
    0x03040A0000ULL, // 'w'
    0x0304090000ULL, // 'x'
    0x00040A0000ULL, // 'y'
    0x0304090000ULL, // 'z'
    0x0302090000ULL, // 'A'
    0x0302090000ULL, // 'B'
    0x0302090000ULL, // 'C'
    0x0302090000ULL, // 'D'
    0x0302090000ULL, // 'E'
    0x0302090000ULL, // 'F'
    0x0302090000ULL, // 'G'
    0x0302090000ULL, // 'H'
    0x0302070000ULL, // 'I'
    0x0302090000ULL, // 'J'
    0x0302090000ULL, // 'K'
    0x0302090000ULL, // 'L'
    0x03020A0000ULL, // 'M'
    0x03020A0000ULL, // 'N'
    0x0302090000ULL, // 'O'
    0x0302090000ULL, // 'P'
    0x0102090000ULL, // 'Q'
    0x0302090000ULL, // 'R'
    0x0302090000ULL, // 'S'
    0x0302090000ULL, // 'T'
    0x0302090000ULL, // 'U'
    0x0302090000ULL, // 'V'
    0x03020A0000ULL, // 'W'
    0x0302090000ULL, // 'X'
    0x0302090000ULL, // 'Y'
    0x0302090000ULL, // 'Z'
    0x0302090000ULL, // '0'
    0x0302090000ULL, // '1'
    0x0302090000ULL, // '2'
    0x0302090000ULL, // '3'
    0x03020A0000ULL, // '4'
    0x0302090000ULL, // '5'
    0x0302090000ULL, // '6'
    0x0302090000ULL, // '7'
    0x0302090000ULL, // '8'
    0x0302090000ULL, // '9'
    0x0309060000ULL, // '.'
    0x0109060000ULL, // ','
    0x0302070000ULL, // '!'
    0x0302090000ULL, // '?'
    0x0706090000ULL, // '-'
    0x0504090000ULL, // '+'
    0x0202090000ULL, // '/'
    0x0102070000ULL, // '('
    0x0102070000ULL, // ')'
    0x0304060000ULL, // ':'
    0x0104060000ULL, // ';'
    0x02010B0000ULL, // '%'
    0x03020A0000ULL, // '&'
    0x0B00070000ULL, // '`'
    0x05040A0000ULL, // '*'
    0x03020A0000ULL, // '#'
    0x0605090000ULL, // '='
    0x0002070000ULL, // '['
    0x0002070000ULL, // ']'
    0x0B01090000ULL, // '"'
};

// Glyph images: white faces with a black outline, one texel wide on the left and
// top and two on the right and bottom, each block the glyph's tight box.
uint64_t const _gltFontGlyphData[gltFontGlyphDataWords] = {
    0xA91655416A901550ULL, 0x569595956565595AULL, 0x01415541555459A9ULL,
    0x916A641559001640ULL, 0x9165645959565656ULL, 0x50555556A6565695ULL,
    0x655916A901550055ULL, 0x5914164505955565ULL, 0x05540555456A9565ULL,
    0xA916550590005000ULL, 0x5645959565695959ULL, 0x55459A9569595916ULL,
    0x916A901550155415ULL, 0x55656AA959565655ULL, 0x40555456A9565595ULL,
    0x55905A9005500055ULL, 0x94556556AA915651ULL, 0x0164005900164055ULL,
    0xA905550005000550ULL, 0x5645959565695959ULL, 0x55459A9569595916ULL,
    0x0155515AA5595656ULL, 0x5564005900050155ULL, 0x656559595A45A990ULL,
    0x6459591656459591ULL, 0x9001500501455155ULL, 0x05A90155005A4016ULL,
    0xA40169005A401694ULL, 0x155555AAA4569405ULL, 0x5A405A4015001555ULL,
    0x5A405A505A905540ULL, 0x5A405A405A405A40ULL, 0x155456A55A595A54ULL,
    0x0590016400140550ULL, 0x9159655959591645ULL, 0x956459590596415AULL,
    0xA401541405154555ULL, 0x0590016500595016ULL, 0x9001640059001640ULL,
    0x1550155505AA4055ULL, 0x959659169A905554ULL, 0x5959659596595965ULL,
    0x5145555559659596ULL, 0x5656916A64155414ULL, 0x4595916564595956ULL,
    0x0140515455591656ULL, 0x9565655916A90155ULL, 0x9565595916564595ULL,
    0x155405540555456AULL, 0x5959565656916A64ULL, 0x56A6565695916564ULL,
    0x1540059055645559ULL, 0x566A415540001400ULL, 0x4595916565595A56ULL,
    0x05955166A55A5656ULL, 0x4001540059001655ULL, 0x65656916A6415541ULL,
    0x0059001645059555ULL, 0x5000050005500164ULL, 0x05564555916A9015ULL,
    0xAA56554595505AA5ULL, 0x0014005550555556ULL, 0x5955AAA455940164ULL,
    0x0156400590156515ULL, 0x5400554056941659ULL, 0x6564595916450140ULL,
    0x6959591656459591ULL, 0x1415541555459A95ULL, 0x5916564595916450ULL,
    0xA405694165915965ULL, 0x1401401500155005ULL, 0x9595595905959059ULL,
    0x6559999596595965ULL, 0x0140505015554565ULL, 0x015A515965591645ULL,
    0x9564596405A40169ULL, 0x9140141405154555ULL, 0x5959059590595905ULL,
    0x694599655A459590ULL, 0x5AA5565595955459ULL, 0x4555401550055541ULL,
    0x5901595159555AAAULL, 0x55AAA45559015901ULL, 0x5A40054015551555ULL,
    0xA565595956459640ULL, 0x64595956565595AAULL, 0x5414051545559165ULL,
    0x59565655916AA415ULL, 0x565655956AA56559ULL, 0x0555556AA5655959ULL,
    0x55916A9015500555ULL, 0x9001645059555656ULL, 0x6A95655914164005ULL,
    0xA405540554055545ULL, 0x645959564595905AULL, 0x5959165645959165ULL,
    0x01550155515AA559ULL, 0x56555595AAA45554ULL, 0x4555916AA4155915ULL,
    0x5555AAA455590556ULL, 0x95AAA45554155515ULL, 0x6AA4155915565555ULL,
    0x6400590556455591ULL, 0x1550000500055001ULL, 0x5955565655916A90ULL,
    0x5956565595A96455ULL, 0x540555456A956559ULL, 0x5645959164501405ULL,
    0x5595AAA565595916ULL, 0x5591656459595656ULL, 0x55AA455414051545ULL,
    0x5A416905A416915AULL, 0x515555AA45A41690ULL, 0x159405A900550015ULL,
    0x9141640059001640ULL, 0x415A945959165645ULL, 0x9164501401540155ULL,
    0xA415991596559595ULL, 0x5959059640599015ULL, 0x1414051545559564ULL,
    0x0016400590016400ULL, 0x1640059001640059ULL, 0x155555AAA4555900ULL,
    0x6959059140141555ULL, 0x55959659599995A5ULL, 0x9059590595955959ULL,
    0x1401455055590595ULL, 0x9591695905914014ULL, 0x5959659595995916ULL,
    0x4595A4595A559599ULL, 0x1550140145505559ULL, 0x5959565655916A90ULL,
    0x5916564595916564ULL, 0x540555456A956559ULL, 0x5655916AA4155405ULL,
    0x55956AA565595956ULL, 0x5001640059055645ULL, 0x6A90155000050005ULL,
    0x6564595956565591ULL, 0x5959599656559591ULL, 0x0059541595459A95ULL,
    0x16AA415541400154ULL, 0xAA56559595656559ULL, 0x5655916564565956ULL,
    0x5501405154555916ULL, 0x955565655916A901ULL, 0x9551655416A94555ULL,
    0x40555456A9565595ULL, 0x56955AAA45554055ULL, 0x9005A40169015A51ULL,
    0x05A40169005A4016ULL, 0x1645014015001550ULL, 0x5645959165645959ULL,
    0x5595916564595916ULL, 0x405540555456A956ULL, 0x9165645959164501ULL,
    0x9159655916564595ULL, 0x155005A405694165ULL, 0x9590591401401500ULL,
    0x5959559590595905ULL, 0x5695999959659596ULL, 0x401455055595595AULL,
    0x9564595916450141ULL, 0x596415A505964565ULL, 0x5559165655916590ULL,
    0x5916450141405154ULL, 0xA505964565956459ULL, 0x0169005A40169015ULL,
    0x55401500155005A4ULL, 0x05655165555AAA45ULL, 0x1590159015900590ULL,
    0x5155555AAA455590ULL, 0x655916A901550155ULL, 0x695966566595A565ULL,
    0x56A9565595956565ULL, 0xA400540055405554ULL, 0x0169505A6416A405ULL,
    0x69405A40169005A5ULL, 0x01555155555AAA45ULL, 0x9555655916A90155ULL,
    0x4056405640164145ULL, 0x55555AAA45564056ULL, 0x5916A90155015551ULL,
    0x56A4165545955565ULL, 0xA956559595516550ULL, 0x0540005540555456ULL,
    0x4165901664016900ULL, 0x555AAA9165591656ULL, 0x4001640016554565ULL,
    0x5AAA455540500015ULL, 0x5545AA9155655559ULL, 0x5655959051655459ULL,
    0x55005540555456A9ULL, 0x905564555916A901ULL, 0x91656559595645AAULL,
    0x40555456A9565595ULL, 0x65555AAA45554055ULL, 0x9015901590059551ULL,
    0x0164005900164015ULL, 0xA901550005000550ULL, 0x5655959565655916ULL,
    0x55959565655956A9ULL, 0x005540555456A956ULL, 0x9565655916A90155ULL,
    0x4165545AA9565595ULL, 0x555456A916550595ULL, 0x555A95A915405540ULL,
    0x5A45A45A41501545ULL, 0x5AA4554054155569ULL, 0xA416905A456956A9ULL,
    0x055416905A415505ULL, 0x655916A901550054ULL, 0x9015901591459555ULL,
    0x0164005500164015ULL, 0xAA45554005000550ULL, 0x005401555155555AULL,
    0x6955AAA4569405A4ULL, 0x001500155015A515ULL, 0x6401640059000500ULL,
    0x9015901590059005ULL, 0x0059005640164015ULL, 0x6901500001400154ULL,
    0xA416905A45695691ULL, 0x169416905A416905ULL, 0x6901505405541694ULL,
    0x16905A4169416941ULL, 0x6916905A416905A4ULL, 0xA455005405545695ULL,
    0x6A45505515556A56ULL, 0x56A45505515556A5ULL, 0xA56A45505515556AULL,
    0x5401505555A56956ULL, 0x59595965645A4140ULL, 0x4015954159695596ULL,
    0x4169590155900159ULL, 0x55A5595965656596ULL, 0x0005401501415515ULL,
    0x9405964059640169ULL, 0x5655996565690556ULL, 0x555165A945A56456ULL,
    0x6941690150515415ULL, 0x5145054055416941ULL, 0x056A515999565964ULL,
    0x5155555659645999ULL, 0x6505964014500514ULL, 0x6591565956AAA459ULL,
    0x565956AAA4565905ULL, 0x0051401555056591ULL, 0xAA9555556AA91555ULL,
    0xA915505554555556ULL, 0x416905A456955A56ULL, 0x5A416905A416905AULL,
    0x415515555AA45690ULL, 0x6905A516955AA455ULL, 0x416905A416905A41ULL,
    0x55556A95A516905AULL, 0xA5A5696915150554ULL, 0x0000001515155555ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
    0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL,
};

// Glyph-ordered table, filled by _gltCreateText2DFontTexture; non-drawable entries keep zero
// texture coordinates.
GLTglyph _gltFontGlyphs[gltFontGlyphCount];
// Same glyphs indexed by character code minus gltFontFirstCode. Codes with no glyph keep the
// value-initialised entry from the reset in _gltCreateText2DFontTexture.
GLTglyph _gltFontGlyphs2[gltFontCodeCount];

namespace {

// Bit offsets of the three 8-bit fields inside a _gltFontGlyphRects entry; the low 16 bits are not
// read.
int const glyphWidthShift = 16;
int const glyphTopMarginShift = 24;
int const glyphBottomMarginShift = 32;
unsigned const glyphRectFieldMask = 0xFF;

// Each texel is a 2-bit code, so one 64-bit word holds 32 codes, lowest bits first.
int const codeBits = 2;
int const codesPerWord = 64 / codeBits;
unsigned const codeMask = 3;

// RGBA, one byte per channel, matching the GL_RGBA / GL_UNSIGNED_BYTE upload.
int const bytesPerTexel = 4;
// Texels of the 2-bit codes. Code 3 never occurs; it stays transparent.
unsigned char const codeTexels[4][bytesPerTexel] = {
    {0, 0, 0, 0},
    {0, 0, 0, 255},
    {255, 255, 255, 255},
    {0, 0, 0, 0},
};

// A transparent texel row and column around the cells, and one between cells,
// keep nearest sampling at a quad's edge from picking up a neighbour.
int const textureBorder = 1;
int const cellGap = 1;

// Layout of one glyph decoded from its rect: ink width in texels, blank rows above the block, and
// the rows the block actually stores.
struct GlyphMetrics {
    int width;
    int topMargin;
    int blockHeight; // rows of the pixel block
};

// Each field is shifted down and masked to 8 bits. The block height is whatever the two margins
// leave of _gltFontGlyphHeight; for example, top 2 and bottom 3 leave _gltFontGlyphHeight - 5
// rows.
GlyphMetrics glyphMetrics(int glyphIndex)
{
    uint64_t const rect = _gltFontGlyphRects[glyphIndex];
    int const width = static_cast<int>((rect >> glyphWidthShift) & glyphRectFieldMask);
    int const top = static_cast<int>((rect >> glyphTopMarginShift) & glyphRectFieldMask);
    int const bottom = static_cast<int>((rect >> glyphBottomMarginShift) & glyphRectFieldMask);
    return {width, top, _gltFontGlyphHeight - (top + bottom)};
}

// Stream position p lives in word p / 32 at bit 2 * (p % 32); for example, position 33 reads bits
// 2-3 of the second word.
unsigned glyphCode(int position)
{
    uint64_t const word = _gltFontGlyphData[position / codesPerWord];
    return static_cast<unsigned>(word >> (codeBits * (position % codesPerWord))) & codeMask;
}

// The compiled shader, or 0, which names no shader, when the stage does not
// compile; the failed shader is deleted already.
GLuint compileShader(GLenum type, char const* source)
{
    GLuint const shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // Compared with GL_TRUE, so any status other than success counts as failure.
    if (compiled != GL_TRUE) {
        // Deleting here means callers only need to test for 0 and never own a failed shader.
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// After linking, the program keeps its executable, so the stage objects can be detached and
// deleted right away.
void releaseShader(GLuint program, GLuint shader)
{
    glDetachShader(program, shader);
    glDeleteShader(shader);
}

// Writes one glyph's pixel block into its cell, reading codes from `position` on.
// Returns the stream position after the block.
int unpackGlyph(unsigned char* image, int textureWidth, int cellColumn, GlyphMetrics const& metrics,
    int position)
{
    // Codes are consumed row by row, left to right, width * blockHeight in all; a block 5 wide and
    // 8 high uses 40 codes. The margin rows above and below are never written, so they stay
    // transparent.
    for (int row = 0; row < metrics.blockHeight; ++row) {
        int const y = textureBorder + metrics.topMargin + row;
        for (int column = 0; column < metrics.width; ++column) {
            // The offset is computed in size_t so that row times width does not overflow int
            // arithmetic.
            unsigned char* texel = image + (static_cast<size_t>(y) * textureWidth + cellColumn + column) * bytesPerTexel;
            std::memcpy(texel, codeTexels[glyphCode(position++)], bytesPerTexel);
        }
    }
    return position;
}

// Creates the texture into the shared _gltText2DFontTexture handle and leaves it bound to
// GL_TEXTURE_2D on the active unit.
void uploadFontTexture(unsigned char const* image, int width, int height)
{
    glGenTextures(1, &_gltText2DFontTexture);
    glBindTexture(GL_TEXTURE_2D, _gltText2DFontTexture);
    // RGBA8 rows are always a multiple of 4 bytes, so the default unpack alignment fits any
    // texture width.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image);
    // Nearest filtering keeps the pixel font sharp, and the transparent border and gaps keep it
    // from sampling a neighbouring cell.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

// On any failure it returns false after calling gltTerminate. A true result leaves the program
// linked, the uniform locations cached and no program bound.
bool _gltCreateText2DShader()
{
    GLuint const vertexShader = compileShader(GL_VERTEX_SHADER, _gltText2DVertexShaderSource);
    if (vertexShader == 0) {
        gltTerminate();
        return false;
    }
    GLuint const fragmentShader = compileShader(GL_FRAGMENT_SHADER, _gltText2DFragmentShaderSource);
    if (fragmentShader == 0) {
        // The vertex shader has not been attached to anything yet, so it must be deleted here or
        // it would be kept.
        glDeleteShader(vertexShader);
        gltTerminate();
        return false;
    }

    _gltText2DShader = glCreateProgram();
    glAttachShader(_gltText2DShader, vertexShader);
    glAttachShader(_gltText2DShader, fragmentShader);
    // Attribute and output bindings take effect only at link time, so they must precede
    // glLinkProgram. Fixing them to 0 and 1 lets vertex setup use those indices without querying.
    glBindAttribLocation(_gltText2DShader, 0, "position");
    glBindAttribLocation(_gltText2DShader, 1, "texCoord");
    glBindFragDataLocation(_gltText2DShader, 0, "fragColor");
    glLinkProgram(_gltText2DShader);
    // The stages are released whether or not the link succeeds, so the failure branch below only
    // has the program left for gltTerminate.
    releaseShader(_gltText2DShader, vertexShader);
    releaseShader(_gltText2DShader, fragmentShader);
    GLint linked = GL_FALSE;
    glGetProgramiv(_gltText2DShader, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        gltTerminate();
        return false;
    }

    // glUniform calls act on the program in use, so the program is bound just while the sampler is
    // set up.
    glUseProgram(_gltText2DShader);
    _gltText2DShaderMVPUniformLocation = glGetUniformLocation(_gltText2DShader, "mvp");
    _gltText2DShaderColorUniformLocation = glGetUniformLocation(_gltText2DShader, "color");
    // Ties the sampler to texture unit 0, so the font texture must be bound on unit 0 when text is
    // drawn.
    glUniform1i(glGetUniformLocation(_gltText2DShader, "diffuse"), 0);
    glUseProgram(0);
    return true;
}

// Returns true without doing anything once gltInitialized is set, so the tables and texture are
// built only once. It returns false only when the staging image cannot be allocated.
bool _gltCreateText2DFontTexture()
{
    if (gltInitialized)
        return true;

    // Resets both tables first, so entries that the loops below do not fill hold value-initialised
    // glyphs rather than data from an earlier build.
    std::fill(std::begin(_gltFontGlyphs), std::end(_gltFontGlyphs), GLTglyph{});
    std::fill(std::begin(_gltFontGlyphs2), std::end(_gltFontGlyphs2), GLTglyph{});

    int drawableCount = 0;
    int widthSum = 0;
    int cellHeight = 0;
    for (int i = 0; i < gltFontGlyphCount; ++i) {
        GlyphMetrics const metrics = glyphMetrics(i);
        GLTglyph& glyph = _gltFontGlyphs[i];
        glyph.character = _gltFontGlyphCharacters[i];
        glyph.width = metrics.width;
        glyph.height = _gltFontGlyphHeight;
        // A glyph with zero width or zero block rows gets no cell and consumes no codes from the
        // stream, but still keeps its width for pen advances.
        glyph.drawable = metrics.width != 0 && metrics.blockHeight != 0;
        if (glyph.drawable) {
            ++drawableCount;
            widthSum += glyph.width;
            // Every glyph's height is _gltFontGlyphHeight, so this ends at that value whenever at
            // least one glyph is drawable.
            cellHeight = std::max(cellHeight, glyph.height);
        }
    }

    // Cells sit in one row with a gap between neighbours and a border around all of them. For
    // drawable widths 5, 6 and 7 this gives 18 + 2 + 2 = 22 texels across, with cells starting at
    // columns 1, 7 and 14.
    int const textureWidth = widthSum + (drawableCount - 1) * cellGap + 2 * textureBorder;
    int const textureHeight = cellHeight + 2 * textureBorder;
    // The trailing () zero-fills the image, so borders, gaps and margin rows start as transparent
    // texels.
    unsigned char* image = new (std::nothrow) unsigned char[static_cast<size_t>(textureWidth) * textureHeight * bytesPerTexel]();
    // This path leaves the glyph tables filled but creates no texture.
    if (!image)
        return false;

    int cellColumn = textureBorder;
    int position = 0;
    for (int i = 0; i < gltFontGlyphCount; ++i) {
        GLTglyph& glyph = _gltFontGlyphs[i];
        if (!glyph.drawable)
            continue;
        // In the 22-wide example the second cell gives uMin = 7/22 and uMax = 13/22. The v range
        // spans the full glyph height, margins included, so every quad maps a cell of the same
        // height and the margins position the ink.
        glyph.uMin = static_cast<float>(cellColumn) / static_cast<float>(textureWidth);
        glyph.vMin = static_cast<float>(textureBorder) / static_cast<float>(textureHeight);
        glyph.uMax = glyph.uMin + static_cast<float>(glyph.width) / static_cast<float>(textureWidth);
        glyph.vMax = glyph.vMin + static_cast<float>(_gltFontGlyphHeight) / static_cast<float>(textureHeight);
        // The stream position carries over from glyph to glyph, so the blocks must appear in
        // _gltFontGlyphData in the same order as the drawable glyphs in the tables.
        position = unpackGlyph(image, textureWidth, cellColumn, glyphMetrics(i), position);
        cellColumn += glyph.width + cellGap;
    }

    // Every glyph is copied, drawable or not, so a lookup by character also finds the space
    // glyph's width; a repeated character would keep its last copy.
    for (GLTglyph const& glyph : _gltFontGlyphs)
        _gltFontGlyphs2[glyph.character - gltFontFirstCode] = glyph;

    // glTexImage2D has copied the pixels by the time it returns, so the staging image can be freed
    // right after the upload.
    uploadFontTexture(image, textureWidth, textureHeight);
    delete[] image;
    return true;
}
