/*
 * Makes 8-bit hit maps from drawing commands or from a PNG, and packs them into Windows bitmap
 * files. HitMapFromText and HitMapFromPng both give a flat array of 800 x 600 values, top row
 * first, which is the order MakeHitMapBmp takes. The PNG path feeds libpng from memory, and libpng
 * errors come back through setjmp to one cleanup point. Both readers return false on bad input and
 * fill `error` if the caller passed one.
 */
#include "tools/lib/HitMap.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/ByteStream.h"

namespace keva_tools {

// Bitmap file written:
//   offset  size  field
//   0       2     "BM"
//   2       4     file size
//   6       4     reserved 0
//   10      4     pixel offset 1078
//   14      4     information header size 40
//   18      4     width
//   22      4     height (negative: top row first)
//   26      2     planes 1
//   28      2     bits per pixel
//   30      4     compression 0
//   34      4     image size
//   38      8     resolution 2835 x 2835
//   46      4     colours used 256
//   50      4     important colours 0
//   54      1024  palette B, G, R, 0 (grey ramp)
//   1078          rows of `width` bytes, bottom row first unless top-down
std::vector<uint8_t> MakeHitMapBmp(const std::vector<uint8_t>& topRowFirst, const HitMapHeader& header)
{
    // A negative width counts as 0 here, so no pixel bytes follow, while the header still gets the
    // width as given.
    const int32_t w = std::max(header.width, 0);
    const int32_t h = std::abs(header.height);
    const uint32_t imageBytes = uint32_t(w) * uint32_t(h);
    std::vector<uint8_t> out;
    ByteWriter o(out);
    o.U8('B');
    o.U8('M');
    o.U32(1078 + imageBytes);
    o.U32(0);
    o.U32(1078);
    o.U32(40);
    o.I32(header.width);
    o.I32(header.topDown ? -h : h);
    o.U16(1);
    o.U16(header.bitCount);
    o.U32(0);
    o.U32(imageBytes);
    o.I32(2835);
    o.I32(2835);
    o.U32(256);
    o.U32(0);
    for (int i = 0; i < 256; ++i) {
        o.U8(uint8_t(i));
        o.U8(uint8_t(i));
        o.U8(uint8_t(i));
        o.U8(0);
    }
    for (int32_t row = 0; row < h; ++row) {
        // Bottom-up files start with the last source row: with h = 600, file row 0 reads source
        // row 599.
        const int32_t from = header.topDown ? row : h - 1 - row;
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = size_t(from) * size_t(w) + size_t(x);
            // Input shorter than width * height is filled up with 0, so the rows keep the length
            // the header states.
            o.U8(i < topRowFirst.size() ? topRowFirst[i] : 0);
        }
    }
    return out;
}

bool HitMapFromText(std::string_view text, std::vector<uint8_t>& pixels, std::string* error)
{
    pixels.assign(size_t(kHitMapWidth) * kHitMapHeight, 0);
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // The comment is cut before parsing, so a line holding nothing else is skipped but still
        // counts in lineNo.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        std::string cmd;
        if (!(ls >> cmd)) continue;
        if (cmd == "fill") {
            int v;
            if (!(ls >> v) || v < 0 || v > 255) return fail("fill needs a value 0-255");
            std::fill(pixels.begin(), pixels.end(), uint8_t(v));
        } else if (cmd == "rect") {
            long x, y, w, h;
            int v;
            if (!(ls >> x >> y >> w >> h >> v) || v < 0 || v > 255 || w < 0 || h < 0)
                return fail("rect needs X Y W H and a value 0-255");
            // Clipping both ends keeps the index inside the map: rect -10 0 30 5 7 paints columns
            // 0 to 19. A rectangle wholly outside gets a start at or past its end and paints
            // nothing.
            const long x0 = std::max(x, 0L), y0 = std::max(y, 0L);
            const long x1 = std::min(x + w, long(kHitMapWidth)), y1 = std::min(y + h, long(kHitMapHeight));
            for (long yy = y0; yy < y1; ++yy)
                for (long xx = x0; xx < x1; ++xx) pixels[size_t(yy) * kHitMapWidth + size_t(xx)] = uint8_t(v);
        } else {
            return fail("unknown command " + cmd);
        }
    }
    return true;
}

namespace {

struct PngMemory {
    const std::vector<uint8_t>* bytes;
    size_t pos;
};

// libpng expects exactly n bytes and gets no return value, so a short stream must leave through
// png_error, which jumps to the setjmp in HitMapFromPng.
void ReadMemory(png_structp png, png_bytep out, png_size_t n)
{
    auto* m = static_cast<PngMemory*>(png_get_io_ptr(png));
    if (m->pos + n > m->bytes->size()) png_error(png, "short PNG");
    std::memcpy(out, m->bytes->data() + m->pos, n);
    m->pos += n;
}

}  // namespace

bool HitMapFromPng(const std::vector<uint8_t>& pngBytes, std::vector<uint8_t>& pixels, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // The length test comes first because png_sig_cmp reads eight bytes. They are not consumed:
    // mem starts at 0 and libpng reads the signature again.
    if (pngBytes.size() < 8 || png_sig_cmp(pngBytes.data(), 0, 8) != 0) return fail("not a PNG");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return fail("out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return fail("out of memory");
    }
    // Declared before setjmp, so a jump back from libpng passes over no constructor or destructor.
    PngMemory mem{&pngBytes, 0};
    std::vector<uint8_t> rows;
    std::vector<png_bytep> rowPointers;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail("damaged PNG");
    }
    png_set_read_fn(png, &mem, ReadMemory);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    if (colorType != PNG_COLOR_TYPE_PALETTE && colorType != PNG_COLOR_TYPE_GRAY) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail("the PNG must use a palette (or 8-bit grey values)");
    }
    if (w != png_uint_32(kHitMapWidth) || h != png_uint_32(kHitMapHeight)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail("the PNG must be 800 x 600");
    }
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    // Packing widens the samples without scaling them: a 4-bit value 15 stays 15.
    png_set_packing(png);  // 1, 2, 4-bit indices to one byte each
    png_read_update_info(png, info);
    // The buffer below has one byte a pixel, so the row size after the transformations must equal
    // the width.
    if (png_get_rowbytes(png, info) != w) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail("unsupported PNG layout");
    }
    rows.resize(size_t(w) * h);
    rowPointers.resize(h);
    // Taken after the resize, since resizing could move the buffer the pointers lead into.
    for (png_uint_32 y = 0; y < h; ++y) rowPointers[y] = rows.data() + size_t(y) * w;
    png_read_image(png, rowPointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // The caller's pixels change only here, after the whole PNG has been read.
    pixels = std::move(rows);
    return true;
}

}  // namespace keva_tools
