// Twist, the transition in which FROM shrinks into the centre of the screen on a
// whirling 50 x 50 mesh over TO: modes 0 and 1 whirl (alike), every other mode
// only shrinks. No per-frame work; each Draw builds the mesh from the progress.
//
// The mesh's points run from -25.5 to 23.5 cells about the centre, so it sits
// half a cell up and left of it: at the start FROM shows shifted a few pixels
// up and left, with TO in a thin strip at the right and bottom edges. Its source
// points stop short of FROM's last 16 columns and 12 rows.
#include <cmath>
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "core/Trace.h"

namespace {

constexpr int kPoints = 50;  // grid points a side; 49 cells

struct MeshPoint {
    int16_t x, y;  // on the screen
    int16_t u, v;  // in FROM
};

}  // namespace

void overlap::StartTwist(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    TRACE("CDIBOverlap::InitTwist");
    OverlapBeginMode(ov, from, to, OV_TWIST, record);
}

void overlap::DrawTwist(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawTwist");
    const OverlapModeState* s = StateOf<OverlapModeState>(ov);
    if (!s) return;
    OverlapCopyWhole(ov.mpTo, target);
    CDIBImage* from = ov.mpFrom;
    if (ov.mnTime >= ov.mnMaxTime || !from || from->IsEmpty()) return;

    const float t = OverlapProgress(ov);
    const float shrink = 1.0f - t;
    const float radius = std::sqrt(1250.0f);  // half the grid's diagonal
    const bool whirl = s->nMode == 0 || s->nMode == 1;
    MeshPoint mesh[kPoints][kPoints];
    for (int j = 0; j < kPoints; ++j) {
        for (int i = 0; i < kPoints; ++i) {
            const float vx = float(i) - 25.5f;
            const float vy = float(j) - 25.5f;
            const float len = std::sqrt(vx * vx + vy * vy);
            float a = std::atan2(vy, vx);
            if (a < 0.0f) a += kOverlapTwoPi;
            // Up to two extra turns at the corners by the end.
            if (whirl) a = a + len / radius * 12.566371f * t;
            MeshPoint& p = mesh[j][i];
            p.x = TruncCoord(len * std::cos(a) * 15.98f * shrink + 400.0f);
            p.y = TruncCoord(len * std::sin(a) * 11.98f * shrink + 300.0f);
            p.u = TruncCoord(float(i) * 15.98f);
            p.v = TruncCoord(float(j) * 11.98f);
        }
    }
    DIBVERTEX q;
    q.color = 0xFFFFFFFFu;
    for (int j = 0; j + 1 < kPoints; ++j) {
        for (int i = 0; i + 1 < kPoints; ++i) {
            const MeshPoint* corner[4] = {&mesh[j][i], &mesh[j][i + 1], &mesh[j + 1][i + 1], &mesh[j + 1][i]};
            for (int k = 0; k < 4; ++k) {
                q.pos[k] = {corner[k]->x, corner[k]->y, 0};
                q.src[k] = {corner[k]->u, corner[k]->v};
            }
            // Nearest sampling: at the start each cell is a one-to-one copy of
            // FROM, which bilinear weights would darken.
            from->StretchBltCopy(target, &q, false);
        }
    }
}
