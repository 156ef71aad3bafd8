// The sound device object and the volume law.
#include <gtest/gtest.h>

#include <cmath>

#include "media/CDSound.h"
#include "media/VolumeTable.h"

TEST(VolumeTable, IndexToAttenuation)
{
    struct Case {
        int index;
        int32_t att;
    };
    // 1, 2, 498 and 499 are set by hand; the rest is 1000 × ln(i / 500) truncated.
    const Case cases[] = {{0, -10000}, {1, -6224}, {2, -5526}, {3, -5115}, {64, -2055}, {128, -1362},
                          {200, -916}, {254, -677}, {255, -673}, {256, -669}, {497, -6},   {498, -3},
                          {499, 0}};
    for (const Case& c : cases) EXPECT_EQ(VolumeTable[c.index], c.att) << c.index;
    for (int i = 3; i <= 497; ++i) ASSERT_EQ(VolumeTable[i], int32_t(1000.0 * std::log(i / 500.0))) << i;
    for (int i = 1; i < kVolumeTableSize; ++i) ASSERT_GT(VolumeTable[i], VolumeTable[i - 1]) << i;
    EXPECT_EQ(VolumeToAttenuation(-5), -10000);
    EXPECT_EQ(VolumeToAttenuation(9999), 0);
}

// The gain the mixer applies for a volume: 10^(att / 2000); volume 0 is silent.
TEST(VolumeTable, GainOfVolumes)
{
    struct Case {
        int volume;
        int out;  // a full-scale sample of 32767 after the gain
    };
    const Case cases[] = {{0, 0}, {1, 25}, {64, 3076}, {128, 6830}, {255, 15099}};
    auto dev = platform::SoundDevice::CreateManual(44100, 2);
    for (const Case& c : cases) {
        auto b = dev->CreateBuffer(platform::SoundFormat{1, 44100, 16}, 4);
        void* p;
        uint32_t n;
        ASSERT_TRUE(b->Lock(0, 4, &p, &n, nullptr, nullptr));
        static_cast<int16_t*>(p)[0] = 32767;
        b->SetVolume(VolumeTable[c.volume]);
        b->Play(false);
        int16_t out[4];
        dev->Mix(out, 2);
        EXPECT_EQ(out[0], c.out) << c.volume;
        EXPECT_EQ(out[1], c.out) << c.volume;
    }
}

TEST(CDSound, InitializeKeepsASilentLoopPlaying)
{
    CDSound ds;
    ASSERT_TRUE(ds.InitializeWithDevice(nullptr, platform::SoundDevice::CreateManual(44100, 2), 44100, 2, 16));
    ASSERT_TRUE(ds.mpKeepAlive);
    EXPECT_EQ(ds.mpKeepAlive->GetSize(), 44100u * 4);
    EXPECT_EQ(ds.mpKeepAlive->GetStatus(),
              platform::SoundBuffer::kStatusPlaying | platform::SoundBuffer::kStatusLooping);
    int16_t out[2 * 100];
    ds.mpDevice->Mix(out, 100);
    for (int16_t s : out) EXPECT_EQ(s, 0);

    std::unique_ptr<platform::SoundBuffer> sample;
    ASSERT_TRUE(ds.MakeSoundBuffer(sample, platform::SoundFormat{2, 22050, 16}, 8820));
    EXPECT_EQ(sample->GetSize(), 8820u);
    EXPECT_FALSE(ds.MakeSoundBuffer(sample, platform::SoundFormat{2, 22050, 16}, 0));
    EXPECT_FALSE(sample);
    EXPECT_EQ(CDSound::SoundBufferFillZero(nullptr), -1);

    ds.Release();
    ds.Release();  // repeatable
    EXPECT_FALSE(ds.mpDevice);
    EXPECT_FALSE(ds.MakeSoundBuffer(sample, platform::SoundFormat{2, 22050, 16}, 8820));
}

TEST(CDSound, NoDeviceAnswersFalse)
{
    CDSound ds;
    EXPECT_FALSE(ds.InitializeWithDevice(nullptr, nullptr, 44100, 2, 16));
    // A format the output does not have is refused.
    EXPECT_FALSE(ds.InitializeWithDevice(nullptr, platform::SoundDevice::CreateManual(22050, 2), 44100, 2, 16));
    EXPECT_FALSE(ds.Initialize(nullptr, 44100, 0, 16));
}

// The system output (SDL's dummy driver in the test environment) or, where no
// output exists at all, a clean false.
TEST(CDSound, InitializeOpensTheSystemOutputOrAnswersFalse)
{
    CDSound ds;
    if (!ds.Initialize(nullptr, 44100, 2, 16)) {
        EXPECT_FALSE(ds.mpDevice && ds.mpKeepAlive);
        GTEST_SKIP() << "no audio output";
    }
    EXPECT_FALSE(ds.mpDevice->IsManual());
    EXPECT_TRUE(ds.mpKeepAlive->GetStatus() & platform::SoundBuffer::kStatusPlaying);
    ds.Release();
}
