// The rain kind: falling drops, each a copy of one drop sprite, drawn around
// the layer (split behind and in front of it when the layer blends).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "graphics/CDIBCamera.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrAction.h"
#include "scenario/CDIBSnrActionMath.h"
#include "core/Random.h"
#include "core/Trace.h"

namespace {

// A fall time below 1 ms counts as 1 ms (it divides every drop's progress).
int32_t FallTime(int32_t t) { return t < 1 ? 1 : t; }

}  // namespace

int32_t CDIBSnrAction::RainCount() const
{
    const int32_t n = mParam.rain.nCount;
    return n < 0 ? 0 : n;
}

void CDIBSnrAction::PlaceDrop(int32_t i, bool respawn)
{
    SnrRainDrops& d = mKind.rain;
    d.x[i] = keva::Random() % 1000 - 100;
    d.y[i] = -1000;
    d.z[i] = 100 - keva::Random() % 200;
    d.t[i] = respawn ? -(keva::Random() % 500) : -(keva::Random() % FallTime(mParam.rain.nFallTime));
    d.phase[i] = float(keva::Random() % 1000) * 0.001f * kTwoPi;
    d.scale[i] = float(keva::Random() % 1000) * 0.0009f + 0.1f;
    if (mParam.rain.nWind > 0) d.x[i] -= 400;
    if (mParam.rain.nWind < 0) d.x[i] += 400;
}

bool CDIBSnrAction::PrepareRain(const char* spriteName)
{
    TRACE("CDIBSnrAction::PrepareRain");
    CSpriteCache* cache = SpriteCache();
    mKind.pRainSprite = cache ? cache->Read(spriteName) : nullptr;
    if (!mKind.pRainSprite) return false;
    const int32_t n = RainCount();
    // Counts beyond this are refused rather than asking for gigabytes.
    if (n > kSnrRainMaxDrops) return false;
    if (n == 0) return true;
    SnrRainDrops& d = mKind.rain;
    d.x = new (std::nothrow) int32_t[size_t(n)]();
    d.y = new (std::nothrow) int32_t[size_t(n)]();
    d.z = new (std::nothrow) int32_t[size_t(n)]();
    d.t = new (std::nothrow) int32_t[size_t(n)]();
    d.phase = new (std::nothrow) float[size_t(n)]();
    d.scale = new (std::nothrow) float[size_t(n)]();
    d.quad = new (std::nothrow) DIBVERTEX[size_t(n)]();
    d.order = new (std::nothrow) DIBVERTEX*[size_t(n)]();
    if (!d.x || !d.y || !d.z || !d.t || !d.phase || !d.scale || !d.quad || !d.order) {
        FreeRainDrops();
        return false;
    }
    d.count = n;
    for (int32_t i = 0; i < n; ++i) PlaceDrop(i, false);
    return true;
}

void CDIBSnrAction::FreeRainDrops()
{
    TRACE("CDIBSnrAction::FreeRainDrops");
    SnrRainDrops& d = mKind.rain;
    delete[] d.x;
    delete[] d.y;
    delete[] d.z;
    delete[] d.t;
    delete[] d.phase;
    delete[] d.scale;
    delete[] d.quad;
    delete[] d.order;
    d = SnrRainDrops{};
}

bool CDIBSnrAction::SetupRain(const SnrActionParam* param)
{
    TRACE("CDIBSnrAction::SetupRain");
    mParam = *param;
    mParam.rain.szSprite[kSnrRainNameBytes - 1] = 0;
    mKind.nRainReserved = 0;
    return PrepareRain(mParam.rain.szSprite);
}

void CDIBSnrAction::ReleaseRain()
{
    TRACE("CDIBSnrAction::ReleaseRain");
    FreeRainDrops();
    if (mKind.pRainSprite) {
        if (CSpriteCache* cache = SpriteCache()) cache->Free(mKind.pRainSprite);
        mKind.pRainSprite = nullptr;
    }
}

void CDIBSnrAction::SaveRain(ByteWriter& out) const
{
    TRACE("CDIBSnrAction::SaveRain");
    out.I32(mKind.nRainReserved);
    const CSpriteCache* cache = SpriteCache();
    const char* key = (cache && mKind.pRainSprite) ? cache->GetDataID(mKind.pRainSprite) : nullptr;
    // A sprite that could not be read keeps the record's name, so a later
    // load can try again.
    out.FixedString(key ? key : std::string_view(mParam.rain.szSprite,
                                                 FixedLength(mParam.rain.szSprite, kSnrRainNameBytes)),
                    kSnrRainNameBytes);
}

void CDIBSnrAction::LoadRain(ByteReader& in)
{
    TRACE("CDIBSnrAction::LoadRain");
    mKind.nRainReserved = in.I32();
    char name[kSnrRainNameBytes];
    CopyFixed(name, sizeof name, in.FixedString(kSnrRainNameBytes));
    if (in.Failed()) return;
    PrepareRain(name);
}

void CDIBSnrAction::MoveRain(int32_t f)
{
    TRACE("CDIBSnrAction::MoveRain");
    BeginMove();
    SnrRainDrops& d = mKind.rain;
    const float fall = float(FallTime(mParam.rain.nFallTime));
    for (int32_t i = 0; i < d.count; ++i) {
        d.t[i] = SatAdd(d.t[i], f);
        if (int64_t(d.y[i]) - TruncF(float(d.t[i]) / fall * -3000.0f) > 600) PlaceDrop(i, true);
    }
    mbUpdated = 1;
}

void CDIBSnrAction::DrawRain(const SnrDrawParam* param)
{
    TRACE("CDIBSnrAction::DrawRain");
    SnrRainDrops& d = mKind.rain;
    CDIBSprite* sprite = mKind.pRainSprite;
    int32_t listed = 0;
    if (mbPlaying && sprite && d.count > 0) {
        const float fall = float(FallTime(mParam.rain.nFallTime));
        const int32_t wind = mParam.rain.nWind;
        const float swing = float(mParam.rain.nSwing);
        const int32_t sw = sprite->GetWidth(), spH = sprite->GetHeight();
        // The page animation has no camera, so it has no billboard mode either.
        const bool billboard = param->pCamera && param->pCamera->mbBillboard;
        const uint32_t rgb = param->nColor & 0x00FFFFFFu;
        for (int32_t i = 0; i < d.count; ++i) {
            if (d.t[i] < 0) continue;
            const float e = float(d.t[i]) / fall;
            int32_t v = 0;
            int64_t slant = 0;
            if (wind != 0) {
                const int64_t sh = TruncF(float(spH) * d.scale[i]);
                v = TruncF(3000.0f * e);
                if (wind < 0) v = -v;
                slant = billboard ? 0 : sh * wind / 100;
            }
            const float l = std::sin(e * 12.566371f);
            const int64_t X = int64_t(d.x[i]) + TruncF(std::sin(d.phase[i]) * swing * l) + TruncF(float(v) * e);
            const int64_t Z = int64_t(d.z[i]) + TruncF(std::cos(d.phase[i]) * swing * l);
            const int64_t Y = int64_t(d.y[i]) + (i < d.count / 2 ? TruncF(3000.0f * e) : TruncF(5000.0f * e));
            const int64_t sh = TruncF(float(spH) * d.scale[i]);
            DIBVERTEX& q = d.quad[i];
            const int16_t z = DibCoord(Z);
            q.pos[DIBVERTEX::TL] = {DibCoord(X), DibCoord(Y), z};
            q.pos[DIBVERTEX::TR] = {DibCoord(X + sw - 1), DibCoord(Y), z};
            q.pos[DIBVERTEX::BR] = {DibCoord(X + sw - 1 + slant), DibCoord(Y + sh - 1), z};
            q.pos[DIBVERTEX::BL] = {DibCoord(X + slant), DibCoord(Y + sh - 1), z};
            q.src[DIBVERTEX::TL] = {0, 0};
            q.src[DIBVERTEX::TR] = {DibCoord(sw - 1), 0};
            q.src[DIBVERTEX::BR] = {DibCoord(sw - 1), DibCoord(spH - 1)};
            q.src[DIBVERTEX::BL] = {0, DibCoord(spH - 1)};
            const float m = std::min(10.0f * e, 1.0f);
            const int32_t alpha = TruncF(float(d.z[i] + 100) * 0.005f * m * 128.0f);
            q.color = uint32_t(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha)) << 24 | rgb;
            if (param->pCamera) param->pCamera->Transform(&q, 1);
            d.order[listed++] = &q;
        }
        // Exchange sort by projected depth, ascending; equal depths keep their order.
        for (int32_t i = 0; i < listed; ++i)
            for (int32_t j = i + 1; j < listed; ++j)
                if (d.order[j]->pos[0].z < d.order[i]->pos[0].z) std::swap(d.order[i], d.order[j]);
    }
    DIBVERTEX layer;
    MakeQuad(param, &layer);
    const bool anti = param->bAnti != 0;
    if (param->bBlend) {
        const int32_t half = mbPlaying ? listed / 2 : 0;
        for (int32_t i = 0; i < half; ++i) sprite->StretchBltBlend(param->pTarget, d.order[i], anti);
        DrawQuad(param, &layer);
        for (int32_t i = half; i < listed; ++i) sprite->StretchBltBlend(param->pTarget, d.order[i], anti);
    } else {
        DrawQuad(param, &layer);
        for (int32_t i = 0; i < listed; ++i) sprite->StretchBltBlend(param->pTarget, d.order[i], anti);
    }
}
