// The movie screen.
#include "game/CDIBMovieScreen.h"

#include <new>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "core/Services.h"
#include "core/Trace.h"
#include "framework/CInput.h"
#include "game/CDIBGameScreen.h"
#include "graphics/CDIBImage.h"
#include "media/CVideoPlayer.h"
#include "scenario/CSaveData.h"

namespace {

constexpr int32_t kReturnFadeMs = 1000;
constexpr int32_t kMusicFadeInMs = 1000;
const KEYTBL kSkipKeys[] = {{VK_LBUTTON, 1}, {VK_RBUTTON, 1}, {VK_ESCAPE, 1}, {VK_CONTROL, 2}, {0, 0}};

enum Step : int32_t { kStart = 0, kPlaying = 1, kStop = 2, kDone = 3 };

}  // namespace

CDIBMovieScreen::CDIBMovieScreen(CBaseGame* parent) : CDIBBaseScreen(parent)
{
    TRACE("CDIBMovieScreen::CDIBMovieScreen");
}

CDIBMovieScreen::~CDIBMovieScreen()
{
    TRACE("CDIBMovieScreen::~CDIBMovieScreen");
    CDIBMovieScreen::Release();
}

bool CDIBMovieScreen::Initialize(const MovieParam* param)
{
    TRACE("CDIBMovieScreen::Initialize");
    Release();
    if (!CBaseGame::Initialize()) return false;
    if (param) mParam = *param;
    mParam.szFile[kMovieNameBytes - 1] = '\0';
    mParam.szBGM[kMovieNameBytes - 1] = '\0';
    mpStill = new (std::nothrow) CDIBImage();
    if (!mpStill || !mpStill->Create(game::kClientWidth, game::kClientHeight)) {
        GetServices().ErrorMemory("CDIBMovieScreen", "mpStill");
        return false;
    }
    mnRunStep = kStart;
    GetServices().ResetLossTime();
    return true;
}

void CDIBMovieScreen::Release()
{
    TRACE("CDIBMovieScreen::Release");
    delete mpStill;
    mpStill = nullptr;
    CDIBBaseScreen::Release();
}

void CDIBMovieScreen::Move(int32_t)
{
    TRACE("CDIBMovieScreen::Move");
    Services& services = GetServices();
    services.ChangeCursor(0);
    CVideoPlayer* player = services.GetVideoPlayer();
    switch (mnRunStep) {
    case kStart: {
        if (!player) {
            mnRunStep = kDone;
            OnEnd();
            return;
        }
        const CSaveData* save = services.GetSaveData();
        const ConfigRecord& config = save ? save->mConfig : kDefaultConfig;
        player->SetVolume(config.bBGM ? config.nBGMVolume : 0);
        mnRunStep = kPlaying;
        if (!player->Play(mParam.szFile, mParam.bGrab != 0)) {
            // Nothing to show: straight back, without a message.
            mnRunStep = kDone;
            OnEnd();
        }
        return;
    }
    case kPlaying: {
        const CInput* input = services.GetInput();
        const bool skipped = mParam.bSkip && input && input->CheckKeyTbl(kSkipKeys);
        if (player && !player->IsComplete() && !skipped) return;
        mnRunStep = kStop;
        return;
    }
    case kStop:
        if (player) {
            player->Stop();
            if (CDIBImage* end = player->GetEndFrame(); end && mpStill)
                end->Copy(mpStill, 0, 0, 0, 0, end->GetWidth(), end->GetHeight());
            player->Cleanup();
        }
        mnRunStep = kDone;
        return;
    default:
        // The flow takes over once the return starts; until then each frame asks again.
        OnEnd();
        return;
    }
}

void CDIBMovieScreen::Draw(CDIBImage* target)
{
    TRACE("CDIBMovieScreen::Draw");
    CVideoPlayer* player = GetServices().GetVideoPlayer();
    if (player && player->IsPlaying()) return;
    CopyImage(target);
}

void CDIBMovieScreen::CopyImage(CDIBImage* target)
{
    TRACE("CDIBMovieScreen::CopyImage");
    if (!target || !mpStill) return;
    mpStill->Copy(target, 0, 0, 0, 0, mpStill->GetWidth(), mpStill->GetHeight());
}

void CDIBMovieScreen::OnEnd()
{
    TRACE("CDIBMovieScreen::OnEnd");
    const OVPARAM out = FadeParam(kReturnFadeMs), in = FadeParam(kReturnFadeMs);
    const bool music = mParam.szBGM[0] != '\0';
    const BGMCHANGE bgm = MusicChange(mParam.szBGM, BGM_PLAY, kMusicFadeInMs, 0);
    GetServices().ReturnScreen(&out, &in, music ? &bgm : nullptr, 1);
}
