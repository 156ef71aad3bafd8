#pragma once
// Arithmetic shared by the layer animation kinds: single-precision constants,
// truncation toward zero that stays defined for NaN and out-of-range values,
// and saturating clock sums.
#include <cmath>
#include <cstdint>

constexpr float kTwoPi = 6.2831855f;

// Float to integer toward zero; NaN gives 0, values beyond 32 bits saturate.
inline int32_t TruncF(float v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline int32_t SatAdd(int32_t a, int32_t b)
{
    const int64_t s = int64_t(a) + b;
    return s > INT32_MAX ? INT32_MAX : (s < INT32_MIN ? INT32_MIN : int32_t(s));
}
