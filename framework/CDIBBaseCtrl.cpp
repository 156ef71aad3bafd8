// Control base: set-up from the descriptor, the input step, focus and save record.
#include "framework/CDIBBaseCtrl.h"

#include <cstring>

#include "framework/CBaseGame.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "platform/ByteStream.h"
#include "resources/CFileJoin.h"
#include "framework/CInput.h"
#include "core/GameConst.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace {

// Virtual-key codes of the keys the controls read.
constexpr uint8_t kVkLButton = 1;
constexpr uint8_t kVkTab = 9;
constexpr uint8_t kVkReturn = 13;
constexpr uint8_t kVkLeft = 37;
constexpr uint8_t kVkUp = 38;
constexpr uint8_t kVkRight = 39;
constexpr uint8_t kVkDown = 40;

// Key-table modes.
constexpr int32_t kHeld = 2;
// The down and up edges drive Enter and the left button, while the repeat mode drives the arrows
// and Tab, so holding an arrow can keep moving the focus.
constexpr int32_t kWentDown = 3;
constexpr int32_t kWentUp = 4;
constexpr int32_t kRepeat = 5;

// Asked of the services on every use and not kept, because the poller may be absent; each caller
// tests for null.
CInput* Input() { return GetServices().GetInput(); }

// Without a poller every key reads as not pressed, so callers need no test of their own.
bool Key(uint8_t vk, int32_t mode)
{
    CInput* input = Input();
    if (!input) return false;
    KEYTBL entry = {vk, mode};
    return input->CheckKey(&entry);
}

}  // namespace

// Shared with the kinds: the cursor and the button state through the poller.
namespace ctrl_input {
bool LeftHeld() { return Key(kVkLButton, kHeld); }
int32_t CursorX()
{
    // With no poller the cursor reads as -1, -1, just outside the top left of the client area.
    CInput* input = Input();
    return input ? input->mnMouseX : -1;
}
int32_t CursorY()
{
    CInput* input = Input();
    return input ? input->mnMouseY : -1;
}
}  // namespace ctrl_input

CDIBBaseCtrl::CDIBBaseCtrl(CBaseGame* parent) : mpParent(parent) {}

// The qualified call names the version that runs here: during destruction virtual dispatch no
// longer reaches a derived Release, so each kind releases its own sprites in its own destructor.
CDIBBaseCtrl::~CDIBBaseCtrl()
{
    TRACE("CDIBBaseCtrl::~CDIBBaseCtrl");
    CDIBBaseCtrl::Release();
}

// Fills the control from the descriptor. The old sprite goes first, so a null descriptor or an
// unreadable sprite leaves the control without one.
bool CDIBBaseCtrl::Initialize(CtrlParam* param)
{
    TRACE("CDIBBaseCtrl::Initialize");
    // A virtual call, so setting up a button again also drops its caption sprite.
    Release();
    if (!param) return false;
    // Writes into the caller's descriptor: a name that fills the whole field would otherwise have
    // no end for Read to stop at.
    param->szParts[kCtrlNameBytes - 1] = '\0';
    CSpriteCache* cache = GetServices().GetSpriteCache();
    mpParts = cache ? cache->Read(param->szParts) : nullptr;
    if (!mpParts) {
        GetServices().ErrorRead("CDIBBaseCtrl", param->szParts);
        return false;
    }
    CopyFixed(mszHitFName, sizeof(mszHitFName), std::string_view(param->szHitMap, FixedLength(param->szHitMap, kCtrlNameBytes)));
    // A neutral kind; the derived Initialize sets its own after this returns, as the button does
    // with CTRL_BUTTON.
    mnType = 0;
    mnID = param->nID;
    mnHitNo = param->nHitNo;
    mbForcus = 0;
    mbShow = param->bShow ? 1 : 0;
    mbEnable = param->bEnable ? 1 : 0;
    mPos.x = param->nX;
    mPos.y = param->nY;
    mnColor = param->nColor;
    mbEnterSE = param->bEnterSE ? 1 : 0;
    mbOncurSE = param->bOncurSE ? 1 : 0;
    mnJumpCount = param->nJumpCount;
    std::memcpy(mnJump, param->nJump, sizeof(mnJump));
    mbDecide = 0;
    mbInputEnable = 1;
    mbCancelSE = param->bCancelSE ? 1 : 0;
    return true;
}

// Hands the sprite back to the cache rather than deleting it. The pointer is cleared, so a second
// call does nothing.
void CDIBBaseCtrl::Release()
{
    TRACE("CDIBBaseCtrl::Release");
    if (mpParts) {
        if (CSpriteCache* cache = GetServices().GetSpriteCache()) cache->Free(mpParts);
        mpParts = nullptr;
    }
}

// Save record of every control (little-endian, packed), the kind's tail follows:
//   off   size  field
//   0     1     update
//   1     4     last input mode
//   5     1     entered
//   6     256   parts sprite name (the cache key)
//   262   256   hit-map name
//   518   4     kind
//   522   4     id
//   526   4     hit number
//   530   1     focus
//   531   1     shown
//   532   1     enabled
//   533   8     x, y
//   541   4     colour
//   545   1     enter sound
//   546   1     cursor sound
//   547   4     jump-row count
//   551   5120  jump table [256][5]
//   5671  1     decided
//   5672  1     input enabled
//   5673  1     cancel sound
void CDIBBaseCtrl::Save(ByteWriter& out)
{
    TRACE("CDIBBaseCtrl::Save");
    out.U8(mbUpdate);
    out.I32(mnInputMode);
    out.U8(mbEnter);
    const char* key = nullptr;
    CSpriteCache* cache = GetServices().GetSpriteCache();
    // The sprite is saved by name, since a pointer means nothing in a later run; Load reads it
    // from the cache again.
    if (mpParts && cache) key = cache->GetDataID(mpParts);
    out.FixedString(key ? std::string_view(key, FixedLength(key, 32)) : std::string_view(), kCtrlNameBytes);
    out.FixedString(std::string_view(mszHitFName, FixedLength(mszHitFName, kCtrlNameBytes)), kCtrlNameBytes);
    out.I32(mnType);
    out.I32(mnID);
    out.I32(mnHitNo);
    out.U8(mbForcus);
    out.U8(mbShow);
    out.U8(mbEnable);
    out.I32(mPos.x);
    out.I32(mPos.y);
    out.U32(mnColor);
    out.U8(mbEnterSE);
    out.U8(mbOncurSE);
    out.I32(mnJumpCount);
    for (auto& row : mnJump)
        for (int32_t v : row) out.I32(v);
    out.U8(mbDecide);
    out.U8(mbInputEnable);
    out.U8(mbCancelSE);
}

// Reads the fields in the order Save wrote them, then swaps the sprite. The result tells only
// whether the record was long enough.
bool CDIBBaseCtrl::Load(ByteReader& in)
{
    TRACE("CDIBBaseCtrl::Load");
    mbUpdate = in.U8();
    mnInputMode = in.I32();
    mbEnter = in.U8();
    std::string parts = in.FixedString(kCtrlNameBytes);
    std::string hit = in.FixedString(kCtrlNameBytes);
    // Stops before the names are used if the first 518 bytes are short; the update flag, input
    // mode and enter flag have already been overwritten by then.
    if (in.Failed()) return false;
    CopyFixed(mszHitFName, sizeof(mszHitFName), hit);
    mnType = in.I32();
    mnID = in.I32();
    mnHitNo = in.I32();
    mbForcus = in.U8();
    mbShow = in.U8();
    mbEnable = in.U8();
    mPos.x = in.I32();
    mPos.y = in.I32();
    mnColor = in.U32();
    mbEnterSE = in.U8();
    mbOncurSE = in.U8();
    mnJumpCount = in.I32();
    for (auto& row : mnJump)
        for (int32_t& v : row) v = in.I32();
    mbDecide = in.U8();
    mbInputEnable = in.U8();
    mbCancelSE = in.U8();
    // A name that cannot be read leaves the control without a sprite, silently.
    CDIBBaseCtrl::Release();
    CSpriteCache* cache = GetServices().GetSpriteCache();
    if (cache && !parts.empty()) mpParts = cache->Read(parts.c_str());
    return in.Ok();
}

// With a hit map, the map number under the cursor must equal this control's number. Without one,
// only a control numbered -1 is hit, wherever the cursor is.
bool CDIBBaseCtrl::IsHit()
{
    TRACE("CDIBBaseCtrl::IsHit");
    if (mszHitFName[0]) {
        CInput* input = Input();
        return input && input->GetHitMapNo(mszHitFName) == mnHitNo;
    }
    return mnHitNo == -1;
}

bool CDIBBaseCtrl::IsHitQuad(const DIBVERTEX& quad)
{
    TRACE("CDIBBaseCtrl::IsHitQuad");
    if (mszHitFName[0]) {
        CInput* input = Input();
        return input && input->GetHitMapNo(mszHitFName) == mnHitNo;
    }
    // Widened to 64 bits so that the products below cannot overflow.
    const int64_t cx = ctrl_input::CursorX();
    const int64_t cy = ctrl_input::CursorY();
    bool inside = true;
    for (int k = 0; k < 4; ++k) {
        const auto& e = quad.pos[k];
        const auto& s = quad.pos[(k + 1) & 3];
        // The sign tells on which side of the edge from e to s the cursor lies. For the edge (0,0)
        // to (100,0), a cursor at y = 10 gives -1000, inside, and y = -5 gives 500, outside. The
        // corners must therefore run clockwise on the screen; zero, on the edge itself, counts as
        // inside.
        int64_t cross = (int64_t(s.y) - e.y) * (cx - e.x) - (int64_t(s.x) - e.x) * (cy - e.y);
        if (cross > 0) {
            inside = false;
            break;
        }
    }
    // A control numbered -1 matches even when the cursor is outside, the same rule as in IsHit.
    return (inside ? mnHitNo : -1) == mnHitNo;
}

// The old sprite is released before the new one is read, so a failure or a null name leaves the
// control with no sprite.
bool CDIBBaseCtrl::SetParts(const char* name)
{
    TRACE("CDIBBaseCtrl::SetParts");
    CDIBBaseCtrl::Release();
    CSpriteCache* cache = GetServices().GetSpriteCache();
    mpParts = (cache && name) ? cache->Read(name) : nullptr;
    return mpParts != nullptr;
}

// The name is kept even when the file cannot be opened; the result only reports whether it could.
// Opening serves as the test, so the file is closed at once.
bool CDIBBaseCtrl::SetHitFName(const char* name)
{
    TRACE("CDIBBaseCtrl::SetHitFName");
    CopyFixed(mszHitFName, sizeof(mszHitFName), name ? std::string_view(name) : std::string_view());
    CFileJoin* data = GetServices().GetFileJoin(game::DATA);
    if (!data || !data->Open(mszHitFName)) return false;
    data->Close();
    return true;
}

// Hiding also needs the update flag: AddQuadsToRGN then adds the old quad alone, which erases the
// picture.
void CDIBBaseCtrl::SetShow(bool show)
{
    TRACE("CDIBBaseCtrl::SetShow");
    mbShow = show ? 1 : 0;
    mbUpdate = 1;
}

void CDIBBaseCtrl::SetEnable(bool enable)
{
    TRACE("CDIBBaseCtrl::SetEnable");
    // A focused control may hold the owner's lock, and once disabled it would ignore the Enter
    // release that gives the lock back. Releasing it here keeps the other controls from staying
    // shut out.
    if ((mbEnable != 0) != enable && mbForcus) SetOwnerPushLock(false);
    mbEnable = enable ? 1 : 0;
    mbUpdate = 1;
}

// The quad is left at the old place on purpose of the redraw: AddQuadsToRGN needs it to erase the
// old picture before UpdateVertex moves it.
void CDIBBaseCtrl::SetPos(int32_t x, int32_t y)
{
    TRACE("CDIBBaseCtrl::SetPos");
    mPos.x = x;
    mPos.y = y;
    mbUpdate = 1;
}

void CDIBBaseCtrl::SetColor(uint32_t color)
{
    TRACE("CDIBBaseCtrl::SetColor");
    mnColor = color;
    mbUpdate = 1;
}

int32_t CDIBBaseCtrl::GetJumpID(int32_t row, int32_t dir)
{
    if (row < 0 || row >= kJumpRows || dir < 0 || dir >= kJumpDirs) return -1;
    return mnJump[row][dir];
}

// Rows are choices in order of preference: the first target that exists and is shown wins. If row
// 0 names control 5, hidden, and row 1 names control 7, shown, the result is 7. Disabled targets
// are accepted, and -1 means no move.
int32_t CDIBBaseCtrl::GetJumpToCtrlID(int32_t dir)
{
    TRACE("CDIBBaseCtrl::GetJumpToCtrlID");
    if (dir < 0 || dir >= kJumpDirs || !mpParent) return -1;
    // A saved or described count above the table size is cut to it, so the loop stays inside
    // mnJump.
    const int32_t rows = mnJumpCount < kJumpRows ? mnJumpCount : kJumpRows;
    for (int32_t row = 0; row < rows; ++row) {
        int32_t target = mnJump[row][dir];
        if (target == -1) continue;
        CDIBBaseCtrl* ctrl = mpParent->GetCtrl(target);
        if (ctrl && ctrl->IsShow()) return target;
    }
    return -1;
}

bool CDIBBaseCtrl::PushLocked() { return mpParent && mpParent->IsPushLock(); }

void CDIBBaseCtrl::SetOwnerPushLock(bool lock)
{
    if (mpParent) mpParent->SetPushLock(lock);
}

// mbEnterSE decides whether a sound plays at all; mbCancelSE only picks which one, 0 for cancel or
// 1 for enter.
void CDIBBaseCtrl::PlayEnterSE()
{
    if (mbEnterSE) GetServices().PlaySysSE(mbCancelSE ? 0 : 1);
}

void CDIBBaseCtrl::Move()
{
    TRACE("CDIBBaseCtrl::Move");
    // Turns the choice made in the previous step into the decision and reads no input this time.
    // It stands before the other tests, so a control hidden or locked since then still reports its
    // choice.
    if (mbEnter) {
        mbDecide = 1;
        mbEnter = 0;
        return;
    }
    mbDecide = 0;
    if (!mbShow) return;
    if (!mbInputEnable) {
        OnLockInput();
        return;
    }
    CInput* input = Input();
    if (!input) return;
    // Focus marks the control that took the lock, so it alone goes on receiving input until it
    // lets go.
    if (!PushLocked() || mbForcus) {
        if (input->mnInputMode == 0)
            OnKeyInput();
        else if (input->mnInputMode == 1)
            OnMouseInput();
    }
    mnInputMode = input->mnInputMode;
}

// Handles one key event per step, the first match in this order, so Enter beats the arrows. It
// returns true once a handler has run, even if that handler refused the event.
bool CDIBBaseCtrl::OnKeyInput()
{
    TRACE("CDIBBaseCtrl::OnKeyInput");
    if (Key(kVkReturn, kWentDown)) return OnKeyEnterDown(), true;
    if (Key(kVkReturn, kWentUp)) return OnKeyEnterUp(), true;
    if (Key(kVkUp, kRepeat)) return OnKeyUpBtn(), true;
    if (Key(kVkDown, kRepeat)) return OnKeyDownBtn(), true;
    if (Key(kVkLeft, kRepeat)) return OnKeyLeftBtn(), true;
    if (Key(kVkRight, kRepeat)) return OnKeyRightBtn(), true;
    if (Key(kVkTab, kRepeat)) return OnKeyTabBtn(), true;
    return false;
}

// A button edge is handled before movement, so a press or release made while the mouse moves is
// not lost to OnMouseMove.
bool CDIBBaseCtrl::OnMouseInput()
{
    TRACE("CDIBBaseCtrl::OnMouseInput");
    CInput* input = Input();
    if (Key(kVkLButton, kWentDown)) return OnMouseLBtnDown(), true;
    if (Key(kVkLButton, kWentUp)) return OnMouseLBtnUp(), true;
    if (input && input->mbMouseActive) return OnMouseMove(), true;
    return false;
}

// Clears the focus directly instead of through OnKillForcus, so no sub-step can refuse it; the
// lock goes too, or a half-finished press would keep holding it.
bool CDIBBaseCtrl::OnChangeInputType()
{
    TRACE("CDIBBaseCtrl::OnChangeInputType");
    if (PushLocked()) SetOwnerPushLock(false);
    mbForcus = 0;
    mbUpdate = 1;
    return true;
}

bool CDIBBaseCtrl::OnGetForcus()
{
    TRACE("CDIBBaseCtrl::OnGetForcus");
    if (mbForcus || PushLocked()) return false;
    mbForcus = 1;
    mbUpdate = 1;
    // A pending choice mutes the cursor sound: OnMouseLBtnUp drops the focus and asks for it back
    // just after the enter sound.
    if (!mbEnter && mbOncurSE) GetServices().PlaySysSE(2);
    return true;
}

// Refuses while the owner is locked, so code that ends a press must release the lock before
// calling this.
bool CDIBBaseCtrl::OnKillForcus()
{
    TRACE("CDIBBaseCtrl::OnKillForcus");
    if (!mbForcus || PushLocked()) return false;
    mbForcus = 0;
    mbUpdate = 1;
    return true;
}

// Takes the lock until Enter comes up, so focus cannot wander during the press.
bool CDIBBaseCtrl::OnKeyEnterDown()
{
    TRACE("CDIBBaseCtrl::OnKeyEnterDown");
    if (!mbEnable || !mbForcus) return false;
    SetOwnerPushLock(true);
    mbUpdate = 1;
    return true;
}

bool CDIBBaseCtrl::OnKeyEnterUp()
{
    TRACE("CDIBBaseCtrl::OnKeyEnterUp");
    if (!mbEnable || !mbForcus) return false;
    PlayEnterSE();
    SetOwnerPushLock(false);
    // Only marks the choice; the next Move turns it into the decision.
    mbEnter = 1;
    mbUpdate = 1;
    return true;
}

// The target is looked up before the focus is given up, so with nowhere to go the focus stays
// here. The owner is asked by id and moves the focus itself.
bool CDIBBaseCtrl::MoveForcus(int32_t dir)
{
    TRACE("CDIBBaseCtrl::MoveForcus");
    if (!mbForcus) return false;
    int32_t target = GetJumpToCtrlID(dir);
    if (target == -1) return false;
    OnKillForcus();
    if (mpParent) mpParent->SetForcusReq(target);
    return true;
}

bool CDIBBaseCtrl::OnMouseLBtnDown()
{
    TRACE("CDIBBaseCtrl::OnMouseLBtnDown");
    if (!mbEnable || !mbForcus || !IsHit()) return false;
    SetOwnerPushLock(true);
    mbUpdate = 1;
    return true;
}

// Choosing needs both the focus and the cursor still over the control, so dragging off before
// letting go cancels the press. A release over an unfocused control only asks for the focus.
bool CDIBBaseCtrl::OnMouseLBtnUp()
{
    TRACE("CDIBBaseCtrl::OnMouseLBtnUp");
    if (!mbEnable) return false;
    const bool hit = IsHit();
    if (hit && mbForcus) {
        PlayEnterSE();
        mbEnter = 1;
    }
    // Must come before the OnKillForcus calls below, which do nothing under the lock.
    if (mbForcus) SetOwnerPushLock(false);
    if (hit) {
        OnKillForcus();
        if (mpParent) mpParent->SetForcusReq(mnID);
    } else {
        OnKillForcus();
    }
    return true;
}

// Under the lock with the button held nothing changes but the redraw flag; otherwise the control
// asks for the focus when hit and drops it when not.
bool CDIBBaseCtrl::OnMouseMove()
{
    TRACE("CDIBBaseCtrl::OnMouseMove");
    const bool hit = IsHit();
    if (PushLocked()) {
        if (ctrl_input::LeftHeld()) {
            mbUpdate = 1;  // the held control keeps the focus
            return true;
        }
        // The button came up unseen: a release that chooses nothing.
        if (mbForcus) SetOwnerPushLock(false);
        OnKillForcus();
        if (hit && mpParent) mpParent->SetForcusReq(mnID);
        return true;
    }
    if (hit) {
        if (mpParent) mpParent->SetForcusReq(mnID);
    } else {
        OnKillForcus();
    }
    return true;
}

void CDIBBaseCtrl::UpdateRGN(CDIBImage*) { TRACE("CDIBBaseCtrl::UpdateRGN"); }

// Adds the quads twice, before and after UpdateVertex, so both the old and the new place are
// redrawn. A 20-wide control moved from x = 10 to 50 yields 10 to 30 and 50 to 70. The quads must
// be the ones the kind's UpdateVertex rewrites, or both passes add the same area.
void CDIBBaseCtrl::AddQuadsToRGN(CDIBImage* image, DIBVERTEX* quads, int count)
{
    TRACE("CDIBBaseCtrl::AddQuadsToRGN");
    if (image) {
        if (!mbUpdate) return;
        for (int i = 0; i < count; ++i) image->AddRGN(&quads[i]);
        if (mbShow) {
            UpdateVertex();
            for (int i = 0; i < count; ++i) image->AddRGN(&quads[i]);
        }
        return;
    }
    // This path does not look at the update flag, so the quads are added on every call.
    CDIBDirtyRgn* dirty = GetServices().GetDirtyRgn();
    if (!dirty) return;
    for (int i = 0; i < count; ++i) dirty->AddVertex(&quads[i]);
    if (mbShow) {
        UpdateVertex();
        for (int i = 0; i < count; ++i) dirty->AddVertex(&quads[i]);
    }
}

// Clears the update flag even when nothing was drawn, so UpdateRGN must run first in the frame.
void CDIBBaseCtrl::Draw(CDIBImage* target, bool force)
{
    TRACE("CDIBBaseCtrl::Draw");
    if (mbUpdate || force) Blt(target);
    mbUpdate = 0;
}

void CDIBBaseCtrl::Blt(CDIBImage*) { TRACE("CDIBBaseCtrl::Blt"); }
