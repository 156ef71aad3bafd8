/*
 * Makes MPEG-1 test movies whose pictures carry their own frame number and whose sound steps
 * through known tones. DrawFrame paints the number as a grid of light and dark cells, and
 * ReadFrameNumber recovers it from a decoded picture or returns -1. MakeMovie checks the recipe,
 * opens the FFmpeg encoders and muxer, then feeds sound and pictures in time order and returns the
 * file as bytes. An Encoder object owns the FFmpeg objects throughout, so an early return releases
 * them.
 */
#include "tools/lib/MovieMake.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace moviemake {

namespace {

// Light and dark lie well to either side of the reader's threshold of 128, which leaves room for
// texture and coding loss.
constexpr uint32_t kOne = 0xFFE0E0E0u;   // a light cell: bit 1
constexpr uint32_t kZero = 0xFF202020u;  // a dark cell: bit 0
constexpr uint32_t kMarker[4] = {0xFFE02020u, 0xFF20E020u, 0xFF2020E0u, 0xFFF0F0F0u};  // red, green, blue, white
constexpr uint32_t kBackground = 0xFF808080u;

// Row 0 holds four colour markers and then a grey ramp of 0x40, 0x68, 0x90, 0xB8. Row 1 carries
// bits 15 to 8 of n and row 2 bits 7 to 0; rows 3 and 4 repeat them inverted. For n = 5, row 2
// column 5 is bit 15 - 8 - 5 = 2, which is set, so that cell is light and the one in row 4 is
// dark. ReadFrameNumber depends on this layout.
uint32_t CellColour(int row, int col, int n)
{
    if (row == 0) {
        if (col < 4) return kMarker[col];
        const uint32_t g = uint32_t(0x40 + (col - 4) * 0x28);
        return 0xFF000000u | (g << 16) | (g << 8) | g;
    }
    const int bit = 15 - ((row - 1) % 2) * 8 - col;
    const bool one = ((n >> bit) & 1) != 0;
    return (row <= 2 ? one : !one) ? kOne : kZero;
}

// Mean of the B, G, R channels over the middle half of a cell.
void CellMean(const uint32_t* pixels, int width, int height, ptrdiff_t pitch, int row, int col, double rgb[3])
{
    const int cw = width / kGridColumns, ch = height / kGridRows;
    // Staying in the middle keeps out edges blurred by compression: a cell 40 wide is sampled from
    // its column 10 to 29.
    const int x0 = col * cw + cw / 4, x1 = col * cw + (3 * cw) / 4;
    const int y0 = row * ch + ch / 4, y1 = row * ch + (3 * ch) / 4;
    double sum[3] = {0, 0, 0};
    int count = 0;
    // At least one line and one column are sampled even when the cell is too small to halve, so
    // `count` is never 0.
    for (int y = y0; y < std::max(y1, y0 + 1); ++y) {
        // `pitch` is in bytes and signed, so the row address is worked out on a byte pointer.
        const uint32_t* line = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + y * pitch);
        for (int x = x0; x < std::max(x1, x0 + 1); ++x) {
            // Index 0 takes bits 16 to 23, which is red in the 0xAARRGGBB pixels of DrawFrame.
            sum[0] += (line[x] >> 16) & 0xFF;
            sum[1] += (line[x] >> 8) & 0xFF;
            sum[2] += line[x] & 0xFF;
            ++count;
        }
    }
    for (int i = 0; i < 3; ++i) rgb[i] = sum[i] / count;
}

// Owns every FFmpeg object of one MakeMovie call. Members start as null and the freeing functions
// accept that, so destruction works from any stage of the setup.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;

    ~Encoder()
    {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format) {
            // A memory output still open here means MakeMovie left early. Closing it hands over a
            // buffer that must be freed separately.
            if (format->pb) {
                uint8_t* buf = nullptr;
                avio_close_dyn_buf(format->pb, &buf);
                av_free(buf);
            }
            avformat_free_context(format);
        }
    }

    // Sends a frame (null: flush) and writes every packet that comes out.
    bool Encode(AVCodecContext* ctx, AVStream* stream, AVFrame* f)
    {
        if (avcodec_send_frame(ctx, f) < 0) return false;
        for (;;) {
            const int r = avcodec_receive_packet(ctx, packet);
            // EAGAIN means the encoder wants more input and EOF that a flush is complete; both end
            // the call successfully.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // The encoder counts in its own time base, while the muxer may have set another on the
            // stream when the header was written. With a 90 kHz stream clock, picture 1 at 25 fps
            // becomes 3600.
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // serves the next round.
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }
};

bool Fail(std::string* error, const char* why)
{
    if (error) *error = why;
    return false;
}

}  // namespace

double ToneFrequency(int segment)
{
    static const double kTones[4] = {400.0, 800.0, 600.0, 1000.0};
    // The second modulo brings negative segments into range: -1 gives index 3, 1000 Hz.
    return kTones[((segment % 4) + 4) % 4];
}

std::vector<uint32_t> DrawFrame(int width, int height, int n, int texture)
{
    // Pixels to the right of and below the last whole cell keep the background colour when the
    // size does not divide evenly.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), kBackground);
    const int cw = width / kGridColumns, ch = height / kGridRows;
    for (int row = 0; row < kGridRows; ++row) {
        for (int col = 0; col < kGridColumns; ++col) {
            const uint32_t c = CellColour(row, col, n);
            for (int y = row * ch; y < (row + 1) * ch; ++y) {
                for (int x = col * cw; x < (col + 1) * cw; ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = c;
            }
        }
    }
    if (texture > 0) {
        // Two waves moving different ways: motion search cannot follow both.
        for (int y = 0; y < height; ++y) {
            // The first wave moves 4 pixels left and 3 down each frame, the second 5 right and 2
            // up.
            const double wy1 = std::cos((y - 3.0 * n) / 9.0), wy2 = std::cos((y + 2.0 * n) / 13.0);
            for (int x = 0; x < width; ++x) {
                const double w = std::sin((x + 4.0 * n) / 7.0) * wy1 + std::sin((x - 5.0 * n) / 11.0) * wy2;
                // `w` lies between -2 and 2, so the shift is at most `texture` either way. At the
                // limit of 40 a light cell stays at 184 or more and a dark one at 72 or less,
                // within the reader's thresholds.
                const int d = int(std::lround(texture * 0.5 * w));
                uint32_t& p = pixels[size_t(y) * size_t(width) + size_t(x)];
                uint32_t out = 0xFF000000u;
                // All three channels move by the same amount. Clamping stops a channel from
                // spilling into the next one.
                for (int s = 0; s < 24; s += 8) out |= uint32_t(std::clamp(int((p >> s) & 0xFF) + d, 0, 255)) << s;
                p = out;
            }
        }
    }
    return pixels;
}

// Expects the grid to fill the picture as DrawFrame lays it out, at any size that gives each cell
// a pixel.
int ReadFrameNumber(const uint32_t* pixels, int width, int height, ptrdiff_t pitch)
{
    if (!pixels || width < kGridColumns || height < kGridRows) return -1;
    double m[3];
    for (int col = 0; col < 3; ++col) {
        CellMean(pixels, width, height, pitch, 0, col, m);
        for (int c = 0; c < 3; ++c) {
            // Marker `col` must be strong in channel `col` and weak in the other two. Pictures
            // without the grid, or with red and blue swapped, fail here. A mean from 96 to 160 is
            // too unclear for either and is mostly refused by the next test.
            if ((c == col) != (m[c] > 160)) return -1;
            if (c != col && m[c] > 96) return -1;
        }
    }
    int bits = 0, inverted = 0;
    for (int row = 1; row < kGridRows; ++row) {
        for (int col = 0; col < kGridColumns; ++col) {
            CellMean(pixels, width, height, pitch, row, col, m);
            const bool one = (m[0] + m[1] + m[2]) / 3 > 128;
            int& into = row <= 2 ? bits : inverted;
            // Bits arrive highest first, the order in which CellColour lays them out.
            into = (into << 1) | (one ? 1 : 0);
        }
    }
    // Each bit must disagree with its inverted copy, so one misread cell gives -1 instead of a
    // wrong number. Frame 5 reads as 0x0005 and 0xFFFA, whose XOR is 0xFFFF.
    return (bits ^ inverted) == 0xFFFF ? bits : -1;
}

// Gives interleaved samples lasting as long as the pictures, with the same value in each channel.
// fps, sampleRate and toneMs are divisors and must not be 0; MakeMovie checks them before calling.
std::vector<int16_t> MakeTone(const MovieRecipe& recipe)
{
    // Multiplying before dividing, in 64 bits, keeps the precision: 100 frames at 25 fps and 44100
    // Hz give 176400 samples.
    const int64_t frames = int64_t(recipe.frames) * recipe.sampleRate / recipe.fps;
    std::vector<int16_t> samples(size_t(frames) * size_t(recipe.channels));
    double phase = 0.0;
    for (int64_t i = 0; i < frames; ++i) {
        // With toneMs = 500 at 44100 Hz, sample 22050 is the first of segment 1.
        const int segment = int(i * 1000 / (int64_t(recipe.toneMs) * recipe.sampleRate));
        // Summing the phase, rather than computing it from i, keeps the wave continuous when the
        // frequency changes, so segments join without a click.
        phase += 2.0 * M_PI * ToneFrequency(segment) / recipe.sampleRate;
        if (phase > 2.0 * M_PI) phase -= 2.0 * M_PI;
        // The peak is 0.4 of full scale, about 13107.
        const int16_t v = int16_t(std::lround(std::sin(phase) * 0.4 * 32767.0));
        for (int c = 0; c < recipe.channels; ++c) samples[size_t(i) * size_t(recipe.channels) + size_t(c)] = v;
    }
    return samples;
}

// `out` is replaced only on success.
bool MakeMovie(const MovieRecipe& recipe, std::vector<uint8_t>& out, std::string* error)
{
    if (!recipe.video && !recipe.audio) return Fail(error, "a movie needs pictures or sound");
    // A frame number has 16 bits in the grid, so this limit keeps each one distinct.
    if (recipe.frames < 1 || recipe.frames > 65535) return Fail(error, "frames must be 1-65535");
    if (recipe.fps != 24 && recipe.fps != 25 && recipe.fps != 30 && recipe.fps != 50 && recipe.fps != 60) {
        return Fail(error, "fps must be 24, 25, 30, 50 or 60");
    }
    // The sizes must be even because YUV 4:2:0 halves the colour planes both ways. 4095 is the
    // largest value of MPEG-1's 12-bit size fields.
    if (recipe.video && (recipe.width < 16 || recipe.height < 16 || recipe.width > 4095 || recipe.height > 4095 ||
                       recipe.width % 2 || recipe.height % 2)) {
        return Fail(error, "width and height must be even, 16-4095");
    }
    if (recipe.audio && ((recipe.sampleRate != 32000 && recipe.sampleRate != 44100 && recipe.sampleRate != 48000) ||
                       recipe.channels < 1 || recipe.channels > 2 || recipe.toneMs < 1)) {
        return Fail(error, "sound must be 32000, 44100 or 48000 Hz, 1 or 2 channels");
    }
    if (recipe.quality < 1 || recipe.quality > 31 || recipe.gop < 1) return Fail(error, "quality 1-31, gop at least 1");
    if (recipe.texture < 0 || recipe.texture > 40) return Fail(error, "texture 0-40");

    // The encoder's notes on clipped coefficients and buffer sizes are noise here.
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    Encoder e;
    if (avformat_alloc_output_context2(&e.format, nullptr, "mpeg", nullptr) < 0 || !e.format) {
        return Fail(error, "no MPEG-1 system muxer");
    }
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.frame || !e.packet) return Fail(error, "out of memory");

    if (recipe.video) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
        if (!codec) return Fail(error, "no mpeg1video encoder");
        e.video = avcodec_alloc_context3(codec);
        e.videoStream = avformat_new_stream(e.format, nullptr);
        if (!e.video || !e.videoStream) return Fail(error, "out of memory");
        e.video->width = recipe.width;
        e.video->height = recipe.height;
        e.video->time_base = AVRational{1, recipe.fps};
        e.video->framerate = AVRational{recipe.fps, 1};
        e.video->pix_fmt = AV_PIX_FMT_YUV420P;
        e.video->gop_size = recipe.gop;
        // Without B-frames, pictures leave the encoder in display order.
        e.video->max_b_frames = 0;
        e.video->thread_count = 1;
        e.video->flags |= AV_CODEC_FLAG_QSCALE;
        // The quality is a quantiser, 1 being the finest, and FFmpeg takes it in lambda units,
        // hence the factor.
        e.video->global_quality = FF_QP2LAMBDA * recipe.quality;
        // Only declared (the fixed quantiser decides the size); the muxer plans with it.
        e.video->bit_rate = std::max<int64_t>(1000000, int64_t(recipe.width) * recipe.height * recipe.fps);
        if (avcodec_open2(e.video, codec, nullptr) < 0) return Fail(error, "the mpeg1video encoder refused the size");
        // Copied after opening, because the encoder completes its parameters in avcodec_open2.
        avcodec_parameters_from_context(e.videoStream->codecpar, e.video);
        e.videoStream->time_base = e.video->time_base;
        // BGRA names the byte order in memory, which matches 0xAARRGGBB words on a little-endian
        // machine.
        e.sws = sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_BGRA, recipe.width, recipe.height,
                               AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!e.sws) return Fail(error, "no colour converter");
    }
    if (recipe.audio) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!codec) return Fail(error, "no mp2 encoder");
        e.audio = avcodec_alloc_context3(codec);
        e.audioStream = avformat_new_stream(e.format, nullptr);
        if (!e.audio || !e.audioStream) return Fail(error, "out of memory");
        e.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        e.audio->sample_rate = recipe.sampleRate;
        av_channel_layout_default(&e.audio->ch_layout, recipe.channels);
        e.audio->bit_rate = recipe.channels == 2 ? 192000 : 96000;
        e.audio->time_base = AVRational{1, recipe.sampleRate};
        if (avcodec_open2(e.audio, codec, nullptr) < 0) return Fail(error, "the mp2 encoder refused the format");
        avcodec_parameters_from_context(e.audioStream->codecpar, e.audio);
        e.audioStream->time_base = e.audio->time_base;
    }
    // The output must exist before the header is written, and both streams must have been added by
    // then.
    if (avio_open_dyn_buf(&e.format->pb) < 0) return Fail(error, "out of memory");
    if (avformat_write_header(e.format, nullptr) < 0) return Fail(error, "the muxer refused the streams");

    const std::vector<int16_t> tone = recipe.audio ? MakeTone(recipe) : std::vector<int16_t>();
    // `channels` is not checked for a movie without sound, so the maximum guards against dividing
    // by 0.
    const int64_t toneFrames = int64_t(tone.size()) / std::max(recipe.channels, 1);
    int64_t soundDone = 0;
    const int chunk = e.audio ? e.audio->frame_size : 0;
    // Pictures and sound in time order, so the muxer interleaves them closely.
    for (int n = 0; n <= recipe.frames; ++n) {
        if (e.audio) {
            // Sound runs ahead to the end of picture n before that picture is encoded. At 44100 Hz
            // and 25 fps the first target is 1764, met by two chunks of 1152. The extra pass after
            // the last picture stops at the tone's end instead of adding another picture's worth.
            const int64_t until = n == recipe.frames ? toneFrames : int64_t(n + 1) * recipe.sampleRate / recipe.fps;
            while (soundDone < until) {
                // Sound and pictures share this frame. It gets a new buffer each time, since the
                // encoder may still hold a reference to the last one.
                av_frame_unref(e.frame);
                e.frame->format = e.audio->sample_fmt;
                e.frame->sample_rate = e.audio->sample_rate;
                e.frame->nb_samples = chunk;
                if (av_channel_layout_copy(&e.frame->ch_layout, &e.audio->ch_layout) < 0 ||
                    av_frame_get_buffer(e.frame, 0) < 0) {
                    return Fail(error, "out of memory");
                }
                int16_t* dst = reinterpret_cast<int16_t*>(e.frame->data[0]);
                for (int i = 0; i < chunk; ++i) {
                    for (int c = 0; c < recipe.channels; ++c) {
                        const int64_t at = soundDone + i;
                        // The last chunk is filled up with silence: 44100 samples need 39 chunks
                        // of 1152, or 44928, so 828 are zero.
                        dst[i * recipe.channels + c] = at < toneFrames ? tone[size_t(at * recipe.channels + c)] : 0;
                    }
                }
                // Timestamps count samples, matching the 1 / sampleRate time base, and must be
                // taken before soundDone moves on.
                e.frame->pts = soundDone;
                soundDone += chunk;
                if (!e.Encode(e.audio, e.audioStream, e.frame)) return Fail(error, "mp2 encoding failed");
            }
        }
        if (e.video && n < recipe.frames) {
            const std::vector<uint32_t> picture = DrawFrame(recipe.width, recipe.height, n, recipe.texture);
            av_frame_unref(e.frame);
            e.frame->format = AV_PIX_FMT_YUV420P;
            e.frame->width = recipe.width;
            e.frame->height = recipe.height;
            if (av_frame_get_buffer(e.frame, 0) < 0) return Fail(error, "out of memory");
            const uint8_t* src[4] = {reinterpret_cast<const uint8_t*>(picture.data()), nullptr, nullptr, nullptr};
            const int srcStride[4] = {recipe.width * 4, 0, 0, 0};
            sws_scale(e.sws, src, srcStride, 0, recipe.height, e.frame->data, e.frame->linesize);
            // Timestamps count pictures in the 1 / fps time base.
            e.frame->pts = n;
            e.frame->quality = e.video->global_quality;
            e.frame->pict_type = AV_PICTURE_TYPE_NONE;
            if (!e.Encode(e.video, e.videoStream, e.frame)) return Fail(error, "mpeg1video encoding failed");
        }
    }
    // A null frame drains what the encoders still hold. This has to come before the trailer, after
    // which no packet can be added.
    if ((e.video && !e.Encode(e.video, e.videoStream, nullptr)) ||
        (e.audio && !e.Encode(e.audio, e.audioStream, nullptr))) {
        return Fail(error, "flushing the encoders failed");
    }
    if (av_write_trailer(e.format) < 0) return Fail(error, "the muxer failed at the end");
    uint8_t* buf = nullptr;
    const int size = avio_close_dyn_buf(e.format->pb, &buf);
    // Closing released the output, so the pointer is cleared to keep the destructor from closing
    // it again.
    e.format->pb = nullptr;
    if (size <= 0 || !buf) {
        av_free(buf);
        return Fail(error, "the muxer wrote nothing");
    }
    out.assign(buf, buf + size);
    av_free(buf);
    return true;
}

}  // namespace moviemake
