#pragma once

namespace worldtest {

// How far past the pick's hit point a sector's box centre can lie and a brush of
// this radius still change a sample of it: the radius, the one unit an edge
// brush point carries its change, a point changing the sample up to one spacing
// before it (3 units), half a sector from its box centre to its edge (384), and
// one unit for the rounding of the hit point. The near sectors must reach this far
// past the raycast size for the largest brush.
inline float brushReachPastPick(float radius)
{
    return radius + 1.0f + 3.0f + 384.0f + 1.0f;
}

} // namespace worldtest
