#pragma once
// The interpreter rig with the three sound players on a manual sound device:
// each frame mixes the device, lets the feeders refill, moves the players as the
// frame loop does (effects, music, voice) and then moves the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "tests/support/InterpRig.h"
#include "tests/support/SoundPlayers.h"
#include "tools/lib/OggMake.h"

namespace sound_cmd {

constexpr int kRate = keva_test::SoundPlayers::kRate;
constexpr uint32_t kFrameSamples = keva_test::SoundPlayers::kFrameSamples;  // 30 ms

class SoundCmdRig {
public:
    explicit SoundCmdRig(const std::string& name) : rig(name)
    {
        for (const char* folder : {"BGM", "SE", "VOICE"}) platform::MakeDirectory(rig.mRoot + "/" + folder);
    }
    ~SoundCmdRig()
    {
        // The screen goes first: its release touches the music player.
        rig.mScreen.reset();
        keva_test::SoundPlayers::Uninstall(rig.mServices);
    }

    // A sine fixture `folder`/`file`.OGG of `seconds` at `hz`.
    void AddTone(const std::string& folder, const std::string& file, double seconds, double hz, int channels = 1,
                 double amplitude = 0.5)
    {
        // Encoded once per process: table tests make the same fixtures again and again.
        static std::map<std::string, std::vector<uint8_t>> encoded;
        const std::string key = std::to_string(seconds) + "/" + std::to_string(hz) + "/" + std::to_string(channels) +
                                "/" + std::to_string(amplitude);
        auto it = encoded.find(key);
        if (it == encoded.end())
            it = encoded.emplace(key, oggmake::SineOgg(channels, kRate, size_t(seconds * kRate), hz, amplitude)).first;
        const std::vector<uint8_t>& bytes = it->second;
        keva_test::WriteFileBytes(rig.mRoot + "/" + folder + "/" + file + ".OGG",
                                  std::string(bytes.begin(), bytes.end()));
    }

    // Opens the sources, creates the players (unless `players` is false: the
    // window then has none) and starts the script.
    bool Start(const std::string& script, bool players = true)
    {
        if (players) {
            if (!mPlayers.Start(rig.mRoot)) return false;
            mPlayers.Install(rig.mServices);
        }
        return rig.Start(script) != nullptr;
    }

    // One 30 ms frame.
    void Frame(std::initializer_list<uint8_t> pressed = {}, std::initializer_list<uint8_t> held = {})
    {
        if (mPlayers.started) mPlayers.Frame();
        rig.Frame(pressed, held);
    }

    // Frames until the cursor leaves the command at `pos` (at most `limit`);
    // answers the number of frames run, or -1.
    int FramesUntilPast(int pos, int limit, std::initializer_list<uint8_t> held = {})
    {
        for (int n = 1; n <= limit; ++n) {
            Frame({}, held);
            if (rig.Pos() != pos) return n;
        }
        return -1;
    }

    keva_test::InterpRig rig;

private:
    keva_test::SoundPlayers mPlayers;

public:
    CDSound& ds = mPlayers.ds;
    CBGMBuffer& bgm = mPlayers.bgm;
    CSEBuffer& se = mPlayers.se;
    CVoiceBuffer& voice = mPlayers.voice;
    std::vector<int16_t>& mixed = mPlayers.mixed;  // stereo output of every frame so far
};

// Amplitude of one frequency in the left channel over device frames [a, b).
inline double ToneLevel(const std::vector<int16_t>& stereo, double hz, size_t a, size_t b)
{
    double re = 0, im = 0;
    for (size_t i = a; i < b && 2 * i < stereo.size(); ++i) {
        const double ph = 2 * M_PI * hz * double(i) / kRate;
        re += stereo[2 * i] * std::cos(ph);
        im += stereo[2 * i] * std::sin(ph);
    }
    return b > a ? 2.0 * std::hypot(re, im) / double(b - a) : 0.0;
}

// Device frames of frame number n (from 1) of a run.
inline size_t FrameStart(int n) { return size_t(n - 1) * kFrameSamples; }

}  // namespace sound_cmd
