#pragma once
// Makes MPEG-1 system streams (mpeg1video pictures, MP2 sound) with FFmpeg's
// own encoders, from generated pictures and a generated tone.
//
// Each picture shows its frame number as large blocks that survive
// compression, in a grid of 8 x 5 cells:
//   row 0     marker: red, green, blue, white, then a grey ramp (shows the
//             picture's orientation and channel order);
//   rows 1-2  the frame number's 16 bits, most significant first (light = 1);
//   rows 3-4  the same bits inverted (a check that the number read is sound).
// The sound is a sine whose pitch steps through ToneFrequency(k) for
// segment k = time / toneMs, its phase running on across the changes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace moviemake {

struct MovieRecipe {
    int width = 320;
    int height = 240;
    int frames = 50;      // pictures; with sound only, the sound lasts as long as they would
    int fps = 25;         // an MPEG-1 rate: 24, 25, 30, 50 or 60
    bool video = true;
    bool audio = true;
    int sampleRate = 44100;  // 32000, 44100 or 48000
    int channels = 2;
    int toneMs = 500;
    int quality = 2;  // the fixed quantiser, 1 (best) to 31
    int gop = 12;     // pictures from one key picture to the next
    int texture = 0;  // amplitude (0-40) of a moving wave over the picture, to give the encoder work
};

constexpr int kGridColumns = 8;
constexpr int kGridRows = 5;

// The tone's pitch in segment k (400, 800, 600, 1000 Hz, repeating).
double ToneFrequency(int segment);

// The picture of frame `n`: width x height 32-bit B, G, R, A, top-down, alpha
// 255; `texture` adds the moving wave (the number still reads back).
std::vector<uint32_t> DrawFrame(int width, int height, int n, int texture = 0);

// The frame number of a picture made by DrawFrame, read from the middle of its
// cells (so compression does not matter); -1 when the marker or the inverted
// copy disagrees (a picture upside down, mirrored, with red and blue swapped,
// or not one of ours).
int ReadFrameNumber(const uint32_t* pixels, int width, int height, ptrdiff_t pitch);

// The sound of the movie as interleaved 16-bit samples (what the encoder is given).
std::vector<int16_t> MakeTone(const MovieRecipe& recipe);

// Encodes the movie into `out`. False with a reason for a recipe the encoders
// refuse or an encoder failure.
bool MakeMovie(const MovieRecipe& recipe, std::vector<uint8_t>& out, std::string* error);

}  // namespace moviemake
