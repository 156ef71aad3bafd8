// Screen and window base: control list, focus requests, run register, timers.
#include "framework/CBaseGame.h"

#include <algorithm>
#include <new>

#include "framework/CDIBBaseCtrl.h"
#include "framework/CDIBButtonCtrl.h"
#include "framework/CDIBCheckCtrl.h"
#include "framework/CDIBImageCtrl.h"
#include "framework/CDIBScrollCtrl.h"
#include "core/Trace.h"

CBaseGame::CBaseGame(CBaseGame* parent) : mpParent(parent) {}

CBaseGame::~CBaseGame()
{
    TRACE("CBaseGame::~CBaseGame");
    // The derived part is already destroyed here, so an override of Release cannot run; a subclass
    // has to free its own resources in its own destructor.
    CBaseGame::Release();
}

bool CBaseGame::Initialize()
{
    TRACE("CBaseGame::Initialize");
    // A virtual call, so initializing again also runs a subclass's Release before the object is
    // reused.
    Release();
    // The field starts at 0, which UpdateForcus would take as a request for the control with id 0.
    mnForcusReq = kForcusNone;
    return true;
}

void CBaseGame::Release()
{
    TRACE("CBaseGame::Release");
    CDIBBaseCtrl* ctrl = mpCtrlTop;
    // The list is emptied before the first delete, so a lookup made while a control is being
    // destroyed finds no half-deleted list.
    mpCtrlTop = nullptr;
    while (ctrl) {
        CDIBBaseCtrl* next = ctrl->GetNext();
        delete ctrl;
        ctrl = next;
    }
}

// Creates a control, initializes it when param is given, and appends it to the list, which then
// owns it. The returned pointer is valid until DeleteControl or Release. Null means an unknown
// kind, no memory or a failed Initialize.
CDIBBaseCtrl* CBaseGame::MakeControl(int32_t kind, CtrlParam* param)
{
    TRACE("CBaseGame::MakeControl");
    CDIBBaseCtrl* ctrl = nullptr;
    bool ok = true;
    switch (kind) {
    case CTRL_BUTTON: {
        auto* p = new (std::nothrow) CDIBButtonCtrl(this);
        if (p && param) ok = p->Initialize(param);
        ctrl = p;
        break;
    }
    case CTRL_CHECK: {
        auto* p = new (std::nothrow) CDIBCheckCtrl(this);
        if (p && param) ok = p->Initialize(param);
        ctrl = p;
        break;
    }
    case CTRL_SCROLL: {
        auto* p = new (std::nothrow) CDIBScrollCtrl(this);
        if (p && param) ok = p->Initialize(param);
        ctrl = p;
        break;
    }
    case CTRL_IMAGE: {
        auto* p = new (std::nothrow) CDIBImageCtrl(this);
        if (p && param) ok = p->Initialize(param);
        ctrl = p;
        break;
    }
    default:
        return nullptr;
    }
    if (!ctrl) return nullptr;
    if (!ok) {
        // The control is not linked yet, so deleting it leaves the list untouched.
        delete ctrl;
        return nullptr;
    }
    if (!mpCtrlTop) {
        mpCtrlTop = ctrl;
    } else {
        // Appending at the tail keeps the list in creation order, so GetCtrl finds the
        // earliest-made control when ids repeat.
        CDIBBaseCtrl* tail = mpCtrlTop;
        while (tail->GetNext()) tail = tail->GetNext();
        tail->SetNext(ctrl);
    }
    return ctrl;
}

// Removes every control with this id, not just the first. With ids 5, 7, 7, 9, deleting 7 leaves
// prev on 5 through both removals and ends with 5 linked to 9.
void CBaseGame::DeleteControl(int32_t id)
{
    TRACE("CBaseGame::DeleteControl");
    CDIBBaseCtrl* prev = nullptr;
    CDIBBaseCtrl* ctrl = mpCtrlTop;
    while (ctrl) {
        CDIBBaseCtrl* next = ctrl->GetNext();
        if (ctrl->GetID() == id) {
            if (prev)
                prev->SetNext(next);
            else
                mpCtrlTop = next;
            delete ctrl;
        } else {
            prev = ctrl;
        }
        ctrl = next;
    }
}

int32_t CBaseGame::GetCtrlCount()
{
    TRACE("CBaseGame::GetCtrlCount");
    int32_t n = 0;
    for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext()) ++n;
    return n;
}

void CBaseGame::Move(int32_t) { TRACE("CBaseGame::Move"); }

// Carries out the pending focus request and clears it. The clearing comes after the callbacks, so
// a request made from inside one of them is overwritten.
void CBaseGame::UpdateForcus()
{
    TRACE("CBaseGame::UpdateForcus");
    if (mnForcusReq == kForcusKillAll) {
        for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext())
            if (c->IsForcus()) c->OnKillForcus();
        mnForcusReq = kForcusNone;
    } else if (mnForcusReq >= 0) {
        // An id that matches no control is dropped silently, not kept for a control made later.
        if (CDIBBaseCtrl* c = GetCtrl(mnForcusReq)) c->OnGetForcus();
        mnForcusReq = kForcusNone;
    }
}

void CBaseGame::Draw(CDIBImage*) { TRACE("CBaseGame::Draw"); }

CDIBBaseCtrl* CBaseGame::GetCtrl(int32_t id)
{
    TRACE("CBaseGame::GetCtrl");
    for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext())
        if (c->GetID() == id) return c;
    return nullptr;
}

bool CBaseGame::IsForcusInAll()
{
    TRACE("CBaseGame::IsForcusInAll");
    // A pending request for an id already counts as focus, before UpdateForcus has delivered it
    // and without checking that the control exists.
    if (mnForcusReq >= 0) return true;
    for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext())
        if (c->IsForcus()) return true;
    return false;
}

// Takes focus away at once, unlike kForcusKillAll, which waits for UpdateForcus. A pending request
// is left in place and can still give focus afterwards.
void CBaseGame::ResetForcusInAll()
{
    TRACE("CBaseGame::ResetForcusInAll");
    for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext())
        if (c->IsForcus()) c->OnKillForcus();
}

// Reaches only the controls in the list now; one made later keeps its own setting.
void CBaseGame::SetAllCtrlInput(bool enable)
{
    TRACE("CBaseGame::SetAllCtrlInput");
    for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext()) c->SetInputEnable(enable);
}

// Restarts from step 0 even if a run is in progress. No method of this class clears mbRun, so
// whoever uses the register must end the run.
void CBaseGame::StartRun(int32_t mode)
{
    TRACE("CBaseGame::StartRun");
    mbRun = 1;
    mnRunMode = mode;
    mnRunStep = 0;
}

void CBaseGame::CopyImage(CDIBImage*) { TRACE("CBaseGame::CopyImage"); }

int32_t CBaseGame::Reaction(int32_t, int32_t)
{
    TRACE("CBaseGame::Reaction");
    return 0;
}

// Rewinds the timer. bUse and bMove keep their old values, so bMove means nothing until the next
// MoveSprtMotion.
SprtMotion* CBaseGame::SetSprtMotion(SprtMotion* motion, int32_t value, int32_t time, bool loop)
{
    TRACE("CBaseGame::SetSprtMotion");
    motion->nValue = value;
    motion->nTime = time;
    motion->bLoop = loop ? 1 : 0;
    motion->nCount = 0;
    motion->bSkip = 0;
    return motion;
}

SprtMotion* CBaseGame::MoveSprtMotion(SprtMotion* motion, int32_t ms)
{
    TRACE("CBaseGame::MoveSprtMotion");
    motion->bMove = 0;
    // A finished one-shot timer stops here with bMove 0. The call that reaches the end still
    // reports 1, so the owner gets one frame to apply the final state. A duration of 0 never
    // reports a move.
    if (motion->nCount >= motion->nTime) return motion;
    // Summed wide: a long timer near the top of the range must not wrap.
    int64_t count = motion->nTime;
    // A skip takes effect only on a one-shot timer, whose count then stays at nTime; a looping
    // timer ignores bSkip and advances normally.
    if (motion->bLoop || !motion->bSkip) count = int64_t(motion->nCount) + ms;
    // With nTime 100, nCount 90 and ms 20, the sum of 110 is cut to 100. A looping timer then
    // restarts at 0, not 10: the excess is not carried over.
    motion->nCount = static_cast<int32_t>(std::min<int64_t>(count, motion->nTime));
    if (motion->nCount >= motion->nTime) {
        motion->nCount = motion->nTime;
        if (motion->bLoop) motion->nCount = 0;
    }
    motion->bMove = 1;
    return motion;
}
