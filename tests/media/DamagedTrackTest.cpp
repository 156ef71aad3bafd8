// Tracks that open but give no sound. A file whose headers read but whose
// codebooks cannot be built: libvorbisfile opens it and its first read fails
// with OV_EBADLINK; reading again would decode from half-built codebooks (a
// division by zero inside libvorbis), so each player gives up the decoder at
// the first such error and plays silence. A file of headers alone: a looping
// player must not rewind it for ever.
#include <gtest/gtest.h>

#include "media/CBGMBuffer.h"
#include "media/CSEBuffer.h"
#include "media/CVoiceBuffer.h"
#include "media/OggMemory.h"
#include "tests/media/OggDamage.h"
#include "tests/media/SoundRig.h"

using sound_test::SoundRig;
using sound_test::Tone;

namespace {

// 11025 Hz mono: a voice quarter is one second.
constexpr uint32_t kQ = 11025;
constexpr uint32_t kStep = 441;

ogg_damage::Bytes Undecodable()
{
    return ogg_damage::BrokenCodebooks(Tone(kQ * 8));
}

// The header pages of a tool-made file and nothing after them.
ogg_damage::Bytes HeadersOnly()
{
    ogg_damage::Bytes b = Tone(kQ * 2);
    b.resize(ogg_damage::kSecondPage + ogg_damage::PageSize(b, ogg_damage::kSecondPage));
    return b;
}

// A tool-made file of noise (many pages) with its fourth page, an audio page, taken out.
ogg_damage::Bytes WithAHole()
{
    oggmake::Pcm noise;
    noise.channels = 1;
    noise.rate = 11025;
    oggmake::AppendNoise(noise, 4 * kQ, 0.5, 7);
    ogg_damage::Bytes good;
    if (!oggmake::Encode(noise, good)) return {};
    std::vector<size_t> pages;
    for (size_t at = 0; at + 27 <= good.size(); at += ogg_damage::PageSize(good, at)) pages.push_back(at);
    if (pages.size() < 6) return {};
    ogg_damage::Bytes b(good.begin(), good.begin() + long(pages[3]));
    b.insert(b.end(), good.begin() + long(pages[4]), good.end());
    return b;
}

}  // namespace

// The rule lives in the decoder: only a hole in the data leaves it open.
TEST(UndecodableFile, DecoderClosesItselfAfterAnErrorOtherThanAHole)
{
    const ogg_damage::Bytes bad = Undecodable();
    ASSERT_FALSE(bad.empty());
    OggDecoder decoder;
    ASSERT_TRUE(decoder.Open(bad.data(), bad.size()));
    uint8_t pcm[4096];
    EXPECT_EQ(decoder.Read(pcm, sizeof pcm), OV_EBADLINK);
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_LT(decoder.Read(pcm, sizeof pcm), 0);
    EXPECT_FALSE(decoder.Rewind());

    const ogg_damage::Bytes holed = WithAHole();
    ASSERT_FALSE(holed.empty());
    ASSERT_TRUE(decoder.Open(holed.data(), holed.size()));
    int holes = 0;
    long after = 0;
    for (long got = 1; got != 0;) {
        got = decoder.Read(pcm, sizeof pcm);
        if (got == OV_HOLE) ++holes;
        else if (got > 0 && holes > 0) after += got;
        ASSERT_TRUE(got == OV_HOLE || got >= 0) << got;
        ASSERT_TRUE(decoder.IsOpen());
    }
    EXPECT_EQ(holes, 1);
    EXPECT_GT(after, 0);  // decoding went on after the hole
}

TEST(UndecodableFile, VoiceClosesTheDecoderAtTheFirstErrorAndStopsSilent)
{
    const ogg_damage::Bytes bad = Undecodable();
    ASSERT_FALSE(bad.empty()) << "no bit of the first codebook breaks it";
    SoundRig rig("VoiceUndecodable", "VOICE");
    rig.AddFile("V.OGG", bad);
    CVoiceBuffer voice;
    ASSERT_TRUE(rig.ok && voice.Initialize(&rig.ds, rig.Source()));
    ASSERT_TRUE(voice.Read("v"));  // the headers are sound
    ASSERT_TRUE(voice.Play(0, false));
    EXPECT_FALSE(voice.mSource.IsOpen());
    std::vector<int16_t> out;
    int steps = 0;
    for (; steps < 1000 && voice.mbPlay; ++steps) {
        rig.Run(kStep, kStep, &out, voice);
        voice.Move(10);
    }
    EXPECT_FALSE(voice.mbPlay);
    // Play's fill and the fill at 1 s fail (ended), 2 s counts, 3 s stops.
    EXPECT_EQ(voice.mpBuffer->GetFramesPlayed(), 3 * kQ);
    EXPECT_EQ(sound_test::Rms(out, 0, out.size() / 2), 0.0);
    // Played again, nothing is decoded from the failed state.
    ASSERT_TRUE(voice.Play(0, false));
    rig.Run(4 * 44100, kStep, nullptr, voice);
}

TEST(UndecodableFile, MusicAndEffectsPlaySilenceOrNothing)
{
    const ogg_damage::Bytes bad = Undecodable();
    ASSERT_FALSE(bad.empty());
    SoundRig rig("MusicUndecodable", "BGM");
    rig.AddFile("M.OGG", bad);
    CBGMBuffer music;
    ASSERT_TRUE(rig.ok && music.Initialize(&rig.ds, rig.Source()));
    ASSERT_TRUE(music.Read("m"));
    for (bool loop : {true, false}) {
        ASSERT_TRUE(music.Play(0, loop));
        EXPECT_FALSE(music.mSource.IsOpen());
        std::vector<int16_t> out;
        rig.Run(10 * 44100, 4410, &out, music);
        EXPECT_EQ(sound_test::Rms(out, 0, out.size() / 2), 0.0);
    }
    CSEBuffer effects;
    ASSERT_TRUE(effects.Initialize(&rig.ds, nullptr));
    EXPECT_FALSE(effects.OggDecode(bad.data(), uint32_t(bad.size())));
}

TEST(HeadersOnlyFile, LoopingPlayersEndInsteadOfRewindingForEver)
{
    const ogg_damage::Bytes empty = HeadersOnly();
    ASSERT_TRUE(oggmem::CheckVorbisHeaders(empty.data(), empty.size()));
    SoundRig rig("HeadersOnly", "BGM");
    rig.AddFile("E.OGG", empty);
    CVoiceBuffer voice;
    CBGMBuffer music;
    ASSERT_TRUE(rig.ok && voice.Initialize(&rig.ds, rig.Source()) && music.Initialize(&rig.ds, rig.Source()));

    ASSERT_TRUE(voice.Read("e"));
    ASSERT_TRUE(voice.Play(0, true));
    EXPECT_TRUE(voice.mbEnd);
    std::vector<int16_t> out;
    for (int steps = 0; steps < 1000 && voice.mbPlay; ++steps) {
        rig.Run(kStep, kStep, &out, voice);
        voice.Move(10);
    }
    EXPECT_FALSE(voice.mbPlay);
    voice.Stop(0);

    ASSERT_TRUE(music.Read("e"));
    ASSERT_TRUE(music.Play(0, true));
    for (int steps = 0; steps < 200 && music.mbPlay; ++steps) {
        rig.Run(4410, 4410, &out, music);
        music.Move(100);
    }
    EXPECT_FALSE(music.mbPlay);  // stopped at the end of quarter 3, as a one-shot track
    EXPECT_EQ(sound_test::Rms(out, 0, out.size() / 2), 0.0);
}
