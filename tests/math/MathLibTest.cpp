/*
 * Tests the scalar helpers of the math library: the exact bits of its named constants,
 * closeEnough, nextPower2, the single-precision function wrappers and sgn. Each table runs under
 * SCOPED_TRACE. The tables include infinities, NaN, negative zero, denormals and integer limits to
 * fix the behaviour at the edges.
 */
#include "math/MathLib.h"
#include "math/MathUtils.h"
#include "tests/math/FloatBits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using Nimbrel::Math::Math;

namespace {

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

TEST(MathConstants, HaveTheirExactBitPatterns)
{
    struct Case {
        const char* name;
        float value;
        uint32_t bits;
    };
    const Case cases[] = {
        {"HALF_PI", Math::HALF_PI, 0x3FC90FDAu},
        {"QUARTER_PI", Math::QUARTER_PI, 0x3F490FDAu},
        {"TWO_PI", Math::TWO_PI, 0x40C90FDAu},
        {"EPSILON", Math::EPSILON, 0x358637BDu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(floatBits(c.value), c.bits);
    }
}

TEST(MathCloseEnough, IsRelativeToTheSecondArgument)
{
    struct Case {
        float a;
        float b;
        bool expected;
    };
    // When b is zero the test is absolute. Otherwise it is relative to b, so the limit near 1 lies
    // between 8 and 9 steps of 2^-23. Near 1000000 that scales to a difference of 0.5 passing and
    // 1 failing. Infinities and NaN never pass, not even infinity against itself.
    const Case cases[] = {
        {0.0000001f, 0.0f, true},   // absolute test against zero
        {0.0f, 0.0000001f, false},  // relative test: the whole of b apart
        {0.0f, 0.0f, true},
        {0.0000001f, -0.0f, true},  // negative zero is zero too
        {1.000001f, 1.0f, true},    // eight float steps
        {1.0000011f, 1.0f, false},  // nine float steps
        {-1.000001f, -1.0f, true},  // negative reference
        {-1.0000011f, -1.0f, false},
        {1000001.0f, 1000000.0f, false},
        {1000000.5f, 1000000.0f, true},
        {inf, inf, false},
        {inf, 1.0f, false},
        {1.0f, inf, false},
        {-inf, -inf, false},
        {nan, 1.0f, false},
        {1.0f, nan, false},
        {nan, 0.0f, false},
        {nan, nan, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " against " << c.b);
        EXPECT_EQ(Math::closeEnough(c.a, c.b), c.expected);
    }
}

TEST(MathCloseEnough, BoundaryCasesAreEightAndNineStepsFromOne)
{
    // The step is the spacing of floats between 1 and 2. These checks prove the literals above
    // really straddle the tolerance.
    const float step = std::ldexp(1.0f, -23);
    expectSameBits(1.000001f - 1.0f, 8 * step);
    expectSameBits(1.0000011f - 1.0f, 9 * step);
}

TEST(MathNextPower2, RoundsUpToAPowerOfTwo)
{
    struct Case {
        int n;
        int expected;
    };
    // Exact powers of two map to themselves, and 0 stays 0.
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {5, 8},
        {8, 8},
        {12, 16},
        {1000, 1024},
        {536870913, 1073741824},
        {1073741823, 1073741824},
        {1073741824, 1073741824},
        // Negative values give their lowest set bit.
        {-1, 1},
        {-6, 2},
        {INT_MIN, INT_MIN},
        // Above 2^30 no int power of two fits: the answer is 0, never a loop or
        // an overflowed shift.
        {1073741825, 0},
        {1610612736, 0},
        {INT_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Math::nextPower2(c.n), c.expected);
    }
}

TEST(MathScalarWrappers, ComputeInSinglePrecision)
{
    using namespace Nimbrel::Math;
    // HALF_PI sits one step below the float nearest pi/2, so its cosine is positive.
    expectSameBits(ASinf(Math::HALF_PI), 1.0f);
    expectSameBits(ACosf(Math::HALF_PI), 7.54979013e-8f);
    EXPECT_EQ(floatBits(AASinf(1.0f)), 0x3FC90FDBu);
    EXPECT_EQ(floatBits(AACosf(-1.0f)), 0x40490FDBu);
    expectSameBits(ASqrtf(9.0f), 3.0f);
    // The square root of a negative number yields NaN, not zero or an error value.
    EXPECT_TRUE(std::isnan(ASqrtf(-1.0f)));
    // Ceil moves toward positive infinity and floor toward negative infinity, so -1.5 gives -1 and
    // -2.
    expectSameBits(ACeilf(-1.5f), -1.0f);
    expectSameBits(AFloorf(-1.5f), -2.0f);
}

TEST(MathSgn, GivesTheSignAsAnInt)
{
    struct Case {
        float value;
        int expected;
    };
    // Both zeros and NaN give 0, and even the smallest denormal counts as positive. The sign
    // therefore depends only on strict comparisons with zero.
    const Case cases[] = {
        {-2.5f, -1}, {0.0f, 0}, {-0.0f, 0}, {3.0f, 1}, {nan, 0},
        {inf, 1},    {-inf, -1}, {std::numeric_limits<float>::denorm_min(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Nimbrel::Math::sgn(c.value), c.expected);
    }
}

} // namespace
