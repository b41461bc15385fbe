#pragma once

#include <utility>
#include <vector>

// The common texture table: one (name bytes, GL texture id) pair per texture
// entry of the common bank file, in ascending entry-name order. Filled once at
// start-up; its name buffers and textures live until the process ends.
class Textures {
public:
    static std::vector<std::pair<unsigned char*, unsigned int>> maps;
};

// Start-up step: loads every ".2db" entry of "<Options::path>/commonworld.bnk"
// into Textures::maps. A missing file leaves the table empty, silently. Needs a
// current GL context.
void loadCommonTextures();
