// The music player in simulated time over real Ogg Vorbis.
#include <gtest/gtest.h>

#include "media/CBGMBuffer.h"
#include "media/VolumeTable.h"
#include "tests/media/SoundRig.h"

using platform::SoundBuffer;
using sound_test::SoundRig;
using sound_test::Tone;

namespace {

// 11025 Hz mono: a quarter is 22050 frames of the track, 88200 device frames.
constexpr uint32_t kQ = 22050;
constexpr uint32_t kFrame = 1323;  // 30 ms of the device

struct BgmRig : SoundRig {
    explicit BgmRig(const std::string& name) : SoundRig(name, "BGM") {}
    CBGMBuffer bgm;
    bool Start() { return ok && bgm.Initialize(&ds, Source()); }
    // Runs frames of 30 ms with a Move after each, until the music stops or `maxFrames` pass.
    int RunUntilStopped(int maxFrames)
    {
        for (int f = 0; f < maxFrames; ++f) {
            Run(kFrame, kFrame, nullptr, bgm);
            bgm.Move(30);
            if (!bgm.mbPlay) return f + 1;
        }
        return -1;
    }
};

}  // namespace

TEST(CBGMBuffer, CmpFNameIgnoresCaseAndExtension)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {{"BGM01", "bgm01.ogg", true}, {"Bgm01.OGG", "bgm01", true}, {"bgm01", "bgm010", false},
                          {"a.b.ogg", "A.B.wav", true},      {"", ".ogg", true},          {"bgm01", "bgm02", false}};
    for (const Case& c : cases) EXPECT_EQ(CBGMBuffer::CmpFName(c.a, c.b), c.same) << c.a << " " << c.b;
    // Trail bytes are not letters: "\x83\x41" and "\x83\x61" are two different characters.
    EXPECT_FALSE(CBGMBuffer::CmpFName("bgm\x83\x41", "BGM\x83\x61"));
    EXPECT_TRUE(CBGMBuffer::CmpFName("bgm\x83\x41", "BGM\x83\x41.ogg"));
    // Longer than the name field: cut, never overrun.
    const std::string longName(400, 'x');
    EXPECT_TRUE(CBGMBuffer::CmpFName(longName.c_str(), std::string(300, 'X').c_str()));
}

// Length of a non-looping track -> frames of the buffer played when it stops.
// The data ends in some quarter; the buffer turns one-shot at the next refill of
// quarter 0 that finds the end already met and stops after quarter 3.
TEST(CBGMBuffer, NonLoopingTrackStopsAtTheEndOfQuarter3AfterTheEnd)
{
    struct Case {
        uint32_t length;
        uint32_t stopAt;
    };
    const Case cases[] = {
        {kQ / 2, 4 * kQ}, {3 * kQ, 4 * kQ}, {4 * kQ - 1, 4 * kQ}, {4 * kQ, 8 * kQ}, {7 * kQ, 8 * kQ}, {8 * kQ, 12 * kQ},
    };
    for (const Case& c : cases) {
        BgmRig rig("BgmEnd" + std::to_string(c.length));
        rig.AddFile("TRACK.OGG", Tone(c.length));
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(rig.bgm.Read("track"));
        ASSERT_TRUE(rig.bgm.Play(0, false));
        const int frames = rig.RunUntilStopped(1000);
        ASSERT_GT(frames, 0) << c.length;
        EXPECT_EQ(rig.bgm.mpBuffer->GetFramesPlayed(), c.stopAt) << c.length;
        // Move sees the stop in the frame in which it happened.
        EXPECT_EQ(uint32_t(frames), (c.stopAt * 4 + kFrame - 1) / kFrame) << c.length;
        EXPECT_TRUE(rig.bgm.mSource.IsOpen());  // the decoder stays open until the next Read
        rig.bgm.StreamClose();
        EXPECT_FALSE(rig.bgm.mSource.IsOpen());
    }
}

// The first half is decoded before Play takes its loop flag: a short one-shot
// right after Initialize (loop on) repeats through the first half.
TEST(CBGMBuffer, FirstFillUsesTheLoopFlagOfTheLastPlay)
{
    BgmRig rig("BgmFirstFill");
    rig.AddFile("SHORT.OGG", Tone(kQ / 2));
    ASSERT_TRUE(rig.Start());
    auto levelAfterTheTrack = [&] {
        std::vector<int16_t> out;
        rig.Run(4 * kQ * 2, kFrame, &out, rig.bgm);  // two quarters of device time (4 device frames per frame)
        return sound_test::Rms(out, 4 * kQ / 2 + 4 * 2000, 4 * kQ * 2);
    };
    ASSERT_TRUE(rig.bgm.Read("short"));
    ASSERT_TRUE(rig.bgm.Play(0, false));
    EXPECT_GT(levelAfterTheTrack(), 1000.0);  // the track again
    ASSERT_TRUE(rig.bgm.Read("short"));
    ASSERT_TRUE(rig.bgm.Play(0, false));
    EXPECT_EQ(levelAfterTheTrack(), 0.0);  // silence after one pass
}

TEST(CBGMBuffer, LoopingTrackWrapsSeamlesslyInsideAFill)
{
    BgmRig rig("BgmLoop");
    const auto bytes = Tone(30011, 44100, 1, 440.0, 0.6);
    rig.AddFile("LOOP.OGG", bytes);
    const oggmake::Pcm ref = sound_test::DecodeAll(bytes);
    ASSERT_EQ(ref.Frames(), 30011u);
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.bgm.Read("LOOP"));
    ASSERT_TRUE(rig.bgm.Play(0, true));
    std::vector<int16_t> out;
    rig.Run(44100 * 5, kFrame, &out, rig.bgm);  // past two refills
    const float g = sound_test::GainOf(VolumeTable[255]);
    for (size_t i = 0; i < 44100 * 5; ++i) {
        const float expect = float(ref.samples[i % 30011]) * g;
        ASSERT_NEAR(out[2 * i], expect, 1.0f) << i;
    }
    EXPECT_TRUE(rig.bgm.mbPlay);
    EXPECT_FALSE(rig.bgm.mbEnd);
}

TEST(CBGMBuffer, FadeInAndOutAsFrameToAttenuation)
{
    BgmRig rig("BgmFade");
    rig.AddFile("T.OGG", Tone(kQ * 3));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.bgm.Read("T"));
    ASSERT_TRUE(rig.bgm.Play(300, true));
    EXPECT_EQ(rig.bgm.mpBuffer->GetVolume(), -10000);
    const int32_t fadeIn[] = {-10000, -2995, -2282, -1883, -1589, -1370, -1184, -1032, -896, -780, -673, -673};
    for (int32_t att : fadeIn) {
        rig.bgm.Move(30);
        EXPECT_EQ(rig.bgm.mpBuffer->GetVolume(), att);
    }
    EXPECT_EQ(rig.bgm.mnFadeMode, 0);
    rig.bgm.Stop(300);
    const int32_t fadeOut[] = {-673, -776, -896, -1027, -1184, -1362, -1589, -1870, -2282, -2956, -10000};
    for (int32_t att : fadeOut) {
        EXPECT_TRUE(rig.bgm.mbPlay);
        rig.bgm.Move(30);
        EXPECT_EQ(rig.bgm.mpBuffer->GetVolume(), att);
    }
    EXPECT_FALSE(rig.bgm.mbPlay);  // stopped on the frame that reached silence
    EXPECT_EQ(rig.bgm.mpBuffer->GetStatus(), 0u);
    EXPECT_FALSE(rig.bgm.mSource.IsOpen());
}

TEST(CBGMBuffer, FinishFadeRequestMadeWhileSilentCompletesTheNextFadeIn)
{
    BgmRig rig("BgmFinishFade");
    rig.AddFile("T.OGG", Tone(kQ));
    ASSERT_TRUE(rig.Start());
    rig.bgm.mbFadeSkip = 1;
    rig.bgm.Move(30);  // nothing plays: stays pending
    ASSERT_TRUE(rig.bgm.Read("T"));
    ASSERT_TRUE(rig.bgm.Play(3000, true));
    rig.bgm.Move(30);
    EXPECT_EQ(rig.bgm.mpBuffer->GetVolume(), -673);
    EXPECT_EQ(rig.bgm.mnFadeMode, 0);
}

TEST(CBGMBuffer, DucksToHalfWhileAVoiceSpeaksOnlyWithTheSetting)
{
    BgmRig rig("BgmDuck");
    rig.AddFile("T.OGG", Tone(kQ));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.bgm.Read("T"));
    ASSERT_TRUE(rig.bgm.Play(0, true));
    gbBGMSmallVolume = false;
    rig.bgm.mbSmallVolume = 1;
    rig.bgm.Move(30);
    EXPECT_EQ(rig.bgm.mpBuffer->GetVolume(), -673);
    gbBGMSmallVolume = true;
    const int32_t down[] = {-834, -1027, -1265, -1362, -1362};
    for (int32_t att : down) {
        rig.bgm.Move(30);
        EXPECT_EQ(rig.bgm.mpBuffer->GetVolume(), att);
    }
    EXPECT_EQ(rig.bgm.mnSmallVolume, 128);
    rig.bgm.mbSmallVolume = 0;
    const int32_t up[] = {-1096, -891, -721, -673};
    for (int32_t att : up) {
        rig.bgm.Move(30);
        EXPECT_EQ(rig.bgm.mpBuffer->GetVolume(), att);
    }
    gbBGMSmallVolume = false;
}

// Fades of up to 2^32 ms and frames of any length: elapsed time × volume is
// taken in 64 bits, the fade clock stops at its end instead of wrapping round.
TEST(CBGMBuffer, LongFadesAndLongFramesKeepTheirVolumes)
{
    BgmRig rig("BgmLongFade");
    rig.AddFile("T.OGG", Tone(kQ * 3));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.bgm.Read("T"));
    // A fade-in of 2^31 ms, half way.
    ASSERT_NO_FATAL_FAILURE(sound_test::ExpectLongFadeInHalfWay(rig.bgm, true));
    // A fade-out of 2^31 ms, three quarters through: 255 - 191.
    rig.bgm.Stop(0x80000000u);
    rig.bgm.Move(0x60000000u);
    rig.bgm.Move(0);
    EXPECT_EQ(rig.bgm.mpBuffer->GetVolume(), VolumeTable[64]);
    // The longest fade-in, a frame from its end: the clock reaches the end.
    ASSERT_TRUE(rig.bgm.Play(0xFFFFFFFFu, true));
    rig.bgm.Move(0xFFFFFF00u);
    rig.bgm.Move(0x200u);
    EXPECT_EQ(rig.bgm.mnFadeElapsed, 0xFFFFFFFFu);
    rig.bgm.Move(0);
    EXPECT_EQ(rig.bgm.mpBuffer->GetVolume(), VolumeTable[255]);
    EXPECT_EQ(rig.bgm.mnFadeMode, 0);
    // Ducking under a voice over one very long frame goes all the way down.
    gbBGMSmallVolume = true;
    rig.bgm.mbSmallVolume = 1;
    rig.bgm.Move(0xFFFFFF00u);
    EXPECT_EQ(rig.bgm.mnSmallVolume, 128);
    rig.bgm.mbSmallVolume = 0;
    rig.bgm.Move(0xFFFFFF00u);
    EXPECT_EQ(rig.bgm.mnSmallVolume, 255);
    gbBGMSmallVolume = false;
}

TEST(CBGMBuffer, PauseNestsAndResumeContinuesWhereItStood)
{
    BgmRig rig("BgmPause");
    rig.AddFile("T.OGG", Tone(kQ * 3));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.bgm.Read("T"));
    ASSERT_TRUE(rig.bgm.Play(0, true));
    rig.Run(kFrame * 10, kFrame, nullptr, rig.bgm);
    const uint32_t pos = rig.bgm.mpBuffer->GetCurrentPosition();
    rig.bgm.SetPause(true);
    rig.bgm.SetPause(true);
    rig.bgm.SetPause(false);
    rig.Run(kFrame * 10, kFrame, nullptr, rig.bgm);
    EXPECT_EQ(rig.bgm.mpBuffer->GetStatus(), 0u);
    EXPECT_EQ(rig.bgm.mpBuffer->GetCurrentPosition(), pos);
    rig.bgm.SetPause(false);
    EXPECT_EQ(rig.bgm.mpBuffer->GetStatus(), SoundBuffer::kStatusPlaying | SoundBuffer::kStatusLooping);
    rig.Run(kFrame, kFrame, nullptr, rig.bgm);
    EXPECT_EQ(rig.bgm.mpBuffer->GetCurrentPosition(), 11 * kFrame / 4 * 2);  // fractions of a frame kept too
    // A fade-out asked for while paused stops at once.
    rig.bgm.SetPause(true);
    rig.bgm.Stop(1000);
    EXPECT_FALSE(rig.bgm.mbPlay);
}

TEST(CBGMBuffer, LostBufferIsRestoredAndRefilledOnResume)
{
    BgmRig rig("BgmLost");
    const auto bytes = Tone(kQ * 8, 44100, 1, 440.0, 0.5);
    rig.AddFile("T.OGG", bytes);
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.bgm.Read("T"));
    ASSERT_TRUE(rig.bgm.Play(0, true));
    rig.bgm.SetPause(true);
    rig.ds.mpDevice->LoseAllBuffers();
    rig.bgm.SetPause(false);
    EXPECT_EQ(rig.bgm.mpBuffer->GetStatus(), SoundBuffer::kStatusPlaying | SoundBuffer::kStatusLooping);
    std::vector<int16_t> out;
    rig.Run(4410, 4410, &out, rig.bgm);
    EXPECT_GT(sound_test::Rms(out, 0, 4410), 1000.0);  // the next decoded data, not the lost silence
}

TEST(CBGMBuffer, CacheIsTakenByTheSameNameAndDroppedByAnother)
{
    BgmRig rig("BgmCache");
    rig.AddFile("A.OGG", Tone(kQ));
    rig.AddFile("B.OGG", Tone(kQ));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.bgm.Cache("a"));
    EXPECT_TRUE(rig.bgm.mpCache);
    ASSERT_TRUE(platform::RemoveFile(rig.Dir() + "/BGM/A.OGG"));
    ASSERT_TRUE(rig.bgm.Read("A.ogg"));  // taken over
    EXPECT_FALSE(rig.bgm.mpCache);
    EXPECT_STREQ(rig.bgm.mszName, "A");
    rig.AddFile("A.OGG", Tone(kQ));
    ASSERT_TRUE(rig.bgm.Cache("a"));
    ASSERT_TRUE(rig.bgm.Read("b"));  // another name: read from the source, the cache dropped
    EXPECT_FALSE(rig.bgm.mpCache);
    ASSERT_TRUE(rig.bgm.Play(0, true));
    EXPECT_TRUE(rig.bgm.CheckPlaying("B.OGG"));
    EXPECT_FALSE(rig.bgm.CheckPlaying("A"));
    EXPECT_FALSE(rig.bgm.Cache("missing"));
}

TEST(CBGMBuffer, BufferIsKeptForTheSameFormatAndRemadeForAnother)
{
    BgmRig rig("BgmFormat");
    rig.AddFile("M1.OGG", Tone(kQ, 11025, 1));
    rig.AddFile("M2.OGG", Tone(kQ, 11025, 1));
    rig.AddFile("S.OGG", Tone(kQ, 22050, 2));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.bgm.Read("M1"));
    const SoundBuffer* first = rig.bgm.mpBuffer.get();
    ASSERT_TRUE(rig.bgm.Read("M2"));
    EXPECT_EQ(rig.bgm.mpBuffer.get(), first);
    ASSERT_TRUE(rig.bgm.Read("S"));
    EXPECT_EQ(rig.bgm.mpBuffer->GetFormat(), (platform::SoundFormat{2, 22050, 16}));
    EXPECT_EQ(rig.bgm.mpBuffer->GetSize(), 22050u * 4 * 8);
    EXPECT_EQ(rig.bgm.mnQuarter, 22050u * 4 * 2);
}

TEST(CBGMBuffer, RefusesMissingAndNonOggTracksAndRunsSilentWithoutADevice)
{
    BgmRig rig("BgmRefuse");
    rig.AddFile("TEXT.OGG", std::vector<uint8_t>{'n', 'o', 't', ' ', 'o', 'g', 'g'});
    std::vector<uint8_t> fake = {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0};
    rig.AddFile("FAKE.OGG", fake);
    ASSERT_TRUE(rig.Start());
    EXPECT_FALSE(rig.bgm.Read("missing"));
    EXPECT_FALSE(rig.bgm.Read("text"));
    EXPECT_FALSE(rig.bgm.Read("fake"));
    EXPECT_FALSE(rig.bgm.Play(0, true));

    CBGMBuffer silent;
    ASSERT_TRUE(silent.Initialize(nullptr, rig.Source()));
    EXPECT_FALSE(silent.Read("text"));
    EXPECT_FALSE(silent.Play(0, true));
    silent.Move(30);
    silent.Stop(0);
    silent.SetPause(true);
    silent.SetVolume(10);
}

// A real track from the system's sound theme: 48 kHz stereo, 294128 frames
// (3.06 quarters), resampled to the device; it stops after four quarters.
TEST(CBGMBuffer, RealThemeTrackPlaysOnceAndStopsAtTheQuarterRule)
{
    const std::string path = "/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga";
    if (!platform::FileExists(path)) GTEST_SKIP() << "sound-theme-freedesktop is not installed";
    BgmRig rig("BgmReal");
    rig.AddCopy("alarm.oga", path);
    const oggmake::Pcm ref = sound_test::DecodeAll(SoundRig::ReadHost(path));
    ASSERT_EQ(ref.Frames(), 294128u);
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.bgm.Read("alarm.oga"));
    EXPECT_STREQ(rig.bgm.mszName, "alarm");
    rig.bgm.mbLoop = 0;
    ASSERT_TRUE(rig.bgm.Play(0, false));
    ASSERT_GT(rig.RunUntilStopped(400), 0);
    EXPECT_EQ(rig.bgm.mpBuffer->GetFramesPlayed(), 4u * 96000);
}

// 96 kHz stereo from the sound theme: the buffer is 8 s of that format and the
// mixer resamples it; the track (0.44 of a quarter) stops after four quarters.
TEST(CBGMBuffer, RealHighRateTrackIsResampled)
{
    const std::string path = "/usr/share/sounds/freedesktop/stereo/camera-shutter.oga";
    if (!platform::FileExists(path)) GTEST_SKIP() << "sound-theme-freedesktop is not installed";
    BgmRig rig("BgmReal96");
    rig.AddCopy("SHUTTER.OGG", path);
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.bgm.Read("shutter"));
    EXPECT_EQ(rig.bgm.mpBuffer->GetSize(), 96000u * 4 * 8);
    rig.bgm.mbLoop = 0;
    ASSERT_TRUE(rig.bgm.Play(0, false));
    const int frames = rig.RunUntilStopped(400);
    ASSERT_GT(frames, 0);
    EXPECT_EQ(rig.bgm.mpBuffer->GetFramesPlayed(), 4u * 192000);
    EXPECT_EQ(frames, 267);  // 8 s of the device in 30 ms frames, rounded up
}
