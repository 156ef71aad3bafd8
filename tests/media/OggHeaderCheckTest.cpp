// The look at an Ogg Vorbis file before libvorbisfile is handed it: tool-made
// files pass, damaged copies of them are refused (and the effect player decodes
// none of them), and chained files whose links differ in format are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "media/CDSound.h"
#include "media/CSEBuffer.h"
#include "media/OggMemory.h"
#include "platform/SoundDevice.h"
#include "tests/media/OggDamage.h"
#include "tools/lib/OggMake.h"

namespace {

using ogg_damage::Bytes;
using ogg_damage::FixChecksum;
using ogg_damage::kIdentAt;
using ogg_damage::kSecondPage;

Bytes Stereo() { return oggmake::SineOgg(2, 44100, 4410); }

// A file of the given format, on stream `serial`.
Bytes Tone(int channels, int rate, size_t frames, int serial)
{
    oggmake::Pcm pcm;
    pcm.channels = channels;
    pcm.rate = rate;
    oggmake::AppendSineFrames(pcm, 440.0, frames, 0.5);
    Bytes out;
    // A failed encode marks the test failed but does not stop it, so the caller goes on with
    // whatever out holds.
    EXPECT_TRUE(oggmake::Encode(pcm, out, 0.4f, serial));
    return out;
}

bool Check(const Bytes& b) { return oggmem::CheckVorbisHeaders(b.data(), b.size()); }

// Decoded whole by the effect player (null when it refuses the file).
bool Decodes(const Bytes& b, uint32_t* bytes = nullptr)
{
    // Both statics are set up on the first call and shared by every later one, so the device is
    // initialized once however many cases run. The player itself is new each time, so a refused
    // file leaves nothing in it for the next.
    static CDSound ds;
    static const bool ready =
        ds.InitializeWithDevice(nullptr, platform::SoundDevice::CreateManual(44100, 2), 44100, 2, 16);
    EXPECT_TRUE(ready);
    CSEBuffer se;
    se.Initialize(&ds, nullptr);
    auto sample = se.OggDecode(b.data(), uint32_t(b.size()));
    // Written only when decoding succeeds; after a refusal the caller's value stays, so it must be
    // set beforehand.
    if (sample && bytes) *bytes = sample->GetSize();
    return sample != nullptr;
}

}  // namespace

TEST(OggHeaderCheck, ToolMadeFilesPass)
{
    EXPECT_TRUE(Check(Stereo()));
    EXPECT_TRUE(Check(Tone(1, 11025, 2205, 1)));
    EXPECT_TRUE(Check(Tone(2, 48000, 48000, 77)));
    // Ten frames, barely over a millisecond: the headers must pass however little sound follows
    // them.
    EXPECT_TRUE(Check(Tone(1, 8000, 10, 3)));
    EXPECT_TRUE(Decodes(Stereo()));
}

TEST(OggHeaderCheck, DamagedCopiesAreRefused)
{
    // The flags name the page to re-sum after the damage. They are set where a field inside a page
    // changes, since a stale checksum would refuse the copy before that field mattered. They stay
    // false where the checksum itself is the damage or where the page has been cut short, as
    // summing would then read past the end of the bytes.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        bool fixChecksumOf0;
        bool fixChecksumOf1;
    };
    // The setup packet has no fixed offset because the comment packet before it varies in length,
    // so it is searched for by its type byte 5 and the six letters after it.
    auto findSetup = [](const Bytes& b) {
        static const char kMagic[] = "\x05vorbis";
        for (size_t i = kSecondPage; i + 7 <= b.size(); ++i)
            if (std::memcmp(&b[i], kMagic, 7) == 0) return i;
        return size_t(0);
    };
    // The byte at kIdentAt + 28 holds both block sizes as powers of two, the short one in the low
    // four bits and the long one in the high four. So 5 in the low half gives 32, 0xE in the high
    // half gives 16384, and 0x8B means a short block of 2048 with a long one of 256.
    const Case cases[] = {
        {"capture pattern", [](Bytes& b) { b[2] = 'x'; }, false, false},
        {"capture pattern of the second page", [](Bytes& b) { b[kSecondPage + 3] = 's'; }, false, false},
        {"page version 1", [](Bytes& b) { b[4] = 1; }, true, false},
        {"first page does not open a stream", [](Bytes& b) { b[5] = 0; }, true, false},
        {"checksum of the first page", [](Bytes& b) { b[22] ^= 0x01; }, false, false},
        {"checksum of the second page", [](Bytes& b) { b[kSecondPage + 25] ^= 0x80; }, false, false},
        {"cut inside the first page", [](Bytes& b) { b.resize(40); }, false, false},
        {"cut inside the headers", [](Bytes& b) { b.resize(kSecondPage + 120); }, false, false},
        {"cut after the first page", [](Bytes& b) { b.resize(kSecondPage); }, false, false},
        {"lacing values past the end", [](Bytes& b) { b[26] = 200; }, true, false},
        {"identification packet type", [](Bytes& b) { b[kIdentAt] = 2; }, true, false},
        {"identification magic", [](Bytes& b) { b[kIdentAt + 1] = 'V'; }, true, false},
        {"Vorbis version 1", [](Bytes& b) { b[kIdentAt + 7] = 1; }, true, false},
        {"no channels", [](Bytes& b) { b[kIdentAt + 11] = 0; }, true, false},
        {"three channels", [](Bytes& b) { b[kIdentAt + 11] = 3; }, true, false},
        {"rate 0", [](Bytes& b) { std::memset(&b[kIdentAt + 12], 0, 4); }, true, false},
        {"rate 192001",
         [](Bytes& b) {
             const uint32_t r = 192001;
             // The rate is stored low byte first: 192001 becomes 01 EE 02 00.
             for (int i = 0; i < 4; ++i) b[kIdentAt + 12 + i] = uint8_t(r >> (8 * i));
         },
         true, false},
        {"short block of 32", [](Bytes& b) { b[kIdentAt + 28] = uint8_t((b[kIdentAt + 28] & 0xF0) | 5); }, true, false},
        {"long block of 16384", [](Bytes& b) { b[kIdentAt + 28] = uint8_t((b[kIdentAt + 28] & 0x0F) | 0xE0); }, true, false},
        {"short block longer than the long one", [](Bytes& b) { b[kIdentAt + 28] = 0x8B; }, true, false},
        {"framing bit", [](Bytes& b) { b[kIdentAt + 29] = 0; }, true, false},
        {"comment packet type", [](Bytes& b) { b[kSecondPage + 27 + b[kSecondPage + 26]] = 4; }, false, true},
        {"setup packet magic", [&](Bytes& b) { b[findSetup(b) + 6] = 'X'; }, false, true},
        {"second page marked as a continuation", [](Bytes& b) { b[kSecondPage + 5] |= 0x01; }, false, true},
    };
    for (const Case& c : cases) {
        Bytes b = Stereo();
        // Each case damages a fresh copy that has just passed, so the refusal below can only come
        // from the damage.
        ASSERT_TRUE(Check(b));
        c.damage(b);
        if (c.fixChecksumOf0) FixChecksum(b, 0);
        if (c.fixChecksumOf1) FixChecksum(b, kSecondPage);
        EXPECT_FALSE(Check(b)) << c.what;
        EXPECT_FALSE(Decodes(b)) << c.what;
    }
    EXPECT_FALSE(oggmem::CheckVorbisHeaders(nullptr, 0));
    const uint8_t four[] = {'O', 'g', 'g', 'S'};
    EXPECT_FALSE(oggmem::CheckVorbisHeaders(four, sizeof four));
}

// The fixing of checksums above is what the table relies on: a re-summed copy
// that is not otherwise damaged still passes.
TEST(OggHeaderCheck, ResummedCopyStillPasses)
{
    // If FixChecksum wrote wrong sums, every re-summed case would be refused for its checksum and
    // the table would prove nothing about the fields.
    Bytes b = Stereo();
    FixChecksum(b, 0);
    FixChecksum(b, kSecondPage);
    EXPECT_TRUE(Check(b));
}

// A first page of another kind of stream may come before the Vorbis one.
TEST(OggHeaderCheck, AnotherStreamBeforeTheVorbisOneIsAllowed)
{
    ogg_stream_state os;
    ogg_stream_init(&os, 99);
    unsigned char other[] = "OtherHead\0\0\0\0";
    ogg_packet op{};
    op.packet = other;
    op.bytes = sizeof other;
    op.b_o_s = 1;
    ogg_stream_packetin(&os, &op);
    ogg_page og;
    // A flush forces out a page even for this tiny packet. The page points into memory owned by
    // os, so its header and body are copied before the stream is cleared.
    ASSERT_NE(ogg_stream_flush(&os, &og), 0);
    Bytes b(og.header, og.header + og.header_len);
    b.insert(b.end(), og.body, og.body + og.body_len);
    ogg_stream_clear(&os);
    const Bytes tone = Stereo();
    b.insert(b.end(), tone.begin(), tone.end());
    EXPECT_TRUE(Check(b));

    // Once a page that opens no stream has come, no Vorbis stream may begin.
    Bytes late = b;
    // Clears the flags of the foreign page, including the one that opens a stream, and re-sums it
    // so that only the flag can cause the refusal.
    late[5] = 0;
    FixChecksum(late, 0);
    EXPECT_FALSE(Check(late));
}

TEST(OggHeaderCheck, ChainedFilePlaysOnlyWhenItsLinksShareTheFormat)
{
    Bytes same = Tone(2, 44100, 4410, 1);
    const Bytes second = Tone(2, 44100, 2205, 2);
    same.insert(same.end(), second.begin(), second.end());
    uint32_t bytes = 0;
    EXPECT_TRUE(Decodes(same, &bytes));
    // 6615 frames at 4 bytes each, two 16-bit channels, make 26460 bytes.
    EXPECT_EQ(bytes, (4410u + 2205u) * 4u);  // both links, whole

    // One link differs only in rate, the other only in channels, so each mismatch must be caught
    // by itself.
    for (const Bytes& other : {Tone(2, 22050, 2205, 2), Tone(1, 44100, 2205, 2)}) {
        Bytes mixed = Tone(2, 44100, 4410, 1);
        mixed.insert(mixed.end(), other.begin(), other.end());
        EXPECT_TRUE(Check(mixed));  // the headers of the first link are sound
        EXPECT_FALSE(Decodes(mixed));
    }
}
