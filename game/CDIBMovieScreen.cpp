// The movie screen: plays one full-screen movie and returns to its caller.
#include "game/CDIBMovieScreen.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "core/Services.h"
#include "core/Trace.h"
#include "framework/CInput.h"
#include "game/CDIBGameScreen.h"
#include "graphics/CDIBImage.h"
#include "media/BGMCHANGE.h"
#include "media/CVideoPlayer.h"
#include "platform/ByteStream.h"
#include "scenario/CSaveData.h"

namespace {

const KEYTBL kMovieSkipKeys[] = {{VK_LBUTTON, 1}, {VK_RBUTTON, 1}, {VK_ESCAPE, 1}, {VK_CONTROL, 2}, {0, 0}};

// Move handles one step per call, in the order start, play, stop, end. A movie that fails to start
// goes from start straight to end.
enum MovieStep : int32_t { kStepStart = 0, kStepPlay = 1, kStepStop = 2, kStepEnd = 3 };

// The movie's sound plays at the music volume, or not at all with music off.
int32_t MusicVolume()
{
    const CSaveData* save = GetServices().GetSaveData();
    const ConfigRecord& config = save ? save->mConfig : kDefaultConfig;
    // The stored volume is held to 0-255: 300 plays at 255 and -5 at 0. Without save data the
    // default configuration decides.
    return config.bBGM ? std::clamp(config.nBGMVolume, 0, 255) : 0;
}

void CopyName(char* dst, const char* src)
{
    CopyFixed(dst, kMovieNameBytes, std::string_view(src, FixedLength(src, kMovieNameBytes)));
}

}  // namespace

CDIBMovieScreen::CDIBMovieScreen(CBaseGame* parent) : CDIBBaseScreen(parent) {}

CDIBMovieScreen::~CDIBMovieScreen()
{
    TRACE("CDIBMovieScreen::~CDIBMovieScreen");
    CDIBMovieScreen::Release();
}

// Can be called again on a used screen, because the old still image is released first. The names
// and flags are copied into mParam, so later steps don't read the caller's param. On false the
// screen may have no still image, or one that could not be created.
bool CDIBMovieScreen::Initialize(const MovieParam* param)
{
    TRACE("CDIBMovieScreen::Initialize");
    Release();
    if (!param) return false;
    CopyName(mParam.szFile, param->szFile);
    mParam.bGrab = param->bGrab;
    mParam.bSkip = param->bSkip;
    CopyName(mParam.szBGM, param->szBGM);
    mpStillImage = new (std::nothrow) CDIBImage();
    if (!mpStillImage || !mpStillImage->Create(game::kClientWidth, game::kClientHeight)) return false;
    // Opaque black is what Draw shows until an end frame is copied in, and throughout when the
    // movie cannot be played.
    mpStillImage->FillFull(0xFF000000u);
    mnRunStep = kStepStart;
    GetServices().ResetLossTime();
    return true;
}

void CDIBMovieScreen::Release()
{
    TRACE("CDIBMovieScreen::Release");
    delete mpStillImage;
    // Initialize and the destructor both come through here; the null makes a repeated delete
    // harmless.
    mpStillImage = nullptr;
    CDIBBaseScreen::Release();
}

void CDIBMovieScreen::Move(int32_t)
{
    TRACE("CDIBMovieScreen::Move");
    Services& services = GetServices();
    services.ChangeCursor(0);
    CVideoPlayer* player = services.GetVideoPlayer();
    switch (mnRunStep) {
    case kStepStart: {
        bool playing = false;
        if (player) {
            // Volume is read once, before playback starts; this screen does not follow a later
            // change of the setting.
            player->SetVolume(MusicVolume());
            // Only grabbed pictures reach the renderer presenter.
            playing = player->Play(mParam.szFile, mParam.bGrab || services.IsD3D());
        }
        if (!playing) {
            TRACE("CDIBMovieScreen::Move the movie cannot be played");
            // Straight to the end: a completion left over from an earlier movie
            // must not pass for this one's, nor its last picture for this one's.
            mnRunStep = kStepEnd;
            OnEnd();
            return;
        }
        mnRunStep = kStepPlay;
        break;
    }
    case kStepPlay: {
        CInput* input = services.GetInput();
        const bool skipped = mParam.bSkip && input && input->CheckKeyTbl(kMovieSkipKeys);
        // A missing player counts as finished, so the screen cannot stay in this step for good.
        if (!player || player->IsComplete() || skipped) mnRunStep = kStepStop;
        break;
    }
    case kStepStop:
        if (player) {
            player->Stop();
            // The end frame is fetched after Stop and copied before Cleanup, so the still image no
            // longer depends on the player. A larger picture is cropped to its top left; a smaller
            // one keeps black to the right and below.
            if (CDIBImage* end = player->GetEndFrame(); end && mpStillImage)
                end->Copy(mpStillImage, 0, 0, 0, 0, std::min(end->GetWidth(), game::kClientWidth),
                          std::min(end->GetHeight(), game::kClientHeight));
            player->Cleanup();
        }
        mnRunStep = kStepEnd;
        break;
    case kStepEnd:
    default:
        OnEnd();
        break;
    }
}

void CDIBMovieScreen::OnEnd()
{
    TRACE("CDIBMovieScreen::OnEnd");
    Services& services = GetServices();
    // The end step stays current and calls this on every Move, so a return already under way must
    // not be requested again.
    if (services.IsScreenChanging()) return;
    const OVPARAM fade = FadeParam(kReturnFadeMs);
    BGMCHANGE music = {};
    if (mParam.szBGM[0]) {
        CopyFixed(music.szName, sizeof music.szName, mParam.szBGM);
        music.nFlag = BGM_PLAY;
        music.nDelay = 0;
        music.nFadeIn = kMusicFadeInMs;
        music.nFadeOut = 0;
    }
    // With no music name a null goes in place of the zeroed record, so no music change is
    // requested.
    services.ReturnScreen(&fade, &fade, mParam.szBGM[0] ? &music : nullptr, 1);
}

void CDIBMovieScreen::Draw(CDIBImage* target)
{
    TRACE("CDIBMovieScreen::Draw");
    const CVideoPlayer* player = GetServices().GetVideoPlayer();
    // During playback the target is left untouched, so the still image does not cover the movie.
    if (player && player->IsPlaying()) return;
    CopyImage(target);
}

void CDIBMovieScreen::CopyImage(CDIBImage* target)
{
    TRACE("CDIBMovieScreen::CopyImage");
    if (!target || !mpStillImage) return;
    mpStillImage->Copy(target, 0, 0, 0, 0, mpStillImage->GetWidth(), mpStillImage->GetHeight());
}
