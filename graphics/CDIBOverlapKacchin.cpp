// Kacchin, the clap: TO's two halves (mode 0 top and bottom, mode 1 left and
// right) slide in from outside the screen over FROM during the first 30 % of
// the time, meet, then open and close twice by up to 100 pixels, falling still
// at the end. No per-frame work; each Draw places the halves from the progress.
#include <cmath>
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "core/Trace.h"

namespace {

constexpr float kPi = 3.1415927f;

// How far the halves have come in (0 .. 1) and how far apart the shake holds
// them (pixels, never negative).
struct Clap {
    float in = 0.0f;
    float shake = 0.0f;
};

Clap ClapAt(float t)
{
    Clap c;
    float fade = 0.0f, beta = 0.0f;
    if (t < 0.3f) {
        c.in = t * 3.3333333f;
    } else {
        c.in = 1.0f;
        fade = 1.0f - (t - 0.3f) * 1.4285715f;
        beta = (1.0f - fade) * kOverlapTwoPi;
        if (beta > kPi) beta -= kPi;
    }
    c.shake = std::sin(beta) * fade * 100.0f;
    return c;
}

}  // namespace

void overlap::StartKacchin(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    TRACE("CDIBOverlap::InitKacchin");
    OverlapBeginMode(ov, from, to, OV_KACCHIN, record);
}

void overlap::DrawKacchin(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawKacchin");
    const OverlapModeState* s = StateOf<OverlapModeState>(ov);
    if (!s) return;
    OverlapCopyWhole(ov.mpFrom, target);
    CDIBImage* to = ov.mpTo;
    if (ov.mnTime >= ov.mnMaxTime) {
        OverlapCopyWhole(to, target);
        return;
    }
    if (!to || (s->nMode != 0 && s->nMode != 1)) return;
    const Clap c = ClapAt(OverlapProgress(ov));
    const int32_t w = to->GetWidth(), h = to->GetHeight();
    DIBVERTEX q;
    if (s->nMode == 0) {
        const int32_t h2 = h / 2;
        const int32_t reach = TruncSat32(float(h2) * c.in - c.shake);
        to->Copy(target, to->SetVertex(&q, 0, reach - h2, 0, 0, w, h2, 0xFFFFFFFFu));
        to->Copy(target, to->SetVertex(&q, 0, h - reach, 0, h2, w, h2, 0xFFFFFFFFu));
    } else {
        const int32_t w2 = w / 2;
        const int32_t reach = TruncSat32(float(w2) * c.in - c.shake);
        to->Copy(target, to->SetVertex(&q, reach - w2, 0, 0, 0, w2, h, 0xFFFFFFFFu));
        to->Copy(target, to->SetVertex(&q, w - reach, 0, w2, 0, w2, h, 0xFFFFFFFFu));
    }
}
