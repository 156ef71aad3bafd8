// Rotate, the transition in which TO grows out of the centre of the screen while
// turning once over FROM: mode 0 counter-clockwise, mode 1 clockwise. No
// per-frame work; each Draw builds TO's quad from the progress.
#include <cmath>
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "core/GameConst.h"
#include "core/Trace.h"

namespace {

struct RotateState : OverlapState {
    int32_t nMode = 0;     // 1 clockwise, 0 counter-clockwise (every other value)
    float fAngle[4] = {};  // the screen corners' angles about its centre, 0 .. 2 pi
};

}  // namespace

void overlap::StartRotate(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    TRACE("CDIBOverlap::InitRotate");
    ov.Begin(from, to, OV_ROTATE, record.mode.nTime);
    RotateState* s = MakeState<RotateState>(ov);
    if (!s) return;
    s->nMode = record.mode.nMode == 1 ? 1 : 0;
    // The corners of the screen, in quad order, seen from its centre (y up).
    const int32_t w = game::kClientWidth, h = game::kClientHeight;
    const int32_t corner[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; ++i) {
        float a = std::atan2(float(-(corner[i][1] - h / 2)), float(corner[i][0] - w / 2));
        if (a < 0.0f) a += kOverlapTwoPi;
        s->fAngle[i] = a;
    }
}

void overlap::DrawRotate(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawRotate");
    const RotateState* s = StateOf<RotateState>(ov);
    if (!s) return;
    OverlapCopyWhole(ov.mpFrom, target);
    CDIBImage* to = ov.mpTo;
    if (!to || to->IsEmpty()) return;
    // TO's size so far; a quad of no size shows nothing (FROM alone at the start).
    const int32_t c = OverlapRatio(ov, to->GetWidth());
    const int32_t e = OverlapRatio(ov, to->GetHeight());
    if (c <= 0 || e <= 0) return;
    const float t = OverlapProgress(ov);
    const float g = (s->nMode == 1 ? 1.0f - t : t) * kOverlapTwoPi;
    const int32_t ox = (target->GetWidth() - c) / 2;
    const int32_t oy = (target->GetHeight() - e) / 2;
    const int32_t corner[4][2] = {{0, 0}, {c, 0}, {c, e}, {0, e}};
    DIBVERTEX q;
    for (int i = 0; i < 4; ++i) {
        const float dx = float(corner[i][0] - c / 2);
        const float dy = float(corner[i][1] - e / 2);
        const float r = std::sqrt(dx * dx + dy * dy);
        float phi = g + s->fAngle[i];
        if (phi > kOverlapTwoPi) phi -= kOverlapTwoPi;
        const int64_t x = int64_t(TruncSat32(r * std::cos(phi))) + c / 2 + ox;
        const int64_t y = int64_t(e / 2) - TruncSat32(r * std::sin(phi)) + oy;
        q.pos[i] = {DibCoord(x), DibCoord(y), 0};
    }
    const int16_t u1 = DibCoord(int64_t(to->GetWidth()) - 1), v1 = DibCoord(int64_t(to->GetHeight()) - 1);
    q.src[0] = {0, 0};
    q.src[1] = {u1, 0};
    q.src[2] = {u1, v1};
    q.src[3] = {0, v1};
    q.color = 0xFFFFFFFFu;
    // Nearest sampling: the last frame shows TO's own pixels upright, not
    // the slightly darkened bilinear mix.
    to->StretchBltCopy(target, &q, false);
}
