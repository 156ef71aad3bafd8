#pragma once
// A secondary sound buffer of the mixer: 16-bit PCM, 1 or 2 channels, any rate
// from 1 Hz to 192 kHz, resampled to the device rate while it plays.
//
// Contract (every call may be made from any thread; the mixer's lock makes the
// state changes atomic with respect to the audio thread):
// - Lock hands out at most two regions of the buffer's bytes (the second one when
//   the range wraps past the end). Writing a region that is playing at the same
//   time is allowed but audible; the players only write quarters that are not.
// - Play starts or continues from the current position; calling it on a playing
//   buffer only changes its loop flag. A buffer without loop stops after its last
//   frame has been mixed and its position returns to 0.
// - Stop keeps the position.
// - Volume is an attenuation in hundredths of a decibel, -10000 to 0; the gain is
//   10^(volume / 2000) and -10000 is exact silence.
// - Notification positions are byte offsets; each one signals its event every time
//   the frame at that offset has been mixed. They can be set only while stopped.
// - A lost buffer (the device lost its memory) refuses Lock and Play until Restore;
//   its bytes are gone (silence) and must be written again.
#include <cstdint>
#include <memory>

namespace platform {

class Event;
class MixerCore;
struct SoundData;

struct SoundFormat {
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;

    uint32_t BlockAlign() const { return uint32_t(channels) * bits / 8; }
    uint32_t BytesPerSecond() const { return BlockAlign() * rate; }
    bool IsSupported() const { return bits == 16 && (channels == 1 || channels == 2) && rate >= 1 && rate <= 192000; }
    bool operator==(const SoundFormat&) const = default;
};

struct SoundNotify {
    uint32_t offset;  // bytes from the start of the buffer
    Event* event;
};

class SoundBuffer {
public:
    static constexpr uint32_t kStatusPlaying = 0x1;
    static constexpr uint32_t kStatusBufferLost = 0x2;
    static constexpr uint32_t kStatusLooping = 0x4;
    static constexpr int kMaxNotify = 16;

    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    const SoundFormat& GetFormat() const { return mFormat; }
    uint32_t GetSize() const { return mBytes; }

    // `entire` locks the whole buffer whatever offset and bytes say.
    bool Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2, uint32_t* bytes2,
              bool entire = false);
    void Unlock() {}
    // Copies `bytes` into the buffer at `offset` under the mixer's lock, wrapping
    // past the end (null `data` writes silence), so a stream can be written right
    // beside the part that is playing without a data race. False when lost, or
    // for an offset or size outside the buffer or not a whole number of frames.
    bool Write(uint32_t offset, const void* data, uint32_t bytes);

    bool Play(bool loop);
    void Stop();
    uint32_t GetStatus() const;
    uint32_t GetCurrentPosition() const;  // play position in bytes
    bool SetCurrentPosition(uint32_t offset);
    void SetVolume(int32_t hundredthsDb);
    int32_t GetVolume() const;
    bool SetNotificationPositions(const SoundNotify* list, int count);
    bool Restore();

    // Frames of this buffer's data mixed since it was made (a clock for streams).
    uint64_t GetFramesPlayed() const;

private:
    friend class MixerCore;
    friend class SoundDevice;
    SoundBuffer(std::shared_ptr<MixerCore> core, std::shared_ptr<SoundData> data, const SoundFormat& format);

    std::shared_ptr<MixerCore> mCore;
    std::shared_ptr<SoundData> mData;
    SoundFormat mFormat;
    uint32_t mBytes = 0;
    uint32_t mFrames = 0;
    uint64_t mStep = 0;  // source frames per device frame, 32.32 fixed point

    // Guarded by the mixer's lock.
    uint64_t mPos = 0;  // source frame, 32.32 fixed point
    bool mPlaying = false;
    bool mLooping = false;
    bool mLost = false;
    int32_t mVolume = 0;
    float mGain = 1.0f;
    uint64_t mFramesPlayed = 0;
    int mNotifyCount = 0;
    uint32_t mNotifyFrame[kMaxNotify] = {};  // ascending
    Event* mNotifyEvent[kMaxNotify] = {};
    SoundBuffer* mPrev = nullptr;
    SoundBuffer* mNext = nullptr;
};

}  // namespace platform
