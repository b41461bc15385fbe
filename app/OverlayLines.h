#pragma once

#include <string>

#include <glm/glm.hpp>

struct GLTtext;

// The overlay's lines, white at the window's top left: one row every 32 pixels,
// drawn at 1.5 times the font's size. Numbers print as a default string stream
// prints them: six significant digits, as printf's %g.
float const overlayRowHeight = 32.0f;
float const overlayTextScale = 1.5f;

// Edit mode: "Position: x y z" of the 3D camera; the hit point without a label.
std::string EditPositionLine(glm::vec3 const& position);
std::string HitPointLine(glm::vec3 const& hitPoint);
// Map mode: "Position: x y" of the map camera in map units; "Zoom: z".
std::string MapPositionLine(glm::vec2 const& position);
std::string ZoomLine(float zoom);
// Both modes: "Sector: " and a sector bank file path (empty when none applies).
std::string SectorLine(std::string const& bnkFileName);

// Sets the text object to `line` and draws it in overlay row `row` (0 at the top).
// The caller has begun a text batch.
void DrawOverlayLine(GLTtext* text, std::string const& line, int row);
