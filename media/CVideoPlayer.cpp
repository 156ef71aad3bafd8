/*
 * Shows a movie through two pictures: mpFrame takes the converted frames, mpEndFrame holds the
 * frozen one. Initialize makes both and has to succeed before Play. In each frame Move polls the
 * player and latches what it reports, then Draw converts a pending picture and presents only if
 * something changed. Stop leaves the player loaded; Cleanup drops it, and Play runs Cleanup first
 * when a movie is still loaded.
 */
#include "media/CVideoPlayer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Trace.h"
#include "graphics/CDIBImage.h"
#include "media/CDSound.h"
#include "media/MovieFile.h"
#include "media/VolumeTable.h"
#include "platform/MoviePlayer.h"
#include "platform/Presenter.h"

CVideoPlayer::CVideoPlayer() = default;

CVideoPlayer::~CVideoPlayer()
{
    TRACE("CVideoPlayer::~CVideoPlayer");
    Cleanup();
}

bool CVideoPlayer::Initialize(CDSound* sound)
{
    TRACE("CVideoPlayer::Initialize");
    Cleanup();
    mpSound = sound;
    mpEndFrame.reset(new (std::nothrow) CDIBImage());
    mpFrame.reset(new (std::nothrow) CDIBImage());
    return mpEndFrame && mpFrame && mpEndFrame->Create(kWidth, kHeight) && mpFrame->Create(kWidth, kHeight);
}

bool CVideoPlayer::Play(const char* name, bool grab)
{
    TRACE("CVideoPlayer::Play");
    if (mbLoaded) Cleanup();
    mbGrab = grab ? 1 : 0;
    mpError = nullptr;
    if (!mpEndFrame || !mpFrame) {
        mpError = moviefile::FailureText(moviefile::Failure::kNoMemory);
        return false;
    }
    platform::MovieOptions options;
    options.sound = mpSound && mpSound->mpDevice ? mpSound->mpDevice.get() : nullptr;
    options.volume = VolumeToAttenuation(mnVolume);
    options.openTimeoutMs = kOpenTimeoutMs;
    mpPlayer = moviefile::OpenPlayer(name, false, options, &mpError);
    if (!mpPlayer) return false;
    mbLoaded = 1;
    mpEndFrame->FillFull(0);
    mpFrame->FillFull(0xFF000000u);
    mpPlayer->Play(0);
    mState.Start();
    mbComplete = 0;
    mbNewFrame = 0;
    // Makes the first Draw present the blank frame even when no picture has come yet.
    mbDirty = 1;
    return true;
}

void CVideoPlayer::Move(int32_t)
{
    TRACE("CVideoPlayer::Move");
    if (!mbLoaded) return;
    if (mnTestWaitMs) mpPlayer->WaitUntilCurrent(mnTestWaitMs);
    const platform::MoviePlayer::PollResult r = mpPlayer->Poll();
    // Latched, not assigned: a picture reported by one poll stays pending until Draw converts it,
    // even if the next poll reports none.
    if (r.newFrame) mbNewFrame = 1;
    if (r.ended) mbComplete = 1;
}

const CDIBImage* CVideoPlayer::Shown() const
{
    return (mState.bPause && mbGrab) ? mpEndFrame.get() : mpFrame.get();
}

void CVideoPlayer::Draw(platform::Presenter* target)
{
    TRACE("CVideoPlayer::Draw");
    if (!mbLoaded || !mState.bPlay) return;
    if (mbNewFrame && !mState.bPause) {
        // Scaled to the whole picture when the movie is not 800 x 600.
        if (mpPlayer->ConvertFrame(mpFrame->GetBits(), kWidth, kHeight, ptrdiff_t(kWidth) * 4)) mbDirty = 1;
        // Cleared even when the conversion fails; left set, it would keep GetFrameWaitMs at 0
        // while the movie plays.
        mbNewFrame = 0;
    }
    if (!mbDirty) return;
    mbDirty = 0;
    Paint(target);
}

void CVideoPlayer::Paint(platform::Presenter* target)
{
    TRACE("CVideoPlayer::Paint");
    if (!mbLoaded || !target) return;
    const CDIBImage* shown = Shown();
    target->PresentFrame(shown->GetBits(), shown->GetWidth(), shown->GetHeight());
}

void CVideoPlayer::UpdateEndFrame()
{
    TRACE("CVideoPlayer::UpdateEndFrame");
    // What is on screen now (the picture Draw last showed).
    std::memcpy(mpEndFrame->GetBits(), mpFrame->GetBits(), size_t(kWidth) * kHeight * 4);
    mpEndFrame->FillAlpha(255);
}

void CVideoPlayer::Stop()
{
    TRACE("CVideoPlayer::Stop");
    if (!mbLoaded || !mState.bPlay) return;
    // During a pause the end frame already holds the picture, and Draw leaves mpFrame alone, so
    // there is nothing to copy again.
    if (mbGrab && !mState.bPause) UpdateEndFrame();
    mpPlayer->Stop();
    mState.Stop();
}

void CVideoPlayer::SetPause(bool pause)
{
    TRACE("CVideoPlayer::SetPause");
    if (!mbLoaded || !mState.Pause(pause)) return;
    if (pause && mbGrab) UpdateEndFrame();
    mpPlayer->SetPause(pause);
    // In grab mode the picture shown switches between mpFrame and mpEndFrame, so Draw has to
    // present without a new frame.
    mbDirty = 1;
}

void CVideoPlayer::SetVolume(int32_t volume)
{
    TRACE("CVideoPlayer::SetVolume");
    mnVolume = volume;
    if (mbLoaded) mpPlayer->SetVolume(VolumeToAttenuation(volume));
}

void CVideoPlayer::Cleanup()
{
    TRACE("CVideoPlayer::Cleanup");
    mpPlayer.reset();  // stops the decoder thread and closes the file
    // mbComplete isn't reset here, so IsComplete keeps its answer until the next successful Play.
    mbLoaded = 0;
    mState.Stop();
    mbNewFrame = 0;
    mbDirty = 0;
}

// A picture due in 12 ms gives 12; 0 becomes 1, 45 becomes 30, and a negative time gives 5. A
// picture already pending gives 0, so Draw can show it at once.
int32_t CVideoPlayer::GetFrameWaitMs() const
{
    if (!mbLoaded || !mState.bPlay || mState.bPause || mbComplete) return kMaxWaitMs;
    if (mbNewFrame) return 0;
    const int32_t ms = mpPlayer->MsUntilNextFrame();
    if (ms < 0) return kBehindWaitMs;
    // At least 1 ms: a clock that moves in steps (the sound's) may leave a
    // picture a fraction of a millisecond away for a while.
    return std::clamp(ms, 1, kMaxWaitMs);
}
