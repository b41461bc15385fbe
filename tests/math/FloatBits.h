/*
 * Helpers that compare a float, or each component of a Vector2 or Vector3, by its raw bit pattern,
 * so that a one-step rounding difference or a zero of the other sign fails.
 */
#pragma once

#include "math/Vector2.h"
#include "math/Vector3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// Bit-for-bit float comparison: EXPECT_FLOAT_EQ would hide a one-step rounding
// difference, and the library promises exact rounding orders.
inline uint32_t floatBits(float value)
{
    uint32_t bits;
    // memcpy reads the float's representation without the aliasing problems of a pointer cast.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline void expectSameBits(float actual, float expected)
{
    // Both values are printed as well, so a failure shows readable numbers beside the differing
    // bits.
    EXPECT_EQ(floatBits(actual), floatBits(expected)) << actual << " vs " << expected;
}

inline void expectSameBits(const Nimbrel::Math::Vector3& actual, const Nimbrel::Math::Vector3& expected)
{
    expectSameBits(actual.x, expected.x);
    expectSameBits(actual.y, expected.y);
    expectSameBits(actual.z, expected.z);
}

inline void expectSameBits(const Nimbrel::Math::Vector2& actual, const Nimbrel::Math::Vector2& expected)
{
    expectSameBits(actual.x, expected.x);
    expectSameBits(actual.y, expected.y);
}
