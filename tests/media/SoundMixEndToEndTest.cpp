// A headless run through the real players: music fading in, an effect, and a
// voice that ducks the music, mixed in 30 ms frames into a WAV file whose
// segments are then measured tone by tone.
#include <gtest/gtest.h>

#include <cmath>

#include "media/CBGMBuffer.h"
#include "media/CSEBuffer.h"
#include "media/CVoiceBuffer.h"
#include "media/VolumeTable.h"
#include "tests/media/SoundRig.h"

using sound_test::SoundRig;

namespace {

// Gives music, effect and voice a tone of their own, 220, 1760 and 660 Hz, so that each can be
// found again in the one mixed signal. Each pass of the loop first mixes a frame and then lets the
// players move, with the ducking flag carried from the voice to the music in between. The
// collected samples go through a WAV file on disk, and the levels are measured on what is read
// back.
constexpr int kRate = 44100;
constexpr uint32_t kFrame = 1323;  // 30 ms

// Amplitude of one frequency in the left channel over [t0, t1) seconds.
double ToneLevel(const oggmake::Pcm& pcm, double hz, double t0, double t1)
{
    // Correlates the samples with a cosine and a sine; hypot joins both, so the phase of the tone
    // does not matter. The factor 2 / n turns the sum into the peak amplitude: a sine of peak 1000
    // gives about 1000.
    const size_t a = size_t(t0 * kRate), b = size_t(t1 * kRate);
    double re = 0, im = 0;
    for (size_t i = a; i < b; ++i) {
        const double ph = 2 * M_PI * hz * double(i) / kRate;
        re += pcm.samples[2 * i] * std::cos(ph);
        im += pcm.samples[2 * i] * std::sin(ph);
    }
    return 2.0 * std::hypot(re, im) / double(b - a);
}

}  // namespace

TEST(SoundMix, MusicEffectAndDuckedVoiceIntoAWav)
{
    SoundRig rig("SoundMixE2E", "BGM");
    ASSERT_TRUE(rig.ok);
    rig.AddFile("MUSIC.OGG", sound_test::Tone(kRate * 10, kRate, 2, 220.0, 0.5));
    CFileJoin se, voice;
    const std::string base = rig.Dir() + "/";
    platform::MakeDirectory(base + "SE");
    platform::MakeDirectory(base + "VOICE");
    keva_test::WriteFileBytes(base + "SE/HIT.OGG", [] {
        auto v = sound_test::Tone(kRate / 2, kRate, 1, 1760.0, 0.4);
        return std::string(v.begin(), v.end());
    }());
    keva_test::WriteFileBytes(base + "VOICE/LINE.OGG", [] {
        auto v = sound_test::Tone(kRate, kRate, 1, 660.0, 0.5);
        return std::string(v.begin(), v.end());
    }());
    ASSERT_TRUE(se.Initialize(base.c_str(), "SE", ".OGG"));
    ASSERT_TRUE(voice.Initialize(base.c_str(), "VOICE", ".OGG"));

    CBGMBuffer bgm;
    CSEBuffer fx;
    CVoiceBuffer vo;
    ASSERT_TRUE(bgm.Initialize(&rig.ds, rig.Source()));
    ASSERT_TRUE(fx.Initialize(&rig.ds, &se));
    ASSERT_TRUE(vo.Initialize(&rig.ds, &voice));
    // A global switch, so it is set back after the loop to keep later tests in the same process
    // unaffected.
    gbBGMSmallVolume = true;

    ASSERT_TRUE(bgm.Read("music"));
    ASSERT_TRUE(bgm.Play(900, true));
    oggmake::Pcm mixed;
    mixed.channels = 2;
    mixed.rate = kRate;
    for (int frame = 0; frame < 200; ++frame) {
        if (frame == 50) {  // 1.5 s
            ASSERT_GT(fx.PlayAutoFree("hit", 0), 0);
        }
        if (frame == 100) {                                         // 3.0 s
            ASSERT_TRUE(vo.Read("line"));
            ASSERT_TRUE(vo.Play(0, false));
        }
        // Run waits until the feeders of bgm and vo have refilled, so mixing cannot overtake
        // decoding.
        rig.Run(kFrame, kFrame, &mixed.samples, bgm, vo);
        // The frame loop's order; the message window ducks the music while the voice plays.
        fx.Move(30);
        // Set before bgm.Move, which therefore sees it in the same frame. vo.Move comes last, so a
        // voice that stops there reaches the music one frame later.
        bgm.mbSmallVolume = vo.mbPlay;
        bgm.Move(30);
        vo.Move(30);
    }
    gbBGMSmallVolume = false;

    const std::string wavPath = rig.Dir() + "/mix.wav";
    const auto wav = oggmake::WavBytes(mixed);
    ASSERT_TRUE(platform::WriteFileAtomic(wavPath, wav.data(), wav.size()));
    oggmake::Pcm pcm;
    ASSERT_TRUE(oggmake::ParseWav(SoundRig::ReadHost(wavPath), pcm));
    ASSERT_EQ(pcm.Frames(), 200u * kFrame);

    const double g = sound_test::GainOf(VolumeTable[255]);
    // The fixtures' amplitudes on the 16-bit scale: 0.5 * 32768 = 16384 and 0.4 * 32768 = 13107.
    const double music = 16384 * g, effect = 13107 * g, speech = 16384 * g;
    const double ducked = music * sound_test::GainOf(VolumeTable[128]) / g;
    struct Segment {
        double t0, t1, hz, level;
        const char* what;
    };
    const Segment segments[] = {
        {0.0, 0.03, 220, 0, "fade-in starts silent"},
        {1.0, 1.5, 220, music, "music at full volume"},
        {1.0, 1.5, 1760, 0, "no effect yet"},
        {1.6, 1.9, 1760, effect, "effect"},
        {1.6, 1.9, 220, music, "music under the effect"},
        {2.1, 2.9, 1760, 0, "effect over"},
        {3.2, 3.9, 660, speech, "voice"},
        {3.2, 3.9, 220, ducked, "music ducked under the voice"},
        {4.1, 4.9, 660, 0, "voice data over"},
        {4.1, 4.9, 220, ducked, "still ducked until the voice buffer stops at 5 s"},
        {5.3, 5.9, 220, music, "music back to full"},
    };
    for (const Segment& s : segments) {
        const double level = ToneLevel(pcm, s.hz, s.t0, s.t1);
        // A silent segment has no level to take 3% of, so it gets a fixed margin of 30 sample
        // units.
        EXPECT_NEAR(level, s.level, s.level > 0 ? s.level * 0.03 : 30.0) << s.what;
    }
    // The fade-in rises frame by frame.
    double last = 0;
    // Each window of 0.1 s holds 22 whole cycles of 220 Hz.
    for (double t = 0.1; t < 0.9; t += 0.1) {
        const double level = ToneLevel(pcm, 220, t, t + 0.1);
        EXPECT_GT(level, last) << t;
        last = level;
    }
    EXPECT_LT(last, music);
    EXPECT_FALSE(vo.mbPlay);
    EXPECT_TRUE(bgm.mbPlay);
}
