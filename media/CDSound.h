#pragma once
// The program's one sound device.
//
// It opens the output, fixes the output format, keeps a silent looping buffer
// playing while it lives, and makes the static buffers of the sound-effect
// player. The streaming players create their buffers on mpDevice directly.
// A player given a null CDSound stays silent.
#include <cstdint>
#include <memory>

#include "platform/SoundDevice.h"

class CAppBaseWindow;

class CDSound {
public:
    CDSound();
    virtual ~CDSound();

    // Opens the system's audio output. False when there is none (the game then
    // runs silent: the owner deletes this object).
    bool Initialize(CAppBaseWindow* window, int rate, int channels, int bits);
    // The same over a given device (a manual device for tests and headless runs).
    bool InitializeWithDevice(CAppBaseWindow* window, std::unique_ptr<platform::SoundDevice> device, int rate,
                              int channels, int bits);

    // A static sample buffer of the given format and size.
    bool MakeSoundBuffer(std::unique_ptr<platform::SoundBuffer>& out, const platform::SoundFormat& format,
                         uint32_t size);
    // Zeros the whole buffer: 0, or -1 when it cannot be locked.
    static int SoundBufferFillZero(platform::SoundBuffer* buffer);

    void Release();

    CAppBaseWindow* mpWindow = nullptr;
    std::unique_ptr<platform::SoundDevice> mpDevice;
    std::unique_ptr<platform::SoundBuffer> mpKeepAlive;  // one second of silence, looping
};
