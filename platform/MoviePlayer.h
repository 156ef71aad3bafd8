#pragma once
// A playing movie: demuxed and decoded on a thread of its own, its pictures
// handed to the main thread as 32-bit B, G, R, A, its sound mixed by our sound
// device.
//
// Contract:
// - Open reads the movie's headers and waits for its first picture, at most
//   `openTimeoutMs`; on any failure it answers null with the reason (no video
//   stream, not a movie, a picture too large, no picture at all, out of time).
//   The opened movie stands still at its start, its first picture due.
// - The decoder thread keeps a bounded queue of decoded pictures (and a second
//   of sound in the voice) ahead of the movie clock. Poll, on the main thread,
//   takes the newest picture that is due and drops the older ones; it never
//   waits. The movie clock follows the sound when the movie has a sound track
//   and a device was given (the voice's played-frame count), else `clock`.
// - Pictures keep the movie's orientation whatever the decoder's row order
//   (rows with a negative pitch are read bottom-up); alpha is 255; any width.
// - Every call except the two Wait* test seams returns without waiting for the
//   decoder. All calls are for one thread (the owner's, normally the main one);
//   the decoder thread touches only the queue, the voice and the source.
// - A source or stream error while playing ends the movie as if its bytes ended
//   there.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Clock.h"

namespace platform {

class ReadFile;
class SoundDevice;

// The bytes of a movie. ReadAt is called from the decoder thread only (never
// two calls at once); it must return within a bounded time.
class MovieSource {
public:
    virtual ~MovieSource() = default;
    // The length in bytes. A read that comes back short before it ends the
    // stream there (a declared size larger than the bytes is harmless).
    virtual uint64_t Size() const = 0;
    // Reads up to `size` bytes at `offset`: the count read, 0 at the end, -1 on error.
    virtual int64_t ReadAt(uint64_t offset, void* data, size_t size) = 0;

    // Bytes held in memory by the source.
    static std::unique_ptr<MovieSource> FromMemory(std::unique_ptr<uint8_t[]> bytes, size_t size);
    // `size` bytes from `base` inside an open file (an archive entry, or a loose
    // file with base 0); the file is the source's own. Offsets are 64-bit.
    static std::unique_ptr<MovieSource> FromFileRange(std::unique_ptr<ReadFile> file, uint64_t base, uint64_t size);
};

enum class MovieError {
    kNone,
    kNoSource,     // no source, or an empty one
    kNotAMovie,    // no container we read could be recognised
    kNoVideo,      // no picture stream (a sound-only file)
    kUnsupported,  // a picture codec we do not decode
    kTooLarge,     // a picture wider or higher than kMaxSide
    kNoFrame,      // the stream ended before its first picture
    kTimeout,      // no first picture within the open time
    kNoMemory,
};
const char* MovieErrorText(MovieError error);

// The device and the clock are not owned and must outlive the player.
struct MovieOptions {
    // The device the sound track plays on; null ignores the sound track.
    SoundDevice* sound = nullptr;
    // The voice's attenuation in hundredths of a decibel (-10000 silence to 0).
    int32_t volume = 0;
    // The clock of a movie played without sound; null: platform::NowMs.
    ClockSource* clock = nullptr;
    // The bound on Open's wait for the first picture.
    uint32_t openTimeoutMs = 5000;
    // Decoded pictures held ahead of the clock (2 to 16).
    uint32_t queueFrames = 4;
};

class MoviePlayer {
public:
    static constexpr int32_t kMaxSide = 2048;
    static constexpr double kMinRate = 1.0 / 16;
    static constexpr double kMaxRate = 4.0;

    struct PollResult {
        bool newFrame = false;  // a newer picture became current
        bool ended = false;     // the last pass ended (answered once per Play)
    };

    // Null on failure, with the reason in *error when given.
    static std::unique_ptr<MoviePlayer> Open(std::unique_ptr<MovieSource> source, const MovieOptions& options,
                                             MovieError* error = nullptr);
    virtual ~MoviePlayer() = default;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Pictures per second as the stream declares it (0 when it declares none).
    virtual double FrameRate() const = 0;
    // The sound track plays on the device.
    virtual bool HasSound() const = 0;

    // Starts from the first picture: `loops` more passes after the first one
    // (negative: without end). Passes follow each other without a gap. Works
    // in every state, after an end or a Stop too.
    virtual void Play(int32_t loops) = 0;
    // Stops the clock, the sound and the decoding; the current picture stays.
    virtual void Stop() = 0;
    // Holds or releases the clock and the sound (not nested). Nothing while stopped.
    virtual void SetPause(bool pause) = 0;
    // The speed: true only when it took effect (kMinRate to kMaxRate, finite;
    // with sound also within the device's highest voice rate); else the speed
    // stays as it was.
    virtual bool SetRate(double rate) = 0;
    virtual double GetRate() const = 0;
    virtual void SetVolume(int32_t hundredthsDb) = 0;

    virtual bool IsPlaying() const = 0;  // Play was called and neither Stop nor the end came
    virtual bool IsPaused() const = 0;

    // Main thread, once a frame: advances the clock and takes the newest due picture.
    virtual PollResult Poll() = 0;
    // Converts the current picture into `width` x `height` B, G, R, A pixels,
    // rows top-down `pitch` bytes apart, scaled when the size is not the
    // movie's. False when no picture has been taken yet or the target is unusable.
    virtual bool ConvertFrame(uint32_t* pixels, int32_t width, int32_t height, ptrdiff_t pitch) = 0;
    // The current picture's place in its pass (0 first), -1 before the first.
    virtual int64_t FrameIndex() const = 0;
    // The movie clock in milliseconds since Play (passes add up).
    virtual int64_t MovieTimeMs() const = 0;
    // Milliseconds until the next queued picture is due (0 when one is due now),
    // -1 when none is queued: a frame loop can sleep that long.
    virtual int32_t MsUntilNextFrame() const = 0;

    // Test and tool seams, never for the frame loop: wait at most `timeoutMs`
    // until the picture due at the current clock has been decoded (or the
    // movie's end), or until the voice holds the sound for the next `frames`
    // frames of mixed output (or the pass's sound is all there). False on time-out.
    virtual bool WaitUntilCurrent(uint32_t timeoutMs) = 0;
    virtual bool WaitForSound(uint32_t frames, uint32_t timeoutMs) = 0;
};

}  // namespace platform
