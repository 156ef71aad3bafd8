#pragma once
// The extras screen: the gallery the title menu calls.
//
// Two modes, pictures (0) and scenes (1), each with its own background, parts
// sprite, hit map, controls and thumbnail pages. The player picks a character
// (character i is group i of the picture or scene list), turns pages and opens
// a thumbnail: a picture runs the viewer scenario over the gallery with the
// entry's pictures in image slots 0 ..; a scene is replayed as a called
// scenario screen. A music room plays the tracks of a fixed list.
//
// Files: the track-title sprite (element n = title of track n), per mode a base
// picture (element 0 blended over the caller's picture), a parts sprite, a hit
// map and one thumbnail sprite per character and page (elements 2 + 3k, 3 + 3k,
// 4 + 3k the looks of thumbnail k, 0 and 1 its disabled looks).
//
// Everything a definition file or a list gives is bounded before use:
// thumbnails per page 1-30, characters 0-20, pages 1-10, track numbers 0-99,
// thumbnail rows for characters 1-20 and pages 1-10, variables 0-1999.
#include <cstdint>

#include "game/CDIBGameScreen.h"
#include "graphics/DIBVERTEX.h"
#include "game/ScreenRows.h"

class CDIBSnrBaseScreen;
class CDIBSprite;
struct SnrScreenParam;

constexpr int kOmakeModes = 2;
constexpr int kOmakeCtrls = 66;
constexpr int kOmakeTracks = 100;
constexpr int kOmakeChars = 20;
constexpr int kOmakePages = 10;
constexpr int kOmakeSumCtrls = 30;  // thumbnail controls 36-65
constexpr int kOmakeNameBytes = 256;
constexpr int kOmakeTrackBytes = 64;

enum OmakeCtrlId : int32_t {
    OMAKE_RETURN = 0,
    OMAKE_BGMPREV = 1,
    OMAKE_BGMPLAY = 2,
    OMAKE_BGMSTOP = 3,
    OMAKE_BGMNEXT = 4,
    OMAKE_MODE = 5,
    OMAKE_PAGE = 6,   // pages 1-10: 6-15
    OMAKE_CHAR = 16,  // characters: 16-35
    OMAKE_SUM = 36,   // thumbnails of the page: 36-65
};

enum OmakeMode : int32_t { OMAKE_MODE_CG = 0, OMAKE_MODE_SCENE = 1 };

// The layout of one mode; row numbers of mode 0 / mode 1 beside each value.
struct OmakeModeLayout {
    char szBase[kOmakeNameBytes];    // 10 / 20
    char szParts[kOmakeNameBytes];   // 11 / 21
    char szHitMap[kOmakeNameBytes];  // 12 / 22
    // 13 / 23, repeating "NNS": character c (1-20), page p (1-10), sprite name.
    char szSum[kOmakeChars][kOmakePages][kOmakeNameBytes];
    // 100 / 200 hit numbers, 300 / 400 places, 500 / 600 cells, 700 / 800 jumps.
    CtrlLayout ctrl[kOmakeCtrls];
    int32_t nSumCount;         // 1100 / 1101 thumbnails per page
    int32_t nCharCount;        // 1200 / 1201
    int32_t nTitleX, nTitleY;  // 1300 / 1301 track-title place
};

// The viewer scenario and the variables it gets (row 1400).
struct OmakeViewLayout {
    char szScript[kOmakeNameBytes];
    int32_t nCountVar, nCharVar, nEntryVar;
};

// The screen's layout (group 5, file "OMAKE").
struct OmakeLayout {
    char szTitle[kOmakeNameBytes];                 // 0
    char szTrack[kOmakeTracks][kOmakeTrackBytes];  // 1, repeating "NS": track n (0-99), name
    OmakeModeLayout mode[kOmakeModes];
    int32_t nReturnFade;                   // 1000
    int32_t nViewFade;                     // 1001
    int32_t nSceneFadeOut, nSceneFadeIn;   // 1002
    OmakeViewLayout view;                  // 1400
    uint8_t bAllOpen;                      // 1500: every thumbnail opens
};

class CDIBOmakeScreen : public CDIBGameScreen {
public:
    explicit CDIBOmakeScreen(CBaseGame* parent);
    ~CDIBOmakeScreen() override;

    // Reads "OMAKE" from the MSD source over the compiled defaults; false (every
    // default kept) when the file cannot be read.
    static bool SetupStatic();
    // Back to the compiled defaults (tests).
    static void ResetStatic();
    static const OmakeLayout& DefaultLayout();
    static OmakeLayout sLayout;

    // `music`: the track (a 64-byte name field, may be null) brought back when
    // the screen is left. False after a failure shown in a box.
    bool Initialize(const char* music);
    void Release() override;
    void Move(int32_t ms) override;
    void Draw(CDIBImage* target) override;
    void CopyImage(CDIBImage* target) override;

    bool ChangeMode(int32_t mode);
    void ChangeChar(int32_t character);
    void ChangePage(int32_t page);
    // The caller's picture, then element 0 of the mode's base picture.
    void UpdateBaseImage();

    void OnCtrlCancel();
    void OnCtrlBGMPrev();
    void OnCtrlBGMPlay();
    void OnCtrlBGMStop();
    void OnCtrlBGMNext();
    void OnCtrlMode();
    void OnCtrlPage(int32_t id);
    void OnCtrlChar(int32_t id);
    void OnCtrlSum(int32_t id);

    // Pages for `entries` at `perPage` a page: rounded up, at most 10.
    static int32_t PageCount(int32_t entries, int32_t perPage);
    // The bounded counts of a mode's layout.
    static int32_t SumCount(int32_t mode);
    static int32_t CharCount(int32_t mode);

    int32_t GetMode() const { return mnMode; }
    int32_t GetPage() const { return mnPage; }
    int32_t GetChar() const { return mnChar; }
    int32_t GetEntryCount() const { return mnSumMax; }
    int32_t GetPageCount() const { return mnPageMax; }
    int32_t GetTrack() const { return mnBGMNo; }
    int32_t GetTrackCount() const { return mnBGMMax; }
    bool IsMusicPlaying() const { return mbBGMPlay != 0; }
    const DIBVERTEX& GetTitleVertex() const { return mTitleVertex; }
    const char* GetMusic() const { return mszMusic; }

protected:
    // The scenario screen of a picture view or a scene replay, made with this
    // screen as owner and initialised; null when it cannot be made or set up.
    virtual CDIBSnrBaseScreen* MakeSnrScreen(const SnrScreenParam& param);

    void OnCancel() override;
    void OnDecide(int32_t id) override;

private:
    // Entries of the character in the mode's list.
    int32_t EntryCount() const;
    bool IsSeen(int32_t entry) const;
    // Control `id` of the mode's layout with the parts sprite and the states given.
    bool MakeModeCtrl(int32_t id, const char* parts, bool show, bool enable);
    // Page buttons and thumbnails after a change of character or page.
    void UpdatePageCtrls();
    void SetTitleVertex();
    // The track `step` places on, round the list; the new one plays when the
    // music room plays.
    void StepTrack(int32_t step);
    // Fills image slots 0 .. with the entry's pictures for the viewer; their count.
    int32_t FillViewSlots(int32_t entry);

    char mszMusic[kOmakeTrackBytes] = {};
    CDIBSprite* mpPartsSprite = nullptr;
    CDIBSprite* mpTitleSprite = nullptr;
    int32_t mnMode = 0;
    int32_t mnPage = 0;
    int32_t mnChar = 0;
    int32_t mnSumMax = 0;   // entries of the character
    int32_t mnPageMax = 0;  // pages of them
    int32_t mnBGMNo = 0;
    int32_t mnBGMMax = 0;
    uint8_t mbBGMPlay = 0;
    DIBVERTEX mTitleVertex = {};
};
