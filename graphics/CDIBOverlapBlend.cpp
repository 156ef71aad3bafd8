// Blt and Fade, the transitions without a state of their own: TO at once and
// held for the duration, and the cross-fade of FROM to TO. Neither has
// per-frame work; each Draw computes the picture from the elapsed time.
#include <algorithm>
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "core/Trace.h"

// ---- Blt: TO at once, held for the duration ----

void CDIBOverlap::InitBlt(CDIBImage* from, CDIBImage* to, int32_t time)
{
    TRACE("CDIBOverlap::InitBlt");
    Begin(from, to, OV_BLT, time);
}

void overlap::StartBlt(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    ov.InitBlt(from, to, record.time.nTime);
}

void overlap::DrawBlt(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawBlt");
    OverlapCopyWhole(ov.mpTo, target);
}

// ---- Fade: cross-fade FROM to TO ----

void CDIBOverlap::InitFade(CDIBImage* from, CDIBImage* to, int32_t time)
{
    TRACE("CDIBOverlap::InitFade");
    Begin(from, to, OV_FADE, time);
}

void overlap::StartFade(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    ov.InitFade(from, to, record.time.nTime);
}

void overlap::DrawFade(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawFade");
    int32_t a = OverlapRatio(ov, 255);
    if (a >= 255) {
        DrawBlt(ov, target);
        return;
    }
    a = std::max(a, 0);
    const OverlapFrame f = OverlapCommon(ov.mpFrom, ov.mpTo, target);
    const uint32_t alphaOr = OverlapPacked() ? 0 : 0xFF000000u;
    for (int y = 0; y < f.h; ++y)
        OverlapMixShiftRow(ov.mpFrom->GetRow(y), ov.mpTo->GetRow(y), target->GetRow(y), f.w, uint32_t(a), alphaOr);
}
