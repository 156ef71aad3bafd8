#pragma once
// Synthesises test and sample sounds and encodes them as Ogg Vorbis with libvorbisenc.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oggmake {

// Interleaved 16-bit PCM.
struct Pcm {
    int channels = 2;
    int rate = 44100;
    std::vector<int16_t> samples;

    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// Appends `seconds` of a sine (amplitude 0-1 of full scale) to every channel.
void AppendSine(Pcm& pcm, double frequency, double seconds, double amplitude);
// Appends exactly `frames` frames of a sine; the phase runs on from frame 0 of the segment.
void AppendSineFrames(Pcm& pcm, double frequency, size_t frames, double amplitude);
void AppendSilence(Pcm& pcm, size_t frames);
// Deterministic white noise.
void AppendNoise(Pcm& pcm, size_t frames, double amplitude, uint32_t seed);

// Encodes with variable bit rate at `quality` (-0.1 to 1). The stream keeps the
// exact frame count. False on an encoder failure or an empty input.
bool Encode(const Pcm& pcm, std::vector<uint8_t>& out, float quality = 0.4f, int serial = 1);

// A sine of `frames` frames, encoded: the common fixture.
std::vector<uint8_t> SineOgg(int channels, int rate, size_t frames, double frequency = 440.0, double amplitude = 0.5);

// Segments in the tool's text form, e.g. "sine:440:1.5:0.5", "silence:0.25",
// "noise:2:0.3", "sinef:440:1000" (exact frames). False on a bad segment.
bool AppendSegment(Pcm& pcm, const std::string& recipe, std::string* error);

// A 16-bit PCM WAV file of the samples.
std::vector<uint8_t> WavBytes(const Pcm& pcm);
// Reads back what WavBytes writes (a canonical 44-byte header); false otherwise.
bool ParseWav(const std::vector<uint8_t>& bytes, Pcm& out);

}  // namespace oggmake
