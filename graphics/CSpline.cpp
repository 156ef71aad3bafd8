/*
 * Turns each channel's points into one cubic per gap and evaluates it. Add stores the values as a;
 * Setup derives b, c and d from them, so it has to run after the last Add and before GetValue.
 */
#include "graphics/CSpline.h"

#include <cmath>

#include "core/Trace.h"

CSpline::CSpline()
{
    for (auto& channel : mCoef)
        for (auto& c : channel) c = {0.0f, 0.0f, 0.0f, 0.0f};
}

bool CSpline::Add(float first, float second, float third)
{
    if (mnCount >= kSplineMaxPoints) return false;
    mCoef[0][mnCount].a = first;
    mCoef[1][mnCount].a = second;
    mCoef[2][mnCount].a = third;
    ++mnCount;
    return true;
}

bool CSpline::Setup()
{
    TRACE("CSpline::Setup");
    if (mnCount < 2) return false;
    const int n = mnCount - 1;
    float q[kSplineMaxPoints];
    for (auto& channel : mCoef) {
        Coef* p = channel;
        p[0].c = 0.0f;
        p[n].c = 0.0f;
        // Inner c values solve c[i-1] + 4c[i] + c[i+1] = this right side, with both ends held at
        // 0.
        for (int i = 1; i < n; ++i) p[i].c = 3.0f * (p[i - 1].a - 2.0f * p[i].a + p[i + 1].a);
        q[0] = 0.0f;
        for (int i = 1; i < n; ++i) {
            // q stays between 0.25 and 0.27, so the divisor never nears 0.
            q[i] = 1.0f / (4.0f - q[i - 1]);
            p[i].c = (p[i].c - p[i - 1].c) * q[i];
        }
        for (int i = n - 1; i >= 1; --i) p[i].c = p[i].c - q[i] * p[i + 1].c;
        p[n].b = 0.0f;
        p[n].d = 0.0f;
        for (int i = 0; i < n; ++i) {
            p[i].d = (p[i + 1].c - p[i].c) * 0.33333334f;
            // Makes the segment end on the next point: values 0, 1, 0 give c[1] = -1.5, d[0] =
            // -0.5, b[0] = 1.5, and 1.5 - 0.5 = 1.
            p[i].b = (p[i + 1].a - p[i].a) - p[i].c - p[i].d;
        }
    }
    return true;
}

float CSpline::GetValue(int channel, float t) const
{
    if (channel < 0 || channel >= kSplineChannels || mnCount <= 0) return 0.0f;
    const Coef* p = mCoef[channel];
    if (t >= 1.0f) return p[mnCount - 1].a;
    if (mnCount < 2) return p[0].a;
    float x = t * float(mnCount - 1);
    // floor of a NaN or a huge value is guarded before the conversion.
    float fl = std::floor(x);
    int i;
    // Negative t also lands here and extends the first segment backwards.
    if (!(fl >= 0.0f)) i = 0;
    else if (fl > float(mnCount - 2)) i = mnCount - 2;
    else i = int(fl);
    float f = x - float(i);
    return p[i].a + f * (p[i].b + f * (p[i].c + f * p[i].d));
}
