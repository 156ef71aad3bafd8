#pragma once
// The options screen: window or full screen, skip of read text only or of all
// text, message and automatic speeds, and for music, effects and voices an on
// and off switch and a volume, with a test sound for effects and voices.
//
// Every change takes effect at once: the settings record of the game state
// (ConfigRecord) and the live setting (the display through SendScreenMode, the
// players' mute and volume; the speeds and the skip mode are read from the
// record by the message window). OK keeps the changes; Cancel, the right
// button and Escape put the whole 32-byte record back as it was when the
// screen opened, and the display and the players with it. The screen does not
// write the settings save.
//
// How a screen opens it (the title menu, the message window's system button):
//
//     OpenOptionScreen(ownerScreen, fadeMs);   // called over the owner, keep 1
//
// It returns by itself (ReturnScreen, depth 1): OK with a 300 ms fade, Cancel
// with the fade of row 210. The owner's picture lies under the screen.
//
// Layout (group 2, file "OPTION"): rows 0 base image, 1 parts sprite, 2 hit
// map, 3 effect test sound, 4 voice test sound; 10-28 hit numbers, 50-68
// places, 90-108 cells (ten values for the sliders), 130-148 jump rows of
// controls 0-18; 170-174 orientation and margins of sliders 4, 5, 8, 12 and 16
// in that order; 210 the Cancel fade.
#include <cstdint>
#include <initializer_list>

#include "game/CDIBGameScreen.h"
#include "game/ScreenRows.h"
#include "scenario/ConfigRecord.h"

class CDIBSprite;

constexpr int kOptionCtrls = 19;
constexpr int kOptionSliders = 5;
constexpr int32_t kOptionSliderMax = 255;
constexpr int32_t kOptionOKFade = 300;

// Control ids, in creation order.
enum OptionCtrlId : int32_t {
    OPTBTN_WND = 0,
    OPTBTN_FULL = 1,
    OPTBTN_KIDOKUSKIP = 2,
    OPTBTN_ALLSKIP = 3,
    OPTSLD_MESSPEED = 4,
    OPTSLD_AUTOSPEED = 5,
    OPTBTN_BGMON = 6,
    OPTBTN_BGMOFF = 7,
    OPTSLD_BGMVOL = 8,
    OPTBTN_SEON = 9,
    OPTBTN_SEOFF = 10,
    OPTBTN_SETEST = 11,
    OPTSLD_SEVOL = 12,
    OPTBTN_VOICEON = 13,
    OPTBTN_VOICEOFF = 14,
    OPTBTN_VOICETEST = 15,
    OPTSLD_VOICEVOL = 16,
    OPTBTN_OK = 17,
    OPTBTN_CANCEL = 18,
};

// The slider ids in the order of their rows 170-174.
constexpr int32_t kOptionSliderIds[kOptionSliders] = {OPTSLD_MESSPEED, OPTSLD_AUTOSPEED, OPTSLD_BGMVOL, OPTSLD_SEVOL,
                                                      OPTSLD_VOICEVOL};

struct OptionSliderLayout {
    int32_t nType;         // 0 horizontal, 1 vertical
    int32_t nStartMargin;  // pixels of the track before the thumb's range
    int32_t nEndMargin;    // and after it
};

struct OptionLayout {
    char szBase[256];       // 0
    char szParts[256];      // 1
    char szHitMap[256];     // 2
    char szSETest[256];     // 3
    char szVoiceTest[256];  // 4
    CtrlLayout ctrl[kOptionCtrls];               // 10-28, 50-68, 90-108, 130-148
    OptionSliderLayout slider[kOptionSliders];   // 170-174
    int32_t nCancelFade;                         // 210
};

// Opens the options screen over `owner` with a fade of `fadeMs` (called, keep
// 1). A screen that cannot be made has shown its box; the game then ends
// (PostQuit) and this answers false.
bool OpenOptionScreen(CBaseGame* owner, int32_t fadeMs);

class CDIBOptionScreen : public CDIBGameScreen {
public:
    // Reads "OPTION" from the MSD source over the compiled defaults; true also
    // when the file is missing.
    static bool SetupStatic();
    // Back to the compiled defaults (tests).
    static void ResetStatic();
    static const OptionLayout& DefaultLayout();
    static const ScreenRowTable& RowTable();
    static OptionLayout sLayout;

    explicit CDIBOptionScreen(CBaseGame* parent);
    ~CDIBOptionScreen() override;

    // The parameter is not used.
    bool Initialize(const void* param);
    // The base release, both sprites back to the cache, the test sound freed.
    void Release() override;
    void Move(int32_t ms) override;

    // One handler per control, ids 0-18 in order.
    void OnCtrlWndMode();
    void OnCtrlFullMode();
    void OnCtrlKidokuSkip();
    void OnCtrlAllSkip();
    void OnCtrlMesSpeed();
    void OnCtrlAutoSpeed();
    void OnCtrlBGMON();
    void OnCtrlBGMOFF();
    void OnCtrlBGMVol();
    void OnCtrlSEON();
    void OnCtrlSEOFF();
    void OnCtrlSETest();
    void OnCtrlSEVol();
    void OnCtrlVoiceON();
    void OnCtrlVoiceOff();
    void OnCtrlVoiceTest();
    void OnCtrlVoiceVol();
    void OnCtrlOK();
    void OnCtrlCancel();

    // The settings as they were when the screen opened.
    const ConfigRecord& GetSavedConfig() const { return mSaved; }
    int32_t GetSETestHandle() const { return mnSETest; }
    CDIBSprite* GetPartsSprite() const { return mpPartsSprite; }

protected:
    void OnCancel() override;
    void OnDialogFrame() override;
    void OnDecide(int32_t id) override;

    // The settings the screen edits: the game state's (a record of its own
    // when there is no game state).
    ConfigRecord& Config();
    // The screen's own steps of Initialize once the base sprite is held.
    bool Prepare();
    // An exclusive pair: the button of the choice in force is disabled, the
    // other enabled; `followers` (the rest of a switch's group) go with `off`.
    void SetChoice(int32_t on, int32_t off, bool onInForce, std::initializer_list<int32_t> followers = {});
    void ShowScreenMode(bool full);
    // Handlers 0 and 1: the display, the record and the buttons.
    void SetScreenMode(bool full);
    void ShowSkipMode(int32_t skipMode);
    void ShowBGM(bool on);
    void ShowSE(bool on);
    void ShowVoice(bool on);
    void SetEnable(int32_t id, bool enable);
    // The value of a slider (0 when it is missing).
    int32_t SliderValue(int32_t id);
    void SetSliderValue(int32_t id, int32_t value);

    CDIBSprite* mpPartsSprite = nullptr;
    ConfigRecord mSaved = kDefaultConfig;
    ConfigRecord mOwnConfig = kDefaultConfig;
    int32_t mnSETest = 0;
};
