#pragma once
// The save and load screen: the save slots in pages, each slot a button
// captioned with its number, the save's sub-title, its date and its thumbnail.
//
// It is called over the screen that opens it (keep 1), with one save-flag byte:
//
//     const uint8_t save = 1;  // 1 save mode, 0 load mode
//     OpenScreen<CDIBSaveLoadScreen>(owner, &save, &fade, nullptr, nullptr, true);
//     // or, for a screen maker: CDIBSaveLoadScreen::Make(owner, true)
//
// The owner's picture lies under the base image (an owner without a picture,
// such as the message window, leaves the back image empty under it).
//
// Save mode enables every slot; a click asks the overwrite question (also on an
// empty slot) and a yes writes the slot, redraws the captions and returns from
// the question to the slots. A save that cannot be written shows the write
// error and the screen stays. Load mode enables the slots that hold a save; a
// click asks the load question and a yes replaces every screen with a new
// scenario screen that resumes the slot, through two fades while the music
// stops. Cancel (button 0, the right button or Escape) returns to the owner.
//
// The question and the scenario screen live in rooms of their own: they are
// reached through GetSaveLoadLinks() (tests set stand-ins).
//
// Controls: 0 cancel (the cancel sound), 1-5 the page buttons of pages 0-4
// (those after the last page hidden, the current page's disabled), 6 up to
// 5 + slots per page the slot buttons; slot button k on page p shows save slot
// p * (slots per page) + k - 6.
//
// Caption sprites are made once per button when the screen opens and drawn
// again (ResCaption, SetCaption) on every page change, so page changes take no
// sprite-cache entries; each goes back to the cache with its button.
//
// Layout (group 4, file "SAVELOAD"); row numbers beside each value of
// SaveLoadLayout. Pages are held to 1-5 and slots per page to 1-20 when the
// screen opens.
#include <cstdint>
#include <functional>

#include "game/CDIBGameScreen.h"
#include "game/ScreenRows.h"

class CDIBButtonCtrl;

constexpr int kSaveLoadCtrls = 26;
constexpr int kSaveLoadPageMax = 5;
constexpr int kSaveLoadSlotMax = 20;
constexpr int kSaveLoadStates = 5;
constexpr int kSaveLoadFaceBytes = 256;
// The question's fade, both ways in.
constexpr int32_t kSaveLoadAskFade = 300;

enum SaveLoadCtrlId : int32_t {
    SLBTN_CANCEL = 0,
    SLBTN_PAGE = 1,  // page buttons 1-5
    SLBTN_SLOT = 6,  // slot buttons 6-25
};

// The tags of the questions asked (the overwrite question when saving, the
// load question when loading).
enum : int32_t {
    kSaveLoadTagSave = 0,
    kSaveLoadTagLoad = 1,
};

// A caption text's place, shadow offset and font: rows "NNNNSNN".
struct SaveLoadFont {
    int32_t nX, nY;
    int32_t nShadowX, nShadowY;
    char szFace[kSaveLoadFaceBytes];
    int32_t nHeight;
    int32_t nWeight;
};

// A colour as the rows give it: A, R, G, B.
struct SaveLoadColor {
    int32_t a, r, g, b;
    uint32_t Argb() const;
};

struct SaveLoadLayout {
    char szBase[2][256];  // 0 save mode, 1 load mode
    char szParts[256];    // 2
    char szHitMap[256];   // 3
    CtrlLayout ctrl[kSaveLoadCtrls];  // 10-35 hit numbers, 50-75 places, 100-125 cells, 150-175 jumps
    int32_t nCancelFade;              // 200
    int32_t nNoFade;                  // 201
    int32_t nSaveFade;                // 202
    int32_t nLoadFade[2];             // 203: first, second
    int32_t nPages, nSlots;           // 210
    SaveLoadColor text[kSaveLoadStates];    // 220-224
    SaveLoadColor thumb[kSaveLoadStates];   // 225-229: thumbnail modulation
    SaveLoadColor shadow[kSaveLoadStates];  // 230-234: 0 = no shadow
    SaveLoadFont number;              // 240: "No.%d"
    SaveLoadFont subTitle;            // 241
    int32_t nThumbX, nThumbY, nThumbW, nThumbH;  // 242
    SaveLoadFont date;                // 243
};

// The screens reached from here.
struct SaveLoadLinks {
    // Asks question `mode` (ConfMode) over `owner` (called, keep 1, with a fade
    // of fadeMs); the answer arrives as caller->Reaction(tag, 1 yes / 0 no).
    // False when the dialog could not be made (it has shown its box and ended
    // the game). By default the confirmation dialog (AskConfirm); unset: a
    // slot click does nothing.
    std::function<bool(CBaseGame* owner, int32_t mode, int32_t tag, int32_t fadeMs, CBaseGame* caller)> ask;
    // A scenario screen without owner, set up to resume `slot` when the flow
    // brings it in (its music the title's); null after its own box. Unset: a
    // yes to the load question goes back to the slots.
    std::function<CDIBBaseScreen*(int32_t slot)> makeLoadGame;
};

// The links in force (process-wide).
SaveLoadLinks& GetSaveLoadLinks();
// The links as the game starts with them.
SaveLoadLinks DefaultSaveLoadLinks();

class CDIBSaveLoadScreen : public CDIBGameScreen {
public:
    // Reads "SAVELOAD" from the MSD source over the compiled defaults; true
    // also when the file is missing.
    static bool SetupStatic();
    // Back to the compiled defaults (tests).
    static void ResetStatic();
    static const SaveLoadLayout& DefaultLayout();
    static const ScreenRowTable& RowTable();
    static SaveLoadLayout sLayout;

    // Made and set up over `owner`; null after its box (the caller ends the game).
    static CDIBSaveLoadScreen* Make(CBaseGame* owner, bool save);

    explicit CDIBSaveLoadScreen(CBaseGame* parent);
    ~CDIBSaveLoadScreen() override;

    // `save`: 1 save mode, 0 (or null) load mode. Shows its failures in boxes.
    bool Initialize(const uint8_t* save);
    void Move(int32_t ms) override;
    int32_t Reaction(int32_t tag, int32_t result) override;

    void OnCtrlCancel();
    void OnCtrlPage(int32_t page);
    void OnCtrlSlot(int32_t index);
    // The captions and enabled states of the current page's slots; false (after
    // the box) when a caption sprite cannot be made.
    bool UpdateSlotCaption();

    bool IsSave() const { return mbSave != 0; }
    int32_t GetPage() const { return mnPage; }
    int32_t GetChosenSlot() const { return mnSlot; }
    int32_t GetPageCount() const { return mnPages; }
    int32_t GetSlotsPerPage() const { return mnSlots; }
    CDIBButtonCtrl* GetButton(int32_t id);

protected:
    void OnCancel() override;
    void OnDecide(int32_t id) override;

private:
    void UpdatePageButtons();

    uint8_t mbSave = 0;
    int32_t mnPage = 0;
    int32_t mnSlot = 0;
    int32_t mnPages = 0;
    int32_t mnSlots = 0;
};
