#include "media/CBGMBuffer.h"

#include <algorithm>
#include <cstring>

#include "media/CDSound.h"
#include "media/VolumeTable.h"
#include "resources/CFileJoin.h"
#include "resources/SjisText.h"
#include "shell/Trace.h"

// The main window defines the setting; this definition serves programs without
// the shell (tools, tests) and gives way to it.
[[gnu::weak]] bool gbBGMSmallVolume = false;

namespace {

// Bytes of `name` that fit `max` without splitting a double-byte character.
size_t FittingLength(const char* name, size_t max)
{
    const std::string_view s(name, strnlen(name, max + 1));
    size_t len = 0;
    while (len < s.size()) {
        const size_t next = len + sjis::CharLength(s, len);
        if (next > max) break;
        len = next;
    }
    return len;
}

// Copies a name into a field of kNameSize bytes, cut at its last '.'.
void StoreNameWithoutExtension(char* field, const char* name)
{
    std::memset(field, 0, CBGMBuffer::kNameSize);
    if (!name) return;
    std::memcpy(field, name, FittingLength(name, CBGMBuffer::kNameSize - 1));
    if (char* dot = std::strrchr(field, '.')) *dot = '\0';
}

}  // namespace

void CBGMSource::CloseDecoder()
{
    if (mbOpen) ov_clear(&mVorbis);
    mbOpen = false;
}

void CBGMSource::FreeBlock()
{
    mpBlock.reset();
    mnSize = 0;
    mStream = OggMemoryStream{};
}

CBGMBuffer::CBGMBuffer() = default;

CBGMBuffer::~CBGMBuffer()
{
    Release();
}

bool CBGMBuffer::CmpFName(const char* a, const char* b)
{
    TRACE("CBGMBuffer::CmpFName");
    char wa[kNameSize];
    char wb[kNameSize];
    StoreNameWithoutExtension(wa, a);
    StoreNameWithoutExtension(wb, b);
    return sjis::CompareNameNoCase(wa, wb) == 0;
}

bool CBGMBuffer::Initialize(CDSound* device, CFileJoin* source)
{
    TRACE("CBGMBuffer::Initialize");
    Release();
    mpDSound = device;
    mpFileJoin = source;
    mbPlay = 0;
    mbEnd = 0;
    mbMute = 0;
    mbPause = 0;
    mbLoop = 1;
    mnVolume = 255;
    mnSmallVolume = 255;
    mnPauseCount = 0;
    mnFadeMode = 0;
    mnFadeTime = 0;
    mnFadeElapsed = 0;
    for (auto& e : mEvents) e.Reset();
    mIdle.Reset();
    mbQuit = 0;
    try {
        mThread = std::thread(&CBGMBuffer::StreamThread, this);
    } catch (...) {
        return false;
    }
    mSource.CloseDecoder();
    mSource.FreeBlock();
    return true;
}

bool CBGMBuffer::Cache(const char* name)
{
    TRACE("CBGMBuffer::Cache");
    mpCache.reset();
    mnCacheSize = 0;
    mszCacheName[0] = '\0';
    uint32_t size = 0;
    if (!oggmem::ReadWholeEntry(mpFileJoin, name, mpCache, size)) return false;
    mnCacheSize = int32_t(size);
    std::memset(mszCacheName, 0, sizeof mszCacheName);
    std::memcpy(mszCacheName, name, FittingLength(name, kNameSize - 1));
    return true;
}

bool CBGMBuffer::Read(const char* name)
{
    TRACE("CBGMBuffer::Read");
    if (!mpDSound || !mpDSound->mpDevice || !name) return false;
    // The mixer stops a buffer at once, so no settling time is needed after Stop.
    Stop(0);
    StreamClose();

    std::unique_ptr<uint8_t[]> block;
    uint32_t size = 0;
    if (mpCache && CmpFName(name, mszCacheName)) {
        block = std::move(mpCache);
        size = uint32_t(mnCacheSize);
        mnCacheSize = 0;
        mszCacheName[0] = '\0';
    } else if (!oggmem::ReadWholeEntry(mpFileJoin, name, block, size)) {
        return false;
    }

    std::lock_guard<std::mutex> guard(mFillLock);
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
        const uint32_t bytes = uint32_t(uint64_t(format.BytesPerSecond()) * kBufferMs / 1000);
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
    CDSound::SoundBufferFillZero(mpBuffer.get());
    StoreNameWithoutExtension(mszName, name);
    mpCache.reset();
    mnCacheSize = 0;
    mszCacheName[0] = '\0';
    return true;
}

bool CBGMBuffer::OggDecode(uint8_t* destination, uint32_t bytes)
{
    while (bytes > 0) {
        long got = OV_EINVAL;
        if (mSource.mbOpen) got = ov_read(&mSource.mVorbis, reinterpret_cast<char*>(destination), int(bytes), 0, 2, 1, nullptr);
        if (got > 0) {
            destination += got;
            bytes -= uint32_t(got);
        } else if (got == 0 && mbLoop) {
            if (ov_raw_seek(&mSource.mVorbis, 0) != 0) {
                std::memset(destination, 0, bytes);
                mbEnd = 1;
                return false;
            }
        } else {
            std::memset(destination, 0, bytes);
            if (got < 0) mSource.CloseDecoder();
            mbEnd = 1;
            return false;
        }
    }
    return true;
}

void CBGMBuffer::FillRange(uint32_t offset, uint32_t bytes)
{
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    if (!mpBuffer || !mpBuffer->Lock(offset, bytes, &p1, &n1, &p2, &n2)) return;
    OggDecode(static_cast<uint8_t*>(p1), n1);
    if (p2) OggDecode(static_cast<uint8_t*>(p2), n2);
    mpBuffer->Unlock();
}

bool CBGMBuffer::Play(uint32_t fadeIn, bool loop)
{
    TRACE("CBGMBuffer::Play");
    if (!mpBuffer) return false;
    {
        std::lock_guard<std::mutex> guard(mFillLock);
        mpBuffer->Stop();
        mpBuffer->SetCurrentPosition(0);
        mSource.mStream.current = mSource.mStream.start;
        if (mSource.mbOpen) ov_raw_seek(&mSource.mVorbis, 0);
        // The first half is decoded with the loop flag of the last Play.
        FillRange(0, 2 * mnQuarter);
        mnFadeElapsed = 0;
        mnFadeMode = fadeIn > 0 ? 1 : 0;
        mnFadeTime = fadeIn > 0 ? fadeIn : 0;
        mbPlay = 1;
        mbLoop = loop ? 1 : 0;
        mbEnd = 0;
        mbPause = 0;
        mnPauseCount = 0;
        // Notifications left from the last track must not refill this one.
        for (auto& e : mEvents) e.Reset();
    }
    UpdateVolume();
    mpBuffer->Play(true);
    return true;
}

void CBGMBuffer::StreamThread(CBGMBuffer* player)
{
    platform::Event* events[4] = {&player->mEvents[0], &player->mEvents[1], &player->mEvents[2], &player->mEvents[3]};
    for (;;) {
        player->mIdle.Set();
        const int i = platform::Event::WaitAny(events, 4, platform::Event::kInfinite);
        if (player->mbQuit || i < 0) return;
        std::lock_guard<std::mutex> guard(player->mFillLock);
        if (!events[i]->IsSet()) continue;  // cleared by Play while we waited for the lock
        if (!player->mbPlay) {
            events[i]->Reset();
            continue;
        }
        player->mIdle.Reset();
        const uint32_t r = uint32_t(i + 2) % 4;
        if (r == 0 && player->mbEnd && (player->mpBuffer->GetStatus() & platform::SoundBuffer::kStatusLooping)) {
            player->mpBuffer->Play(false);  // stop at the end of quarter 3
        }
        player->FillRange(r * player->mnQuarter, player->mnQuarter);
        events[i]->Reset();
    }
}

bool CBGMBuffer::WaitStreamIdle(uint32_t timeoutMs)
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

void CBGMBuffer::Move(uint32_t ms)
{
    TRACE("CBGMBuffer::Move");
    if (!mbPlay) {
        mnFadeMode = 0;
        return;
    }
    if (mbPause) return;
    if (!(mpBuffer->GetStatus() & platform::SoundBuffer::kStatusPlaying)) mbPlay = 0;
    if (gbBGMSmallVolume) {
        if (mbSmallVolume) mnSmallLevel = std::min<int32_t>(mnSmallLevel + int32_t(ms), 100);
        else mnSmallLevel = std::max<int32_t>(mnSmallLevel - int32_t(ms), 0);
        const int32_t ducked = mnVolume - ((mnVolume / 2) * mnSmallLevel) / 100;
        if (ducked != mnSmallVolume) {
            mnSmallVolume = ducked;
            UpdateVolume();
        }
    }
    if (mbFadeSkip) {
        mnFadeElapsed = mnFadeTime;
        mbFadeSkip = 0;
    }
    if (mnFadeMode == 1) {
        UpdateVolume();
        if (mnFadeElapsed >= mnFadeTime) mnFadeMode = 0;
        else mnFadeElapsed = std::min(mnFadeElapsed + ms, mnFadeTime);
    } else if (mnFadeMode == 2) {
        UpdateVolume();
        if (mnFadeElapsed >= mnFadeTime) {
            Stop(0);
            mnFadeMode = 0;
        } else {
            mnFadeElapsed = std::min(mnFadeElapsed + ms, mnFadeTime);
        }
    }
}

int32_t CBGMBuffer::GetPureVolume() const
{
    TRACE("CBGMBuffer::GetPureVolume");
    uint32_t v = uint32_t(gbBGMSmallVolume ? mnSmallVolume : mnVolume);
    if (mnFadeTime > 0 && mnFadeMode == 1) v = mnFadeElapsed * v / mnFadeTime;
    else if (mnFadeTime > 0 && mnFadeMode == 2) v = v - mnFadeElapsed * v / mnFadeTime;
    return VolumeToAttenuation(mbMute ? 0 : int64_t(v));
}

void CBGMBuffer::UpdateVolume()
{
    TRACE("CBGMBuffer::UpdateVolume");
    if (mpBuffer && mbPlay) mpBuffer->SetVolume(GetPureVolume());
}

void CBGMBuffer::SetMute(bool mute)
{
    TRACE("CBGMBuffer::SetMute");
    mbMute = mute ? 1 : 0;
    UpdateVolume();
}

void CBGMBuffer::SetVolume(int32_t volume)
{
    TRACE("CBGMBuffer::SetVolume");
    mnVolume = std::clamp(volume, 0, 255);
    UpdateVolume();
}

bool CBGMBuffer::CheckPlaying(const char* name)
{
    TRACE("CBGMBuffer::CheckPlaying");
    return mbPlay && CmpFName(mszName, name);
}

void CBGMBuffer::Stop(uint32_t fadeOut)
{
    TRACE("CBGMBuffer::Stop");
    if (!mpBuffer || !mbPlay) return;
    if (!mbPause && fadeOut > 0) {
        mnFadeMode = 2;
        mnFadeTime = fadeOut;
        mnFadeElapsed = 0;
        return;
    }
    {
        std::lock_guard<std::mutex> guard(mFillLock);
        mpBuffer->Stop();
        mbPlay = 0;
    }
    mIdle.Wait(5000);
    std::lock_guard<std::mutex> guard(mFillLock);
    mSource.CloseDecoder();
}

void CBGMBuffer::SetPause(bool pause)
{
    TRACE("CBGMBuffer::SetPause");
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
        std::lock_guard<std::mutex> guard(mFillLock);
        mpBuffer->SetCurrentPosition(0);
        FillRange(0, 2 * mnQuarter);  // the decoder goes on where it was
    }
    if ((mnSaveStatus & platform::SoundBuffer::kStatusPlaying) && mbPlay) mpBuffer->Play(true);
}

void CBGMBuffer::StreamClose()
{
    TRACE("CBGMBuffer::StreamClose");
    std::lock_guard<std::mutex> guard(mFillLock);
    // A track that ended by itself still has its decoder open.
    mSource.CloseDecoder();
    mSource.FreeBlock();
    mszName[0] = '\0';
}

void CBGMBuffer::Release()
{
    TRACE("CBGMBuffer::Release");
    Stop(0);
    StreamClose();
    mbQuit = 1;
    if (mThread.joinable()) {
        for (auto& e : mEvents) e.Set();
        mThread.join();
    }
    for (auto& e : mEvents) e.Reset();
    mIdle.Reset();
    mpBuffer.reset();
    mpCache.reset();
    mnCacheSize = 0;
    mszCacheName[0] = '\0';
}
