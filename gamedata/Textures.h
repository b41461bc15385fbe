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
// One allowance for the whole fill: its textures, each charged the memory it
// takes (textureStorageBytes in gamedata/_2DBLoader.h, of the sides it is made
// at, halved where halving applies), together take at most 64 bytes per distinct
// byte that the table's entries span in the file (each from its size field to the
// end of its pixel data, cut at the end of the file; bytes that entries share
// count once), plus one floor of 1 MiB. Entries take from it in the table's
// order; an entry whose texture would pass what is left gets no texture (its pair
// holds its name and texture id 0) and one line "[WARNING] common texture
// refused: NAME needs N bytes of texture memory (W x H)" naming its entry; the
// entries after it load as usual. A well-formed bank (every entry its own data)
// always loads whole: a complete DXT1 image of any shape spans at least one byte
// for every 32 bytes of its texture, and the header it spans pays for the
// objects of a texture of a few texels. Each loaded entry also keeps load2DB's
// own per-entry allowance.
void loadCommonTextures();

// The same fill from a common bank file the caller opened ("rb") and closes.
void loadCommonTexturesFrom(FILE* file);
