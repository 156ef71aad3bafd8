// Alpha, the transition steered by a rule picture whose blue level says when
// each pixel changes: variant 0 cross-fades through a halfway picture made once
// at the start, 1 switches at a hard edge, 2 across a soft edge. No per-frame
// work; each Draw computes the picture from the elapsed time.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "graphics/CDIBSprite.h"
#include "core/GameConst.h"
#include "core/Trace.h"

namespace {

struct AlphaState : OverlapState {
    int32_t nType = 0;                  // variant
    int32_t nSoft = 0;                  // width of the soft edge, 0-255
    CDIBSprite* pSprite = nullptr;      // cache reference held (named rule)
    CDIBImage* pRule = nullptr;         // the rule picture in use
    std::unique_ptr<CDIBImage> pMix;    // variant 0: the halfway picture
};

void SetupAlpha(CDIBOverlap& ov, int32_t type, CDIBImage* rule, int32_t soft)
{
    TRACE("CDIBOverlap::SetupAlpha");
    AlphaState* s = StateOf<AlphaState>(ov);
    if (!s) return;
    CDIBImage* from = ov.mpFrom;
    CDIBImage* to = ov.mpTo;
    s->nType = type;
    s->nSoft = std::clamp(soft, 0, 255);
    s->pRule = (rule && rule->GetBits()) ? rule : nullptr;
    if (!s->pRule || type != 0) return;

    // The halfway picture, computed once so each Draw is a plain two-image fade.
    OverlapFrame f = OverlapCommon(from, to, s->pRule);
    std::unique_ptr<CDIBImage> mix(new (std::nothrow) CDIBImage());
    if (!mix || !mix->Create(game::kClientWidth, game::kClientHeight)) {
        OverlapErrorMemory("mpMixImage");
        return;
    }
    mix->FillFull(0xFF000000u);
    f.w = std::min(f.w, mix->GetWidth());
    f.h = std::min(f.h, mix->GetHeight());
    int32_t level[256];  // TO's weight is the rule level itself
    for (int i = 0; i < 256; ++i) level[i] = i;
    for (int y = 0; y < f.h; ++y)
        OverlapWeightRuleRow(from->GetRow(y), to->GetRow(y), s->pRule->GetRow(y), mix->GetRow(y), f.w, level);
    s->pMix = std::move(mix);
}

void DrawAlpha00(CDIBOverlap& ov, const AlphaState& s, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawAlpha00");
    if (!s.pMix) return;
    if (ov.mnMaxTime <= 0 || ov.mnTime >= ov.mnMaxTime) {
        overlap::DrawBlt(ov, target);
        return;
    }
    int32_t c = OverlapRatio(ov, 510);
    CDIBImage* first = ov.mpFrom;
    CDIBImage* second = s.pMix.get();
    if (c > 254) {
        c -= 255;
        first = s.pMix.get();
        second = ov.mpTo;
    }
    c = std::clamp(c, 0, 255);
    const OverlapFrame f = OverlapCommon(first, second, target);
    const uint32_t alphaOr = OverlapPacked() ? 0 : 0xFF000000u;
    for (int y = 0; y < f.h; ++y)
        OverlapMixShiftRow(first->GetRow(y), second->GetRow(y), target->GetRow(y), f.w, uint32_t(c), alphaOr);
}

// Runs row(FROM row, TO row, rule row, target row, width) over the frame;
// outside a rule picture smaller than the frame the level is 0.
template <class Row>
void EachRuleRow(CDIBOverlap& ov, CDIBImage* rule, CDIBImage* target, Row row)
{
    const OverlapFrame f = OverlapCommon(ov.mpFrom, ov.mpTo, target);
    if (f.w <= 0 || f.h <= 0) return;
    const int inside = std::min(f.w, rule->GetWidth());
    std::vector<uint32_t> zero;
    if (inside < f.w || rule->GetHeight() < f.h) zero.assign(static_cast<size_t>(f.w), 0);
    for (int y = 0; y < f.h; ++y) {
        const uint32_t* s0 = ov.mpFrom->GetRow(y);
        const uint32_t* s1 = ov.mpTo->GetRow(y);
        uint32_t* d = target->GetRow(y);
        if (y >= rule->GetHeight()) {
            row(s0, s1, zero.data(), d, f.w);
            continue;
        }
        row(s0, s1, rule->GetRow(y), d, inside);
        if (inside < f.w) row(s0 + inside, s1 + inside, zero.data(), d + inside, f.w - inside);
    }
}

void DrawAlpha01(CDIBOverlap& ov, const AlphaState& s, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawAlpha01");
    if (!s.pRule) return;
    const int32_t edge = 255 - OverlapRatio(ov, 255);
    EachRuleRow(ov, s.pRule, target, [edge](const uint32_t* f, const uint32_t* t, const uint32_t* rule, uint32_t* d,
                                            int n) { OverlapPickRuleRow(f, t, rule, d, n, edge); });
}

void DrawAlpha02(CDIBOverlap& ov, const AlphaState& s, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawAlpha02");
    if (!s.pRule) return;
    const int32_t soft = s.nSoft;
    const int32_t b = OverlapRatio(ov, soft + 255);
    // The weight of TO for each rule level; -1 keeps FROM's pixel as it is.
    int32_t weight[256];
    for (int level = 0; level < 256; ++level) {
        int32_t v = level + b - 255;
        int32_t c;
        if (soft > 0)
            c = v * 255 / soft;
        else
            c = (v >= 0) ? 255 : 0;  // no soft edge: the hard edge of variant 1
        weight[level] = (c <= 0) ? -1 : std::min(c, 255);
    }
    EachRuleRow(ov, s.pRule, target, [&weight](const uint32_t* f, const uint32_t* t, const uint32_t* rule,
                                               uint32_t* d, int n) { OverlapWeightRuleRow(f, t, rule, d, n, weight); });
}

}  // namespace

void CDIBOverlap::InitAlpha(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, const char* rule, int32_t soft)
{
    TRACE("CDIBOverlap::InitAlpha");
    Begin(from, to, OV_ALPHA, time);
    AlphaState* s = MakeState<AlphaState>(*this);
    if (!s) return;
    s->pSprite = OverlapReadSprite(rule, true);
    SetupAlpha(*this, type, s->pSprite, soft);
}

void CDIBOverlap::InitAlphaImage(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, CDIBImage* rule,
                                 int32_t soft)
{
    TRACE("CDIBOverlap::InitAlphaImage");
    Begin(from, to, OV_ALPHA, time);
    if (MakeState<AlphaState>(*this)) SetupAlpha(*this, type, rule, soft);
}

void overlap::StartAlpha(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    const OVPARAM_ALPHA& r = record.alpha;
    ov.InitAlpha(from, to, r.nTime, r.nType, r.szRule, r.nSoft);
}

void overlap::DrawAlpha(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawAlpha");
    const AlphaState* s = StateOf<AlphaState>(ov);
    if (!s) return;
    switch (s->nType) {
    case 0: DrawAlpha00(ov, *s, target); break;
    case 1: DrawAlpha01(ov, *s, target); break;
    case 2: DrawAlpha02(ov, *s, target); break;
    default: break;
    }
}

void overlap::ReleaseAlpha(CDIBOverlap& ov)
{
    TRACE("CDIBOverlap::ReleaseAlpha");
    if (AlphaState* s = StateOf<AlphaState>(ov)) {
        s->pRule = nullptr;
        OverlapFreeSprite(s->pSprite);
    }
}
