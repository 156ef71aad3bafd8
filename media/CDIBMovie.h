#pragma once
// The movie sprite: an MPEG-1 movie read whole into memory (from DATA, or a
// loose file inside the install folder) and played silently; each Move
// converts the newest picture that is due into the sprite's image.
//
// The movie's clock is the frame time handed to Move, summed: a movie on a
// layer keeps step with the frames as every timed motion does, stands still
// while nothing moves it, and plays the same in every run. Its rate scales
// that time.
//
// Read waits for the first picture (at most kOpenTimeoutMs) and shows it;
// Move never waits. After the last pass the picture rests on the last frame.
//
// Threads: every call on the main thread; the movie decodes on its own thread.
#include <cstdint>
#include <memory>

#include "graphics/CDIBMovieSprite.h"
#include "media/PlayerSteps.h"
#include "platform/Clock.h"

namespace platform {
class MoviePlayer;
}

class CDIBMovie : public CDIBMovieSprite {
public:
    static constexpr uint32_t kOpenTimeoutMs = 3000;

    CDIBMovie();
    ~CDIBMovie() override;

    // Lets go of any movie it holds; true.
    bool Initialize();
    bool Read(const char* name) override;
    void Play(int32_t loopLimit) override;
    void Stop() override;
    void Move(int32_t ms) override;
    void ClearMoved() override { mbMoved = 0; }
    void SetPause(bool pause) override;
    bool IsPaused() const override { return mState.bPause != 0; }
    void SetRate(float rate) override;
    float GetRate() const override { return mfRate; }
    void ConvertFrame() override;
    // Lets the movie and its bytes go; the picture keeps the last frame.
    void Cleanup();

    bool IsLoaded() const { return mbLoaded != 0; }
    // From Read or Play until Stop (also while resting on the last frame).
    bool IsPlaying() const { return mState.bPlay != 0; }
    bool IsMoved() const { return mbMoved != 0; }
    // Passes that came to their end without another after them: one per Read
    // or Play that ran out, never for a movie that loops without end.
    int32_t GetEndCount() const { return mnEndCount; }
    // The picture the player shows now (0 first in its pass), -1 before any.
    int64_t GetFrameIndex() const;
    // Why the last Read failed (a fixed text), or null.
    const char* GetError() const { return mpError; }

    // Test seams: the player; and a bound (ms) on a wait in Move for the
    // picture due at the new time (0, the default: Move never waits).
    platform::MoviePlayer* GetMoviePlayer() const { return mpPlayer.get(); }
    void SetWaitForTest(uint32_t ms) { mnTestWaitMs = ms; }

private:
    // The movie clock: the summed frame times (read on the main thread only).
    class FrameClock : public platform::ClockSource {
    public:
        uint32_t NowMs() override { return mNow; }
        void SleepMs(uint32_t ms) override { mNow += ms; }
        void Advance(uint32_t ms) { mNow += ms; }

    private:
        uint32_t mNow = 0;
    };

    FrameClock mClock;
    std::unique_ptr<platform::MoviePlayer> mpPlayer;
    uint8_t mbLoaded = 0;
    uint8_t mbMoved = 0;
    playersteps::PlayState mState;
    uint8_t mbNewFrame = 0;  // a picture came that is not converted yet
    float mfRate = 0.0f;
    int32_t mnLoopLimit = 0;
    int32_t mnEndCount = 0;
    const char* mpError = nullptr;
    uint32_t mnTestWaitMs = 0;
};

// The maker the main window hands to the sprite cache.
class CDIBMovieFactory : public CDIBMovieMaker {
public:
    CDIBMovieSprite* MakeMovie() override;
    // Test seam: every movie made from now on waits in Move (CDIBMovie::SetWaitForTest).
    void SetWaitForTest(uint32_t ms) { mnTestWaitMs = ms; }

private:
    uint32_t mnTestWaitMs = 0;
};
