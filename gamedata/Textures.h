#pragma once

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
void loadCommonTextures();
