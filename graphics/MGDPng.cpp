// The PNG codec of MGD files, and PNG helpers for the tools, through libpng 1.6.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "graphics/MGDFile.h"
#include "core/Trace.h"

namespace mgd {

namespace {

// Read position over the file in memory.
struct PngSource {
    const uint8_t* data;
    size_t size;
    // Stays at or below size: ExecDecodePNG checks its start offset first, LoadPngRaw starts at 0,
    // and PNGRead refuses a read that would pass the end.
    size_t pos;
};

void PNGRead(png_structp png, png_bytep out, png_size_t n)
{
    PngSource* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // Comparing with the bytes left, rather than adding n to pos, cannot wrap. png_error does not
    // return, so the copy below runs only when all n bytes exist.
    if (n > src->size - src->pos) png_error(png, "read beyond the file");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

// libpng's error handler must not return: leave through the decoder's jump buffer.
void PNGReadError(png_structp png, png_const_charp)
{
    TRACE("CDIBSprite::PNGReadError");
    png_longjmp(png, 1);
}

void PNGReadWarning(png_structp, png_const_charp) { TRACE("CDIBSprite::PNGReadError"); }

// Decodes the stream at `start` into `rows` (height row pointers, width × 4 bytes
// each). Holds no object with a destructor: libpng leaves by longjmp.
bool ExecDecodePNG(const uint8_t* data, size_t size, size_t start, uint32_t width, uint32_t height, png_bytep* rows,
                   size_t& end)
{
    TRACE("CDIBSprite::ExecDecodePNG");
    // The order matters: once start <= size is known, size - start cannot wrap. With size 100 and
    // start 96 only 4 bytes remain, so the signature is not read.
    if (start > size || size - start < 8 || png_sig_cmp(data + start, 0, 8) != 0) return false;
    // libpng 1.6: the reader is created for the version of the installed headers.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGReadError, PNGReadWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource src = {data, size, start};
    // setjmp gives 0 on the first pass; an error in a later libpng call lands here again with a
    // nonzero value. png and info are not reassigned between this point and such a jump, so both
    // can be freed here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, PNGRead);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    // 8-bit RGB or RGBA of the picture's size only; palettes (and anything else) are refused.
    if (depth != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGB_ALPHA) || w != width || h != height) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_bgr(png);
    // Without an alpha channel each pixel widens to B, G, R and alpha 0.
    if (type == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the transforms requested above to info, so they must all be set before it; only then
    // does png_get_rowbytes report the converted row length.
    png_read_update_info(png, info);
    // Last guard before libpng writes through the row pointers: a picture 10 pixels wide must give
    // exactly 40 bytes a row, or the decode would not fit the caller's rows.
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_read_image(png, rows);
    // Reads on through IEND and its CRC, which leaves src.pos on the first byte after the stream.
    // That is why end is taken after this call, and it is set only on success.
    png_read_end(png, nullptr);
    end = src.pos;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

// PNG: a PNG stream at 96, decoded straight into the picture's rows; the
// element table's 8 bytes begin where the stream's IEND chunk ends.
bool DecodePNG(const uint8_t* data, size_t size, const Header& h, uint8_t* pixels, size_t& end)
{
    if (h.width == 0 || h.height == 0) return false;
    // The row table lives in this frame, not in ExecDecodePNG, so a longjmp there cannot leak it;
    // it is freed below whether or not the decode succeeded.
    png_bytep* rows = new (std::nothrow) png_bytep[h.height];
    if (!rows) return false;
    // Rows are packed without padding, top row first: at width 800, row 2 starts at byte 6400.
    // pixels must therefore hold width * height * 4 bytes.
    for (uint32_t y = 0; y < h.height; ++y) rows[y] = pixels + size_t(y) * h.width * 4;
    bool ok = ExecDecodePNG(data, size, kHeaderSize, h.width, h.height, rows, end);
    delete[] rows;
    return ok;
}

// Accepts the same depth and colour types as ExecDecodePNG, from the header alone. The 33 bytes
// are the signature (8) and the whole IHDR chunk: length 4, name 4, data 13, CRC 4. Nothing after
// the header is examined.
bool IsMgdReadyPng(const uint8_t* data, size_t size)
{
    // IHDR is the first chunk: bytes 24 (bit depth) and 25 (colour type).
    if (size < 33 || png_sig_cmp(data, 0, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    return data[24] == 8 && (data[25] == PNG_COLOR_TYPE_RGB || data[25] == PNG_COLOR_TYPE_RGB_ALPHA);
}

namespace {

void ToolError(png_structp png, png_const_charp msg)
{
    std::string* error = static_cast<std::string*>(png_get_error_ptr(png));
    // The text is copied before the jump because libpng may have built it in a buffer on the stack
    // being abandoned. EncodePngRows passes no string, hence the null test.
    if (error) *error = msg;
    png_longjmp(png, 1);
}
void ToolWarning(png_structp, png_const_charp) {}

// Decodes any PNG into 8-bit B, G, R, A rows; with `rows` null only reads the
// header (the caller then prepares h rows of w × 4 bytes).
bool LoadPngRaw(const uint8_t* data, size_t size, png_uint_32& w, png_uint_32& h, bool& hadAlpha, png_bytep* rows,
                std::string* error)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        if (error) *error = "not a PNG file";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, ToolError, ToolWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource src = {data, size, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, PNGRead);
    png_read_info(png, info);
    int depth = 0, type = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    // Transparency held in a tRNS chunk counts as alpha too, so a palette picture with tRNS keeps
    // its own alpha and gets neither the filler below nor LoadPng's rgbAlpha.
    hadAlpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (!rows) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    // Keeps the high byte of each sample: 0x12FF becomes 0x12.
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Masking out the alpha bit lets grey and grey with alpha share this branch. Samples under 8
    // bits are scaled to the full range, so a 1-bit 1 becomes 255, and then repeated as R, G and
    // B.
    if ((type & ~PNG_COLOR_MASK_ALPHA) == PNG_COLOR_TYPE_GRAY) {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    // Brings the remaining case to four channels: 8-bit grey without tRNS goes from 1 to 3 bytes
    // by the grey conversion and to 4 here. Pictures with alpha already have their fourth byte.
    if (!hadAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(w) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct PngSink {
    std::vector<uint8_t>* out;
};
void PngWrite(png_structp png, png_bytep data, png_size_t n)
{
    // Only appends, so the caller must hand over an empty vector; EncodePng clears it first.
    PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + n);
}
void PngFlush(png_structp) {}

// Rows must hold R, G, B and optionally A, since no channel swap is set, with 16-bit samples high
// byte first. The vectors stay in EncodePng, outside the frame that libpng's longjmp leaves. After
// a failure out may hold part of a stream.
bool EncodePngRows(png_bytep* rows, int width, int height, bool withAlpha, int bitDepth, std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ToolError, ToolWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    PngSink sink = {&out};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// Works in two passes over the same bytes: the first reads only the size, so the buffer can be
// allocated, and the second decodes into it. width and height are written only on success, while
// pixels may already be resized when the second pass fails.
bool LoadPng(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint32_t>& pixels,
             uint8_t rgbAlpha, std::string* error)
{
    png_uint_32 w = 0, h = 0;
    bool hadAlpha = false;
    if (!LoadPngRaw(data, size, w, h, hadAlpha, nullptr, error)) return false;
    if (w == 0 || h == 0 || w > 65535 || h > 65535) {
        if (error) *error = "picture size out of range";
        return false;
    }
    pixels.assign(size_t(w) * h, 0);
    std::vector<png_bytep> rows(h);
    // On a little-endian machine the bytes B, G, R, A read back as one 0xAARRGGBB value, the
    // layout that EncodePng takes apart.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(pixels.data() + size_t(y) * w);
    png_uint_32 w2 = 0, h2 = 0;
    if (!LoadPngRaw(data, size, w2, h2, hadAlpha, rows.data(), error) || w2 != w || h2 != h) return false;
    // The filler left alpha 0 in these pixels; with rgbAlpha 255, 0x00102030 becomes 0xFF102030.
    if (!hadAlpha)
        for (uint32_t& p : pixels) p = (p & 0x00FFFFFFu) | uint32_t(rgbAlpha) << 24;
    width = int(w);
    height = int(h);
    return true;
}

bool EncodePng(const uint32_t* pixels, int width, int height, bool withAlpha, int bitDepth, std::vector<uint8_t>& out)
{
    // Cleared before the argument checks, so a refused call leaves out empty rather than holding
    // an earlier result.
    out.clear();
    if (width <= 0 || height <= 0 || (bitDepth != 8 && bitDepth != 16)) return false;
    size_t channels = withAlpha ? 4 : 3;
    // For example, RGB at 16 bits takes 3 * 2 = 6 bytes a pixel.
    size_t bytesPer = channels * size_t(bitDepth / 8);
    std::vector<uint8_t> buffer(size_t(width) * height * bytesPer);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = buffer.data() + size_t(y) * width * bytesPer;
        rows[size_t(y)] = row;
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * width + x];
            // 0x80102030 gives 0x10, 0x20, 0x30, 0x80. Alpha comes last so that a channel count of
            // 3 simply drops it.
            uint8_t c[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};  // R, G, B, A
            for (size_t k = 0; k < channels; ++k) {
                // At 16 bits the byte is written twice, which maps 0 to 0 and 255 to 65535
                // exactly: 0x12 becomes 0x1212. LoadPng's reduction to the high byte gives 0x12
                // back.
                if (bitDepth == 8) {
                    *row++ = c[k];
                } else {
                    *row++ = c[k];
                    *row++ = c[k];
                }
            }
        }
    }
    return EncodePngRows(rows.data(), width, height, withAlpha, bitDepth, out);
}

}  // namespace mgd
