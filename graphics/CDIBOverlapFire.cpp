// Fire, the transition that burns FROM away to white: a fire image's flames
// rise over FROM while the layer is tinted along the fire palette from black
// through red and yellow to white and turns opaque; in the last tenth TO fades
// in over the white. The fire simulation runs in the per-frame work.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "graphics/CDIBFire.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "core/Trace.h"

namespace {

constexpr float kThreshold = 0.9f;  // TO starts to fade in here

struct FireState : overlap::EffectImageState {
    std::unique_ptr<CDIBFire> pFire;  // null when it could not be made
    int32_t nPalette = 0;             // palette index last used, 0-767
    float fThreshold = kThreshold;
};

}  // namespace

void overlap::StartFire(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    TRACE("CDIBOverlap::InitFire");
    FireState* s = BeginEffectImage<FireState>(ov, from, to, OV_FIRE, record.time.nTime);
    if (!s) return;
    std::unique_ptr<CDIBFire> fire(new (std::nothrow) CDIBFire());
    if (!fire || !fire->Initialize()) {
        // Without its fire the transition shows FROM, then TO at the end.
        OverlapErrorMemory("mpFire");
        return;
    }
    fire->SetMove(true, true);
    s->pFire = std::move(fire);
}

void overlap::MoveFire(CDIBOverlap& ov, int32_t ms)
{
    TRACE("CDIBOverlap::MoveFire");
    FireState* s = StateOf<FireState>(ov);
    if (!s) return;
    const float t = OverlapProgress(ov);
    // TO over the white from the threshold on.
    SetToQuad(ov, *s, t >= s->fThreshold, TruncAlpha((t - s->fThreshold) / (1.0f - s->fThreshold) * 255.0f));
    if (!s->pFire) return;
    CDIBFire& fire = *s->pFire;
    const float e = std::min(t / s->fThreshold, 1.0f);
    s->nPalette = std::clamp(int32_t(e * 767.0f), 0, fire::kPaletteSize - 1);
    const uint32_t p = fire.mpPalette[s->nPalette];
    const int32_t red = int32_t(p >> 16 & 0xFF), green = int32_t(p >> 8 & 0xFF);
    // The tint's blue is the entry's green, not its blue, as the effect has
    // always looked: through the palette's yellow third the layer turns pale
    // pink rather than yellow.
    fire.SetDrawParam(0, 0, s->w, s->h, OverlapWhite(TruncAlpha(e * 127.0f + 128.0f)), red, green, green);
    fire.mnHeatBase = int32_t(e * 10000.0f + 5000.0f);
    fire.Move(ms);
}

void overlap::DrawFire(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawFire");
    FireState* s = StateOf<FireState>(ov);
    if (!s) return;
    const float t = OverlapProgress(ov);
    if (t >= 1.0f) {
        OverlapCopyWhole(ov.mpTo, target);
        return;
    }
    if (t < s->fThreshold) {
        // FROM under the flames; from the threshold on the layer covers it.
        OverlapCopyWhole(ov.mpFrom, target);
        if (s->pFire) s->pFire->Draw(target);
        return;
    }
    if (s->pFire) s->pFire->Draw(target);
    BlendTo(ov, *s, target);
}
