#include "media/CDIBMovie.h"

#include <new>

#include "core/Trace.h"
#include "media/MovieFile.h"
#include "platform/MoviePlayer.h"

CDIBMovie::CDIBMovie() = default;

CDIBMovie::~CDIBMovie()
{
    TRACE("CDIBMovie::~CDIBMovie");
    Cleanup();
}

bool CDIBMovie::Initialize()
{
    TRACE("CDIBMovie::Initialize");
    Cleanup();
    return true;
}

bool CDIBMovie::Read(const char* name)
{
    TRACE("CDIBMovie::Read");
    Cleanup();
    mpError = nullptr;
    // Silent, on the frames' clock.
    platform::MovieOptions options;
    options.sound = nullptr;
    options.volume = -10000;
    options.clock = &mClock;
    options.openTimeoutMs = kOpenTimeoutMs;
    std::unique_ptr<platform::MoviePlayer> player = moviefile::OpenPlayer(name, true, options, &mpError);
    if (!player) return false;
    // The picture takes the video's size, one element covering it.
    if (!Create(player->Width(), player->Height())) {
        mpError = moviefile::FailureText(moviefile::Failure::kNoMemory);
        Trace(mpError);
        return false;
    }
    SetKey(name);
    mpPlayer = std::move(player);
    mbLoaded = 1;
    // The first picture is due at once: show it.
    mpPlayer->Play(mnLoopLimit);
    mbNewFrame = mpPlayer->Poll().newFrame ? 1 : 0;
    ConvertFrame();
    mbMoved = 0;
    mState.Start();
    return true;
}

void CDIBMovie::Play(int32_t loopLimit)
{
    TRACE("CDIBMovie::Play");
    if (!mbLoaded) return;
    mnLoopLimit = loopLimit;
    mpPlayer->Play(loopLimit);
    // A new start: playing, and not paused (a pause from before would leave
    // the movie running without a picture, and after a Stop no pause would act).
    mState.Start();
}

void CDIBMovie::Stop()
{
    TRACE("CDIBMovie::Stop");
    if (!mbLoaded) return;
    mpPlayer->Stop();
    mState.Stop();
}

void CDIBMovie::Move(int32_t ms)
{
    TRACE("CDIBMovie::Move");
    if (!mbLoaded || mbMoved) return;
    if (ms > 0) mClock.Advance(uint32_t(ms));
    if (mnTestWaitMs) mpPlayer->WaitUntilCurrent(mnTestWaitMs);
    const platform::MoviePlayer::PollResult r = mpPlayer->Poll();
    if (r.newFrame) mbNewFrame = 1;
    if (r.ended) {
        ++mnEndCount;
        Trace("CDIBMovie::Move end of stream");
    }
    if (mState.bPlay && !mState.bPause) ConvertFrame();
    mbMoved = 1;
}

void CDIBMovie::SetPause(bool pause)
{
    TRACE("CDIBMovie::SetPause");
    if (mbLoaded && mState.Pause(pause)) mpPlayer->SetPause(pause);
}

void CDIBMovie::SetRate(float rate)
{
    TRACE("CDIBMovie::SetRate");
    if (!mbLoaded) return;
    // Kept only when it took effect, so the saved rate is the speed it plays at.
    if (mpPlayer->SetRate(double(rate))) mfRate = rate;
}

void CDIBMovie::ConvertFrame()
{
    TRACE("CDIBMovie::ConvertFrame");
    if (!mbLoaded || !mbNewFrame || !GetBits()) return;
    if (mpPlayer->Width() != GetWidth() || mpPlayer->Height() != GetHeight()) return;
    mpPlayer->ConvertFrame(GetBits(), GetWidth(), GetHeight(), ptrdiff_t(GetWidth()) * 4);
    mbNewFrame = 0;
}

int64_t CDIBMovie::GetFrameIndex() const { return mpPlayer ? mpPlayer->FrameIndex() : -1; }

void CDIBMovie::Cleanup()
{
    TRACE("CDIBMovie::Cleanup");
    mpPlayer.reset();  // stops the decoder thread and frees the movie's bytes
    mbLoaded = 0;
    mState.Stop();
    mbNewFrame = 0;
    mbMoved = 0;
    mfRate = 0.0f;
}

CDIBMovieSprite* CDIBMovieFactory::MakeMovie()
{
    TRACE("CDIBMovieFactory::MakeMovie");
    CDIBMovie* movie = new (std::nothrow) CDIBMovie();
    if (movie) movie->SetWaitForTest(mnTestWaitMs);
    return movie;
}
