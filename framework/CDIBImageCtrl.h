#pragma once
// The image control: one cell that can take the focus by a focus move and be
// chosen with Enter; it ignores the mouse and never changes its look.
#include <cstdint>

#include "framework/CDIBBaseCtrl.h"
#include "graphics/CDIBImage.h"

class CDIBImageCtrl : public CDIBBaseCtrl {
public:
    explicit CDIBImageCtrl(CBaseGame* parent);
    ~CDIBImageCtrl() override;

    void Save(ByteWriter& out) override;
    bool Load(ByteReader& in) override;
    void UpdateVertex() override;
    void UpdateRGN(CDIBImage* image) override;
    void Draw(CDIBImage* target, bool force) override;
    void Blt(CDIBImage* target) override;
    bool OnMouseLBtnDown() override { return false; }
    bool OnMouseLBtnUp() override { return false; }
    bool OnMouseMove() override { return false; }
    bool Initialize(CtrlParam* param) override;

    const DIBVERTEX& GetVertex() const { return mVertex; }

protected:
    int32_t mnCell = 0;
    DIBVERTEX mVertex = {};
};
