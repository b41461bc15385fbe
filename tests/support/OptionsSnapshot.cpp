/*
 * Copies the five Options settings when the snapshot is made and writes each one back in the
 * destructor, so whatever a test changes lasts only as long as the snapshot does, even when the
 * test fails.
 */
#include "tests/support/OptionsSnapshot.h"

#include "gamedata/Options.h"

namespace testsupport {

OptionsSnapshot::OptionsSnapshot()
    : preLoadTerrainTexture(Options::preLoadTerrainTexture)
    , reduceTerrainTextureByHalf(Options::reduceTerrainTextureByHalf)
    , preLoadHeightmap(Options::preLoadHeightmap)
    , path(Options::path)
    , raycastSize(Options::raycastSize)
{
}

OptionsSnapshot::~OptionsSnapshot()
{
    Options::preLoadTerrainTexture = preLoadTerrainTexture;
    Options::reduceTerrainTextureByHalf = reduceTerrainTextureByHalf;
    Options::preLoadHeightmap = preLoadHeightmap;
    Options::path = path;
    Options::raycastSize = raycastSize;
}

} // namespace testsupport
