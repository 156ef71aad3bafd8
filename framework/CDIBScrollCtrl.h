#pragma once
// The slider: a track and a thumb (five looks each, as the button), a value
// between a minimum and a maximum (the maximum may be the smaller), moved by the
// arrows of its own axis, a click or a drag.
#include <cstdint>

#include "framework/CDIBBaseCtrl.h"
#include "graphics/CDIBImage.h"

class CDIBScrollCtrl : public CDIBBaseCtrl {
public:
    explicit CDIBScrollCtrl(CBaseGame* parent);
    ~CDIBScrollCtrl() override;

    void Save(ByteWriter& out) override;
    bool Load(ByteReader& in) override;
    bool IsHit() override;
    void UpdateVertex() override;
    void SetEnable(bool enable) override;
    void UpdateRGN(CDIBImage* image) override;
    void Draw(CDIBImage* target, bool force) override;
    void Blt(CDIBImage* target) override;
    bool OnGetForcus() override;
    bool OnKillForcus() override;
    void OnLockInput() override;
    bool OnChangeInputType() override;
    bool OnKeyEnterDown() override;
    bool OnKeyEnterUp() override;
    bool OnKeyUpBtn() override;
    bool OnKeyDownBtn() override;
    bool OnKeyLeftBtn() override;
    bool OnKeyRightBtn() override;
    bool OnMouseLBtnDown() override;
    bool OnMouseMove() override;
    bool Initialize(CtrlParam* param) override;
    virtual int32_t GetScrollPos() { return mnPos; }
    virtual bool SetScrollPos(int32_t pos);

    // The value at a cursor position along the track.
    int32_t CalcScrollPos(int32_t cx, int32_t cy);

    int32_t GetState() const { return mnState; }
    const DIBVERTEX& GetTrackVertex() const { return mVertex[0]; }
    const DIBVERTEX& GetThumbVertex() const { return mVertex[1]; }

protected:
    // One step toward the minimum (-1) or the maximum (+1).
    bool StepValue(int32_t dir);

    int32_t mnCell[10] = {};
    int32_t mnState = 0;
    int32_t mnPos = 0;
    int32_t mnScrollType = 0;  // 0 horizontal, 1 vertical
    int32_t mnMin = 0;
    int32_t mnMax = 0;
    int32_t mnStartMargin = 0;
    int32_t mnEndMargin = 0;
    DIBVERTEX mVertex[2] = {};  // track, thumb
};
