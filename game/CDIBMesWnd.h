#pragma once
// The message window of the scenario screen: it types the text of a message
// into its text image, waits for clicks and pages, runs the automatic and skip
// modes, slides in and out, shows a name plate and keeps a backlog of pages.
//
// The scenario screen owns it, forwards its message commands to it and calls,
// each frame after the interpreter, Move and later Draw. A message is handed
// over as: SetOutNameNo (plate), SetOutVFName (voice), AddOutString and
// AddOutFunc (the output list), then OutStart; the window is busy (IsRun) until
// the message's end operation has been played.
//
// Files (sprite cache): the parts sprite (element 0 the window frame, the other
// elements the button cells and the wait cell), the name-plate sprite (element n
// = plate n; none when its name is empty) and "FONT.MGD" (the icons; optional).
//
// Storage: operations, output list, backlog and choice data are fixed arrays in
// the object, so nothing is allocated while messages play. Everything that comes
// from a script (texts, names, codes, sizes) is bounded before use.
#include <cstddef>
#include <cstdint>

#include "framework/CDIBBaseCtrl.h"
#include "framework/CDIBBaseWnd.h"
#include "game/ScreenRows.h"
#include "graphics/DIBVERTEX.h"
#include "scenario/MesTextOp.h"

class CDIBCheckCtrl;
class CDIBImage;
class CDIBSprite;
class CMesTextBuffer;

constexpr int kMesWndButtons = 12;
constexpr int kMesWndCtrls = 22;  // the buttons, then up to 10 choice buttons
constexpr int kMesOutItems = 256;
constexpr int kMesNameBytes = 256;
constexpr int kMesFaceBytes = 64;
constexpr int kBackLogPages = 100;
constexpr int32_t kMesSelectSlideMs = 500;
constexpr int32_t kMesSelectMax = kMesWndCtrls - kMesWndButtons;

// Control ids of the window.
enum MesWndCtrlId : int32_t {
    MESBTN_VOICE = 0,
    MESBTN_BLPREV = 1,
    MESBTN_BLNEXT = 2,
    MESBTN_QSAVE = 3,
    MESBTN_QLOAD = 4,
    MESBTN_SAVE = 5,
    MESBTN_LOAD = 6,
    MESBTN_SKIP = 7,  // check box
    MESBTN_AUTO = 8,  // check box
    MESBTN_SYSTEM = 9,
    MESBTN_TOTITLE = 10,
    MESBTN_EXIT = 11,
    MESBTN_SELECT = 12,  // choice buttons 12-21
};

// The layout of the window (group 3, file "MESWND"); row numbers beside each value.
struct MesWndLayout {
    char szParts[256];    // 0
    char szHitMap[256];   // 1
    char szName[256];     // 2: "" = no name plates
    CtrlLayout ctrl[kMesWndButtons];  // 10-21 hit numbers, 30-41 places, 50-61 cells, 70-81 jumps
    int32_t nOpenCloseTime;           // 90
    int32_t nScrollTime;              // 91
    int32_t nAutoPerOp, nAutoMin, nAutoMax;  // 92
    int32_t nSaveFade;                // 93
    int32_t nLoadFade;                // 94
    int32_t nOptionFade;              // 95
    int32_t nConfFade;                // 96
    int32_t nTitleFade[3];            // 97: first, second, back on a no
    int32_t nExitFade[2];             // 98: fade, back on a no
    int32_t nTextLeft, nTextTop, nTextRight, nTextBottom;  // 110, inclusive, window-image coordinates
    int32_t nLineGap;                 // 111
    int32_t nCharGap;                 // 112
    int32_t nTextSize;                // 113
    int32_t nWndX, nWndY;             // 114
    int32_t nSlide;                   // 115
    int32_t nNameX, nNameY;           // 116
    int32_t nWaitCell, nWaitX, nWaitY;  // 117
};

class CDIBMesWnd : public CDIBBaseWnd {
public:
    explicit CDIBMesWnd(CBaseGame* parent);
    ~CDIBMesWnd() override;

    // ---- the layout (CDIBMesWnd.cpp) ----
    // Reads "MESWND" from the MSD source over the compiled defaults; true also
    // when the file is missing.
    static bool SetupStatic();
    // Back to the compiled defaults (tests).
    static void ResetStatic();
    static const MesWndLayout& DefaultLayout();
    static const ScreenRowTable& RowTable();
    static MesWndLayout sLayout;

    bool Initialize() override;
    void Release() override;
    void Move(int32_t ms) override;
    void Draw(CDIBImage* target) override;
    void Blt(CDIBImage* target) override;
    void MoveOpenClose(int32_t ms) override;
    // False while the window is hidden, else whether a control has the focus.
    bool IsForcusInAll() override;
    virtual void FirstForcus() {}

    // ---- output (CDIBMesWnd.cpp) ----
    // Plate of the next message: false (nothing changes) for n at or above the
    // plate count; a negative n = no plate.
    bool SetOutNameNo(int32_t n);
    // Voice of the next message ("" = none), cut to 255 bytes.
    void SetOutVFName(const char* name);
    // Append to the output list; false when its 256 entries are used. A text is
    // cut to 511 bytes.
    bool AddOutString(const char* text);
    bool AddOutFunc(int32_t code);
    // Starts the message: lays the list out after the operations played so far
    // and empties it; busy until its end operation. A negative id has no read flag.
    bool OutStart(int32_t id);

    // ---- waits and modes (CDIBMesWndMode.cpp) ----
    bool OnClickWait();
    int32_t CalcAutoTime(int32_t slot);
    void SetMesSkip(bool on);
    void SetMesAuto(bool on);
    void OnClickSKIPBTN();
    void OnClickAUTOBTN();
    void UpdateWndImageVB();
    void UpdataNameVB();
    void MoveWaitAnime(int32_t ms);

    // ---- backlog (CDIBMesWndBackLog.cpp) ----
    void PushBLBuffer();
    void AddBLBuffer();
    void UpdateEnableBLUpDownBtn();
    void OnClickBLPREVBTN();
    void OnClickBLNEXTBTN();
    void MoveBackLog();
    void OnClickVOICEBTN();

    // ---- the buttons that open other screens, and the choices (CDIBMesWndButtons.cpp) ----
    // The screens they open come from the makers of game/ScreenOpeners.h; a
    // button whose screen is not registered does nothing.
    virtual void OnClickQSAVEBTN();
    virtual void OnClickQLOADBTN();
    virtual void OnClickSAVEBTN();
    virtual void OnClickLOADBTN();
    virtual void OnClickSYSTEMBTN();
    virtual void OnClickTOTITLEBTN();
    virtual void OnClickEXITBTN();
    // Button 4 enabled when no scene replay runs and the quick save can be read.
    virtual void UpdateEnableQLoadBtn();
    // The answer of the window's questions: tag 0 back to the title, 1 quit;
    // result 1 yes, 0 no. -1 when the title cannot be made.
    int32_t Reaction(int32_t tag, int32_t result) override;
    // Stores choice i (0-9); false (nothing stored) for another i.
    bool MakeSelData(int32_t i, bool enabled, int32_t x, int32_t y, const int32_t* cells);
    // Shows choices 0 to count - 1 (1-10) as buttons and enters choice mode:
    // busy until one is picked, which stores its index in game variable
    // `value` (0-1999). False (nothing started) when the arguments are out of
    // range or a button cannot be made.
    bool SelectStart(int32_t value, int32_t count, const char* parts, const char* hitMap);
    // One frame of choice mode (run mode 1).
    virtual void MoveSelect(int32_t ms);

    // ---- the text settings the scenario changes ----
    // A font size held to what the text images can show (1 to their height).
    int32_t HoldFontSize(int32_t size) const;
    // Settings from a save, taken when the text images can show them: the
    // rectangle inside them and a font size of 1 to their height. False (the
    // settings stay) otherwise.
    bool RestoreTextLayout(const MESTEXTLAYOUT& saved);

    // ---- text (CDIBMesWndText.cpp) ----
    void MoveText(int32_t ms);
    void UpdateWndImage(bool full);
    // Whole form: clears the text image, then draws the character operations
    // from `slot` on. Counted form: at most `count` of them, clearing first only
    // when asked.
    void UpdateTextImage(int index, int32_t slot);
    void UpdateTextImage(int index, int32_t slot, int32_t count, bool clear);

    // ---- what the scenario screen reads and sets ----
    bool IsBusy() const { return mbRun != 0; }
    bool IsSkip() const { return mbSkip != 0; }
    bool IsAuto() const { return mbAuto != 0; }
    bool IsVisible() const { return mbVisible != 0; }
    bool IsWaitShown() const { return mbWaitShow != 0; }
    bool IsBackLogView() const { return mbBLView != 0; }
    // The current message's wait was ended by a click (not by auto or skip).
    bool IsClicked() const { return mbClicked != 0; }
    // The buttons act only while live (the scenario screen sets them live).
    void SetButtonsLive(bool live) { mbBtnLive = live ? 1 : 0; }
    CMesTextBuffer* GetTextBuffer() { return mpTextBuffer; }
    const char* GetVoiceName() const { return mszVoice; }
    const char* GetOutVoiceName() const { return mszOutVoice; }
    int32_t GetMesID() const { return mnMesID; }
    int32_t GetShowName() const { return mnShowName; }
    int32_t GetPC() const { return mnPC; }
    const MESTEXTOP* GetOps() const { return mOps; }
    int32_t GetAutoWait() const { return mnAutoWait; }
    // Typing progress of the run (tenths of characters) and its characters drawn.
    int32_t GetTypeCount() const { return mnTypeCount; }
    int32_t GetDrawCount() const { return mnDrawCount; }
    int32_t GetPagePhase() const { return mnPagePhase; }
    int32_t GetScrollOffset() const { return mnScrollOffset; }
    int32_t GetAnimeAlpha() const { return mnAnimeAlpha; }
    int32_t GetAnimeOffset() const { return mnAnimeOffset; }
    CDIBImage* GetWndImage() const { return mpWndImage; }
    const DIBVERTEX& GetWndVertex() const { return mWndVertex; }
    const DIBVERTEX& GetNameVertex() const { return mNameVertex; }
    const DIBVERTEX& GetWaitVertex() const { return mWaitVertex; }
    CDIBImage* GetTextImage(int index) const { return (index == 0 || index == 1) ? mpTextImage[index] : nullptr; }
    int GetCurrentTextImage() const { return mnTextImage; }
    // Backlog ring: oldest, next (where the next page goes) and the viewed page.
    int32_t GetBLOldest() const { return mnBLOldest; }
    int32_t GetBLNext() const { return mnBLNext; }
    int32_t GetBLView() const { return mnBLView; }
    int32_t GetBLPageCount(int32_t page) const;
    const MESTEXTOP* GetBLPage(int32_t page) const;
    const char* GetBLVoice(int32_t page) const;
    int32_t GetBLName(int32_t page) const;
    // Choice mode: the slide's elapsed time, the choices stored.
    int32_t GetSelSlide() const { return mnSelSlide; }
    int32_t GetSelCount() const { return mnSelCount; }
    int32_t GetSelValue() const { return mnSelValue; }

protected:
    // Makes a text image (tests count what is drawn into it).
    virtual CDIBImage* NewTextImage();

    // Text operations (CDIBMesWndText.cpp).
    void MovePutNull();
    void MovePutPage(int32_t ms);
    void MovePutWord(int32_t ms);
    void MovePutClear();
    void MovePutClick();
    // Draws up to `count` character operations into a text image.
    void DrawTextOps(int index, const MESTEXTOP* ops, int32_t count, bool clear);
    void ClearTextImage(int index);
    void DrawChar(int index, const MESTEXTOP& op);
    // Selects the operation's font into the text image unless it holds it already.
    bool SelectFont(int index, const MESTEXTOP& op);

    // Modes (CDIBMesWndMode.cpp).
    bool MoveRightButton();
    bool MoveButtons();
    void AddDirtyRects();
    CDIBCheckCtrl* GetCheck(int32_t id);
    void SetModeCheck(int32_t id, int32_t other, const bool* on);
    void SyncModes();

    // Buttons and choices (CDIBMesWndButtons.cpp).
    void PlaceChoices();
    void DeleteChoices();
    // The save thumbnail from the owner's front page.
    void MakeSaveSum();
    // Opens the confirmation dialog of a button.
    void AskConf(int32_t mode, int32_t tag);

    // Backlog (CDIBMesWndBackLog.cpp).
    void ShowBLPage(int32_t page);
    void LeaveBackLog();

    // Input of this frame (the poller's, through the services).
    bool KeyPush(uint8_t vk) const;
    bool KeyHeld(uint8_t vk) const;
    bool WheelUp() const;
    bool WheelDown() const;
    // RETURN or the left button pressed, or the wheel turned down.
    bool ClickPressed() const;

    // ---- fields ----
    CDIBImage* mpWndImage = nullptr;
    CDIBImage* mpTextImage[2] = {};
    CDIBSprite* mpPartsSprite = nullptr;
    CDIBSprite* mpNameSprite = nullptr;
    CtrlPos mBasePos[kMesWndCtrls] = {};
    CDIBSprite* mpIconSprite = nullptr;
    int mnTextImage = 0;
    int32_t mnWndX = 0, mnWndY = 0;
    uint8_t mbSkip = 0;
    uint8_t mbAuto = 0;
    int32_t mnAutoWait = 0;
    uint8_t mbVisible = 0;
    int32_t mnMesID = -1;
    char mszVoice[kMesNameBytes] = {};
    CMesTextBuffer* mpTextBuffer = nullptr;
    MESTEXTOP mOps[kMesTextOpSlots] = {};
    DIBVERTEX mWndVertex = {};
    int32_t mnPC = 0;
    int32_t mnTypeCount = 0;   // typing progress, tenths of characters
    int32_t mnTypeTarget = 0;  // tenths of characters of the run
    int32_t mnPagePhase = 0;
    int32_t mnScrollCount = 0;
    int32_t mnScrollOffset = 0;
    int32_t mnDrawCount = 0;  // characters of the run drawn
    uint8_t mbBLRecord = 0;
    uint8_t mbBLView = 0;
    // Backlog store.
    MESTEXTOP mBLPage[kBackLogPages][kMesTextOpSlots] = {};
    int32_t mnBLPageCount[kBackLogPages] = {};
    char mszBLVoice[kBackLogPages][kMesNameBytes] = {};
    int32_t mnBLName[kBackLogPages] = {};
    MESTEXTOP mBLCur[kMesTextOpSlots] = {};
    int32_t mnBLCurCount = 0;
    char mszBLCurVoice[kMesNameBytes] = {};
    int32_t mnBLCurName = -1;
    int32_t mnBLView = 0, mnBLOldest = 0, mnBLNext = 0;
    int32_t mnName = -1;      // plate of the current message
    int32_t mnShowName = -1;  // plate shown, -1 none
    DIBVERTEX mNameVertex = {};
    uint8_t mbReady = 0;
    uint8_t mbContinue = 0;
    uint8_t mbWaitShow = 0;
    DIBVERTEX mWaitVertex = {};
    int32_t mnWaitCount = 0;
    int32_t mnOutName = -1;
    char mszOutVoice[kMesNameBytes] = {};
    MesOutItem mOutItems[kMesOutItems] = {};
    int32_t mnOutCount = 0;
    uint8_t mbQLoadRefresh = 0;
    uint8_t mbClicked = 0;
    // Choice data.
    struct SelData {
        int32_t x, y;
        int32_t cells[5];
        uint8_t enabled;
    };
    char mszSelParts[kCtrlNameBytes] = {};
    char mszSelHit[kCtrlNameBytes] = {};
    int32_t mnSelValue = 0;
    int32_t mnSelCount = 0;
    SelData mSel[kMesSelectMax] = {};
    int32_t mnSelSlide = 0;
    uint8_t mbBtnLive = 0;

    // Our own: the open and close colour and offset, the face table, the fonts
    // selected into the text images, the click already used in this frame.
    int32_t mnAnimeAlpha = 0;
    int32_t mnAnimeOffset = 0;
    char mszFace[kMesFontFaceCount][kMesFaceBytes] = {};
    struct FontSel {
        bool valid;
        int32_t face, size, weight;
    };
    FontSel mFontSel[2] = {};
    uint8_t mbClickUsed = 0;
    uint8_t mbActed = 0;
};
