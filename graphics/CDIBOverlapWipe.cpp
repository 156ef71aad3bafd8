// Wipe, the transition through a shape picture whose non-zero blue lies inside
// the shape: variant 0 shows TO through a shape growing from the centre to one
// and a half times the screen, variant 1 keeps FROM inside one shrinking to
// nothing. No per-frame work; each Draw stretches the shape into a scratch
// plane and chooses every pixel by it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "graphics/CDIBSprite.h"
#include "core/Trace.h"

namespace {

struct WipeState : OverlapState {
    int32_t nType = 0;              // variant
    CDIBSprite* pSprite = nullptr;  // cache reference held (named shape)
    CDIBImage* pShape = nullptr;    // the shape picture in use
};

// The shape picture's (0, 0, W, H) rectangle is stretched to (dx, dy, dw, dh)
// of the W x H target, clipped; outside it the level is 0. Enlarging repeats
// source pixels; shrinking ANDs together the pixels that fall on one target
// pixel, as a device context's default stretch mode does. Each target pixel
// then shows `in` where the stretched level is non-zero, else `out`.
//
// The source pixels of target pixels offset .. offset + dst - 1, clipped to
// 0 .. limit - 1, whose first is returned in firstOut and whose count in
// countOut.
std::vector<OverlapSpan> StretchSpans(int src, int dst, int offset, int limit, int& firstOut, int& countOut)
{
    int begin = std::max(0, offset);
    int end = std::min(limit, offset + dst);
    firstOut = begin;
    countOut = std::max(0, end - begin);
    std::vector<OverlapSpan> spans(static_cast<size_t>(countOut));
    for (int d = begin; d < end; ++d) {
        int i = d - offset;
        OverlapSpan s;
        if (dst >= src) {
            s.first = int(int64_t(i) * src / dst);
            s.last = s.first + 1;
        } else {
            // Source pixels j with floor(j * dst / src) == i.
            s.first = int((int64_t(i) * src + dst - 1) / dst);
            s.last = int((int64_t(i + 1) * src + dst - 1) / dst);
            if (s.last <= s.first) s.last = s.first + 1;
        }
        spans[static_cast<size_t>(d - begin)] = s;
    }
    return spans;
}

void WipeSelect(CDIBImage* from, CDIBImage* to, CDIBImage* target, CDIBImage* shape, int w, int h, bool inside)
{
    const OverlapFrame f = OverlapCommon(from, to, target);
    if (f.w <= 0 || f.h <= 0) return;
    const int W = target->GetWidth();
    const int H = target->GetHeight();
    // inside: non-zero shows TO (growing); else non-zero shows FROM (shrinking).
    CDIBImage* in = inside ? to : from;
    CDIBImage* out = inside ? from : to;

    int x0 = 0, nx = 0, y0 = 0, ny = 0;
    std::vector<OverlapSpan> cols, rows;
    if (shape && shape->GetBits() && w > 0 && h > 0) {
        cols = StretchSpans(W, w, W / 2 - w / 2, W, x0, nx);
        rows = StretchSpans(H, h, H / 2 - h / 2, H, y0, ny);
    }
    if (nx == 0) ny = 0;
    std::vector<uint8_t> level(static_cast<size_t>(W));
    for (int y = 0; y < f.h; ++y) {
        const uint32_t* so = out->GetRow(y);
        uint32_t* d = target->GetRow(y);
        const int k = y - y0;
        if (k < 0 || k >= ny) {
            std::copy(so, so + f.w, d);
            continue;
        }
        const OverlapSpan& r = rows[static_cast<size_t>(k)];
        OverlapBlueRow(shape, r.first, W, level.data());
        for (int sy = r.first + 1; sy < r.last; ++sy) OverlapAndBlueRow(shape, sy, W, level.data());
        OverlapShapePickRow(so, in->GetRow(y), level.data(), cols.data(), x0, nx, d, f.w);
    }
}

void DrawWipe00(CDIBOverlap& ov, const WipeState& s, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawWipe00");
    if (!s.pShape) return;
    const int W = target->GetWidth();
    const int H = target->GetHeight();
    int w = OverlapRatio(ov, W + W / 2);
    int h = OverlapRatio(ov, H + H / 2);
    WipeSelect(ov.mpFrom, ov.mpTo, target, s.pShape, w, h, true);
}

void DrawWipe01(CDIBOverlap& ov, const WipeState& s, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawWipe01");
    if (!s.pShape) return;
    const int W = target->GetWidth();
    const int H = target->GetHeight();
    int w = OverlapRemaining(ov, W + W / 2);
    int h = OverlapRemaining(ov, H + H / 2);
    WipeSelect(ov.mpFrom, ov.mpTo, target, s.pShape, w, h, false);
}

}  // namespace

void CDIBOverlap::InitWipe(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, const char* shape)
{
    TRACE("CDIBOverlap::InitWipe");
    Begin(from, to, OV_WIPE, time);
    WipeState* s = MakeState<WipeState>(*this);
    if (!s) return;
    // A shape that cannot be read is reported like a rule; nothing is drawn then.
    s->pSprite = OverlapReadSprite(shape, true);
    s->nType = type;
    s->pShape = (s->pSprite && s->pSprite->GetBits()) ? s->pSprite : nullptr;
}

void CDIBOverlap::InitWipeImage(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, CDIBImage* shape)
{
    TRACE("CDIBOverlap::InitWipeImage");
    Begin(from, to, OV_WIPE, time);
    WipeState* s = MakeState<WipeState>(*this);
    if (!s) return;
    s->nType = type;
    s->pShape = (shape && shape->GetBits()) ? shape : nullptr;
}

void overlap::StartWipe(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    const OVPARAM_WIPE& r = record.wipe;
    ov.InitWipe(from, to, r.nTime, r.nType, r.szShape);
}

void overlap::DrawWipe(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawWipe");
    const WipeState* s = StateOf<WipeState>(ov);
    if (!s) return;
    switch (s->nType) {
    case 0: DrawWipe00(ov, *s, target); break;
    case 1: DrawWipe01(ov, *s, target); break;
    default: break;
    }
}

void overlap::ReleaseWipe(CDIBOverlap& ov)
{
    TRACE("CDIBOverlap::ReleaseWipe");
    if (WipeState* s = StateOf<WipeState>(ov)) {
        s->pShape = nullptr;
        OverlapFreeSprite(s->pSprite);
    }
}
