// The scroll kind: the layer's picture moves along a path of points, on
// straight segments or on a smooth curve, once or looping.
#include "graphics/CDIBImage.h"
#include "graphics/CSpline.h"
#include "graphics/CVector.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrAction.h"
#include "scenario/CDIBSnrActionMath.h"
#include "core/Trace.h"

// Restarts the path from its first point. The point count is taken as given here; ScrollPointCount
// bounds it at each use.
bool CDIBSnrAction::SetupScroll(const SnrActionParam* param)
{
    TRACE("CDIBSnrAction::SetupScroll");
    mParam = *param;
    mKind.nScrollTime = 0;
    mKind.quad = DIBVERTEX{};
    return true;
}

void CDIBSnrAction::ReleaseScroll() { TRACE("CDIBSnrAction::ReleaseScroll"); }

// Elapsed time is enough for a save: DrawScroll rebuilds the quad from it and from the parameters
// before each drawing.
void CDIBSnrAction::SaveScroll(ByteWriter& out) const
{
    TRACE("CDIBSnrAction::SaveScroll");
    out.I32(mKind.nScrollTime);
}

void CDIBSnrAction::LoadScroll(ByteReader& in)
{
    TRACE("CDIBSnrAction::LoadScroll");
    mKind.nScrollTime = in.I32();
}

void CDIBSnrAction::MoveScroll(int32_t f)
{
    TRACE("CDIBSnrAction::MoveScroll");
    BeginMove();
    const int32_t duration = mParam.scroll.nTime;
    // A duration of 0 or less is a path already travelled: the picture rests
    // on the last point, looping or not.
    if (duration <= 0) return;
    // A finished one-shot path leaves before mbUpdated is set, so a resting picture is not marked
    // as changed.
    if (!mParam.scroll.bLoop && mKind.nScrollTime >= duration) return;
    mKind.nScrollTime = SatAdd(mKind.nScrollTime, f);
    if (mKind.nScrollTime >= duration) {
        if (mParam.scroll.bLoop)
            mKind.nScrollTime -= duration;
        else
            mKind.nScrollTime = duration;
    }
    mbUpdated = 1;
}

// Clamps to 1..kSnrScrollPoints, so that index n - 1 exists and n points fit the fixed arrays of
// ScrollPosition.
int32_t CDIBSnrAction::ScrollPointCount() const
{
    const int32_t n = mParam.scroll.nCount;
    return n < 1 ? 1 : (n > kSnrScrollPoints ? kSnrScrollPoints : n);
}

void CDIBSnrAction::ScrollPosition(int32_t& X, int32_t& Y, int32_t& Z) const
{
    TRACE("CDIBSnrAction::ScrollPosition");
    const SnrActionParam_Scroll& s = mParam.scroll;
    const int32_t n = ScrollPointCount();
    const float t = s.nTime > 0 ? float(mKind.nScrollTime) / float(s.nTime) : 1.0f;
    // The last point is the default answer; the early return of the curve and a segment search
    // without a hit both leave it standing.
    X = s.nX[n - 1], Y = s.nY[n - 1], Z = s.nZ[n - 1];
    if (n == 1) {
        X = s.nX[0], Y = s.nY[0], Z = s.nZ[0];
        return;
    }
    if (s.bCurve) {
        if (t >= 1.0f) return;
        CSpline spline;
        for (int32_t i = 0; i < n; ++i) spline.Add(float(s.nX[i]), float(s.nY[i]), float(s.nZ[i]));
        spline.Setup();
        X = TruncF(spline.GetValue(0, t));
        Y = TruncF(spline.GetValue(1, t));
        Z = TruncF(spline.GetValue(2, t));
        return;
    }
    CVector v[kSnrScrollPoints];
    for (int32_t i = 0; i < n; ++i) v[i] = CVector(float(s.nX[i]), float(s.nY[i]), float(s.nZ[i]), 0.0f);
    float length[kSnrScrollPoints] = {};
    float L = 0.0f;
    // Time is spread over the whole length, so speed is even across segments. Points (0,0),
    // (30,0), (30,70) give lengths 30 and 70; at t = 0.5, d is 50, the second segment is hit with
    // 50 - (100 - 30) = 20 left, and the result is (30,20).
    for (int32_t i = 0; i + 1 < n; ++i) {
        length[i] = (v[i + 1] - v[i]).Length();
        L = L + length[i];
    }
    float d = L * t;
    float running = 0.0f;
    for (int32_t j = 0; j + 1 < n; ++j) {
        running = running + length[j];
        // Strictly greater: a repeated point adds length 0 and cannot be the hit, so Normalize3 is
        // not given a zero vector.
        if (running > d) {
            d = d - (running - length[j]);
            CVector dir = v[j + 1] - v[j];
            dir.Normalize3();
            const CVector step = dir * d;
            X = TruncF(v[j].x + step.x);
            Y = TruncF(v[j].y + step.y);
            Z = TruncF(v[j].z + step.z);
            return;
        }
    }
    // d reached L (t = 1, or every point the same): the last point.
}

void CDIBSnrAction::DrawScroll(const SnrDrawParam* param)
{
    TRACE("CDIBSnrAction::DrawScroll");
    int32_t X = 0, Y = 0, Z = 0;
    ScrollPosition(X, Y, Z);
    // Only MakeQuad sees the path position; DrawQuad still gets the caller's own record.
    SnrDrawParam placed = *param;
    placed.nX = X;
    placed.nY = Y;
    placed.nZ = Z;
    MakeQuad(&placed, &mKind.quad);
    DrawQuad(param, &mKind.quad);
}
