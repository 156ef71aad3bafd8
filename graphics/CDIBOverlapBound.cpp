// Bound, the transition in which TO travels (modes 0 and 10) or stretches (1 and
// 11) out along a vector and back, a given number of times; from mode 10 on the
// bounce dies down to half. No per-frame work; each Draw places TO from the
// progress.
//
// Only TO is drawn: what it leaves uncovered keeps what the target held, so a
// moving TO smears its earlier positions over the picture until it comes back
// to rest.
#include <cmath>
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "core/GameConst.h"
#include "core/Trace.h"

namespace {

struct BoundState : OverlapState {
    int32_t nMode = 0;
    int32_t nCount = 0;  // bounces
    int32_t nVecX = 0;
    int32_t nVecY = 0;
};

struct Offset {
    float x = 0.0f;
    float y = 0.0f;
};

// How far along the vector TO is at progress t: out and back `count` times.
// A zero vector has no direction to travel in: TO stays at rest.
Offset Travel(const BoundState& s, float t)
{
    Offset p;
    const float vx = float(s.nVecX), vy = float(s.nVecY);
    const float len = std::sqrt(vx * vx + vy * vy);
    if (len > 0.0f) {
        const float d = float(s.nCount) * len * 2.0f * t;
        // The count of legs run stays a float: the same whole number wherever
        // it fits an integer, and still defined for counts beyond that.
        const float n = std::trunc(d / len);
        float part = d - n * len;
        if (std::fmod(n, 2.0f) != 0.0f) part = len - part;
        p.x = vx / len * part;
        p.y = vy / len * part;
    }
    if (s.nMode >= 10) {
        const float damp = 1.0f - 0.5f * t;
        p.x *= damp;
        p.y *= damp;
    }
    return p;
}

}  // namespace

void overlap::StartBound(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    TRACE("CDIBOverlap::InitBound");
    const OVPARAM_BOUND& r = record.bound;
    ov.Begin(from, to, OV_BOUND, r.nTime);
    BoundState* s = MakeState<BoundState>(ov);
    if (!s) return;
    s->nMode = r.nMode;
    s->nCount = r.nCount;
    s->nVecX = r.nVecX;
    s->nVecY = r.nVecY;
}

void overlap::DrawBound(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawBound");
    const BoundState* s = StateOf<BoundState>(ov);
    CDIBImage* to = ov.mpTo;
    if (!s || !to) return;
    const bool move = s->nMode == 0 || s->nMode == 10;
    const bool stretch = s->nMode == 1 || s->nMode == 11;
    if (!move && !stretch) return;
    const Offset p = Travel(*s, OverlapProgress(ov));
    const int64_t px = TruncSat32(p.x), py = TruncSat32(p.y);
    const int32_t w = game::kClientWidth, h = game::kClientHeight;
    DIBVERTEX q;
    if (move) {
        to->SetVertex(&q, int32_t(px), int32_t(py), 0, 0, w, h, 0xFFFFFFFFu);
    } else {
        // Grown by p about the centre.
        const int64_t hx = TruncSat32(p.x * -0.5f), hy = TruncSat32(p.y * -0.5f);
        const int16_t left = DibCoord(hx), top = DibCoord(hy);
        const int16_t right = DibCoord(px + hx + w), bottom = DibCoord(py + hy + h);
        q.pos[0] = {left, top, 0};
        q.pos[1] = {right, top, 0};
        q.pos[2] = {right, bottom, 0};
        q.pos[3] = {left, bottom, 0};
        q.src[0] = {0, 0};
        q.src[1] = {int16_t(w - 1), 0};
        q.src[2] = {int16_t(w - 1), int16_t(h - 1)};
        q.src[3] = {0, int16_t(h - 1)};
        q.color = 0xFFFFFFFFu;
    }
    // Nearest sampling: at rest the stretch shows TO's own pixels.
    to->StretchBltCopy(target, &q, false);
}
