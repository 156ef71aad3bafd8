// The raster kind: the layer drawn through a 51 x 51 mesh whose grid points
// ride travelling sine waves, fading in after Play and out after Stop. With
// blending, a per-pixel mask lets each target pixel take one blend per Draw.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBCamera.h"
#include "graphics/CDIBImage.h"
#include "graphics/PixelKernels.h"
#include "graphics/ScanEdge.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrAction.h"
#include "scenario/CDIBSnrActionMath.h"
#include "core/Trace.h"

namespace {

constexpr int kGrid = kSnrRasterGrid;  // points per side
// Also the index of the last grid point on a side. BuildRasterGrid has the reciprocals of 50 cells
// and 51 points written out as 0.02 and 0.019607844, so a change of the grid size must change them
// too.
constexpr int kCells = kGrid - 1;

// Fade times below 0 count as no fade.
int32_t FadeTime(int32_t t) { return t < 0 ? 0 : t; }

}  // namespace

// Shared by SetupRaster and LoadRaster. On failure the buffers that were obtained stay in mKind
// until ReleaseRaster, and DrawRaster checks the two it cannot do without.
bool CDIBSnrAction::AllocRaster()
{
    TRACE("CDIBSnrAction::AllocRaster");
    mKind.pRasterMask = new (std::nothrow) uint8_t[kSnrRasterMaskBytes]();
    mKind.pRasterGrid = new (std::nothrow) SnrRasterPoint[kGrid * kGrid]();
    mKind.pRasterQuad = new (std::nothrow) DIBVERTEX[kCells * kCells]();
    // The mask is optional (blends then go through the stretched blit); the
    // grid and the cells are not.
    return mKind.pRasterGrid && mKind.pRasterQuad;
}

bool CDIBSnrAction::SetupRaster(const SnrActionParam* param)
{
    TRACE("CDIBSnrAction::SetupRaster");
    mParam = *param;
    // Doubled once here; a loaded record is not doubled again.
    const int64_t doubled = int64_t(mParam.raster.nPeriod) * 2;
    // A fully faded-in wave advances its phase at speed 2 (see RasterSpeed), so a period of 1500,
    // stored as 3000, is then passed in 1500 again. The wide product and the clamp keep a huge
    // period from overflowing.
    mParam.raster.nPeriod = int32_t(std::clamp<int64_t>(doubled, INT32_MIN, INT32_MAX));
    mKind.nRasterPhase = 0;
    mKind.nRasterIn = 0;
    mKind.nRasterOut = 0;
    return AllocRaster();
}

void CDIBSnrAction::ReleaseRaster()
{
    TRACE("CDIBSnrAction::ReleaseRaster");
    delete[] mKind.pRasterMask;
    mKind.pRasterMask = nullptr;
    delete[] mKind.pRasterGrid;
    mKind.pRasterGrid = nullptr;
    delete[] mKind.pRasterQuad;
    mKind.pRasterQuad = nullptr;
}

// The phase and both fade clocks are all that is saved, and LoadRaster relies on this order. The
// grid and the cells are recomputed in each Draw, so they only need new memory after a load.
void CDIBSnrAction::SaveRaster(ByteWriter& out) const
{
    TRACE("CDIBSnrAction::SaveRaster");
    out.I32(mKind.nRasterPhase);
    out.I32(mKind.nRasterIn);
    out.I32(mKind.nRasterOut);
}

void CDIBSnrAction::LoadRaster(ByteReader& in)
{
    TRACE("CDIBSnrAction::LoadRaster");
    mKind.nRasterPhase = in.I32();
    mKind.nRasterIn = in.I32();
    mKind.nRasterOut = in.I32();
    AllocRaster();
}

// The phase speed rises from 1 to 2 during the fade-in and falls back to 1 during the fade-out. It
// is plain 1 where the fade in question has no length.
float CDIBSnrAction::RasterSpeed() const
{
    const int32_t fadeIn = FadeTime(mParam.raster.nFadeIn), fadeOut = FadeTime(mParam.raster.nFadeOut);
    if (mbPlaying && fadeIn > 0) return 1.0f + float(mKind.nRasterIn) / float(fadeIn);
    if (!mbPlaying && fadeOut > 0) return 2.0f - float(mKind.nRasterOut) / float(fadeOut);
    return 1.0f;
}

void CDIBSnrAction::MoveRaster(int32_t f)
{
    TRACE("CDIBSnrAction::MoveRaster");
    mbUpdated = 0;
    const int32_t fadeIn = FadeTime(mParam.raster.nFadeIn), fadeOut = FadeTime(mParam.raster.nFadeOut);
    if (mbPlaying) {
        // The fade counts as finished only when the clock goes past its length, not when it lands
        // on it: with a fade of 500, a step from 400 to 500 does not yet set mbStarted, but the
        // next positive step does. This also lets a fade of 0 finish on the first such step.
        if (mKind.nRasterIn <= fadeIn) {
            mKind.nRasterIn = SatAdd(mKind.nRasterIn, f);
            if (mKind.nRasterIn > fadeIn) {
                mKind.nRasterIn = fadeIn;
                mbStarted = 1;
            }
        }
    } else {
        // Same rule as for the fade-in. The layer stays active until the fade-out has been passed,
        // so the waves can die down after play has ended.
        if (mKind.nRasterOut <= fadeOut) {
            mKind.nRasterOut = SatAdd(mKind.nRasterOut, f);
            if (mKind.nRasterOut > fadeOut) {
                mKind.nRasterOut = fadeOut;
                mbStopped = 1;
                mbActive = 0;
            }
        }
    }
    // Taken after the fade clocks have moved, so the phase advances at the speed of the current
    // step.
    const float speed = RasterSpeed();
    const int32_t P2 = mParam.raster.nPeriod;
    mbUpdated = 1;
    // Without a positive period the waves stand still.
    if (P2 <= 0) return;
    mKind.nRasterPhase = SatAdd(mKind.nRasterPhase, TruncF(float(f) * speed));
    // The overshoot is kept so that the wave runs on without a jump: with a period of 3000, a
    // phase of 2950 and a step of 40 at speed 2 give 3030, which becomes 30.
    if (mKind.nRasterPhase >= P2) mKind.nRasterPhase -= P2;
}

// Scales the amplitude linearly with the fade clocks. With an amplitude of 20 and a fade-out of
// 1000, a clock of 250 leaves 15. An inactive layer has no waves at all.
float CDIBSnrAction::RasterAmplitude() const
{
    const float A = float(mParam.raster.nAmplitude);
    const int32_t fadeIn = FadeTime(mParam.raster.nFadeIn), fadeOut = FadeTime(mParam.raster.nFadeOut);
    if (!mbActive) return 0.0f;
    if (mbPlaying) return fadeIn > 0 ? A * (float(mKind.nRasterIn) / float(fadeIn)) : A;
    return fadeOut > 0 ? A * (1.0f - float(mKind.nRasterOut) / float(fadeOut)) : A;
}

// Computes each mesh point's place in the layer and its place in the source. Only the layer side
// is displaced, and that mismatch is what bends the picture. DrawRaster later adds the layer's
// position.
void CDIBSnrAction::BuildRasterGrid(const SnrDrawParam* param)
{
    TRACE("CDIBSnrAction::BuildRasterGrid");
    const int32_t P2 = mParam.raster.nPeriod;
    const float ph = P2 > 0 ? float(mKind.nRasterPhase) / float(P2) : 0.0f;
    const float Ae = RasterAmplitude();
    const float A = float(mParam.raster.nAmplitude);
    const int32_t mode = mParam.raster.nMode;
    const float cw = float(param->nWidth - 1) * 0.02f;
    const float ch = float(param->nHeight - 1) * 0.02f;
    // With no amplitude nothing is displaced and the wave number is not needed.
    const float k = A != 0.0f ? ((1.0f - Ae / A) + 1.0f) * kTwoPi * 0.019607844f : 0.0f;
    // The starting angle falls as the phase grows, so the waves travel toward higher rows and
    // columns. With the wave number above, the mesh holds two waves at zero amplitude and
    // stretches to one at full amplitude.
    const float p0 = (1.0f - ph) * kTwoPi;
    const float su = float(param->pSource->GetWidth()) * 0.02f;
    const float sv = float(param->pSource->GetHeight()) * 0.02f;
    // Brings an angle above one turn back into a single turn before the sine is taken; 0.15915494
    // is one over two pi.
    auto reduce = [](float a) {
        if (a > kTwoPi) a = a - kTwoPi * float(TruncF(a * 0.15915494f));
        return a;
    };
    int32_t dB[kGrid];  // per row
    int32_t dA[kGrid];  // per column
    for (int n = 0; n < kGrid; ++n) {
        const float a = reduce(k * float(n) + p0);
        const int32_t d = A != 0.0f ? TruncF(Ae * std::sin(a)) : 0;
        dA[n] = d;
        dB[n] = d;
    }
    for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
            int32_t X = TruncF(float(i) * cw), Y = TruncF(float(j) * ch);
            // Mode 0 shifts whole rows sideways, mode 1 shifts whole columns up or down, and mode
            // 2 does both. Any other mode leaves the mesh flat.
            if (mode == 0 || mode == 2) X += dB[j];
            if (mode == 1 || mode == 2) Y += dA[i];
            int32_t U = TruncF(float(i) * su), V = TruncF(float(j) * sv);
            // The last point would sample one past the end of the source: a width of 200 gives 50
            // * 4 = 200, which is pulled back to column 199. The target point moves back with it.
            if (i == kCells) --X, --U;
            if (j == kCells) --Y, --V;
            mKind.pRasterGrid[j * kGrid + i] = {X, Y, U, V};
        }
    }
}

void CDIBSnrAction::DrawRaster(const SnrDrawParam* param)
{
    TRACE("CDIBSnrAction::DrawRaster");
    // After a failed allocation the layer draws nothing, since there is no other path without the
    // mesh.
    if (!mKind.pRasterGrid || !mKind.pRasterQuad) return;
    BuildRasterGrid(param);
    // Every Draw that blends starts from a clear mask, whatever the colour's
    // alpha, so no pixel takes a second blend from a neighbouring cell.
    const bool masked = param->bBlend && mKind.pRasterMask;
    if (masked) std::memset(mKind.pRasterMask, 0, kSnrRasterMaskBytes);
    const SnrRasterPoint* g = mKind.pRasterGrid;
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            DIBVERTEX& q = mKind.pRasterQuad[j * kCells + i];
            // The corners run clockwise from the upper left. Neighbouring cells use the same grid
            // points, so the displaced mesh has no gaps before projection.
            const SnrRasterPoint* p[4] = {&g[j * kGrid + i], &g[j * kGrid + i + 1], &g[(j + 1) * kGrid + i + 1],
                                          &g[(j + 1) * kGrid + i]};
            for (int c = 0; c < 4; ++c) {
                q.pos[c] = {DibCoord(int64_t(p[c]->X) + param->nX), DibCoord(int64_t(p[c]->Y) + param->nY), 0};
                q.src[c] = {DibCoord(p[c]->U), DibCoord(p[c]->V)};
            }
            q.color = param->nColor;
            if (param->pCamera) param->pCamera->Transform(&q, 1);
            if (param->bBlend) {
                // BltRaster writes through the mask without checking it for null, so it may be
                // called only on this branch.
                if (masked)
                    BltRaster(param, &q);
                else
                    param->pSource->StretchBltBlend(param->pTarget, &q, param->bAnti != 0);
            } else if (param->nColor == 0xFFFFFFFFu) {
                // An opaque white colour changes nothing in the source pixels, so they can be
                // copied without tinting.
                param->pSource->StretchBltCopy(param->pTarget, &q, false);
            } else {
                param->pSource->StretchBltFast(param->pTarget, &q, false);
            }
        }
    }
}

// Blends one projected cell through the mask. A plain rectangle goes to BltBlend; any other shape
// is traced into the shared edge table, which BlendRasterRows then walks row by row.
void CDIBSnrAction::BltRaster(const SnrDrawParam* param, const DIBVERTEX* quad)
{
    CDIBImage* target = param->pTarget;
    const CDIBImage* source = param->pSource;
    const auto& P = quad->pos;
    const auto& S = quad->src;
    using V = DIBVERTEX;
    // An axis-aligned cell of the same size in target and source is a plain
    // rectangle blend; the mask is neither read nor set for it.
    const bool rect = P[V::TL].x == P[V::BL].x && S[V::TL].u == S[V::BL].u && P[V::TR].x == P[V::BR].x &&
                      S[V::TR].u == S[V::BR].u && P[V::TL].y == P[V::TR].y && S[V::TL].v == S[V::TR].v &&
                      P[V::BL].y == P[V::BR].y && S[V::BL].v == S[V::BR].v &&
                      P[V::TR].x - P[V::TL].x == S[V::TR].u - S[V::TL].u &&
                      P[V::BR].x - P[V::BL].x == S[V::BR].u - S[V::BL].u &&
                      P[V::BL].y - P[V::TL].y == S[V::BL].v - S[V::TL].v &&
                      P[V::BR].y - P[V::TR].y == S[V::BR].v - S[V::TR].v;
    if (rect) {
        // The size is the difference of the corners, so the right column and bottom row are left
        // to the neighbouring cells. That keeps shared edges from blending twice here, where the
        // mask plays no part.
        const_cast<CDIBImage*>(source)->BltBlend(target, P[V::TL].x, P[V::TL].y, S[V::TL].u, S[V::TL].v,
                                                 S[V::TR].u - S[V::TL].u, S[V::BL].v - S[V::TL].v, quad->color);
        return;
    }
    const int32_t tw = target->GetWidth(), th = target->GetHeight();
    const int32_t sw = source->GetWidth(), sh = source->GetHeight();
    // The edge table is indexed by target row, so a target with more rows than the table is not
    // drawn. Empty images leave nothing to sample or fill.
    if (tw <= 0 || th <= 0 || th > CScanEdgeTable::kRows || sw <= 0 || sh <= 0) return;
    const SCANCLIP clip = target->GetTargetClip();
    if (clip.top > clip.bottom) return;
    // Only the rows the cell can reach (and the one below them) are reset and
    // visited: every other row is empty, so the walk ends the same way.
    int32_t top = P[0].y, bottom = P[0].y;
    for (int c = 1; c < 4; ++c) top = std::min<int32_t>(top, P[c].y), bottom = std::max<int32_t>(bottom, P[c].y);
    top = std::max(top, clip.top);
    bottom = std::min(bottom, clip.bottom);
    if (top > bottom) return;
    CScanEdgeTable& table = GetScanEdgeTable();
    // The extra row matters because BlendRasterRows looks at the row below the current one to find
    // the end of the cell; a stale entry there would mislead it.
    table.Reset(top, std::min(bottom + 1, th - 1));
    SCANEDGE* edge = table.Rows();
    for (int c = 0; c < 4; ++c) {
        // The and with 3 wraps corner 3 back to corner 0 and so closes the outline.
        const int n = (c + 1) & 3;
        CDIBImage::TScanEdge(edge, clip, P[c].x, P[c].y, P[n].x, P[n].y, S[c].u, S[c].v, S[n].u, S[n].v);
    }
    // BlendPixel's own rule, with its path chosen once for the cell.
    if (IsMMXSupported())
        BlendRasterRows<true>(param, quad, top, bottom);
    else
        BlendRasterRows<false>(param, quad, top, bottom);
}

template <bool Packed>
void CDIBSnrAction::BlendRasterRows(const SnrDrawParam* param, const DIBVERTEX* quad, int32_t top, int32_t bottom)
{
    CDIBImage* target = param->pTarget;
    const CDIBImage* source = param->pSource;
    const pixelkernels::MaskedTarget rows{target->GetBits(),   target->GetWidth(),   target->GetHeight(),
                                          mKind.pRasterMask,   kSnrRasterMaskWidth, kSnrRasterMaskHeight};
    const pixelkernels::SpanSource view{source->GetBits(), source->GetWidth(), source->GetHeight()};
    pixelkernels::BlendMaskedRows(GetScanEdgeTable().Rows(), top, bottom, rows, view, quad->color, Packed);
}
