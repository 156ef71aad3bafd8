#pragma once
// The three sound players on a manual 44100 Hz stereo device in simulated
// time, over the "BGM", "SE" and "VOICE" folders of a root folder: each frame
// mixes 30 ms, lets the feeders refill and moves the players as the frame loop
// does (effects, music, voice), keeping the output.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/CBGMBuffer.h"
#include "media/CDSound.h"
#include "media/CSEBuffer.h"
#include "media/CVoiceBuffer.h"
#include "resources/CFileJoin.h"
#include "tests/support/TestServices.h"

namespace keva_test {

class SoundPlayers {
public:
    static constexpr int kRate = 44100;
    static constexpr uint32_t kFrameSamples = 1323;  // 30 ms

    SoundPlayers() = default;
    SoundPlayers(const SoundPlayers&) = delete;
    SoundPlayers& operator=(const SoundPlayers&) = delete;

    // The device, the three sources under `root` (which holds the folders) and
    // the players; false when any of them cannot be made.
    bool Start(const std::string& root)
    {
        const std::string base = root + "/";
        if (!ds.InitializeWithDevice(nullptr, platform::SoundDevice::CreateManual(kRate, 2), kRate, 2, 16))
            return false;
        if (!bgmSource.Initialize(base.c_str(), "BGM", ".OGG") || !seSource.Initialize(base.c_str(), "SE", ".OGG") ||
            !voiceSource.Initialize(base.c_str(), "VOICE", ".OGG"))
            return false;
        started = bgm.Initialize(&ds, &bgmSource) && se.Initialize(&ds, &seSource) &&
                  voice.Initialize(&ds, &voiceSource);
        return started;
    }
    void Install(TestServices& services)
    {
        services.mpBGMBuffer = &bgm;
        services.mpSEBuffer = &se;
        services.mpVoiceBuffer = &voice;
    }
    static void Uninstall(TestServices& services)
    {
        services.mpBGMBuffer = nullptr;
        services.mpSEBuffer = nullptr;
        services.mpVoiceBuffer = nullptr;
    }
    // One 30 ms frame of sound.
    void Frame()
    {
        std::vector<int16_t> chunk(size_t(kFrameSamples) * 2, 0);
        ds.mpDevice->Mix(chunk.data(), kFrameSamples);
        ASSERT_TRUE(bgm.WaitStreamIdle(5000));
        ASSERT_TRUE(voice.WaitStreamIdle(5000));
        mixed.insert(mixed.end(), chunk.begin(), chunk.end());
        se.Move(30);
        bgm.Move(30);
        voice.Move(30);
    }

    CDSound ds;
    CFileJoin bgmSource, seSource, voiceSource;
    CBGMBuffer bgm;
    CSEBuffer se;
    CVoiceBuffer voice;
    std::vector<int16_t> mixed;  // stereo output of every frame so far
    bool started = false;
};

}  // namespace keva_test
