// Fuzzes the streaming players (music and voice: decoder, feeder thread and
// buffer refills) in simulated time over the manual sound device.
//
// Input: one control byte, then the Ogg file.
//   bit 0  voice player (else music)    bit 1  loop
//   bit 2  fade in                      bit 3  pause and resume half way
//   bit 4  fade out at the end          bit 5  play a second time
//   bit 6  page checksums as given (else made right, so mutations reach the decoder)
//   bit 7  music: cached first (Cache, then Read)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/CBGMBuffer.h"
#include "media/CDSound.h"
#include "media/CVoiceBuffer.h"
#include "platform/FileIo.h"
#include "resources/CFileJoin.h"
#include "tests/fuzz/FuzzScratch.h"
#include "tests/fuzz/VorbisFuzz.h"

namespace {

// Output at 8000 Hz mono keeps the mixing cheap; the players keep the file's format.
constexpr uint32_t kDeviceRate = 8000;
constexpr uint32_t kStepFrames = 800;  // 100 ms
constexpr uint32_t kStepMs = 100;

struct Rig {
    std::string dir;
    CDSound sound;
    CFileJoin source;
    CBGMBuffer music;
    CVoiceBuffer voice;

    Rig()
    {
        dir = fuzz_scratch::Folder("stream");
        platform::MakeDirectory(dir + "/BGM");
        sound.InitializeWithDevice(nullptr, platform::SoundDevice::CreateManual(kDeviceRate, 1), 44100, 2, 16);
        source.Initialize((dir + "/").c_str(), "BGM", ".OGG");
        music.Initialize(&sound, &source);
        voice.Initialize(&sound, &source);
    }
};

template <class Player>
void Run(Rig& rig, Player& player, int steps)
{
    int16_t out[kStepFrames];
    for (int i = 0; i < steps; ++i) {
        rig.sound.mpDevice->Mix(out, kStepFrames);
        if (!player.WaitStreamIdle(10000)) std::abort();  // a feeder that never finishes its refill
        player.Move(kStepMs);
    }
}

template <class Player>
void Drive(Rig& rig, Player& player, uint8_t control)
{
    const bool loop = control & 0x02;
    const uint32_t fadeIn = (control & 0x04) ? 300 : 0;
    for (int round = 0; round < ((control & 0x20) ? 2 : 1); ++round) {
        if (!player.Play(fadeIn, loop)) return;
        Run(rig, player, 25);
        if (control & 0x08) {
            player.SetPause(true);
            Run(rig, player, 3);
            player.SetPause(false);
        }
        Run(rig, player, 25);
        if (control & 0x10) {
            player.Stop(400);
            Run(rig, player, 6);
        }
        player.Stop(0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Destroyed at exit before the events the feeders wait on (made while it is built).
    static Rig rigObject;
    Rig* rig = &rigObject;
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t control = data[0];
    std::vector<uint8_t> file(data + 1, data + size);
    if (!(control & 0x40)) vorbis_fuzz::Resummed(data + 1, size - 1, file);
    if (!platform::WriteFileAtomic(rig->dir + "/BGM/TRACK.OGG", file.data(), file.size())) return 0;

    if (control & 0x01) {
        if (rig->voice.Read("TRACK")) Drive(*rig, rig->voice, control);
        rig->voice.Stop(0);
        rig->voice.StreamClose();
    } else {
        if (control & 0x80) rig->music.Cache("TRACK");
        if (rig->music.Read("track.ogg")) Drive(*rig, rig->music, control);
        rig->music.Stop(0);
        rig->music.StreamClose();
    }
    return 0;
}
