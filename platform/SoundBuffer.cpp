/*
 * Holds one buffer's play position, flags, gain and notification list, which the audio side reads
 * while mixing. The methods here touch that state only under the mixer core's lock, so a mix never
 * sees half a change. A buffer attaches itself to the core when constructed and detaches when
 * destroyed. Its samples sit in a shared block, filled by Write under the lock or through the
 * pointers Lock hands out, without it.
 */
#include "platform/SoundBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/MixerCore.h"

namespace platform {

SoundBuffer::SoundBuffer(std::shared_ptr<MixerCore> core, std::shared_ptr<SoundData> data, const SoundFormat& format)
    : mCore(std::move(core)), mData(std::move(data)), mFormat(format)
{
    mBytes = mData->count * uint32_t(sizeof(int16_t));
    mFrames = mData->count / format.channels;
    // 22050 Hz into 44100 Hz gives 0x80000000, half a source frame per output frame. The cast
    // comes before the shift because 32 bits could not hold the shifted rate.
    mStep = (uint64_t(format.rate) << 32) / mCore->Output().rate;
    // Attaching comes last: the mixer may reach the buffer as soon as the lock is free.
    std::lock_guard<std::mutex> guard(mCore->mLock);
    mCore->Attach(this);
}

SoundBuffer::~SoundBuffer()
{
    // The guard unlocks before the members are destroyed, so mCore still keeps the mutex alive
    // then.
    std::lock_guard<std::mutex> guard(mCore->mLock);
    mCore->Detach(this);
}

bool SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2,
                       uint32_t* bytes2, bool entire)
{
    {
        std::lock_guard<std::mutex> guard(mCore->mLock);
        if (mLost) return false;
    }
    if (entire) {
        offset = 0;
        bytes = mBytes;
    }
    if (offset >= mBytes || bytes == 0 || bytes > mBytes) return false;
    uint8_t* base = reinterpret_cast<uint8_t*>(mData->samples.get());
    // With 1000 bytes in the buffer, offset 800 and a request for 300, the first region is the
    // last 200 bytes and the second the 100 at the start.
    const uint32_t first = std::min(bytes, mBytes - offset);
    *region1 = base + offset;
    *bytes1 = first;
    if (region2) *region2 = first < bytes ? base : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    return true;
}

bool SoundBuffer::Write(uint32_t offset, const void* data, uint32_t bytes)
{
    const uint32_t align = mFormat.BlockAlign();
    // A size of 0 passes and copies nothing. As bytes cannot exceed mBytes, the range wraps at
    // most once.
    if (offset >= mBytes || bytes > mBytes || offset % align != 0 || bytes % align != 0) return false;
    uint8_t* base = reinterpret_cast<uint8_t*>(mData->samples.get());
    const uint8_t* src = static_cast<const uint8_t*>(data);
    const uint32_t first = std::min(bytes, mBytes - offset);
    std::lock_guard<std::mutex> guard(mCore->mLock);
    if (mLost) return false;
    if (src) {
        std::memcpy(base + offset, src, first);
        std::memcpy(base, src + first, bytes - first);
    } else {
        std::memset(base + offset, 0, first);
        std::memset(base, 0, bytes - first);
    }
    return true;
}

bool SoundBuffer::Play(bool loop)
{
    std::lock_guard<std::mutex> guard(mCore->mLock);
    if (mLost) return false;
    mPlaying = true;
    mLooping = loop;
    return true;
}

void SoundBuffer::Stop()
{
    std::lock_guard<std::mutex> guard(mCore->mLock);
    mPlaying = false;
}

uint32_t SoundBuffer::GetStatus() const
{
    std::lock_guard<std::mutex> guard(mCore->mLock);
    uint32_t status = 0;
    if (mPlaying) status |= kStatusPlaying | (mLooping ? kStatusLooping : 0);
    if (mLost) status |= kStatusBufferLost;
    return status;
}

uint32_t SoundBuffer::GetCurrentPosition() const
{
    std::lock_guard<std::mutex> guard(mCore->mLock);
    return uint32_t(mPos >> 32) * mFormat.BlockAlign();
}

bool SoundBuffer::SetCurrentPosition(uint32_t offset)
{
    if (offset >= mBytes) return false;
    std::lock_guard<std::mutex> guard(mCore->mLock);
    // Rounds down to a whole frame and clears the fraction: in 16-bit stereo, offset 7 becomes
    // frame 1, which reads back as 4.
    mPos = uint64_t(offset / mFormat.BlockAlign()) << 32;
    return true;
}

void SoundBuffer::SetVolume(int32_t hundredthsDb)
{
    const int32_t v = std::clamp(hundredthsDb, -10000, 0);
    // -2000 gives 10^-1, a gain of 0.1. Computed before locking, so the mixer waits less.
    const float gain = v <= -10000 ? 0.0f : (v == 0 ? 1.0f : std::pow(10.0f, float(v) / 2000.0f));
    std::lock_guard<std::mutex> guard(mCore->mLock);
    mVolume = v;
    mGain = gain;
}

int32_t SoundBuffer::GetVolume() const
{
    std::lock_guard<std::mutex> guard(mCore->mLock);
    return mVolume;
}

bool SoundBuffer::SetNotificationPositions(const SoundNotify* list, int count)
{
    if (count < 0 || count > kMaxNotify) return false;
    uint32_t frames[kMaxNotify];
    Event* events[kMaxNotify];
    // Checked and sorted in local arrays, so a bad entry leaves the earlier list untouched. A
    // count of 0 clears the list without reading the pointer.
    for (int i = 0; i < count; ++i) {
        if (list[i].offset >= mBytes || !list[i].event) return false;
        frames[i] = list[i].offset / mFormat.BlockAlign();
        events[i] = list[i].event;
    }
    // Ascending by frame; equal frames keep their order.
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && frames[j - 1] > frames[j]; --j) {
            std::swap(frames[j - 1], frames[j]);
            std::swap(events[j - 1], events[j]);
        }
    }
    std::lock_guard<std::mutex> guard(mCore->mLock);
    if (mPlaying) return false;
    mNotifyCount = count;
    for (int i = 0; i < count; ++i) {
        mNotifyFrame[i] = frames[i];
        mNotifyEvent[i] = events[i];
    }
    return true;
}

bool SoundBuffer::Restore()
{
    std::lock_guard<std::mutex> guard(mCore->mLock);
    mLost = false;
    return true;
}

uint64_t SoundBuffer::GetFramesPlayed() const
{
    std::lock_guard<std::mutex> guard(mCore->mLock);
    return mFramesPlayed;
}

}  // namespace platform
