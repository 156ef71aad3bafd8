// Check box: unchecked and checked looks, flips on Enter and on a release over it.
#include "framework/CDIBCheckCtrl.h"

#include <algorithm>

#include "framework/CBaseGame.h"
#include "graphics/CDIBSprite.h"
#include "platform/ByteStream.h"
#include "core/Trace.h"

namespace ctrl_input {
// Shows a two-valued box with ten cells and flips its value on an accepted Enter release or a
// mouse release over it. States 0 to 4 are the unchecked looks and 5 to 9 the checked ones, each
// in the order resting, focused, pressed, disabled, focused and disabled. The handlers let the
// base control accept an event before they touch value or state, and UpdateVertex turns the state
// into the quad used for hits and drawing.
bool LeftHeld();
}

CDIBCheckCtrl::CDIBCheckCtrl(CBaseGame* parent) : CDIBBaseCtrl(parent) {}

CDIBCheckCtrl::~CDIBCheckCtrl() { TRACE("CDIBCheckCtrl::~CDIBCheckCtrl"); }

// A checked, disabled box gives 8, which is 3, the unchecked disabled look, plus 5.
int32_t CDIBCheckCtrl::RestState() const { return mbCheck ? (mbEnable ? 5 : 8) : (mbEnable ? 0 : 3); }

bool CDIBCheckCtrl::Initialize(CtrlParam* param)
{
    TRACE("CDIBCheckCtrl::Initialize");
    if (!CDIBBaseCtrl::Initialize(param)) return false;
    mnType = CTRL_CHECK;
    std::copy(param->check.nCell, param->check.nCell + 10, mnCell);
    mbCheck = param->check.bCheck ? 1 : 0;
    mbUpdate = 1;
    // RestState reads mbCheck and UpdateVertex reads mnState, so these steps depend on the order
    // value, state, quad.
    mnState = RestState();
    UpdateVertex();
    return true;
}

// Tail after the base record: cells (10 x i32), state (i32), checked (u8).
void CDIBCheckCtrl::Save(ByteWriter& out)
{
    TRACE("CDIBCheckCtrl::Save");
    CDIBBaseCtrl::Save(out);
    for (int32_t c : mnCell) out.I32(c);
    out.I32(mnState);
    out.U8(mbCheck);
}

bool CDIBCheckCtrl::Load(ByteReader& in)
{
    TRACE("CDIBCheckCtrl::Load");
    bool ok = CDIBBaseCtrl::Load(in);
    for (int32_t& c : mnCell) c = in.I32();
    mnState = in.I32();
    // The byte is stored as read; the code here tests it only for zero or nonzero.
    mbCheck = in.U8();
    UpdateVertex();
    return ok && in.Ok();
}

bool CDIBCheckCtrl::IsHit()
{
    TRACE("CDIBCheckCtrl::IsHit");
    return IsHitQuad(mVertex);
}

void CDIBCheckCtrl::UpdateVertex()
{
    TRACE("CDIBCheckCtrl::UpdateVertex");
    // A state outside 0 to 9, as a loaded record might hold, leaves the quad as it was and never
    // indexes mnCell.
    if (!mpParts || mnState < 0 || mnState > 9) return;
    mpParts->SetVertex(&mVertex, mnCell[mnState], mPos.x, mPos.y, mnColor);
}

void CDIBCheckCtrl::SetEnable(bool enable)
{
    TRACE("CDIBCheckCtrl::SetEnable");
    // An unchanged setting returns early, so a pressed look survives a repeated call.
    if ((mbEnable != 0) == enable) return;
    CDIBBaseCtrl::SetEnable(enable);
    if (mbCheck)
        mnState = mbEnable ? (mbForcus ? 6 : 5) : (mbForcus ? 9 : 8);
    else
        mnState = mbEnable ? (mbForcus ? 1 : 0) : (mbForcus ? 4 : 3);
}

void CDIBCheckCtrl::SetCheck(bool check)
{
    TRACE("CDIBCheckCtrl::SetCheck");
    mbCheck = check ? 1 : 0;
    mbUpdate = 1;
    mnState = RestState();
}

void CDIBCheckCtrl::UpdateRGN(CDIBImage* image)
{
    TRACE("CDIBCheckCtrl::UpdateRGN");
    AddQuadsToRGN(image, &mVertex, 1);
}

void CDIBCheckCtrl::Draw(CDIBImage* target, bool force)
{
    TRACE("CDIBCheckCtrl::Draw");
    if (mbUpdate || force) Blt(target);
    mbUpdate = 0;
}

void CDIBCheckCtrl::Blt(CDIBImage* target)
{
    TRACE("CDIBCheckCtrl::Blt");
    if (!mbShow || !target || !mpParts) return;
    mpParts->StretchBltBlend(target, &mVertex, false);
}

bool CDIBCheckCtrl::OnGetForcus()
{
    TRACE("CDIBCheckCtrl::OnGetForcus");
    if (!CDIBBaseCtrl::OnGetForcus()) return false;
    mnState = mbCheck ? (mbEnable ? 6 : 9) : (mbEnable ? 1 : 4);
    return true;
}

bool CDIBCheckCtrl::OnKillForcus()
{
    TRACE("CDIBCheckCtrl::OnKillForcus");
    if (!CDIBBaseCtrl::OnKillForcus()) return false;
    mnState = RestState();
    return true;
}

void CDIBCheckCtrl::OnLockInput()
{
    TRACE("CDIBCheckCtrl::OnLockInput");
    OnKillForcus();
}

bool CDIBCheckCtrl::OnChangeInputType()
{
    TRACE("CDIBCheckCtrl::OnChangeInputType");
    if (!CDIBBaseCtrl::OnChangeInputType()) return false;
    mnState = RestState();
    return true;
}

bool CDIBCheckCtrl::OnKeyEnterDown()
{
    TRACE("CDIBCheckCtrl::OnKeyEnterDown");
    if (!CDIBBaseCtrl::OnKeyEnterDown()) return false;
    mnState = mbCheck ? 7 : 2;
    return true;
}

bool CDIBCheckCtrl::OnKeyEnterUp()
{
    TRACE("CDIBCheckCtrl::OnKeyEnterUp");
    if (!CDIBBaseCtrl::OnKeyEnterUp()) return false;
    // The value flips before the state is chosen, so an unchecked box becomes checked and takes
    // state 6, the focused checked look.
    mbCheck = mbCheck ? 0 : 1;
    mnState = mbCheck ? 6 : 1;
    return true;
}

bool CDIBCheckCtrl::OnMouseLBtnDown()
{
    TRACE("CDIBCheckCtrl::OnMouseLBtnDown");
    if (!CDIBBaseCtrl::OnMouseLBtnDown()) return false;
    mnState = mbCheck ? 7 : 2;
    return true;
}

bool CDIBCheckCtrl::OnMouseLBtnUp()
{
    TRACE("CDIBCheckCtrl::OnMouseLBtnUp");
    // The hit is tested before the base handler runs, so the answer describes the box as it was at
    // the release.
    const bool over = IsHit();
    if (!CDIBBaseCtrl::OnMouseLBtnUp()) return false;
    if (over) {
        mbCheck = mbCheck ? 0 : 1;
        mnState = mbCheck ? 6 : 1;
    } else {
        // A release away from the box keeps the value and only restores the resting look.
        mnState = mbCheck ? 5 : 0;
    }
    return true;
}

bool CDIBCheckCtrl::OnMouseMove()
{
    TRACE("CDIBCheckCtrl::OnMouseMove");
    const bool dragging = PushLocked() && ctrl_input::LeftHeld();
    if (!CDIBBaseCtrl::OnMouseMove()) return false;
    // Dragging changes just the look, between pressed and resting; the value waits for the
    // release.
    if (dragging) mnState = IsHit() ? (mbCheck ? 7 : 2) : (mbCheck ? 5 : 0);
    return true;
}
