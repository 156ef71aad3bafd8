#pragma once
// Pieces of the movie player on FFmpeg (internal to the platform layer; tests
// use them to check the conversion on pictures the MPEG decoder never makes).
#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace platform::movie {

// Decoded pictures to 32-bit B, G, R, A, alpha 255, rows top-down. A picture
// whose rows run bottom-up (negative line sizes) comes out the right way up.
class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Scales to width x height when the picture has another size. False for an
    // unusable target or picture.
    bool Convert(const AVFrame* frame, uint32_t* pixels, int32_t width, int32_t height, ptrdiff_t pitch);

private:
    SwsContext* mContext = nullptr;
    std::vector<uint8_t> mScratch;  // rows of widths the converter cannot write in place
};

// Quiets FFmpeg's own log (damaged data would fill stderr) unless
// KEVA_MOVIE_LOG is set; once per process.
void QuietFfmpegLog();

}  // namespace platform::movie
