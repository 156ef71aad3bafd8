#pragma once
// The check box: ten cells, the five looks of the button once unchecked and once
// checked. It flips on every accepted release over it and on Enter.
#include <cstdint>

#include "framework/CDIBBaseCtrl.h"
#include "graphics/CDIBImage.h"

class CDIBCheckCtrl : public CDIBBaseCtrl {
public:
    explicit CDIBCheckCtrl(CBaseGame* parent);
    ~CDIBCheckCtrl() override;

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
    bool OnMouseLBtnDown() override;
    bool OnMouseLBtnUp() override;
    bool OnMouseMove() override;
    bool Initialize(CtrlParam* param) override;
    virtual bool GetCheck() { return mbCheck != 0; }
    virtual void SetCheck(bool check);

    int32_t GetState() const { return mnState; }
    const DIBVERTEX& GetVertex() const { return mVertex; }

protected:
    // The resting look of the current value: normal or disabled.
    int32_t RestState() const;

    int32_t mnCell[10] = {};
    int32_t mnState = 0;
    uint8_t mbCheck = 0;
    DIBVERTEX mVertex = {};
};
