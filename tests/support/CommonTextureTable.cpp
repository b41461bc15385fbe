/*
 * Frees the common texture table. GL textures and name buffers are first gathered into sets, so
 * one shared by several pairs is deleted only once, and then the map is emptied.
 */
#include "tests/support/CommonTextureTable.h"

#include <GL/glew.h>

#include <set>

#include "gamedata/Textures.h"

namespace testsupport {

void releaseCommonTextures()
{
    std::set<unsigned int> textures;
    std::set<unsigned char*> names;
    for (auto const& pair : Textures::maps) {
        textures.insert(pair.second);
        names.insert(pair.first);
    }
    for (unsigned int texture : textures)
        glDeleteTextures(1, &texture);
    for (unsigned char* name : names)
        delete[] name;
    Textures::maps.clear();
}

} // namespace testsupport
