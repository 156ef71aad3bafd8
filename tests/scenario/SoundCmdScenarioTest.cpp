// A whole scenario through the real players in simulated time: music with a
// fade-in and BGMWAIT, an effect and a voice waited for, and a fade-out, mixed
// 30 ms per frame; the frames at which the script moves on and the mixed tones
// are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "media/VolumeTable.h"
#include "scenario/SnrCommands.h"
#include "tests/scenario/SoundCmdRig.h"

using sound_cmd::FrameStart;
using sound_cmd::SoundCmdRig;
using sound_cmd::ToneLevel;

namespace {

double GainOf(int32_t attenuation)
{
    return attenuation <= -10000 ? 0.0 : std::pow(10.0, double(attenuation) / 2000.0);
}

}  // namespace

TEST(SoundCmdScenarioTest, MusicEffectAndVoiceWithTheirWaits)
{
    SoundCmdRig s("sndcmd_scenario");
    s.AddTone("BGM", "SONG", 3.0, 220.0, 2);
    s.AddTone("SE", "HIT", 0.3, 1760.0);
    s.AddTone("VOICE", "V020007", 0.5, 660.0);
    const std::string script =
        "BGMLIST 0, \"SONG\"\n"
        "BGMPLAY 0, 0, 1, 600\n"
        "BGMWAIT 0\n"
        "MOV 0, 1\n"
        "SEREAD 1, \"HIT\"\n"
        "SEPLAY 1, 0, 0, 0\n"
        "SEWAIT 1, 2\n"
        "MOV 1, 1\n"
        "VOICELIST 2, \"V02\"\n"
        "VOICEPLAY 2, 7, 1\n"
        "MOV 2, 1\n"
        "BGMSTOP 1, 300\n"
        "MOV 3, 1\n"
        "ATIMES -1\nAWAIT 1, 10, 11, 12, 13, 14\nEND\n";
    ASSERT_TRUE(s.Start(script));

    int reached[4] = {0, 0, 0, 0};
    for (int frame = 1; frame <= 300 && reached[3] == 0; ++frame) {
        s.Frame();
        for (int v = 0; v < 4; ++v)
            if (reached[v] == 0 && s.rig.Var(v) == 1) reached[v] = frame;
    }
    EXPECT_TRUE(s.rig.Boxes().empty());
    // Frame 1 starts the 600 ms fade-in; the 21st Move after it ends the fade, in
    // frame 22, where BGMWAIT ends the frame's run; MOV runs in frame 23.
    EXPECT_EQ(reached[0], 23);
    // SEREAD ends frame 23, SEPLAY frame 24; the 300 ms effect is mixed in frames
    // 25 to 34 and the Move of frame 34 or 35 finds it stopped.
    EXPECT_GE(reached[1], 35);
    EXPECT_LE(reached[1], 36);
    // The half-second voice holds its buffer until a quarter ends after its data.
    EXPECT_GE(reached[2] - reached[1], 500 / 30);
    EXPECT_LE(reached[2] - reached[1], 2100 / 30 + 2);
    // BGMSTOP in the frame after MOV 2: 10 Moves reach 300 ms, the 11th stops.
    EXPECT_EQ(reached[3] - reached[2], 12);
    EXPECT_FALSE(s.bgm.mbPlay);
    EXPECT_FALSE(s.voice.mbPlay);
    EXPECT_EQ(s.rig.Cmd(), snr::kCmdAWAIT);

    const double gain = GainOf(VolumeTable[255]);
    const double full = 16384 * gain;
    struct Segment {
        int from, to;  // frames [from, to)
        double hz;
        double level;  // expected amplitude; 0: silent
        const char* what;
    };
    const Segment segments[] = {
        {2, 3, 220, -1, "fade-in starts low"},
        {23, 25, 220, full, "music at full volume after BGMWAIT"},
        {23, 25, 1760, 0, "no effect before SEPLAY"},
        {26, 34, 1760, full, "effect"},
        {26, 34, 220, full, "music under the effect"},
        {37, 40, 1760, 0, "effect over"},
        {reached[1] + 1, reached[1] + 12, 660, full, "voice"},
        {reached[2] + 1, reached[2] + 3, 660, 0, "voice over"},
        {reached[3] + 1, reached[3] + 2, 220, 0, "music stopped"},
    };
    for (const Segment& g : segments) {
        SCOPED_TRACE(g.what);
        const double level = ToneLevel(s.mixed, g.hz, FrameStart(g.from), FrameStart(g.to));
        if (g.level < 0) EXPECT_LT(level, 0.1 * full);
        else if (g.level == 0) EXPECT_LT(level, 0.03 * full);  // leakage of the other tones only
        else EXPECT_NEAR(level, g.level, g.level * 0.05);
    }
    // The fade-in rises frame by frame up to the full level (the first two frames
    // after Play are mixed at the volume of elapsed 0: silent).
    EXPECT_LT(ToneLevel(s.mixed, 220, FrameStart(2), FrameStart(4)), 0.01 * full);
    double last = 0;
    for (int f = 4; f < 22; f += 4) {
        const double level = ToneLevel(s.mixed, 220, FrameStart(f), FrameStart(f + 1));
        EXPECT_GT(level, last) << f;
        last = level;
    }
}
