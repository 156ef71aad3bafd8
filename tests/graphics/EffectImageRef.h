#pragma once
// Shared by the water and film image tests: the blend formulas written out
// plainly per pixel for both paths, the pixel-path fixture, simple pictures,
// and the expected pictures kept in effect_png/.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "tests/support/ImageDiff.h"
#include "tests/support/ExpectedPicture.h"

namespace effect_test {

inline uint32_t Ch(uint32_t p, int s) { return (p >> s) & 255; }
inline uint32_t Px(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }

// The packed blend of one pixel, transparency not tested: m = (s * c) >> 8 per
// channel, a = mA, every channel (d * (255 - a) + m * a) >> 8.
inline uint32_t PackedRaw(uint32_t d, uint32_t s, uint32_t c)
{
    uint32_t m[4], out = 0;
    for (int i = 0; i < 4; ++i) m[i] = (Ch(s, i * 8) * Ch(c, i * 8)) >> 8;
    for (int i = 0; i < 4; ++i) out |= ((Ch(d, i * 8) * (255 - m[3]) + m[i] * m[3]) >> 8) << (i * 8);
    return out;
}

// BlendPixel: the rule of every rasterised blend.
inline uint32_t RefBlend(uint32_t d, uint32_t s, uint32_t c, bool packed)
{
    if (packed) return Ch(s, 24) == 0 ? d : PackedRaw(d, s, c);
    if (c == 0) return d;
    const uint32_t a = Ch(c, 24) * Ch(s, 24) / 255;
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) out |= ((Ch(d, i * 8) * (255 - a) + Ch(c, i * 8) * Ch(s, i * 8) / 255 * a) / 255) << (i * 8);
    const uint32_t alpha = Ch(d, 24) + a;
    return out | (alpha > 255 ? 255 : alpha) << 24;
}

// One row of the rectangle BltBlend: exact per pixel with its own alpha rule,
// packed in pairs from the row's left end (a pair is skipped only when both
// sources are transparent).
inline void RefBltBlendRow(uint32_t* d, const uint32_t* s, int n, uint32_t c, bool packed)
{
    if (packed) {
        int i = 0;
        for (; i + 1 < n; i += 2) {
            if (Ch(s[i], 24) == 0 && Ch(s[i + 1], 24) == 0) continue;
            d[i] = PackedRaw(d[i], s[i], c);
            d[i + 1] = PackedRaw(d[i + 1], s[i + 1], c);
        }
        if (i < n) d[i] = RefBlend(d[i], s[i], c, true);
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (Ch(s[i], 24) == 0) continue;
        uint32_t m;
        if (c == 0xFFFFFFFFu) m = s[i];
        else if (c == 0) continue;
        else m = Px(Ch(s[i], 0) * Ch(c, 0) / 255, Ch(s[i], 8) * Ch(c, 8) / 255, Ch(s[i], 16) * Ch(c, 16) / 255,
                    Ch(s[i], 24) * Ch(c, 24) / 255);
        const uint32_t a = Ch(m, 24), t = d[i];
        d[i] = Px((Ch(m, 0) * a + Ch(t, 0) * (255 - a)) / 255, (Ch(m, 8) * a + Ch(t, 8) * (255 - a)) / 255,
                  (Ch(m, 16) * a + Ch(t, 16) * (255 - a)) / 255, (Ch(t, 24) * (255 - a) + a * a) / 255);
    }
}

// The rectangle BltBlend of source (sx, sy, w, h) (rows `pitch` pixels apart)
// at (x, y) into a row-major target of tw x th, clipped to the target.
inline void RefBltBlend(std::vector<uint32_t>& t, int tw, int th, const uint32_t* src, int pitch, int x, int y, int sx,
                        int sy, int w, int h, uint32_t c, bool packed)
{
    if (x < 0) { sx -= x; w += x; x = 0; }
    if (y < 0) { sy -= y; h += y; y = 0; }
    if (x + w > tw) w = tw - x;
    if (y + h > th) h = th - y;
    for (int r = 0; r < h; ++r)
        RefBltBlendRow(&t[size_t((y + r) * tw + x)], src + size_t((sy + r) * pitch + sx), w, c, packed);
}

inline void RefBltBlend(std::vector<uint32_t>& t, int tw, int th, const CDIBImage& src, int x, int y, int sx, int sy,
                        int w, int h, uint32_t c, bool packed)
{
    RefBltBlend(t, tw, th, src.GetBits(), src.GetWidth(), x, y, sx, sy, w, h, c, packed);
}

struct PathCase {
    PixelPath path;
    SimdLevel simd;
    const char* name;
};

class OnPath : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        SetPixelPath(GetParam().path);
        SetSimdLevel(GetParam().simd);
    }
    void TearDown() override
    {
        SetPixelPath(PixelPath::Auto);
        SetSimdLevel(SimdLevel::Auto);
    }
    bool Packed() const { return GetParam().path == PixelPath::Packed; }
};

#define EFFECT_PATHS                                                                                        \
    ::testing::Values(effect_test::PathCase{PixelPath::Exact, SimdLevel::Auto, "Exact"},                   \
                      effect_test::PathCase{PixelPath::Packed, SimdLevel::Sse2, "PackedSse2"},             \
                      effect_test::PathCase{PixelPath::Packed, SimdLevel::Avx2, "PackedWide"}),            \
        [](const ::testing::TestParamInfo<effect_test::PathCase>& i) { return std::string(i.param.name); }

// Squares of `cell` pixels in two colours that each carry a gradient, so that
// a displaced or doubled pixel shows.
inline void Checkerboard(CDIBImage& image, int cell)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const bool dark = ((x / cell) ^ (y / cell)) & 1;
            const uint32_t g = uint32_t(x * 255 / image.GetWidth()), b = uint32_t(y * 255 / image.GetHeight());
            image.GetRow(y)[x] = dark ? Px(b / 2, g / 3, 40, 255) : Px(255 - b / 3, 200, 255 - g / 2, 255);
        }
}

// A smooth diagonal gradient.
inline void Gradient(CDIBImage& image)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.GetRow(y)[x] = Px(uint32_t(x * 255 / w), uint32_t((x + y) * 255 / (w + h)), uint32_t(y * 255 / h), 255);
}

// Places `part` into `sheet` at (x, y).
inline void Paste(CDIBImage& sheet, const CDIBImage& part, int x, int y)
{
    for (int r = 0; r < part.GetHeight(); ++r)
        for (int c = 0; c < part.GetWidth(); ++c) sheet.GetRow(y + r)[x + c] = part.GetRow(r)[c];
}

// A row of `count` frames of w x h side by side, for one expected picture.
class FrameRow {
public:
    FrameRow(int w, int h, int count) : mW(w), mCount(count) { EXPECT_TRUE(sheet.Create(w * count, h)); }
    // The next frame (one of the row's size).
    void Add(const CDIBImage& frame)
    {
        if (sheet.IsEmpty() || mNext >= mCount) {
            ADD_FAILURE() << "no place for frame " << mNext << " of a row of " << mCount;
            return;
        }
        Paste(sheet, frame, mW * mNext++, 0);
    }

    CDIBImage sheet;

private:
    int mW;
    int mCount;
    int mNext = 0;
};

// The image against effect_png/<name>.png, kept next to these tests.
inline void ExpectPicture(const CDIBImage& image, const std::string& name)
{
    EXPECT_TRUE(keva_test::MatchesExpectedPicture(image, "tests/graphics/effect_png/" + name + ".png"));
}

}  // namespace effect_test
