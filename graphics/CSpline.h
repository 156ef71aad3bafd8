#pragma once
// Natural cubic splines over up to 100 equally spaced points in three channels.
#include <cstdint>

constexpr int kSplineMaxPoints = 100;
constexpr int kSplineChannels = 3;

class CSpline {
public:
    struct Coef {
        float a, b, c, d;
    };

    CSpline();
    virtual ~CSpline() = default;

    // Appends one point; a point beyond the hundredth is refused (false).
    bool Add(float first, float second, float third);
    // Computes the coefficients; with fewer than 2 points it does nothing (false).
    bool Setup();
    // Value at t from 0 to 1 over the whole curve.
    float GetValue(int channel, float t) const;

    int32_t GetCount() const { return mnCount; }
    const Coef& GetCoef(int channel, int point) const { return mCoef[channel][point]; }

private:
    int32_t mnCount = 0;
    Coef mCoef[kSplineChannels][kSplineMaxPoints];
};
