#pragma once
// The sound device: one mixer that sums every playing SoundBuffer into the output.
//
// The mixer is pull-driven: Mix(out, frames) renders the next frames. A device
// made by OpenOutput is pulled by the system's audio thread (SDL audio); a device
// made by CreateManual is pulled by whoever calls Mix, so tests and headless
// renders run in simulated time without any audio hardware.
//
// Mix never allocates, never decodes and never frees; it holds the mixer's lock
// only while it sums one chunk. Buffers keep the mixer alive, so a buffer may
// outlive its device (it then simply never plays again).
#include <cstdint>
#include <memory>

#include "platform/SoundBuffer.h"

struct SDL_AudioSpec;

namespace platform {

class SoundDevice {
public:
    // The system's audio output at `rate` Hz, 1 or 2 channels, 16-bit; null when
    // no output can be opened.
    static std::unique_ptr<SoundDevice> OpenOutput(uint32_t rate, uint16_t channels);
    // A device that only mixes when Mix is called.
    static std::unique_ptr<SoundDevice> CreateManual(uint32_t rate, uint16_t channels);

    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    const SoundFormat& GetFormat() const { return mFormat; }
    bool IsManual() const { return mAudioDevice == 0; }

    // The output format is fixed when the device opens; this answers whether the
    // asked format is the one in use.
    bool SetFormat(const SoundFormat& format) const { return format == mFormat; }

    // Null for an unsupported format, a size of 0, a size that is not a whole
    // number of frames, or when memory runs out. The new buffer is stopped, at
    // position 0, volume 0 (full), filled with silence.
    std::unique_ptr<SoundBuffer> CreateBuffer(const SoundFormat& format, uint32_t bytes);
    // A buffer that shares the source's bytes, with its own position, play state
    // and volume (copied), stopped at position 0, without notifications.
    std::unique_ptr<SoundBuffer> DuplicateBuffer(const SoundBuffer& source);

    // Renders `frames` interleaved frames of the device format.
    void Mix(int16_t* out, uint32_t frames);

    // Simulates the loss of the device's memory: every buffer stops, is marked lost
    // and its bytes become silence.
    void LoseAllBuffers();

    uint64_t GetFramesMixed() const;

private:
    SoundDevice(std::shared_ptr<MixerCore> core, const SoundFormat& format) : mCore(std::move(core)), mFormat(format) {}
    static void AudioCallback(void* user, uint8_t* stream, int len);

    std::shared_ptr<MixerCore> mCore;
    SoundFormat mFormat;
    uint32_t mAudioDevice = 0;  // SDL device id, 0 for a manual device
};

}  // namespace platform
