/*
 * Sums the playing buffers into 16-bit output, chunk by chunk. Mix clears a float scratch area and
 * calls MixBuffer for each playing buffer; that splits the chunk at notification frames and at the
 * end of the data, and RenderSpan reads, scales and resamples each piece. Positions and steps are
 * 32.32 fixed point: frame index in the high half, fraction in the low half. mLock covers the
 * buffer list and play state, and is taken anew for each chunk so other threads can get in
 * between.
 */
#include "platform/MixerCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/Event.h"

namespace platform {

MixerCore::MixerCore(const SoundFormat& output) : mOutput(output)
{
    // Sized for at most two output channels. On failure the pointer is null and Ready() is false;
    // Mix must not be called then.
    mScratch.reset(new (std::nothrow) float[kChunkFrames * 2]);
}

// The links live in the buffer itself and the list owns nothing, so a buffer must be detached
// before it is destroyed.
void MixerCore::Attach(SoundBuffer* buffer)
{
    buffer->mPrev = nullptr;
    buffer->mNext = mHead;
    if (mHead) mHead->mPrev = buffer;
    mHead = buffer;
}

void MixerCore::Detach(SoundBuffer* buffer)
{
    if (buffer->mPrev) buffer->mPrev->mNext = buffer->mNext;
    else if (mHead == buffer) mHead = buffer->mNext;
    if (buffer->mNext) buffer->mNext->mPrev = buffer->mPrev;
    // With the links cleared, a second Detach changes nothing.
    buffer->mPrev = buffer->mNext = nullptr;
}

void MixerCore::LoseAll()
{
    std::lock_guard<std::mutex> guard(mLock);
    for (SoundBuffer* b = mHead; b; b = b->mNext) {
        b->mPlaying = false;
        b->mLost = true;
        // Duplicates share their samples, so the same memory may be zeroed more than once, without
        // harm.
        std::memset(b->mData->samples.get(), 0, size_t(b->mData->count) * sizeof(int16_t));
    }
}

void MixerCore::Mix(int16_t* out, uint32_t frames)
{
    const uint32_t outChannels = mOutput.channels;
    while (frames > 0) {
        const uint32_t n = std::min(frames, kChunkFrames);
        std::lock_guard<std::mutex> guard(mLock);
        float* acc = mScratch.get();
        std::fill(acc, acc + size_t(n) * outChannels, 0.0f);
        for (SoundBuffer* b = mHead; b; b = b->mNext) {
            if (b->mPlaying) MixBuffer(*b, acc, n);
        }
        for (uint32_t i = 0; i < n * outChannels; ++i) {
            // Clamped after summing: two samples of 30000 add up to 60000 and come out as 32767
            // instead of wrapping.
            const float v = std::clamp(acc[i], -32768.0f, 32767.0f);
            out[i] = int16_t(std::lrintf(v));
        }
        out += size_t(n) * outChannels;
        frames -= n;
        mFramesMixed.fetch_add(n, std::memory_order_relaxed);
    }
}

// Mixes until the next notification frame or the end, fires what was crossed,
// wraps or stops, and repeats until the chunk is full or the buffer stopped.
void MixerCore::MixBuffer(SoundBuffer& b, float* acc, uint32_t frames)
{
    uint32_t done = 0;
    while (done < frames && b.mPlaying) {
        const uint32_t idx = uint32_t(b.mPos >> 32);
        uint64_t boundary = b.mFrames;
        for (int k = 0; k < b.mNotifyCount; ++k) {
            if (b.mNotifyFrame[k] >= idx) {
                // The boundary is one past the notification frame, so that frame is played before
                // its event fires. Stopping at the first match relies on mNotifyFrame being in
                // ascending order.
                boundary = std::min<uint64_t>(boundary, uint64_t(b.mNotifyFrame[k]) + 1);
                break;
            }
        }
        // Rounds up to the output frames needed to reach the boundary. From 0 to frame 10 at step
        // 1.5 takes 7, ending at 10.5. mStep must not be zero.
        const uint64_t need = ((boundary << 32) - b.mPos + b.mStep - 1) / b.mStep;
        const uint32_t n = uint32_t(std::min<uint64_t>(need, frames - done));
        RenderSpan(b, acc + size_t(done) * mOutput.channels, n);
        done += n;
        const uint64_t newIdx = b.mPos >> 32;
        b.mFramesPlayed += newIdx - idx;
        for (int k = 0; k < b.mNotifyCount; ++k) {
            if (b.mNotifyFrame[k] >= idx && b.mNotifyFrame[k] < newIdx) b.mNotifyEvent[k]->Set();
        }
        if (newIdx >= b.mFrames) {
            if (b.mLooping) {
                // Keeps the overshoot so the loop stays in time: with 10 frames, 10.5 becomes 0.5.
                // At step 4 position 12 becomes 2, and events on the skipped frames 0 and 1 fire
                // below.
                b.mPos -= uint64_t(b.mFrames) << 32;
                const uint64_t over = b.mPos >> 32;  // frames already past the start
                for (int k = 0; k < b.mNotifyCount; ++k) {
                    if (b.mNotifyFrame[k] < over) b.mNotifyEvent[k]->Set();
                }
            } else {
                b.mFramesPlayed -= newIdx - b.mFrames;  // frames past the end were not played
                b.mPlaying = false;
                b.mPos = 0;
            }
        }
    }
}

// Adds `frames` device frames of the buffer at its gain and advances its
// position. Every frame index read here is below the span's boundary.
void MixerCore::RenderSpan(SoundBuffer& b, float* acc, uint32_t frames)
{
    const uint64_t step = b.mStep;
    const float gain = b.mGain;
    // A silent buffer still advances, so its notifications and its end come on time.
    if (gain == 0.0f || frames == 0) {
        b.mPos += step * frames;
        return;
    }
    const int16_t* d = b.mData->samples.get();
    const uint32_t srcCh = b.mFormat.channels;
    const uint32_t outCh = mOutput.channels;
    uint64_t pos = b.mPos;
    // At a step of exactly one frame no interpolation is done and the fraction is ignored.
    if (step == (uint64_t(1) << 32)) {
        const int16_t* s = d + size_t(pos >> 32) * srcCh;
        if (srcCh == 2 && outCh == 2) {
            for (uint32_t i = 0; i < frames; ++i) {
                acc[2 * i] += float(s[2 * i]) * gain;
                acc[2 * i + 1] += float(s[2 * i + 1]) * gain;
            }
        } else if (srcCh == 1 && outCh == 2) {
            for (uint32_t i = 0; i < frames; ++i) {
                const float v = float(s[i]) * gain;
                acc[2 * i] += v;
                acc[2 * i + 1] += v;
            }
        } else if (srcCh == 2) {  // stereo into mono
            for (uint32_t i = 0; i < frames; ++i) acc[i] += (float(s[2 * i]) + float(s[2 * i + 1])) * 0.5f * gain;
        } else {
            for (uint32_t i = 0; i < frames; ++i) acc[i] += float(s[i]) * gain;
        }
        b.mPos = pos + step * frames;
        return;
    }
    // Linear interpolation between a frame and the next (the first one again when
    // looping, the same one at the end of a one-shot).
    const uint32_t last = b.mFrames - 1;
    constexpr float kFrac = 1.0f / 4294967296.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t idx = uint32_t(pos >> 32);
        const uint32_t next = idx < last ? idx + 1 : (b.mLooping ? 0 : idx);
        // The cast keeps the low 32 bits: 0x80000000 gives 0.5, so samples 100 and 200 yield 150.
        const float t = float(uint32_t(pos)) * kFrac;
        const int16_t* s0 = d + size_t(idx) * srcCh;
        const int16_t* s1 = d + size_t(next) * srcCh;
        float l = float(s0[0]) + (float(s1[0]) - float(s0[0])) * t;
        float r = l;
        if (srcCh == 2) r = float(s0[1]) + (float(s1[1]) - float(s0[1])) * t;
        if (outCh == 2) {
            acc[2 * i] += l * gain;
            acc[2 * i + 1] += r * gain;
        } else {
            acc[i] += (l + r) * 0.5f * gain;
        }
        pos += step;
    }
    b.mPos = pos;
}

}  // namespace platform
