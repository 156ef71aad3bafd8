// Sound commands frame by frame over the real players on a manual device:
// continue flags, waits and their skip cuts, parameter errors, read errors,
// list entries and names cut to their fields, and a window without players.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scenario/SnrCommands.h"
#include "core/GameConst.h"
#include "tests/scenario/SoundCmdRig.h"

using sound_cmd::SoundCmdRig;

namespace {

// A script tail that waits for a key for ever (END would close the program).
constexpr const char* kStay = "ATIMES -1\nAWAIT 1, 10, 11, 12, 13, 14\nEND\n";

// The fixtures every test may use: a looping song, a short effect and a voice
// named after voice prefix "V03" and number 12.
void AddCommonSounds(SoundCmdRig& r)
{
    r.AddTone("BGM", "SONG", 3.0, 220.0, 2);
    r.AddTone("SE", "HIT", 0.3, 1760.0);
    r.AddTone("VOICE", "V030012", 0.5, 660.0);
    r.AddTone("VOICE", "LINE", 0.5, 660.0);
}

}  // namespace

// Only BGMLIST and VOICELIST let the next command run in the same frame.
TEST(SoundCmdTest, ContinueFlagsPerCommand)
{
    struct Row {
        const char* command;
        bool continues;
    };
    const Row rows[] = {
        {"BGMLIST 1, \"SONG\"", true},        {"VOICELIST 3, \"V03\"", true},
        {"BGMPLAY \"SONG\", 0, 1, 0", false}, {"BGMPLAY \"SONG\", 0, 1, 500", false},
        {"BGMSTOP 0, 0", false},              {"BGMSTOP 0, 500", false},
        {"BGMWAIT 0", false},                 {"BGMWAIT 1", false},
        {"VOICEPLAY \"LINE\", 0", false},     {"VOICESTOP", false},
        {"VOICEWAIT", false},                 {"SEPLAY \"HIT\", 0, 0", false},
        {"SEPLAY 5, 0, 0, 0", false},         {"SESTOP 5, 0, 0", false},
        {"SEWAIT 5, 0", false},               {"SEWAIT 5, 2", false},
        {"SEREAD 5, \"HIT\"", false},         {"SEFREE 5", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        SoundCmdRig s("sndcmd_continue");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start(std::string(r.command) + "\nMOV 0, 7\nEND\n"));
        s.Frame();
        EXPECT_EQ(s.rig.Var(0), r.continues ? 7 : 0);
        s.Frame();
        EXPECT_EQ(s.rig.Var(0), 7);
        EXPECT_TRUE(s.rig.Boxes().empty());
    }
}

TEST(SoundCmdTest, ParameterErrorsShowTheirTextsAndStayOnTheCommand)
{
    struct Row {
        const char* command;
        const char* text;
    };
    const Row rows[] = {
        {"BGMLIST 0", "【BGMLIST】パラメータ数が不正エラー(パラメータ数：1個)"},
        {"BGMLIST \"a\", \"b\"", "【BGMLIST】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"BGMLIST 256, \"a\"", "【BGMLIST】パラメータが不正エラー(パラメータ：1番)"},
        {"BGMPLAY \"a\", 0, 0", "【BGMPLAY】パラメータ数が不正エラー(パラメータ数：3個)"},
        {"BGMPLAY 256, 0, 0, 0", "【BGMPLAY】パラメータが不正エラー(パラメータ：1番)"},
        {"BGMPLAY -1, 0, 0, 0", "【BGMPLAY】パラメータが不正エラー(パラメータ：1番)"},
        {"BGMPLAY \"a\", 0, \"b\", 0", "【BGMPLAY】パラメータタイプが不正エラー(パラメータ：3番)"},
        {"BGMSTOP 1", "【BGMSTOP】パラメータ数が不正エラー(パラメータ数：1個)"},
        {"BGMSTOP 1, \"x\"", "【BGMSTOP】パラメータタイプが不正エラー(パラメータ：2番)"},
        {"BGMWAIT 2", "【BGMWAIT】パラメータが不正エラー(パラメータ：1番)"},
        {"BGMWAIT -1", "【BGMWAIT】パラメータが不正エラー(パラメータ：1番)"},
        {"BGMWAIT 0, 0", "【BGMWAIT】パラメータ数が不正エラー(パラメータ数：2個)"},
        {"VOICELIST 0, 1", "【VOICELIST】パラメータタイプが不正エラー(パラメータ：2番)"},
        {"VOICELIST -1, \"v\"", "【VOICELIST】パラメータが不正エラー(パラメータ：1番)"},
        {"VOICEPLAY \"a\"", "【VOICEPLAY】パラメータ数が不正エラー(パラメータ数：1個)"},
        {"VOICEPLAY \"a\", 0, 0", "【VOICEPLAY】パラメータ数が不正エラー(パラメータ数：3個)"},
        {"VOICEPLAY 1, 0", "【VOICEPLAY】パラメータ数が不正エラー(パラメータ数：2個)"},
        {"VOICEPLAY 1, 2, 3, 4", "【VOICEPLAY】パラメータ数が不正エラー(パラメータ数：4個)"},
        {"VOICEPLAY 256, 0, 0", "【VOICEPLAY】パラメータが不正エラー(パラメータ：1番)"},
        {"VOICEPLAY 1, \"x\", 0", "【VOICEPLAY】パラメータタイプが不正エラー(パラメータ：2番)"},
        {"VOICESTOP 1", "【VOICESTOP】パラメータ数が不正エラー(パラメータ数：1個)"},
        {"VOICEWAIT 0", "【VOICEWAIT】パラメータ数が不正エラー(パラメータ数：1個)"},
        {"SEPLAY \"a\", 0, 0, 0", "【SEPLAY】パラメータ数が不正エラー(パラメータ数：4個)"},
        {"SEPLAY 0, 0, 0", "【SEPLAY】パラメータ数が不正エラー(パラメータ数：3個)"},
        {"SEPLAY 0, 0", "【SEPLAY】パラメータ数が不正エラー(パラメータ数：2個)"},
        {"SEPLAY 300, 0, 0, 0", "【SEPLAY】パラメータが不正エラー(パラメータ：1番)"},
        {"SEPLAY \"a\", \"b\", 0", "【SEPLAY】パラメータタイプが不正エラー(パラメータ：2番)"},
        {"SEPLAY 0, 0, 0, \"x\"", "【SEPLAY】パラメータタイプが不正エラー(パラメータ：4番)"},
        {"SESTOP 0, 0", "【SESTOP】パラメータ数が不正エラー(パラメータ数：2個)"},
        {"SESTOP -1, 0, 0", "【SESTOP】パラメータが不正エラー(パラメータ：1番)"},
        {"SEWAIT 0, 3", "【SEWAIT】パラメータが不正エラー(パラメータ：2番)"},
        {"SEWAIT 256, 0", "【SEWAIT】パラメータが不正エラー(パラメータ：1番)"},
        {"SEWAIT \"a\", 0", "【SEWAIT】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"SEREAD 0, 5", "【SEREAD】パラメータタイプが不正エラー(パラメータ：2番)"},
        {"SEREAD 256, \"a\"", "【SEREAD】パラメータが不正エラー(パラメータ：1番)"},
        {"SEFREE 256", "【SEFREE】パラメータが不正エラー(パラメータ：1番)"},
        {"SEFREE", "【SEFREE】パラメータ数が不正エラー(パラメータ数：0個)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        SoundCmdRig s("sndcmd_errors");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start(std::string(r.command) + "\nMOV 0, 1\nEND\n"));
        s.Frame();
        s.Frame();
        ASSERT_EQ(s.rig.Boxes().size(), 1u);
        EXPECT_EQ(s.rig.Boxes()[0], r.text);
        EXPECT_EQ(s.rig.Pos(), 0);
        EXPECT_TRUE(s.rig.mScreen->IsHalted());
        EXPECT_EQ(s.rig.mServices.mbForceClose, 1);
        EXPECT_EQ(s.rig.Var(0), 0);
        EXPECT_FALSE(s.bgm.mbPlay);
    }
}

// Files that cannot be read show the read error and the script goes on; an
// effect played by name reports nothing.
TEST(SoundCmdTest, ReadErrorsShowAndTheScriptGoesOn)
{
    struct Row {
        const char* command;
        const char* text;  // null: no message
    };
    const Row rows[] = {
        {"BGMPLAY \"NOPE\", 1, 1, 1000", "【BGMPLAY】読み込みエラー(ファイル名：NOPE)"},
        {"BGMPLAY 9, 1, 1, 0", "【BGMPLAY】読み込みエラー(ファイル名：)"},  // an empty list entry
        {"VOICEPLAY 7, 3, 1", "【VOICEPLAY】読み込みエラー(ファイル名：0003)"},
        {"VOICEPLAY \"NOPE\", 1", "【VOICEPLAY】読み込みエラー(ファイル名：NOPE)"},
        {"SEREAD 4, \"NOPE\"", "【SEREAD】読み込みエラー(ファイル名：NOPE)"},
        {"SEPLAY \"NOPE\", 100, 1", nullptr},
        {"SEPLAY 4, 100, 1, 0", nullptr},  // an empty slot
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        SoundCmdRig s("sndcmd_read");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start(std::string(r.command) + "\nMOV 0, 1\n" + kStay));
        for (int i = 0; i < 3; ++i) s.Frame();
        EXPECT_EQ(s.rig.Var(0), 1);
        EXPECT_FALSE(s.rig.mScreen->IsHalted());
        EXPECT_EQ(s.rig.mServices.mbForceClose, 0);
        if (r.text) {
            ASSERT_EQ(s.rig.Boxes().size(), 1u);
            EXPECT_EQ(s.rig.Boxes()[0], r.text);
        } else {
            EXPECT_TRUE(s.rig.Boxes().empty());
        }
        EXPECT_EQ(s.rig.mSave.mnSEHandle[4], 0);
    }
}

// BGMPLAY with wait: the wait ends in the frame after the player's fade-in has
// reached its time (the players move before the screen each frame).
TEST(SoundCmdTest, BgmPlayWaitsForTheFadeInFrameExact)
{
    SoundCmdRig s("sndcmd_bgm_fade");
    AddCommonSounds(s);
    ASSERT_TRUE(s.Start("BGMPLAY \"SONG\", 1, 1, 2000\nMOV 0, 1\nEND\n"));
    s.Frame();
    EXPECT_TRUE(s.bgm.mbPlay);
    EXPECT_EQ(s.bgm.mnFadeMode, 1);
    EXPECT_EQ(s.rig.mScreen->mnRunStep, 1);
    // Frame 1 started the fade; each later frame adds 30 ms until 2000 (frame 68),
    // and the Move of frame 69 ends the fade; the script moves on in that frame.
    const int frames = s.FramesUntilPast(0, 200);
    EXPECT_EQ(frames + 1, 69);
    EXPECT_EQ(s.bgm.mnFadeMode, 0);
    EXPECT_EQ(s.rig.mScreen->mnRunStep, 0);
    EXPECT_EQ(s.rig.Var(0), 0);  // BGMPLAY ends the frame's run
    s.Frame();
    EXPECT_EQ(s.rig.Var(0), 1);
    // The output rose from silence to the full level.
    const double early = sound_cmd::ToneLevel(s.mixed, 220, sound_cmd::FrameStart(2), sound_cmd::FrameStart(4));
    const double late = sound_cmd::ToneLevel(s.mixed, 220, sound_cmd::FrameStart(70), sound_cmd::FrameStart(71));
    EXPECT_LT(early, 0.05 * late);
    EXPECT_GT(late, 1000.0);
}

// A click during the wait completes the fade at once; the script goes on in the
// next frame. Ctrl held when the command starts plays at full volume without waiting.
TEST(SoundCmdTest, SkipCutsTheMusicFadeAndTheWait)
{
    {
        SoundCmdRig s("sndcmd_bgm_click");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("BGMPLAY \"SONG\", 1, 1, 2000\nMOV 0, 1\nEND\n"));
        for (int i = 0; i < 10; ++i) s.Frame();
        ASSERT_EQ(s.rig.Pos(), 0);
        s.Frame({VK_LBUTTON});
        EXPECT_EQ(s.rig.Pos(), 0);
        EXPECT_EQ(s.bgm.mbFadeSkip, 1);
        s.Frame();
        EXPECT_EQ(s.bgm.mnFadeMode, 0);
        EXPECT_NE(s.rig.Pos(), 0);
        s.Frame();
        EXPECT_EQ(s.rig.Var(0), 1);
    }
    {
        SoundCmdRig s("sndcmd_bgm_ctrl");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("BGMPLAY \"SONG\", 1, 1, 2000\nMOV 0, 1\nEND\n"));
        s.Frame({}, {VK_CONTROL});
        EXPECT_NE(s.rig.Pos(), 0);
        EXPECT_TRUE(s.bgm.mbPlay);
        EXPECT_EQ(s.bgm.mnFadeMode, 0);
        EXPECT_EQ(s.bgm.mnFadeTime, 0u);
        s.Frame();
        EXPECT_EQ(s.rig.Var(0), 1);
    }
    // The other keys of the sound skip test: Enter pressed, the middle button held,
    // the skip flag and the "NoneEffect" setting.
    for (int way = 0; way < 4; ++way) {
        SCOPED_TRACE(way);
        SoundCmdRig s("sndcmd_bgm_skipways");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("BGMPLAY \"SONG\", 1, 1, 2000\nMOV 0, 1\nEND\n"));
        if (way == 2) s.rig.mScreen->mbSkip = 1;
        if (way == 3) s.rig.mServices.mbNoneEffect = 1;
        if (way == 0) s.Frame({VK_RETURN});
        else if (way == 1) s.Frame({}, {VK_MBUTTON});
        else s.Frame();
        EXPECT_NE(s.rig.Pos(), 0);
        EXPECT_EQ(s.bgm.mnFadeMode, 0);
    }
}

// BGMSTOP 1, 1000 waits until the music has faded out and stopped; BGMWAIT 1 the same
// for a fade-out started without wait; BGMWAIT 0 passes when nothing fades.
TEST(SoundCmdTest, BgmStopAndBgmWaitFollowTheFadeOut)
{
    {
        SoundCmdRig s("sndcmd_bgm_stop");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("BGMPLAY \"SONG\", 0, 1, 0\nBGMSTOP 1, 1000\nMOV 0, 1\nEND\n"));
        s.Frame();
        s.Frame();  // BGMSTOP starts the fade-out
        const int pos = s.rig.Pos();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdBGMSTOP);
        EXPECT_EQ(s.bgm.mnFadeMode, 2);
        // 34 Moves bring elapsed to 1000, the 35th stops the music.
        const int frames = s.FramesUntilPast(pos, 100);
        EXPECT_EQ(frames, 35);
        EXPECT_FALSE(s.bgm.mbPlay);
        s.Frame();
        EXPECT_EQ(s.rig.Var(0), 1);
        const size_t end = s.mixed.size() / 2;
        EXPECT_EQ(sound_cmd::ToneLevel(s.mixed, 220, end - sound_cmd::kFrameSamples, end), 0.0);
    }
    {
        SoundCmdRig s("sndcmd_bgm_wait");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("BGMPLAY \"SONG\", 0, 1, 0\nBGMWAIT 0\nBGMSTOP 0, 600\nBGMWAIT 0\nBGMWAIT 1\n"
                            "MOV 0, 1\nEND\n"));
        s.Frame();
        s.Frame();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdBGMSTOP);  // BGMWAIT 0 without a fade-in passed at once
        s.Frame();
        s.Frame();
        EXPECT_EQ(s.bgm.mnFadeMode, 2);
        const int pos = s.rig.Pos();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdBGMWAIT);
        // 600 ms: 20 Moves to reach the time, the 21st ends it.
        EXPECT_EQ(s.FramesUntilPast(pos, 100), 20);
        EXPECT_FALSE(s.bgm.mbPlay);
        s.Frame();
        EXPECT_EQ(s.rig.Var(0), 1);
    }
}

// VOICEPLAY 3, 12, 1 plays prefix 3 followed by "0012" and waits for its end; in
// skip mode it plays nothing (not even a read is tried) and goes on.
TEST(SoundCmdTest, VoicePlayByEntryWaitsAndSkipPlaysNothing)
{
    {
        SoundCmdRig s("sndcmd_voice");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("VOICELIST 3, \"V03\"\nVOICEPLAY 3, 12, 1\nMOV 0, 1\nEND\n"));
        s.Frame();
        EXPECT_TRUE(s.voice.mbPlay);
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdVOICEPLAY);
        const int pos = s.rig.Pos();
        const int frames = s.FramesUntilPast(pos, 200);
        ASSERT_GT(frames, 0);
        EXPECT_FALSE(s.voice.mbPlay);
        // The voice buffer stops at a quarter's end after the data: 1 or 2 s.
        EXPECT_GE(frames * 30, 500);
        EXPECT_LE(frames * 30, 2100);
        EXPECT_TRUE(s.rig.Boxes().empty());
        const double voiced = sound_cmd::ToneLevel(s.mixed, 660, sound_cmd::FrameStart(3), sound_cmd::FrameStart(14));
        EXPECT_GT(voiced, 1000.0);
    }
    {
        SoundCmdRig s("sndcmd_voice_skip");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("VOICEPLAY 3, 12, 1\nVOICEPLAY \"MISSING\", 1\nMOV 0, 1\nEND\n"));
        s.rig.mScreen->mbSkip = 1;
        s.Frame();
        s.Frame();
        s.Frame();
        EXPECT_EQ(s.rig.Var(0), 1);
        EXPECT_FALSE(s.voice.mbPlay);
        EXPECT_TRUE(s.rig.Boxes().empty());
    }
}

// VOICEWAIT waits while the voice plays; in skip mode it stops the voice and goes
// on in the same call. A skip during VOICEPLAY's wait stops the voice too.
TEST(SoundCmdTest, VoiceWaitAndSkipStopTheVoice)
{
    {
        SoundCmdRig s("sndcmd_voicewait");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("VOICEPLAY \"LINE\", 0\nVOICEWAIT\nMOV 0, 1\nEND\n"));
        s.Frame();
        s.Frame();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdVOICEWAIT);
        for (int i = 0; i < 5; ++i) s.Frame();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdVOICEWAIT);
        EXPECT_TRUE(s.voice.mbPlay);
        s.Frame({}, {VK_CONTROL});
        EXPECT_FALSE(s.voice.mbPlay);
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdMOV);
    }
    {
        SoundCmdRig s("sndcmd_voiceplay_skip");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("VOICEPLAY \"LINE\", 1\nVOICESTOP\nMOV 0, 1\nEND\n"));
        s.Frame();
        s.Frame();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdVOICEPLAY);
        s.Frame({VK_LBUTTON});
        EXPECT_FALSE(s.voice.mbPlay);
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdVOICESTOP);
        s.Frame();
        s.Frame();
        EXPECT_EQ(s.rig.Var(0), 1);
    }
}

// Effects by slot: SEREAD fills the slot, SEPLAY with wait and fade-in 0 goes on
// after one frame, SEWAIT slot, 2 waits for the end, SEFREE empties the slot;
// SEREAD over a filled slot frees the old handle first.
TEST(SoundCmdTest, EffectSlotsPlayWaitAndFree)
{
    SoundCmdRig s("sndcmd_se");
    AddCommonSounds(s);
    ASSERT_TRUE(s.Start("SEREAD 2, \"HIT\"\nSEPLAY 2, 0, 1, 0\nSEWAIT 2, 2\nMOV 0, 1\n"
                        "SEREAD 2, \"HIT\"\nSEREAD 2, \"HIT\"\nSEFREE 2\nMOV 1, 1\nEND\n"));
    s.Frame();
    const int32_t handle = s.rig.mSave.mnSEHandle[2];
    EXPECT_GT(handle, 0);
    s.Frame();  // SEPLAY starts, waits
    EXPECT_EQ(s.rig.Cmd(), snr::kCmdSEPLAY);
    EXPECT_TRUE(s.se.IsPlay(handle));
    s.Frame();  // fade mode 0: goes on
    EXPECT_EQ(s.rig.Cmd(), snr::kCmdSEWAIT);
    const int pos = s.rig.Pos();
    const int frames = s.FramesUntilPast(pos, 100);
    // 300 ms of effect: the Move that finds the buffer stopped ends the wait.
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 12);
    EXPECT_FALSE(s.se.IsPlay(handle));
    for (int i = 0; i < 6; ++i) s.Frame();
    EXPECT_EQ(s.rig.Var(0), 1);
    EXPECT_EQ(s.rig.Var(1), 1);
    EXPECT_EQ(s.rig.mSave.mnSEHandle[2], 0);
    // Every channel was freed again: no channel is left in use.
    for (int h = 1; h <= CSEBuffer::kSlots; ++h) EXPECT_EQ(s.se.GetChannel(h), nullptr) << h;
    const double hit = sound_cmd::ToneLevel(s.mixed, 1760, sound_cmd::FrameStart(3), sound_cmd::FrameStart(11));
    EXPECT_GT(hit, 1000.0);
    EXPECT_TRUE(s.rig.Boxes().empty());
}

// A looping effect never ends by itself: SEWAIT slot, 2 waits until the skip test
// stops it (the stop is seen in the next frame). SESTOP with wait follows a fade-out.
TEST(SoundCmdTest, LoopingEffectWaitEndsOnlyBySkipAndSeStopWaitsForTheFadeOut)
{
    {
        SoundCmdRig s("sndcmd_se_loop");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("SEREAD 0, \"HIT\"\nSEPLAY 0, 0, 0, 1\nSEWAIT 0, 2\nMOV 0, 1\nEND\n"));
        for (int i = 0; i < 100; ++i) s.Frame();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdSEWAIT);
        const int32_t handle = s.rig.mSave.mnSEHandle[0];
        EXPECT_TRUE(s.se.IsPlay(handle));
        s.Frame({VK_RETURN});
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdSEWAIT);
        s.Frame();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdMOV);
        EXPECT_FALSE(s.se.IsPlay(handle));
    }
    {
        SoundCmdRig s("sndcmd_se_stop");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("SEREAD 0, \"HIT\"\nSEPLAY 0, 0, 0, 1\nSESTOP 0, 300, 1\nMOV 0, 1\nEND\n"));
        s.Frame();
        s.Frame();
        s.Frame();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdSESTOP);
        const int32_t handle = s.rig.mSave.mnSEHandle[0];
        EXPECT_EQ(s.se.GetFadeMode(handle), 2);
        const int pos = s.rig.Pos();
        // 10 Moves reach 300 ms, the 11th stops the buffer, the 12th sees it stopped.
        EXPECT_EQ(s.FramesUntilPast(pos, 100), 12);
        EXPECT_FALSE(s.se.IsPlay(handle));
    }
}

// SEWAIT modes 0 and 1 wait for a fade-in or fade-out of the slot's channel; the
// skip test completes the fade.
TEST(SoundCmdTest, SeWaitFollowsTheChannelFades)
{
    SoundCmdRig s("sndcmd_se_fades");
    AddCommonSounds(s);
    ASSERT_TRUE(s.Start("SEREAD 0, \"HIT\"\nSEPLAY 0, 900, 0, 1\nSEWAIT 0, 0\nSESTOP 0, 900, 0\nSEWAIT 0, 1\n"
                        "MOV 0, 1\nEND\n"));
    s.Frame();
    s.Frame();
    s.Frame();
    const int32_t handle = s.rig.mSave.mnSEHandle[0];
    EXPECT_EQ(s.rig.Cmd(), snr::kCmdSEWAIT);
    EXPECT_EQ(s.se.GetFadeMode(handle), 1);
    // 900 ms: 30 Moves from the first one after Play, the 31st ends the fade.
    int pos = s.rig.Pos();
    EXPECT_EQ(s.FramesUntilPast(pos, 100), 30);
    s.Frame();  // SESTOP starts the fade-out
    EXPECT_EQ(s.se.GetFadeMode(handle), 2);
    pos = s.rig.Pos();
    s.Frame();
    s.Frame();
    EXPECT_EQ(s.rig.Pos(), pos);
    s.Frame({VK_LBUTTON});  // the fade completes on the next Move
    EXPECT_EQ(s.rig.Pos(), pos);
    s.Frame();
    EXPECT_NE(s.rig.Pos(), pos);
    EXPECT_EQ(s.se.GetFadeMode(handle), 0);
    s.Frame();
    EXPECT_EQ(s.rig.Var(0), 1);
}

// Waits that the players alone would never end: an effect shorter than its fade-in
// ends SEPLAY's wait when it stops; a very long fade-in or fade-out is cut by the
// skip test; a negative fade time is no fade.
TEST(SoundCmdTest, EveryEffectWaitEnds)
{
    {
        SoundCmdRig s("sndcmd_se_short");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("SEREAD 0, \"HIT\"\nSEPLAY 0, 5000, 1, 0\nMOV 0, 1\nEND\n"));
        s.Frame();
        s.Frame();
        const int32_t handle = s.rig.mSave.mnSEHandle[0];
        const int frames = s.FramesUntilPast(s.rig.Pos(), 100);
        EXPECT_GE(frames, 9);
        EXPECT_LE(frames, 12);
        EXPECT_FALSE(s.se.IsPlay(handle));
        EXPECT_EQ(s.se.GetFadeMode(handle), 1);  // the channel itself stays in its fade
    }
    {
        SoundCmdRig s("sndcmd_se_longfade");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("SEREAD 0, \"HIT\"\nSEPLAY 0, 60000, 1, 1\nSESTOP 0, 60000, 1\nMOV 0, 1\nEND\n"));
        s.Frame();
        s.Frame();
        for (int i = 0; i < 20; ++i) s.Frame();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdSEPLAY);
        s.Frame({VK_LBUTTON});
        s.Frame();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdSESTOP);
        s.Frame();  // SESTOP starts its minute-long fade-out
        for (int i = 0; i < 20; ++i) s.Frame();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdSESTOP);
        s.Frame({VK_LBUTTON});
        s.Frame();
        s.Frame();
        EXPECT_EQ(s.rig.Cmd(), snr::kCmdMOV);
    }
    {
        SoundCmdRig s("sndcmd_negative_fade");
        AddCommonSounds(s);
        ASSERT_TRUE(s.Start("BGMPLAY \"SONG\", 1, 1, -1\nMOV 0, 1\nEND\n"));
        s.Frame();
        EXPECT_EQ(s.bgm.mnFadeMode, 0);
        EXPECT_EQ(s.bgm.mnFadeTime, 0u);
        s.Frame();
        s.Frame();
        EXPECT_EQ(s.rig.Var(0), 1);
    }
}

// List entries keep at most 63 bytes, cut on a character boundary; names handed to
// the players at most 255 bytes.
TEST(SoundCmdTest, LongNamesAreCutToTheirFields)
{
    std::string longName = "AB";
    for (int i = 0; i < 40; ++i) longName += "あ";
    std::string longFile(600, 'Q');
    SoundCmdRig s("sndcmd_names");
    AddCommonSounds(s);
    ASSERT_TRUE(s.Start("BGMLIST 0, \"" + longName + "\"\nVOICELIST 1, \"" + std::string(100, 'P') +
                        "\"\nBGMPLAY \"" + longFile + "\", 0, 0, 0\nVOICEPLAY 1, 5, 0\nSEREAD 0, \"" + longFile +
                        "\"\nMOV 0, 1\nEND\n"));
    for (int i = 0; i < 5; ++i) s.Frame();
    EXPECT_EQ(s.rig.Var(0), 1);
    const char* entry = s.rig.mSave.mBGMList[0];
    // "AB" and 30 double-byte characters: the 31st would need bytes 62 and 63.
    EXPECT_EQ(strnlen(entry, kSaveNameSize), 62u);
    EXPECT_EQ(std::string(entry, 62), Sj(longName.c_str()).substr(0, 62));
    EXPECT_EQ(std::string(s.rig.mSave.mVoiceList[1]), std::string(63, 'P'));
    ASSERT_EQ(s.rig.Boxes().size(), 3u);
    EXPECT_EQ(s.rig.Boxes()[0], "【BGMPLAY】読み込みエラー(ファイル名：" + std::string(255, 'Q') + ")");
    EXPECT_EQ(s.rig.Boxes()[1], "【VOICEPLAY】読み込みエラー(ファイル名：" + std::string(63, 'P') + "0005)");
    EXPECT_EQ(s.rig.Boxes()[2], "【SEREAD】読み込みエラー(ファイル名：" + std::string(255, 'Q') + ")");
}

// A window without players: nothing crashes, reads show their errors, stops and
// waits go on at once, the lists are still kept.
TEST(SoundCmdTest, WithoutPlayersEveryCommandGoesOn)
{
    const std::string script =
        "BGMLIST 0, \"SONG\"\nVOICELIST 3, \"V03\"\n"
        "BGMPLAY 0, 1, 1, 1000\nBGMWAIT 0\nBGMWAIT 1\nBGMSTOP 1, 1000\n"
        "VOICEPLAY 3, 12, 1\nVOICEPLAY \"LINE\", 1\nVOICEWAIT\nVOICESTOP\n"
        "SEREAD 1, \"HIT\"\nSEPLAY 1, 100, 1, 1\nSEPLAY \"HIT\", 100, 1\nSEWAIT 1, 0\nSEWAIT 1, 2\n"
        "SESTOP 1, 100, 1\nSEFREE 1\nMOV 0, 1\n" +
        std::string(kStay);
    SoundCmdRig s("sndcmd_noplayers");
    AddCommonSounds(s);
    ASSERT_TRUE(s.Start(script, false));
    for (int i = 0; i < 20; ++i) s.Frame();
    EXPECT_EQ(s.rig.Var(0), 1);
    EXPECT_EQ(std::string(s.rig.mSave.mBGMList[0]), "SONG");
    EXPECT_EQ(std::string(s.rig.mSave.mVoiceList[3]), "V03");
    const std::vector<std::string> expected = {
        "【BGMPLAY】読み込みエラー(ファイル名：SONG)",
        "【VOICEPLAY】読み込みエラー(ファイル名：V030012)",
        "【VOICEPLAY】読み込みエラー(ファイル名：LINE)",
        "【SEREAD】読み込みエラー(ファイル名：HIT)",
    };
    EXPECT_EQ(s.rig.Boxes(), expected);
    EXPECT_FALSE(s.rig.mScreen->IsHalted());
}
