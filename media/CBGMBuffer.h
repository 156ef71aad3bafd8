#pragma once
// The background music player: one Ogg Vorbis track at a time, held whole in
// memory and streamed through an eight-second buffer whose four quarters a
// feeder thread refills as they are played.
//
// Threads: every public call is made on the main thread. The feeder thread waits
// on the four notification events, decodes one quarter per notification and
// never touches anything else. Every fill and every close of the decoder holds
// mFillLock, so the decoder and the track's memory are never released during a
// fill; the idle event (set while the feeder waits) is the hand-over that Stop
// and the tests wait on.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "media/OggMemory.h"
#include "platform/Event.h"
#include "platform/SoundBuffer.h"

class CDSound;
class CFileJoin;

// The track in memory and its decoder (the data source of the callbacks).
struct CBGMSource {
    OggVorbis_File mVorbis{};
    bool mbOpen = false;  // mVorbis holds an open decoder
    OggMemoryStream mStream;
    std::unique_ptr<uint8_t[]> mpBlock;
    uint32_t mnSize = 0;

    void CloseDecoder();
    void FreeBlock();
};

class CBGMBuffer {
public:
    static constexpr int kNameSize = 256;
    static constexpr uint32_t kBufferMs = 8000;

    CBGMBuffer();
    virtual ~CBGMBuffer();

    bool Initialize(CDSound* device, CFileJoin* source);
    bool Cache(const char* name);
    bool Read(const char* name);
    bool Play(uint32_t fadeIn, bool loop);
    void Stop(uint32_t fadeOut);
    void Move(uint32_t ms);
    void SetPause(bool pause);
    void SetMute(bool mute);
    void SetVolume(int32_t volume);
    bool CheckPlaying(const char* name);
    static bool CmpFName(const char* a, const char* b);
    void Release();

    int32_t GetPureVolume() const;
    void UpdateVolume();
    void StreamClose();

    // Waits until the feeder has serviced every signalled notification and waits
    // again. Tests drive the mixer by hand and call this after each step.
    bool WaitStreamIdle(uint32_t timeoutMs);

    CDSound* mpDSound = nullptr;
    CFileJoin* mpFileJoin = nullptr;
    char mszName[kNameSize] = {};
    std::unique_ptr<platform::SoundBuffer> mpBuffer;
    CBGMSource mSource;
    std::atomic<uint8_t> mbQuit{0};
    uint32_t mnQuarter = 0;
    std::thread mThread;
    platform::Event mEvents[4];
    platform::Event mIdle;
    uint8_t mbMute = 0;
    int32_t mnVolume = 0;
    std::atomic<uint8_t> mbPlay{0};  // a track plays (read by the scenario, stored in saves)
    std::atomic<uint8_t> mbLoop{0};
    std::atomic<uint8_t> mbEnd{0};
    uint8_t mbPause = 0;
    uint32_t mnSaveStatus = 0;
    int32_t mnPauseCount = 0;
    int32_t mnFadeMode = 0;  // 0 none, 1 in, 2 out
    uint32_t mnFadeTime = 0;
    uint32_t mnFadeElapsed = 0;
    uint8_t mbFadeSkip = 0;  // the running fade completes on the next Move
    std::unique_ptr<uint8_t[]> mpCache;
    int32_t mnCacheSize = 0;
    char mszCacheName[kNameSize] = {};
    uint8_t mbSmallVolume = 0;  // duck request: a voice speaks
    int32_t mnSmallLevel = 0;   // 0-100
    int32_t mnSmallVolume = 0;  // the ducked volume

private:
    static void StreamThread(CBGMBuffer* player);
    // Decodes into one region; false at the end of a one-shot or on an error.
    bool OggDecode(uint8_t* destination, uint32_t bytes);
    // Fills [offset, offset + bytes) of the buffer. Caller holds mFillLock.
    void FillRange(uint32_t offset, uint32_t bytes);

    std::mutex mFillLock;
};

// "BGMSmallVolume" of the settings: the music ducks while a voice plays.
extern bool gbBGMSmallVolume;
