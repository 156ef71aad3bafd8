#pragma once
// The base of every screen and in-screen window: the list of its controls, the
// pending focus request, the push lock shared by its controls, a run-state
// register for subclasses and a simple timer record.
#include <cstdint>

class CDIBBaseCtrl;
class CDIBImage;
struct CtrlParam;

// A timer for simple timed motions; the owner keeps it among its own fields.
struct SprtMotion {
    uint8_t bUse;    // the owner's own flag; the timer operations leave it alone
    int32_t nValue;  // the owner's target value, stored only
    int32_t nTime;   // duration in ms
    int32_t nCount;  // elapsed ms
    uint8_t bLoop;
    uint8_t bSkip;   // set by the owner to jump to the end
    uint8_t bMove;   // the last MoveSprtMotion advanced the timer
};

// Focus requests besides a control id.
constexpr int32_t kForcusNone = -1;
constexpr int32_t kForcusKillAll = -2;

class CBaseGame {
public:
    explicit CBaseGame(CBaseGame* parent);
    virtual ~CBaseGame();

    virtual bool Initialize();
    virtual void Release();
    virtual CDIBBaseCtrl* MakeControl(int32_t kind, CtrlParam* param);
    virtual void DeleteControl(int32_t id);
    virtual int32_t GetCtrlCount();
    // One frame of `ms` milliseconds.
    virtual void Move(int32_t ms);
    virtual void UpdateForcus();
    virtual void Draw(CDIBImage* target);
    virtual CDIBBaseCtrl* GetCtrl(int32_t id);
    virtual bool IsForcusInAll();
    virtual void ResetForcusInAll();
    virtual void SetAllCtrlInput(bool enable);
    virtual void StartRun(int32_t mode);
    virtual bool IsRun() { return mbRun != 0; }
    virtual CBaseGame* GetParent() { return mpParent; }
    virtual bool IsPushLock() { return mbPushLock != 0; }
    virtual void SetPushLock(bool lock) { mbPushLock = lock ? 1 : 0; }
    virtual int32_t GetForcusReq() { return mnForcusReq; }
    virtual void SetForcusReq(int32_t req) { mnForcusReq = req; }
    virtual CDIBBaseCtrl* GetCtrlTop() { return mpCtrlTop; }
    virtual void CopyImage(CDIBImage* target);
    // The answer of a yes/no question asked by this object (tag, result).
    virtual int32_t Reaction(int32_t tag, int32_t result);
    virtual SprtMotion* SetSprtMotion(SprtMotion* motion, int32_t value, int32_t time, bool loop);
    // Advances the timer by the frame's `ms`.
    virtual SprtMotion* MoveSprtMotion(SprtMotion* motion, int32_t ms);

    uint8_t mbRun = 0;
    int32_t mnRunMode = 0;
    int32_t mnRunStep = 0;

protected:
    CBaseGame* mpParent = nullptr;
    uint8_t mbPushLock = 0;
    int32_t mnForcusReq = 0;
    CDIBBaseCtrl* mpCtrlTop = nullptr;
};
