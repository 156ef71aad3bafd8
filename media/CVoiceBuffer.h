#pragma once
// The voice player: one Ogg Vorbis file at a time, held whole in memory and
// streamed through a four-second buffer whose one-second quarters a feeder
// thread refills (CStreamBuffer). Voices play once; the buffer stops at the end
// of the quarter after the one that holds the end of the data. A decoding error
// silences the rest of its fill and lets the next fill go on.
//
// Threads: public calls on the main thread; the feeder thread decodes. Every
// fill holds the decode lock, and so do the closing of the decoder
// and the freeing of the file, so neither happens during a fill.
#include <atomic>
#include <cstdint>

#include "media/CStreamBuffer.h"

class CDSound;
class CFileJoin;

class CVoiceBuffer : public CStreamBuffer {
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

    // The streaming state (mpBuffer, mbPlay read by the scenario and the message
    // window, mnFadeMode, ...) is CStreamBuffer's.
    std::atomic<int32_t> mnStopCount{0};
    int32_t mnFailedFills = 0;  // guarded by the decode lock

private:
    static void StreamThread(CVoiceBuffer* player);
    bool OggDecode(uint8_t* destination, uint32_t bytes);  // caller holds the decode lock
    void FillRange(uint32_t offset, uint32_t bytes, bool zeroFirst);
    void StopNow();
};
