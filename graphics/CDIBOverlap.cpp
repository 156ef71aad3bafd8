// Transition player: start dispatch, clock, end and draw dispatch.
#include "graphics/CDIBOverlap.h"

#include <algorithm>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "core/Services.h"
#include "core/Trace.h"

CDIBOverlap::CDIBOverlap() = default;

CDIBOverlap::~CDIBOverlap()
{
    TRACE("CDIBOverlap::~CDIBOverlap");
    CDIBOverlap::Release();
}

void CDIBOverlap::Release()
{
    TRACE("CDIBOverlap::Release");
    switch (mnEffect) {
    case OV_BLT: ReleaseBlt(); break;
    case OV_FADE: ReleaseFade(); break;
    case OV_ALPHA: ReleaseAlpha(); break;
    case OV_WIPE: ReleaseWipe(); break;
    default: break;
    }
    // Whatever an effect left behind goes as well.
    FreeEffectImage();
    delete mState.pMix;
    mState = State();
    mnEffect = 0;
}

void CDIBOverlap::StartCommon(CDIBImage* from, CDIBImage* to, int32_t id, int32_t time)
{
    mpFrom = from;
    mpTo = to;
    mnEffect = id;
    mnMaxTime = time;
    mnTime = 0;
    mbSkip = 0;
    mbActive = 1;
}

bool CDIBOverlap::InitEffect(CDIBImage* from, CDIBImage* to, const OVPARAM* param)
{
    TRACE("CDIBOverlap::InitEffect");
    if (!param) return false;
    switch (param->nEffect) {
    case OV_BLT: InitBlt(from, to, param->time.nTime); return true;
    case OV_FADE: InitFade(from, to, param->time.nTime); return true;
    case OV_ALPHA:
        InitAlpha(from, to, param->alpha.nTime, param->alpha.nType, param->alpha.szRule, param->alpha.nSoft);
        return true;
    case OV_WIPE: InitWipe(from, to, param->wipe.nTime, param->wipe.nType, param->wipe.szShape); return true;
    default:
        // 0, unknown ids and the effects this build does not play start nothing.
        return false;
    }
}

int32_t CDIBOverlap::Ratio(int32_t scale) const
{
    if (mnMaxTime <= 0) return scale;
    return static_cast<int32_t>(int64_t(mnTime) * scale / mnMaxTime);
}

int32_t CDIBOverlap::Remaining(int32_t scale) const
{
    if (mnMaxTime <= 0) return 0;
    return static_cast<int32_t>(int64_t(mnMaxTime - int64_t(mnTime)) * scale / mnMaxTime);
}

bool CDIBOverlap::Packed() const { return IsMMXSupported(); }

CDIBImage* CDIBOverlap::ReadEffectImage(const char* name, bool reportError)
{
    TRACE("CDIBOverlap::ReadEffectImage");
    CSpriteCache* cache = GetServices().GetSpriteCache();
    CDIBSprite* sprite = cache ? cache->Read(name) : nullptr;
    if (!sprite) {
        if (reportError) GetServices().ErrorRead("CDIBOverlap", name);
        return nullptr;
    }
    mState.pSprite = sprite;
    return sprite;
}

void CDIBOverlap::FreeEffectImage()
{
    CSpriteCache* cache = GetServices().GetSpriteCache();
    if (mState.pSprite && cache) cache->Free(mState.pSprite);
    mState.pSprite = nullptr;
}

void CDIBOverlap::Move(int32_t ms)
{
    TRACE("CDIBOverlap::Move");
    if (!mbActive) return;
    if (mnTime >= mnMaxTime) {
        Release();
        mbActive = 0;
        return;
    }
    int64_t t = int64_t(mnTime) + ms;
    mnTime = static_cast<int32_t>(std::min<int64_t>(t, mnMaxTime));
    if (mbSkip) mnTime = mnMaxTime;
    // Effects 1-4 have no per-frame work: their Draw computes everything.
}

void CDIBOverlap::Draw(CDIBImage* target)
{
    TRACE("CDIBOverlap::Draw");
    if (!mbActive || !target) return;
    switch (mnEffect) {
    case OV_BLT: DrawBlt(target); break;
    case OV_FADE: DrawFade(target); break;
    case OV_ALPHA: DrawAlpha(target); break;
    case OV_WIPE: DrawWipe(target); break;
    default: break;
    }
}
