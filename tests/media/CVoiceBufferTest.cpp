// The voice player in simulated time over real Ogg Vorbis.
#include <gtest/gtest.h>

#include "media/CVoiceBuffer.h"
#include "media/VolumeTable.h"
#include "tests/media/SoundRig.h"

using platform::SoundBuffer;
using sound_test::SoundRig;
using sound_test::Tone;

namespace {

// 11025 Hz mono: a quarter is one second, 11025 frames of the voice, 44100 of the device.
constexpr uint32_t kQ = 11025;
constexpr uint32_t kStep = 441;  // 10 ms of the device; quarters end on step edges

struct VoiceRig : SoundRig {
    explicit VoiceRig(const std::string& name) : SoundRig(name, "VOICE") {}
    CVoiceBuffer voice;
    bool Start() { return ok && voice.Initialize(&ds, Source()); }
    int RunUntilStopped(int maxSteps, std::vector<int16_t>* out = nullptr)
    {
        for (int s = 0; s < maxSteps; ++s) {
            Run(kStep, kStep, out, voice);
            voice.Move(10);
            if (!voice.mbPlay) return s + 1;
        }
        return -1;
    }
};

}  // namespace

// Length of a voice -> frames of the buffer played when it stops: the first
// notification after the data ended counts, the second stops the buffer.
TEST(CVoiceBuffer, StopsAtTheEndOfTheQuarterAfterTheOneHoldingTheEnd)
{
    struct Case {
        uint32_t length;
        uint32_t stopAt;
    };
    const Case cases[] = {
        {kQ / 2, 2 * kQ},          {kQ * 19 / 10, 2 * kQ}, {2 * kQ, 3 * kQ},  // data ending on a quarter edge
        {kQ * 5 / 2, 3 * kQ},      {4 * kQ, 5 * kQ},       {kQ * 26 / 5, 6 * kQ},
    };
    for (const Case& c : cases) {
        VoiceRig rig("VoiceEnd" + std::to_string(c.length));
        rig.AddFile("V.OGG", Tone(c.length));
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(rig.voice.Read("v"));
        ASSERT_TRUE(rig.voice.Play(0, false));
        const int steps = rig.RunUntilStopped(1000);
        ASSERT_GT(steps, 0) << c.length;
        EXPECT_EQ(rig.voice.mpBuffer->GetFramesPlayed(), c.stopAt) << c.length;
        EXPECT_EQ(uint32_t(steps), c.stopAt * 4 / kStep) << c.length;
    }
}

TEST(CVoiceBuffer, ReadWhilePlayingStopsAtOnceAndMuteActsAtOnce)
{
    VoiceRig rig("VoiceRead");
    rig.AddFile("A.OGG", Tone(kQ * 3));
    rig.AddFile("B.OGG", Tone(kQ * 3));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.voice.Read("a"));
    ASSERT_TRUE(rig.voice.Play(0, false));
    rig.Run(kStep * 5, kStep, nullptr, rig.voice);
    EXPECT_EQ(rig.voice.mpBuffer->GetVolume(), VolumeTable[255]);
    rig.voice.SetMute(true);
    EXPECT_EQ(rig.voice.mpBuffer->GetVolume(), -10000);
    rig.voice.SetMute(false);
    rig.voice.SetVolume(128);
    EXPECT_EQ(rig.voice.mpBuffer->GetVolume(), -1362);
    ASSERT_TRUE(rig.voice.Read("b"));
    EXPECT_FALSE(rig.voice.mbPlay);
    EXPECT_EQ(rig.voice.mpBuffer->GetStatus(), 0u);
    EXPECT_FALSE(rig.voice.Read("missing"));
}

TEST(CVoiceBuffer, ResumeAfterTheDataEndedDoesNotRestart)
{
    VoiceRig rig("VoiceResume");
    rig.AddFile("V.OGG", Tone(kQ / 2));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.voice.Read("v"));
    ASSERT_TRUE(rig.voice.Play(0, false));
    EXPECT_TRUE(rig.voice.mbEnd);  // ended in the first fill
    EXPECT_EQ(rig.voice.mpBuffer->GetStatus(), SoundBuffer::kStatusPlaying);  // played once, not looping
    rig.voice.SetPause(true);
    rig.voice.SetPause(true);
    rig.voice.SetPause(false);
    EXPECT_TRUE(rig.voice.mbPause);
    rig.voice.SetPause(false);
    EXPECT_FALSE(rig.voice.mbPause);
    EXPECT_EQ(rig.voice.mpBuffer->GetStatus(), 0u);
    rig.voice.Move(10);
    EXPECT_FALSE(rig.voice.mbPlay);
}

TEST(CVoiceBuffer, PauseAndResumeContinueALongVoice)
{
    VoiceRig rig("VoicePause");
    rig.AddFile("V.OGG", Tone(kQ * 3));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.voice.Read("v"));
    ASSERT_TRUE(rig.voice.Play(0, false));
    rig.Run(kStep * 10, kStep, nullptr, rig.voice);
    const uint32_t pos = rig.voice.mpBuffer->GetCurrentPosition();
    rig.voice.SetPause(true);
    rig.Run(kStep * 10, kStep, nullptr, rig.voice);
    EXPECT_EQ(rig.voice.mpBuffer->GetCurrentPosition(), pos);
    rig.voice.SetPause(false);
    EXPECT_EQ(rig.voice.mpBuffer->GetStatus(), SoundBuffer::kStatusPlaying | SoundBuffer::kStatusLooping);
}

TEST(CVoiceBuffer, FadeInAndOut)
{
    VoiceRig rig("VoiceFade");
    rig.AddFile("V.OGG", Tone(kQ * 3));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.voice.Read("v"));
    ASSERT_TRUE(rig.voice.Play(300, false));
    EXPECT_EQ(rig.voice.mpBuffer->GetVolume(), -10000);
    const int32_t fadeIn[] = {-10000, -2995, -2282, -1883, -1589, -1370, -1184, -1032, -896, -780, -673};
    for (int32_t att : fadeIn) {
        rig.voice.Move(30);
        EXPECT_EQ(rig.voice.mpBuffer->GetVolume(), att);
    }
    EXPECT_EQ(rig.voice.mnFadeMode, 0);
    rig.voice.Stop(300);
    for (int i = 0; i < 11; ++i) rig.voice.Move(30);
    EXPECT_EQ(rig.voice.mpBuffer->GetVolume(), -10000);
    EXPECT_FALSE(rig.voice.mbPlay);
}

// A fade-in of 2^31 ms half way, as the music's.
TEST(CVoiceBuffer, LongFadeKeepsItsVolume)
{
    VoiceRig rig("VoiceLongFade");
    rig.AddFile("V.OGG", Tone(kQ * 3));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.voice.Read("v"));
    ASSERT_NO_FATAL_FAILURE(sound_test::ExpectLongFadeInHalfWay(rig.voice, false));
}

// A decoder that fails on every call (here: closed under the player) would keep
// the buffer looping for ever; after two failed fills the voice counts as ended.
TEST(CVoiceBuffer, VoiceWhoseDecoderKeepsFailingEnds)
{
    VoiceRig rig("VoiceFailing");
    rig.AddFile("V.OGG", Tone(kQ * 8));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.voice.Read("v"));
    ASSERT_TRUE(rig.voice.Play(0, false));
    rig.voice.mSource.CloseDecoder();
    std::vector<int16_t> out;
    ASSERT_GT(rig.RunUntilStopped(1000, &out), 0);
    // Fills at 1 s and 2 s fail (ended), 3 s counts, 4 s stops.
    EXPECT_EQ(rig.voice.mpBuffer->GetFramesPlayed(), 4 * kQ);
    EXPECT_EQ(sound_test::Rms(out, 2 * 44100, 4 * 44100), 0.0);  // failed quarters are silent
}

// A voice from the system's sound theme: 44.1 kHz mono, 52569 frames (1.19 quarters).
TEST(CVoiceBuffer, RealThemeVoiceMatchesTheDecoderAndStopsAfterQuarter1)
{
    const std::string path = "/usr/share/sounds/freedesktop/stereo/suspend-error.oga";
    if (!platform::FileExists(path)) GTEST_SKIP() << "sound-theme-freedesktop is not installed";
    VoiceRig rig("VoiceReal");
    rig.AddCopy("err.oga", path);
    const oggmake::Pcm ref = sound_test::DecodeAll(SoundRig::ReadHost(path));
    ASSERT_EQ(ref.Frames(), 52569u);
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.voice.Read("err.oga"));
    ASSERT_TRUE(rig.voice.Play(0, false));
    std::vector<int16_t> out;
    ASSERT_GT(rig.RunUntilStopped(1000, &out), 0);
    EXPECT_EQ(rig.voice.mpBuffer->GetFramesPlayed(), 2u * 44100);
    const float g = sound_test::GainOf(VolumeTable[255]);
    for (size_t i = 0; i < 2 * 44100; ++i) {
        const float expect = i < ref.Frames() ? float(ref.samples[i]) * g : 0.0f;
        ASSERT_NEAR(out[2 * i], expect, 1.0f) << i;
        ASSERT_EQ(out[2 * i], out[2 * i + 1]);
    }
}

TEST(CVoiceBuffer, SilentWithoutADevice)
{
    CVoiceBuffer v;
    ASSERT_TRUE(v.Initialize(nullptr, nullptr));
    EXPECT_FALSE(v.Read("x"));
    EXPECT_FALSE(v.Play(0, false));
    v.Move(30);
    v.Stop(0);
    v.SetPause(true);
    v.SetMute(true);
}
