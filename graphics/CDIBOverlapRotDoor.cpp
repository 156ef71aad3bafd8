// RotDoor, the revolving door: FROM turns away about an axis through the
// screen's centre and TO turns in from the other side, the half that turns
// away darkened by its depth. Each Move rebuilds the door quad from the
// progress; Draw fills black and blits the side shown.
#include <algorithm>
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "graphics/CMatrix.h"
#include "graphics/CVector.h"
#include "core/Trace.h"

namespace {

constexpr float kPi = 3.1415927f;
// The door is blitted with nearest sampling: perspective enlarges it at most
// 1.2 times, where smoothing changes little, and the shaded blit's bilinear
// spans cost five times as much (about 6 ms, most of the frame budget).
constexpr bool kDoorBilinear = false;

struct RotDoorState : OverlapState {
    int32_t nMode = 0;     // 1 horizontal axis, 2 the view axis, else vertical
    DIBVERTEX quad = {};   // rebuilt by every Move
    int32_t nSide = 0;     // 0 FROM shown, 1 TO
};

// The corner's place on screen and its shade, from the door's plane turned by
// `spin` and seen through `vp`.
DIBVERTEX::Point Project(int32_t x, int32_t y, const CMatrix& spin, const CMatrix& vp)
{
    CVector v(float(x - 400), float(y - 300), 0.0f, 1.0f);
    v.MulMatrix(spin);
    v.w = 1.0f;
    v.MulMatrix(vp);
    float px = v.x, py = v.y, depth = v.z;
    if (v.z != 0.0f) {
        const float k = v.z * 0.0004f;
        if (k > 0.1f) {
            px = v.x / k + 400.0f;
            py = v.y / k + 300.0f;
            depth = v.z - 2500.0f;
        } else {
            px = py = depth = 0.0f;
        }
    }
    const int32_t d = TruncCoord(depth);
    const int32_t shade = std::clamp<int32_t>(TruncCoord(float(d) * 0.51f), 0, 255);
    return {TruncCoord(px), TruncCoord(py), static_cast<int16_t>(shade)};
}

CDIBImage* SideImage(const CDIBOverlap& ov, int32_t side)
{
    return side ? ov.mpTo : ov.mpFrom;
}

}  // namespace

void overlap::StartRotDoor(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    TRACE("CDIBOverlap::InitRotDoor");
    ov.Begin(from, to, OV_ROTDOOR, record.mode.nTime);
    // The door is blended over black: both sides are made opaque (the owner's
    // pictures are changed).
    if (from) from->FillAlpha(255);
    if (to) to->FillAlpha(255);
    RotDoorState* s = MakeState<RotDoorState>(ov);
    if (!s) return;
    s->nMode = record.mode.nMode;
}

void overlap::MoveRotDoor(CDIBOverlap& ov, int32_t)
{
    TRACE("CDIBOverlap::MoveRotDoor");
    RotDoorState* s = StateOf<RotDoorState>(ov);
    if (!s) return;
    const float a = OverlapProgress(ov) * kPi;
    const float half = kPi / 2.0f;
    s->nSide = a < half ? 0 : 1;

    const CDIBImage* img = SideImage(ov, s->nSide);
    const int32_t w = img ? img->GetWidth() : 0, h = img ? img->GetHeight() : 0;
    const int16_t u1 = DibCoord(w - 1), v1 = DibCoord(h - 1);
    s->quad.src[0] = {0, 0};
    s->quad.src[1] = {u1, 0};
    s->quad.src[2] = {u1, v1};
    s->quad.src[3] = {0, v1};
    s->quad.color = 0xFFFFFFFFu;

    // TO, shown in the back half of the turn, is turned on by a half-turn so
    // that it faces the viewer unmirrored; from the very frame it is first
    // shown (a = pi / 2 exactly), else that one frame shows it mirrored, or
    // upside down about the view axis.
    const float turn = s->nSide ? a + kPi : a;
    CMatrix spin;
    switch (s->nMode) {
    case 1: spin.CreateRotX(turn); break;
    case 2: spin.CreateRotZ(turn); break;
    default: spin.CreateRotY(turn); break;
    }
    const CMatrix vp = OverlapCamera(2500.0f, 2500.0f, 0.1f);
    const int32_t corners[4][2] = {{0, 0}, {799, 0}, {799, 599}, {0, 599}};
    for (int k = 0; k < 4; ++k) s->quad.pos[k] = Project(corners[k][0], corners[k][1], spin, vp);
}

void overlap::DrawRotDoor(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawRotDoor");
    RotDoorState* s = StateOf<RotDoorState>(ov);
    if (!s || ov.mnTime < 1) return;
    target->FillFull(0);
    if (CDIBImage* img = SideImage(ov, s->nSide)) img->StretchBltBlendShadow(target, &s->quad, kDoorBilinear);
}

const DIBVERTEX* overlap::RotDoorQuad(const CDIBOverlap& ov, int32_t* side)
{
    if (ov.mnEffect != OV_ROTDOOR) return nullptr;
    const RotDoorState* s = StateOf<RotDoorState>(ov);
    if (!s) return nullptr;
    if (side) *side = s->nSide;
    return &s->quad;
}
