/*
 * Builds the overlay's text lines with string streams and draws each in its own row through the
 * text library. DrawOverlayLine puts row n at y = 32n, so row 2 starts 64 pixels down.
 */
#include "app/OverlayLines.h"

#include <sstream>

#include "render/OverlayText.h"

std::string EditPositionLine(glm::vec3 const& position)
{
    std::ostringstream line;
    line << "Position: " << position.x << " " << position.y << " " << position.z;
    return line.str();
}

std::string HitPointLine(glm::vec3 const& hitPoint)
{
    std::ostringstream line;
    line << hitPoint.x << " " << hitPoint.y << " " << hitPoint.z;
    return line.str();
}

std::string MapPositionLine(glm::vec2 const& position)
{
    std::ostringstream line;
    line << "Position: " << position.x << " " << position.y;
    return line.str();
}

std::string ZoomLine(float zoom)
{
    std::ostringstream line;
    line << "Zoom: " << zoom;
    return line.str();
}

std::string SectorLine(std::string const& bnkFileName)
{
    // Plain concatenation: an empty name gives just "Sector: ".
    return "Sector: " + bnkFileName;
}

void DrawOverlayLine(GLTtext* text, std::string const& line, int row)
{
    gltSetText(text, line.c_str());
    gltDrawText2D(text, 0.0f, overlayRowHeight * static_cast<float>(row), overlayTextScale);
}
