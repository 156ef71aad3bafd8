// Transitions that work pixel by pixel on whole images: Blt, Fade, Alpha (rule
// image) and Wipe (shape image). None has per-frame work; each Draw computes the
// picture from the elapsed time and the duration.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "core/GameConst.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace {

// (f * (255 - a) + t * a) >> 8 on all four channels, two channels per lane pair.
// Each lane's sum stays below 2^16, so the lanes never carry into each other.
inline uint32_t MixShift(uint32_t f, uint32_t t, uint32_t a)
{
    const uint32_t ia = 255 - a;
    uint32_t lo = (((f & 0x00FF00FFu) * ia + (t & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
    uint32_t hi = ((((f >> 8) & 0x00FF00FFu) * ia + ((t >> 8) & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
    return lo | (hi << 8);
}

// (t * c + f * (255 - c)) / 255 on B, G, R; alpha 255. The division is exact:
// for 0 <= v <= 255 * 255, v / 255 == (v + 1 + (v >> 8)) >> 8, done on two
// 16-bit lanes at once (no lane passes 65280, so none carries into the next).
inline uint32_t Div255Lanes(uint32_t v)
{
    return ((v + 0x00010001u + ((v >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

inline uint32_t MixDiv(uint32_t f, uint32_t t, uint32_t c)
{
    const uint32_t ic = 255 - c;
    uint32_t lo = Div255Lanes((t & 0x00FF00FFu) * c + (f & 0x00FF00FFu) * ic);
    uint32_t g = Div255Lanes(((t >> 8) & 0xFFu) * c + ((f >> 8) & 0xFFu) * ic);
    return 0xFF000000u | lo | (g << 8);
}

struct Frame {
    int w = 0;
    int h = 0;
};

// The area FROM, TO and the target share (they are the same size in every use;
// a smaller one only limits the area drawn).
Frame Common(CDIBImage* a, CDIBImage* b, CDIBImage* c)
{
    Frame f;
    if (!a || !b || !c || !a->GetBits() || !b->GetBits() || !c->GetBits()) return f;
    f.w = std::min({a->GetWidth(), b->GetWidth(), c->GetWidth()});
    f.h = std::min({a->GetHeight(), b->GetHeight(), c->GetHeight()});
    if (f.w < 0 || f.h < 0) f = Frame();
    return f;
}

// Blue level of a rule or shape pixel; outside a smaller picture the level is 0.
inline uint8_t BlueAt(CDIBImage* img, int x, int y)
{
    if (x >= img->GetWidth() || y >= img->GetHeight()) return 0;
    return static_cast<uint8_t>(img->GetBits()[static_cast<size_t>(y) * img->GetWidth() + x] & 0xFF);
}

// A blue row of a rule picture as wide as the frame (zeros past its edge).
void BlueRow(CDIBImage* img, int y, int w, uint8_t* out)
{
    if (!img || !img->GetBits() || y >= img->GetHeight()) {
        std::fill(out, out + w, 0);
        return;
    }
    const uint32_t* row = img->GetBits() + static_cast<size_t>(y) * img->GetWidth();
    int n = std::min(w, img->GetWidth());
    for (int x = 0; x < n; ++x) out[x] = static_cast<uint8_t>(row[x] & 0xFF);
    std::fill(out + n, out + w, 0);
}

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
        BlueRow(shape, r.first, W, acc.data());
        for (int y = r.first + 1; y < r.last; ++y) {
            BlueRow(shape, y, W, src.data());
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

}  // namespace

// ---- Blt: TO at once, held for the duration ----

void CDIBOverlap::InitBlt(CDIBImage* from, CDIBImage* to, int32_t time)
{
    TRACE("CDIBOverlap::InitBlt");
    if (mnEffect) Release();
    StartCommon(from, to, OV_BLT, time);
}

void CDIBOverlap::DrawBlt(CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawBlt");
    if (mpTo) mpTo->Copy(target, 0, 0, 0, 0, mpTo->GetWidth(), mpTo->GetHeight());
}

// ---- Fade: cross-fade FROM to TO ----

void CDIBOverlap::InitFade(CDIBImage* from, CDIBImage* to, int32_t time)
{
    TRACE("CDIBOverlap::InitFade");
    if (mnEffect) Release();
    StartCommon(from, to, OV_FADE, time);
}

void CDIBOverlap::DrawFade(CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawFade");
    int32_t a = Ratio(255);
    if (a >= 255) {
        DrawBlt(target);
        return;
    }
    a = std::max(a, 0);
    Frame f = Common(mpFrom, mpTo, target);
    const bool packed = Packed();
    for (int y = 0; y < f.h; ++y) {
        const uint32_t* s0 = mpFrom->GetBits() + static_cast<size_t>(y) * mpFrom->GetWidth();
        const uint32_t* s1 = mpTo->GetBits() + static_cast<size_t>(y) * mpTo->GetWidth();
        uint32_t* d = target->GetBits() + static_cast<size_t>(y) * target->GetWidth();
        if (packed)
            for (int x = 0; x < f.w; ++x) d[x] = MixShift(s0[x], s1[x], uint32_t(a));
        else
            for (int x = 0; x < f.w; ++x) d[x] = MixShift(s0[x], s1[x], uint32_t(a)) | 0xFF000000u;
    }
}

// ---- Alpha: a change steered by a rule image ----

void CDIBOverlap::InitAlpha(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, const char* rule, int32_t soft)
{
    TRACE("CDIBOverlap::InitAlpha");
    if (mnEffect) Release();
    StartCommon(from, to, OV_ALPHA, time);
    SetupAlpha(type, ReadEffectImage(rule ? rule : "", true), soft);
}

void CDIBOverlap::InitAlphaImage(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, CDIBImage* rule,
                                 int32_t soft)
{
    TRACE("CDIBOverlap::InitAlphaImage");
    if (mnEffect) Release();
    StartCommon(from, to, OV_ALPHA, time);
    SetupAlpha(type, rule, soft);
}

void CDIBOverlap::SetupAlpha(int32_t type, CDIBImage* rule, int32_t soft)
{
    TRACE("CDIBOverlap::SetupAlpha");
    CDIBImage* from = mpFrom;
    CDIBImage* to = mpTo;
    mState.nType = type;
    mState.nSoft = std::clamp(soft, 0, 255);
    mState.pRule = (rule && rule->GetBits()) ? rule : nullptr;
    if (!mState.pRule || type != 0) return;

    // The halfway picture, computed once so each Draw is a plain two-image fade.
    Frame f = Common(from, to, mState.pRule);
    CDIBImage* mix = new (std::nothrow) CDIBImage();
    if (!mix || !mix->Create(game::kClientWidth, game::kClientHeight)) {
        delete mix;
        GetServices().ErrorMemory("CDIBOverlap", "mpMixImage");
        return;
    }
    mix->FillFull(0xFF000000u);
    f.w = std::min(f.w, mix->GetWidth());
    f.h = std::min(f.h, mix->GetHeight());
    std::vector<uint8_t> level(static_cast<size_t>(std::max(f.w, 0)));
    for (int y = 0; y < f.h; ++y) {
        const uint32_t* s0 = from->GetBits() + static_cast<size_t>(y) * from->GetWidth();
        const uint32_t* s1 = to->GetBits() + static_cast<size_t>(y) * to->GetWidth();
        uint32_t* d = mix->GetBits() + static_cast<size_t>(y) * mix->GetWidth();
        BlueRow(mState.pRule, y, f.w, level.data());
        for (int x = 0; x < f.w; ++x) d[x] = MixDiv(s0[x], s1[x], level[static_cast<size_t>(x)]);
    }
    mState.pMix = mix;
}

void CDIBOverlap::DrawAlpha(CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawAlpha");
    switch (mState.nType) {
    case 0: DrawAlpha00(target); break;
    case 1: DrawAlpha01(target); break;
    case 2: DrawAlpha02(target); break;
    default: break;
    }
}

void CDIBOverlap::DrawAlpha00(CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawAlpha00");
    if (!mState.pMix) return;
    if (mnMaxTime <= 0 || mnTime >= mnMaxTime) {
        DrawBlt(target);
        return;
    }
    int32_t c = Ratio(510);
    CDIBImage* first = mpFrom;
    CDIBImage* second = mState.pMix;
    if (c > 254) {
        c -= 255;
        first = mState.pMix;
        second = mpTo;
    }
    c = std::clamp(c, 0, 255);
    Frame f = Common(first, second, target);
    const bool packed = Packed();
    for (int y = 0; y < f.h; ++y) {
        const uint32_t* s0 = first->GetBits() + static_cast<size_t>(y) * first->GetWidth();
        const uint32_t* s1 = second->GetBits() + static_cast<size_t>(y) * second->GetWidth();
        uint32_t* d = target->GetBits() + static_cast<size_t>(y) * target->GetWidth();
        if (packed)
            for (int x = 0; x < f.w; ++x) d[x] = MixShift(s0[x], s1[x], uint32_t(c));
        else
            for (int x = 0; x < f.w; ++x) d[x] = MixShift(s0[x], s1[x], uint32_t(c)) | 0xFF000000u;
    }
}

void CDIBOverlap::DrawAlpha01(CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawAlpha01");
    if (!mState.pRule) return;
    const int32_t a = Ratio(255);
    Frame f = Common(mpFrom, mpTo, target);
    std::vector<uint8_t> level(static_cast<size_t>(f.w));
    for (int y = 0; y < f.h; ++y) {
        const uint32_t* s0 = mpFrom->GetBits() + static_cast<size_t>(y) * mpFrom->GetWidth();
        const uint32_t* s1 = mpTo->GetBits() + static_cast<size_t>(y) * mpTo->GetWidth();
        uint32_t* d = target->GetBits() + static_cast<size_t>(y) * target->GetWidth();
        BlueRow(mState.pRule, y, f.w, level.data());
        for (int x = 0; x < f.w; ++x) d[x] = (int32_t(level[static_cast<size_t>(x)]) >= 255 - a) ? s1[x] : s0[x];
    }
}

void CDIBOverlap::DrawAlpha02(CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawAlpha02");
    if (!mState.pRule) return;
    const int32_t s = mState.nSoft;
    const int32_t b = Ratio(s + 255);
    // The weight of TO for each rule level; -1 keeps FROM's pixel as it is.
    int32_t weight[256];
    for (int level = 0; level < 256; ++level) {
        int32_t v = level + b - 255;
        int32_t c;
        if (s > 0)
            c = v * 255 / s;
        else
            c = (v >= 0) ? 255 : 0;  // no soft edge: the hard edge of variant 1
        weight[level] = (c <= 0) ? -1 : std::min(c, 255);
    }
    Frame f = Common(mpFrom, mpTo, target);
    std::vector<uint8_t> level(static_cast<size_t>(f.w));
    for (int y = 0; y < f.h; ++y) {
        const uint32_t* s0 = mpFrom->GetBits() + static_cast<size_t>(y) * mpFrom->GetWidth();
        const uint32_t* s1 = mpTo->GetBits() + static_cast<size_t>(y) * mpTo->GetWidth();
        uint32_t* d = target->GetBits() + static_cast<size_t>(y) * target->GetWidth();
        BlueRow(mState.pRule, y, f.w, level.data());
        for (int x = 0; x < f.w; ++x) {
            int32_t c = weight[level[static_cast<size_t>(x)]];
            d[x] = (c < 0) ? s0[x] : MixDiv(s0[x], s1[x], uint32_t(c));
        }
    }
}

void CDIBOverlap::ReleaseAlpha()
{
    TRACE("CDIBOverlap::ReleaseAlpha");
    FreeEffectImage();
    mState.pRule = nullptr;
    delete mState.pMix;
    mState.pMix = nullptr;
}

// ---- Wipe: TO through a growing shape, or FROM inside a shrinking one ----

void CDIBOverlap::InitWipe(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, const char* shape)
{
    TRACE("CDIBOverlap::InitWipe");
    if (mnEffect) Release();
    StartCommon(from, to, OV_WIPE, time);
    // A shape that cannot be read is reported like a rule; nothing is drawn then.
    CDIBImage* image = ReadEffectImage(shape ? shape : "", true);
    mState.nType = type;
    mState.pRule = (image && image->GetBits()) ? image : nullptr;
}

void CDIBOverlap::InitWipeImage(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, CDIBImage* shape)
{
    TRACE("CDIBOverlap::InitWipeImage");
    if (mnEffect) Release();
    StartCommon(from, to, OV_WIPE, time);
    mState.nType = type;
    mState.pRule = (shape && shape->GetBits()) ? shape : nullptr;
}

void CDIBOverlap::DrawWipe(CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawWipe");
    switch (mState.nType) {
    case 0: DrawWipe00(target); break;
    case 1: DrawWipe01(target); break;
    default: break;
    }
}

namespace {

void WipeSelect(CDIBImage* from, CDIBImage* to, CDIBImage* target, CDIBImage* shape, int w, int h, bool inside)
{
    Frame f = Common(from, to, target);
    if (f.w <= 0 || f.h <= 0) return;
    const int W = target->GetWidth();
    const int H = target->GetHeight();
    std::vector<uint8_t> plane;
    StretchShape(shape, W, H, W / 2 - w / 2, H / 2 - h / 2, w, h, plane);
    // inside: non-zero shows TO (growing); else non-zero shows FROM (shrinking).
    CDIBImage* in = inside ? to : from;
    CDIBImage* out = inside ? from : to;
    for (int y = 0; y < f.h; ++y) {
        const uint32_t* si = in->GetBits() + static_cast<size_t>(y) * in->GetWidth();
        const uint32_t* so = out->GetBits() + static_cast<size_t>(y) * out->GetWidth();
        const uint8_t* p = plane.data() + static_cast<size_t>(y) * W;
        uint32_t* d = target->GetBits() + static_cast<size_t>(y) * W;
        for (int x = 0; x < f.w; ++x) d[x] = p[x] ? si[x] : so[x];
    }
}

}  // namespace

void CDIBOverlap::DrawWipe00(CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawWipe00");
    if (!mState.pRule) return;
    const int W = target->GetWidth();
    const int H = target->GetHeight();
    int w = Ratio(W + W / 2);
    int h = Ratio(H + H / 2);
    WipeSelect(mpFrom, mpTo, target, mState.pRule, w, h, true);
}

void CDIBOverlap::DrawWipe01(CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawWipe01");
    if (!mState.pRule) return;
    const int W = target->GetWidth();
    const int H = target->GetHeight();
    int w = Remaining(W + W / 2);
    int h = Remaining(H + H / 2);
    WipeSelect(mpFrom, mpTo, target, mState.pRule, w, h, false);
}

void CDIBOverlap::ReleaseWipe()
{
    TRACE("CDIBOverlap::ReleaseWipe");
    FreeEffectImage();
    mState.pRule = nullptr;
}
