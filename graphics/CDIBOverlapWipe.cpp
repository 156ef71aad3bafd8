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

// The shape picture's (0, 0, W, H) rectangle stretched into a W x H blue plane
// at (dx, dy, dw, dh), clipped, the rest 0. Enlarging repeats source pixels;
// shrinking ANDs together the pixels that fall on one target pixel, as a
// device context's default stretch mode does.
struct Span {
    int first;
    int last;  // exclusive
};

std::vector<Span> StretchSpans(int src, int dst, int offset, int limit, int& firstOut, int& countOut)
{
    // Target pixels offset .. offset + dst - 1, clipped to 0 .. limit - 1.
    int begin = std::max(0, offset);
    int end = std::min(limit, offset + dst);
    firstOut = begin;
    countOut = std::max(0, end - begin);
    std::vector<Span> spans(static_cast<size_t>(countOut));
    for (int d = begin; d < end; ++d) {
        int i = d - offset;
        Span s;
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

void StretchShape(CDIBImage* shape, int W, int H, int dx, int dy, int dw, int dh, std::vector<uint8_t>& plane)
{
    plane.assign(static_cast<size_t>(W) * H, 0);
    if (!shape || !shape->GetBits() || dw <= 0 || dh <= 0 || W <= 0 || H <= 0) return;
    int x0, nx, y0, ny;
    std::vector<Span> cols = StretchSpans(W, dw, dx, W, x0, nx);
    std::vector<Span> rows = StretchSpans(H, dh, dy, H, y0, ny);
    if (nx == 0 || ny == 0) return;

    std::vector<uint8_t> src(static_cast<size_t>(W)), acc(static_cast<size_t>(W));
    for (int k = 0; k < ny; ++k) {
        const Span& r = rows[static_cast<size_t>(k)];
        OverlapBlueRow(shape, r.first, W, acc.data());
        for (int y = r.first + 1; y < r.last; ++y) {
            OverlapBlueRow(shape, y, W, src.data());
            for (int x = 0; x < W; ++x) acc[static_cast<size_t>(x)] &= src[static_cast<size_t>(x)];
        }
        uint8_t* out = plane.data() + static_cast<size_t>(y0 + k) * W + x0;
        for (int i = 0; i < nx; ++i) {
            const Span& c = cols[static_cast<size_t>(i)];
            uint8_t v = acc[static_cast<size_t>(c.first)];
            for (int x = c.first + 1; x < c.last; ++x) v &= acc[static_cast<size_t>(x)];
            out[i] = v;
        }
    }
}

void WipeSelect(CDIBImage* from, CDIBImage* to, CDIBImage* target, CDIBImage* shape, int w, int h, bool inside)
{
    const OverlapFrame f = OverlapCommon(from, to, target);
    if (f.w <= 0 || f.h <= 0) return;
    const int W = target->GetWidth();
    const int H = target->GetHeight();
    std::vector<uint8_t> plane;
    StretchShape(shape, W, H, W / 2 - w / 2, H / 2 - h / 2, w, h, plane);
    // inside: non-zero shows TO (growing); else non-zero shows FROM (shrinking).
    CDIBImage* in = inside ? to : from;
    CDIBImage* out = inside ? from : to;
    for (int y = 0; y < f.h; ++y)
        OverlapPickRow(out->GetRow(y), in->GetRow(y), plane.data() + static_cast<size_t>(y) * W, target->GetRow(y),
                       f.w, 1);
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
