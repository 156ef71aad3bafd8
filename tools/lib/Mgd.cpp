/*
 * Converts pictures between PNG, pixel arrays and MGD files, along with their element tables. A
 * PNG is loaded into an MgdSource, and EncodeMgd wraps its pixels or its kept PNG stream in a
 * header, coded data and an element table. EncodeSGD supplies the run-length codec, with DeltaWord
 * choosing between small colour changes and literals. MgdToPng goes the other way and gives the
 * table in the text form that ParseElementText reads. Failures return false with a message for
 * callers that passed `error`.
 */
#include "tools/lib/Mgd.h"

#include <cstdlib>
#include <sstream>

#include "platform/FileIo.h"
#include "platform/ByteStream.h"

namespace keva_tools {

namespace {

void SetError(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
}

// Channels of a 0xAARRGGBB pixel, blue in the low byte.
inline uint8_t B(uint32_t p) { return uint8_t(p); }
inline uint8_t G(uint32_t p) { return uint8_t(p >> 8); }
inline uint8_t R(uint32_t p) { return uint8_t(p >> 16); }

// Colour change from `prev` to `p` as one u16 run word, when it fits.
bool DeltaWord(uint32_t prev, uint32_t p, uint16_t& word)
{
    // Differences wrap modulo 256, so a change from 250 to 5 counts as +11. `word` is written only
    // when the function returns true.
    uint8_t dr = uint8_t(R(p) - R(prev)), dg = uint8_t(G(p) - G(prev)), db = uint8_t(B(p) - B(prev));
    if (dr < 32 && dg < 32 && db < 32) {
        // Bit 15 marks the unsigned form with five bits a channel. Changes of +1, +2, +3 in R, G,
        // B give 0x8000 | 0x0400 | 0x0040 | 3 = 0x8443.
        word = uint16_t(0x8000 | dr << 10 | dg << 5 | db);
        return true;
    }
    // Signed 4-bit magnitudes.
    auto fits = [](uint8_t d, uint16_t& mag, bool& neg) {
        int v = int8_t(d);
        if (v < -15 || v > 15) return false;
        neg = v < 0;
        mag = uint16_t(neg ? -v : v);
        return true;
    };
    uint16_t mr, mg, mb;
    bool nr, ng, nb;
    if (!fits(dr, mr, nr) || !fits(dg, mg, ng) || !fits(db, mb, nb)) return false;
    // Bit 15 stays clear here, and each channel has a sign bit above four magnitude bits. Changes
    // of -1, +2, 0 in R, G, B give 0x4000 | 0x0400 | 0x0040 = 0x4440.
    word = uint16_t((nr ? 0x4000 : 0) | mr << 10 | (ng ? 0x0200 : 0) | mg << 5 | (nb ? 0x0010 : 0) | mb);
    return true;
}

}  // namespace

bool LoadPngSource(const std::vector<uint8_t>& pngBytes, bool opaque, MgdSource& out, std::string* error)
{
    out = MgdSource();
    if (!mgd::LoadPng(pngBytes.data(), pngBytes.size(), out.width, out.height, out.pixels, opaque ? 255 : 0, error))
        return false;
    // EncodeMgd may store this stream instead of coding the pixels, so code that edits `pixels`
    // afterwards must also clear `png`.
    out.png = pngBytes;
    return true;
}

bool LoadPngFile(const std::string& hostPath, bool opaque, MgdSource& out, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(hostPath, bytes)) {
        SetError(error, "cannot read " + hostPath);
        return false;
    }
    return LoadPngSource(bytes, opaque, out, error);
}

// The first line with values fixes the count, and later lines must match it. On failure `out`
// keeps the elements read so far. A text without elements leaves valuesPerElement at 0.
bool ParseElementText(std::string_view text, std::vector<SprtInfo>& out, uint16_t& valuesPerElement, std::string* error)
{
    out.clear();
    valuesPerElement = 0;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        std::vector<long> v;
        std::string word;
        while (fields >> word) {
            char* endp = nullptr;
            long n = std::strtol(word.c_str(), &endp, 10);
            // A non-zero *endp means trailing characters, as in "12x". strtol clamps numbers too
            // large for a long, so those also fail the range test.
            if (*endp || n < -32768 || n > 32767) {
                SetError(error, "line " + std::to_string(lineNo) + ": not a 16-bit number: " + word);
                return false;
            }
            v.push_back(n);
        }
        if (v.empty()) continue;
        if (v.size() != 4 && v.size() != 6) {
            SetError(error, "line " + std::to_string(lineNo) + ": an element has 4 or 6 values");
            return false;
        }
        if (valuesPerElement && v.size() != valuesPerElement) {
            SetError(error, "line " + std::to_string(lineNo) + ": every element needs the same count of values");
            return false;
        }
        valuesPerElement = uint16_t(v.size());
        SprtInfo e;
        e.x = int16_t(v[0]);
        e.y = int16_t(v[1]);
        e.width = int16_t(v[2]);
        e.height = int16_t(v[3]);
        if (v.size() == 6) {
            e.value4 = int16_t(v[4]);
            e.value5 = int16_t(v[5]);
        }
        out.push_back(e);
    }
    // EncodeMgd writes the element count as a u16, hence this limit.
    if (out.size() > 0xFFFF) {
        SetError(error, "too many elements");
        return false;
    }
    return true;
}

std::string FormatElementText(const std::vector<SprtInfo>& elements, uint16_t valuesPerElement)
{
    std::ostringstream s;
    for (const SprtInfo& e : elements) {
        s << e.x << ' ' << e.y << ' ' << e.width << ' ' << e.height;
        // Counts other than 6 give four values a line.
        if (valuesPerElement == 6) s << ' ' << e.value4 << ' ' << e.value5;
        s << '\n';
    }
    return s.str();
}

std::vector<uint8_t> EncodeSGD(const uint32_t* pixels, int width, int height)
{
    const size_t total = size_t(width) * height;
    std::vector<uint8_t> out;
    ByteWriter w(out);

    // Alpha stream: fills for repeats of 3 or more, literals otherwise.
    size_t lengthAt = out.size();
    // Room for the stream length, patched once the stream is complete. The stored length leaves
    // out these four bytes.
    w.U32(0);
    for (size_t i = 0; i < total;) {
        uint8_t a = uint8_t(pixels[i] >> 24);
        size_t run = 1;
        while (i + run < total && run < 0x8000 && uint8_t(pixels[i + run] >> 24) == a) ++run;
        if (run >= 3) {
            // Bit 15 marks a fill and the low 15 bits hold run - 1, so a run of 0x8000 still fits.
            // Five equal alphas give 0x8004 and the value.
            w.U16(uint16_t(0x8000 | (run - 1)));
            w.U8(a);
            i += run;
            continue;
        }
        size_t start = i, n = 0;
        while (i < total && n < 0x7FFF) {
            uint8_t x = uint8_t(pixels[i] >> 24);
            // A literal block ends where three equal alphas begin. Alphas 1 2 7 7 7 give the word
            // 2 with bytes 1 2, then 0x8002 with byte 7. The first pixel cannot stop the loop, as
            // its run was shorter than 3, so each block advances.
            if (i + 2 < total && uint8_t(pixels[i + 1] >> 24) == x && uint8_t(pixels[i + 2] >> 24) == x) break;
            ++i;
            ++n;
        }
        w.U16(uint16_t(n));
        for (size_t k = 0; k < n; ++k) w.U8(uint8_t(pixels[start + k] >> 24));
    }
    w.PatchU32(lengthAt, uint32_t(out.size() - lengthAt - 4));

    // Colour stream: fills for repeats, changes where they fit, literals otherwise.
    lengthAt = out.size();
    // The top two bits of each block's first byte select its kind: 01 a fill, 10 changes, 00
    // literals. The low six bits hold the count, or run - 1 for a fill, which limits fills to 64
    // pixels and the other kinds to 63.
    w.U32(0);
    uint32_t prev = 0;  // black before the first pixel
    auto rgb = [](uint32_t p) { return p & 0x00FFFFFFu; };
    for (size_t i = 0; i < total;) {
        uint32_t c = rgb(pixels[i]);
        size_t run = 1;
        while (i + run < total && run < 64 && rgb(pixels[i + run]) == c) ++run;
        if (run >= 2) {
            w.U8(uint8_t(0x40 | (run - 1)));
            w.U8(B(c));
            w.U8(G(c));
            w.U8(R(c));
            // `prev` must be the last pixel written whichever kind of block wrote it, because the
            // next change word is relative to it.
            prev = c;
            i += run;
            continue;
        }
        uint16_t word;
        if (DeltaWord(prev, c, word)) {
            size_t start = out.size();
            // The count is not known yet, so this byte is overwritten after the loop. It cannot
            // end up as 0: DeltaWord has just accepted the first pixel against the same `prev`.
            w.U8(0x80);
            size_t n = 0;
            while (i < total && n < 63) {
                uint32_t p = rgb(pixels[i]);
                if (n > 0 && i + 1 < total && rgb(pixels[i + 1]) == p) break;  // a fill starts here
                if (!DeltaWord(prev, p, word)) break;
                w.U16(word);
                prev = p;
                ++i;
                ++n;
            }
            out[start] = uint8_t(0x80 | n);
            continue;
        }
        size_t start = out.size();
        w.U8(0x00);
        size_t n = 0;
        while (i < total && n < 63) {
            uint32_t p = rgb(pixels[i]);
            // Literals cost three bytes a pixel and a change word two, so the block ends as soon
            // as a fill or a change can take over. The first pixel is exempt, having already
            // failed both tests.
            if (n > 0 && ((i + 1 < total && rgb(pixels[i + 1]) == p) || DeltaWord(prev, p, word))) break;
            w.U8(B(p));
            w.U8(G(p));
            w.U8(R(p));
            prev = p;
            ++i;
            ++n;
        }
        out[start] = uint8_t(n);
    }
    w.PatchU32(lengthAt, uint32_t(out.size() - lengthAt - 4));
    return out;
}

// The MGD layout written here is the one mgd::ReadHeader documents; bytes the
// reader ignores are zero. The data size at 92 holds the coded data's length
// for every codec (only the raw codec reads it).
bool EncodeMgd(const MgdSource& source, mgd::Codec codec, const std::vector<SprtInfo>& elements,
               uint16_t valuesPerElement, std::vector<uint8_t>& out, std::string* error)
{
    out.clear();
    // Both sides are stored as u16, and EncodeSGD reads width * height pixels through a bare
    // pointer, so the array must match the size exactly.
    if (source.width <= 0 || source.height <= 0 || source.width > 0xFFFF || source.height > 0xFFFF ||
        source.pixels.size() != size_t(source.width) * source.height) {
        SetError(error, "picture size out of range");
        return false;
    }
    std::vector<uint8_t> data;
    switch (codec) {
    case mgd::kCodecRaw: {
        ByteWriter dw(data);
        for (uint32_t p : source.pixels) dw.U32(p);
        break;
    }
    case mgd::kCodecSGD:
        data = EncodeSGD(source.pixels.data(), source.width, source.height);
        break;
    case mgd::kCodecPNG:
        // A ready stream is copied byte for byte; otherwise the pixels are encoded anew.
        if (!source.png.empty() && mgd::IsMgdReadyPng(source.png.data(), source.png.size())) {
            data = source.png;
        } else if (!mgd::EncodePng(source.pixels.data(), source.width, source.height, true, 8, data)) {
            SetError(error, "PNG encoding failed");
            return false;
        }
        break;
    default:
        SetError(error, "unknown codec");
        return false;
    }

    ByteWriter w(out);
    w.Zeros(6);
    w.U16(0);  // format
    w.Zeros(4);
    w.U16(uint16_t(source.width));
    w.U16(uint16_t(source.height));
    w.Zeros(8);
    w.U16(codec);
    // The fields so far take 6 + 2 + 4 + 2 + 2 + 8 + 2 = 26 bytes. This padding brings the data
    // size to offset 92 and the data itself to 96.
    w.Zeros(92 - 26);
    w.U32(uint32_t(data.size()));
    w.Bytes(data.data(), data.size());
    w.Zeros(mgd::kElementGap);
    if (elements.empty()) {
        w.U16(1);
        w.U16(4);
        w.I16(0);
        w.I16(0);
        w.I16(int16_t(source.width));
        w.I16(int16_t(source.height));
    } else {
        w.U16(uint16_t(elements.size()));
        w.U16(valuesPerElement);
        for (const SprtInfo& e : elements) {
            int16_t v[6] = {e.x, e.y, e.width, e.height, e.value4, e.value5};
            // The table header carries valuesPerElement as given, but an element has six values to
            // write, so a count of 8 is followed by six values each.
            for (int k = 0; k < valuesPerElement && k < 6; ++k) w.I16(v[k]);
        }
    }
    return true;
}

bool MgdToPng(const std::vector<uint8_t>& mgdBytes, std::vector<uint8_t>& png, std::string& elementText,
              std::string* error)
{
    mgd::Picture pic;
    switch (mgd::DecodeFile(mgdBytes.data(), mgdBytes.size(), pic)) {
    case mgd::Result::kOk: break;
    case mgd::Result::kFormat: SetError(error, "format error"); return false;
    case mgd::Result::kDecode: SetError(error, "decode failed"); return false;
    case mgd::Result::kElementCount: SetError(error, "values per element are neither 4 nor 6"); return false;
    }
    if (!mgd::EncodePng(pic.pixels.data(), pic.header.width, pic.header.height, true, 8, png)) {
        SetError(error, "PNG encoding failed");
        return false;
    }
    // Set last, so the text stays as it was when decoding or PNG encoding fails.
    elementText = FormatElementText(pic.elements, pic.valuesPerElement);
    return true;
}

}  // namespace keva_tools
