#pragma once

#include <cstdio>
#include <utility>
#include <vector>

// The common texture table: one (name bytes, GL texture id) pair per texture
// entry name of the common bank file, in ascending entry-name order. Names that
// share one entry offset are read and uploaded once and share that GL texture;
// each pair has a name buffer of its own. Filled once at start-up; its name
// buffers and textures live until the process ends (whoever releases them
// deletes each GL texture once, however many pairs hold it).
class Textures {
public:
    static std::vector<std::pair<unsigned char*, unsigned int>> maps;
};

// Start-up step: loads every ".2db" entry of "<Options::path>/commonworld.bnk"
// into Textures::maps. A missing file leaves the table empty, silently. Needs a
// current GL context.
//
// One allowance for the whole fill: the pixel arrays of all its textures (width
// x height x 4 bytes each, before any halving) together take at most 64 bytes
// per distinct byte of pixel data that the table's entries cover in the file
// (the union of their data ranges, each cut at the end of the file), plus one
// floor of 1 MiB. Entries take from it in the table's order; an entry whose
// array would pass what is left gets no texture (its pair holds its name and
// texture id 0) and one line "[WARNING] common texture refused: NAME claims N
// bytes of pixels (W x H)" naming its entry; the entries after it load as
// usual. A well-formed bank (every entry its own data) always loads whole: a
// DXT1 image makes 8 bytes of pixels per byte of data. Each loaded entry also
// keeps load2DB's own per-entry allowance.
void loadCommonTextures();

// The same fill from a common bank file the caller opened ("rb") and closes.
void loadCommonTexturesFrom(FILE* file);
