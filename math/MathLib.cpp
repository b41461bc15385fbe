#include "math/MathLib.h"

namespace Nimbrel {
namespace Math {

namespace {
constexpr int largestIntPower2 = 1 << 30;
}

int Math::nextPower2(int n)
{
    if (n > largestIntPower2)
        return 0;
    // Unsigned so that negating INT_MIN is defined.
    unsigned bits = static_cast<unsigned>(n);
    int p = static_cast<int>(bits & (0u - bits));
    // p stays at most 2^30 here, so the doubling cannot overflow.
    while (p < n)
        p <<= 1;
    return p;
}

float ASinf(float value) { return std::sin(value); }
float AASinf(float value) { return std::asin(value); }
float ACosf(float value) { return std::cos(value); }
float AACosf(float value) { return std::acos(value); }
float ASqrtf(float value) { return std::sqrt(value); }
float ACeilf(float value) { return std::ceil(value); }
float AFloorf(float value) { return std::floor(value); }

} // namespace Math
} // namespace Nimbrel
