#pragma once
// The title screen: the first screen of the game and the one the game returns to.
//
// At start-up it plays the opening movie (through the movie screen, called
// over the title), then shows its first picture, changes to the second and
// from there to the menu picture with the buttons, lets the game's name grow
// into place while it fades in, and offers the menu: Start, Load, Extras,
// Options and End. After a fixed time in the menu (counted while the title is
// the current screen, whatever the player does) the opening plays again.
// Coming back from the game it opens on the menu at once, name in place.
//
// States (the run mode): 0 the opening (one frame), 1 the pictures and the
// name (the run step is the step within it), 2 the menu.
//
// Pictures: the three title pictures must be 800 x 600 (the transitions run on
// them); element 0 of the parts sprite is the name, the other elements the
// buttons' cells. The back image holds only the current picture and the draw
// image the picture with the buttons; the name is blended once onto whatever
// the screen hands out (Draw, CopyImage), so it never lands on itself. Draw
// blends it only where the screen is drawn again, which for a still name is
// only where something else changed.
//
// Layout (group 0, file "TITLE"): 0 the three pictures with the rule images of
// their transitions (entry, first to second, second to menu), 1 the parts
// sprite, 2 the hit map, 3 the title music, 4 the opening movie, 10-14 hit
// numbers, 20-24 places, 30-34 cells, 40-44 jump rows of the five buttons,
// 50 the name (x, y, extra width and height at the start, growth ms), 60 the
// opening's fades (out, in), 61 Start's fades (out, in), 62 Load's fade,
// 63 Extras' fade, 64 Options' fade, 65 End's fades (to the question, on yes,
// on no), 66 the menu time before the opening plays again.
#include <cstdint>

#include "framework/CBaseGame.h"
#include "framework/CDIBBaseScreen.h"
#include "game/ScreenRows.h"
#include "graphics/DIBVERTEX.h"

class CDIBOverlap;
class CDIBSprite;
struct DIBREGIONDATA;

constexpr int kTitlePictures = 3;
constexpr int kTitleButtons = 5;
constexpr int kTitleNameBytes = 256;

enum TitleBtnId : int32_t {
    TITLEBTN_START = 0,
    TITLEBTN_LOAD = 1,
    TITLEBTN_OMAKE = 2,
    TITLEBTN_OPTION = 3,
    TITLEBTN_END = 4,
};

enum TitleState : int32_t {
    TITLE_STATE_OPENING = 0,
    TITLE_STATE_NAME = 1,
    TITLE_STATE_MENU = 2,
};

struct TitlePicture {
    char szImage[kTitleNameBytes];
    char szRule[kTitleNameBytes];  // "" : a plain fade
};

struct TitleNameLayout {
    int32_t nX, nY;
    int32_t nGrowW, nGrowH;  // extra width and height at the start of the growth
    int32_t nTime;           // growth ms
};

struct TitleLayout {
    TitlePicture pic[kTitlePictures];  // 0
    char szParts[kTitleNameBytes];     // 1
    char szHitMap[kTitleNameBytes];    // 2
    char szMusic[kTitleNameBytes];     // 3
    char szMovie[kTitleNameBytes];     // 4
    CtrlLayout ctrl[kTitleButtons];    // 10-14, 20-24, 30-34, 40-44
    TitleNameLayout name;              // 50
    int32_t nOpeningFade[2];           // 60: out, in
    int32_t nStartFade[2];             // 61: out, in
    int32_t nLoadFade;                 // 62
    int32_t nOmakeFade;                // 63
    int32_t nOptionFade;               // 64
    int32_t nEndFade[3];               // 65: to the question, yes, no
    int32_t nMenuTime;                 // 66
};

class CDIBTitleScreen : public CDIBBaseScreen {
public:
    // Initialize's parameter.
    static constexpr uint8_t kStartOpening = 0;  // the program's start
    static constexpr uint8_t kStartMenu = 1;     // back from the game
    // The picture transitions and the entry transition.
    static constexpr int32_t kPictureFadeMs = 1000;

    // Reads "TITLE" from the MSD source over the compiled defaults; true also
    // when the file is missing.
    static bool SetupStatic();
    // Back to the compiled defaults (tests).
    static void ResetStatic();
    static const TitleLayout& DefaultLayout();
    static const ScreenRowTable& RowTable();
    static TitleLayout sLayout;

    explicit CDIBTitleScreen(CBaseGame* parent);
    ~CDIBTitleScreen() override;

    // `start`: kStartOpening or kStartMenu (null: the opening). Every failure
    // has shown its box when it answers false.
    bool Initialize(const uint8_t* start);
    void Release() override;
    void Move(int32_t ms) override;
    void Draw(CDIBImage* target) override;
    void CopyImage(CDIBImage* target) override;
    int32_t Reaction(int32_t tag, int32_t result) override;
    // The first showing: an alpha transition through the entry rule image
    // when the layout names one, else none.
    OVPARAM* GetCallEffectParam(OVPARAM* out) override;
    // Brought in by a change of screens (not a return): the game's images,
    // sound effects and voice are let go.
    void OnChangeScreen1st() override;

    // The menu's actions (controls 0-4).
    void OnStartBtn();
    void OnLoadBtn();
    void OnOmakeBtn();
    void OnOptionBtn();
    void OnEndBtn();

    // The name's quad for its motion now (x, y from the layout, the sprite's
    // element 0 of w x h): in place for a still name or a growth without time,
    // else grown by the extra size (1 - e / d) and faded in (alpha e * 255 / d).
    static void NameRect(const TitleNameLayout& name, int32_t w, int32_t h, int32_t elapsed, int32_t duration,
                         int32_t& x, int32_t& y, int32_t& width, int32_t& height, uint32_t& color);

    int32_t GetState() const { return mnRunMode; }
    int32_t GetStep() const { return mnRunStep; }
    int32_t GetBaseIndex() const { return mnBaseIndex; }
    int32_t GetMenuTime() const { return mnMenuTime; }
    bool IsVisible() const { return mbVisible != 0; }
    bool IsFirstOpening() const { return mbFirstOP != 0; }
    bool IsNameShown() const { return mNameMotion.bUse != 0; }
    const SprtMotion& GetNameMotion() const { return mNameMotion; }
    const DIBVERTEX& GetNameVB() const { return mNameVB; }
    CDIBOverlap* GetOverlap() const { return mpOverlap; }
    CDIBSprite* GetPicture(int i) const { return (i >= 0 && i < kTitlePictures) ? mpBase[i] : nullptr; }
    CDIBSprite* GetParts() const { return mpParts; }

protected:
    void MoveOP();
    void MoveName();
    void MoveMenu(int32_t ms);
    // The back image: the current picture.
    void UpdateBaseImage();
    // Rebuilds the name's quad when its motion moved; a shown name that
    // changed puts its box in the dirty region.
    void UpdateNameVB();
    bool IsNameOneToOne() const;
    // The name blended once onto the target: whole, or only over the region
    // drawn again this frame (null: the whole name).
    void BlendName(CDIBImage* target);
    void BlendNameInto(CDIBImage* target, const DIBREGIONDATA* region);
    // The picture transition from `from` to `to`: through the rule image when
    // one is named, else a fade.
    void StartPictureChange(CDIBImage* from, CDIBImage* to, const char* rule);
    bool SkipRequested() const;

    CDIBSprite* mpBase[kTitlePictures] = {};
    CDIBSprite* mpParts = nullptr;
    uint8_t mbVisible = 0;
    SprtMotion mNameMotion = {};  // bUse: the name shows; nValue: 0 still, 1 growing in
    DIBVERTEX mNameVB = {};
    int32_t mnMenuTime = 0;
    uint8_t mbFirstOP = 0;
    CDIBOverlap* mpOverlap = nullptr;
    int32_t mnBaseIndex = 0;
};
