#pragma once
// The full-screen movie player: one MPEG-1 movie at a time, streamed from its
// DATA entry's byte range through a file handle of its own (or from a loose
// file inside the install folder), never held whole in memory; its sound plays
// on the sound device at the volume law's attenuation of its volume (0-255).
//
// The main window makes one at start-up, moves it every frame, pauses it with
// the other players and, while a movie plays, presents the movie through Draw
// instead of the screens' picture. Both modes show the movie on the whole
// 800 x 600 picture through the presenter:
// - grab mode: the frame loop draws every picture; a pause or Stop keeps the
//   picture shown in the end frame, which a pause shows until the resume;
// - window mode: the same picture on screen, but the end frame stays black
//   (the movie had a window of its own, whose picture nobody kept).
// The movie screen calls SetVolume, Play, waits for IsComplete (or a skip),
// Stop, copies GetEndFrame into its own picture and calls Cleanup.
//
// Pacing: the movie runs on its own clock (its sound, or the system's clock
// when it has none); the frame loop waits GetFrameWaitMs between frames
// instead of running them back to back. Nothing here waits but Play, for the
// first picture (at most kOpenTimeoutMs).
//
// Threads: every call on the main thread; the movie decodes on its own thread.
#include <cstdint>
#include <memory>

#include "media/PlayerSteps.h"

class CDIBImage;
class CDSound;

namespace platform {
class MoviePlayer;
class Presenter;
}  // namespace platform

class CVideoPlayer {
public:
    static constexpr int32_t kWidth = 800;
    static constexpr int32_t kHeight = 600;
    static constexpr uint32_t kOpenTimeoutMs = 5000;
    // The longest the frame loop is asked to wait (one frame period), and the
    // wait while the decoder has no picture ready.
    static constexpr int32_t kMaxWaitMs = 30;
    static constexpr int32_t kBehindWaitMs = 5;

    CVideoPlayer();
    virtual ~CVideoPlayer();
    CVideoPlayer(const CVideoPlayer&) = delete;
    CVideoPlayer& operator=(const CVideoPlayer&) = delete;

    // Lets go of any movie and makes the end frame; the sound device is not
    // owned (null: movies play without sound). False when memory runs out.
    bool Initialize(CDSound* sound);
    // Starts the movie from its first picture, in grab or window mode. False
    // (GetError tells why) when it cannot be found, read or played.
    bool Play(const char* name, bool grab);
    // Every frame: takes the newest due picture; the movie's end sets the
    // complete flag.
    void Move(int32_t ms);
    // Every frame while a movie plays: shows what changed (a new picture, the
    // end frame of a pause) on the whole picture.
    void Draw(platform::Presenter* target);
    // A repaint: shows the current picture again.
    void Paint(platform::Presenter* target);
    // Ends the movie (grab mode: its picture kept in the end frame); loaded still.
    void Stop();
    // Nested pause (grab mode: the end frame takes the picture shown).
    void SetPause(bool pause);
    // 0-255; applied at once when a movie is loaded, else by the next Play.
    void SetVolume(int32_t volume);
    // Lets go of the movie and its file.
    void Cleanup();
    // How long the frame loop may wait before the next frame (0 to kMaxWaitMs).
    int32_t GetFrameWaitMs() const;

    bool IsLoaded() const { return mbLoaded != 0; }
    // From Play until Stop (also after the end, until Stop).
    bool IsPlaying() const { return mState.bPlay != 0; }
    bool IsComplete() const { return mbComplete != 0; }
    bool IsPaused() const { return mState.bPause != 0; }
    bool IsGrab() const { return mbGrab != 0; }
    int32_t GetVolume() const { return mnVolume; }
    // 800 x 600: the picture at the last pause or stop in grab mode, else black.
    CDIBImage* GetEndFrame() const { return mpEndFrame.get(); }
    // Why the last Play failed (a fixed text), or null.
    const char* GetError() const { return mpError; }

    // Test seams: the player; and a bound (ms) on a wait in Move for the
    // picture due at the clock (0, the default: Move never waits).
    platform::MoviePlayer* GetMoviePlayer() const { return mpPlayer.get(); }
    void SetWaitForTest(uint32_t ms) { mnTestWaitMs = ms; }

private:
    void UpdateEndFrame();
    // The picture now on screen: the end frame while paused in grab mode.
    const CDIBImage* Shown() const;

    CDSound* mpSound = nullptr;
    std::unique_ptr<platform::MoviePlayer> mpPlayer;
    std::unique_ptr<CDIBImage> mpEndFrame;
    std::unique_ptr<CDIBImage> mpFrame;  // the movie's picture at 800 x 600
    uint8_t mbLoaded = 0;
    uint8_t mbGrab = 0;
    playersteps::PlayState mState;
    uint8_t mbComplete = 0;
    uint8_t mbNewFrame = 0;  // a picture came that is not converted yet
    uint8_t mbDirty = 0;     // the next Draw presents
    int32_t mnVolume = 0;
    const char* mpError = nullptr;
    uint32_t mnTestWaitMs = 0;
};
