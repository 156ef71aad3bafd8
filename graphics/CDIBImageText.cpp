#include "graphics/CDIBImage.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>

#include "graphics/Saturate.h"
#include "platform/Font.h"
#include "platform/ByteStream.h"
#include "core/Trace.h"

// Glyph text. Characters are read as Shift-JIS: a lead byte (0x81-0x9F,
// 0xE0-0xFC) and the byte after it form one code, lead * 256 + trail; a code of 0
// ends the text, and so does a lead byte whose trail would be the terminator
// (reading on would run past the string).

namespace {

bool IsTextLead(unsigned c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool NextCode(const char*& p, uint32_t& code)
{
    unsigned c = static_cast<unsigned char>(*p);
    if (c == 0) return false;
    if (IsTextLead(c)) {
        unsigned t = static_cast<unsigned char>(p[1]);
        if (t == 0) return false;
        code = c * 256u + t;
        p += 2;
        return true;
    }
    code = c;
    p += 1;
    return true;
}

bool IsBlankCode(uint32_t code) { return code == 0x20 || code == 0x8140; }

// Coverage g (1..64) to blend strength: 4g + 63, opaque from g = 48 up.
inline uint32_t GlyphAlpha(uint32_t g) { return std::min<uint32_t>(255, 4 * g + 63); }

inline uint32_t BlendGlyphPixel(uint32_t dst, uint32_t colour, uint32_t a)
{
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t c = (colour >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        out |= ((c * a + d * (255 - a)) / 255) << shift;
    }
    return out;
}

}  // namespace

bool CDIBImage::BeginDrawString(const char* face, int32_t height, int32_t weight, int32_t italic, int32_t underline,
                                int32_t strikeOut, int32_t escapement)
{
    TRACE("CDIBImage::BeginDrawString");
    if (mFont) {
        mDC.font = mPrevFont;
        mPrevFont.reset();
        mFont.reset();
    }
    platform::FontRequest request;
    request.face = face ? face : "";
    request.height = height;
    request.weight = weight;
    request.italic = italic != 0;
    request.underline = underline != 0;
    request.strikeOut = strikeOut != 0;
    request.escapement = escapement;

    CopyFixed(mFaceName, sizeof mFaceName, request.face);
    mFontHeight = height;
    mFontWeight = weight;
    mItalic = italic ? 1 : 0;
    mUnderline = underline ? 1 : 0;
    mStrikeOut = strikeOut ? 1 : 0;
    mEscapement = escapement;

    mFont = platform::Font::Create(request);
    if (!mFont) return false;
    mPrevFont = mDC.font;
    mDC.font = mFont;
    return true;
}

void CDIBImage::EndDrawString()
{
    TRACE("CDIBImage::EndDrawString");
    if (!mFont) return;
    mDC.font = mPrevFont;
    mPrevFont.reset();
    mFont.reset();
}

void CDIBImage::DrawString(int32_t x, int32_t y, uint32_t color, const char* text, int32_t, int32_t)
{
    TRACE("CDIBImage::DrawString");
    if (!mFont || !text || !mpBits) return;
    platform::Font& font = *mFont;
    const int64_t ascent = font.Metrics().ascent;
    const int64_t w = mWidth, h = mHeight;
    int64_t penX = x;  // 64-bit: long texts from far outside must not wrap around
    uint32_t code = 0;
    for (const char* p = text; NextCode(p, code);) {
        const platform::GlyphOutline& g = font.Glyph(code);
        if (!IsBlankCode(code) && g.HasBitmap()) {
            const int64_t left = penX + g.originX;
            const int64_t top = int64_t(y) + ascent - g.originY;
            // Only the part of the bitmap that lies inside the picture.
            const int64_t c0 = std::max<int64_t>(0, -left), c1 = std::min<int64_t>(g.blackBoxX, w - left);
            const int64_t r0 = std::max<int64_t>(0, -top), r1 = std::min<int64_t>(g.blackBoxY, h - top);
            for (int64_t r = r0; r < r1; ++r) {
                const uint8_t* src = g.bits.data() + r * g.pitch;
                uint32_t* dst = mpBits + (top + r) * w + left;
                for (int64_t c = c0; c < c1; ++c) {
                    if (src[c] == 0) continue;
                    dst[c] = BlendGlyphPixel(dst[c], color, GlyphAlpha(src[c]));
                }
            }
        }
        penX += g.cellIncX;
    }
}

void CDIBImage::DrawStringS(int32_t x, int32_t y, int32_t shadowDx, int32_t shadowDy, uint32_t color,
                            uint32_t shadowColor, const char* text, int32_t reserved1, int32_t reserved2)
{
    TRACE("CDIBImage::DrawStringS");
    if (!mFont) return;
    // The shadow first, the text over it. Offsets saturate instead of wrapping.
    auto offset = [](int32_t a, int32_t b) {
        return Sat32(int64_t(a) + b);
    };
    DrawString(offset(x, shadowDx), offset(y, shadowDy), shadowColor, text, 0, 0);
    DrawString(x, y, color, text, reserved1, reserved2);
}

void CDIBImage::DrawString2(int32_t x, int32_t y, uint32_t color, const char* text)
{
    TRACE("CDIBImage::DrawString2");
    if (!mFont || !text || !mpBits || text[0] == '\0') return;
    platform::Font& font = *mFont;
    const std::string_view view(text);
    int boxW = 0, boxH = 0;
    font.MeasureText(view, boxW, boxH);
    // The scratch picture is (right + 1) x (bottom + 1) of the measured box; only
    // the part that lands inside this picture is rendered.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + boxW, mWidth - 1);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + boxH, mHeight - 1);
    if (right < left || bottom < top) return;
    const int sw = int(right - left + 1), sh = int(bottom - top + 1);
    uint8_t* scratch = new (std::nothrow) uint8_t[size_t(sw) * size_t(sh)]();
    if (!scratch) return;
    font.RenderText(view, scratch, sw, sh, sw, left - x, top - y);
    // Every touched scratch pixel counts fully; the colour's alpha is the strength.
    const uint32_t a = color >> 24;
    for (int r = 0; r < sh; ++r) {
        const uint8_t* src = scratch + size_t(r) * size_t(sw);
        uint32_t* dst = mpBits + (top + r) * int64_t(mWidth) + left;
        for (int k = 0; k < sw; ++k) {
            if (!src[k]) continue;
            uint32_t out = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t c = (color >> shift) & 0xFF, d = (dst[k] >> shift) & 0xFF;
                out |= ((d * (255 - a) + c * a) >> 8) << shift;
            }
            dst[k] = out;
        }
    }
    delete[] scratch;
}
