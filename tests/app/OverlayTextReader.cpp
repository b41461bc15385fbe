#include "tests/app/OverlayTextReader.h"

#include <GL/glew.h>

#include <array>
#include <cmath>

#include "render/OverlayText.h"
#include "tests/support/GlContext.h"

namespace apptest {

namespace {

// What a stream prints numbers with; the space parts two numbers.
char const numberCharacters[] = "0123456789.-+e";
char const space = ' ';
size_t const longestLine = 64;
int const windowWidth = 1600;
int const windowHeight = 800;
// Where the editor must draw its overlay, stated here rather than taken from the
// editor, so that a line drawn in another place or at another size reads as
// nothing: a row every 32 pixels, text at 1.5 times the font's 17-pixel cells.
float const rowHeight = 32.0f;
float const textScale = 1.5f;
float const fontCellHeight = 17.0f;

bool isWhite(unsigned char const* rgb)
{
    return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
}

bool shownWhite(testsupport::Capture const& screen, int x, int y)
{
    std::array<unsigned char, 3> const shown = screen.at(x, y);
    return isWhite(shown.data());
}

// The window rows overlay row `row` draws into.
std::pair<int, int> rowsOf(int row)
{
    int const top = static_cast<int>(rowHeight) * row;
    return { top, top + static_cast<int>(std::ceil(fontCellHeight * textScale)) };
}

// The columns whose pixel centres lie from `fromX` to before `toX`.
std::pair<int, int> columnsOf(float fromX, float toX)
{
    return { std::max(0, static_cast<int>(std::ceil(fromX - 0.5f))),
        std::min(windowWidth, static_cast<int>(std::ceil(toX - 0.5f))) };
}

} // namespace

OverlayTextReader::OverlayTextReader()
    : text(nullptr)
{
    testsupport::sharedGlContext();
    if (gltInit())
        text = gltCreateText();
}

OverlayTextReader::~OverlayTextReader()
{
    gltDeleteText(text);
    gltTerminate();
}

float OverlayTextReader::widthOf(std::string const& line)
{
    gltSetText(text, line.c_str());
    return gltGetTextWidth(text, textScale);
}

bool OverlayTextReader::matches(testsupport::Capture const& screen, int row, std::string const& line, float fromX,
    float toX)
{
    // As the map mode leaves the state when it draws its overlay.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gltBeginDraw();
    gltColor(1.0f, 1.0f, 1.0f, 1.0f);
    gltSetText(text, line.c_str());
    gltDrawText2D(text, 0.0f, rowHeight * static_cast<float>(row), textScale);
    gltEndDraw();
    glDisable(GL_CULL_FACE);

    auto const [top, bottom] = rowsOf(row);
    auto const [left, right] = columnsOf(fromX, toX);
    if (right <= left)
        return true;
    // GL's rows run from the bottom.
    std::vector<unsigned char> const drawn
        = testsupport::readPixels(left, windowHeight - bottom, right - left, bottom - top);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            unsigned char const* d = &drawn[(static_cast<size_t>(bottom - 1 - y) * (right - left) + (x - left)) * 4];
            if (isWhite(d) != shownWhite(screen, x, y))
                return false;
        }
    return true;
}

std::optional<std::string> OverlayTextReader::readNumbers(testsupport::Capture const& screen, int row,
    std::string const& label)
{
    if (!text || screen.width != windowWidth || screen.height != windowHeight)
        return std::nullopt;
    std::string key = std::to_string(row) + label + '\n';
    auto const [top, bottom] = rowsOf(row);
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < windowWidth; ++x)
            key += shownWhite(screen, x, y) ? '1' : '0';
    auto const known = readings.find(key);
    if (known != readings.end())
        return known->second;
    return readings[key] = read(screen, row, label);
}

std::optional<std::string> OverlayTextReader::read(testsupport::Capture const& screen, int row,
    std::string const& label)
{
    std::string line = label;
    if (!matches(screen, row, line, 0, widthOf(line)))
        return std::nullopt;
    // One character at a time: the one whose pixels, drawn after what has been
    // read, are the capture's. A space shows nothing, so it is taken only when
    // no digit fits and more text follows.
    while (line.size() < longestLine) {
        float const from = widthOf(line);
        std::optional<char> next;
        for (char const* c = numberCharacters; *c; ++c) {
            std::string const longer = line + *c;
            if (!matches(screen, row, longer, from, widthOf(longer)))
                continue;
            if (next)
                return std::nullopt; // two characters fit: no reading
            next = *c;
        }
        if (!next && matches(screen, row, line + space, from, widthOf(line + space))
            && !matches(screen, row, line + space, from, static_cast<float>(windowWidth)))
            next = space;
        if (!next)
            break;
        line += *next;
    }
    // The whole row, to its right end: nothing else lit there.
    if (line.size() == label.size() || !matches(screen, row, line, 0, static_cast<float>(windowWidth)))
        return std::nullopt;
    return line.substr(label.size());
}

} // namespace apptest
