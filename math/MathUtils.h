#pragma once

namespace Nimbrel {
namespace Math {

// 1 for a positive value, -1 for a negative one, 0 for either zero and for NaN.
template <typename T>
int sgn(T value)
{
    return (T(0) < value) - (value < T(0));
}

} // namespace Math
} // namespace Nimbrel
