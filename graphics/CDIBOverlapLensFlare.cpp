// LensFlare, a cross-fade of FROM to TO over the whole duration with a light
// show inside a window of it: a full-screen flash picture rises and falls, and
// a chain of eleven flare shapes swings down from a top corner, spreading,
// growing and fading out at the end of the window. No per-frame work; each Draw
// computes the picture from the elapsed time.
//
// The flare sprite's element 0 is the flash picture, read from the sprite's
// top rows starting at element 0's column; elements 1 to 11 are the flare
// shapes, drawn additively.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CVector.h"
#include "core/GameConst.h"
#include "core/Trace.h"

namespace {

constexpr int kShapes = 11;  // flare shapes, elements 1 to 11
constexpr float kPi = 3.14159265358979f;
// How far along the chain each shape sits before the chain spreads.
constexpr float kDistance[kShapes] = {0, 14, 25, 77, 125, 196, 231, 240, 246, 291, 297};

struct LensFlareState : OverlapState {
    CDIBSprite* pFlare = nullptr;  // cache reference held; null: the plain cross-fade
    int32_t nStart = 0;            // flare window, ms of the elapsed time
    int32_t nEnd = 0;
    int32_t nSide = 0;             // 1: from the right
};

// A sprite the Draw can read without looking outside it: the flash picture's
// 800 x 600 pixels from element 0's column of the top rows, and the shapes'
// elements in the table.
bool UsableFlare(const CDIBSprite& s)
{
    const SprtInfo* flash = s.GetSprtInfo(0);
    if (!s.GetBits() || s.GetSprtCount() < 1 + kShapes || !flash) return false;
    return flash->x >= 0 && int64_t(flash->x) + game::kClientWidth <= s.GetWidth() &&
           s.GetHeight() >= game::kClientHeight;
}

// The flare's progress through its window, 0 outside it. A window of no
// length is over as soon as it is reached (no division by its length).
float FlareProgress(int32_t t, int32_t start, int32_t end)
{
    if (t < start || t > end) return 0.0f;
    if (end == start) return 1.0f;
    return float(int64_t(t) - start) / float(int64_t(end) - start);
}

// Whether element `index` has a pixel inside the picture (a shape outside it
// has no source to stretch).
bool ShapeShows(const CDIBSprite& s, int index)
{
    const SprtInfo* e = s.GetSprtInfo(index);
    return e && e->width > 0 && e->height > 0 && e->x < s.GetWidth() && e->y < s.GetHeight() &&
           int32_t(e->x) + e->width > 0 && int32_t(e->y) + e->height > 0;
}

void DrawFlash(CDIBOverlap& ov, CDIBSprite& flare, CDIBImage* target, const OverlapFrame& f, uint32_t a, float q)
{
    const float w = (q - 0.3f) * 3.3333333f;
    const float level = (w < 0.5f) ? w * 510.0f : 255.0f - (w - 0.5f) * 510.0f;
    const uint32_t flash = uint32_t(std::clamp(int32_t(level), 0, 255));
    const int x0 = flare.GetSprtInfo(0)->x;
    const int inside = std::min(f.w, flare.GetWidth() - x0);
    const int rows = std::min(f.h, flare.GetHeight());
    for (int y = 0; y < f.h; ++y) {
        const uint32_t* s0 = ov.mpFrom->GetRow(y);
        const uint32_t* s1 = ov.mpTo->GetRow(y);
        uint32_t* d = target->GetRow(y);
        const int n = (y < rows) ? inside : 0;
        if (n > 0) OverlapFlashRow(s0, s1, flare.GetRow(y) + x0, d, n, a, flash);
        OverlapMixDivRow(s0 + n, s1 + n, d + n, f.w - n, a);
    }
}

void DrawChain(CDIBSprite& flare, CDIBImage* target, float q, int32_t side)
{
    const float beta = q * 0.7853982f + 0.03141593f;
    const float theta = (side == 1) ? kPi + beta : 2.0f * kPi - beta;
    CVector u(800.0f * std::cos(theta), -800.0f * std::sin(theta), 0.0f, 0.0f);
    u.Normalize3();
    uint32_t color = 0xFFFFFFFFu;  // not modulated
    if (q > 0.8f) {
        color = OverlapWhite(int32_t((1.0f - (q - 0.8f) * 5.0f) * 255.0f));
    }
    for (int i = 0; i < kShapes; ++i) {
        if (!ShapeShows(flare, i + 1)) continue;
        const SprtInfo* e = flare.GetSprtInfo(i + 1);
        const float k1 = (0.01f * float(i) + 1.5f) * q + 0.5f;
        CVector p = u * (kDistance[i] * k1 + 200.0f);
        if (side == 1) p.x += 800.0f;
        const float k2 = (0.03f * float(i) + 0.5f) * q + 1.0f;
        const int32_t hw = int32_t(float(e->width) * k2 * 0.5f);
        const int32_t hh = int32_t(float(e->height) * k2 * 0.5f);
        const int32_t px = int32_t(p.x);
        const int32_t py = int32_t(p.y);
        DIBVERTEX quad;
        flare.SetVertex(&quad, i + 1, 0, 0, color);
        quad.pos[DIBVERTEX::TL] = {DibCoord(int64_t(px) - hw), DibCoord(int64_t(py) - hh), 0};
        quad.pos[DIBVERTEX::TR] = {DibCoord(int64_t(px) + hw), DibCoord(int64_t(py) - hh), 0};
        quad.pos[DIBVERTEX::BR] = {DibCoord(int64_t(px) + hw), DibCoord(int64_t(py) + hh), 0};
        quad.pos[DIBVERTEX::BL] = {DibCoord(int64_t(px) - hw), DibCoord(int64_t(py) + hh), 0};
        flare.StretchBltAddBlend(target, &quad);
    }
}

}  // namespace

void CDIBOverlap::InitLensFlare(CDIBImage* from, CDIBImage* to, int32_t time, const char* flare, int32_t start,
                                int32_t end, int32_t side)
{
    TRACE("CDIBOverlap::InitLensFlare");
    Begin(from, to, OV_LENSFLARE, time);
    LensFlareState* s = MakeState<LensFlareState>(*this);
    if (!s) return;
    s->nStart = start;
    s->nEnd = end;
    s->nSide = side;
    s->pFlare = OverlapReadSprite(flare, true);
    // A sprite the reads would pass the end of plays as the plain cross-fade.
    if (s->pFlare && !UsableFlare(*s->pFlare)) {
        TRACE("CDIBOverlap::InitLensFlare unusable flare sprite");
        OverlapFreeSprite(s->pFlare);
    }
}

void overlap::StartLensFlare(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    const OVPARAM_LENSFLARE& r = record.lens;
    ov.InitLensFlare(from, to, r.nTime, r.szFlare, r.nStart, r.nEnd, r.nSide);
}

void overlap::DrawLensFlare(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawLensFlare");
    const LensFlareState* s = StateOf<LensFlareState>(ov);
    const OverlapFrame f = OverlapCommon(ov.mpFrom, ov.mpTo, target);
    if (f.w <= 0 || f.h <= 0) return;
    const uint32_t a = uint32_t(std::clamp(OverlapRatio(ov, 255), 0, 255));
    CDIBSprite* flare = s ? s->pFlare : nullptr;
    const float q = flare ? FlareProgress(ov.mnTime, s->nStart, s->nEnd) : 0.0f;
    if (flare && q > 0.3f && q < 0.6f) {
        DrawFlash(ov, *flare, target, f, a, q);
    } else {
        for (int y = 0; y < f.h; ++y) OverlapMixDivRow(ov.mpFrom->GetRow(y), ov.mpTo->GetRow(y), target->GetRow(y), f.w, a);
    }
    if (flare && q > 0.0f) DrawChain(*flare, target, q, s->nSide);
}

void overlap::ReleaseLensFlare(CDIBOverlap& ov)
{
    TRACE("CDIBOverlap::ReleaseLensFlare");
    if (LensFlareState* s = StateOf<LensFlareState>(ov)) OverlapFreeSprite(s->pFlare);
}
