#pragma once

#include <string>

// Every setting of Options as it was when the snapshot was taken, put back when
// the snapshot goes: a test fixture holding one may change any setting.
namespace testsupport {

class OptionsSnapshot {
public:
    OptionsSnapshot();
    ~OptionsSnapshot();
    OptionsSnapshot(OptionsSnapshot const&) = delete;
    OptionsSnapshot& operator=(OptionsSnapshot const&) = delete;

private:
    int preLoadTerrainTexture;
    int reduceTerrainTextureByHalf;
    int preLoadHeightmap;
    std::string path;
    int raycastSize;
};

} // namespace testsupport
