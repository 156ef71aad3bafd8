/*
 * Builds 16-bit PCM from sines, silence and noise, then turns it into Ogg Vorbis through
 * libvorbisenc or into a plain WAV. The Append functions add to the end of the same Pcm, so a
 * sound is made by calling them in playing order, directly or from text through AppendSegment.
 * Channels and rate must be set before the first append, because durations and interleaving are
 * worked out from them. Encode and WavBytes then read the finished samples without changing them,
 * and ParseWav turns WavBytes output back into a Pcm.
 */
#include "tools/lib/OggMake.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/ByteStream.h"

namespace oggmake {

// Each call starts its phase at zero, so two sines appended one after the other do not join
// smoothly unless the first ends on a whole cycle. The same value goes to each channel of a frame.
// Amplitude must stay within 0 to 1, since a larger product would not fit int16_t.
void AppendSineFrames(Pcm& pcm, double frequency, size_t frames, double amplitude)
{
    const double a = amplitude * 32767.0;
    for (size_t i = 0; i < frames; ++i) {
        const auto v = int16_t(std::lround(a * std::sin(2.0 * M_PI * frequency * double(i) / pcm.rate)));
        for (int c = 0; c < pcm.channels; ++c) pcm.samples.push_back(v);
    }
}

void AppendSine(Pcm& pcm, double frequency, double seconds, double amplitude)
{
    // The duration is rounded to the nearest frame: 0.25 s at 44100 Hz gives 11025 frames.
    AppendSineFrames(pcm, frequency, size_t(std::llround(seconds * pcm.rate)), amplitude);
}

void AppendSilence(Pcm& pcm, size_t frames)
{
    pcm.samples.insert(pcm.samples.end(), frames * size_t(pcm.channels), int16_t(0));
}

void AppendNoise(Pcm& pcm, size_t frames, double amplitude, uint32_t seed)
{
    // Seed 0 is replaced by 1, so both give the same noise. The state wraps modulo 2^32, which
    // makes the sequence repeatable for a given seed.
    uint32_t x = seed ? seed : 1;
    // Counts samples, not frames, so the channels of a stereo frame get different values.
    for (size_t i = 0; i < frames * size_t(pcm.channels); ++i) {
        x = x * 1664525u + 1013904223u;
        // Reading the state as signed and dividing by 2^31 gives a value from -1 up to just below
        // 1.
        const double u = double(int32_t(x)) / 2147483648.0;
        pcm.samples.push_back(int16_t(std::lround(u * amplitude * 32767.0)));
    }
}

bool Encode(const Pcm& pcm, std::vector<uint8_t>& out, float quality, int serial)
{
    out.clear();
    const size_t frames = pcm.Frames();
    // Refused before any libvorbis state exists, so this return has nothing to release; out is
    // already empty.
    if (frames == 0 || pcm.channels < 1 || pcm.channels > 2) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "keva10 mkogg");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    auto put = [&out](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    // Flushing forces the three header packets out on pages of their own, because Vorbis in Ogg
    // requires the audio to begin on a fresh page.
    ogg_page og;
    while (ogg_stream_flush(&os, &og) != 0) put(og);

    constexpr size_t kBlock = 1024;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min(kBlock, frames - pos);
        if (n == 0) {
            // Writing zero samples tells libvorbis that the input has ended. It then marks the
            // last packet as end of stream, which is what finally lets the outer loop stop.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i) {
                for (int c = 0; c < pcm.channels; ++c) {
                    // libvorbis wants one float array per channel, so the interleaved samples are
                    // split here and scaled to -1..1.
                    buf[c][i] = float(pcm.samples[(pos + i) * size_t(pcm.channels) + size_t(c)]) / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&vd, int(n));
            pos += n;
        }
        // One write may complete no block or several, so blocks, packets and pages are each
        // drained until none is ready before more input is given.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    put(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    // Released in reverse order of set-up, with vi last because the encoder state was built on it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return !out.empty();
}

std::vector<uint8_t> SineOgg(int channels, int rate, size_t frames, double frequency, double amplitude)
{
    Pcm pcm;
    pcm.channels = channels;
    pcm.rate = rate;
    AppendSineFrames(pcm, frequency, frames, amplitude);
    std::vector<uint8_t> out;
    // The result is not checked here: a failed encode leaves the vector empty, and the caller sees
    // that.
    Encode(pcm, out);
    return out;
}

bool AppendSegment(Pcm& pcm, const std::string& recipe, std::string* error)
{
    std::vector<std::string> f;
    std::stringstream ss(recipe);
    // Splits at colons, so "sine:440:1.5" gives three fields. A trailing colon adds no empty
    // field.
    for (std::string part; std::getline(ss, part, ':');) f.push_back(part);
    // A missing field takes its default, but a field that is present and not numeric reads as 0
    // through atof.
    auto num = [&](size_t i, double def) { return i < f.size() ? std::atof(f[i].c_str()) : def; };
    auto fail = [&](const char* why) {
        if (error) *error = recipe + ": " + why;
        return false;
    };
    if (f.empty()) return fail("empty segment");
    if (f[0] == "sine" && f.size() >= 3) {
        AppendSine(pcm, num(1, 440), num(2, 1), num(3, 0.5));
    } else if (f[0] == "sinef" && f.size() >= 3) {
        AppendSineFrames(pcm, num(1, 440), size_t(num(2, 0)), num(3, 0.5));
    } else if (f[0] == "silence" && f.size() >= 2) {
        AppendSilence(pcm, size_t(std::llround(num(1, 0) * pcm.rate)));
    } else if (f[0] == "noise" && f.size() >= 2) {
        AppendNoise(pcm, size_t(std::llround(num(1, 0) * pcm.rate)), num(2, 0.3), uint32_t(num(3, 1)));
    } else {
        return fail("expected sine:HZ:SECONDS[:AMP], sinef:HZ:FRAMES[:AMP], silence:SECONDS or noise:SECONDS[:AMP]");
    }
    return true;
}

// WAV layout written and read here (little-endian):
// | offset | size | field                                   |
// |      0 |    4 | "RIFF"                                  |
// |      4 |    4 | u32 36 + data bytes                     |
// |      8 |    4 | "WAVE"                                  |
// |     12 |    4 | "fmt "                                  |
// |     16 |    4 | u32 16                                  |
// |     20 |    2 | u16 1 (PCM)                             |
// |     22 |    2 | u16 channels                            |
// |     24 |    4 | u32 rate                                |
// |     28 |    4 | u32 bytes per second (rate × 2 × ch)    |
// |     32 |    2 | u16 block alignment (2 × ch)            |
// |     34 |    2 | u16 16 bits                             |
// |     36 |    4 | "data"                                  |
// |     40 |    4 | u32 data bytes                          |
// |     44 |    n | interleaved s16 samples                 |
std::vector<uint8_t> WavBytes(const Pcm& pcm)
{
    std::vector<uint8_t> out;
    ByteWriter w(out);
    const uint32_t data = uint32_t(pcm.samples.size() * 2);
    w.Bytes("RIFF", 4);
    // The RIFF size leaves out its own 8-byte head: 1000 stereo frames make 4000 data bytes, a
    // size field of 4036 and a file of 4044 bytes.
    w.U32(36 + data);
    w.Bytes("WAVEfmt ", 8);
    w.U32(16);
    w.U16(1);
    w.U16(uint16_t(pcm.channels));
    w.U32(uint32_t(pcm.rate));
    w.U32(uint32_t(pcm.rate) * 2 * uint32_t(pcm.channels));
    w.U16(uint16_t(2 * pcm.channels));
    w.U16(16);
    w.Bytes("data", 4);
    w.U32(data);
    for (int16_t s : pcm.samples) w.I16(s);
    return out;
}

bool ParseWav(const std::vector<uint8_t>& bytes, Pcm& out)
{
    ByteReader r(bytes.data(), bytes.size());
    char riff[4], wavefmt[8], dataTag[4];
    r.Bytes(riff, 4);
    r.U32();
    r.Bytes(wavefmt, 8);
    const uint32_t fmtSize = r.U32();
    const uint16_t tag = r.U16();
    const uint16_t channels = r.U16();
    const uint32_t rate = r.U32();
    r.U32();
    r.U16();
    const uint16_t bits = r.U16();
    r.Bytes(dataTag, 4);
    const uint32_t data = r.U32();
    // The order matters: Failed() comes first so that tags from a short read are never compared,
    // and the channel range comes before the modulo so that it cannot divide by zero. Bytes after
    // the samples are tolerated, as only too few are refused.
    if (r.Failed() || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(wavefmt, "WAVEfmt ", 8) != 0 ||
        fmtSize != 16 || tag != 1 || bits != 16 || channels < 1 || channels > 2 ||
        std::memcmp(dataTag, "data", 4) != 0 || data % (2u * channels) != 0 || data > r.Remaining()) {
        return false;
    }
    // Nothing in out is touched until the header has passed, so a refused header leaves the
    // caller's Pcm as it was.
    out.channels = channels;
    out.rate = int(rate);
    out.samples.resize(data / 2);
    for (auto& s : out.samples) s = r.I16();
    return !r.Failed();
}

}  // namespace oggmake
