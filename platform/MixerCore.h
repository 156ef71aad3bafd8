#pragma once
// The mixer behind SoundDevice and SoundBuffer (internal to the platform layer).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/SoundBuffer.h"

namespace platform {

// The bytes of a buffer, shared by its duplicates.
struct SoundData {
    std::unique_ptr<int16_t[]> samples;
    uint32_t count = 0;  // samples (frames × channels)
};

class MixerCore {
public:
    static constexpr uint32_t kChunkFrames = 1024;

    explicit MixerCore(const SoundFormat& output);

    bool Ready() const { return mScratch != nullptr; }
    const SoundFormat& Output() const { return mOutput; }

    void Attach(SoundBuffer* buffer);  // caller holds mLock
    void Detach(SoundBuffer* buffer);  // caller holds mLock

    void Mix(int16_t* out, uint32_t frames);
    void LoseAll();

    std::mutex mLock;
    std::atomic<uint64_t> mFramesMixed{0};

private:
    void MixBuffer(SoundBuffer& buffer, float* acc, uint32_t frames);
    void RenderSpan(SoundBuffer& buffer, float* acc, uint32_t frames);

    SoundFormat mOutput;
    SoundBuffer* mHead = nullptr;
    std::unique_ptr<float[]> mScratch;
};

}  // namespace platform
