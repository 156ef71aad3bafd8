#pragma once
// The push button: five cells (normal, focused, pressed, disabled, focused and
// disabled), drawn plainly or blended, with an optional private caption sprite
// into which a screen writes text or pastes pictures.
#include <cstdint>

#include "framework/CDIBBaseCtrl.h"
#include "graphics/CDIBImage.h"

// The font of a caption text, as BeginDrawString takes it.
struct CtrlFontParam {
    char szFace[256];
    int32_t nHeight;
    int32_t nWeight;
    uint8_t bItalic;
    uint8_t bUnderline;
    uint8_t bStrikeOut;
    int32_t nEscapement;
};

enum ButtonState : int32_t {
    BTN_NORMAL = 0,
    BTN_FORCUS = 1,
    BTN_PUSH = 2,
    BTN_DISABLE = 3,
    BTN_FORCUS_DISABLE = 4,
};

class CDIBButtonCtrl : public CDIBBaseCtrl {
public:
    explicit CDIBButtonCtrl(CBaseGame* parent);
    ~CDIBButtonCtrl() override;

    void Release() override;
    void Save(ByteWriter& out) override;
    bool Load(ByteReader& in) override;
    bool IsHit() override;
    void UpdateVertex() override;
    void SetEnable(bool enable) override;
    void Move() override;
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
    bool OnKeyTabBtn() override;
    bool OnMouseLBtnDown() override;
    bool OnMouseLBtnUp() override;
    bool OnMouseMove() override;
    virtual bool Initialize(CtrlParam* param) override;

    // Caption sprite: a copy of the five cells stacked from the top in state order.
    bool InitCaption();
    void ResCaption();
    void SetCaption(const CtrlFontParam* font, int32_t state, int32_t x, int32_t y, uint32_t color, const char* text,
                    bool glyphs);
    void SetCaption(int32_t state, CDIBImage* source, const DIBVERTEX* quad);

    int32_t GetState() const { return mnState; }
    CDIBSprite* GetCaptionSprite() const { return mpCaption; }
    const DIBVERTEX& GetVertex() const { return mVertex; }

protected:
    int32_t mnCell[5] = {};
    int32_t mnState = 0;
    DIBVERTEX mVertex = {};
    CDIBSprite* mpCaption = nullptr;
    uint8_t mbBlend = 0;
};
