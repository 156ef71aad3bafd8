// The rotation kind: the layer's picture turns about its own centre.
#include <cmath>

#include "graphics/CDIBImage.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrAction.h"
#include "scenario/CDIBSnrActionMath.h"
#include "core/Trace.h"

// Runs on two saved values, a clock within the current turn and a count of finished turns.
// Move2DRot advances them, RotAngle derives an angle from the clock, and Draw2DRot places the four
// corners by that angle. The quad is rebuilt in each Draw, so it is not saved.
bool CDIBSnrAction::Setup2DRot(const SnrActionParam* param)
{
    TRACE("CDIBSnrAction::Setup2DRot");
    mParam = *param;
    mKind.nRotTime = 0;
    mKind.nRotCount = 0;
    mKind.quad = DIBVERTEX{};
    return true;
}

void CDIBSnrAction::Release2DRot() { TRACE("CDIBSnrAction::Release2DRot"); }

void CDIBSnrAction::Save2DRot(ByteWriter& out) const
{
    TRACE("CDIBSnrAction::Save2DRot");
    out.I32(mKind.nRotTime);
    out.I32(mKind.nRotCount);
}

void CDIBSnrAction::Load2DRot(ByteReader& in)
{
    TRACE("CDIBSnrAction::Load2DRot");
    mKind.nRotTime = in.I32();
    mKind.nRotCount = in.I32();
}

void CDIBSnrAction::Move2DRot(int32_t f)
{
    TRACE("CDIBSnrAction::Move2DRot");
    BeginMove();
    const int32_t period = mParam.rot.nPeriod;
    const int32_t repeat = mParam.rot.nRepeat;
    // A repeat of 0 or less never ends the turning.
    if (repeat > 0 && mKind.nRotCount >= repeat) return;
    mKind.nRotTime = SatAdd(mKind.nRotTime, f);
    // A period of 0 or less completes a turn in every Move and never turns
    // the picture (see Draw2DRot).
    if (mKind.nRotTime >= period) {
        // The excess carries into the next turn: with period 1000, a clock of 900 and a step of
        // 300 leave 200.
        mKind.nRotTime = period > 0 ? mKind.nRotTime - period : 0;
        if (mKind.nRotCount < INT32_MAX) ++mKind.nRotCount;
        // After the last turn the excess is dropped, so the picture rests upright.
        if (repeat > 0 && mKind.nRotCount >= repeat) mKind.nRotTime = 0;
    }
    mbUpdated = 1;
}

float CDIBSnrAction::RotAngle() const
{
    const int32_t period = mParam.rot.nPeriod;
    if (period <= 0) return 0.0f;
    const float q = float(mKind.nRotTime) / float(period);
    // Any direction but 1 turns as direction 0.
    if (mParam.rot.nDirection == 1) return (1.0f - q) * kTwoPi;
    return q * kTwoPi;
}

void CDIBSnrAction::Draw2DRot(const SnrDrawParam* param)
{
    TRACE("CDIBSnrAction::Draw2DRot");
    DIBVERTEX& q = mKind.quad;
    MakeQuad(param, &q);  // source corners, colour, and the unturned corners
    const float angle = RotAngle();
    if (angle != 0.0f) {
        const float W = float(param->nWidth), H = float(param->nHeight);
        const float cx = 0.5f * W, cy = 0.5f * H;
        const float cornerX[4] = {0.0f, W, W, 0.0f};
        const float cornerY[4] = {0.0f, 0.0f, H, H};
        const float hx = -0.5f * W, hy = -0.5f * H;
        const float hx2 = hx * hx, hy2 = hy * hy;
        const float sum = hx2 + hy2;
        const float r = std::sqrt(sum);
        const int16_t z = DibCoord(param->nZ);
        for (int i = 0; i < 4; ++i) {
            // Target y grows downwards, so y is negated here and again for py; angles thus run
            // counter-clockwise on screen. For an 80 x 60 picture r is 50, and a quarter turn
            // takes the top-left corner to about (10, 70).
            float start = std::atan2(cy - cornerY[i], cornerX[i] - cx);
            if (start < 0.0f) start = start + kTwoPi;
            float a = angle + start;
            if (a > kTwoPi) a = a - kTwoPi;
            const float px = cx + r * std::cos(a);
            const float py = cy - r * std::sin(a);
            q.pos[i] = {DibCoord(int64_t(param->nX) + TruncF(px)), DibCoord(int64_t(param->nY) + TruncF(py)), z};
        }
    }
    DrawQuad(param, &q);
}
