#pragma once
// The background music player: one Ogg Vorbis track at a time, held whole in
// memory and streamed through an eight-second buffer whose four quarters a
// feeder thread refills as they are played (CStreamBuffer). A one-shot track
// stops at the end of quarter 3 after its end; the music ducks while a voice
// speaks when the setting asks for it.
//
// Threads: every public call is made on the main thread. The feeder thread
// decodes one quarter per notification and never touches anything else.
#include <cstdint>
#include <memory>

#include "media/CStreamBuffer.h"

class CDSound;
class CFileJoin;

class CBGMBuffer : public CStreamBuffer {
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

    // The streaming state (mpBuffer, mbPlay, mbLoop, mnFadeMode, ...) is CStreamBuffer's.
    char mszName[kNameSize] = {};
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
    // Fills [offset, offset + bytes) of the buffer. Caller holds the decode lock.
    void FillRange(uint32_t offset, uint32_t bytes);
};

// "BGMSmallVolume" of the settings: the music ducks while a voice plays.
extern bool gbBGMSmallVolume;
