/*
 * Opens the audio output, fixes its format and keeps a silent looping buffer running on it, then
 * makes buffers for the players. Initialize only checks its arguments and opens the system output;
 * InitializeWithDevice does the rest for either kind of device. The buffers come from mpDevice, so
 * nothing can be made before a successful start or after Release.
 */
#include "media/CDSound.h"

#include <cstring>

#include "core/Trace.h"

CDSound::CDSound() = default;

CDSound::~CDSound()
{
    Release();
}

bool CDSound::Initialize(CAppBaseWindow* window, int rate, int channels, int bits)
{
    TRACE("CDSound::Initialize");
    // Checked before the casts below, which would turn a negative rate into a huge unsigned one.
    if (rate <= 0 || channels <= 0 || channels > 2) return false;
    return InitializeWithDevice(window, platform::SoundDevice::OpenOutput(uint32_t(rate), uint16_t(channels)), rate,
                                channels, bits);
}

bool CDSound::InitializeWithDevice(CAppBaseWindow* window, std::unique_ptr<platform::SoundDevice> device, int rate,
                                   int channels, int bits)
{
    TRACE("CDSound::InitializeWithDevice");
    Release();
    if (!device) return false;
    mpDevice = std::move(device);
    // The output format is the primary format; it cannot be changed once open.
    const platform::SoundFormat format{uint16_t(channels), uint32_t(rate), uint16_t(bits)};
    if (!mpDevice->SetFormat(format)) return false;
    mpKeepAlive = mpDevice->CreateBuffer(format, format.BytesPerSecond() * 1000 / 1000);
    if (!mpKeepAlive) return false;
    mpKeepAlive->SetCurrentPosition(0);
    // Silence must be in place before the looping Play, or whatever the new buffer holds would be
    // heard.
    if (SoundBufferFillZero(mpKeepAlive.get()) != 0) return false;
    mpKeepAlive->Play(true);
    mpWindow = window;
    return true;
}

bool CDSound::MakeSoundBuffer(std::unique_ptr<platform::SoundBuffer>& out, const platform::SoundFormat& format,
                              uint32_t size)
{
    TRACE("CDSound::MakeSoundBuffer");
    out.reset();
    if (!mpDevice) return false;
    out = mpDevice->CreateBuffer(format, size);
    return out != nullptr;
}

int CDSound::SoundBufferFillZero(platform::SoundBuffer* buffer)
{
    TRACE("CDSound::SoundBufferFillZero");
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    if (!buffer || !buffer->Lock(0, 0, &p1, &n1, &p2, &n2, true)) return -1;
    std::memset(p1, 0, n1);
    if (p2) std::memset(p2, 0, n2);
    buffer->Unlock();
    return 0;
}

void CDSound::Release()
{
    TRACE("CDSound::Release");
    // The buffer goes before the device that made it.
    mpKeepAlive.reset();
    mpDevice.reset();
}
