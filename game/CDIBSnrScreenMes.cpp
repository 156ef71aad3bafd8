// The scenario screen's message, text setting, voice, choice and movie commands.
#include <algorithm>
#include <string>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "core/Services.h"
#include "core/Trace.h"
#include "framework/CInput.h"
#include "game/CDIBGameScreen.h"
#include "game/CDIBMesWnd.h"
#include "game/CDIBSelectScreen.h"
#include "game/CDIBSnrScreen.h"
#include "game/ScreenOpeners.h"
#include "media/CBGMBuffer.h"
#include "media/CVoiceBuffer.h"
#include "platform/ByteStream.h"
#include "resources/CFileJoin.h"
#include "scenario/CDIBSnrBaseScreenParams.h"
#include "scenario/CMesTextBuffer.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"

namespace {

// Runs the script commands for messages, text settings, voices, choices and movies. Each handler
// reads its parameters through SnrParams and returns without stepping over the command when one is
// bad. Quick commands do their work and call StepOver at once. Those that take time are entered
// again on later frames: mnRunStep 0 starts the work, 1 waits for the window, the voice or the
// called screen to finish. StepOver(true) lets the script go on in the same frame, StepOver(false)
// ends the frame's run.
constexpr const char* kTextOpenOnly = "メッセージウィンドウが開いている時のみ有効です。";
constexpr const char* kTextBadPlate = "不正な名札Ｎｏです。";

// MSG and MESVPLAY: voice names up to 255 bytes, texts up to 511.
constexpr size_t kVoiceNameBytes = kMesNameBytes;
constexpr size_t kTextBytes = kMesOutTextBytes;
// MESRUN: the message id and up to 24 items.
constexpr int kMesRunMaxParams = 25;
// SELECT: result variable, base image, count, then up to 16 items.
constexpr int kSelectMinParams = 4;
constexpr int kSelectMaxParams = 19;
// SELMAKE: index, enabled, x, y and five cells.
constexpr int kSelMakeParams = 9;
// The choice screen's fade, and the movie's.
constexpr int32_t kSelectFadeMs = 300;
constexpr int32_t kMovieFadeOutMs = 1000;
constexpr int32_t kMovieFadeInMs = 100;

// Asks the input object about a single key in the given mode. Without an input object the answer
// is false, so no key counts as pressed.
bool KeyIs(uint8_t key, int32_t mode)
{
    const CInput* input = GetServices().GetInput();
    const KEYTBL entry = {key, mode};
    return input && input->CheckKey(&entry);
}

// Turned on once a message voice plays, and off by MESVSTOP or by a MESVPLAY with an empty name.
// Without a music buffer it does nothing.
void SetDuck(bool on)
{
    if (CBGMBuffer* bgm = GetServices().GetBGMBuffer()) bgm->mbSmallVolume = on ? 1 : 0;
}

}  // namespace

// ---- messages ----

void CDIBSnrScreen::MoveCmdMSG()
{
    TRACE("CDIBSnrScreen::MoveCmdMSG");
    SnrParams p(this, "MSG");
    int32_t id = 0, plate = 0;
    std::string voice, text;
    // Parameters are read in script order and the chain stops at the first bad one. It runs again
    // on each frame of the wait, but the values are only used in step 0.
    if (!p.Exact(4) || !p.Num(id) || !p.Num(plate) || !p.Str(voice, kVoiceNameBytes) || !p.Str(text, kTextBytes))
        return;
    if (mnRunStep == 0) {
        // A plate the window does not have keeps the one pending.
        mpMesWnd->SetOutNameNo(plate);
        mpMesWnd->SetOutVFName(voice.c_str());
        // The queue order is the order of output: clear the old text, show the new one, wait for
        // the click. MESRUN leaves this sequence to the script.
        mpMesWnd->AddOutFunc(MESCODE_CLEAR);
        mpMesWnd->AddOutString(text.c_str());
        mpMesWnd->AddOutFunc(MESCODE_CLICK);
        mpMesWnd->OutStart(id);
        mnRunStep = 1;
        mbContinue = 1;
        return;
    }
    if (mpMesWnd->IsBusy()) return;
    StepOver(true);
}

void CDIBSnrScreen::MoveCmdMESRUN()
{
    TRACE("CDIBSnrScreen::MoveCmdMESRUN");
    GetServices().ResetLossTime();
    SnrParams p(this, "MESRUN");
    int32_t id = 0;
    if (!p.Range(1, kMesRunMaxParams) || !p.Num(id)) return;
    if (mnRunStep == 0) {
        // Tested only at the start; once the output runs, the later frames just wait for it.
        if (!mpMesWnd->IsOpening() || mpMesWnd->IsAnimating()) {
            ErrorMsg("MESRUN", Sj(kTextOpenOnly).c_str(), true);
            return;
        }
        // The id took the first parameter, so a command with 3 parameters queues two items here,
        // and one with only an id queues none.
        while (p.Position() <= p.Count()) {
            bool isText = false;
            int32_t code = 0;
            std::string text;
            if (!p.NumOrStr(isText, code, text, kTextBytes)) return;
            // Strings are text and numbers are function codes, queued in the order the script
            // gives them.
            if (isText)
                mpMesWnd->AddOutString(text.c_str());
            else
                mpMesWnd->AddOutFunc(code);
        }
        mpMesWnd->OutStart(id);
        mnRunStep = 1;
        return;
    }
    if (mpMesWnd->IsBusy()) return;
    StepOver(true);
}

// A window already so goes on at once; else the command waits for the
// animation, then ends the frame's run.
void CDIBSnrScreen::OpenCloseWindow(const char* name, bool open)
{
    SnrParams p(this, name);
    if (!p.Exact(0)) return;
    if (mnRunStep == 0) {
        // Works for both commands: MWO finds true equal to true on an open window, MWC false equal
        // to false on a closed one.
        if (mpMesWnd->IsOpening() == open) {
            StepOver(true);
            return;
        }
        if (open)
            mpMesWnd->Open(true);
        else
            mpMesWnd->Close(true);
        mnRunStep = 1;
        return;
    }
    if (mpMesWnd->IsAnimating()) return;
    StepOver(false);
}

void CDIBSnrScreen::MoveCmdMWO()
{
    TRACE("CDIBSnrScreen::MoveCmdMWO");
    OpenCloseWindow("MWO", true);
}

void CDIBSnrScreen::MoveCmdMWC()
{
    TRACE("CDIBSnrScreen::MoveCmdMWC");
    OpenCloseWindow("MWC", false);
}

void CDIBSnrScreen::MoveCmdSETMESSKIP()
{
    TRACE("CDIBSnrScreen::MoveCmdSETMESSKIP");
    bool on = false;
    if (!ReadFlag("SETMESSKIP", on)) return;
    mpMesWnd->SetMesSkip(on);
    StepOver(true);
}

void CDIBSnrScreen::MoveCmdMESNAME()
{
    TRACE("CDIBSnrScreen::MoveCmdMESNAME");
    SnrParams p(this, "MESNAME");
    int32_t plate = 0;
    if (!p.Exact(1) || !p.Num(plate)) return;
    // A refused plate is reported but the script goes on, unlike a closed window in MESRUN, which
    // returns without stepping over.
    if (!mpMesWnd->SetOutNameNo(plate)) ErrorMsg("MESNAME", Sj(kTextBadPlate).c_str(), false);
    StepOver(true);
}

// ---- text settings ----

bool CDIBSnrScreen::ReadFlag(const char* name, bool& on)
{
    SnrParams p(this, name);
    int32_t value = 0;
    // On failure `on` keeps its value and the caller must return without stepping over.
    if (!p.Exact(1) || !p.Num(value)) return false;
    // Any number but 0 means on, so 2 and -1 do as well.
    on = value != 0;
    return true;
}

// Changes a copy of the layout and sets it back whole, so the settings a command does not touch
// keep their values. GetSaveTextLayout reads the same layout for save points. Without a text
// buffer nothing changes, and the calling commands still step over.
template <class Change>
void CDIBSnrScreen::ChangeTextLayout(Change&& change)
{
    CMesTextBuffer* text = mpMesWnd->GetTextBuffer();
    if (!text) return;
    MESTEXTLAYOUT layout = text->GetLayout();
    change(layout);
    text->SetLayout(layout);
}

void CDIBSnrScreen::MoveCmdMESFTSIZE()
{
    TRACE("CDIBSnrScreen::MoveCmdMESFTSIZE");
    SnrParams p(this, "MESFTSIZE");
    int32_t size = 0;
    if (!p.Exact(1) || !p.Num(size)) return;
    // The window decides which size is stored; the layout gets its answer, not the script's
    // number.
    const int32_t held = mpMesWnd->HoldFontSize(size);
    ChangeTextLayout([held](MESTEXTLAYOUT& l) { l.nFontSize = held; });
    StepOver(true);
}

void CDIBSnrScreen::MoveCmdMESFTCOLOR()
{
    TRACE("CDIBSnrScreen::MoveCmdMESFTCOLOR");
    SnrParams p(this, "MESFTCOLOR");
    int32_t which = 0, r = 0, g = 0, b = 0;
    if (!p.Exact(4) || !p.Num(which) || !p.Num(r) || !p.Num(g) || !p.Num(b)) return;
    // Alpha is fixed at full and each part keeps only its low 8 bits: 255, 128, 0 gives
    // 0xFFFF8000, while 256 wraps to 0 and -1 to 255.
    const uint32_t color = 0xFF000000u | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
    // Another first value changes nothing.
    ChangeTextLayout([which, color](MESTEXTLAYOUT& l) {
        if (which == 0) l.nColor = color;
        if (which == 1) l.nShadowColor = color;
    });
    StepOver(true);
}

// The pointer to member picks the flag, so the four switch commands share one body; the flag is
// stored as exactly 1 or 0.
void CDIBSnrScreen::TextSwitch(const char* name, uint8_t MESTEXTLAYOUT::*field)
{
    bool on = false;
    if (!ReadFlag(name, on)) return;
    ChangeTextLayout([field, on](MESTEXTLAYOUT& l) { l.*field = on ? 1 : 0; });
    StepOver(true);
}

void CDIBSnrScreen::MoveCmdMESFTBLOD()
{
    TRACE("CDIBSnrScreen::MoveCmdMESFTBLOD");
    TextSwitch("MESFTBLOD", &MESTEXTLAYOUT::bBold);
}

void CDIBSnrScreen::MoveCmdMESFTSHADOW()
{
    TRACE("CDIBSnrScreen::MoveCmdMESFTSHADOW");
    TextSwitch("MESFTSHADOW", &MESTEXTLAYOUT::bShadow);
}

void CDIBSnrScreen::MoveCmdMESTXKINSOKU()
{
    TRACE("CDIBSnrScreen::MoveCmdMESTXKINSOKU");
    TextSwitch("MESTXKINSOKU", &MESTEXTLAYOUT::bKinsoku);
}

void CDIBSnrScreen::MoveCmdMESTXDOWN()
{
    TRACE("CDIBSnrScreen::MoveCmdMESTXDOWN");
    TextSwitch("MESTXDOWN", &MESTEXTLAYOUT::bTextDown);
}

// ---- voices ----

void CDIBSnrScreen::PlayMessageVoice(const std::string& name)
{
    TRACE("CDIBSnrScreen::PlayMessageVoice");
    Services& services = GetServices();
    CVoiceBuffer* voice = services.GetVoiceBuffer();
    if (!voice || !voice->mpDSound) {
        // No sound device: the line is simply not heard, but a voice file that
        // is not there is still reported.
        CFileJoin* source = services.GetFileJoin(game::VOICE);
        // Opened and closed again without reading, just to learn whether the file is there.
        if (source && source->Open(name))
            source->Close();
        else
            ErrorRead("MESVPLAY", name.c_str(), false);
        return;
    }
    if (!voice->Read(name.c_str())) {
        ErrorRead("MESVPLAY", name.c_str(), false);
        return;
    }
    voice->Play(0, false);
    // Reached only after a successful read, so a missing voice file does not turn the music down.
    SetDuck(true);
}

void CDIBSnrScreen::MoveCmdMESVPLAY()
{
    TRACE("CDIBSnrScreen::MoveCmdMESVPLAY");
    SnrParams p(this, "MESVPLAY");
    int32_t id = 0;
    std::string voice;
    if (!p.Exact(2) || !p.Num(id) || !p.Str(voice, kVoiceNameBytes)) return;
    // Handed to the window even when the voice is not played below.
    mpMesWnd->SetOutVFName(voice.c_str());
    CSaveData* save = GetServices().GetSaveData();
    // A negative id, or no game state, counts as unread.
    const bool read = id >= 0 && save && save->CheckKidokuFlag(id);
    const int32_t skipMode = save ? save->mConfig.nSkipMode : kDefaultConfig.nSkipMode;
    // Without skipping, the voice plays. While skipping, skip mode 0 silences every voice, and any
    // other mode silences only the lines already read.
    const bool playing = !(mpMesWnd->IsSkip() && (skipMode == 0 || read));
    // The read flag is left to the message: it is set once the line has been
    // shown, so that a voiced line counts as read only after it was read.
    if (playing && !KeyIs(VK_CONTROL, 2)) {
        if (!voice.empty())
            PlayMessageVoice(voice);
        else
            SetDuck(false);
    }
    StepOver(true);
}

void CDIBSnrScreen::MoveCmdMESVSTOP()
{
    TRACE("CDIBSnrScreen::MoveCmdMESVSTOP");
    SnrParams p(this, "MESVSTOP");
    if (!p.Exact(0)) return;
    CVoiceBuffer* voice = GetServices().GetVoiceBuffer();
    // Tested on every frame of the command, so a key can also cut the voice during the auto mode
    // wait.
    if (voice && (KeyIs(VK_RETURN, 1) || KeyIs(VK_LBUTTON, 1) || KeyIs(VK_CONTROL, 2))) voice->Stop(0);
    // Read after the key test, so a voice that the key has ended is not waited for.
    const bool speaking = voice && voice->mbPlay;
    if (mnRunStep == 0) {
        // In auto mode the line waits for its voice, unless a click ended it.
        if (mpMesWnd->IsAuto() && !mpMesWnd->IsClicked() && speaking) {
            mnRunStep = 1;
            return;
        }
        // No wait is needed, so whatever still plays is cut, the pending voice name is cleared and
        // the music gets its volume back.
        mpMesWnd->SetOutVFName("");
        if (voice) voice->Stop(0);
        SetDuck(false);
        StepOver(true);
        return;
    }
    // The wait ends with the voice itself or a key; auto mode is not asked again here.
    if (speaking) return;
    mpMesWnd->SetOutVFName("");
    SetDuck(false);
    StepOver(true);
}

// ---- choices ----

void CDIBSnrScreen::MoveCmdSELECT()
{
    TRACE("CDIBSnrScreen::MoveCmdSELECT");
    SnrParams p(this, "SELECT");
    int32_t value = 0, count = 0;
    std::string image;
    if (!p.Range(kSelectMinParams, kSelectMaxParams) || !p.Index(value, 0, kSaveValueCount - 1) ||
        !p.Str(image, kSelectImageBytes) || !p.Num(count))
        return;
    // At least one item, and no more than the parameters give.
    if (count < 1 || count > p.Count() - 3) {
        // The variable, image and count take 3 places, so 6 parameters hold at most 3 items and a
        // count of 4 fails as parameter 3. A smaller count leaves the extra items unread.
        p.FailParam(3);
        return;
    }
    SelectParam param = {};
    param.nValue = value;
    CopyFixed(param.szImage, sizeof param.szImage, image);
    param.nCount = count;
    // At most 19 - 3 = 16 items get here, well inside the room of nItem.
    for (int32_t i = 0; i < count; ++i)
        if (!p.Index(param.nItem[i], 0, kSaveSlotCount - 1)) return;
    // Done before the screen is made, so that the script resumes on the command after SELECT and
    // does not ask again.
    StepOver(false);
    // The script goes on when the choice screen has returned.
    CDIBSelectScreen* screen = MakeScreen<CDIBSelectScreen>(this, &param);
    if (!screen) Halt();
    const OVPARAM fade = FadeParam(kSelectFadeMs);
    CallMadeScreen(screen, &fade, nullptr, nullptr, true);
}

void CDIBSnrScreen::MoveCmdSELMAKE()
{
    TRACE("CDIBSnrScreen::MoveCmdSELMAKE");
    SnrParams p(this, "SELMAKE");
    int32_t index = 0, enabled = 0, x = 0, y = 0, cells[5] = {};
    if (!p.Exact(kSelMakeParams) || !p.Index(index, 0, kMesSelectMax - 1) || !p.Num(enabled) || !p.Num(x) ||
        !p.Num(y))
        return;
    // All cells are read into locals first, so a bad parameter leaves the window's item as it was.
    for (int32_t& c : cells)
        if (!p.Num(c)) return;
    mpMesWnd->MakeSelData(index, enabled != 0, x, y, cells);
    StepOver(true);
}

void CDIBSnrScreen::MoveCmdSELRUN()
{
    TRACE("CDIBSnrScreen::MoveCmdSELRUN");
    SnrParams p(this, "SELRUN");
    if (!p.Exact(4)) return;
    if (mnRunStep == 0) {
        if (!mpMesWnd->IsOpening() || mpMesWnd->IsAnimating()) {
            ErrorMsg("SELRUN", Sj(kTextOpenOnly).c_str(), true);
            return;
        }
        int32_t value = 0, count = 0;
        std::string parts, hit;
        // The variable index is held to the table here because the cancel branch below writes
        // through it directly.
        if (!p.Index(value, 0, kSaveValueCount - 1) || !p.Index(count, 1, kMesSelectMax) ||
            !p.Str(parts, kCtrlNameBytes) || !p.Str(hit, kCtrlNameBytes))
            return;
        if (!mpMesWnd->SelectStart(value, count, parts.c_str(), hit.c_str())) {
            // Nothing to pick from: the script reads the cancel value.
            if (CSaveData* save = GetServices().GetSaveData()) save->mnValue[value] = kSelectCancel;
            StepOver(true);
            return;
        }
        mnRunStep = 1;
        mbContinue = 1;
        return;
    }
    if (mpMesWnd->IsBusy()) return;
    StepOver(true);
}

// ---- the movie ----

void CDIBSnrScreen::MoveCmdMOVIE()
{
    TRACE("CDIBSnrScreen::MoveCmdMOVIE");
    SnrParams p(this, "MOVIE");
    std::string file, music;
    int32_t skippable = 0;
    if (!p.Exact(3) || !p.Str(file, kMovieNameBytes) || !p.Str(music, kMovieNameBytes) || !p.Num(skippable)) return;
    const ScreenMakers& makers = GetScreenMakers();
    if (mnRunStep != 0 || !makers.movie) {
        // Back from the movie screen (or without one).
        StepOver(true);
        return;
    }
    MovieParam param = {};
    CopyFixed(param.szFile, sizeof param.szFile, file);
    param.bGrab = 0;
    param.bSkip = skippable != 0 ? 1 : 0;
    CopyFixed(param.szBGM, sizeof param.szBGM, music);
    // The cursor stays on MOVIE, unlike SELECT. The step set here sends the next run into the
    // branch above, so the movie is not called twice.
    mnRunStep = 1;
    mbContinue = 0;
    CDIBBaseScreen* screen = makers.movie(this, param);
    if (!screen) Halt();
    const OVPARAM out = FadeParam(kMovieFadeOutMs), in = FadeParam(kMovieFadeInMs);
    // The music stop gets the same 1000 ms as the fade out of the picture.
    const BGMCHANGE bgm = MusicChange("", BGM_STOP, 0, kMovieFadeOutMs);
    CallMadeScreen(screen, &out, &in, &bgm, true);
}
