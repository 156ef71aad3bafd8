/*
 * Supplies a cyclic sound buffer with decoded audio while the main thread starts, pauses and
 * closes it. StartStream resets the state and launches the feeder; OpenStream then attaches a file
 * and ties four buffer positions to mEvents, which Feed waits on. Both threads use the decoder,
 * the buffer and mbPlay, so each refill runs under mDecodeLock. To close, the buffer stops, the
 * feeder goes idle and the decoder closes before the block is freed; EndStream joins the thread
 * before dropping the buffer.
 */
#include "media/CStreamBuffer.h"


#include "media/CDSound.h"
#include "media/PlayerSteps.h"
#include "media/VolumeTable.h"
#include "core/Trace.h"

void CBGMSource::FreeBlock()
{
    mDecoder.Close();
    mpBlock.reset();
    mnSize = 0;
}

bool CStreamBuffer::StartStream(CDSound* device, CFileJoin* source, std::function<void()> feeder)
{
    TRACE("CStreamBuffer::StartStream");
    mpDSound = device;
    mpFileJoin = source;
    mbPlay = 0;
    mbEnd = 0;
    mbMute = 0;
    mbPause = 0;
    mbLoop = 1;
    mnVolume = 255;
    mnPauseCount = 0;
    mnFadeMode = 0;
    mnFadeTime = 0;
    mnFadeElapsed = 0;
    for (auto& e : mEvents) e.Reset();
    mIdle.Reset();
    mbQuit = 0;
    try {
        mThread = std::thread(std::move(feeder));
    } catch (...) {
        return false;
    }
    return true;
}

void CStreamBuffer::Feed(const std::function<void(uint32_t quarter)>& refill)
{
    platform::Event* events[4] = {&mEvents[0], &mEvents[1], &mEvents[2], &mEvents[3]};
    for (;;) {
        mIdle.Set();
        const int i = platform::Event::WaitAny(events, 4, platform::Event::kInfinite);
        if (mbQuit || i < 0) return;
        std::lock_guard<std::mutex> guard(mDecodeLock);
        if (!events[i]->IsSet()) continue;  // cleared by Play while we waited for the lock
        if (!mbPlay) {
            events[i]->Reset();
            continue;
        }
        mIdle.Reset();
        // Event i fires as quarter i ends, so quarter i + 1 is about to play and i + 2 is the one
        // to rewrite: event 3 gives 5 % 4 = 1, while quarter 0 plays.
        refill(uint32_t(i + 2) % 4);
        events[i]->Reset();
    }
}

void CStreamBuffer::ClearNotifications()
{
    for (auto& e : mEvents) e.Reset();
}

void CStreamBuffer::EndStream()
{
    TRACE("CStreamBuffer::EndStream");
    // Goes up before the events so that the woken feeder sees it. All four are set because a
    // refill in progress resets its own event when done; another one still ends the next wait.
    mbQuit = 1;
    if (mThread.joinable()) {
        for (auto& e : mEvents) e.Set();
        mThread.join();
    }
    for (auto& e : mEvents) e.Reset();
    mIdle.Reset();
    mpBuffer.reset();
}

bool CStreamBuffer::WaitStreamIdle(uint32_t timeoutMs)
{
    return platform::Event::WaitUntil(
        [this] {
            // The feeder can still be marked idle just after an event is signalled, so idle alone
            // isn't enough: no event may be pending either.
            if (!mIdle.IsSetLocked()) return false;
            for (auto& e : mEvents) {
                if (e.IsSetLocked()) return false;
            }
            return true;
        },
        timeoutMs);
}

bool CStreamBuffer::OpenStream(std::unique_ptr<uint8_t[]> block, uint32_t size, uint32_t bufferMs)
{
    TRACE("CStreamBuffer::OpenStream");
    // The decoder still reads from the old block, which the move below frees.
    mSource.mDecoder.Close();
    mSource.mpBlock = std::move(block);
    mSource.mnSize = size;
    if (!oggmem::HasOggMagic(mSource.mpBlock.get(), size)) return false;
    if (!mSource.mDecoder.Open(mSource.mpBlock.get(), size)) return false;
    const int channels = mSource.mDecoder.Channels();
    if (channels < 1 || channels > 2) return false;
    const platform::SoundFormat format{uint16_t(channels), mSource.mDecoder.Rate(), 16};
    if (!format.IsSupported()) return false;

    if (mpBuffer && !(mpBuffer->GetFormat() == format)) mpBuffer.reset();
    if (mpBuffer) return true;
    const uint32_t bytes = uint32_t(uint64_t(format.BytesPerSecond()) * bufferMs / 1000);
    mpBuffer = mpDSound->mpDevice->CreateBuffer(format, bytes);
    if (!mpBuffer) return false;
    // At 44100 Hz stereo and 2000 ms, bytes is 352800 and a quarter 88200; the notifications sit
    // on each quarter's last 4-byte block, at 88196, 176396, 264596 and 352796.
    mnQuarter = bytes / 4;
    platform::SoundNotify notify[4];
    for (int k = 0; k < 4; ++k) notify[k] = {(k + 1) * mnQuarter - format.BlockAlign(), &mEvents[k]};
    if (!mpBuffer->SetNotificationPositions(notify, 4)) {
        mpBuffer.reset();
        return false;
    }
    return true;
}

void CStreamBuffer::Rewind()
{
    TRACE("CStreamBuffer::Rewind");
    mpBuffer->Stop();
    mpBuffer->SetCurrentPosition(0);
    mSource.mDecoder.Rewind();
}

void CStreamBuffer::FillRegions(uint32_t offset, uint32_t bytes,
                                const std::function<void(uint8_t* p1, uint32_t n1, uint8_t* p2, uint32_t n2)>& fill)
{
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    if (!mpBuffer || !mpBuffer->Lock(offset, bytes, &p1, &n1, &p2, &n2)) return;
    fill(static_cast<uint8_t*>(p1), n1, static_cast<uint8_t*>(p2), n2);
    mpBuffer->Unlock();
}

void CStreamBuffer::HaltAndCloseDecoder()
{
    TRACE("CStreamBuffer::HaltAndCloseDecoder");
    {
        std::lock_guard<std::mutex> guard(mDecodeLock);
        mpBuffer->Stop();
        mbPlay = 0;
    }
    // Waits without the lock, because a feeder that has just woken needs it to see mbPlay at 0 and
    // go back to idle. After 5 seconds the close goes ahead anyway, with the lock still keeping it
    // out of a running refill.
    mIdle.Wait(5000);
    std::lock_guard<std::mutex> guard(mDecodeLock);
    mSource.CloseDecoder();
}

void CStreamBuffer::CloseStream()
{
    TRACE("CStreamBuffer::CloseStream");
    std::lock_guard<std::mutex> guard(mDecodeLock);
    mSource.CloseDecoder();
    mSource.FreeBlock();
}

bool CStreamBuffer::PauseStream(bool pause, const std::function<void()>& refillHalf)
{
    TRACE("CStreamBuffer::PauseStream");
    if (!mpBuffer || !playersteps::CountPause(mnPauseCount, mbPause, pause)) return false;
    if (pause) {
        mnSaveStatus = mpBuffer->GetStatus();
        mpBuffer->Stop();
        return false;
    }
    const bool wasPlaying = (mnSaveStatus & platform::SoundBuffer::kStatusPlaying) != 0;
    // A lost buffer has no contents left, so play resumes at position 0 with newly decoded sound;
    // what was decoded ahead but not yet heard is skipped.
    if (mpBuffer->GetStatus() & platform::SoundBuffer::kStatusBufferLost) {
        mpBuffer->Restore();
        if (!wasPlaying) return false;
        std::lock_guard<std::mutex> guard(mDecodeLock);
        mpBuffer->SetCurrentPosition(0);
        refillHalf();
    }
    return wasPlaying;
}

void CStreamBuffer::BeginFade(int32_t mode, uint32_t ms)
{
    mnFadeMode = mode;
    mnFadeTime = ms;
    mnFadeElapsed = 0;
}

// Elapsed × volume passes 32 bits once a fade has run 4.7 hours.
int32_t CStreamBuffer::FadedAttenuation(uint32_t v) const
{
    int64_t faded = v;
    // With v = 200 and 250 of 1000 ms elapsed, a fade in gives 50 and a fade out 150. A zero
    // mnFadeTime leaves v as it is and avoids a division by zero.
    if (mnFadeTime > 0 && mnFadeMode == 1) faded = int64_t(mnFadeElapsed) * v / mnFadeTime;
    else if (mnFadeTime > 0 && mnFadeMode == 2) faded = v - int64_t(mnFadeElapsed) * v / mnFadeTime;
    return VolumeToAttenuation(mbMute ? 0 : faded);
}
