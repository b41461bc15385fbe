#pragma once

#include <cmath>

namespace Nimbrel {
namespace Math {

// Constants, the tolerant float comparison and power-of-two rounding.
class Math {
public:
    // The angle constants are the decimal values below rounded to float, each one
    // step under the float nearest the true angle; stored data may depend on that.
    static constexpr float HALF_PI = 1.5707963f;
    static constexpr float QUARTER_PI = 0.7853981f;
    static constexpr float TWO_PI = 6.283185f;
    static constexpr float EPSILON = 0.000001f;

    // True when a is within EPSILON of b relative to b, or absolutely when b is zero.
    // The test is not symmetric: b is the reference value. Infinite or NaN arguments
    // never compare close.
    static bool closeEnough(float a, float b)
    {
        float divisor = (b == 0.0f) ? 1.0f : b;
        return std::fabs((a - b) / divisor) < EPSILON;
    }

    // The smallest power of two not below n, for 1 <= n <= 2^30; 0 for 0.
    // A negative n gives its lowest set bit (2 for -6, INT_MIN for INT_MIN).
    // Above 2^30 no int power of two is large enough: the result is 0, so a caller
    // can tell the failure from every valid answer but the one for 0.
    static int nextPower2(int n);
};

// Single-precision wrappers over the standard library; angles in radians.
float ASinf(float value);
float AASinf(float value);
float ACosf(float value);
float AACosf(float value);
float ASqrtf(float value);
float ACeilf(float value);
float AFloorf(float value);

} // namespace Math
} // namespace Nimbrel
