#pragma once
// The sound-effect player: every effect file is decoded whole, once, into a
// sample buffer; each playing instance is a channel that owns a duplicate of its
// sample's buffer. Callers hold channels by handle (channel index + 1; 0 is
// failure). Samples are shared by name and counted; unused ones are collected
// about every ten seconds. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/SoundBuffer.h"

class CDSound;
class CFileJoin;
class OggDecoder;

class CSEBuffer {
public:
    static constexpr int kSlots = 256;
    static constexpr int kNameSize = 32;  // names of up to 31 bytes
    static constexpr uint32_t kCollectMs = 10000;
    static constexpr uint32_t kMaxSampleBytes = 64u << 20;

    struct Sample {
        char szName[kNameSize] = {};
        int32_t nRef = 0;
        std::unique_ptr<platform::SoundBuffer> pBuffer;
    };
    struct Channel {
        std::unique_ptr<platform::SoundBuffer> pBuffer;
        int32_t nSample = 0;
        uint8_t bAutoFree = 0;
        int32_t nVolume = 0;
        uint8_t bPlay = 0;
        uint8_t bLoop = 0;
        int32_t nFadeMode = 0;
        uint32_t nFadeTime = 0;
        uint32_t nFadeElapsed = 0;
        uint32_t nSaveStatus = 0;
        uint8_t bFadeSkip = 0;  // the fade completes on the next Move
    };

    CSEBuffer();
    virtual ~CSEBuffer();

    bool Initialize(CDSound* device, CFileJoin* source);
    int32_t Read(const char* name);
    bool Play(int32_t handle, uint32_t fadeIn, bool loop);
    int32_t PlayAutoFree(const char* name, uint32_t fadeIn);
    void Stop(int32_t handle, uint32_t fadeOut);
    void Free(int32_t handle);
    bool IsPlay(int32_t handle) const;
    int32_t GetFadeMode(int32_t handle) const;
    void Move(uint32_t ms);
    void SetPause(bool pause);
    void SetMute(bool mute);
    void SetVolume(int32_t volume);
    void UpdateVolume();
    void Release();

    // The whole decoded effect in a new sample buffer, or null.
    std::unique_ptr<platform::SoundBuffer> OggDecode(const uint8_t* data, uint32_t size);
    // Decodes again into a restored buffer; false on a decoding error (the rest is silent).
    bool OggDecodeForLost(const uint8_t* data, uint32_t size, platform::SoundBuffer* buffer);

    // The channel of a handle when it is in use, else null.
    Channel* GetChannel(int32_t handle);
    const Channel* GetChannel(int32_t handle) const;

    CDSound* mpDSound = nullptr;
    CFileJoin* mpFileJoin = nullptr;
    Sample mSample[kSlots];
    Channel mChannel[kSlots];
    uint8_t mbMute = 0;
    int32_t mnVolume = 255;
    uint32_t mnCollectTime = 0;
    uint8_t mbPause = 0;
    int32_t mnPauseCount = 0;

private:
    void ApplyVolume(Channel& channel);
    // Decodes the stream into the buffer; false on an error.
    static bool DecodeInto(OggDecoder& decoder, platform::SoundBuffer* buffer);
};
