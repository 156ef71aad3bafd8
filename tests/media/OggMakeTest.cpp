// The fixture maker: encoded lengths are exact and the WAV writer round-trips.
#include <gtest/gtest.h>

#include "tests/media/SoundRig.h"

// Turns samples into Ogg and WAV bytes and reads them back, so that an inexact length or a lost
// sample in the fixtures shows here and not in the player tests.
TEST(OggMake, EncodedFilesKeepTheirExactLength)
{
    for (int channels : {1, 2}) {
        for (size_t frames : {size_t(1), size_t(1000), size_t(22051)}) {
            const auto bytes = oggmake::SineOgg(channels, 22050, frames);
            ASSERT_TRUE(oggmem::HasOggMagic(bytes.data(), bytes.size()));
            const oggmake::Pcm pcm = sound_test::DecodeAll(bytes);
            EXPECT_EQ(pcm.channels, channels);
            EXPECT_EQ(pcm.rate, 22050);
            EXPECT_EQ(pcm.Frames(), frames) << channels;
        }
    }
    // Without samples there is nothing to encode, and Encode answers false.
    oggmake::Pcm empty;
    std::vector<uint8_t> out;
    EXPECT_FALSE(oggmake::Encode(empty, out));
}

TEST(OggMake, SegmentsAndWavRoundTrip)
{
    oggmake::Pcm pcm;
    pcm.channels = 2;
    pcm.rate = 8000;
    std::string error;
    ASSERT_TRUE(oggmake::AppendSegment(pcm, "sine:400:0.5:0.25", &error));
    ASSERT_TRUE(oggmake::AppendSegment(pcm, "silence:0.25", &error));
    ASSERT_TRUE(oggmake::AppendSegment(pcm, "sinef:100:7", &error));
    ASSERT_TRUE(oggmake::AppendSegment(pcm, "noise:0.125:0.1", &error));
    EXPECT_FALSE(oggmake::AppendSegment(pcm, "square:1", &error));
    EXPECT_NE(error.find("square"), std::string::npos);
    // At 8000 Hz, 0.5 s is 4000 frames, 0.25 s is 2000 and 0.125 s is 1000; sinef takes frames, so
    // 7 stays 7. The refused segment added none.
    EXPECT_EQ(pcm.Frames(), 4000u + 2000u + 7u + 1000u);
    oggmake::Pcm back;
    const auto wav = oggmake::WavBytes(pcm);
    EXPECT_EQ(wav.size(), 44 + pcm.samples.size() * 2);
    ASSERT_TRUE(oggmake::ParseWav(wav, back));
    EXPECT_EQ(back.samples, pcm.samples);
    EXPECT_EQ(back.rate, 8000);
    // Two missing bytes are one sample less than the header promises.
    std::vector<uint8_t> cut(wav.begin(), wav.end() - 2);
    EXPECT_FALSE(oggmake::ParseWav(cut, back));
}
