#pragma once
// What an effect room of the transition player works with: the row it fills in
// the transition table, its state, the clock ratios, the pixel path, the sprite
// cache, and the pixel helpers the rooms share. Only the player's sources and
// their tests include it.
//
// A room is one source file per effect (or per family of effects sharing one
// state), holding:
//  - its state, a struct derived from OverlapState, made by its start with
//    MakeState and read back with StateOf; the player drops it after the
//    room's release, so what it owns outright (scratch and effect images,
//    piece arrays) can be held by value or std::unique_ptr;
//  - start (FROM, TO, the record): Begin first (the common start; Film passes
//    the sum of its three times), then the effect's own set-up from its record
//    fields: sprite reads, random draws, images. A set-up that fails leaves the
//    effect running for its duration, drawing what its state allows;
//  - move (ms): the per-frame work, after the clock has advanced, with the
//    frame's own ms (not the clamped step); null when Draw computes everything;
//  - draw (target): the picture at the current clock; may run any number of
//    times between two moves;
//  - release: gives back what the state borrows (sprite-cache references);
//    null when dropping the state is all.
// Its functions are declared below and its row is added to the table in
// CDIBOverlap.cpp. Every room traces under the player's name
// ("CDIBOverlap::InitFade").
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CMatrix.h"
#include "graphics/CVector.h"
#include "graphics/DIBVERTEX.h"
#include "graphics/OVPARAM.h"
#include "graphics/Saturate.h"

class CDIBSprite;

// One row of the transition table.
struct OverlapRoom {
    int32_t id = 0;
    void (*start)(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record) = nullptr;
    void (*move)(CDIBOverlap& ov, int32_t ms) = nullptr;
    void (*draw)(CDIBOverlap& ov, CDIBImage* target) = nullptr;
    void (*release)(CDIBOverlap& ov) = nullptr;
};

// The row of an id; null for an id outside the table. A row without start is
// an effect this build does not play.
const OverlapRoom* OverlapRoomOf(int32_t id);

// ---- state ----

// Reports a failed allocation of the player (object "CDIBOverlap").
void OverlapErrorMemory(const char* member);

// Makes the running effect's state (after Begin); null, reported, when memory
// runs out: the effect then runs its duration and draws nothing.
template <class S>
S* MakeState(CDIBOverlap& ov)
{
    std::unique_ptr<S> state(new (std::nothrow) S());
    S* raw = state.get();
    ov.SetState(std::move(state));
    if (!raw) OverlapErrorMemory("mpState");
    return raw;
}

// The running effect's state as its room made it; null when it could not be made.
template <class S>
S* StateOf(const CDIBOverlap& ov)
{
    return static_cast<S*>(ov.GetState());
}

// ---- clock and pixel path ----

// t * scale / duration, taken as scale when the duration is not positive.
inline int32_t OverlapRatio(const CDIBOverlap& ov, int32_t scale)
{
    if (ov.mnMaxTime <= 0) return scale;
    return static_cast<int32_t>(int64_t(ov.mnTime) * scale / ov.mnMaxTime);
}

// (duration - t) * scale / duration, taken as 0 when the duration is not positive.
inline int32_t OverlapRemaining(const CDIBOverlap& ov, int32_t scale)
{
    if (ov.mnMaxTime <= 0) return 0;
    return static_cast<int32_t>(int64_t(ov.mnMaxTime - int64_t(ov.mnTime)) * scale / ov.mnMaxTime);
}

// The packed pixel path (all four channels, shifts for divisions) or the exact one.
inline bool OverlapPacked() { return IsMMXSupported(); }

// ---- the sprite cache ----

// Reads a sprite by name, holding one cache reference until OverlapFreeSprite;
// null when it cannot be read (with the read-error box when asked).
CDIBSprite* OverlapReadSprite(const char* name, bool reportError);
// Gives the reference back; harmless on null. The pointer is cleared.
void OverlapFreeSprite(CDIBSprite*& sprite);

// ---- pixel helpers ----

// (f * (255 - a) + t * a) >> 8 on all four channels at once: each channel gets
// a 16-bit lane of a 64-bit word (B, R, G, A from the bottom), where its sum
// stays below 2^16, so the lanes never carry into each other.
inline uint64_t OverlapSpread(uint32_t p) { return (p & 0x00FF00FFull) | (uint64_t(p & 0xFF00FF00u) << 24); }

inline uint32_t OverlapMixShift(uint32_t f, uint32_t t, uint32_t a)
{
    const uint64_t v = ((OverlapSpread(f) * (255 - a) + OverlapSpread(t) * a) >> 8) & 0x00FF00FF00FF00FFull;
    return uint32_t(v) | uint32_t(v >> 24);
}

// v / 255 for 0 <= v <= 255 * 255 on two 16-bit lanes at once, exactly:
// v / 255 == (v + 1 + (v >> 8)) >> 8 (no lane passes 65280, so none carries
// into the next).
inline uint32_t OverlapDiv255Lanes(uint32_t v)
{
    return ((v + 0x00010001u + ((v >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// (t * c + f * (255 - c)) / 255 on B, G, R; alpha 255.
inline uint32_t OverlapMixDiv(uint32_t f, uint32_t t, uint32_t c)
{
    const uint32_t ic = 255 - c;
    uint32_t lo = OverlapDiv255Lanes((t & 0x00FF00FFu) * c + (f & 0x00FF00FFu) * ic);
    uint32_t g = OverlapDiv255Lanes(((t >> 8) & 0xFFu) * c + ((f >> 8) & 0xFFu) * ic);
    return 0xFF000000u | lo | (g << 8);
}

// White modulation at an alpha held at 0 to 255.
inline uint32_t OverlapWhite(int32_t alpha) { return uint32_t(std::clamp(alpha, 0, 255)) << 24 | 0x00FFFFFFu; }

struct OverlapFrame {
    int w = 0;
    int h = 0;
};

// The area FROM, TO and the target share (they are the same size in every use;
// a smaller one only limits the area drawn). Empty when one has no pixels.
inline OverlapFrame OverlapCommon(CDIBImage* a, CDIBImage* b, CDIBImage* c)
{
    OverlapFrame f;
    if (!a || !b || !c || !a->GetBits() || !b->GetBits() || !c->GetBits()) return f;
    f.w = std::min({a->GetWidth(), b->GetWidth(), c->GetWidth()});
    f.h = std::min({a->GetHeight(), b->GetHeight(), c->GetHeight()});
    if (f.w < 0 || f.h < 0) f = OverlapFrame();
    return f;
}

// ---- the moving-picture rooms: progress, the mode state, whole copies ----

constexpr float kOverlapTwoPi = 6.2831855f;  // a whole turn in single precision

// t / duration as a float in 0 .. 1 (a negative frame time can set the clock
// back before 0); 1 when the duration is not positive.
inline float OverlapProgress(const CDIBOverlap& ov)
{
    if (ov.mnMaxTime <= 0) return 1.0f;
    return std::clamp(float(ov.mnTime) / float(ov.mnMaxTime), 0.0f, 1.0f);
}

// The state of an effect that keeps only its record's mode (Twist, Kacchin),
// and its start: Begin with the record's duration, then the state.
struct OverlapModeState : OverlapState {
    int32_t nMode = 0;
};
inline void OverlapBeginMode(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, int32_t id, const OVPARAM& record)
{
    ov.Begin(from, to, id, record.mode.nTime);
    if (OverlapModeState* s = MakeState<OverlapModeState>(ov)) s->nMode = record.mode.nMode;
}

// The whole of `source` copied to the target's top-left; harmless on null.
inline void OverlapCopyWhole(CDIBImage* source, CDIBImage* target)
{
    if (source && target) source->Copy(target, 0, 0, 0, 0, source->GetWidth(), source->GetHeight());
}

// ---- row kernels (CDIBOverlapKernel.cpp), n pixels each ----
// A rule or shape picture's level is the blue byte of its pixel.

// d := OverlapMixShift(f, t, a) | alphaOr (0 on the packed path, 0xFF000000
// on the exact one).
void OverlapMixShiftRow(const uint32_t* f, const uint32_t* t, uint32_t* d, int n, uint32_t a, uint32_t alphaOr);
// d := t where the level is at least edge, else f.
void OverlapPickRuleRow(const uint32_t* f, const uint32_t* t, const uint32_t* rule, uint32_t* d, int n,
                        int32_t edge);
// d := f where weight[level] < 0, else OverlapMixDiv(f, t, weight[level]).
void OverlapWeightRuleRow(const uint32_t* f, const uint32_t* t, const uint32_t* rule, uint32_t* d, int n,
                          const int32_t* weight);
// The levels of row y of a picture, w wide (zeros past its edge or below its
// last row); the And form ANDs them into what `out` holds.
void OverlapBlueRow(CDIBImage* img, int y, int w, uint8_t* out);
void OverlapAndBlueRow(CDIBImage* img, int y, int w, uint8_t* out);

// Source pixels first .. last - 1 of one pixel of a stretched picture.
struct OverlapSpan {
    int first = 0;
    int last = 0;
};
// A row of a stretched shape: target pixel x0 + i (i < nx) takes the AND of
// the levels cols[i] covers and shows `in` where it is non-zero; every other
// pixel of the n shows `out`.
void OverlapShapePickRow(const uint32_t* out, const uint32_t* in, const uint8_t* level, const OverlapSpan* cols,
                         int x0, int nx, uint32_t* d, int n);
// d := OverlapMixDiv(f, t, a): the exact cross-fade, alpha 255.
void OverlapMixDivRow(const uint32_t* f, const uint32_t* t, uint32_t* d, int n, uint32_t a);
// d := OverlapMixDiv(OverlapMixDiv(f, t, a), s, (s's alpha + flash) >> 1):
// the exact cross-fade under a flash picture s whose weight its alpha and the
// flash intensity (0-255) share.
void OverlapFlashRow(const uint32_t* f, const uint32_t* t, const uint32_t* s, uint32_t* d, int n, uint32_t a,
                     uint32_t flash);

// ---- the rooms ----
namespace overlap {

// Blt and Fade (CDIBOverlapBlend.cpp): no state, no per-frame work.
void StartBlt(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void DrawBlt(CDIBOverlap& ov, CDIBImage* target);
void StartFade(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void DrawFade(CDIBOverlap& ov, CDIBImage* target);

// Alpha, a change steered by a rule picture (CDIBOverlapAlpha.cpp).
void StartAlpha(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void DrawAlpha(CDIBOverlap& ov, CDIBImage* target);
void ReleaseAlpha(CDIBOverlap& ov);

// Wipe, through a growing or shrinking shape picture (CDIBOverlapWipe.cpp).
void StartWipe(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void DrawWipe(CDIBOverlap& ov, CDIBImage* target);
void ReleaseWipe(CDIBOverlap& ov);

// The moving pictures: quads of TO or FROM built from the progress in each Draw;
// no per-frame work, nothing allocated.
// Rotate: TO grows out of the centre turning once (CDIBOverlapRotate.cpp).
void StartRotate(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void DrawRotate(CDIBOverlap& ov, CDIBImage* target);
// Twist: FROM whirls into the centre on a 50 x 50 mesh over TO (CDIBOverlapTwist.cpp).
void StartTwist(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void DrawTwist(CDIBOverlap& ov, CDIBImage* target);
// Bound: TO moves or stretches back and forth along a vector (CDIBOverlapBound.cpp).
void StartBound(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void DrawBound(CDIBOverlap& ov, CDIBImage* target);
// Kacchin: TO's two halves slide in and clap together (CDIBOverlapKacchin.cpp).
void StartKacchin(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void DrawKacchin(CDIBOverlap& ov, CDIBImage* target);

// LensFlare, a cross-fade with a flash and a chain of flare shapes (CDIBOverlapLensFlare.cpp).
void StartLensFlare(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void DrawLensFlare(CDIBOverlap& ov, CDIBImage* target);
void ReleaseLensFlare(CDIBOverlap& ov);

// Blur, FROM's fading motion trail while TO fades in (CDIBOverlapBlur.cpp).
void StartBlur(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void MoveBlur(CDIBOverlap& ov, int32_t ms);
void DrawBlur(CDIBOverlap& ov, CDIBImage* target);

}  // namespace overlap

// ---- Glass and RotDoor: pictures moved in space and projected back ----

// View x projection of a camera at (0, 0, -distance) looking at the origin, up
// +y, a quarter-turn field of view, aspect 1.
inline CMatrix OverlapCamera(float distance, float farPlane, float nearPlane)
{
    CMatrix view, projection, vp;
    view.CreateViewMat(CVector(0.0f, 0.0f, -distance, 0.0f), CVector(0.0f, 0.0f, 0.0f, 0.0f),
                       CVector(0.0f, 1.0f, 0.0f, 0.0f));
    projection.CreateProjectionMat(3.1415927f / 2.0f, farPlane, nearPlane, 1.0f);
    vp.MulMatrix(view, projection);
    return vp;
}

// One piece of the Glass transition.
struct GLASSPIECE {
    CVector position;   // top-left corner in space (its grid point until the first Move)
    CVector direction;  // unit direction of flight; zero for the spin in place
    int32_t nWidth = 0;   // pixels, the edge shared with the next piece included
    int32_t nHeight = 0;
    float fRotZ = 0.0f;  // final turns, radians, drawn at the start in this order
    float fRotX = 0.0f;
    float fRotY = 0.0f;
    DIBVERTEX quad = {};  // projected corners, the piece's rectangle of FROM, the face colour
};
constexpr int kGlassPieces = 81;  // 9 x 9, row by row

namespace overlap {

// Glass (CDIBOverlapGlass.cpp): FROM breaks into 9 x 9 pieces that fly off
// and spin over TO; mode 0 burst, 1 up, 2 down, 3 left, 4 right, any other
// spins in place.
void StartGlass(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void MoveGlass(CDIBOverlap& ov, int32_t ms);
void DrawGlass(CDIBOverlap& ov, CDIBImage* target);
// The running Glass's pieces (kGlassPieces); null when Glass is not running.
const GLASSPIECE* GlassPieces(const CDIBOverlap& ov);

// RotDoor (CDIBOverlapRotDoor.cpp): FROM turns away about an axis through the
// centre, TO turns in, shaded by depth; mode 1 horizontal axis, 2 the view
// axis, any other vertical.
void StartRotDoor(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void MoveRotDoor(CDIBOverlap& ov, int32_t ms);
void DrawRotDoor(CDIBOverlap& ov, CDIBImage* target);
// The door quad of the last Move and the side it shows (0 FROM, 1 TO); null
// when RotDoor is not running.
const DIBVERTEX* RotDoorQuad(const CDIBOverlap& ov, int32_t* side);

}  // namespace overlap

// ---- Fire, Water and Film: effect images over the pictures ----

namespace overlap {

// Fire (CDIBOverlapFire.cpp), Water (CDIBOverlapWater.cpp) and Film
// (CDIBOverlapFilm.cpp), each driving an effect image it owns. Their geometry
// is FROM's size (800 x 600 in every use).
void StartFire(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void MoveFire(CDIBOverlap& ov, int32_t ms);
void DrawFire(CDIBOverlap& ov, CDIBImage* target);
void StartWater(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void MoveWater(CDIBOverlap& ov, int32_t ms);
void DrawWater(CDIBOverlap& ov, CDIBImage* target);
void StartFilm(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record);
void MoveFilm(CDIBOverlap& ov, int32_t ms);
void DrawFilm(CDIBOverlap& ov, CDIBImage* target);
void ReleaseFilm(CDIBOverlap& ov);

// trunc(v) held at 0 to 255 (NaN gives 0): an alpha byte from float maths.
inline int32_t TruncAlpha(float v) { return std::clamp(TruncSat32(v), 0, 255); }

// What Fire, Water and Film keep beside their effect image (Film blends no TO).
struct EffectImageState : OverlapState {
    int32_t w = 0, h = 0;   // FROM's size (800 x 600 in every use)
    DIBVERTEX toQuad = {};  // TO whole at (0, 0), white at the alpha of its fade
    bool bToQuad = false;   // false while the quad is cleared (it draws nothing)
};

// The common start, then the effect's state S (an EffectImageState) with
// FROM's size; null, reported, when memory runs out.
template <class S>
S* BeginEffectImage(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, int32_t id, int32_t time)
{
    ov.Begin(from, to, id, time);
    S* s = MakeState<S>(ov);
    if (!s) return nullptr;
    const OverlapFrame f = OverlapCommon(from, to, from);
    s->w = f.w;
    s->h = f.h;
    return s;
}

// TO's quad at that alpha when shown, else cleared.
inline void SetToQuad(CDIBOverlap& ov, EffectImageState& s, bool shown, int32_t alpha)
{
    s.bToQuad = shown && ov.mpTo;
    if (s.bToQuad)
        ov.mpTo->SetVertex(&s.toQuad, 0, 0, 0, 0, s.w, s.h, OverlapWhite(alpha));
    else
        s.toQuad = DIBVERTEX{};
}

// TO blended over the target with its quad, unless the quad is cleared.
inline void BlendTo(CDIBOverlap& ov, EffectImageState& s, CDIBImage* target)
{
    if (s.bToQuad) ov.mpTo->StretchBltBlend(target, &s.toQuad, false);
}

}  // namespace overlap
