#pragma once
// The yes/no question of the game: quit, back to the title, overwrite a save,
// load a save, back to the title from a scene replay.
//
// The dialog is called over the screen that asks (its picture stays under the
// dialog's base image of the question), shows two buttons (0 yes, 1 no, the
// latter with the cancel sound) and hands the answer to the asking object's
// Reaction(tag, result): 1 for yes, 0 for no, the right button and Escape
// (which first play system sound 0). It never closes itself: the asking object
// answers every Reaction with a screen change, ReturnScreen(..., 1) back to
// itself or ChangeScreen to replace everything. The dialog keeps moving (and
// answering) until that change takes it away.
//
// How a screen asks:
//
//     // in the asking screen (or window):
//     AskConfirm(ownerScreen, CONF_MODE_QUIT, kMyQuitTag, fadeMs, this);
//     ...
//     int32_t CMyScreen::Reaction(int32_t tag, int32_t result) override
//     {
//         if (tag == kMyQuitTag && result) { GetServices().ChangeScreen(&fade, ..., nullptr, false); }
//         else { GetServices().ReturnScreen(&fade, nullptr, nullptr, 1); }
//         return 0;
//     }
//
// The owner is the screen whose picture lies under the dialog (the scenario
// screen when the message window asks); the caller receives the answer (null:
// the owner). The callers of the game and their questions:
//   message window  back to the title: CONF_MODE_TITLE (CONF_MODE_REPLAY_TITLE
//                   during a scene replay), tag 0; quit: CONF_MODE_QUIT, tag 1;
//                   owner the scenario screen, caller the window
//   save and load   CONF_MODE_OVERWRITE tag 0 when saving, CONF_MODE_LOAD tag 1
//                   when loading; fade 300 ms
//   title           CONF_MODE_QUIT, tag 0
//
// Layout (group 1, file "CONF"): rows 0-4 the base image of modes 0-4, 5 the
// parts sprite, 6 the hit map, 10-11 hit numbers, 20-21 places, 30-31 cells,
// 40-41 jump rows of buttons 0 and 1.
#include <cstdint>

#include "game/CDIBGameScreen.h"
#include "game/ScreenRows.h"

// The questions: each mode only chooses the base image shown.
enum ConfMode : int32_t {
    CONF_MODE_QUIT = 0,
    CONF_MODE_TITLE = 1,
    CONF_MODE_OVERWRITE = 2,
    CONF_MODE_LOAD = 3,
    CONF_MODE_REPLAY_TITLE = 4,
};
constexpr int kConfModes = 5;
constexpr int kConfButtons = 2;

enum ConfCtrlId : int32_t {
    CONFBTN_YES = 0,
    CONFBTN_NO = 1,
};

// The dialog's parameter record, copied by Initialize.
struct ConfParam {
    int32_t nMode;      // ConfMode
    CBaseGame* pCaller; // receives Reaction(tag, result); may be null
    int32_t nTag;       // handed back unchanged
};

struct ConfLayout {
    char szBase[kConfModes][256];  // 0-4
    char szParts[256];             // 5
    char szHitMap[256];            // 6
    CtrlLayout ctrl[kConfButtons]; // 10-11, 20-21, 30-31, 40-41
};

// Opens the dialog over `owner` with a fade of `fadeMs` (called, keep 1). The
// answer goes to `caller`, or to `owner` when `caller` is null. A dialog that
// cannot be made has shown its box; the game then ends (PostQuit) and this
// answers false.
bool AskConfirm(CBaseGame* owner, int32_t mode, int32_t tag, int32_t fadeMs, CBaseGame* caller = nullptr);

class CDIBConfScreen : public CDIBGameScreen {
public:
    // Reads "CONF" from the MSD source over the compiled defaults; true also
    // when the file is missing.
    static bool SetupStatic();
    // Back to the compiled defaults (tests).
    static void ResetStatic();
    static const ConfLayout& DefaultLayout();
    static const ScreenRowTable& RowTable();
    static ConfLayout sLayout;

    explicit CDIBConfScreen(CBaseGame* parent);
    ~CDIBConfScreen() override;

    // The common set-up with the base image of the parameter's mode; false
    // (after its box) for a missing record or a mode outside 0-4.
    bool Initialize(const ConfParam* param);
    void Move(int32_t ms) override;

    // The answers: the caller's Reaction(tag, 1) and Reaction(tag, 0).
    void OnCtrlOK();
    void OnCtrlCancel();

    const ConfParam& GetParam() const { return mParam; }

protected:
    void OnCancel() override;
    void OnDecide(int32_t id) override;

    ConfParam mParam{};
};
