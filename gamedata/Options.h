#pragma once

#include <string>
#include <vector>

// The editor's settings: built-in defaults, overwritten once at start-up from
// "settings.ini" in the working directory. Nothing changes them afterwards.
class Options {
public:
    static int preLoadTerrainTexture;      // "load terrain textures at start"
    static int reduceTerrainTextureByHalf; // "reduce terrain texture by half"
    static int preLoadHeightmap;           // "load height map at start"
    static std::string path;               // "path to quenzo": the data folder, no trailing separator
    static int raycastSize;                // "raycast size": picking reach in world units

    // Reads "settings.ini". A missing file leaves every value as it is. A recognised
    // key whose value is missing, not a base-10 integer, or outside the range of int
    // keeps the previous value. Prints nothing.
    static void Load();
};

// The fields of `text` between separators: n separators give n + 1 fields,
// empty ones included.
std::vector<std::string> split(std::string const& text, char separator);
