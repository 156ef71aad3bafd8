#pragma once
// The common base of the controls: descriptor set-up, the frame-polled input
// step, focus moves by jump rows, the decision reported one frame late, and the
// save record.
//
// Each frame the owner's Move calls every control's Move, which reads the input
// poller itself. A control chosen in frame N reports IsDecide() during frame
// N + 1 only. While one control holds the owner's push lock, the owner's other
// controls receive no input.
#include <cstdint>

#include "framework/CtrlParam.h"

class CBaseGame;
class CDIBImage;
class CDIBSprite;
class ByteReader;
class ByteWriter;
struct DIBVERTEX;

struct CtrlPos {
    int32_t x;
    int32_t y;
};

class CDIBBaseCtrl {
public:
    explicit CDIBBaseCtrl(CBaseGame* parent);
    virtual ~CDIBBaseCtrl();

    virtual bool Initialize(CtrlParam* param);
    virtual void Release();
    // Save record; the kinds append their tails. Load returns false on a short record.
    virtual void Save(ByteWriter& out);
    virtual bool Load(ByteReader& in);
    virtual bool IsHit();
    virtual void UpdateVertex() {}
    virtual void SetNext(CDIBBaseCtrl* next) { mpNext = next; }
    virtual bool SetParts(const char* name);
    virtual bool SetHitFName(const char* name);
    virtual void SetShow(bool show);
    virtual void SetEnable(bool enable);
    virtual void SetPos(int32_t x, int32_t y);
    virtual void SetColor(uint32_t color);
    virtual void SetEnterSE(bool on) { mbEnterSE = on ? 1 : 0; }
    virtual void SetOncurSE(bool on) { mbOncurSE = on ? 1 : 0; }
    virtual int32_t GetJumpToCtrlID(int32_t dir);
    virtual void SetInputEnable(bool enable) { mbInputEnable = enable ? 1 : 0; }
    virtual void Move();
    virtual void UpdateRGN(CDIBImage* image);
    virtual void Draw(CDIBImage* target, bool force);
    virtual void Blt(CDIBImage* target);
    virtual bool OnGetForcus();
    virtual bool OnKillForcus();
    virtual CBaseGame* GetParent() { return mpParent; }
    virtual CDIBBaseCtrl* GetNext() { return mpNext; }
    virtual bool IsUpdate() { return mbUpdate != 0; }
    virtual void SetUpdate() { mbUpdate = 1; }
    virtual int32_t GetType() { return mnType; }
    virtual int32_t GetID() { return mnID; }
    virtual int32_t GetHitNo() { return mnHitNo; }
    virtual bool IsForcus() { return mbForcus != 0; }
    virtual bool IsShow() { return mbShow != 0; }
    virtual bool IsEnable() { return mbEnable != 0; }
    virtual CtrlPos* GetPos() { return &mPos; }
    virtual bool IsEnterSE() { return mbEnterSE != 0; }
    virtual bool IsOncurSE() { return mbOncurSE != 0; }
    virtual int32_t GetJumpID(int32_t row, int32_t dir);
    virtual bool IsDecide() { return mbDecide != 0; }
    virtual void OnLockInput() {}
    virtual bool OnKeyInput();
    virtual bool OnMouseInput();
    virtual bool OnChangeInputType();
    virtual bool OnKeyEnterDown();
    virtual bool OnKeyEnterUp();
    virtual bool OnKeyUpBtn() { return MoveForcus(JUMP_UP); }
    virtual bool OnKeyDownBtn() { return MoveForcus(JUMP_DOWN); }
    virtual bool OnKeyLeftBtn() { return MoveForcus(JUMP_LEFT); }
    virtual bool OnKeyRightBtn() { return MoveForcus(JUMP_RIGHT); }
    virtual bool OnKeyTabBtn() { return MoveForcus(JUMP_TAB); }
    virtual bool OnMouseLBtnDown();
    virtual bool OnMouseLBtnUp();
    virtual bool OnMouseMove();

    CDIBSprite* GetPartsSprite() { return mpParts; }
    const char* GetHitFName() const { return mszHitFName; }

protected:
    // The focus move shared by the arrow and Tab handlers.
    bool MoveForcus(int32_t dir);
    // The hit test of the button, check box and slider: the hit map when a name
    // is set, else the cursor against the quad (edges included).
    bool IsHitQuad(const DIBVERTEX& quad);
    // The enter or cancel sound of a choice.
    void PlayEnterSE();
    // The quads of a kind into the region of an image, or into the dirty-region
    // manager when image is null.
    void AddQuadsToRGN(CDIBImage* image, DIBVERTEX* quads, int count);
    bool PushLocked();
    void SetOwnerPushLock(bool lock);

    CBaseGame* mpParent = nullptr;
    CDIBBaseCtrl* mpNext = nullptr;
    uint8_t mbUpdate = 0;
    int32_t mnInputMode = 0;
    uint8_t mbEnter = 0;
    CDIBSprite* mpParts = nullptr;
    char mszHitFName[kCtrlNameBytes] = {};
    int32_t mnType = 0;
    int32_t mnID = 0;
    int32_t mnHitNo = 0;
    uint8_t mbForcus = 0;
    uint8_t mbShow = 0;
    uint8_t mbEnable = 0;
    CtrlPos mPos = {0, 0};
    uint32_t mnColor = 0;
    uint8_t mbEnterSE = 0;
    uint8_t mbOncurSE = 0;
    int32_t mnJumpCount = 0;
    int32_t mnJump[kJumpRows][kJumpDirs] = {};
    uint8_t mbDecide = 0;
    uint8_t mbInputEnable = 0;
    uint8_t mbCancelSE = 0;
};
