// Slider: value and thumb place along a track, arrow steps, clicks and drags.
#include "framework/CDIBScrollCtrl.h"

#include <algorithm>
#include <cmath>

#include "framework/CBaseGame.h"
#include "graphics/CDIBSprite.h"
#include "platform/ByteStream.h"
#include "core/Trace.h"

namespace ctrl_input {
// Maps a value between mnMin and mnMax to a thumb position on a horizontal or vertical track, and
// maps the cursor back to a value. UpdateVertex does the first and CalcScrollPos the second, using
// the same margins, so both have to change together. Arrow keys along the track step the value by
// one, while clicks and drags set it from the cursor. The range may run downwards, with mnMin
// above mnMax.
bool LeftHeld();
int32_t CursorX();
int32_t CursorY();
}  // namespace ctrl_input

namespace {

constexpr int32_t kHorizontal = 0;
constexpr int32_t kVertical = 1;

// Truncation toward zero of a single-precision value, kept inside the i32 range
// (NaN gives 0).
int32_t TruncF(float v)
{
    if (std::isnan(v)) return 0;
    // 2147483520 is the largest float below 2^31. Converting a float outside the i32 range is
    // undefined in C++, hence the limits before the cast.
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483520.0f) return -2147483520;
    return static_cast<int32_t>(v);
}

}  // namespace

CDIBScrollCtrl::CDIBScrollCtrl(CBaseGame* parent) : CDIBBaseCtrl(parent) {}

CDIBScrollCtrl::~CDIBScrollCtrl() { TRACE("CDIBScrollCtrl::~CDIBScrollCtrl"); }

bool CDIBScrollCtrl::Initialize(CtrlParam* param)
{
    TRACE("CDIBScrollCtrl::Initialize");
    if (!CDIBBaseCtrl::Initialize(param)) return false;
    mnType = CTRL_SCROLL;
    // Cells 0 to 4 are the track in each state and cells 5 to 9 the thumb in the same state.
    std::copy(param->scroll.nCell, param->scroll.nCell + 10, mnCell);
    mnPos = param->scroll.nPos;  // not clamped
    mnScrollType = param->scroll.nType;
    mnMin = param->scroll.nMin;
    mnMax = param->scroll.nMax;
    mnStartMargin = param->scroll.nStartMargin;
    mnEndMargin = param->scroll.nEndMargin;
    mbUpdate = 1;
    mnState = mbEnable ? 0 : 3;
    UpdateVertex();
    return true;
}

// Tail after the base record: cells (10 x i32), then state, value, orientation,
// minimum, maximum, start margin, end margin (i32 each).
void CDIBScrollCtrl::Save(ByteWriter& out)
{
    TRACE("CDIBScrollCtrl::Save");
    CDIBBaseCtrl::Save(out);
    for (int32_t c : mnCell) out.I32(c);
    out.I32(mnState);
    out.I32(mnPos);
    out.I32(mnScrollType);
    out.I32(mnMin);
    out.I32(mnMax);
    out.I32(mnStartMargin);
    out.I32(mnEndMargin);
}

bool CDIBScrollCtrl::Load(ByteReader& in)
{
    TRACE("CDIBScrollCtrl::Load");
    bool ok = CDIBBaseCtrl::Load(in);
    // The fields have to be read in exactly the order Save writes them. The quads are not stored
    // and are rebuilt afterwards.
    for (int32_t& c : mnCell) c = in.I32();
    mnState = in.I32();
    mnPos = in.I32();
    mnScrollType = in.I32();
    mnMin = in.I32();
    mnMax = in.I32();
    mnStartMargin = in.I32();
    mnEndMargin = in.I32();
    UpdateVertex();
    return ok && in.Ok();
}

bool CDIBScrollCtrl::IsHit()
{
    TRACE("CDIBScrollCtrl::IsHit");
    // Only the track quad counts as a hit; a part of the thumb that sticks out beyond it does not.
    return IsHitQuad(mVertex[0]);
}

void CDIBScrollCtrl::UpdateVertex()
{
    TRACE("CDIBScrollCtrl::UpdateVertex");
    if (!mpParts || mnState < 0 || mnState > 4) return;
    const SprtInfo* track = mpParts->GetSprtInfo(mnCell[mnState]);
    const SprtInfo* thumb = mpParts->GetSprtInfo(mnCell[5 + mnState]);
    mpParts->SetVertex(&mVertex[0], mnCell[mnState], mPos.x, mPos.y, mnColor);
    if (!track || !thumb) return;
    // Without a range the thumb rests at the start of the track.
    float t = 0.0f;
    // The differences are taken in 64 bits so that extreme limits cannot overflow. A downward
    // range works too: with 100 to 0 and value 75, -25 / -100 gives 0.25.
    if (mnMax != mnMin)
        t = static_cast<float>(static_cast<float>(int64_t(mnPos) - mnMin) / static_cast<float>(int64_t(mnMax) - mnMin));
    int32_t tx, ty;
    if (mnScrollType == kHorizontal) {
        // With a track 200 wide, margins of 10 and t = 0.25, the usable length is 180 and the
        // thumb's centre lies 10 + 45 = 55 from the left edge. Half the thumb width is then taken
        // off to get its left side. Margins larger than the track leave a length of 0.
        const int32_t len = std::max(0, track->width - mnStartMargin - mnEndMargin);
        tx = mPos.x + mnStartMargin + TruncF(static_cast<float>(len) * t) - thumb->width / 2;
        ty = mPos.y + (track->height - thumb->height) / 2;
    } else if (mnScrollType == kVertical) {
        const int32_t len = std::max(0, track->height - mnStartMargin - mnEndMargin);
        ty = mPos.y + mnStartMargin + TruncF(static_cast<float>(len) * t) - thumb->height / 2;
        tx = mPos.x + (track->width - thumb->width) / 2;
    } else {
        // With any other orientation only the track quad is refreshed and the thumb quad stays as
        // it was.
        return;
    }
    mpParts->SetVertex(&mVertex[1], mnCell[5 + mnState], tx, ty, mnColor);
}

int32_t CDIBScrollCtrl::CalcScrollPos(int32_t cx, int32_t cy)
{
    TRACE("CDIBScrollCtrl::CalcScrollPos");
    // The state is clamped because it indexes mnCell, and a loaded state may lie outside 0 to 4.
    const SprtInfo* track = mpParts ? mpParts->GetSprtInfo(mnCell[std::clamp(mnState, 0, 4)]) : nullptr;
    if (!track) return mnMin;
    int32_t d, len;
    if (mnScrollType == kHorizontal) {
        // Reverses the thumb calculation: a cursor 55 from the left edge with a margin of 10 gives
        // d = 45, and 45 / 180 is 0.25 of the range.
        d = cx - mPos.x - mnStartMargin;
        len = track->width - mnEndMargin - mnStartMargin;
    } else if (mnScrollType == kVertical) {
        d = cy - mPos.y - mnStartMargin;
        len = track->height - mnEndMargin - mnStartMargin;
    } else {
        return 0;
    }
    float f;
    if (len <= 0)
        f = d > 0 ? 1.0f : 0.0f;  // no usable length: the start or the end
    else
        f = static_cast<float>(d) / static_cast<float>(len);
    // A cursor before the start margin or past the end margin is held at the nearest limit.
    if (!(f > 0.0f)) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    // For a downward range this is negative, so 100 to 0 at 0.25 gives 100 - 25 = 75.
    const float range = static_cast<float>(int64_t(mnMax) - mnMin);
    return static_cast<int32_t>(mnMin + int64_t(TruncF(f * range)));
}

bool CDIBScrollCtrl::SetScrollPos(int32_t pos)
{
    TRACE("CDIBScrollCtrl::SetScrollPos");
    // std::clamp requires its lower bound not to exceed the upper one, so the limits are sorted
    // first for downward ranges.
    mnPos = std::clamp(pos, std::min(mnMin, mnMax), std::max(mnMin, mnMax));
    mbUpdate = 1;
    mbDecide = 1;
    return true;
}

bool CDIBScrollCtrl::StepValue(int32_t dir)
{
    TRACE("CDIBScrollCtrl::StepValue");
    if (!mbForcus) return false;
    // A negative dir moves towards mnMin and any other towards mnMax, whichever is larger. With 10
    // to 0 and value 4, +1 gives 3 and -1 gives 5. At a limit the value stays, yet the step still
    // counts as decided and returns true.
    if (dir < 0)
        mnPos = (mnMin < mnMax) ? std::max(mnPos - 1, mnMin) : std::min(mnPos + 1, mnMin);
    else
        mnPos = (mnMin < mnMax) ? std::min(mnPos + 1, mnMax) : std::max(mnPos - 1, mnMax);
    mbUpdate = 1;
    mbDecide = 1;
    return true;
}

void CDIBScrollCtrl::SetEnable(bool enable)
{
    TRACE("CDIBScrollCtrl::SetEnable");
    if ((mbEnable != 0) == enable) return;
    CDIBBaseCtrl::SetEnable(enable);
    mnState = mbForcus ? (mbEnable ? 1 : 4) : (mbEnable ? 0 : 3);
}

void CDIBScrollCtrl::UpdateRGN(CDIBImage* image)
{
    TRACE("CDIBScrollCtrl::UpdateRGN");
    // Both quads are added, since the thumb may reach beyond the track.
    AddQuadsToRGN(image, mVertex, 2);
}

void CDIBScrollCtrl::Draw(CDIBImage* target, bool force)
{
    TRACE("CDIBScrollCtrl::Draw");
    if (mbUpdate || force) Blt(target);
    mbUpdate = 0;
}

void CDIBScrollCtrl::Blt(CDIBImage* target)
{
    TRACE("CDIBScrollCtrl::Blt");
    if (!mbShow || !target || !mpParts) return;
    // The track goes first so that the thumb lies on top of it.
    mpParts->StretchBltBlend(target, &mVertex[0], false);
    mpParts->StretchBltBlend(target, &mVertex[1], false);
}

bool CDIBScrollCtrl::OnGetForcus()
{
    TRACE("CDIBScrollCtrl::OnGetForcus");
    if (!CDIBBaseCtrl::OnGetForcus()) return false;
    mnState = mbEnable ? 1 : 4;
    return true;
}

bool CDIBScrollCtrl::OnKillForcus()
{
    TRACE("CDIBScrollCtrl::OnKillForcus");
    if (!CDIBBaseCtrl::OnKillForcus()) return false;
    mnState = mbEnable ? 0 : 3;
    return true;
}

void CDIBScrollCtrl::OnLockInput()
{
    TRACE("CDIBScrollCtrl::OnLockInput");
    OnKillForcus();
}

bool CDIBScrollCtrl::OnChangeInputType()
{
    TRACE("CDIBScrollCtrl::OnChangeInputType");
    if (!CDIBBaseCtrl::OnChangeInputType()) return false;
    mnState = mbEnable ? 0 : 3;
    return true;
}

bool CDIBScrollCtrl::OnKeyEnterDown()
{
    TRACE("CDIBScrollCtrl::OnKeyEnterDown");
    if (!CDIBBaseCtrl::OnKeyEnterDown()) return false;
    mnState = 2;
    return true;
}

bool CDIBScrollCtrl::OnKeyEnterUp()
{
    TRACE("CDIBScrollCtrl::OnKeyEnterUp");
    if (!CDIBBaseCtrl::OnKeyEnterUp()) return false;
    mnState = 1;
    return true;
}

bool CDIBScrollCtrl::OnKeyUpBtn()
{
    TRACE("CDIBScrollCtrl::OnKeyUpBtn");
    // Only the arrow keys along the track change the value; the ones across it keep their base
    // behaviour.
    return mnScrollType == kVertical ? StepValue(-1) : CDIBBaseCtrl::OnKeyUpBtn();
}

bool CDIBScrollCtrl::OnKeyDownBtn()
{
    TRACE("CDIBScrollCtrl::OnKeyDownBtn");
    return mnScrollType == kVertical ? StepValue(+1) : CDIBBaseCtrl::OnKeyDownBtn();
}

bool CDIBScrollCtrl::OnKeyLeftBtn()
{
    TRACE("CDIBScrollCtrl::OnKeyLeftBtn");
    return mnScrollType == kHorizontal ? StepValue(-1) : CDIBBaseCtrl::OnKeyLeftBtn();
}

bool CDIBScrollCtrl::OnKeyRightBtn()
{
    TRACE("CDIBScrollCtrl::OnKeyRightBtn");
    return mnScrollType == kHorizontal ? StepValue(+1) : CDIBBaseCtrl::OnKeyRightBtn();
}

bool CDIBScrollCtrl::OnMouseLBtnDown()
{
    TRACE("CDIBScrollCtrl::OnMouseLBtnDown");
    if (!CDIBBaseCtrl::OnMouseLBtnDown()) return false;
    mnState = 2;
    // A press anywhere on the track moves the value straight to the cursor, not by a step.
    mnPos = CalcScrollPos(ctrl_input::CursorX(), ctrl_input::CursorY());
    return true;
}

bool CDIBScrollCtrl::OnMouseMove()
{
    TRACE("CDIBScrollCtrl::OnMouseMove");
    // Read before the base handler so that its changes cannot affect the test.
    const bool dragging = PushLocked() && ctrl_input::LeftHeld();
    if (!CDIBBaseCtrl::OnMouseMove()) return false;
    if (dragging) {
        int32_t v = CalcScrollPos(ctrl_input::CursorX(), ctrl_input::CursorY());
        // mbDecide is raised only when the value really changes, so small cursor moves within one
        // value report nothing.
        if (v != mnPos) {
            mnPos = v;
            mbDecide = 1;
        }
        // Off the track the value still follows the cursor; only the pressed look is dropped.
        mnState = IsHit() ? 2 : 0;
    }
    return true;
}
