#include "media/CVoiceBuffer.h"

#include <algorithm>
#include <cstring>

#include "media/CDSound.h"
#include "media/PlayerSteps.h"
#include "media/VolumeTable.h"
#include "resources/CFileJoin.h"
#include "core/Trace.h"

CVoiceBuffer::CVoiceBuffer() = default;

CVoiceBuffer::~CVoiceBuffer()
{
    // The base destructor is defaulted, and destroying a std::thread that is still joinable
    // terminates the program, so the feeder has to be ended here.
    Release();
}

bool CVoiceBuffer::Initialize(CDSound* device, CFileJoin* source)
{
    TRACE("CVoiceBuffer::Initialize");
    Release();
    return StartStream(device, source, [this] { StreamThread(this); });
}

bool CVoiceBuffer::Read(const char* name)
{
    TRACE("CVoiceBuffer::Read");
    if (!mpDSound || !mpDSound->mpDevice || !name) return false;
    if (mpBuffer) StopNow();
    StreamClose();

    std::unique_ptr<uint8_t[]> block;
    uint32_t size = 0;
    if (!oggmem::ReadWholeEntry(mpFileJoin, name, block, size)) return false;

    auto guard = LockDecoder();
    return OpenStream(std::move(block), size, kBufferMs);
}

// A decoding error gives up the rest of this range (silent) and lets the next
// fill go on; a decoder that keeps failing ends the voice (an error other than
// a hole in the data closes the decoder, so the following fills fail too).
bool CVoiceBuffer::OggDecode(uint8_t* destination, uint32_t bytes)
{
    bool rewound = false;  // no sample since the last rewind: a looping file without any ends
    while (bytes > 0) {
        long got = mSource.mDecoder.Read(destination, bytes);
        if (got > 0) {
            destination += got;
            bytes -= uint32_t(got);
            mnFailedFills = 0;
            rewound = false;
        } else if (got == 0 && mbLoop && !rewound) {
            if (!mSource.mDecoder.Rewind()) {
                got = -1;
            } else {
                rewound = true;
                continue;
            }
        }
        if (got == 0) {
            std::memset(destination, 0, bytes);
            mbEnd = 1;
            return false;
        }
        if (got < 0) {
            std::memset(destination, 0, bytes);
            if (++mnFailedFills >= kMaxFailedFills) mbEnd = 1;
            return false;
        }
    }
    return true;
}

void CVoiceBuffer::FillRange(uint32_t offset, uint32_t bytes, bool zeroFirst)
{
    FillRegions(offset, bytes, [this, zeroFirst](uint8_t* p1, uint32_t n1, uint8_t* p2, uint32_t n2) {
        if (zeroFirst) {
            std::memset(p1, 0, n1);
            if (p2) std::memset(p2, 0, n2);
        }
        // An error in the first region leaves the second one to the next fill's
        // luck, as the feeder would.
        if (OggDecode(p1, n1) && p2) OggDecode(p2, n2);
        else if (p2 && !zeroFirst) std::memset(p2, 0, n2);
    });
}

bool CVoiceBuffer::Play(uint32_t fadeIn, bool loop)
{
    TRACE("CVoiceBuffer::Play");
    if (!mpBuffer) return false;
    {
        auto guard = LockDecoder();
        Rewind();
        // Unlike the music, the first fill already follows this Play's loop flag.
        mbPlay = 1;
        mbLoop = loop ? 1 : 0;
        mbEnd = 0;
        mbPause = 0;
        mnPauseCount = 0;
        mnFailedFills = 0;
        FillRange(0, 2 * mnQuarter, false);
        ClearNotifications();
    }
    BeginFade(fadeIn > 0 ? 1 : 0, fadeIn);
    mpBuffer->SetVolume(fadeIn > 0 ? VolumeTable[0] : GetPureVol());
    mpBuffer->Play(!mbEnd);
    return true;
}

void CVoiceBuffer::StreamThread(CVoiceBuffer* player)
{
    player->mnStopCount = 0;
    // If the fill of quarter 3 reaches the end, the notification of quarter 2 raises the count and
    // that of quarter 3 stops the buffer.
    player->Feed([player](uint32_t r) {
        // After the end: the first notification counts, the second stops the buffer.
        if (player->mbEnd) {
            if (player->mnStopCount > 0) {
                player->mpBuffer->Stop();
                player->mnStopCount = 0;
            } else {
                player->mnStopCount += 1;
            }
        }
        player->FillRange(r * player->mnQuarter, player->mnQuarter, true);
    });
}

void CVoiceBuffer::Move(uint32_t ms)
{
    TRACE("CVoiceBuffer::Move");
    if (!mbPlay || mbPause) return;
    if (!(mpBuffer->GetStatus() & platform::SoundBuffer::kStatusPlaying)) mbPlay = 0;
    if (mnFadeMode == 1 || mnFadeMode == 2) {
        // Set even when the buffer has just stopped by itself (the music's is not).
        mpBuffer->SetVolume(GetPureVol());
        // The volume is set before the clock moves, and only a finished fade-out returns true,
        // which stops the voice at once.
        if (playersteps::AdvanceFade(mnFadeMode, mnFadeElapsed, mnFadeTime, ms)) Stop(0);
    }
}

int32_t CVoiceBuffer::GetPureVol() const
{
    TRACE("CVoiceBuffer::GetPureVol");
    return FadedAttenuation(uint32_t(mnVolume));
}

void CVoiceBuffer::SetMute(bool mute)
{
    TRACE("CVoiceBuffer::SetMute");
    mbMute = mute ? 1 : 0;
    if (mpBuffer && mbPlay) mpBuffer->SetVolume(GetPureVol());
}

void CVoiceBuffer::SetVolume(int32_t volume)
{
    TRACE("CVoiceBuffer::SetVolume");
    mnVolume = std::clamp(volume, 0, 255);
    if (mpBuffer && mbPlay) mpBuffer->SetVolume(GetPureVol());
}

void CVoiceBuffer::StopNow()
{
    TRACE("CVoiceBuffer::StopNow");
    mnStopCount = 0;
    HaltAndCloseDecoder();
    mbPause = 0;
    mnPauseCount = 0;
}

void CVoiceBuffer::Stop(uint32_t fadeOut)
{
    TRACE("CVoiceBuffer::Stop");
    if (!mpBuffer) return;
    if (fadeOut > 0) {
        BeginFade(2, fadeOut);
        return;
    }
    StopNow();
}

void CVoiceBuffer::SetPause(bool pause)
{
    TRACE("CVoiceBuffer::SetPause");
    const bool wasPlaying = PauseStream(pause, [this] { FillRange(0, 2 * mnQuarter, true); });
    // A voice whose data has ended is not started again.
    if (wasPlaying && mbPlay && !mbEnd) mpBuffer->Play(true);
}

void CVoiceBuffer::StreamClose()
{
    TRACE("CVoiceBuffer::StreamClose");
    CloseStream();
}

void CVoiceBuffer::Release()
{
    TRACE("CVoiceBuffer::Release");
    // The stop waits until the feeder is idle, so the file is not freed under a running fill; the
    // thread itself ends last.
    if (mpBuffer) StopNow();
    StreamClose();
    EndStream();
}
