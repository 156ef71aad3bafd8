// Decoded pictures to the memory image's pixel layout.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/MoviePlayer.h"
#include "platform/MoviePlayerInternal.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace platform::movie {

FrameConverter::~FrameConverter()
{
    sws_freeContext(mContext);
}

bool FrameConverter::Convert(const AVFrame* frame, uint32_t* pixels, int32_t width, int32_t height, ptrdiff_t pitch)
{
    if (!frame || !pixels || width <= 0 || height <= 0 || pitch < ptrdiff_t(width) * 4) return false;
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0 || !frame->data[0]) return false;
    if (width > MoviePlayer::kMaxSide * 2 || height > MoviePlayer::kMaxSide * 2 || pitch > (ptrdiff_t(1) << 30)) {
        return false;
    }
    // Same size: the plain conversion; another size: bilinear scaling.
    const bool scaled = frame->width != width || frame->height != height;
    mContext = sws_getCachedContext(mContext, frame->width, frame->height, AVPixelFormat(frame->format), width,
                                    height, AV_PIX_FMT_BGRA, scaled ? SWS_BILINEAR : SWS_POINT, nullptr, nullptr,
                                    nullptr);
    if (!mContext) return false;
    // Negative line sizes (bottom-up rows) are followed as they stand: row 0 of
    // the picture is always the top one.
    if (width % 16 == 0) {
        uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
        const int dstStride[4] = {int(pitch), 0, 0, 0};
        return sws_scale(mContext, frame->data, frame->linesize, 0, frame->height, dst, dstStride) == height;
    }
    // The converter writes rows in steps of 8 or 16 pixels: other widths go
    // through rows of our own with room to spare, then only the width is copied.
    const size_t stride = (size_t(width) + 31) / 32 * 32 * 4;
    const size_t need = stride * size_t(height + 1);
    if (mScratch.size() < need) {
        try {
            mScratch.resize(need);
        } catch (...) {
            return false;
        }
    }
    uint8_t* dst[4] = {mScratch.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(stride), 0, 0, 0};
    if (sws_scale(mContext, frame->data, frame->linesize, 0, frame->height, dst, dstStride) != height) return false;
    for (int y = 0; y < height; ++y) {
        std::memcpy(reinterpret_cast<uint8_t*>(pixels) + ptrdiff_t(y) * pitch, mScratch.data() + size_t(y) * stride,
                    size_t(width) * 4);
    }
    return true;
}

void QuietFfmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(std::getenv("KEVA_MOVIE_LOG") ? AV_LOG_WARNING : AV_LOG_QUIET); });
}

}  // namespace platform::movie
