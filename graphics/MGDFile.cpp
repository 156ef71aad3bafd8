#include "graphics/MGDFile.h"

#include <cstring>
#include <new>

#include "platform/ByteStream.h"
#include "core/GameConst.h"
#include "core/Trace.h"

namespace mgd {

// MGD header (little-endian). Only these fields are read:
//   6 u16 format   2, 3, 4 and 5 are refused; anything else is accepted
//  12 u16 width
//  14 u16 height
//  24 u16 codec    0 raw, 1 SGD (run-length), 2 PNG
//  92 u32 data size (bytes of raw pixels, codec 0)
//  96 ... coded pixels, then 8 bytes not read, then the element table
Result ReadHeader(const uint8_t* data, size_t size, Header& out)
{
    if (!data || size < kHeaderSize) return Result::kFormat;
    ByteReader r(data, size);
    r.Seek(6);
    out.format = r.U16();
    r.Seek(12);
    out.width = r.U16();
    out.height = r.U16();
    r.Seek(24);
    out.codec = r.U16();
    r.Seek(92);
    out.dataSize = r.U32();
    if (r.Failed() || (out.format >= 2 && out.format <= 5)) return Result::kFormat;
    return Result::kOk;
}

// Raw: data-size bytes at 96; the first width × height × 4 of them are the
// picture. The element table follows all data-size bytes.
bool DecodeNone(const uint8_t* data, size_t size, const Header& h, uint8_t* pixels, size_t& end)
{
    if (size < kHeaderSize || h.dataSize > size - kHeaderSize) return false;
    size_t pictureBytes = size_t(h.width) * h.height * 4;
    size_t n = h.dataSize < pictureBytes ? h.dataSize : pictureBytes;
    if (n) std::memcpy(pixels, data + kHeaderSize, n);
    end = kHeaderSize + h.dataSize;
    return true;
}

// SGD: two streams, each a u32 length (not counting its own 4 bytes) and that
// many bytes of runs; the alpha stream first.
//
// Alpha runs: u16 w; bit 15 clear: (w & 0x7FFF) alpha bytes follow, one per
// pixel; bit 15 set: one byte fills (w & 0x7FFF) + 1 pixels. Each pixel becomes
// alpha << 24 with B, G, R 0.
//
// Colour runs, ORed into the pixels from the first again, by the top two bits
// of a control byte c:
//   0x00  c & 0x3F pixels of 3 bytes B, G, R
//   0x40  one B, G, R fills (c & 0x3F) + 1 pixels
//   0x80  c & 0x3F u16 changes from the previous pixel written (black before the first):
//         bit 15 set: R += d >> 10 & 31, G += d >> 5 & 31, B += d & 31;
//         clear: 4-bit magnitudes with sign bits 14 (R), 9 (G) and 4 (B); bytes wrap
//   0xC0  not a run: skipped
bool DecodeSGD(const uint8_t* data, size_t size, const Header& h, uint8_t* pixels, size_t& end)
{
    const size_t total = size_t(h.width) * h.height;
    uint32_t* px = reinterpret_cast<uint32_t*>(pixels);
    size_t pos = kHeaderSize;

    // Alpha stream.
    if (size < pos + 4) return false;
    uint32_t alphaLength = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
                           uint32_t(data[pos + 3]) << 24;
    pos += 4;
    if (alphaLength > size - pos) return false;
    size_t alphaEnd = pos + alphaLength;
    size_t p = 0;
    while (pos < alphaEnd) {
        if (alphaEnd - pos < 2) return false;
        uint32_t w = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8;
        pos += 2;
        if (w & 0x8000) {
            size_t n = (w & 0x7FFF) + 1;
            if (pos >= alphaEnd || n > total - p) return false;
            uint32_t a = uint32_t(data[pos++]) << 24;
            for (size_t i = 0; i < n; ++i) px[p + i] = a;
            p += n;
        } else {
            size_t n = w & 0x7FFF;
            if (n > alphaEnd - pos || n > total - p) return false;
            for (size_t i = 0; i < n; ++i) px[p + i] = uint32_t(data[pos + i]) << 24;
            pos += n;
            p += n;
        }
    }

    // Colour stream.
    if (size - pos < 4) return false;
    uint32_t colourLength = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
                            uint32_t(data[pos + 3]) << 24;
    pos += 4;
    if (colourLength > size - pos) return false;
    size_t colourEnd = pos + colourLength;
    size_t q = 0;
    uint8_t b = 0, g = 0, r = 0;
    while (pos < colourEnd) {
        uint8_t c = data[pos++];
        switch (c & 0xC0) {
        case 0x00: {
            size_t n = c & 0x3F;
            if (n * 3 > colourEnd - pos || n > total - q) return false;
            for (size_t i = 0; i < n; ++i, pos += 3) {
                b = data[pos];
                g = data[pos + 1];
                r = data[pos + 2];
                px[q++] |= uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16;
            }
            break;
        }
        case 0x40: {
            size_t n = size_t(c & 0x3F) + 1;
            if (colourEnd - pos < 3 || n > total - q) return false;
            b = data[pos];
            g = data[pos + 1];
            r = data[pos + 2];
            pos += 3;
            uint32_t colour = uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16;
            for (size_t i = 0; i < n; ++i) px[q++] |= colour;
            break;
        }
        case 0x80: {
            size_t n = c & 0x3F;
            if (n * 2 > colourEnd - pos || n > total - q) return false;
            for (size_t i = 0; i < n; ++i, pos += 2) {
                uint32_t d = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8;
                if (d & 0x8000) {
                    r = uint8_t(r + ((d >> 10) & 31));
                    g = uint8_t(g + ((d >> 5) & 31));
                    b = uint8_t(b + (d & 31));
                } else {
                    uint8_t dr = uint8_t((d >> 10) & 15), dg = uint8_t((d >> 5) & 15), db = uint8_t(d & 15);
                    r = (d & 0x4000) ? uint8_t(r - dr) : uint8_t(r + dr);
                    g = (d & 0x0200) ? uint8_t(g - dg) : uint8_t(g + dg);
                    b = (d & 0x0010) ? uint8_t(b - db) : uint8_t(b + db);
                }
                px[q++] |= uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16;
            }
            break;
        }
        default:
            TRACE(Sj("ＲＧＢ展開に失敗").c_str());
            break;
        }
    }
    end = colourEnd;
    return true;
}

bool DecodePixels(const uint8_t* data, size_t size, const Header& h, uint8_t* pixels, size_t& end)
{
    switch (h.codec) {
    case kCodecRaw: return DecodeNone(data, size, h, pixels, end);
    case kCodecSGD: return DecodeSGD(data, size, h, pixels, end);
    case kCodecPNG: return DecodePNG(data, size, h, pixels, end);
    default: return false;
    }
}

// Element table, from dataEnd + 8: u16 count, u16 values per element (4 or 6),
// then count × values i16: x, y, width, height (and two carried values).
Result ReadElements(const uint8_t* data, size_t size, size_t dataEnd, std::vector<SprtInfo>& out,
                    uint16_t& valuesPerElement)
{
    out.clear();
    if (dataEnd > size || size - dataEnd < kElementGap) return Result::kDecode;
    ByteReader r(data, size);
    r.Seek(dataEnd + kElementGap);
    uint16_t count = r.U16();
    uint16_t values = r.U16();
    if (r.Failed()) return Result::kDecode;
    if (values != 4 && values != 6) return Result::kElementCount;
    if (size_t(count) * values * 2 > r.Remaining()) return Result::kDecode;
    out.resize(count);
    for (SprtInfo& e : out) {
        e.x = r.I16();
        e.y = r.I16();
        e.width = r.I16();
        e.height = r.I16();
        if (values == 6) {
            e.value4 = r.I16();
            e.value5 = r.I16();
        }
    }
    valuesPerElement = values;
    return Result::kOk;
}

Result DecodeFile(const uint8_t* data, size_t size, Picture& out)
{
    out = Picture();
    Result res = ReadHeader(data, size, out.header);
    if (res != Result::kOk) return res;
    out.pixels.assign(size_t(out.header.width) * out.header.height, 0);
    size_t end = 0;
    if (!DecodePixels(data, size, out.header, reinterpret_cast<uint8_t*>(out.pixels.data()), end)) return Result::kDecode;
    return ReadElements(data, size, end, out.elements, out.valuesPerElement);
}

}  // namespace mgd
