#pragma once
// Conversions that saturate instead of overflowing: effect and quad geometry
// comes from script values of any size and from single-precision maths that
// may give NaN or values past any integer range.
#include <algorithm>
#include <cstdint>

// v held at the 32-bit range.
inline int32_t Sat32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// trunc(v) as a 32-bit integer, saturated at the ends of the range; NaN gives 0.
inline int32_t TruncSat32(float v)
{
    if (v != v) return 0;
    if (v <= -2147483648.0f) return INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(v);
}
