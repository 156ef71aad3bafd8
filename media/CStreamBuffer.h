#pragma once
// What the music and the voice player share: one Ogg Vorbis file held whole in
// memory and streamed through a buffer of four quarters that a feeder thread
// refills as they are played, plus the volume, fade and pause state around it.
//
// The players keep their own rules on top: how a decoder error and the end of
// the data count, what happens at the quarter that follows the end, Play's order
// of the first fill and the loop flag, ducking (music only).
//
// Threads: public calls on the main thread; the feeder thread decodes. Every
// fill holds the decode lock, and so do the closing of the decoder and the
// freeing of the file, so neither happens during a fill. The idle event (set
// while the feeder waits) is the hand-over that Stop and the tests wait on. The
// thread, its events and the lock are this base's own; the players reach them
// through the calls below.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "media/OggMemory.h"
#include "platform/Event.h"
#include "platform/SoundBuffer.h"

class CDSound;
class CFileJoin;

// The file in memory and its decoder over it.
struct CBGMSource {
    OggDecoder mDecoder;
    std::unique_ptr<uint8_t[]> mpBlock;
    uint32_t mnSize = 0;

    bool IsOpen() const { return mDecoder.IsOpen(); }
    void CloseDecoder() { mDecoder.Close(); }
    void FreeBlock();
};

class CStreamBuffer {
public:
    CStreamBuffer() = default;
    CStreamBuffer(const CStreamBuffer&) = delete;
    CStreamBuffer& operator=(const CStreamBuffer&) = delete;

    // Waits until the feeder has serviced every signalled notification and waits
    // again. Tests drive the mixer by hand and call this after each step.
    bool WaitStreamIdle(uint32_t timeoutMs);

    CDSound* mpDSound = nullptr;
    CFileJoin* mpFileJoin = nullptr;
    std::unique_ptr<platform::SoundBuffer> mpBuffer;
    CBGMSource mSource;
    uint32_t mnQuarter = 0;
    uint8_t mbMute = 0;
    int32_t mnVolume = 0;
    std::atomic<uint8_t> mbPlay{0};  // read by the scenario (and, for music, stored in saves)
    std::atomic<uint8_t> mbLoop{0};
    std::atomic<uint8_t> mbEnd{0};
    uint8_t mbPause = 0;
    uint32_t mnSaveStatus = 0;
    int32_t mnPauseCount = 0;
    int32_t mnFadeMode = 0;  // 0 none, 1 in, 2 out
    uint32_t mnFadeTime = 0;
    uint32_t mnFadeElapsed = 0;

protected:
    ~CStreamBuffer() = default;

    // A fresh player's state (loop on, full volume, no fade) and its feeder
    // thread started on `feeder`. False when the thread cannot start.
    bool StartStream(CDSound* device, CFileJoin* source, std::function<void()> feeder);
    // The feeder thread's loop: each notification of quarter i hands quarter
    // (i + 2) % 4 to `refill`, under the decode lock and only while playing.
    void Feed(const std::function<void(uint32_t quarter)>& refill);
    // The decode lock, held for the scope of the answer.
    std::unique_lock<std::mutex> LockDecoder() { return std::unique_lock<std::mutex>(mDecodeLock); }
    // Forgets the quarter notifications not yet serviced (a new start must not
    // be refilled for the last one). Caller holds the decode lock.
    void ClearNotifications();
    // Ends the feeder thread and drops the buffer.
    void EndStream();

    // Takes over a whole file, opens its decoder and makes sure a buffer of
    // `bufferMs` of its format exists with a notification at the end of each
    // quarter. Caller holds the decode lock. On failure the block stays attached
    // until the next CloseStream.
    bool OpenStream(std::unique_ptr<uint8_t[]> block, uint32_t size, uint32_t bufferMs);
    // Stops the buffer at its start and rewinds the data and the decoder.
    // Caller holds the decode lock.
    void Rewind();
    // Locks [offset, offset + bytes) of the buffer and hands both regions to
    // `fill` (the second one null when the range does not wrap). Caller holds
    // the decode lock.
    void FillRegions(uint32_t offset, uint32_t bytes,
                     const std::function<void(uint8_t* p1, uint32_t n1, uint8_t* p2, uint32_t n2)>& fill);
    // Stops the buffer, waits for the feeder to go idle, closes the decoder.
    void HaltAndCloseDecoder();
    // Closes the decoder and frees the file.
    void CloseStream();
    // The counted pause: pausing saves the status and stops the buffer; resuming
    // restores a lost buffer and, when it was playing, refills its first half
    // with `refillHalf` (under the decode lock) from where the decoder is. True when
    // a resume finds the buffer was playing (the caller decides whether to start it).
    bool PauseStream(bool pause, const std::function<void()>& refillHalf);
    // Starts fade `mode` (0 none, 1 in, 2 out) of `ms` from its beginning.
    void BeginFade(int32_t mode, uint32_t ms);
    // The attenuation of volume `v` (0-255) through the running fade and the mute.
    int32_t FadedAttenuation(uint32_t v) const;

private:
    std::atomic<uint8_t> mbQuit{0};
    std::thread mThread;
    platform::Event mEvents[4];
    platform::Event mIdle;
    std::mutex mDecodeLock;
};
