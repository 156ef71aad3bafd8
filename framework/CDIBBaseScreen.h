#pragma once
// The base of every full screen: a back image (the still picture without
// controls) and a draw image (what the screen shows), redrawn only where
// something changed each frame.
//
// The screen flow calls, each frame, Move, UpdateForcus and Update, and later
// Draw into the present image; around a change of screens OnChangeScreen1st,
// CopyImage, OnChangeScreen2nd and ResetForcusInAll.
#include "framework/CBaseGame.h"
#include "graphics/OVPARAM.h"

class CDIBImage;

class CDIBBaseScreen : public CBaseGame {
public:
    explicit CDIBBaseScreen(CBaseGame* parent);
    ~CDIBBaseScreen() override;

    bool Initialize() override;
    void Release() override;
    void Move(int32_t ms) override;
    void Draw(CDIBImage* target) override;
    void CopyImage(CDIBImage* target) override;

    // The transition this screen is brought in with (none by default).
    virtual OVPARAM* GetCallEffectParam(OVPARAM* out);
    virtual void OnChangeScreen1st() {}
    virtual void OnChangeScreen2nd() {}
    virtual void Update();

    CDIBImage* mpBackImage = nullptr;
    CDIBImage* mpDrawImage = nullptr;
};
