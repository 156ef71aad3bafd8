// Blur, the motion-blur transition: every Move moves or scales FROM by its mode
// and blends it, fading, into a trail kept in two accumulation pictures that
// take turns (the older one is half covered by the newer before FROM goes on
// it); every Draw shows the newest trail with TO fading in over it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "core/GameConst.h"
#include "core/Trace.h"

namespace {

constexpr int kW = game::kClientWidth;
constexpr int kH = game::kClientHeight;
// FROM's scaled trail is sampled bilinearly: nearest sampling makes the
// zooming copies shimmer along their edges. The other blends are one to one.
constexpr bool kSmooth = true;

struct BlurState : OverlapState {
    int32_t nMode = 0;
    std::unique_ptr<CDIBImage> pImage[2];  // the trail pictures
    int32_t nIndex = 0;                    // the one to show
    DIBVERTEX toQuad = {};                 // TO as the last Move placed it
    bool bToQuad = false;                  // false until the first Move: TO is not drawn
};

struct Place {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// Where FROM goes at the current clock, by mode.
Place PlaceFrom(const CDIBOverlap& ov, int32_t mode, int32_t fw, int32_t fh)
{
    const float f = std::min(float(ov.mnMaxTime) * 0.001f, 1.0f);
    const int32_t gw = OverlapRatio(ov, int32_t(f * float(fw)));
    const int32_t gh = OverlapRatio(ov, int32_t(f * float(fh)));
    const int32_t sx = OverlapRatio(ov, fw);
    const int32_t sy = OverlapRatio(ov, fh);
    Place p;
    if (mode >= 2 && mode <= 5) {  // sliding: left, right, up, down
        p.w = fw;
        p.h = fh;
        if (mode == 2) p.x = -sx;
        if (mode == 3) p.x = sx;
        if (mode == 4) p.y = -sy;
        if (mode == 5) p.y = sy;
        return p;
    }
    if (mode == 0) {  // shrinking
        p.w = std::max(fw - gw, 0);
        p.h = std::max(fh - gh, 0);
    } else {  // growing, and growing while moving
        p.w = fw + gw;
        p.h = fh + gh;
    }
    p.x = (kW - p.w) / 2;
    p.y = (kH - p.h) / 2;
    switch (mode) {
    case 0:
    case 1: break;
    case 10: p.x -= sx; break;
    case 11: p.x += sx; break;
    case 12: p.y -= sy; break;
    default: p.y += sy; break;  // any other mode: growing while moving down
    }
    return p;
}

}  // namespace

void CDIBOverlap::InitBlur(CDIBImage* from, CDIBImage* to, int32_t time, int32_t mode)
{
    TRACE("CDIBOverlap::InitBlur");
    Begin(from, to, OV_BLUR, time);
    BlurState* s = MakeState<BlurState>(*this);
    if (!s) return;
    s->nMode = mode;
    if (from) from->FillAlpha(255);
    if (to) to->FillAlpha(255);
    for (auto& image : s->pImage) {
        image.reset(new (std::nothrow) CDIBImage());
        if (!image || !image->Create(kW, kH)) {
            OverlapErrorMemory("mpBlurImage");
            s->pImage[0].reset();
            s->pImage[1].reset();
            return;
        }
        image->FillFull(0xFF000000u);
        if (from) from->Copy(image.get(), 0, 0, 0, 0, from->GetWidth(), from->GetHeight());
    }
}

void overlap::StartBlur(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    ov.InitBlur(from, to, record.mode.nTime, record.mode.nMode);
}

void overlap::MoveBlur(CDIBOverlap& ov, int32_t)
{
    TRACE("CDIBOverlap::MoveBlur");
    BlurState* s = StateOf<BlurState>(ov);
    if (!s || !s->pImage[0] || !s->pImage[1]) return;
    CDIBImage* newer = s->pImage[s->nIndex].get();
    CDIBImage* older = s->pImage[1 - s->nIndex].get();
    DIBVERTEX quad;
    newer->SetStretchVertex(&quad, 0, 0, kW, kH, OverlapWhite(128));
    newer->StretchBltBlend(older, &quad, kSmooth);
    older->FillAlpha(255);

    CDIBImage* from = ov.mpFrom;
    if (from && from->GetBits()) {
        const Place p = PlaceFrom(ov, s->nMode, from->GetWidth(), from->GetHeight());
        // FROM shrunk to nothing has no pixel to place.
        if (p.w > 0 && p.h > 0) {
            from->SetStretchVertex(&quad, p.x, p.y, p.w, p.h, OverlapWhite(128 - OverlapRatio(ov, 128)));
            from->StretchBltBlend(older, &quad, kSmooth);
        }
    }
    older->FillAlpha(255);

    if (ov.mpTo) {
        ov.mpTo->SetStretchVertex(&s->toQuad, 0, 0, kW, kH, OverlapWhite(OverlapRatio(ov, 255)));
        s->bToQuad = true;
    }
    s->nIndex = 1 - s->nIndex;
}

void overlap::DrawBlur(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawBlur");
    const BlurState* s = StateOf<BlurState>(ov);
    if (!s || !s->pImage[s->nIndex]) return;
    s->pImage[s->nIndex]->Copy(target, 0, 0, 0, 0, kW, kH);
    if (s->bToQuad && ov.mpTo) ov.mpTo->StretchBltBlend(target, &s->toQuad, kSmooth);
}
