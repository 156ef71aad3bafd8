// Glass, the shattering transition: FROM breaks into 9 x 9 pieces that fly off
// along the mode's direction and spin over TO. The start cuts the grid and
// draws every piece's three spin angles; each Move places the pieces in space
// and projects them; Draw only blits.
#include <cmath>
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "graphics/CMatrix.h"
#include "graphics/CVector.h"
#include "core/Random.h"
#include "core/Trace.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kGridSide = 10;                // grid points per row and column
constexpr uint32_t kFrontFace = 0xFFFFFFFFu;  // not modulated
constexpr uint32_t kBackFace = 0xFF808080u;   // half brightness
// Pieces are blitted with nearest sampling: the shards keep crisp edges as
// they grow and turn, and a frame costs a ninth of the bilinear one (whose
// first frames, the whole screen in turned pieces, pass the frame budget).
constexpr bool kGlassBilinear = false;

struct GridPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct GlassState : OverlapState {
    GLASSPIECE pieces[kGlassPieces];
    GridPoint grid[kGridSide][kGridSide];  // [row][column]
    int32_t nMode = 0;
};

CVector Direction(int32_t mode, float ex, float ey)
{
    CVector d;
    switch (mode) {
    case 0:  // burst: outward from the burst centre and toward the viewer
        d = CVector(ex, ey, 0.0f, 0.0f);
        d.Normalize3();
        d.z = -5.0f;
        break;
    case 1: d = CVector(ex * 0.001f, -1.0f, 0.1f, 0.0f); break;
    case 2: d = CVector(ex * 0.001f, 1.0f, 0.1f, 0.0f); break;
    case 3: d = CVector(-1.0f, ey * 0.001f, 0.1f, 0.0f); break;
    case 4: d = CVector(1.0f, ey * 0.001f, 0.1f, 0.0f); break;
    default: break;  // zero: the pieces stay where they are and only spin
    }
    // A zero vector stays zero (no division by its length).
    d.Normalize3();
    return d;
}

// -2 pi to just under 2 pi, from the shared generator.
float SpinAngle()
{
    return float(keva::Random() % 1000) * 0.001f * 12.566371f - 6.2831855f;
}

// The cross value of corners k and m against corner 0.
int64_t Cross(const DIBVERTEX& q, int k, int m)
{
    const auto& c0 = q.pos[0];
    const auto& ck = q.pos[k];
    const auto& cm = q.pos[m];
    return int64_t(cm.y - c0.y) * (ck.x - c0.x) - int64_t(cm.x - c0.x) * (ck.y - c0.y);
}

}  // namespace

void overlap::StartGlass(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    TRACE("CDIBOverlap::InitGlass");
    ov.Begin(from, to, OV_GLASS, record.mode.nTime);
    GlassState* s = MakeState<GlassState>(ov);
    if (!s) return;
    s->nMode = record.mode.nMode;
    for (int i = 0; i < kGridSide; ++i)
        for (int j = 0; j < kGridSide; ++j)
            s->grid[i][j] = GridPoint{TruncSat32(float(j) * 88.77778f), TruncSat32(float(i) * 66.55556f)};

    for (int r = 0; r < kGridSide - 1; ++r)
        for (int c = 0; c < kGridSide - 1; ++c) {
            GLASSPIECE& p = s->pieces[r * (kGridSide - 1) + c];
            const GridPoint tl = s->grid[r][c], tr = s->grid[r][c + 1];
            const GridPoint br = s->grid[r + 1][c + 1], bl = s->grid[r + 1][c];
            p.nWidth = tr.x - tl.x + 1;
            p.nHeight = bl.y - tl.y + 1;
            // Offsets from the burst centre (320, 240).
            const float ex = float(tl.x) + float(p.nWidth) * 0.5f - 320.0f;
            const float ey = float(tl.y) + float(p.nHeight) * 0.5f - 240.0f;
            p.position = CVector(float(tl.x), float(tl.y), 0.0f, 0.0f);
            p.direction = Direction(s->nMode, ex, ey);
            p.fRotZ = SpinAngle();
            p.fRotX = SpinAngle();
            p.fRotY = SpinAngle();
            const GridPoint corners[4] = {tl, tr, br, bl};
            for (int k = 0; k < 4; ++k) {
                p.quad.pos[k] = {DibCoord(corners[k].x), DibCoord(corners[k].y), 0};
                p.quad.src[k] = {DibCoord(corners[k].x), DibCoord(corners[k].y)};
            }
            p.quad.color = kFrontFace;
        }
}

void overlap::MoveGlass(CDIBOverlap& ov, int32_t)
{
    TRACE("CDIBOverlap::MoveGlass");
    GlassState* st = StateOf<GlassState>(ov);
    if (!st) return;
    // Eases out: fast at first, coming to rest at the end.
    const float s = std::sin(OverlapProgress(ov) * kPi / 2.0f);
    const CMatrix vp = OverlapCamera(1000.0f, 1000.0f, 0.0001f);

    for (int r = 0; r < kGridSide - 1; ++r)
        for (int c = 0; c < kGridSide - 1; ++c) {
            GLASSPIECE& p = st->pieces[r * (kGridSide - 1) + c];
            const GridPoint g = st->grid[r][c];
            const CVector travel = p.direction * 800.0f * s;
            p.position = CVector(float(g.x) + travel.x, float(g.y) + travel.y, 0.0f + travel.z, 0.0f);
            const int32_t X = TruncSat32(p.position.x), Y = TruncSat32(p.position.y), Z = TruncSat32(p.position.z);
            const float corner[4][2] = {{float(X), float(Y)},
                                        {float(int64_t(X) + p.nWidth), float(Y)},
                                        {float(int64_t(X) + p.nWidth), float(int64_t(Y) + p.nHeight)},
                                        {float(X), float(int64_t(Y) + p.nHeight)}};

            CMatrix rz, rx, ry, spin;
            rz.CreateRotZ(s * p.fRotZ);
            rx.CreateRotX(s * p.fRotX);
            ry.CreateRotY(s * p.fRotY);
            spin.MulMatrix(rz, rx);
            spin.MulMatrix(spin, ry);
            const float cx = float(X) + float(p.nWidth) * 0.5f;
            const float cy = float(Y) + float(p.nHeight) * 0.5f;

            for (int k = 0; k < 4; ++k) {
                CVector v(corner[k][0] - cx, corner[k][1] - cy, 0.0f, 1.0f);
                v.MulMatrix(spin);
                v.x += cx - 400.0f;
                v.y += cy - 300.0f;
                v.z += float(Z);
                v.w = 1.0f;
                v.MulMatrix(vp);
                DIBVERTEX::Point& out = p.quad.pos[k];
                if (v.z == 0.0f) {
                    out = {400, 300, 0};
                } else {
                    const float depth = v.z * 0.001f;
                    out = {TruncCoord(v.x / depth + 400.5f), TruncCoord(v.y / depth + 300.5f), TruncCoord(depth)};
                }
            }
            // A piece turned over shows its back at half brightness.
            const bool back = Cross(p.quad, 1, 2) < 0 || Cross(p.quad, 2, 3) < 0 || Cross(p.quad, 3, 0) < 0;
            p.quad.color = back ? kBackFace : kFrontFace;
        }
}

void overlap::DrawGlass(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawGlass");
    OverlapCopyWhole(ov.mpTo, target);
    GlassState* st = StateOf<GlassState>(ov);
    if (!st || !ov.mpFrom) return;
    for (GLASSPIECE& p : st->pieces) ov.mpFrom->StretchBltFast(target, &p.quad, kGlassBilinear);
}

const GLASSPIECE* overlap::GlassPieces(const CDIBOverlap& ov)
{
    if (ov.mnEffect != OV_GLASS) return nullptr;
    const GlassState* st = StateOf<GlassState>(ov);
    return st ? st->pieces : nullptr;
}
