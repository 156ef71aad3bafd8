/*
 * Dispatches every animation call to one of five kinds by mnType, while the flags, the set-up
 * record and the save layout stay common to all. Setup releases the old kind before it takes a new
 * type; Play and Stop only set flags, and the next Move turns them into started or stopped through
 * BeginMove. Draw builds on the shared quad helpers. Save and Load walk the same fields in the
 * same order, so a change to one needs the same change in the other.
 */
#include "scenario/CDIBSnrAction.h"

#include <cstring>

#include "graphics/CDIBCamera.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "platform/ByteStream.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace {

CSpriteCache* Cache() { return GetServices().GetSpriteCache(); }

// Body bytes of the set-up record after the type word.
constexpr size_t kParamBody = kSnrActionParamSize - 4;

}  // namespace

// mParam has no initialiser of its own, so the record is zeroed here; saving an object before any
// Setup then writes zeros.
CDIBSnrAction::CDIBSnrAction() { std::memset(static_cast<void*>(&mParam), 0, sizeof mParam); }

CDIBSnrAction::~CDIBSnrAction()
{
    TRACE("CDIBSnrAction::~CDIBSnrAction");
    // Virtual calls in a destructor do not reach a derived class, so the qualified name spells out
    // which Release runs. A derived class has to free its own additions in its own destructor.
    CDIBSnrAction::Release();
}

bool CDIBSnrAction::Initialize()
{
    TRACE("CDIBSnrAction::Initialize");
    return true;
}

void CDIBSnrAction::Release()
{
    TRACE("CDIBSnrAction::Release");
    // The kind is chosen by mnType, so this has to come before the type is cleared below, and
    // before mKind is overwritten, since that drops the pointers the kind owns.
    switch (mnType) {
    case SNRACT_2DROT: Release2DRot(); break;
    case SNRACT_SCROLL: ReleaseScroll(); break;
    case SNRACT_RASTER: ReleaseRaster(); break;
    case SNRACT_RAIN: ReleaseRain(); break;
    case SNRACT_FIRE: ReleaseFire(); break;
    default: break;
    }
    mbActive = 0;
    mbPlaying = 0;
    mnType = SNRACT_NONE;
    mbUpdated = 0;
    mbStarted = 0;
    mbStopped = 0;
    mKind = KindState{};
}

bool CDIBSnrAction::Setup(const SnrActionParam* param)
{
    TRACE("CDIBSnrAction::Setup");
    // Comes before the new type is stored, because Release frees by the old one. It also leaves
    // the object inactive, so Move does nothing until Play. A null record therefore still ends the
    // previous animation.
    Release();
    if (!param) return false;
    mnType = param->nType;
    mbStarted = 0;
    mbStopped = 0;
    switch (mnType) {
    case SNRACT_2DROT: return Setup2DRot(param);
    case SNRACT_SCROLL: return SetupScroll(param);
    case SNRACT_RASTER: return SetupRaster(param);
    case SNRACT_RAIN: return SetupRain(param);
    case SNRACT_FIRE: return SetupFire(param);
    default: return false;
    }
}

// Started stays 0 until the next Move confirms it. A Play that follows Stop before any Move
// cancels the stop, because BeginMove looks only at mbPlaying.
void CDIBSnrAction::Play()
{
    TRACE("CDIBSnrAction::Play");
    mbPlaying = 1;
    mbActive = 1;
    mbStarted = 0;
}

void CDIBSnrAction::Stop()
{
    TRACE("CDIBSnrAction::Stop");
    mbPlaying = 0;
    // Kept active for one more Move: with 0 here, Move would return at its guard and mbStopped
    // would never be set.
    mbActive = 1;
    mbStopped = 0;
}

void CDIBSnrAction::Move(bool, int32_t ms)
{
    TRACE("CDIBSnrAction::Move");
    if (!mbActive) return;
    switch (mnType) {
    case SNRACT_2DROT: Move2DRot(ms); break;
    case SNRACT_SCROLL: MoveScroll(ms); break;
    case SNRACT_RASTER: MoveRaster(ms); break;
    case SNRACT_RAIN: MoveRain(ms); break;
    case SNRACT_FIRE: MoveFire(ms); break;
    default: break;
    }
}

void CDIBSnrAction::Draw(const SnrDrawParam* param)
{
    TRACE("CDIBSnrAction::Draw");
    // Target and source are checked once here for all kinds. mbActive is not tested, so an
    // animation that is set up but not playing still draws its layer.
    if (!param || !param->pTarget || !param->pSource) return;
    switch (mnType) {
    case SNRACT_2DROT: Draw2DRot(param); break;
    case SNRACT_SCROLL: DrawScroll(param); break;
    case SNRACT_RASTER: DrawRaster(param); break;
    case SNRACT_RAIN: DrawRain(param); break;
    case SNRACT_FIRE: DrawFire(param); break;
    default: break;  // not set up, or a type no kind knows: nothing
    }
}

void CDIBSnrAction::BeginMove()
{
    // Clears the mark of the previous frame, so an update is reported only for the frame that made
    // it.
    mbUpdated = 0;
    if (mbPlaying) {
        mbStarted = 1;
    } else {
        // The last step after Stop: it reports the stop and goes inactive, so later calls to Move
        // return early until Play or Stop is called again.
        mbStopped = 1;
        mbActive = 0;
    }
}

CSpriteCache* CDIBSnrAction::SpriteCache() { return Cache(); }

// Corners are inclusive: x 100 with width 800 gives a right edge of 899. The caller must have
// checked pSource, which is read without a test.
void CDIBSnrAction::MakeQuad(const SnrDrawParam* param, DIBVERTEX* quad)
{
    const int64_t x = param->nX, y = param->nY;
    // Summed in 64 bits, so a large position plus size cannot overflow before DibCoord saturates
    // it.
    const int64_t r = x + int64_t(param->nWidth) - 1, b = y + int64_t(param->nHeight) - 1;
    const int16_t z = DibCoord(param->nZ);
    quad->pos[DIBVERTEX::TL] = {DibCoord(x), DibCoord(y), z};
    quad->pos[DIBVERTEX::TR] = {DibCoord(r), DibCoord(y), z};
    quad->pos[DIBVERTEX::BR] = {DibCoord(r), DibCoord(b), z};
    quad->pos[DIBVERTEX::BL] = {DibCoord(x), DibCoord(b), z};
    const int16_t sr = DibCoord(int64_t(param->pSource->GetWidth()) - 1);
    const int16_t sb = DibCoord(int64_t(param->pSource->GetHeight()) - 1);
    quad->src[DIBVERTEX::TL] = {0, 0};
    quad->src[DIBVERTEX::TR] = {sr, 0};
    quad->src[DIBVERTEX::BR] = {sr, sb};
    quad->src[DIBVERTEX::BL] = {0, sb};
    quad->color = param->nColor;
}

void CDIBSnrAction::DrawQuad(const SnrDrawParam* param, DIBVERTEX* quad)
{
    if (!param || !param->pTarget || !param->pSource || !quad) return;
    // Changes the caller's quad in place, so a quad has to be rebuilt before it is drawn again;
    // otherwise it would be projected twice.
    if (param->pCamera) param->pCamera->Transform(quad, 1);
    // Blending takes precedence over the colour test, and only this path passes on bAnti.
    if (param->bBlend)
        param->pSource->StretchBltBlend(param->pTarget, quad, param->bAnti != 0);
    else if (param->nColor == 0xFFFFFFFFu)
        param->pSource->StretchBltCopy(param->pTarget, quad, false);
    else
        param->pSource->StretchBltFast(param->pTarget, quad, false);
}

// ---------------------------------------------------------------------------
// Save record of one animation, little-endian:
//   offset size  field
//   0      1     u8 active
//   1      1     u8 playing
//   2      4     i32 type
//   6      1     u8 updated
//   7      1     u8 started
//   8      1     u8 stopped
//   9      208   the set-up record (WriteParam)
//   217    ...   the kind's part: type 0 or unknown none, 2DRot 8, Scroll 4,
//                Raster 12, Rain 68, Fire 0
// ---------------------------------------------------------------------------
void CDIBSnrAction::Save(ByteWriter& out) const
{
    TRACE("CDIBSnrAction::Save");
    out.U8(mbActive);
    out.U8(mbPlaying);
    // This type selects the kind's part at the end, while the type inside mParam selects the
    // record's layout. They can differ: after Release this one is 0 and mParam still holds the old
    // type.
    out.I32(mnType);
    out.U8(mbUpdated);
    out.U8(mbStarted);
    out.U8(mbStopped);
    WriteParam(out, mParam);
    switch (mnType) {
    case SNRACT_2DROT: Save2DRot(out); break;
    case SNRACT_SCROLL: SaveScroll(out); break;
    case SNRACT_RASTER: SaveRaster(out); break;
    case SNRACT_RAIN: SaveRain(out); break;
    case SNRACT_FIRE: SaveFire(out); break;
    default: break;
    }
}

bool CDIBSnrAction::Load(ByteReader& in)
{
    TRACE("CDIBSnrAction::Load");
    // Frees any kind state held so far, while mnType still names its kind.
    Release();
    mbActive = in.U8();
    mbPlaying = in.U8();
    mnType = in.I32();
    mbUpdated = in.U8();
    mbStarted = in.U8();
    mbStopped = in.U8();
    ReadParam(in, mParam);
    switch (mnType) {
    case SNRACT_2DROT: Load2DRot(in); break;
    case SNRACT_SCROLL: LoadScroll(in); break;
    case SNRACT_RASTER: LoadRaster(in); break;
    case SNRACT_RAIN: LoadRain(in); break;
    case SNRACT_FIRE: LoadFire(in); break;
    default: break;
    }
    // Checked once after all reads. mnType is already set by then, so Release also frees what the
    // kind's loader had built.
    if (in.Failed()) {
        Release();
        return false;
    }
    return true;
}

// The set-up record, 208 bytes: i32 type, then the kind's fields at the
// offsets of SnrActionParam; bytes the kind does not use are written as 0.
//   2DRot   4 i32 period, 8 i32 repeat, 12 i32 direction
//   Scroll  4 i32 duration, 8 u8 loop, 9 u8 curve, 12 i32 count,
//           16 i32 x[16], 80 i32 y[16], 144 i32 z[16]
//   Raster  4 i32 fade-in, 8 i32 fade-out, 12 i32 period (doubled),
//           16 i32 amplitude, 20 i32 mode
//   Rain    4 i32 fall time, 8 i32 drops, 12 i32 swing, 16 i32 wind,
//           20 char[64] drop sprite
//   Fire    4 i32 heat base, 8 i32 centre, 12 i32 spread, 16 i32 front
void CDIBSnrAction::WriteParam(ByteWriter& out, const SnrActionParam& p)
{
    TRACE("CDIBSnrAction::WriteParam");
    out.I32(p.nType);
    // Counts the body bytes written after the type word and must match them exactly, or everything
    // saved behind this record shifts. 2DRot writes 12 bytes, so 204 - 12 = 192 zeros follow.
    size_t used = 0;
    switch (p.nType) {
    case SNRACT_2DROT:
        out.I32(p.rot.nPeriod), out.I32(p.rot.nRepeat), out.I32(p.rot.nDirection);
        used = 12;
        break;
    case SNRACT_SCROLL:
        out.I32(p.scroll.nTime);
        out.U8(p.scroll.bLoop), out.U8(p.scroll.bCurve), out.Zeros(2);
        out.I32(p.scroll.nCount);
        for (int32_t v : p.scroll.nX) out.I32(v);
        for (int32_t v : p.scroll.nY) out.I32(v);
        for (int32_t v : p.scroll.nZ) out.I32(v);
        // 4 + 1 + 1 + 2 + 4 + 3 x 64 = 204 bytes: the scroll record fills the body and needs no
        // padding.
        used = kParamBody;
        break;
    case SNRACT_RASTER:
        out.I32(p.raster.nFadeIn), out.I32(p.raster.nFadeOut), out.I32(p.raster.nPeriod);
        out.I32(p.raster.nAmplitude), out.I32(p.raster.nMode);
        used = 20;
        break;
    case SNRACT_RAIN:
        out.I32(p.rain.nFallTime), out.I32(p.rain.nCount), out.I32(p.rain.nSwing), out.I32(p.rain.nWind);
        out.FixedString(std::string_view(p.rain.szSprite, FixedLength(p.rain.szSprite, kSnrRainNameBytes)),
                        kSnrRainNameBytes);
        used = 16 + kSnrRainNameBytes;
        break;
    case SNRACT_FIRE:
        out.I32(p.fire.nHeatBase), out.I32(p.fire.nCenter), out.I32(p.fire.nWidth), out.I32(p.fire.nFront);
        used = 16;
        break;
    default: break;
    }
    out.Zeros(kParamBody - used);
}

void CDIBSnrAction::ReadParam(ByteReader& in, SnrActionParam& p)
{
    TRACE("CDIBSnrAction::ReadParam");
    // The kinds share a union, so clearing it first leaves no bytes of an earlier, longer record
    // behind the fields read below.
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.nType = in.I32();
    size_t used = 0;
    switch (p.nType) {
    case SNRACT_2DROT:
        // The comma operator evaluates left to right, so the reads follow the stored order.
        p.rot.nPeriod = in.I32(), p.rot.nRepeat = in.I32(), p.rot.nDirection = in.I32();
        used = 12;
        break;
    case SNRACT_SCROLL:
        p.scroll.nTime = in.I32();
        p.scroll.bLoop = in.U8(), p.scroll.bCurve = in.U8();
        in.Skip(2);
        p.scroll.nCount = in.I32();
        for (int32_t& v : p.scroll.nX) v = in.I32();
        for (int32_t& v : p.scroll.nY) v = in.I32();
        for (int32_t& v : p.scroll.nZ) v = in.I32();
        used = kParamBody;
        break;
    case SNRACT_RASTER:
        p.raster.nFadeIn = in.I32(), p.raster.nFadeOut = in.I32(), p.raster.nPeriod = in.I32();
        p.raster.nAmplitude = in.I32(), p.raster.nMode = in.I32();
        used = 20;
        break;
    case SNRACT_RAIN: {
        p.rain.nFallTime = in.I32(), p.rain.nCount = in.I32(), p.rain.nSwing = in.I32(), p.rain.nWind = in.I32();
        const std::string name = in.FixedString(kSnrRainNameBytes);
        CopyFixed(p.rain.szSprite, kSnrRainNameBytes, name);
        used = 16 + kSnrRainNameBytes;
        break;
    }
    case SNRACT_FIRE:
        p.fire.nHeatBase = in.I32(), p.fire.nCenter = in.I32(), p.fire.nWidth = in.I32(), p.fire.nFront = in.I32();
        used = 16;
        break;
    default: break;
    }
    // Moves past the padding, so the reader stands at the kind's part whatever the type; an
    // unknown type skips all 204 bytes.
    in.Skip(kParamBody - used);
}
