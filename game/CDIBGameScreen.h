#pragma once
// What every game screen shares: the control templates, the controls made from
// a layout, the common steps of Initialize, the dialog screens' Move, and the
// way one screen opens another.
//
// A screen class derives from CDIBGameScreen (the message window, a window
// inside the scenario screen, uses the control helpers only). Its own
// Initialize takes a pointer to its parameter record, copies it and runs
// InitializeScreen; a failure has already been shown in a box when it returns
// false, and the opener then ends the program (OpenScreen).
#include <cstdint>
#include <functional>
#include <new>

#include "core/Services.h"
#include "framework/CDIBBaseScreen.h"
#include "framework/CtrlParam.h"
#include "game/ScreenRows.h"
#include "graphics/OVPARAM.h"

class CDIBSprite;
struct BGMCHANGE;

// The templates a control's descriptor starts from: shown and enabled, colour
// 0xFFFFFFFF, enter and cursor sounds on, one jump row in use (row 0 all -1,
// the rest 0), no cancel sound; a button blends its cells; a slider runs 0-100.
const CtrlParam& ButtonTemplate();
const CtrlParam& CheckTemplate();
const CtrlParam& ScrollTemplate();
const CtrlParam& CtrlTemplate(int32_t kind);

// The descriptor of control `id` from its kind's template and its layout values.
void FillCtrlParam(CtrlParam& out, int32_t kind, int32_t id, const char* parts, const char* hitMap,
                   const CtrlLayout& layout);

// Makes the layout's controls 0 to count - 1 in id order in `owner`, each
// descriptor handed to `adjust` (the screen's own exceptions) before it is
// made. A control that cannot be made shows ErrorETC(className, "MakeControl()")
// and answers false.
using CtrlAdjust = std::function<void(CtrlParam&)>;
bool MakeLayoutControls(CBaseGame& owner, const char* className, const ScreenCtrlRows& rows, const char* parts,
                        const char* hitMap, const CtrlAdjust& adjust = {});

// A fade of `ms` milliseconds (effect 2).
OVPARAM FadeParam(int32_t ms);

// Opens a screen: makes it with its owner, initialises it with the parameter
// record and hands it to the screen flow (keep true calls it over the current
// screen, false replaces everything). A screen that cannot be made or set up is
// deleted here and the program ends through PostQuit; false then.
template <class Screen, class Param>
bool OpenScreen(CBaseGame* owner, const Param* param, const OVPARAM* effect, const OVPARAM* second,
                const BGMCHANGE* bgm, bool keep)
{
    Screen* screen = new (std::nothrow) Screen(owner);
    if (!screen || !screen->Initialize(param)) {
        delete screen;
        GetServices().PostQuit();
        return false;
    }
    GetServices().ChangeScreen(effect, second, bgm, screen, keep);
    return true;
}

class CDIBGameScreen : public CDIBBaseScreen {
public:
    explicit CDIBGameScreen(CBaseGame* parent);
    ~CDIBGameScreen() override;

    // Frees the base sprite, then the controls and images.
    void Release() override;

    CDIBSprite* GetBaseSprite() const { return mpBaseSprite; }

protected:
    struct Setup {
        const char* className = "";
        const ScreenCtrlRows* ctrls = nullptr;  // null: no controls from a layout
        const char* parts = "";
        const char* hitMap = "";
        CtrlAdjust adjust;
        const char* baseSprite = "";
        // Screens shown over their caller put the caller's picture under theirs.
        bool overOwner = false;
        // The screen's own steps once the base sprite is held, before the first
        // picture is drawn (false ends Initialize; the step shows its own box).
        std::function<bool()> prepare;
    };

    // The common steps of Initialize: the base images, `copyParam`, the
    // controls, the base sprite, the back image and the first draw image.
    // Every failure is shown in a box with the class name as the object.
    bool InitializeScreen(const Setup& setup, const std::function<void()>& copyParam = {});
    // The back image: the owner's picture (when shown over it), then element 0
    // of the base sprite blended at (0, 0).
    void UpdateBaseImage(bool overOwner);

    // Move of the dialog screens: the base Move, cursor slot 0, then the cancel
    // keys (right button or Escape pressed) or else OnDialogFrame and the first
    // decided control.
    void MoveDialog(int32_t ms);
    virtual void OnCancel() {}
    // What a screen checks each frame before its decided control acts.
    virtual void OnDialogFrame() {}
    virtual void OnDecide(int32_t /*id*/) {}

    CDIBSprite* mpBaseSprite = nullptr;
};
