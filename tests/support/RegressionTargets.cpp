#include "tests/support/RegressionTargets.h"

#include <map>

#include "tests/support/BankWriter.h"

namespace testsupport {

namespace {

// The entry offsets come first in the inputs of the scene entry targets.
constexpr size_t sceneOffsetsLength = 16;
// Halving off, terrain textures and the height map preloaded when the sector is made.
constexpr unsigned char sectorSettings = 1 << 1 | 1 << 3;
// The sector whose entries the regression files hold (tools/write_regression_files).
SectorGridIndex const regressionSector { 0, 0, 0, 0 };

// A bank file laid out for a target that takes its entry offsets from the input's
// first bytes: those offsets, then the bank.
std::string behindOffsets(std::string const& bank, std::vector<std::string> const& entries)
{
    std::map<std::string, unsigned long> index = indexOfBank(bank);
    std::vector<uint32_t> offsets;
    for (std::string const& entry : entries)
        offsets.push_back(uint32_t(sceneOffsetsLength + index[entry]));
    return offsetPrefix(offsets, sceneOffsetsLength) + bank;
}

// The sector bank file with its entries named for the sector the sector target
// reads: the names are as long, so only the name table changes.
std::string asFuzzSector(std::string bank)
{
    std::string const from = sectorEntryName(regressionSector, "");
    std::string const to = sectorEntryName(fuzzSector, "");
    for (size_t at = bank.find(from); at != std::string::npos; at = bank.find(from, at + to.size()))
        bank.replace(at, from.size(), to);
    return bank;
}

std::string instanceInput(std::string const& file)
{
    return behindOffsets(file, { "scene.2dm", "scene.3dg", "scene.3dd" });
}

std::string geometryInput(std::string const& file)
{
    return behindOffsets(file, { "scene.3dg" });
}

std::string commonTexturesInput(std::string const& file)
{
    return withSettingsByte(file, 0);
}

std::string sectorInput(std::string const& file)
{
    return withSettingsByte(asFuzzSector(file), sectorSettings);
}

// "textures-" and "common-textures-" both name shapes of the common texture fill.
RegressionTarget const targets[] = {
    { "instances-", "instance_entry", instanceInput },
    { "geometry-", "geometry_entry", geometryInput },
    { "textures-", "common_textures", commonTexturesInput },
    { "common-textures-", "common_textures", commonTexturesInput },
    { "sector-", "sector_file", sectorInput },
};

} // namespace

RegressionTarget const* regressionTargetOf(std::string const& fileName)
{
    for (RegressionTarget const& row : targets)
        if (fileName.rfind(row.prefix, 0) == 0)
            return &row;
    return nullptr;
}

std::string offsetPrefix(std::vector<uint32_t> const& offsets, size_t length)
{
    std::string prefix;
    for (uint32_t offset : offsets)
        appendU32(prefix, offset);
    prefix.resize(length, '\0');
    return prefix;
}

std::string withSettingsByte(std::string bank, unsigned char bits)
{
    bank[0] = char(bits);
    return bank;
}

} // namespace testsupport
