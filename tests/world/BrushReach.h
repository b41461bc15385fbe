#pragma once

#include "world/Sector.h"

namespace worldtest {

// How far past the pick's hit point a sector's box centre can lie and a brush of
// this radius still change a sample of it: the radius, the one unit an edge
// brush point carries its change, a point changing the sample up to one spacing
// before it, half a sector from its box centre to its edge, and one unit for the
// rounding of the hit point. The near sectors must reach this far past the
// raycast size for the largest brush.
inline float brushReachPastPick(float radius)
{
    return radius + 1.0f + Sector::sampleSpacing + Sector::sectorSize / 2 + 1.0f;
}

} // namespace worldtest
