// The sound-effect player in simulated time over real Ogg Vorbis.
#include <gtest/gtest.h>

#include "media/CSEBuffer.h"
#include "media/VolumeTable.h"
#include "tests/media/SoundRig.h"

using platform::SoundBuffer;
using sound_test::SoundRig;
using sound_test::Tone;

namespace {

// Files go in before Start hands the source to the player. Each test then steps two separate
// things by hand: Run mixes sound, and Move advances the player's own clock and its channel state.
struct SeRig : SoundRig {
    explicit SeRig(const std::string& name) : SoundRig(name, "SE")
    {
        AddFile("SE01.OGG", Tone(4410, 44100, 2, 880.0));  // 0.1 s
        AddFile("LONG.OGG", Tone(44100, 44100, 1, 440.0));  // 1 s
    }
    // As a member of the derived struct, it is destroyed before the base that owns the sound
    // device and source it was initialized with.
    CSEBuffer se;
    bool Start() { return ok && se.Initialize(&ds, Source()); }
    // One frame is 30 ms on both sides: 1323 sample frames at 44100 Hz are mixed first, then
    // Move(30) lets the player notice what ended in that mix.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Run(1323, 1323, nullptr);
            se.Move(30);
        }
    }
    int LoadedSamples() const
    {
        // Counts records that hold a buffer, whatever their nRef, so samples that were freed but
        // not yet collected are included.
        int n = 0;
        for (const auto& s : se.mSample) n += s.pBuffer ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST(CSEBuffer, ReadsOfOneNameShareASampleUntilTheCollection)
{
    SeRig rig("SeShare");
    ASSERT_TRUE(rig.Start());
    const int32_t a = rig.se.Read("se01");
    const int32_t b = rig.se.Read("SE01");  // letter case does not matter
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(rig.LoadedSamples(), 1);
    EXPECT_EQ(rig.se.mSample[0].nRef, 2);
    const int32_t c = rig.se.Read("se01.ogg");  // the comparison includes the extension
    EXPECT_EQ(rig.LoadedSamples(), 2);
    rig.se.Free(a);
    rig.se.Free(b);
    rig.se.Free(c);
    // Free only drops the references; the decoded samples stay loaded for a later Read of the same
    // name.
    EXPECT_EQ(rig.LoadedSamples(), 2);
    // The collection runs on the first Move after more than 10000 ms were counted.
    rig.se.Move(10000);
    EXPECT_EQ(rig.LoadedSamples(), 2);
    // The limit is tested before this call's time is added: the count becomes 10001 here, but only
    // the next Move sees it.
    rig.se.Move(1);
    EXPECT_EQ(rig.LoadedSamples(), 2);
    rig.se.Move(30);
    EXPECT_EQ(rig.LoadedSamples(), 0);
    // The collecting Move starts the count again at 0; its own 30 ms are not carried over.
    EXPECT_EQ(rig.se.mnCollectTime, 0u);
}

TEST(CSEBuffer, The257thChannelIsRefused)
{
    SeRig rig("SeFull");
    ASSERT_TRUE(rig.Start());
    // Handles are channel numbers from 1 to 256, given out in order, which leaves 0 free to mean
    // failure.
    for (int i = 1; i <= 256; ++i) ASSERT_EQ(rig.se.Read("se01"), i);
    EXPECT_EQ(rig.se.Read("se01"), 0);
    EXPECT_EQ(rig.se.mSample[0].nRef, 256);
    rig.se.Free(17);
    EXPECT_EQ(rig.se.Read("long"), 17);  // the lowest free channel
}

TEST(CSEBuffer, AutoFreeChannelIsFreedOnTheFirstMoveAfterItsEnd)
{
    SeRig rig("SeAuto");
    ASSERT_TRUE(rig.Start());
    const int32_t h = rig.se.PlayAutoFree("se01", 0);
    ASSERT_GT(h, 0);
    EXPECT_TRUE(rig.se.IsPlay(h));
    // 3 × 1323 = 3969 of the effect's 4410 sample frames are mixed, so 441 are left for the next
    // Run.
    rig.Frames(3);  // 90 ms
    EXPECT_TRUE(rig.se.GetChannel(h));
    rig.Run(1323, 1323, nullptr);  // the effect ends inside this frame
    // Mixing alone never frees a channel. The buffer has run out, but the release waits for Move.
    EXPECT_TRUE(rig.se.GetChannel(h));
    rig.se.Move(30);
    EXPECT_FALSE(rig.se.GetChannel(h));
    EXPECT_EQ(rig.se.mSample[0].nRef, 0);
    EXPECT_FALSE(rig.se.IsPlay(h));
}

TEST(CSEBuffer, OneShotStaysAllocatedAndLoopPlaysUntilStopped)
{
    SeRig rig("SeLoop");
    ASSERT_TRUE(rig.Start());
    const int32_t once = rig.se.Read("se01");
    const int32_t loop = rig.se.Read("se01");
    ASSERT_TRUE(rig.se.Play(once, 0, false));
    ASSERT_TRUE(rig.se.Play(loop, 0, true));
    rig.Frames(20);  // 0.6 s: six turns of the loop
    EXPECT_FALSE(rig.se.IsPlay(once));
    // Without auto-free, an effect that has ended keeps its channel until the caller frees it.
    EXPECT_TRUE(rig.se.GetChannel(once));
    EXPECT_TRUE(rig.se.IsPlay(loop));
    rig.se.Stop(loop, 0);
    rig.se.Move(30);
    EXPECT_FALSE(rig.se.IsPlay(loop));
    EXPECT_FALSE(rig.se.Play(0, 0, false));
    EXPECT_FALSE(rig.se.Play(300, 0, false));  // a free channel
    EXPECT_EQ(rig.se.GetFadeMode(-1), 0);
}

TEST(CSEBuffer, FadesAsFrameToChannelVolumeAndAttenuation)
{
    SeRig rig("SeFade");
    ASSERT_TRUE(rig.Start());
    const int32_t h = rig.se.Read("long");
    rig.se.SetVolume(200);
    ASSERT_TRUE(rig.se.Play(h, 150, true));
    EXPECT_EQ(rig.se.GetChannel(h)->pBuffer->GetVolume(), -10000);
    // Fade-in of 150 ms at 30 ms frames: channel volume, then the index master × channel / 255.
    const int32_t inVolume[] = {0, 51, 102, 153, 204, 255, 255};
    // Each Move applies the volume for the time counted so far and then adds its own 30 ms, so the
    // first one still gives 0. At 60 ms it is 60 × 255 / 150 = 102, and the table index is 200 ×
    // 102 / 255 = 80.
    for (int32_t v : inVolume) {
        rig.se.Move(30);
        EXPECT_EQ(rig.se.GetChannel(h)->nVolume, v);
        EXPECT_EQ(rig.se.GetChannel(h)->pBuffer->GetVolume(), VolumeTable[200 * v / 255]);
    }
    EXPECT_EQ(rig.se.GetFadeMode(h), 0);
    rig.se.Stop(h, 500);
    EXPECT_EQ(rig.se.GetFadeMode(h), 2);
    std::vector<int32_t> seen;
    // The limit of 20 ends the loop even if the fade never finishes; 18 Moves are expected, the
    // last at 510 ms elapsed.
    for (int i = 0; i < 20 && rig.se.GetFadeMode(h) == 2; ++i) {
        rig.se.Move(30);
        seen.push_back(rig.se.GetChannel(h)->nVolume);
    }
    // 255 - elapsed × 255 / 500, elapsed before this frame's 30 ms.
    const std::vector<int32_t> outVolume = {255, 240, 225, 210, 194, 179, 164, 148, 133, 118,
                                            102, 87,  72,  57,  41,  26,  11,  0};
    EXPECT_EQ(seen, outVolume);
    EXPECT_EQ(rig.se.GetChannel(h)->pBuffer->GetStatus(), 0u);
    rig.se.Move(30);
    EXPECT_FALSE(rig.se.IsPlay(h));
}

// Fades of up to 2^32 ms: elapsed time × 255 is taken in 64 bits.
TEST(CSEBuffer, LongFadesKeepTheirChannelVolume)
{
    SeRig rig("SeLongFade");
    ASSERT_TRUE(rig.Start());
    const int32_t h = rig.se.Read("long");
    ASSERT_TRUE(rig.se.Play(h, 0x80000000u, true));
    rig.se.Move(0x40000000u);
    // A Move of 0 ms adds nothing but applies the time counted by the call before it. Half the
    // fade gives 127.5, cut to 127; a product kept in 32 bits would wrap and give 1.
    rig.se.Move(0);
    EXPECT_EQ(rig.se.GetChannel(h)->nVolume, 127);
    EXPECT_EQ(rig.se.GetChannel(h)->pBuffer->GetVolume(), VolumeTable[127]);
    rig.se.Stop(h, 0x80000000u);
    rig.se.Move(0x60000000u);
    rig.se.Move(0);
    // Three quarters of the fade take off 191 (191.25 cut). 255 - 191 = 64 shows that a fade-out
    // counts down from 255, not from the 127 the channel had reached.
    EXPECT_EQ(rig.se.GetChannel(h)->nVolume, 64);
    // The longest fade-in, a frame from its end: the clock reaches the end.
    ASSERT_TRUE(rig.se.Play(h, 0xFFFFFFFFu, true));
    rig.se.Move(0xFFFFFF00u);
    // Added in 32 bits, 0xFFFFFF00 + 0x200 would wrap to 0x100 and throw the fade back to its
    // start.
    rig.se.Move(0x200u);
    rig.se.Move(0);
    EXPECT_EQ(rig.se.GetChannel(h)->nVolume, 255);
    EXPECT_EQ(rig.se.GetFadeMode(h), 0);
}

TEST(CSEBuffer, PauseNestsResumesWhereEffectsStoodAndDropsNewOnes)
{
    SeRig rig("SePause");
    ASSERT_TRUE(rig.Start());
    const int32_t longOne = rig.se.Read("long");
    const int32_t shortOne = rig.se.Read("se01");
    rig.se.Play(longOne, 0, false);
    rig.se.Play(shortOne, 0, false);
    rig.Frames(5);  // the short one has ended
    const uint32_t pos = rig.se.GetChannel(longOne)->pBuffer->GetCurrentPosition();
    rig.se.SetPause(true);
    rig.se.SetPause(true);
    // A play during a pause still takes a channel and returns its handle, but its buffer is not
    // started, then or on resume.
    const int32_t late = rig.se.PlayAutoFree("se01", 0);  // dropped
    rig.se.SetPause(false);
    // Mixing and Moves go on while one pause is still open; the position compared below must not
    // change in these frames.
    rig.Frames(3);
    EXPECT_EQ(rig.se.GetChannel(longOne)->pBuffer->GetStatus(), 0u);
    rig.se.SetPause(false);
    EXPECT_EQ(rig.se.GetChannel(longOne)->pBuffer->GetStatus(), SoundBuffer::kStatusPlaying);
    EXPECT_EQ(rig.se.GetChannel(longOne)->pBuffer->GetCurrentPosition(), pos);
    // Resume restarts only what was sounding at the pause, so an effect that had already ended is
    // not heard again.
    EXPECT_EQ(rig.se.GetChannel(shortOne)->pBuffer->GetStatus(), 0u);
    EXPECT_EQ(rig.se.GetChannel(late)->pBuffer->GetStatus(), 0u);
    // IsPlay answers from the channel's state, which can differ from the buffer's status until the
    // next Move.
    EXPECT_TRUE(rig.se.IsPlay(late));
    rig.se.Move(30);  // never started: freed as ended
    EXPECT_FALSE(rig.se.GetChannel(late));
}

TEST(CSEBuffer, LostSamplesAreDecodedAgainOnResume)
{
    SeRig rig("SeLost");
    ASSERT_TRUE(rig.Start());
    const int32_t h = rig.se.Read("long");
    rig.se.Play(h, 0, true);
    rig.se.SetPause(true);
    rig.ds.mpDevice->LoseAllBuffers();
    rig.se.SetPause(false);
    EXPECT_EQ(rig.se.GetChannel(h)->pBuffer->GetStatus(), SoundBuffer::kStatusPlaying | SoundBuffer::kStatusLooping);
    std::vector<int16_t> out;
    rig.Run(4410, 4410, &out);
    // The status alone would also pass for a buffer restarted with blank contents; the level
    // proves the tone was decoded again.
    EXPECT_GT(sound_test::Rms(out, 0, 4410), 1000.0);
}

TEST(CSEBuffer, MuteAndMasterVolumeReachEveryChannel)
{
    SeRig rig("SeMute");
    ASSERT_TRUE(rig.Start());
    const int32_t h = rig.se.Read("long");
    rig.se.Play(h, 0, true);
    EXPECT_EQ(rig.se.GetChannel(h)->pBuffer->GetVolume(), VolumeTable[255]);
    rig.se.SetMute(true);
    // Mute and master volume reach the buffer at once, with no Move in between.
    EXPECT_EQ(rig.se.GetChannel(h)->pBuffer->GetVolume(), -10000);
    rig.se.SetMute(false);
    rig.se.SetVolume(1);
    EXPECT_EQ(rig.se.GetChannel(h)->pBuffer->GetVolume(), -6224);
}

// Names longer than the 31 bytes of the record are kept cut and never shared.
TEST(CSEBuffer, LongNamesAreCutSafely)
{
    SeRig rig("SeLongName");
    const std::string name = "an_effect_name_that_is_longer_than_the_field.ogg";
    rig.AddFile(name, Tone(4410, 44100, 1));
    ASSERT_TRUE(rig.Start());
    const int32_t a = rig.se.Read(name.c_str());
    ASSERT_GT(a, 0);
    EXPECT_EQ(std::string(rig.se.mSample[0].szName), name.substr(0, 31));
    EXPECT_GT(rig.se.Read(name.c_str()), 0);
    // The cut name in the record cannot equal the full name asked for, so the second Read decodes
    // a sample of its own.
    EXPECT_EQ(rig.LoadedSamples(), 2);
    // A double-byte character across the cut is left out whole ("\x83\x41" is katakana A).
    rig.AddFile(std::string(30, 'k') + "\xE3\x82\xA2.ogg", Tone(4410, 44100, 1));
    // The 30 letters leave one byte of the 31, and the character needs two. Keeping only its first
    // byte would leave a broken name.
    const std::string sjisName = std::string(30, 'k') + "\x83\x41.ogg";
    ASSERT_GT(rig.se.Read(sjisName.c_str()), 0);
    EXPECT_EQ(std::string(rig.se.mSample[2].szName), std::string(30, 'k'));
}

TEST(CSEBuffer, RefusesMissingAndBrokenFilesAndRunsSilentWithoutADevice)
{
    SeRig rig("SeRefuse");
    rig.AddFile("BAD.OGG", std::vector<uint8_t>{'O', 'g', 'g', 'S', 1, 2, 3});
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.se.Read("missing"), 0);
    EXPECT_EQ(rig.se.Read("bad"), 0);
    EXPECT_EQ(rig.LoadedSamples(), 0);

    CSEBuffer silent;
    // A null device is accepted at start; each Read then answers 0, and the remaining calls must
    // simply do nothing.
    ASSERT_TRUE(silent.Initialize(nullptr, rig.Source()));
    EXPECT_EQ(silent.Read("se01"), 0);
    EXPECT_EQ(silent.PlayAutoFree("se01", 0), 0);
    EXPECT_FALSE(silent.Play(1, 0, false));
    EXPECT_FALSE(silent.IsPlay(1));
    silent.Move(30);
    silent.SetPause(true);
    silent.SetPause(false);
}

// A real effect from the system's sound theme (44.1 kHz stereo): the mixed
// output is libvorbisfile's decode at the volume law's gain, then silence.
TEST(CSEBuffer, RealThemeEffectMatchesTheDecoder)
{
    const std::string path = "/usr/share/sounds/freedesktop/stereo/complete.oga";
    if (!platform::FileExists(path)) GTEST_SKIP() << "sound-theme-freedesktop is not installed";
    SeRig rig("SeReal");
    rig.AddCopy("complete.oga", path);
    const oggmake::Pcm ref = sound_test::DecodeAll(SoundRig::ReadHost(path));
    // The exact length ties the test to one recording; a different file at this path stops here.
    ASSERT_EQ(ref.Frames(), 48022u);
    ASSERT_TRUE(rig.Start());
    const int32_t h = rig.se.PlayAutoFree("complete.oga", 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(rig.se.GetChannel(h)->pBuffer->GetSize(), 48022u * 4);
    std::vector<int16_t> out;
    // 50000 sample frames run 1978 past the end, so the silence after the effect is compared too.
    // No Move happens meanwhile, so the channel is still held.
    rig.Run(50000, 1323, &out);
    const float g = sound_test::GainOf(VolumeTable[255]);
    for (size_t i = 0; i < 50000 * 2; ++i) {
        const float expect = i < ref.samples.size() ? float(ref.samples[i]) * g : 0.0f;
        // One step of tolerance covers the rounding of the scaled sample to 16 bits.
        ASSERT_NEAR(out[i], expect, 1.0f) << i;
    }
    rig.se.Move(30);
    EXPECT_FALSE(rig.se.GetChannel(h));
}
