// Options screen: layout rows, set-up from the settings, the handlers, Cancel.
#include "game/CDIBOptionScreen.h"

#include <cstring>
#include <iterator>

#include "core/Services.h"
#include "core/Trace.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CDIBScrollCtrl.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "media/CBGMBuffer.h"
#include "media/CSEBuffer.h"
#include "media/CVoiceBuffer.h"
#include "platform/ByteStream.h"
#include "scenario/CSaveData.h"

namespace {

// Puts the settings record on the screen and writes each change straight back to it. SetupStatic
// fills the shared sLayout from the row tables; Initialize hands that layout to the base set-up,
// whose last step, Prepare, moves the record into the controls and then copies it to mSaved. After
// that OnDecide maps a control id to its handler, and the handler updates the record, the display
// or player concerned, and the enabled state of the buttons. OnCtrlCancel works from the
// differences between the live record and mSaved, so that copy must be taken before any handler
// runs.
constexpr const char* kClassName = "CDIBOptionScreen";

// Indexed by control id, so the order must follow OptionCtrlId. The CTRL_SCROLL entries stand at
// 4, 5, 8, 12 and 16, the same ids as in kOptionSliderIds; the kind also decides how many cells
// MakeDefaultLayout gives a control.
constexpr int32_t kKinds[kOptionCtrls] = {
    CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_SCROLL, CTRL_SCROLL, CTRL_BUTTON,
    CTRL_BUTTON, CTRL_SCROLL, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_SCROLL, CTRL_BUTTON,
    CTRL_BUTTON, CTRL_BUTTON, CTRL_SCROLL, CTRL_BUTTON, CTRL_BUTTON,
};

// Index of a slider's row (170 + index), or -1 for the other controls.
int SliderIndex(int32_t id)
{
    // Id 12 is found at index 3, which is row 173; id 11, a button, is not in the list and gives
    // -1.
    for (int i = 0; i < kOptionSliders; ++i)
        if (kOptionSliderIds[i] == id) return i;
    return -1;
}

OptionLayout MakeDefaultLayout()
{
    OptionLayout l;
    // Every byte starts at zero, so a field that no line below sets reads as 0 and not as leftover
    // stack contents.
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    CopyFixed(l.szBase, sizeof l.szBase, "OPTION_B");
    CopyFixed(l.szParts, sizeof l.szParts, "OPTION_P");
    CopyFixed(l.szHitMap, sizeof l.szHitMap, "OPTION_C.BMP");
    CopyFixed(l.szSETest, sizeof l.szSETest, "TEST.OGG");
    CopyFixed(l.szVoiceTest, sizeof l.szVoiceTest, "TEST.OGG");
    // Place and first cell of each control; a button has five cells, a slider
    // ten (five track looks, then five thumb looks).
    constexpr int32_t kPlace[kOptionCtrls][3] = {
        {54, 182, 1},   {205, 182, 6},  {54, 305, 11},  {205, 305, 16}, {54, 431, 46},
        {54, 528, 46},  {535, 145, 31}, {609, 145, 36}, {468, 187, 46}, {535, 268, 31},
        {609, 268, 36}, {683, 268, 41}, {468, 308, 46}, {535, 391, 31}, {609, 391, 36},
        {683, 391, 41}, {468, 431, 46}, {457, 512, 21}, {637, 512, 26},
    };
    // The cells of a control are consecutive from its first one: control 1 starts at 6 and uses
    // 6-10, a slider starts at 46 and uses 46-55. The whole array is filled either way; the count
    // passed last says how much of it belongs to the control. All five sliders share the same ten
    // cells.
    for (int i = 0; i < kOptionCtrls; ++i) {
        int32_t cells[kCtrlCellMax];
        for (int c = 0; c < kCtrlCellMax; ++c) cells[c] = kPlace[i][2] + c;
        SetCtrlLayout(l.ctrl[i], i, kPlace[i][0], kPlace[i][1], cells, CtrlCellCount(kKinds[i]));
    }
    // All five sliders start horizontal, with 4 pixels of track before the thumb's range and 3
    // after it.
    for (OptionSliderLayout& s : l.slider) s = {0, 4, 3};
    l.nCancelFade = 500;
    return l;
}

// A second copy that the row tables never point at. Reading the definition file overwrites sLayout
// only, so ResetStatic can still get the compiled values from here.
const OptionLayout kDefaultLayout = MakeDefaultLayout();

#define OPTION_ROW(id, letters, field) {id, letters, &CDIBOptionScreen::sLayout.field, sizeof CDIBOptionScreen::sLayout.field}
// Each row names its target by address and size inside sLayout, with one letter per value: "NNN"
// covers the three int32_t of an OptionSliderLayout. Only addresses are taken here, so it does not
// matter that sLayout is initialised further down.
const ScreenRow kRows[] = {
    {0, "S", CDIBOptionScreen::sLayout.szBase, sizeof CDIBOptionScreen::sLayout.szBase},
    {1, "S", CDIBOptionScreen::sLayout.szParts, sizeof CDIBOptionScreen::sLayout.szParts},
    {2, "S", CDIBOptionScreen::sLayout.szHitMap, sizeof CDIBOptionScreen::sLayout.szHitMap},
    {3, "S", CDIBOptionScreen::sLayout.szSETest, sizeof CDIBOptionScreen::sLayout.szSETest},
    {4, "S", CDIBOptionScreen::sLayout.szVoiceTest, sizeof CDIBOptionScreen::sLayout.szVoiceTest},
    OPTION_ROW(170, "NNN", slider[0]),
    OPTION_ROW(171, "NNN", slider[1]),
    OPTION_ROW(172, "NNN", slider[2]),
    OPTION_ROW(173, "NNN", slider[3]),
    OPTION_ROW(174, "NNN", slider[4]),
    OPTION_ROW(210, "N", nCancelFade),
};
#undef OPTION_ROW

// The four numbers are the first rows of the hit numbers, places, cells and jump rows; a control's
// row is the base plus its id. Control 8 has rows 18, 58, 98 and 138. The bases lie 40 apart,
// which leaves room for the 19 controls.
const ScreenCtrlRows kCtrlRows = {kOptionCtrls, 10, 50, 90, 130, CDIBOptionScreen::sLayout.ctrl, kKinds};
const ScreenRowTable kRowTable = {kGroupOption, "OPTION", kRows, std::size(kRows), &kCtrlRows};

// A switch of the record and its player's mute.
template <class Player>
void SetSwitch(uint8_t& field, bool on, Player* player)
{
    // The record is written even when there is no player, so the choice is kept without sound.
    // Mute is the reverse of the switch: on = true calls SetMute(false).
    field = on ? 1 : 0;
    if (player) player->SetMute(!on);
}

// A volume of the record and its player's.
template <class Player>
void SetVolume(int32_t& field, int32_t volume, Player* player)
{
    field = volume;
    if (player) player->SetVolume(volume);
}

// A player's switch and volume back to the saved ones, where they differ.
template <class Player>
void RestoreSound(Player* player, uint8_t on, uint8_t savedOn, int32_t volume, int32_t savedVolume)
{
    // Compares the live values with the saved ones, so it has to run while the record still holds
    // the edited values. A player whose switch and volume did not change is not touched.
    if (!player) return;
    if (on != savedOn) player->SetMute(savedOn == 0);
    if (volume != savedVolume) player->SetVolume(savedVolume);
}

}  // namespace

OptionLayout CDIBOptionScreen::sLayout = MakeDefaultLayout();

const OptionLayout& CDIBOptionScreen::DefaultLayout() { return kDefaultLayout; }
const ScreenRowTable& CDIBOptionScreen::RowTable() { return kRowTable; }

bool CDIBOptionScreen::SetupStatic()
{
    TRACE("CDIBOptionScreen::SetupStatic");
    // Writes through the addresses in the row tables into the one static layout, which all screens
    // of this class share; a screen takes the file's values only if this ran before it was opened.
    ReadScreenRows(kRowTable);
    return true;
}

void CDIBOptionScreen::ResetStatic()
{
    TRACE("CDIBOptionScreen::ResetStatic");
    // An open screen is affected too: the voice test and Cancel read sLayout when they run, not a
    // copy made at set-up.
    sLayout = kDefaultLayout;
}

bool OpenOptionScreen(CBaseGame* owner, int32_t fadeMs)
{
    TRACE("OpenOptionScreen");
    const OVPARAM fade = FadeParam(fadeMs);
    // The null is cast because Initialize takes a const void*, and a bare nullptr has a type of
    // its own in a template call.
    return OpenScreen<CDIBOptionScreen>(owner, static_cast<const void*>(nullptr), &fade, nullptr, nullptr, true);
}

CDIBOptionScreen::CDIBOptionScreen(CBaseGame* parent) : CDIBGameScreen(parent) {}

CDIBOptionScreen::~CDIBOptionScreen()
{
    TRACE("CDIBOptionScreen::~CDIBOptionScreen");
    // The base destructor can no longer reach this override, so the parts sprite and the test
    // sound have to be given back here. Release clears both members, so an earlier Release does
    // not lead to a second Free of them.
    CDIBOptionScreen::Release();
}

ConfigRecord& CDIBOptionScreen::Config()
{
    // Looked up again on each call and not kept in a member. Without a game state the edits go to
    // mOwnConfig and are gone when the screen is.
    CSaveData* save = GetServices().GetSaveData();
    return save ? save->mConfig : mOwnConfig;
}

bool CDIBOptionScreen::Initialize(const void* /*param*/)
{
    TRACE("CDIBOptionScreen::Initialize");
    const OptionLayout& l = sLayout;
    Setup s;
    s.className = kClassName;
    s.ctrls = &kCtrlRows;
    s.parts = l.szParts;
    s.hitMap = l.szHitMap;
    s.adjust = [](CtrlParam& p) {
        // For control 16 the index is 4, so the slider takes its type and margins from row 174.
        // The range is 0 to 255 for every slider, and the position stays 0 here because Prepare
        // sets it from the record later.
        const int slider = SliderIndex(p.nID);
        if (slider >= 0) {
            const OptionSliderLayout& sl = sLayout.slider[slider];
            p.scroll.nPos = 0;
            p.scroll.nMin = 0;
            p.scroll.nMax = kOptionSliderMax;
            p.scroll.nType = sl.nType;
            p.scroll.nStartMargin = sl.nStartMargin;
            p.scroll.nEndMargin = sl.nEndMargin;
        }
        // The test sounds and the sliders answer for themselves.
        if (slider >= 0 || p.nID == OPTBTN_SETEST || p.nID == OPTBTN_VOICETEST) p.bEnterSE = 0;
        if (p.nID == OPTBTN_CANCEL) p.bCancelSE = 1;
    };
    s.baseSprite = l.szBase;
    s.overOwner = true;
    // Needs `this` because Prepare fills members and controls of this screen; the adjust step
    // above captures nothing and works from sLayout alone.
    s.prepare = [this] { return Prepare(); };
    return InitializeScreen(s);
}

bool CDIBOptionScreen::Prepare()
{
    TRACE("CDIBOptionScreen::Prepare");
    Services& services = GetServices();
    CSpriteCache* cache = services.GetSpriteCache();
    // This hold on the parts sprite is the screen's own and is paired with the Free in Release. A
    // missing cache takes the same path as a sprite that cannot be read: the error is reported and
    // set-up fails.
    mpPartsSprite = cache ? cache->Read(sLayout.szParts) : nullptr;
    if (!mpPartsSprite) {
        services.ErrorRead(kClassName, sLayout.szParts);
        return false;
    }
    const ConfigRecord& c = Config();
    // From here the record flows into the controls only. The Show methods enable and disable
    // controls but touch neither the display nor a player, so opening the screen changes no live
    // setting.
    ShowScreenMode(c.nScreenMode == 1);
    ShowSkipMode(c.nSkipMode);
    SetSliderValue(OPTSLD_MESSPEED, c.nMesSpeed);
    SetSliderValue(OPTSLD_AUTOSPEED, c.nAutoSpeed);
    ShowBGM(c.bBGM != 0);
    SetSliderValue(OPTSLD_BGMVOL, c.nBGMVolume);
    ShowSE(c.bSE != 0);
    SetSliderValue(OPTSLD_SEVOL, c.nSEVolume);
    ShowVoice(c.bVoice != 0);
    SetSliderValue(OPTSLD_VOICEVOL, c.nVoiceVolume);
    // Runs after the last enable and slider position is set, so each control's vertices are
    // brought up to date from its final state.
    for (CDIBBaseCtrl* ctrl = mpCtrlTop; ctrl; ctrl = ctrl->GetNext()) ctrl->UpdateVertex();
    // `c` is a reference to the live record, so a copy by value is needed: the handlers change
    // `c`, and Cancel has to find the old values here.
    mSaved = c;
    // Without the test sound the test button plays nothing.
    CSEBuffer* se = services.GetSEBuffer();
    // With no effects player the handle is 0, which OnCtrlSETest and Release both take as no sound
    // held. The screen opens all the same.
    mnSETest = se ? se->Read(sLayout.szSETest) : 0;
    return true;
}

void CDIBOptionScreen::Release()
{
    TRACE("CDIBOptionScreen::Release");
    CDIBGameScreen::Release();
    Services& services = GetServices();
    // The pointer is cleared even when the cache is already gone, so a second call skips this
    // block.
    if (mpPartsSprite) {
        if (CSpriteCache* cache = services.GetSpriteCache()) cache->Free(mpPartsSprite);
        mpPartsSprite = nullptr;
    }
    if (mnSETest) {
        if (CSEBuffer* se = services.GetSEBuffer()) se->Free(mnSETest);
        mnSETest = 0;
    }
}

void CDIBOptionScreen::Move(int32_t ms)
{
    TRACE("CDIBOptionScreen::Move");
    MoveDialog(ms);
}

void CDIBOptionScreen::OnCancel()
{
    TRACE("CDIBOptionScreen::OnCancel");
    // OnCtrlCancel plays nothing itself, because the Cancel button reaches it through OnDecide and
    // has its own bCancelSE flag. This path has no button behind it and so plays the sound first.
    GetServices().PlaySysSE(0);
    OnCtrlCancel();
}

// The display mode changed behind the screen (Alt+Enter): the buttons follow.
void CDIBOptionScreen::OnDialogFrame()
{
    TRACE("CDIBOptionScreen::OnDialogFrame");
    CDIBBaseCtrl* wnd = GetCtrl(OPTBTN_WND);
    ConfigRecord& c = Config();
    // The window button is enabled exactly when full screen is in force, so equality means that
    // button and record agree and nothing is to be done. If the record went from 0 to 1 elsewhere,
    // the button is still disabled, the two differ, and the real display mode is written to both.
    if (!wnd || wnd->IsEnable() == (c.nScreenMode == 1)) return;
    const bool full = GetServices().IsFullScreen();
    c.nScreenMode = full ? 1 : 0;
    ShowScreenMode(full);
}

void CDIBOptionScreen::OnDecide(int32_t id)
{
    TRACE("CDIBOptionScreen::OnDecide");
    using Handler = void (*)(CDIBOptionScreen&);
    // The position in the table is the control id, so an entry must stay in step with
    // OptionCtrlId, kKinds and the places in MakeDefaultLayout. The lambdas capture nothing, which
    // lets them convert to plain function pointers.
    static constexpr Handler kHandlers[kOptionCtrls] = {
        [](CDIBOptionScreen& s) { s.OnCtrlWndMode(); },   [](CDIBOptionScreen& s) { s.OnCtrlFullMode(); },
        [](CDIBOptionScreen& s) { s.OnCtrlKidokuSkip(); }, [](CDIBOptionScreen& s) { s.OnCtrlAllSkip(); },
        [](CDIBOptionScreen& s) { s.OnCtrlMesSpeed(); },  [](CDIBOptionScreen& s) { s.OnCtrlAutoSpeed(); },
        [](CDIBOptionScreen& s) { s.OnCtrlBGMON(); },     [](CDIBOptionScreen& s) { s.OnCtrlBGMOFF(); },
        [](CDIBOptionScreen& s) { s.OnCtrlBGMVol(); },    [](CDIBOptionScreen& s) { s.OnCtrlSEON(); },
        [](CDIBOptionScreen& s) { s.OnCtrlSEOFF(); },     [](CDIBOptionScreen& s) { s.OnCtrlSETest(); },
        [](CDIBOptionScreen& s) { s.OnCtrlSEVol(); },     [](CDIBOptionScreen& s) { s.OnCtrlVoiceON(); },
        [](CDIBOptionScreen& s) { s.OnCtrlVoiceOff(); },  [](CDIBOptionScreen& s) { s.OnCtrlVoiceTest(); },
        [](CDIBOptionScreen& s) { s.OnCtrlVoiceVol(); },  [](CDIBOptionScreen& s) { s.OnCtrlOK(); },
        [](CDIBOptionScreen& s) { s.OnCtrlCancel(); },
    };
    // An id outside 0-18 is ignored; without the test it would index past the table.
    if (id >= 0 && id < kOptionCtrls) kHandlers[id](*this);
}

// ---- what the controls show ----

void CDIBOptionScreen::SetEnable(int32_t id, bool enable)
{
    if (CDIBBaseCtrl* c = GetCtrl(id)) c->SetEnable(enable);
}

void CDIBOptionScreen::SetChoice(int32_t on, int32_t off, bool onInForce, std::initializer_list<int32_t> followers)
{
    // The disabled button of a pair marks the choice in force and cannot be chosen again.
    // ShowSE(false) enables button 9 and disables button 10, slider 12 and test button 11.
    SetEnable(on, !onInForce);
    SetEnable(off, onInForce);
    for (int32_t id : followers) SetEnable(id, onInForce);
}

// The window button is the `on` side of this pair, hence the negation: full = true enables
// OPTBTN_WND and disables OPTBTN_FULL.
void CDIBOptionScreen::ShowScreenMode(bool full) { SetChoice(OPTBTN_WND, OPTBTN_FULL, !full); }
// Only the value 1 counts as the first choice; any other value in the record shows as the skip of
// all text.
void CDIBOptionScreen::ShowSkipMode(int32_t skipMode) { SetChoice(OPTBTN_KIDOKUSKIP, OPTBTN_ALLSKIP, skipMode == 1); }
void CDIBOptionScreen::ShowBGM(bool on) { SetChoice(OPTBTN_BGMON, OPTBTN_BGMOFF, on, {OPTSLD_BGMVOL}); }
void CDIBOptionScreen::ShowSE(bool on) { SetChoice(OPTBTN_SEON, OPTBTN_SEOFF, on, {OPTSLD_SEVOL, OPTBTN_SETEST}); }
void CDIBOptionScreen::ShowVoice(bool on)
{
    SetChoice(OPTBTN_VOICEON, OPTBTN_VOICEOFF, on, {OPTSLD_VOICEVOL, OPTBTN_VOICETEST});
}

int32_t CDIBOptionScreen::SliderValue(int32_t id)
{
    CDIBBaseCtrl* c = GetCtrl(id);
    // The type is checked before the cast, so a button's id gives 0 and is never treated as a
    // slider.
    return (c && c->GetType() == CTRL_SCROLL) ? static_cast<CDIBScrollCtrl*>(c)->GetScrollPos() : 0;
}

void CDIBOptionScreen::SetSliderValue(int32_t id, int32_t value)
{
    CDIBBaseCtrl* c = GetCtrl(id);
    if (c && c->GetType() == CTRL_SCROLL) static_cast<CDIBScrollCtrl*>(c)->SetScrollPos(value);
}

// ---- the handlers ----

// The display switches only when it is in the other mode.
void CDIBOptionScreen::SetScreenMode(bool full)
{
    Services& services = GetServices();
    if (services.IsFullScreen() != full) services.SendScreenMode(full ? 1 : 0);
    // Written even when the display was already in the wanted mode. Record and buttons change
    // together, so OnDialogFrame finds them in agreement and leaves them alone.
    Config().nScreenMode = full ? 1 : 0;
    ShowScreenMode(full);
}

void CDIBOptionScreen::OnCtrlWndMode()
{
    TRACE("CDIBOptionScreen::OnCtrlWndMode");
    SetScreenMode(false);
}

void CDIBOptionScreen::OnCtrlFullMode()
{
    TRACE("CDIBOptionScreen::OnCtrlFullMode");
    SetScreenMode(true);
}

void CDIBOptionScreen::OnCtrlKidokuSkip()
{
    TRACE("CDIBOptionScreen::OnCtrlKidokuSkip");
    Config().nSkipMode = 1;
    ShowSkipMode(1);
}

void CDIBOptionScreen::OnCtrlAllSkip()
{
    TRACE("CDIBOptionScreen::OnCtrlAllSkip");
    Config().nSkipMode = 0;
    ShowSkipMode(0);
}

void CDIBOptionScreen::OnCtrlMesSpeed()
{
    TRACE("CDIBOptionScreen::OnCtrlMesSpeed");
    // There is no player or display to tell, so copying the record back is all that Cancel needs
    // to undo a speed.
    Config().nMesSpeed = SliderValue(OPTSLD_MESSPEED);
}

void CDIBOptionScreen::OnCtrlAutoSpeed()
{
    TRACE("CDIBOptionScreen::OnCtrlAutoSpeed");
    Config().nAutoSpeed = SliderValue(OPTSLD_AUTOSPEED);
}

void CDIBOptionScreen::OnCtrlBGMON()
{
    TRACE("CDIBOptionScreen::OnCtrlBGMON");
    SetSwitch(Config().bBGM, true, GetServices().GetBGMBuffer());
    ShowBGM(true);
}

void CDIBOptionScreen::OnCtrlBGMOFF()
{
    TRACE("CDIBOptionScreen::OnCtrlBGMOFF");
    // The volume in the record is left as it is, so the slider keeps its value while disabled and
    // applies again when the music is switched on.
    SetSwitch(Config().bBGM, false, GetServices().GetBGMBuffer());
    ShowBGM(false);
}

void CDIBOptionScreen::OnCtrlBGMVol()
{
    TRACE("CDIBOptionScreen::OnCtrlBGMVol");
    // The slider position is the volume, without scaling: the thumb at the end of its range sends
    // 255.
    SetVolume(Config().nBGMVolume, SliderValue(OPTSLD_BGMVOL), GetServices().GetBGMBuffer());
}

void CDIBOptionScreen::OnCtrlSEON()
{
    TRACE("CDIBOptionScreen::OnCtrlSEON");
    SetSwitch(Config().bSE, true, GetServices().GetSEBuffer());
    ShowSE(true);
}

void CDIBOptionScreen::OnCtrlSEOFF()
{
    TRACE("CDIBOptionScreen::OnCtrlSEOFF");
    SetSwitch(Config().bSE, false, GetServices().GetSEBuffer());
    ShowSE(false);
}

void CDIBOptionScreen::OnCtrlSETest()
{
    TRACE("CDIBOptionScreen::OnCtrlSETest");
    CSEBuffer* se = GetServices().GetSEBuffer();
    // Plays the handle that Prepare loaded, so no file is read here; the voice test reads its file
    // on each press.
    if (se && mnSETest) se->Play(mnSETest, 0, false);
}

void CDIBOptionScreen::OnCtrlSEVol()
{
    TRACE("CDIBOptionScreen::OnCtrlSEVol");
    SetVolume(Config().nSEVolume, SliderValue(OPTSLD_SEVOL), GetServices().GetSEBuffer());
}

void CDIBOptionScreen::OnCtrlVoiceON()
{
    TRACE("CDIBOptionScreen::OnCtrlVoiceON");
    SetSwitch(Config().bVoice, true, GetServices().GetVoiceBuffer());
    ShowVoice(true);
}

void CDIBOptionScreen::OnCtrlVoiceOff()
{
    TRACE("CDIBOptionScreen::OnCtrlVoiceOff");
    SetSwitch(Config().bVoice, false, GetServices().GetVoiceBuffer());
    ShowVoice(false);
}

// A test voice that cannot be read plays nothing (not the voice held before).
void CDIBOptionScreen::OnCtrlVoiceTest()
{
    TRACE("CDIBOptionScreen::OnCtrlVoiceTest");
    CVoiceBuffer* voice = GetServices().GetVoiceBuffer();
    if (voice && voice->Read(sLayout.szVoiceTest)) voice->Play(0, false);
}

void CDIBOptionScreen::OnCtrlVoiceVol()
{
    TRACE("CDIBOptionScreen::OnCtrlVoiceVol");
    SetVolume(Config().nVoiceVolume, SliderValue(OPTSLD_VOICEVOL), GetServices().GetVoiceBuffer());
}

void CDIBOptionScreen::OnCtrlOK()
{
    TRACE("CDIBOptionScreen::OnCtrlOK");
    const OVPARAM fade = FadeParam(kOptionOKFade);
    // There is nothing to apply, since the handlers have already written the record and the live
    // settings. mSaved is simply not used.
    GetServices().ReturnScreen(&fade, nullptr, nullptr, 1);
}

// The display and the players go back where they differ; then the whole
// record, skip mode and speeds included.
void CDIBOptionScreen::OnCtrlCancel()
{
    TRACE("CDIBOptionScreen::OnCtrlCancel");
    Services& services = GetServices();
    ConfigRecord& c = Config();
    // Compares two records, not the display itself, and sends only 0 or 1 whatever value was
    // saved.
    if (c.nScreenMode != mSaved.nScreenMode) services.SendScreenMode(mSaved.nScreenMode == 1 ? 1 : 0);
    RestoreSound(services.GetBGMBuffer(), c.bBGM, mSaved.bBGM, c.nBGMVolume, mSaved.nBGMVolume);
    RestoreSound(services.GetSEBuffer(), c.bSE, mSaved.bSE, c.nSEVolume, mSaved.nSEVolume);
    RestoreSound(services.GetVoiceBuffer(), c.bVoice, mSaved.bVoice, c.nVoiceVolume, mSaved.nVoiceVolume);
    // Must come after the comparisons above. With a music volume of 200 at opening and 80 now,
    // RestoreSound sees 80 against 200 and sends 200; had the copy come first, both would be 200
    // and the player would stay at 80.
    c = mSaved;
    const OVPARAM fade = FadeParam(sLayout.nCancelFade);
    services.ReturnScreen(&fade, nullptr, nullptr, 1);
}
