// The common game-screen pattern: templates, layout controls, Initialize, dialog Move.
#include "game/CDIBGameScreen.h"

#include <cstring>

#include "core/KeyCodes.h"
#include "core/Trace.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CInput.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "platform/ByteStream.h"

namespace {

CtrlParam MakeTemplate(int32_t kind)
{
    CtrlParam p;
    p.Clear();
    p.bShow = 1;
    p.bEnable = 1;
    p.nColor = 0xFFFFFFFF;
    p.bEnterSE = 1;
    p.bOncurSE = 1;
    p.nJumpCount = 1;
    for (int32_t& v : p.nJump[0]) v = -1;
    p.bCancelSE = 0;
    // The kinds' tails share one union, so a tail field is written for its own kind alone: bBlend,
    // for instance, lies on the bytes of a check box's nCell[5].
    if (kind == CTRL_BUTTON) p.button.bBlend = 1;
    if (kind == CTRL_SCROLL) p.scroll.nMax = 100;
    return p;
}

// State 1 asks for a press in this poll, so a key still held from the screen before does not
// cancel at once. The zero entry ends the table.
const KEYTBL kCancelKeys[] = {{VK_RBUTTON, 1}, {VK_ESCAPE, 1}, {0, 0}};

}  // namespace

const CtrlParam& ButtonTemplate()
{
    static const CtrlParam t = MakeTemplate(CTRL_BUTTON);
    return t;
}

const CtrlParam& CheckTemplate()
{
    static const CtrlParam t = MakeTemplate(CTRL_CHECK);
    return t;
}

const CtrlParam& ScrollTemplate()
{
    static const CtrlParam t = MakeTemplate(CTRL_SCROLL);
    return t;
}

const CtrlParam& CtrlTemplate(int32_t kind)
{
    switch (kind) {
    case CTRL_CHECK: return CheckTemplate();
    case CTRL_SCROLL: return ScrollTemplate();
    // Other kinds, CTRL_IMAGE among them, start from the button template; FillCtrlParam then
    // copies no cells for them.
    default: return ButtonTemplate();
    }
}

void FillCtrlParam(CtrlParam& out, int32_t kind, int32_t id, const char* parts, const char* hitMap,
                   const CtrlLayout& layout)
{
    TRACE("FillCtrlParam");
    // The whole record is overwritten first: MakeLayoutControls reuses one descriptor, and a
    // change that adjust made for one control (such as bCancelSE) must not reach the next.
    out = CtrlTemplate(kind);
    CopyFixed(out.szParts, sizeof out.szParts, parts ? parts : "");
    CopyFixed(out.szHitMap, sizeof out.szHitMap, hitMap ? hitMap : "");
    out.nID = id;
    out.nHitNo = layout.nHitNo;
    out.nX = layout.nX;
    out.nY = layout.nY;
    switch (kind) {
    // The size comes from the destination: a button takes the first five cells of the layout, a
    // check box or slider ten.
    case CTRL_BUTTON: std::memcpy(out.button.nCell, layout.nCell, sizeof out.button.nCell); break;
    case CTRL_CHECK: std::memcpy(out.check.nCell, layout.nCell, sizeof out.check.nCell); break;
    case CTRL_SCROLL: std::memcpy(out.scroll.nCell, layout.nCell, sizeof out.scroll.nCell); break;
    default: break;
    }
    // Replaces the template's rows entirely, its -1 row included. nJumpCount stays at the
    // template's 1 unless adjust changes it.
    std::memcpy(out.nJump, layout.nJump, sizeof out.nJump);
}

bool MakeLayoutControls(CBaseGame& owner, const char* className, const ScreenCtrlRows& rows, const char* parts,
                        const char* hitMap, const CtrlAdjust& adjust)
{
    TRACE("MakeLayoutControls");
    // The descriptor is 5 KiB of jump rows: kept off the stack of a deep caller.
    auto* param = new (std::nothrow) CtrlParam;
    bool ok = param != nullptr;
    // The loop index becomes the control's id and also picks its kind and layout. The first
    // failure ends the loop; a failed allocation skips it and shows the same box.
    for (int32_t i = 0; ok && i < rows.count; ++i) {
        const int32_t kind = rows.kinds ? rows.kinds[i] : CTRL_BUTTON;
        FillCtrlParam(*param, kind, i, parts, hitMap, rows.ctrls[i]);
        if (adjust) adjust(*param);
        ok = owner.MakeControl(kind, param) != nullptr;
    }
    // One descriptor served the whole loop and ends here, so a control must not keep the pointer.
    delete param;
    if (!ok) GetServices().ErrorETC(className, "MakeControl()");
    return ok;
}

OVPARAM FadeParam(int32_t ms)
{
    OVPARAM p;
    p.Clear();
    p.nEffect = OV_FADE;
    p.time.nTime = ms;
    return p;
}

CDIBGameScreen::CDIBGameScreen(CBaseGame* parent) : CDIBBaseScreen(parent) {}

CDIBGameScreen::~CDIBGameScreen()
{
    TRACE("CDIBGameScreen::~CDIBGameScreen");
    // Has to run in this destructor: once the base destructor is reached this override is out of
    // play, and the base sprite would not be given back to the cache.
    CDIBGameScreen::Release();
}

void CDIBGameScreen::Release()
{
    TRACE("CDIBGameScreen::Release");
    // Clearing the pointer makes a second Release, such as the destructor's after an explicit one,
    // skip the sprite.
    if (mpBaseSprite) {
        if (CSpriteCache* cache = GetServices().GetSpriteCache()) cache->Free(mpBaseSprite);
        mpBaseSprite = nullptr;
    }
    CDIBBaseScreen::Release();
}

// A failure returns at once and leaves what was already built in place; OpenScreen then deletes
// the screen, and the destructor's Release frees it.
bool CDIBGameScreen::InitializeScreen(const Setup& setup, const std::function<void()>& copyParam)
{
    TRACE("CDIBGameScreen::InitializeScreen");
    Services& services = GetServices();
    if (!CDIBBaseScreen::Initialize()) {
        services.ErrorETC(setup.className, "CDIBBaseScreen::Initialize()");
        return false;
    }
    // Comes before the controls and the prepare step, so both can already read the screen's own
    // copy of its parameters.
    if (copyParam) copyParam();
    if (setup.ctrls && !MakeLayoutControls(*this, setup.className, *setup.ctrls, setup.parts, setup.hitMap,
                                           setup.adjust))
        return false;
    CSpriteCache* cache = services.GetSpriteCache();
    mpBaseSprite = cache ? cache->Read(setup.baseSprite) : nullptr;
    if (!mpBaseSprite) {
        services.ErrorRead(setup.className, setup.baseSprite);
        return false;
    }
    if (setup.prepare && !setup.prepare()) return false;
    UpdateBaseImage(setup.overOwner);
    CopyImage(mpDrawImage);
    services.ResetLossTime();
    return true;
}

void CDIBGameScreen::UpdateBaseImage(bool overOwner)
{
    TRACE("CDIBGameScreen::UpdateBaseImage");
    if (!mpBackImage) return;
    // The owner's picture must go in first. It also wipes the earlier blend, so calling this again
    // does not stack the translucent base image on itself.
    if (overOwner && mpParent) mpParent->CopyImage(mpBackImage);
    if (!mpBaseSprite) return;
    DIBVERTEX quad;
    mpBaseSprite->SetVertex(&quad, 0, 0, 0, 0xFFFFFFFF);
    mpBaseSprite->BltBlend(mpBackImage, &quad);
}

void CDIBGameScreen::MoveDialog(int32_t ms)
{
    TRACE("CDIBGameScreen::MoveDialog");
    CDIBBaseScreen::Move(ms);
    Services& services = GetServices();
    services.ChangeCursor(0);
    CInput* input = services.GetInput();
    // Cancel wins over a button decided in the same frame. OnCancel may lead to this screen's
    // deletion, so nothing is touched after it.
    if (input && input->CheckKeyTbl(kCancelKeys)) {
        OnCancel();
        return;
    }
    OnDialogFrame();
    // The first decided control in list order acts alone. The return also matters because OnDecide
    // may delete the controls, and c->GetNext() would then read freed memory.
    for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext()) {
        if (c->IsDecide()) {
            OnDecide(c->GetID());
            return;
        }
    }
}
