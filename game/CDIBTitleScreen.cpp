// The title screen: layout rows, set-up, the opening, the pictures and the
// name, the menu and its screen changes.
#include "game/CDIBTitleScreen.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "core/Services.h"
#include "core/Trace.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CInput.h"
#include "game/CDIBGameScreen.h"
#include "game/CDIBMovieScreen.h"
#include "game/ScreenOpeners.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "media/BGMCHANGE.h"
#include "media/CBGMBuffer.h"
#include "media/CSEBuffer.h"
#include "media/CVoiceBuffer.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CSaveData.h"

namespace {

constexpr const char* kClassName = "CDIBTitleScreen";
constexpr const char* kNewGameScript = "START";

// The steps of state 1.
enum NameStep : int32_t {
    // The steps run in the order listed. The first three change the pictures and the last two
    // handle the name. A step that starts a transition or a motion hands over to one that waits
    // for its end, so no step blocks a frame.
    kStepFirstToSecond = 0,
    kStepSecondToMenu = 1,
    kStepMenuShows = 2,
    kStepNameStarts = 10,
    kStepNameGrows = 11,
};

// The name's motion kinds.
constexpr int32_t kNameStill = 0;
constexpr int32_t kNameGrowing = 1;

// Which picture forms the background.
constexpr int32_t kMenuPicture = 2;

constexpr int32_t kKinds[kTitleButtons] = {CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON};

// Fills the whole structure with zeros first, so every field not set below starts at zero. The
// rule names of the three pictures are among them, and an empty rule name selects a plain fade in
// StartPictureChange.
TitleLayout MakeDefaultLayout()
{
    TitleLayout l;
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    constexpr const char* kPictures[kTitlePictures] = {"TITLE01", "TITLE02", "TITLE"};
    for (int i = 0; i < kTitlePictures; ++i) CopyFixed(l.pic[i].szImage, sizeof l.pic[i].szImage, kPictures[i]);
    CopyFixed(l.szParts, sizeof l.szParts, "TITLE_P");
    CopyFixed(l.szHitMap, sizeof l.szHitMap, "TITLE_C.BMP");
    CopyFixed(l.szMusic, sizeof l.szMusic, "M01");
    CopyFixed(l.szMovie, sizeof l.szMovie, "OP.MPG");
    for (int i = 0; i < kTitleButtons; ++i) {
        int32_t cells[5];
        // Five cells in a row for each button, starting at 1 because cell 0 of the parts sprite is
        // the name: button 0 gets cells 1 to 5, button 1 gets 6 to 10, button 4 gets 21 to 25.
        for (int c = 0; c < 5; ++c) cells[c] = 1 + i * 5 + c;
        // The buttons share x 621 and stand 45 pixels apart, at y 373, 418, 463, 508 and 553. The
        // control's id is its index, which MoveMenu compares with the TITLEBTN values.
        SetCtrlLayout(l.ctrl[i], i, 621, 373 + 45 * i, cells, 5);
    }
    l.name = {14, 9, 100, 100, 1000};
    l.nOpeningFade[0] = l.nOpeningFade[1] = 1000;
    l.nStartFade[0] = l.nStartFade[1] = 1000;
    l.nLoadFade = 300;
    l.nOmakeFade = 1500;
    l.nOptionFade = 300;
    l.nEndFade[0] = 300;
    l.nEndFade[1] = 1000;
    l.nEndFade[2] = 300;
    l.nMenuTime = 125000;
    return l;
}

// A second copy, separate from sLayout, that stays unchanged when rows are read. ResetStatic
// restores from it.
const TitleLayout kDefaultLayout = MakeDefaultLayout();

// Takes the address and the size from the same field, so the two cannot drift apart. The number of
// letters still has to be kept equal to the number of int32_t values in the field by hand, such as
// five for the name and three for nEndFade.
#define TITLE_ROW(id, letters, field) {id, letters, &CDIBTitleScreen::sLayout.field, sizeof CDIBTitleScreen::sLayout.field}
// Row 0 runs over all three pictures as six strings, image then rule for each one: 6 x 256 bytes
// is exactly the size of pic. Reordering the members of TitlePicture would therefore change what
// the strings of the row mean.
const ScreenRow kRows[] = {
    {0, "SSSSSS", CDIBTitleScreen::sLayout.pic, sizeof CDIBTitleScreen::sLayout.pic, kTitleNameBytes},
    {1, "S", CDIBTitleScreen::sLayout.szParts, sizeof CDIBTitleScreen::sLayout.szParts},
    {2, "S", CDIBTitleScreen::sLayout.szHitMap, sizeof CDIBTitleScreen::sLayout.szHitMap},
    {3, "S", CDIBTitleScreen::sLayout.szMusic, sizeof CDIBTitleScreen::sLayout.szMusic},
    {4, "S", CDIBTitleScreen::sLayout.szMovie, sizeof CDIBTitleScreen::sLayout.szMovie},
    TITLE_ROW(50, "NNNNN", name),
    TITLE_ROW(60, "NN", nOpeningFade),
    TITLE_ROW(61, "NN", nStartFade),
    TITLE_ROW(62, "N", nLoadFade),
    TITLE_ROW(63, "N", nOmakeFade),
    TITLE_ROW(64, "N", nOptionFade),
    TITLE_ROW(65, "NNN", nEndFade),
    TITLE_ROW(66, "N", nMenuTime),
};
#undef TITLE_ROW

// The four numbers are the first rows of the button groups. A button's index is added to each of
// them, so Options, button 3, uses rows 13, 23, 33 and 43.
const ScreenCtrlRows kCtrlRows = {kTitleButtons, 10, 20, 30, 40, CDIBTitleScreen::sLayout.ctrl, kKinds};
const ScreenRowTable kRowTable = {kGroupTitle, "TITLE", kRows, std::size(kRows), &kCtrlRows};

// The skip test of the pictures and the name.
const KEYTBL kTitleSkipKeys[] = {{VK_LBUTTON, 1}, {VK_RBUTTON, 1}, {VK_CONTROL, 2}, {VK_RETURN, 1}, {0, 0}};

// The parameters stand as fade-in, then fade-out, while the layout's fade pairs hold out first and
// in second. Callers have to swap them.
BGMCHANGE StopMusic(int32_t fadeIn, int32_t fadeOut)
{
    BGMCHANGE c = {};
    c.nFlag = BGM_STOP;
    c.nDelay = 0;
    c.nFadeIn = fadeIn;
    c.nFadeOut = fadeOut;
    return c;
}

// A name of the layout into a smaller field of a record, cut to fit.
void CopyLayoutName(char* dst, size_t size, const char* name)
{
    // The length is measured with a bound of kTitleNameBytes, so a name that fills its field
    // without a terminator is not read past its end. The source must therefore be a field of that
    // size, not a shorter buffer.
    CopyFixed(dst, size, std::string_view(name, FixedLength(name, kTitleNameBytes)));
}

// A null sprite counts as not full, which lets Initialize treat a missing cache, a failed read and
// a wrong size with one test.
bool IsFullPicture(const CDIBSprite* sprite)
{
    return sprite && sprite->GetWidth() == game::kClientWidth && sprite->GetHeight() == game::kClientHeight;
}

// A screen of the menu called over the title with a fade: made by its maker
// (nothing when the game has none), then handed over; one that could not be
// made ends the program.
template <class Maker, class... Args>
void CallOver(const Maker& maker, int32_t fadeMs, Args... args)
{
    if (!maker) return;
    const OVPARAM fade = FadeParam(fadeMs);
    CallMadeScreen(maker(args...), &fade, nullptr, nullptr, true);
}

}  // namespace

TitleLayout CDIBTitleScreen::sLayout = MakeDefaultLayout();

const TitleLayout& CDIBTitleScreen::DefaultLayout() { return kDefaultLayout; }
const ScreenRowTable& CDIBTitleScreen::RowTable() { return kRowTable; }

bool CDIBTitleScreen::SetupStatic()
{
    TRACE("CDIBTitleScreen::SetupStatic");
    // The rows hold addresses inside sLayout, so the values land there directly. Fades and times
    // are taken from sLayout at each use, but the images are read in Initialize, so new picture
    // names need a new Initialize.
    ReadScreenRows(kRowTable);
    return true;
}

void CDIBTitleScreen::ResetStatic()
{
    TRACE("CDIBTitleScreen::ResetStatic");
    sLayout = kDefaultLayout;
}

CDIBTitleScreen::CDIBTitleScreen(CBaseGame* parent) : CDIBBaseScreen(parent) {}

CDIBTitleScreen::~CDIBTitleScreen()
{
    TRACE("CDIBTitleScreen::~CDIBTitleScreen");
    // Works after a failed Initialize as well, because Release skips the pointers that are still
    // null.
    CDIBTitleScreen::Release();
}

// Builds in order of need: base and controls, then pictures and parts, then the state, and at the
// end the images composed from all of these. A failure returns at once and leaves what was already
// loaded for Release to give back.
bool CDIBTitleScreen::Initialize(const uint8_t* start)
{
    TRACE("CDIBTitleScreen::Initialize");
    Services& services = GetServices();
    if (!CDIBBaseScreen::Initialize()) {
        services.ErrorETC(kClassName, "CDIBBaseScreen::Initialize()");
        return false;
    }
    const TitleLayout& l = sLayout;
    // The buttons are copied, not blended, onto the picture.
    if (!MakeLayoutControls(*this, kClassName, kCtrlRows, l.szParts, l.szHitMap,
                            [](CtrlParam& p) { p.button.bBlend = 0; }))
        return false;

    CSpriteCache* cache = services.GetSpriteCache();
    for (int i = 0; i < kTitlePictures; ++i) {
        mpBase[i] = cache ? cache->Read(l.pic[i].szImage) : nullptr;
        // The transitions and the whole-picture copies work on 800 x 600: a
        // picture of another size would be read outside its pixels.
        if (!IsFullPicture(mpBase[i])) {
            services.ErrorRead(kClassName, l.pic[i].szImage);
            return false;
        }
    }
    mpParts = cache ? cache->Read(l.szParts) : nullptr;
    if (!mpParts) {
        services.ErrorRead(kClassName, l.szParts);
        return false;
    }
    mpOverlap = new (std::nothrow) CDIBOverlap();
    if (!mpOverlap) {
        services.ErrorETC(kClassName, "mpOverlap");
        return false;
    }

    // Only kStartMenu opens on the menu. A null pointer or any other value leads to the opening.
    const bool onMenu = start && *start == kStartMenu;
    mNameMotion = {};
    mNameMotion.nValue = kNameStill;
    // Marks the motion as moved, because UpdateNameVB leaves the quad alone otherwise and the
    // first quad would never be built.
    mNameMotion.bMove = 1;
    mNameMotion.bUse = onMenu ? 1 : 0;
    // Before the first opening the title is invisible, so Draw and CopyImage leave their target
    // untouched until MoveOP has prepared the first picture.
    mbVisible = onMenu ? 1 : 0;
    mbFirstOP = onMenu ? 0 : 1;
    mnBaseIndex = onMenu ? kMenuPicture : 0;
    mnMenuTime = 0;

    // The quad needs the parts sprite, and the draw image needs the back image, so this order
    // matters. The base class's CopyImage is called by name because this class's own version would
    // blend the name into the draw image, and drawing would then blend it a second time.
    UpdateNameVB();
    UpdateBaseImage();
    CDIBBaseScreen::CopyImage(mpDrawImage);
    StartRun(onMenu ? TITLE_STATE_MENU : TITLE_STATE_OPENING);
    services.ResetLossTime();
    return true;
}

// Sprites belong to the cache and are handed back with Free, while the overlap is owned here and
// deleted. Each pointer is cleared afterwards, so a second call, such as the destructor's after an
// explicit one, finds nothing of this class left to free.
void CDIBTitleScreen::Release()
{
    TRACE("CDIBTitleScreen::Release");
    CSpriteCache* cache = GetServices().GetSpriteCache();
    for (CDIBSprite*& sprite : mpBase) {
        if (sprite && cache) cache->Free(sprite);
        sprite = nullptr;
    }
    if (mpParts && cache) cache->Free(mpParts);
    mpParts = nullptr;
    delete mpOverlap;
    mpOverlap = nullptr;
    CDIBBaseScreen::Release();
}

OVPARAM* CDIBTitleScreen::GetCallEffectParam(OVPARAM* out)
{
    TRACE("CDIBTitleScreen::GetCallEffectParam");
    const char* rule = sLayout.pic[0].szRule;
    // With no output structure or no entry rule image, the base class decides the effect.
    if (!out || !rule[0]) return CDIBBaseScreen::GetCallEffectParam(out);
    out->Clear();
    out->nEffect = OV_ALPHA;
    out->alpha.nTime = kPictureFadeMs;
    out->alpha.nType = 0;
    CopyLayoutName(out->alpha.szRule, sizeof out->alpha.szRule, rule);
    return out;
}

void CDIBTitleScreen::OnChangeScreen1st()
{
    TRACE("CDIBTitleScreen::OnChangeScreen1st");
    Services& services = GetServices();
    CSaveData* save = services.GetSaveData();
    if (!save) return;
    if (CSpriteCache* cache = services.GetSpriteCache()) {
        // The loop works on references, so the entries in the save data itself are cleared and
        // cannot point at sprites already given back. Without a cache they keep their values.
        for (CDIBSprite*& image : save->mpImage) {
            if (image) cache->Free(image);
            image = nullptr;
        }
    }
    CSEBuffer* se = services.GetSEBuffer();
    // Only handles above zero stand for a loaded sound. They are stopped before they are freed and
    // then set to 0, even when there is no sound buffer. Zero and negative values stay as they
    // are.
    for (int32_t& handle : save->mnSEHandle) {
        if (handle > 0 && se) {
            se->Stop(handle, 0);
            se->Free(handle);
        }
        if (handle > 0) handle = 0;
    }
    if (CVoiceBuffer* voice = services.GetVoiceBuffer()) voice->Stop(0);
}

// The state's step runs before the overlap and the name motion advance, so a transition or growth
// started in this call already moves by ms in the same frame. In turn, MoveName sees a
// transition's end one call later. The quad is rebuilt last so that Draw uses the motion's newest
// position.
void CDIBTitleScreen::Move(int32_t ms)
{
    TRACE("CDIBTitleScreen::Move");
    CDIBBaseScreen::Move(ms);
    GetServices().ChangeCursor(0);
    switch (mnRunMode) {
    case TITLE_STATE_OPENING: MoveOP(); break;
    case TITLE_STATE_NAME: MoveName(); break;
    case TITLE_STATE_MENU: MoveMenu(ms); break;
    default: break;
    }
    if (mpOverlap) mpOverlap->Move(ms);
    MoveSprtMotion(&mNameMotion, ms);
    UpdateNameVB();
}

void CDIBTitleScreen::MoveOP()
{
    TRACE("CDIBTitleScreen::MoveOP");
    Services& services = GetServices();
    const TitleLayout& l = sLayout;
    // The title music is made ready and left silent for the movie's return.
    // Reading it stops whatever plays at once, the title music of a menu
    // included: the fade-out of the change below then has nothing to fade.
    if (CBGMBuffer* bgm = services.GetBGMBuffer()) {
        bgm->Read(l.szMusic);
        bgm->Play(0, true);
        bgm->Stop(0);
    }
    // Starts from zeros and then sets the fields that matter here. The title music is named in the
    // movie's parameters as well, matching what was just read into the buffer.
    MovieParam movie = {};
    CopyLayoutName(movie.szFile, sizeof movie.szFile, l.szMovie);
    movie.bGrab = 0;
    movie.bSkip = 1;
    CopyLayoutName(movie.szBGM, sizeof movie.szBGM, l.szMusic);
    // Straight into the first opening; later ones fade the menu out.
    const int32_t out = mbFirstOP ? 1 : l.nOpeningFade[0];
    // The first opening uses 1 ms for both fades. With the defaults, a replay from the menu takes
    // 1000 ms each way.
    const int32_t in = mbFirstOP ? 1 : l.nOpeningFade[1];
    const OVPARAM fadeOut = FadeParam(out), fadeIn = FadeParam(in);
    const BGMCHANGE music = StopMusic(0, out);
    // When the movie screen does not open, everything below is skipped and the run mode stays at
    // the opening.
    if (!OpenScreen<CDIBMovieScreen>(this, &movie, &fadeOut, &fadeIn, &music, true)) return;

    // When the movie returns, the first picture shows without the name.
    mbVisible = 1;
    // Hides the name that a replay from the menu would otherwise still show; MoveName turns it on
    // again at kStepNameStarts.
    mNameMotion.bUse = 0;
    mnBaseIndex = 0;
    UpdateBaseImage();
    CDIBBaseScreen::CopyImage(mpDrawImage);
    // Cleared only now, since the fade times above depend on it. From here on the opening counts
    // as a replay.
    mbFirstOP = 0;
    StartRun(TITLE_STATE_NAME);
}

bool CDIBTitleScreen::SkipRequested() const
{
    Services& services = GetServices();
    // With effects switched off every call answers true, so each transition and the growth are
    // asked to finish as soon as they are waited for.
    if (services.IsNoneEffect()) return true;
    const CInput* input = services.GetInput();
    return input && input->CheckKeyTbl(kTitleSkipKeys);
}

void CDIBTitleScreen::StartPictureChange(CDIBImage* from, CDIBImage* to, const char* rule)
{
    // Without an overlap no transition becomes active. MoveName then finds nothing to wait for and
    // goes on to the next step.
    if (!mpOverlap) return;
    if (rule && rule[0])
        mpOverlap->InitAlpha(from, to, kPictureFadeMs, 0, rule, 255);
    else
        mpOverlap->InitFade(from, to, kPictureFadeMs);
}

// Advances at most one step per call. The two waiting steps poll the overlap's mbActive, and a
// skip merely flags the running transition: the step changes once the overlap has become inactive,
// so one press does not jump straight to the menu.
void CDIBTitleScreen::MoveName()
{
    TRACE("CDIBTitleScreen::MoveName");
    const TitleLayout& l = sLayout;
    const bool skip = SkipRequested();
    const bool changing = mpOverlap && mpOverlap->mbActive;
    CDIBDirtyRgn* dirty = GetServices().GetDirtyRgn();
    switch (mnRunStep) {
    case kStepFirstToSecond:
        // The buttons take no input from here until the name has finished growing, since they are
        // not yet on screen or still fading in.
        SetAllCtrlInput(false);
        // Set to the destination before the transition runs. In the frame in which the overlap
        // ends, Draw falls back to this index and so shows the second picture, not the first.
        mnBaseIndex = 1;
        StartPictureChange(mpBase[0], mpBase[1], l.pic[1].szRule);
        mnRunStep = kStepSecondToMenu;
        break;
    case kStepSecondToMenu:
        if (changing) {
            if (skip) mpOverlap->mbSkip = 1;
        } else {
            // The target is the draw image, not the bare third picture, so the buttons fade in
            // together with it. Index, back image and draw image have to be brought up to date in
            // this order before the transition starts.
            mnBaseIndex = kMenuPicture;
            UpdateBaseImage();
            CDIBBaseScreen::CopyImage(mpDrawImage);
            StartPictureChange(mpBase[1], mpDrawImage, l.pic[2].szRule);
            mnRunStep = kStepMenuShows;
        }
        // A transition can change any pixel, so the whole screen is marked in every frame of this
        // step.
        if (dirty) dirty->AddAll();
        break;
    case kStepMenuShows:
        if (changing) {
            if (skip) mpOverlap->mbSkip = 1;
        } else {
            mnRunStep = kStepNameStarts;
        }
        if (dirty) dirty->AddAll();
        break;
    case kStepNameStarts:
        // The name is switched on together with its growth. Move advances the motion later in the
        // same frame, before the quad is built for drawing.
        mNameMotion.bUse = 1;
        SetSprtMotion(&mNameMotion, kNameGrowing, l.name.nTime, false);
        mnRunStep = kStepNameGrows;
        break;
    case kStepNameGrows:
        if (skip) mNameMotion.bSkip = 1;
        // The skip flag is handed to the motion, which advances after this step, so this test can
        // meet its effect in the next call at the earliest. A growth without time passes at once.
        if (mNameMotion.nCount >= mNameMotion.nTime) {
            SetAllCtrlInput(true);
            mnRunStep = 0;
            mnRunMode = TITLE_STATE_MENU;
        }
        break;
    default:
        break;
    }
}

// The time is tested before this frame is added, and only a larger value starts the opening: with
// the default 125000 ms, a count of exactly 125000 still stays in the menu. The change of mode
// takes effect in the next Move.
void CDIBTitleScreen::MoveMenu(int32_t ms)
{
    TRACE("CDIBTitleScreen::MoveMenu");
    // The player's activity does not hold the opening back.
    if (mnMenuTime > sLayout.nMenuTime) {
        mnRunMode = TITLE_STATE_OPENING;
        mnRunStep = 0;
        mnMenuTime = 0;
        return;
    }
    // Adds in 64 bits and stops at INT32_MAX, so a long stay cannot wrap to a negative count. A
    // negative ms counts as 0. A layout time of INT32_MAX can never be exceeded and so keeps the
    // opening from replaying.
    mnMenuTime = int32_t(std::min<int64_t>(int64_t(mnMenuTime) + std::max(ms, 0), INT32_MAX));
    // The first decided control in the list wins and the loop ends there, so at most one action
    // starts per frame.
    for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext()) {
        if (!c->IsDecide()) continue;
        switch (c->GetID()) {
        case TITLEBTN_START: OnStartBtn(); break;
        case TITLEBTN_LOAD: OnLoadBtn(); break;
        case TITLEBTN_OMAKE: OnOmakeBtn(); break;
        case TITLEBTN_OPTION: OnOptionBtn(); break;
        case TITLEBTN_END: OnEndBtn(); break;
        default: break;
        }
        return;
    }
}

void CDIBTitleScreen::OnStartBtn()
{
    TRACE("CDIBTitleScreen::OnStartBtn");
    const ScreenMakers& makers = GetScreenMakers();
    // Leaves before the save data is touched, so a game without a start screen keeps its scene
    // replay flag.
    if (!makers.start) return;
    const TitleLayout& l = sLayout;
    if (CSaveData* save = GetServices().GetSaveData()) save->mbSceneReplay = 0;
    SnrScreenParam param = {};
    param.bLoad = 0;
    param.nSlot = 0;
    CopyFixed(param.szScript, sizeof param.szScript, kNewGameScript);
    CopyLayoutName(param.szBGM, sizeof param.szBGM, l.szMusic);
    const OVPARAM out = FadeParam(l.nStartFade[0]), in = FadeParam(l.nStartFade[1]);
    // Fade-in comes first here, hence index 1 before index 0.
    const BGMCHANGE music = StopMusic(l.nStartFade[1], l.nStartFade[0]);
    CallMadeScreen(makers.start(param), &out, &in, &music, false);
}

void CDIBTitleScreen::OnLoadBtn()
{
    TRACE("CDIBTitleScreen::OnLoadBtn");
    CallOver(GetScreenMakers().saveLoad, sLayout.nLoadFade, this, false);
}

void CDIBTitleScreen::OnOmakeBtn()
{
    TRACE("CDIBTitleScreen::OnOmakeBtn");
    // This buffer lives only until the function returns, so a screen made here must copy the name
    // if it needs it later.
    char music[kMovieNameBytes];
    CopyLayoutName(music, sizeof music, sLayout.szMusic);
    CallOver(GetScreenMakers().omake, sLayout.nOmakeFade, this, static_cast<const char*>(music));
}

void CDIBTitleScreen::OnOptionBtn()
{
    TRACE("CDIBTitleScreen::OnOptionBtn");
    CallOver(GetScreenMakers().option, sLayout.nOptionFade, this);
}

void CDIBTitleScreen::OnEndBtn()
{
    TRACE("CDIBTitleScreen::OnEndBtn");
    // The answer comes back through Reaction, which picks the second or third of the End fades.
    const ConfParam question{CONF_MODE_QUIT, this, 0};
    CallOver(GetScreenMakers().conf, sLayout.nEndFade[0], this, question);
}

int32_t CDIBTitleScreen::Reaction(int32_t tag, int32_t result)
{
    TRACE("CDIBTitleScreen::Reaction");
    // Answers with any other tag are ignored.
    if (tag != 0) return 0;
    Services& services = GetServices();
    const TitleLayout& l = sLayout;
    if (result) {
        // Yes: everything fades out and the program ends.
        const OVPARAM fade = FadeParam(l.nEndFade[1]);
        const BGMCHANGE music = StopMusic(0, l.nEndFade[1]);
        services.ChangeScreen(&fade, nullptr, &music, nullptr, false);
    } else {
        const OVPARAM fade = FadeParam(l.nEndFade[2]);
        // No: the question fades away and the title is shown again, with its menu state untouched.
        services.ReturnScreen(&fade, nullptr, nullptr, 1);
    }
    return 0;
}

// Refreshes the back image alone. Callers that need the picture in the draw image too must call
// the base class's CopyImage afterwards. The full-size copy relies on the size test in Initialize.
void CDIBTitleScreen::UpdateBaseImage()
{
    TRACE("CDIBTitleScreen::UpdateBaseImage");
    CDIBSprite* picture = mpBase[std::clamp(mnBaseIndex, 0, kTitlePictures - 1)];
    if (!mpBackImage || !picture) return;
    picture->Copy(mpBackImage, 0, 0, 0, 0, game::kClientWidth, game::kClientHeight);
}

// Starts larger by the extra size, centred on the final place, and shrinks toward it. With place
// 14, 9, extra 100 x 100, 1000 ms and an assumed element of 400 x 80, time 0 gives -36, -41, 500 x
// 180 and alpha 0; time 500 gives -11, -16, 450 x 130 and alpha 127; time 1000 gives 14, 9, 400 x
// 80 and alpha 255.
void CDIBTitleScreen::NameRect(const TitleNameLayout& name, int32_t w, int32_t h, int32_t elapsed, int32_t duration,
                               int32_t& x, int32_t& y, int32_t& width, int32_t& height, uint32_t& color)
{
    if (duration <= 0) {
        x = name.nX;
        y = name.nY;
        width = w;
        height = h;
        color = 0xFFFFFFFFu;
        return;
    }
    // Integer steps as the name has always grown (each division toward zero);
    // the products are taken wide so that long growths do not wrap.
    const int64_t e = elapsed, d = duration, gw = name.nGrowW, gh = name.nGrowH;
    // Half of the extra size is taken before multiplying, so an odd value loses its half pixel in
    // both terms and the end position is exactly nX.
    x = int32_t(name.nX + (gw / 2) * e / d - gw / 2);
    y = int32_t(name.nY + (gh / 2) * e / d - gh / 2);
    width = int32_t(w + gw - e * gw / d);
    height = int32_t(h + gh - e * gh / d);
    // The alpha is clamped but the box is not: elapsed should lie between 0 and duration for the
    // size to stay within its range.
    const uint32_t alpha = uint32_t(std::clamp<int64_t>(e * 255 / d, 0, 255));
    color = (alpha << 24) | 0x00FFFFFFu;
}

void CDIBTitleScreen::UpdateNameVB()
{
    if (!mpParts) return;
    // An unmoved motion keeps the last quad and marks nothing for redrawing.
    if (!mNameMotion.bMove) return;
    const SprtInfo* element = mpParts->GetSprtInfo(0);
    const int32_t w = element ? element->width : 0, h = element ? element->height : 0;
    // A still name is passed to NameRect with duration 0, which selects the final place at full
    // opacity, and it is set at the element's own size.
    const bool still = mNameMotion.nValue == kNameStill || mNameMotion.nTime <= 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t color = 0xFFFFFFFFu;
    NameRect(sLayout.name, w, h, mNameMotion.nCount, still ? 0 : mNameMotion.nTime, x, y, width, height, color);
    if (still)
        mpParts->SetVertex(&mNameVB, 0, x, y, color);
    else
        mpParts->SetStretchVertex(&mNameVB, 0, x, y, width, height, color);
    // Only a name that changed is drawn again (the box it left is redrawn by
    // the dirty region's second frame); a still name costs nothing a frame.
    if (mNameMotion.bUse)
        if (CDIBDirtyRgn* dirty = GetServices().GetDirtyRgn()) dirty->AddVertex(&mNameVB);
}

// Compares the spans of the screen corners with those of the source corners. The corners name the
// last pixel inside, so a 400 wide name gives 399 on both sides, while one grown to 450 gives 449
// against 399. A finished growth passes too, and from then on the name is copied without
// stretching.
bool CDIBTitleScreen::IsNameOneToOne() const
{
    const DIBVERTEX& q = mNameVB;
    return q.pos[1].x - q.pos[0].x == q.src[1].u - q.src[0].u && q.pos[3].y - q.pos[0].y == q.src[3].v - q.src[0].v;
}

void CDIBTitleScreen::BlendName(CDIBImage* target)
{
    if (!mNameMotion.bUse || !mpParts || !target) return;
    if (IsNameOneToOne())
        mpParts->BltBlend(target, &mNameVB);
    else
        mpParts->StretchBltBlend(target, &mNameVB, true);
}

void CDIBTitleScreen::BlendNameInto(CDIBImage* target, const DIBREGIONDATA* region)
{
    if (!mNameMotion.bUse || !mpParts || !target) return;
    // A stretched name is drawn only in frames in which it changed, whose
    // region holds its whole box.
    if (!region || !IsNameOneToOne()) {
        // Without a region, or while stretched, the whole name is blended, as a part of a
        // stretched quad has no simple one to one source offset.
        BlendName(target);
        return;
    }
    // The name one to one: blended once over each part of the screen drawn
    // again this frame (elsewhere the picture on screen already holds it).
    const DIBVERTEX& q = mNameVB;
    // The 1 turns the inclusive far corner into an exclusive edge, as the rectangles use.
    const int32_t x0 = q.pos[0].x, y0 = q.pos[0].y, x1 = q.pos[2].x + 1, y1 = q.pos[2].y + 1;
    // The rectangles must not overlap each other, or the name would be blended twice where they
    // do.
    for (const DIBRECT& r : region->rects) {
        const int32_t left = std::max(r.left, x0), top = std::max(r.top, y0);
        const int32_t right = std::min(r.right, x1), bottom = std::min(r.bottom, y1);
        if (right <= left || bottom <= top) continue;
        // The source start moves by as much as the clip cut off. For a name from x 14 to 414 with
        // source 0 and a rectangle from 100 to 200, the blend starts at screen x 100 and source 86
        // and is 100 wide.
        mpParts->BltBlend(target, left, top, q.src[0].u + (left - x0), q.src[0].v + (top - y0), right - left,
                          bottom - top, q.color);
    }
}

// A running transition draws alone; otherwise a picture before the menu is copied bare. Only the
// menu picture goes through the base class, with the name blended last so that it lies over
// picture and buttons.
void CDIBTitleScreen::Draw(CDIBImage* target)
{
    TRACE("CDIBTitleScreen::Draw");
    if (!mbVisible || !target) return;
    if (mpOverlap && mpOverlap->mbActive) {
        mpOverlap->Draw(target);
        return;
    }
    if (mnBaseIndex != kMenuPicture) {
        if (CDIBSprite* picture = mpBase[std::clamp(mnBaseIndex, 0, kTitlePictures - 1)])
            picture->Copy(target, 0, 0, 0, 0, game::kClientWidth, game::kClientHeight);
        return;
    }
    CDIBBaseScreen::Draw(target);
    const CDIBDirtyRgn* dirty = GetServices().GetDirtyRgn();
    BlendNameInto(target, dirty ? dirty->mpRgnData : nullptr);
}

// Unlike Draw, this ignores a running transition and the dirty region: the target receives the
// complete current picture and the whole name. An invisible title leaves the target as it was.
void CDIBTitleScreen::CopyImage(CDIBImage* target)
{
    TRACE("CDIBTitleScreen::CopyImage");
    if (!mbVisible || !target) return;
    if (mnBaseIndex == kMenuPicture)
        CDIBBaseScreen::CopyImage(target);
    else if (mpBackImage)
        mpBackImage->Copy(target, 0, 0, 0, 0, game::kClientWidth, game::kClientHeight);
    BlendName(target);
}
