// Water, the transition that lets raindrops ripple a copy of FROM while TO
// fades in over it from 40 % of the duration on. The drops (one random draw a
// Move, three when a drop falls) and the wave steps are the per-frame work.
#include <cstdint>
#include <memory>
#include <new>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "graphics/CDIBWater.h"
#include "core/Random.h"
#include "core/Trace.h"

namespace {

constexpr float kFadeFrom = 0.4f;  // TO starts to fade in here

struct WaterState : overlap::EffectImageState {
    std::unique_ptr<CDIBWater> pWater;  // null when it could not be made
};

}  // namespace

void overlap::StartWater(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    TRACE("CDIBOverlap::InitWater");
    WaterState* s = BeginEffectImage<WaterState>(ov, from, to, OV_WATER, record.time.nTime);
    if (!s || s->w <= 0 || s->h <= 0) return;
    std::unique_ptr<CDIBWater> water(new (std::nothrow) CDIBWater());
    if (!water || !water->Initialize(s->w, s->h)) {
        // Without its water the transition fades TO in over what the target holds.
        OverlapErrorMemory("mpWater");
        return;
    }
    water->SetMove(true, true);
    from->Copy(water.get(), 0, 0, 0, 0, s->w, s->h);
    s->pWater = std::move(water);
}

void overlap::MoveWater(CDIBOverlap& ov, int32_t ms)
{
    TRACE("CDIBOverlap::MoveWater");
    WaterState* s = StateOf<WaterState>(ov);
    if (!s || s->w <= 0 || s->h <= 0) return;
    CDIBWater* water = s->pWater.get();
    // A drop falls every other Move on average: y is drawn before x.
    if (keva::Random() % 100 < 50) {
        const int32_t y = keva::Random() % s->h;
        const int32_t x = keva::Random() % s->w;
        if (water) water->Drop(x, y, 1, 1, 500);
    }
    if (water) {
        water->SetDrawParam(0, 0, s->w, s->h, 0xFFFFFFFFu);
        water->Move(ms);
    }
    // TO over the water from 40 % on; before that the quad is cleared.
    const float t = OverlapProgress(ov);
    SetToQuad(ov, *s, t >= kFadeFrom, TruncAlpha((t - kFadeFrom) * 1.6666666f * 255.0f));
}

void overlap::DrawWater(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawWater");
    WaterState* s = StateOf<WaterState>(ov);
    if (!s) return;
    if (OverlapProgress(ov) >= 1.0f) {
        OverlapCopyWhole(ov.mpTo, target);
        return;
    }
    // The target is not cleared: what no quad covers keeps the last frame.
    if (s->pWater) s->pWater->Draw(target);
    BlendTo(ov, *s, target);
}
