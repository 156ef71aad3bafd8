// The scenario screen: set-up, loading, save points, the frame, drawing and the
// end of the scenario. The message, choice and movie commands are in
// CDIBSnrScreenMes.cpp.
#include "game/CDIBSnrScreen.h"

#include <new>

#include "core/DebugCompanion.h"
#include "core/GameConst.h"
#include "core/Services.h"
#include "core/Trace.h"
#include "game/CDIBGameScreen.h"
#include "game/CDIBMesWnd.h"
#include "game/SaveSlots.h"
#include "game/ScreenOpeners.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrBaseScreenParams.h"
#include "scenario/CMesTextBuffer.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"

namespace {

constexpr const char* kTextLoadFailed = "セーブデータの読み込みに失敗しました。";
// The scenario's end: both fades and the music's.
constexpr int32_t kEndFadeMs = 1000;

// Cursor slots of the frame.
constexpr int kCursorNormal = 0;
constexpr int kCursorHidden = 1;
constexpr int kCursorWait = 2;

std::string FieldText(const char* field, size_t size) { return std::string(field, FixedLength(field, size)); }

}  // namespace

CDIBSnrScreen::CDIBSnrScreen(CBaseGame* parent) : CDIBSnrBaseScreen(parent)
{
    TRACE("CDIBSnrScreen::CDIBSnrScreen");
}

CDIBSnrScreen::~CDIBSnrScreen()
{
    TRACE("CDIBSnrScreen::~CDIBSnrScreen");
    CDIBSnrScreen::Release();
}

CDIBMesWnd* CDIBSnrScreen::NewMesWnd() { return new (std::nothrow) CDIBMesWnd(this); }

CDIBSnrScreen* CDIBSnrScreen::MakeNewGame(const std::string& script, const std::string& music)
{
    TRACE("CDIBSnrScreen::MakeNewGame");
    SnrScreenParam param = {};
    param.bLoad = 0;
    param.nSlot = kNoLoadSlot;
    CopyFixed(param.szScript, sizeof param.szScript, script);
    CopyFixed(param.szBGM, sizeof param.szBGM, music);
    return MakeScreen<CDIBSnrScreen>(nullptr, &param);
}

CDIBSnrScreen* CDIBSnrScreen::MakeLoadGame(int32_t slot, const std::string& music)
{
    TRACE("CDIBSnrScreen::MakeLoadGame");
    SnrScreenParam param = {};
    param.bLoad = 1;
    param.nSlot = slot;
    CopyFixed(param.szBGM, sizeof param.szBGM, music);
    return MakeScreen<CDIBSnrScreen>(nullptr, &param);
}

bool CDIBSnrScreen::Initialize(const SnrScreenParam* param)
{
    TRACE("CDIBSnrScreen::Initialize");
    Services& services = GetServices();
    if (!CDIBSnrBaseScreen::Initialize(param)) {
        services.ErrorETC("CDIBSnrScreen", "CDIBSnrBaseScreen::Initialize()");
        return false;
    }
    mpMesWnd = NewMesWnd();
    if (!mpMesWnd || !mpMesWnd->Initialize()) {
        services.ErrorETC("CDIBSnrScreen", "mpMesWnd");
        return false;
    }
    // Closed, its controls without input, until the script opens it.
    mpMesWnd->Close(false);
    mpMesWnd->SetButtonsLive(true);
    mbLoadFailed = 0;
    mbLeft = 0;
    CSaveData* save = services.GetSaveData();
    if (mParam.bLoad) {
        mnLoadSlot = mParam.nSlot;
    } else {
        const std::string name = FieldText(mParam.szScript, sizeof mParam.szScript);
        if (!mpBuffer->Read(name.c_str())) {
            services.ErrorRead("CDIBSnrBaseScreen", name.c_str());
            return false;
        }
        if (save) save->SetSnrFileName(name.c_str());
        debugcompanion::OnSnrFileChange(name.c_str());
        mnLoadSlot = kNoLoadSlot;
    }
    services.ResetLossTime();
    return true;
}

void CDIBSnrScreen::Release()
{
    TRACE("CDIBSnrScreen::Release");
    CDIBSnrBaseScreen::Release();
    delete mpMesWnd;
    mpMesWnd = nullptr;
}

// ---- the scenario-state blob ----

bool CDIBSnrScreen::Save(int32_t loadPoint)
{
    TRACE("CDIBSnrScreen::Save");
    if (SaveStateBlob(loadPoint)) return true;
    // The last save point's blob is kept.
    GetServices().ErrorMemory("CDIBSnrScreen", "mpStateBuffer");
    return false;
}

bool CDIBSnrScreen::Load(const uint8_t*)
{
    TRACE("CDIBSnrScreen::Load");
    return LoadStateBlob();
}

void CDIBSnrScreen::GetSaveTextLayout(MESTEXTLAYOUT& layout) const
{
    const CMesTextBuffer* text = mpMesWnd ? mpMesWnd->GetTextBuffer() : nullptr;
    if (text)
        layout = text->GetLayout();
    else
        CDIBSnrBaseScreen::GetSaveTextLayout(layout);
}

bool CDIBSnrScreen::SetSaveTextLayout(const MESTEXTLAYOUT& layout)
{
    return mpMesWnd && mpMesWnd->RestoreTextLayout(layout);
}

void CDIBSnrScreen::OnChangeScreen1st()
{
    TRACE("CDIBSnrScreen::OnChangeScreen1st");
    if (mnLoadSlot == kNoLoadSlot) return;
    const int32_t slot = mnLoadSlot;
    mnLoadSlot = kNoLoadSlot;
    CSaveData* save = GetServices().GetSaveData();
    // A file without a script state, or one whose load point is not in the
    // script, cannot go on: the game goes back to the title (on the first frame:
    // no change can start while this one runs).
    if (!save || !LoadSlot(slot) || !Load(save->mpStateBuffer)) {
        Halt();
        mbLoadFailed = 1;
        GetServices().ErrorMsg("%s", Sj(kTextLoadFailed).c_str());
        return;
    }
    for (int32_t i = 0; i < kSaveValueCount; ++i) debugcompanion::OnUpdateValue(i, save->mnValue[i]);
}

// ---- the frame ----

void CDIBSnrScreen::Move(int32_t ms)
{
    TRACE("CDIBSnrScreen::Move");
    if (mbLeft) return;
    if (mbLoadFailed) {
        mbLoadFailed = 0;
        LeaveScenario();
        return;
    }
    if (mpMesWnd) {
        GetServices().ChangeCursor(!mpMesWnd->IsVisible()    ? kCursorHidden
                                   : mpMesWnd->IsWaitShown() ? kCursorWait
                                                             : kCursorNormal);
        mbSkip = mpMesWnd->IsSkip() ? 1 : 0;
    }
    CDIBSnrBaseScreen::Move(ms);
    // The scenario has handed the screen over: nothing more of it moves.
    if (mbLeft) return;
    if (mpMesWnd) mpMesWnd->Move(ms);
}

void CDIBSnrScreen::Draw(CDIBImage* target)
{
    TRACE("CDIBSnrScreen::Draw");
    CDIBSnrBaseScreen::Draw(target);
    if (mpMesWnd) mpMesWnd->Draw(target);
}

void CDIBSnrScreen::CopyImage(CDIBImage* target)
{
    TRACE("CDIBSnrScreen::CopyImage");
    CDIBSnrBaseScreen::CopyImage(target);
    if (mpMesWnd) mpMesWnd->Blt(target);
}

// ---- save point and end ----

void CDIBSnrScreen::MoveCmdLPT()
{
    TRACE("CDIBSnrScreen::MoveCmdLPT");
    SnrParams p(this, "LPT");
    int32_t point = 0;
    if (!p.Exact(1) || !p.Num(point)) return;
    if (CSaveData* save = GetServices().GetSaveData()) save->SaveConfig();
    Save(point);
    StepOver(true);
}

void CDIBSnrScreen::LeaveScenario()
{
    TRACE("CDIBSnrScreen::LeaveScenario");
    CSaveData* save = GetServices().GetSaveData();
    const bool replay = save && save->mbSceneReplay;
    const std::string music = FieldText(mParam.szBGM, sizeof mParam.szBGM);
    // Everything the change needs is made before it: the screen may be let go by it.
    Halt();
    mbContinue = 0;
    mbLeft = 1;
    if (!replay) {
        ChangeToTitle(kEndFadeMs, kEndFadeMs, MusicChange(music, BGM_STOP | BGM_PLAY, kEndFadeMs, kEndFadeMs));
        return;
    }
    const BGMCHANGE bgm = ReturnMusicChange(music, kEndFadeMs, kEndFadeMs);
    const OVPARAM out = FadeParam(kEndFadeMs), in = FadeParam(kEndFadeMs);
    GetServices().ReturnScreen(&out, &in, &bgm, 1);
}

void CDIBSnrScreen::MoveCmdEND()
{
    TRACE("CDIBSnrScreen::MoveCmdEND");
    // The count is not looked at; the cursor stays on END.
    LeaveScenario();
}
