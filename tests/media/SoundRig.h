#pragma once
// A sound device in simulated time and a folder data source for the player tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "media/CDSound.h"
#include "media/OggMemory.h"
#include "media/VolumeTable.h"
#include "platform/FileIo.h"
#include "resources/CFileJoin.h"
#include "tests/support/TestEnv.h"
#include "tools/lib/OggMake.h"

namespace sound_test {

class SoundRig {
public:
    // A manual 44100 Hz stereo device and a folder source `sourceName` under a fresh folder.
    explicit SoundRig(const std::string& testName, const char* sourceName = "BGM") : mSourceName(sourceName)
    {
        mDir = keva_test::MakeTempDir(testName);
        platform::MakeDirectory(mDir + "/" + sourceName);
        ok = ds.InitializeWithDevice(nullptr, platform::SoundDevice::CreateManual(44100, 2), 44100, 2, 16);
    }

    void AddFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        keva_test::WriteFileBytes(mDir + "/" + mSourceName + "/" + name, std::string(bytes.begin(), bytes.end()));
    }
    void AddCopy(const std::string& name, const std::string& hostPath)
    {
        AddFile(name, ReadHost(hostPath));
    }
    static std::vector<uint8_t> ReadHost(const std::string& hostPath)
    {
        std::vector<uint8_t> v;
        platform::ReadWholeFile(hostPath, v);
        return v;
    }

    const std::string& Dir() const { return mDir; }

    CFileJoin* Source()
    {
        if (!mOpened) mOpened = source.Initialize((mDir + "/").c_str(), mSourceName.c_str(), ".OGG");
        return mOpened ? &source : nullptr;
    }

    // Mixes `frames` in steps of `step`, letting every feeder service its
    // notifications after each step. Appends the output when `out` is given.
    template <typename... Players>
    void Run(uint32_t frames, uint32_t step, std::vector<int16_t>* out, Players&... players)
    {
        std::vector<int16_t> chunk;
        while (frames > 0) {
            const uint32_t n = std::min(frames, step);
            chunk.assign(size_t(n) * 2, 0);
            ds.mpDevice->Mix(chunk.data(), n);
            const bool idle = (true && ... && players.WaitStreamIdle(5000));
            ASSERT_TRUE(idle) << "a feeder did not finish its refill";
            if (out) out->insert(out->end(), chunk.begin(), chunk.end());
            frames -= n;
        }
    }

    bool ok = false;
    CDSound ds;
    CFileJoin source;

private:
    std::string mDir;
    std::string mSourceName;
    bool mOpened = false;
};

// A streaming player (music or voice) with a track read: half way through a
// fade-in of 2^31 ms its volume is 255 × 2^30 / 2^31, the product taken in 64 bits.
template <class Player>
void ExpectLongFadeInHalfWay(Player& player, bool loop)
{
    ASSERT_TRUE(player.Play(0x80000000u, loop));
    player.Move(0x40000000u);
    player.Move(0);
    EXPECT_EQ(player.mpBuffer->GetVolume(), VolumeTable[127]);
}

// A mono sine fixture of exactly `frames` frames at `rate`.
inline std::vector<uint8_t> Tone(size_t frames, int rate = 11025, int channels = 1, double hz = 441.0,
                                 double amplitude = 0.5)
{
    return oggmake::SineOgg(channels, rate, frames, hz, amplitude);
}

// Root-mean-square level of the left channel over device frames [from, to).
inline double Rms(const std::vector<int16_t>& stereo, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(stereo[2 * i]) * stereo[2 * i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

}  // namespace sound_test

namespace sound_test {

// The whole file decoded straight through (the reference for mixed output).
inline oggmake::Pcm DecodeAll(const std::vector<uint8_t>& bytes)
{
    oggmake::Pcm pcm;
    OggDecoder dec;
    if (!dec.Open(bytes.data(), bytes.size())) return pcm;
    pcm.channels = dec.Channels();
    pcm.rate = int(dec.Rate());
    alignas(int16_t) uint8_t buf[8192];
    for (;;) {
        const long got = dec.Read(buf, sizeof buf);
        if (got <= 0) break;
        const auto* p = reinterpret_cast<const int16_t*>(buf);
        pcm.samples.insert(pcm.samples.end(), p, p + got / 2);
    }
    return pcm;
}

// The gain of a volume-table attenuation, as the mixer applies it.
inline float GainOf(int32_t att)
{
    return att <= -10000 ? 0.0f : std::pow(10.0f, float(att) / 2000.0f);
}

}  // namespace sound_test
