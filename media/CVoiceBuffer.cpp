#include "media/CVoiceBuffer.h"

#include <algorithm>
#include <cstring>

#include "media/CDSound.h"
#include "media/VolumeTable.h"
#include "resources/CFileJoin.h"
#include "shell/Trace.h"

CVoiceBuffer::CVoiceBuffer() = default;

CVoiceBuffer::~CVoiceBuffer()
{
    Release();
}

bool CVoiceBuffer::Initialize(CDSound* device, CFileJoin* source)
{
    TRACE("CVoiceBuffer::Initialize");
    Release();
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
        mThread = std::thread(&CVoiceBuffer::StreamThread, this);
    } catch (...) {
        return false;
    }
    return true;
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

    std::lock_guard<std::mutex> guard(mDecodeLock);
    mSource.mpBlock = std::move(block);
    mSource.mnSize = size;
    mSource.mStream.start = mSource.mStream.current = mSource.mpBlock.get();
    mSource.mStream.end = mSource.mpBlock.get() + size;
    if (!oggmem::HasOggMagic(mSource.mpBlock.get(), size)) return false;
    if (ov_open_callbacks(&mSource.mStream, &mSource.mVorbis, nullptr, 0, oggmem::Callbacks()) != 0) return false;
    mSource.mbOpen = true;
    const vorbis_info* info = ov_info(&mSource.mVorbis, -1);
    if (!info || info->channels < 1 || info->channels > 2) return false;
    const platform::SoundFormat format{uint16_t(info->channels), uint32_t(info->rate), 16};
    if (!format.IsSupported()) return false;

    if (mpBuffer && !(mpBuffer->GetFormat() == format)) mpBuffer.reset();
    if (!mpBuffer) {
        const uint32_t bytes = format.BytesPerSecond() * (kBufferMs / 1000);
        mpBuffer = mpDSound->mpDevice->CreateBuffer(format, bytes);
        if (!mpBuffer) return false;
        mnQuarter = bytes / 4;
        platform::SoundNotify notify[4];
        for (int k = 0; k < 4; ++k) notify[k] = {(k + 1) * mnQuarter - format.BlockAlign(), &mEvents[k]};
        if (!mpBuffer->SetNotificationPositions(notify, 4)) {
            mpBuffer.reset();
            return false;
        }
    }
    return true;
}

// A decoding error gives up the rest of this range (silent) and lets the next
// fill go on; a decoder that keeps failing ends the voice.
bool CVoiceBuffer::OggDecode(uint8_t* destination, uint32_t bytes)
{
    while (bytes > 0) {
        long got = OV_EINVAL;
        if (mSource.mbOpen) got = ov_read(&mSource.mVorbis, reinterpret_cast<char*>(destination), int(bytes), 0, 2, 1, nullptr);
        if (got > 0) {
            destination += got;
            bytes -= uint32_t(got);
            mnFailedFills = 0;
        } else if (got == 0 && mbLoop) {
            if (ov_raw_seek(&mSource.mVorbis, 0) != 0) got = OV_EINVAL;
            else continue;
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
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    if (!mpBuffer || !mpBuffer->Lock(offset, bytes, &p1, &n1, &p2, &n2)) return;
    if (zeroFirst) {
        std::memset(p1, 0, n1);
        if (p2) std::memset(p2, 0, n2);
    }
    // An error in the first region leaves the second one to the next fill's luck,
    // as the feeder would.
    if (OggDecode(static_cast<uint8_t*>(p1), n1) && p2) OggDecode(static_cast<uint8_t*>(p2), n2);
    else if (p2 && !zeroFirst) std::memset(p2, 0, n2);
    mpBuffer->Unlock();
}

bool CVoiceBuffer::Play(uint32_t fadeIn, bool loop)
{
    TRACE("CVoiceBuffer::Play");
    if (!mpBuffer) return false;
    {
        std::lock_guard<std::mutex> guard(mDecodeLock);
        mpBuffer->Stop();
        mpBuffer->SetCurrentPosition(0);
        mSource.mStream.current = mSource.mStream.start;
        mbPlay = 1;
        mbLoop = loop ? 1 : 0;
        mbEnd = 0;
        mbPause = 0;
        mnPauseCount = 0;
        mnFailedFills = 0;
        if (mSource.mbOpen) ov_raw_seek(&mSource.mVorbis, 0);
        FillRange(0, 2 * mnQuarter, false);
        for (auto& e : mEvents) e.Reset();
    }
    mnFadeElapsed = 0;
    if (fadeIn > 0) {
        mnFadeMode = 1;
        mnFadeTime = fadeIn;
        mpBuffer->SetVolume(VolumeTable[0]);
    } else {
        mnFadeMode = 0;
        mnFadeTime = 0;
        mpBuffer->SetVolume(GetPureVol());
    }
    mpBuffer->Play(!mbEnd);
    return true;
}

void CVoiceBuffer::StreamThread(CVoiceBuffer* player)
{
    platform::Event* events[4] = {&player->mEvents[0], &player->mEvents[1], &player->mEvents[2], &player->mEvents[3]};
    player->mnStopCount = 0;
    for (;;) {
        player->mIdle.Set();
        const int i = platform::Event::WaitAny(events, 4, platform::Event::kInfinite);
        if (player->mbQuit || i < 0) return;
        std::lock_guard<std::mutex> guard(player->mDecodeLock);
        if (!events[i]->IsSet()) continue;  // cleared by Play while we waited for the lock
        if (!player->mbPlay) {
            events[i]->Reset();
            continue;
        }
        player->mIdle.Reset();
        const uint32_t r = uint32_t(i + 2) % 4;
        if (player->mbEnd) {
            if (player->mnStopCount > 0) {
                player->mpBuffer->Stop();
                player->mnStopCount = 0;
            } else {
                player->mnStopCount += 1;
            }
        }
        player->FillRange(r * player->mnQuarter, player->mnQuarter, true);
        events[i]->Reset();
    }
}

bool CVoiceBuffer::WaitStreamIdle(uint32_t timeoutMs)
{
    return platform::Event::WaitUntil(
        [this] {
            if (!mIdle.IsSetLocked()) return false;
            for (auto& e : mEvents) {
                if (e.IsSetLocked()) return false;
            }
            return true;
        },
        timeoutMs);
}

void CVoiceBuffer::Move(uint32_t ms)
{
    TRACE("CVoiceBuffer::Move");
    if (!mbPlay || mbPause) return;
    if (!(mpBuffer->GetStatus() & platform::SoundBuffer::kStatusPlaying)) mbPlay = 0;
    if (mnFadeMode == 1) {
        mpBuffer->SetVolume(GetPureVol());
        if (mnFadeElapsed >= mnFadeTime) mnFadeMode = 0;
        else mnFadeElapsed = std::min(mnFadeElapsed + ms, mnFadeTime);
    } else if (mnFadeMode == 2) {
        mpBuffer->SetVolume(GetPureVol());
        if (mnFadeElapsed >= mnFadeTime) {
            Stop(0);
            mnFadeMode = 0;
        } else {
            mnFadeElapsed = std::min(mnFadeElapsed + ms, mnFadeTime);
        }
    }
}

int32_t CVoiceBuffer::GetPureVol() const
{
    TRACE("CVoiceBuffer::GetPureVol");
    uint32_t v = uint32_t(mnVolume);
    if (mnFadeTime > 0 && mnFadeMode == 1) v = mnFadeElapsed * v / mnFadeTime;
    else if (mnFadeTime > 0 && mnFadeMode == 2) v = v - mnFadeElapsed * v / mnFadeTime;
    return VolumeToAttenuation(mbMute ? 0 : int64_t(v));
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
    {
        std::lock_guard<std::mutex> guard(mDecodeLock);
        mpBuffer->Stop();
        mbPlay = 0;
    }
    mIdle.Wait(5000);
    {
        std::lock_guard<std::mutex> guard(mDecodeLock);
        mSource.CloseDecoder();
    }
    mbPause = 0;
    mnPauseCount = 0;
}

void CVoiceBuffer::Stop(uint32_t fadeOut)
{
    TRACE("CVoiceBuffer::Stop");
    if (!mpBuffer) return;
    if (fadeOut > 0) {
        mnFadeMode = 2;
        mnFadeTime = fadeOut;
        mnFadeElapsed = 0;
        return;
    }
    StopNow();
}

void CVoiceBuffer::SetPause(bool pause)
{
    TRACE("CVoiceBuffer::SetPause");
    if (!mpBuffer) return;
    if (pause) {
        if (++mnPauseCount > 1) return;
    } else {
        if (--mnPauseCount > 0) return;
    }
    if ((mbPause != 0) == pause) return;
    mbPause = pause ? 1 : 0;
    if (pause) {
        mnSaveStatus = mpBuffer->GetStatus();
        mpBuffer->Stop();
        return;
    }
    if (mpBuffer->GetStatus() & platform::SoundBuffer::kStatusBufferLost) {
        mpBuffer->Restore();
        if (!(mnSaveStatus & platform::SoundBuffer::kStatusPlaying)) return;
        std::lock_guard<std::mutex> guard(mDecodeLock);
        mpBuffer->SetCurrentPosition(0);
        FillRange(0, 2 * mnQuarter, true);
    }
    if ((mnSaveStatus & platform::SoundBuffer::kStatusPlaying) && mbPlay && !mbEnd) mpBuffer->Play(true);
}

void CVoiceBuffer::StreamClose()
{
    TRACE("CVoiceBuffer::StreamClose");
    std::lock_guard<std::mutex> guard(mDecodeLock);
    mSource.CloseDecoder();
    mSource.FreeBlock();
}

void CVoiceBuffer::Release()
{
    TRACE("CVoiceBuffer::Release");
    if (mpBuffer) StopNow();
    StreamClose();
    mbQuit = 1;
    if (mThread.joinable()) {
        for (auto& e : mEvents) e.Set();
        mThread.join();
    }
    for (auto& e : mEvents) e.Reset();
    mIdle.Reset();
    mpBuffer.reset();
}
