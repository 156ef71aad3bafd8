/*
 * Builds the mixer, puts it behind either SDL's audio callback or direct Mix calls, and creates
 * the buffers that feed it. An output device is a manual device with an SDL device opened on top,
 * so both kinds render through the same MixerCore::Mix. The device and its buffers share ownership
 * of the mixer.
 */
#include "platform/SoundDevice.h"

#include <SDL.h>

#include <new>

#include "platform/MixerCore.h"

namespace platform {

std::unique_ptr<SoundDevice> SoundDevice::CreateManual(uint32_t rate, uint16_t channels)
{
    SoundFormat format{channels, rate, 16};
    if (!format.IsSupported()) return nullptr;
    auto core = std::shared_ptr<MixerCore>(new (std::nothrow) MixerCore(format));
    if (!core || !core->Ready()) return nullptr;
    return std::unique_ptr<SoundDevice>(new (std::nothrow) SoundDevice(std::move(core), format));
}

std::unique_ptr<SoundDevice> SoundDevice::OpenOutput(uint32_t rate, uint16_t channels)
{
    std::unique_ptr<SoundDevice> device = CreateManual(rate, channels);
    if (!device) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = uint8_t(channels);
    want.samples = 1024;
    want.callback = &SoundDevice::AudioCallback;
    want.userdata = device->mCore.get();
    SDL_AudioSpec have{};
    // The last argument allows no format changes, so SDL converts for the hardware itself and the
    // callback works in the rate, channels and sample type asked for.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // From here the destructor closes the device and balances SDL_InitSubSystem. On the failure
    // paths above the id is still 0, so the destructor leaves SDL alone.
    device->mAudioDevice = id;
    SDL_PauseAudioDevice(id, 0);
    return device;
}

SoundDevice::~SoundDevice()
{
    if (mAudioDevice != 0) {
        // Closing waits for a running callback, so the mixer is idle afterwards.
        SDL_CloseAudioDevice(mAudioDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SoundDevice::AudioCallback(void* user, uint8_t* stream, int len)
{
    auto* core = static_cast<MixerCore*>(user);
    // SDL counts in bytes: 4096 bytes of 16-bit stereo are 1024 frames.
    const uint32_t frameBytes = uint32_t(core->Output().channels) * 2;
    core->Mix(reinterpret_cast<int16_t*>(stream), uint32_t(len) / frameBytes);
}

std::unique_ptr<SoundBuffer> SoundDevice::CreateBuffer(const SoundFormat& format, uint32_t bytes)
{
    if (!format.IsSupported() || bytes == 0 || bytes % format.BlockAlign() != 0) return nullptr;
    auto data = std::shared_ptr<SoundData>(new (std::nothrow) SoundData);
    if (!data) return nullptr;
    data->count = bytes / 2;
    // The trailing () zeroes the samples, which is silence in signed 16-bit.
    data->samples.reset(new (std::nothrow) int16_t[data->count]());
    if (!data->samples) return nullptr;
    return std::unique_ptr<SoundBuffer>(new (std::nothrow) SoundBuffer(mCore, std::move(data), format));
}

std::unique_ptr<SoundBuffer> SoundDevice::DuplicateBuffer(const SoundBuffer& source)
{
    std::unique_ptr<SoundBuffer> copy(new (std::nothrow) SoundBuffer(mCore, source.mData, source.mFormat));
    // GetVolume has released the mixer's lock before SetVolume takes it; the two must not nest, as
    // the mutex is not recursive.
    if (copy) copy->SetVolume(source.GetVolume());
    return copy;
}

void SoundDevice::Mix(int16_t* out, uint32_t frames)
{
    mCore->Mix(out, frames);
}

void SoundDevice::LoseAllBuffers()
{
    mCore->LoseAll();
}

uint64_t SoundDevice::GetFramesMixed() const
{
    return mCore->mFramesMixed.load(std::memory_order_relaxed);
}

}  // namespace platform
