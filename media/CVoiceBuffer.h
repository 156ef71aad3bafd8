#pragma once
// The voice player: one Ogg Vorbis file at a time, held whole in memory and
// streamed through a four-second buffer whose one-second quarters a feeder
// thread refills. Voices play once; the buffer stops at the end of the quarter
// that holds the end of the data.
//
// Threads: public calls on the main thread; the feeder thread decodes. Every
// fill holds the decoder lock (mDecodeLock), and so do the closing of the decoder
// and the freeing of the file, so neither happens during a fill.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "media/CBGMBuffer.h"
#include "platform/Event.h"
#include "platform/SoundBuffer.h"

class CDSound;
class CFileJoin;

class CVoiceBuffer {
public:
    static constexpr uint32_t kBufferMs = 4000;
    // Fills in a row that fail before the voice counts as ended.
    static constexpr int kMaxFailedFills = 2;

    CVoiceBuffer();
    virtual ~CVoiceBuffer();

    bool Initialize(CDSound* device, CFileJoin* source);
    bool Read(const char* name);
    bool Play(uint32_t fadeIn, bool loop);
    void Stop(uint32_t fadeOut);
    void Move(uint32_t ms);
    void SetPause(bool pause);
    void SetMute(bool mute);
    void SetVolume(int32_t volume);
    void Release();

    int32_t GetPureVol() const;
    void StreamClose();

    // As CBGMBuffer::WaitStreamIdle.
    bool WaitStreamIdle(uint32_t timeoutMs);

    CDSound* mpDSound = nullptr;
    CFileJoin* mpFileJoin = nullptr;
    std::unique_ptr<platform::SoundBuffer> mpBuffer;
    CBGMSource mSource;
    std::atomic<uint8_t> mbQuit{0};
    uint32_t mnQuarter = 0;
    std::thread mThread;
    platform::Event mEvents[4];
    platform::Event mIdle;
    uint8_t mbMute = 0;
    int32_t mnVolume = 0;
    std::atomic<uint8_t> mbPlay{0};  // a voice plays (the scenario and the message window read it)
    std::atomic<uint8_t> mbLoop{0};
    std::atomic<uint8_t> mbEnd{0};
    uint8_t mbPause = 0;
    uint32_t mnSaveStatus = 0;
    int32_t mnPauseCount = 0;
    int32_t mnFadeMode = 0;
    uint32_t mnFadeTime = 0;
    uint32_t mnFadeElapsed = 0;
    std::atomic<int32_t> mnStopCount{0};
    int32_t mnFailedFills = 0;  // guarded by mDecodeLock

private:
    static void StreamThread(CVoiceBuffer* player);
    bool OggDecode(uint8_t* destination, uint32_t bytes);  // caller holds mDecodeLock
    void FillRange(uint32_t offset, uint32_t bytes, bool zeroFirst);
    void StopNow();

    std::mutex mDecodeLock;
};
