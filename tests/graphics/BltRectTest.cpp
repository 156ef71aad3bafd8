// Rectangle blits and per-pixel operations, pixel for pixel on both paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "tests/support/ImageDiff.h"
#include "tests/support/PixelRuns.h"

using keva_test::FillRuns;
using keva_test::Hex;
using keva_test::ImageEquals;
using keva_test::ImagesEqual;
using keva_test::RectIs;

namespace {

// Keeps plain reference formulas for the blits and holds the image class to them, pixel for pixel.
// The fixture switches the global pixel path and vector level before a test. The test builds two
// equal targets, walks the formula over one, blits onto the other and compares them. The exact
// path divides by 255, while the packed path shifts by 8 and works in pairs, so the two have
// different expected values. Random pictures are backed by worked constants, which would catch an
// error shared by formula and blit. The last tests check single-pixel operations without choosing
// a path.
uint32_t C(uint32_t p, int s) { return (p >> s) & 255; }
// Takes the channels in memory order, blue first, and gives 0xAARRGGBB. Nothing is masked, so an
// argument above 255 would spill into the next channel.
uint32_t P(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }

// The blit formulas written out plainly, one pixel at a time.
uint32_t RefBlendPacked(uint32_t d, uint32_t s, uint32_t c) {
    // Both steps divide by 256 instead of 255, so full values lose a little each time: white
    // through white gives m = 255 * 255 >> 8 = 254.
    uint32_t m[4], out = 0;
    for (int i = 0; i < 4; ++i) m[i] = (C(s, i * 8) * C(c, i * 8)) >> 8;
    // The weight is the alpha after the colour is applied, so it is never above 254 and the target
    // always keeps a share.
    const uint32_t a = m[3];
    // Alpha is blended like the other channels. With a = 0 the target still darkens, since d * 255
    // >> 8 turns 255 into 254; callers must therefore decide themselves when a transparent pixel
    // is skipped.
    for (int i = 0; i < 4; ++i) out |= ((C(d, i * 8) * (255 - a) + m[i] * a) >> 8) << (i * 8);
    return out;
}

// Unlike the packed formula this one leaves the target unchanged at weight 0, because d * 255 /
// 255 is d again.
uint32_t RefBltBlendExact(uint32_t d, uint32_t s, uint32_t c) {
    if (C(s, 24) == 0) return d;
    uint32_t m;
    // The two special colours give what the general division would give: x * 255 / 255 is x, and a
    // zero colour makes every product 0.
    if (c == 0xFFFFFFFF) m = s;
    else if (c == 0) m = 0;
    else m = P(C(s, 0) * C(c, 0) / 255, C(s, 8) * C(c, 8) / 255, C(s, 16) * C(c, 16) / 255, C(s, 24) * C(c, 24) / 255);
    const uint32_t a = C(m, 24);
    // The alpha channel is weighted by itself. Target alpha 0xC0 under source alpha 0x80 gives
    // (192 * 127 + 128 * 128) / 255 = 159, so blending can lower the target's alpha.
    return P((C(m, 0) * a + C(d, 0) * (255 - a)) / 255, (C(m, 8) * a + C(d, 8) * (255 - a)) / 255,
             (C(m, 16) * a + C(d, 16) * (255 - a)) / 255, (C(d, 24) * (255 - a) + a * a) / 255);
}

// Walks pairs counted from the first pixel it is handed, so the caller must pass the first visible
// pixel; starting one column off would pair other neighbours and change the result.
void RefBltBlendPackedRow(uint32_t* d, const uint32_t* s, int n, uint32_t c) {
    int i = 0;
    for (; i + 1 < n; i += 2) {
        // A pair is skipped only when both pixels are transparent. Otherwise both are written, and
        // a transparent one beside a visible one darkens its target slightly.
        if (C(s[i], 24) == 0 && C(s[i + 1], 24) == 0) continue;
        d[i] = RefBlendPacked(d[i], s[i], c);
        d[i + 1] = RefBlendPacked(d[i + 1], s[i + 1], c);
    }
    // An odd last pixel has no neighbour, so its own alpha alone decides.
    if (i < n && C(s[i], 24) != 0) d[i] = RefBlendPacked(d[i], s[i], c);
}

// Source alpha is only a mask here: 0 keeps the target, anything else writes an opaque pixel. The
// colour's alpha has no effect, and the mask is tested before the zero colour, so a transparent
// pixel stays untouched even then.
uint32_t RefBltFastExact(uint32_t d, uint32_t s, uint32_t c) {
    if (C(s, 24) == 0) return d;
    if (c == 0) return 0xFF000000;
    return P(C(s, 0) * C(c, 0) / 255, C(s, 8) * C(c, 8) / 255, C(s, 16) * C(c, 16) / 255, 255);
}

// Has no transparency test: every pixel is written opaque, whatever its alpha. The unused target
// parameter keeps the call the same as for the exact form.
uint32_t RefBltFastPacked(uint32_t, uint32_t s, uint32_t c) {
    return P((C(s, 0) * C(c, 0)) >> 8, (C(s, 8) * C(c, 8)) >> 8, (C(s, 16) * C(c, 16)) >> 8, 255);
}

// One way to run the fixture. The name becomes the ending of the test's name.
struct PathCase {
    PixelPath path;
    SimdLevel simd;
    const char* name;
};

// Runs each test once per path. Both packed cases share the same expected pixels, so the width of
// the vector code must not show in the result.
class RectBlt : public ::testing::TestWithParam<PathCase> {
protected:
    // Path and level are process-wide settings, so they must be set before the test's first blit.
    void SetUp() override {
        SetPixelPath(GetParam().path);
        SetSimdLevel(GetParam().simd);
    }
    // Puts the automatic choice back, also after a failed assertion, so that tests running later
    // in the same process don't inherit a forced path.
    void TearDown() override {
        SetPixelPath(PixelPath::Auto);
        SetSimdLevel(SimdLevel::Auto);
    }
    bool Packed() const { return GetParam().path == PixelPath::Packed; }
};

// Kind 1 makes about three eighths of the pixels transparent and three eighths opaque; other kinds
// keep raw random values. Two numbers are drawn per pixel for either kind, so the kind doesn't
// shift the random sequence that follows.
void FillRandom(CDIBImage& image, std::mt19937& rng, int kind) {
    uint32_t* p = image.GetBits();
    const int n = image.GetWidth() * image.GetHeight();
    for (int i = 0; i < n; ++i) {
        uint32_t v = rng();
        const uint32_t pick = rng() % 8;
        if (kind == 1) {  // sprite-like: many transparent and opaque pixels, some soft
            // Only the alpha is cleared. The colour left underneath shows whether a blit reads a
            // transparent pixel, as the packed one does.
            if (pick < 3) v &= 0x00FFFFFF;
            else if (pick < 6) v |= 0xFF000000;
        }
        p[i] = v;
    }
}

// What BltBlend gives at (x, y) from (sx, sy), w x h, walked over the visible part.
void ExpectBltBlend(CDIBImage& expected, const CDIBImage& src, int x, int y, int sx, int sy, int w, int h, uint32_t c,
                    bool packed) {
    // Clips to the target only; the caller must pass a rectangle that lies inside the source.
    for (int r = 0; r < h; ++r) {
        const int ty = y + r;
        if (ty < 0 || ty >= expected.GetHeight()) continue;
        // First and last are columns within the rectangle, both inclusive. With x = -4, w = 8 and
        // a target 8 wide they are 4 and 7, so four pixels are drawn at target column 0.
        const int first = std::max(0, -x), last = std::min(w - 1, expected.GetWidth() - 1 - x);
        if (first > last) continue;
        uint32_t* d = expected.GetRow(ty) + x + first;
        const uint32_t* s = src.GetRow(sy + r) + sx + first;
        const int n = last - first + 1;
        if (packed) {
            RefBltBlendPackedRow(d, s, n, c);
        } else {
            for (int i = 0; i < n; ++i) d[i] = RefBltBlendExact(d[i], s[i], c);
        }
    }
}

}  // namespace

// The worked values: opaque white over black.
TEST_P(RectBlt, BlendOpaqueWhiteOverBlack) {
    // Three pixels make one pair and an odd last one, so both branches of the packed row must give
    // the same value.
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(3, 1));
    ASSERT_TRUE(dst.Create(3, 1));
    src.FillFull(0xFFFFFFFF);
    dst.FillFull(0x00000000);
    src.BltBlend(&dst, 0, 0, 0, 0, 3, 1, 0xFFFFFFFF);
    // Exact: 255 everywhere. Packed: m = 254, a = 254, so 252 in every channel.
    EXPECT_TRUE(RectIs(dst, 0, 0, 3, 1, Packed() ? 0xFCFCFCFC : 0xFFFFFFFF));
}

TEST_P(RectBlt, BlendTransparentBesideOpaqueInOnePair) {
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(5, 1));
    ASSERT_TRUE(dst.Create(5, 1));
    const uint32_t s[5] = {0x00FFFFFF, 0xFF204060, 0x00000000, 0x00123456, 0x00FFFFFF};
    std::copy(s, s + 5, src.GetBits());
    dst.FillFull(0x80C0A064);
    src.BltBlend(&dst, 0, 0, 0, 0, 5, 1, 0xFFFFFFFF);
    const uint32_t d = 0x80C0A064;
    // Pair (0,1) is written on the packed path: the transparent one becomes (d * 255) >> 8.
    // Pair (2,3) is skipped; the odd last pixel is transparent and skipped.
    const uint32_t t0 = Packed() ? P(C(d, 0) * 255 >> 8, C(d, 8) * 255 >> 8, C(d, 16) * 255 >> 8, C(d, 24) * 255 >> 8)
                                 : d;
    // The opaque pixel of the mixed pair gets the ordinary blend; its transparent neighbour
    // doesn't alter it.
    const uint32_t t1 = Packed() ? RefBlendPacked(d, s[1], 0xFFFFFFFF) : RefBltBlendExact(d, s[1], 0xFFFFFFFF);
    // Ties the formula to a constant: 0x80 * 255 >> 8 = 127, which is 0x7F.
    if (Packed()) {
        EXPECT_EQ(Hex(t0), Hex(0x7FBF9F63));
    }
    EXPECT_TRUE(ImageEquals(dst, Packed() ? std::vector<uint32_t>{0x7FBF9F63, t1, d, d, d}
                                          : std::vector<uint32_t>{d, t1, d, d, d}));
}

// An alpha of 1 already counts as visible on the exact path and comes out fully opaque. The packed
// path also writes the transparent pixel, with 0x10 becoming 0x10 * 255 >> 8 = 0x0F.
TEST_P(RectBlt, FastTransparentSourceAndAlpha255) {
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(3, 1));
    ASSERT_TRUE(dst.Create(3, 1));
    const uint32_t s[3] = {0x00102030, 0x80FF8040, 0x01FFFFFF};  // transparent, half, nearly transparent (odd last)
    std::copy(s, s + 3, src.GetBits());
    dst.FillFull(0x11223344);
    src.BltFast(&dst, 0, 0, 0, 0, 3, 1, 0xFFFFFFFF);
    if (Packed()) {
        EXPECT_TRUE(ImageEquals(dst, {0xFF0F1F2F, 0xFFFE7F3F, 0xFFFEFEFE}));
    } else {
        EXPECT_TRUE(ImageEquals(dst, {0x11223344, 0xFFFF8040, 0xFFFFFFFF}));
    }
}

// The second source pixel is transparent: exact keeps the target there, while packed paints it
// black too.
TEST_P(RectBlt, FastColourZeroGivesOpaqueBlack) {
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(2, 1));
    ASSERT_TRUE(dst.Create(2, 1));
    src.GetBits()[0] = 0xFF808080;
    src.GetBits()[1] = 0x00808080;
    dst.FillFull(0x12345678);
    src.BltFast(&dst, 0, 0, 0, 0, 2, 1, 0);
    EXPECT_TRUE(ImageEquals(dst, Packed() ? std::vector<uint32_t>{0xFF000000, 0xFF000000}
                                          : std::vector<uint32_t>{0xFF000000, 0x12345678}));
}

// Pixel 0 is fully transparent and must still replace the target, which shows that a copy doesn't
// treat alpha as a mask.
TEST_P(RectBlt, CopyTakesEveryPixelAlphaIncluded) {
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(4, 3));
    ASSERT_TRUE(dst.Create(6, 5));
    for (int i = 0; i < 12; ++i) src.GetBits()[i] = static_cast<uint32_t>(i) * 0x01010101u;  // pixel 0 is 0
    dst.FillFull(0xDEADBEEF);
    src.Copy(&dst, 1, 1, 0, 0, 4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.GetRow(y + 1)[x + 1], src.GetRow(y)[x]);
    EXPECT_EQ(dst.GetRow(0)[0], 0xDEADBEEFu);
}

// Every rectangle blit against the formulas, on random pictures, sizes and clips.
TEST_P(RectBlt, MatchesFormulasOnRandomPictures) {
    // A fixed seed repeats the same trials on every run, so the trial number in a failure message
    // is enough to find the case again.
    std::mt19937 rng(1234);
    const uint32_t colors[] = {0xFFFFFFFF, 0x80FFFFFF, 0xFF808040, 0x00000000, 0x7F102030, 0x01FFFFFF};
    for (int trial = 0; trial < 60; ++trial) {
        CDIBImage src, dst, expected;
        const int sw = 1 + rng() % 40, sh = 1 + rng() % 6, dw = 1 + rng() % 40, dh = 1 + rng() % 6;
        ASSERT_TRUE(src.Create(sw, sh));
        ASSERT_TRUE(dst.Create(dw, dh));
        ASSERT_TRUE(expected.Create(dw, dh));
        FillRandom(src, rng, trial % 2);
        FillRandom(dst, rng, 0);
        // The single-argument form writes all pixels to a plain buffer, so expected must have the
        // target's size. Both then start from the same picture.
        dst.Copy(expected.GetBits());
        // The cast comes before the subtraction because the remainder is unsigned and would wrap
        // instead of going negative. x runs from -5 to dw + 4, so some rectangles miss the target
        // altogether.
        const int x = static_cast<int>(rng() % (dw + 10)) - 5, y = static_cast<int>(rng() % (dh + 4)) - 2;
        // The rectangle always stays inside the source here, as the expectation clips only to the
        // target.
        const int sx = rng() % sw, sy = rng() % sh;
        const int w = 1 + rng() % (sw - sx), h = 1 + rng() % (sh - sy);
        const uint32_t c = colors[trial % 6];
        // Colour and operation both follow from the trial number: with six colours and three
        // operations, blending meets the second and fifth colour. Changing either count changes
        // which combinations are run.
        const int op = trial % 3;
        // Expected: walk the visible part.
        if (op == 1) ExpectBltBlend(expected, src, x, y, sx, sy, w, h, c, Packed());
        for (int r = 0; op != 1 && r < h; ++r) {
            const int ty = y + r;
            if (ty < 0 || ty >= dh) continue;
            int first = std::max(0, -x), last = std::min(w - 1, dw - 1 - x);
            if (first > last) continue;
            uint32_t* d = expected.GetRow(ty) + x + first;
            const uint32_t* s = src.GetRow(sy + r) + sx + first;
            const int n = last - first + 1;
            for (int i = 0; i < n; ++i) {
                if (op == 0) d[i] = s[i];
                if (op == 2) d[i] = Packed() ? RefBltFastPacked(d[i], s[i], c) : RefBltFastExact(d[i], s[i], c);
            }
        }
        if (op == 0) src.Copy(&dst, x, y, sx, sy, w, h);
        if (op == 1) src.BltBlend(&dst, x, y, sx, sy, w, h, c);
        if (op == 2) src.BltFast(&dst, x, y, sx, sy, w, h, c);
        ASSERT_TRUE(ImagesEqual(expected, dst)) << "trial " << trial << " op " << op << " at (" << x << ", " << y
                                                << ") size " << w << "x" << h << " colour " << Hex(c);
    }
}

// Opaque sources with colour -1 take a shortcut in the vector rows: same pixels.
TEST_P(RectBlt, OpaqueUnmodulatedBlendMatchesFormula) {
    std::mt19937 rng(8);
    CDIBImage src, dst, expected;
    ASSERT_TRUE(src.Create(37, 3));
    ASSERT_TRUE(dst.Create(37, 3));
    ASSERT_TRUE(expected.Create(37, 3));
    for (int i = 0; i < 111; ++i) {
        // On the exact path an opaque source simply replaces the target. On the packed path the
        // weight is 254, so the target still adds a little and a shortcut there can't be a plain
        // copy.
        src.GetBits()[i] = rng() | 0xFF000000u;
        dst.GetBits()[i] = expected.GetBits()[i] = rng();
    }
    for (int r = 0; r < 3; ++r) {
        uint32_t* d = expected.GetRow(r);
        const uint32_t* s = src.GetRow(r);
        if (Packed()) {
            RefBltBlendPackedRow(d, s, 37, 0xFFFFFFFF);
        } else {
            for (int i = 0; i < 37; ++i) d[i] = RefBltBlendExact(d[i], s[i], 0xFFFFFFFF);
        }
    }
    src.BltBlend(&dst, 0, 0, 0, 0, 37, 3, 0xFFFFFFFF);
    EXPECT_TRUE(ImagesEqual(expected, dst));
}

// Runs of opaque pixels beside transparent and soft ones, at odd widths and
// offsets (pairs from odd source columns), partly outside the target and the
// source, in every colour form.
TEST_P(RectBlt, BlendOfRunsMatchesFormulas) {
    std::mt19937 rng(31);
    const uint32_t colors[] = {0xFFFFFFFF, 0x80FFFFFF, 0xFFFF8040, 0x01FFFFFF};
    int changed = 0;
    for (int trial = 0; trial < 120; ++trial) {
        CDIBImage src, dst, expected;
        const int sw = 1 + static_cast<int>(rng() % 90), sh = 1 + static_cast<int>(rng() % 4);
        const int dw = 1 + static_cast<int>(rng() % 100), dh = 1 + static_cast<int>(rng() % 5);
        ASSERT_TRUE(src.Create(sw, sh));
        ASSERT_TRUE(dst.Create(dw, dh));
        ASSERT_TRUE(expected.Create(dw, dh));
        FillRuns(src, rng);
        FillRandom(dst, rng, 0);
        dst.Copy(expected.GetBits());
        const std::vector<uint32_t> before = keva_test::Pixels(dst);
        // x runs from -8 to dw - 1 and y from -1 to dh - 1, so the rectangle can begin left of or
        // above the target.
        const int x = static_cast<int>(rng() % (dw + 8)) - 8, y = static_cast<int>(rng() % (dh + 1)) - 1;
        // Every seventh trial moves the source column back by 3, which can make it negative; the
        // width can also run past the source's right edge.
        const int sx = static_cast<int>(rng() % sw) - (trial % 7 == 0 ? 3 : 0), sy = static_cast<int>(rng() % sh);
        const int w = 1 + static_cast<int>(rng() % (sw + 8)), h = 1 + static_cast<int>(rng() % sh);
        const uint32_t c = colors[trial % 4];
        // The blit clips to both pictures; the expectation walks the clipped rectangle.
        const int cx = std::max(0, -sx), cw = std::min(w - cx, sw - std::max(sx, 0)), ch = std::min(h, sh - sy);
        // Columns cut off at the source's left move the target start along. With sx = -2 and x =
        // 5, cx is 2, so source column 0 lands on target column 7.
        if (cw > 0 && ch > 0) ExpectBltBlend(expected, src, x + cx, y, sx + cx, sy, cw, ch, c, Packed());
        src.BltBlend(&dst, x, y, sx, sy, w, h, c);
        ASSERT_TRUE(ImagesEqual(expected, dst)) << "trial " << trial << " at (" << x << ", " << y << ") from (" << sx
                                                << ", " << sy << ") size " << w << "x" << h << " colour " << Hex(c);
        changed += keva_test::Pixels(dst) != before;
    }
    // Guards against an empty test: over half of the 120 trials must really change the target, or
    // matching pictures would prove little.
    EXPECT_GT(changed, 60);
}

// Every pair of source and target channel values, for source alphas from
// opaque down to 1 and the colour forms (none, a colour of alpha 255, half):
// the byte forms of the vector rows against the formulas.
TEST_P(RectBlt, BlendCoversEveryChannelPair) {
    CDIBImage src, dst, expected;
    ASSERT_TRUE(src.Create(256, 256));
    ASSERT_TRUE(dst.Create(256, 256));
    ASSERT_TRUE(expected.Create(256, 256));
    for (uint32_t alpha : {255u, 254u, 200u, 128u, 127u, 64u, 1u}) {
        for (uint32_t c : {0xFFFFFFFFu, 0xFFC08040u, 0x80FFFFFFu}) {
            // Both pictures are filled again for each combination, since the blit before has
            // changed the target.
            for (uint32_t y = 0; y < 256; ++y) {
                for (uint32_t x = 0; x < 256; ++x) {
                    // Source channels depend on x and target channels on y. The XOR and the
                    // subtraction only reorder 0 to 255, so each colour channel meets all 65536
                    // pairs while neighbouring channels hold different values.
                    src.GetRow(static_cast<int>(y))[x] = P(x, x ^ 0x5A, 255 - x, alpha);
                    dst.GetRow(static_cast<int>(y))[x] = P(y, y ^ 0xA5, 255 - y, y ^ 0x33);
                }
            }
            dst.Copy(expected.GetBits());
            ExpectBltBlend(expected, src, 0, 0, 0, 0, 256, 256, c, Packed());
            src.BltBlend(&dst, 0, 0, 0, 0, 256, 256, c);
            ASSERT_TRUE(ImagesEqual(expected, dst)) << "alpha " << alpha << " colour " << Hex(c);
        }
    }
}

TEST_P(RectBlt, HonoursTheTargetClipRectangle) {
    // The clip is only set by Create; a derived image may narrow it.
    struct Clipped : CDIBImage {
        void SetClip(DIBRECT r) { mClip = r; }
    };
    CDIBImage src;
    Clipped dst;
    ASSERT_TRUE(src.Create(8, 8));
    ASSERT_TRUE(dst.Create(8, 8));
    src.FillFull(0xFFFFFFFF);
    dst.SetClip(DIBRECT{2, 3, 5, 100});  // bottom beyond the picture is limited to it
    // The blit covers target columns and rows 0 to 3; the clip leaves only columns 2 and 3 of row
    // 3.
    src.BltFast(&dst, -4, -4, 0, 0, 8, 8, 0xFFFFFFFF);
    // The target was never filled, so this also relies on Create giving pixels of zero.
    std::vector<uint32_t> expected(64, 0);
    for (int yy = 3; yy <= 3; ++yy)
        for (int xx = 2; xx <= 3; ++xx) expected[yy * 8 + xx] = Packed() ? 0xFFFEFEFE : 0xFFFFFFFF;
    EXPECT_TRUE(ImageEquals(dst, expected));
}

TEST_P(RectBlt, BadRectanglesDrawNothing) {
    CDIBImage src, dst, empty;
    ASSERT_TRUE(src.Create(4, 4));
    ASSERT_TRUE(dst.Create(4, 4));
    src.FillFull(0xFFFFFFFF);
    dst.FillFull(0x01020304);
    struct Case {
        int x, y, sx, sy, w, h;
    } cases[] = {
        {0, 0, 0, 0, 0, 4},   {0, 0, 0, 0, 4, -3},  {4, 0, 0, 0, 4, 4},        {-4, 0, 0, 0, 4, 4},
        {0, 0, 4, 0, 4, 4},   {0, 0, -4, 0, 4, 4},  {0, 0, 0, 9, 4, 4},        {INT32_MAX, 0, 0, 0, 4, 4},
        {0, INT32_MIN, 0, 0, 4, INT32_MAX},          {INT32_MIN, INT32_MIN, 0, 0, INT32_MAX, INT32_MAX},
        {0, 0, INT32_MIN, 0, 4, 4},                  {0, 0, 0, INT32_MAX, 4, 4},
    };
    // The extreme coordinates would overflow if position and size were added in 32 bits. The
    // target isn't refilled between cases, as none of them may change it.
    for (const Case& c : cases) {
        src.Copy(&dst, c.x, c.y, c.sx, c.sy, c.w, c.h);
        src.BltBlend(&dst, c.x, c.y, c.sx, c.sy, c.w, c.h, 0xFFFFFFFF);
        src.BltFast(&dst, c.x, c.y, c.sx, c.sy, c.w, c.h, 0xFFFFFFFF);
        ASSERT_TRUE(RectIs(dst, 0, 0, 4, 4, 0x01020304)) << c.x << "," << c.y << " " << c.sx << "," << c.sy << " "
                                                        << c.w << "x" << c.h;
    }
    // A source rectangle partly outside the source reads only what is inside.
    src.Copy(&dst, 0, 0, -2, 2, 4, 4);
    // The two missing source columns shift the drawing right to column 2, and only source rows 2
    // and 3 exist, so just a 2 x 2 block is written.
    EXPECT_TRUE(RectIs(dst, 2, 0, 2, 2, 0xFFFFFFFF));
    EXPECT_TRUE(RectIs(dst, 0, 0, 2, 4, 0x01020304));
    EXPECT_TRUE(RectIs(dst, 2, 2, 2, 2, 0x01020304));
    // Empty images and null targets.
    empty.Copy(&dst, 0, 0, 0, 0, 4, 4);
    src.Copy(&empty, 0, 0, 0, 0, 4, 4);
    // Null targets and null quads must return without drawing; reaching the end of the test is the
    // check. The casts below choose the overload.
    src.BltBlend(nullptr, 0, 0, 0, 0, 4, 4, 0xFFFFFFFF);
    src.Copy(static_cast<CDIBImage*>(nullptr), static_cast<const DIBVERTEX*>(nullptr));
}

TEST_P(RectBlt, CopyWithinOnePictureMovesOverlappingRows) {
    CDIBImage img;
    ASSERT_TRUE(img.Create(4, 4));
    for (int i = 0; i < 16; ++i) img.GetBits()[i] = static_cast<uint32_t>(i);
    // Source and target rows overlap. Copying from the top down would overwrite row 1 before it is
    // read, and row 2 would get 4, 0, 1 instead of 4, 5, 6.
    img.Copy(&img, 1, 1, 0, 0, 3, 3);
    EXPECT_TRUE(ImageEquals(img, {0, 1, 2, 3, 4, 0, 1, 2, 8, 4, 5, 6, 12, 8, 9, 10}));
}

TEST_P(RectBlt, QuadFormsUseTopLeftAndSourceExtent) {
    CDIBImage src, a, b;
    ASSERT_TRUE(src.Create(6, 6));
    ASSERT_TRUE(a.Create(8, 8));
    ASSERT_TRUE(b.Create(8, 8));
    std::mt19937 rng(7);
    FillRandom(src, rng, 1);
    DIBVERTEX q;
    src.SetVertex(&q, 2, 1, 1, 2, 4, 3, 0x80FFFF80);
    q.pos[2] = {100, -100, 0};  // the other corners are not looked at
    // The target isn't cleared between the three operations, so each comparison builds on the
    // equal result of the one before.
    src.BltBlend(&a, &q);
    src.BltBlend(&b, 2, 1, 1, 2, 4, 3, 0x80FFFF80);
    EXPECT_TRUE(ImagesEqual(b, a));
    src.BltFast(&a, &q);
    src.BltFast(&b, 2, 1, 1, 2, 4, 3, 0x80FFFF80);
    EXPECT_TRUE(ImagesEqual(b, a));
    src.Copy(&a, &q);
    src.Copy(&b, 2, 1, 1, 2, 4, 3);
    EXPECT_TRUE(ImagesEqual(b, a));
}

TEST_P(RectBlt, BlendPixelBothPaths) {
    struct Case {
        uint32_t d, s, c, exact, packed;
    } cases[] = {
        {0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFCFCFCFC},
        {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFDFCFCFC},
        {0x80402010, 0x00FFFFFF, 0xFFFFFFFF, 0x80402010, 0x80402010},  // transparent: unchanged
        {0x80402010, 0xFFFFFFFF, 0x00000000, 0x80402010, 0x7F3F1F0F},  // colour 0: unchanged only when exact
        {0xC0000000, 0x80FF0000, 0xFFFFFFFF, 0xFF800000, 0x9F7E0000},
    };
    // In the last case the exact alpha is 0xFF, where the exact rectangle formula would give 0x9F:
    // the single-pixel form has its own alpha rule. The packed form follows the packed formula.
    for (const Case& c : cases) {
        uint32_t d = c.d;
        CDIBImage::BlendPixel(&d, &c.s, c.c);
        EXPECT_EQ(Hex(d), Hex(Packed() ? c.packed : c.exact)) << Hex(c.d) << " " << Hex(c.s) << " " << Hex(c.c);
        if (Packed()) {
            // A single pixel has no pair, so a transparent source always leaves the target alone,
            // even on the packed path.
            EXPECT_EQ(Hex(d), Hex(C(c.s, 24) ? RefBlendPacked(c.d, c.s, c.c) : c.d));
        }
    }
}

TEST_P(RectBlt, XorBlendInvertsTheBlendedColour) {
    uint32_t d = 0x00000000;
    const uint32_t s = 0xFFFFFFFF;
    // Only the colour is inverted, after blending: packed white gives 252, so 255 - 252 = 3, while
    // alpha stays 0xFC. A transparent source changes nothing.
    CDIBImage::XorBlendPixel(&d, &s, 0xFFFFFFFF);
    EXPECT_EQ(Hex(d), Hex(Packed() ? 0xFC030303 : 0xFF000000));
    uint32_t t = 0x12345678;
    const uint32_t clear = 0x00FFFFFF;
    CDIBImage::XorBlendPixel(&t, &clear, 0xFFFFFFFF);
    EXPECT_EQ(t, 0x12345678u);
}

// The Exact case leaves the vector level automatic; the packed cases force one level each.
INSTANTIATE_TEST_SUITE_P(Paths, RectBlt,
                         ::testing::Values(PathCase{PixelPath::Exact, SimdLevel::Auto, "Exact"},
                                           PathCase{PixelPath::Packed, SimdLevel::Sse2, "PackedSse2"},
                                           PathCase{PixelPath::Packed, SimdLevel::Avx2, "PackedWide"}),
                         [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

// ---- exact-only per-pixel operations ----

TEST(PixelOps, AddBlendSaturatesAndNeverLowers) {
    CDIBImage img;
    struct Case {
        uint32_t d, s, c, out;
    } cases[] = {
        {P(200, 10, 0, 200), P(100, 0, 255, 255), 0xFFFFFFFF, P(255, 10, 255, 255)},
        {0x10203040, 0xFFFFFFFF, 0x00000000, 0x10203040},                 // colour 0: unchanged
        {0x10203040, 0x00FFFFFF, 0xFFFFFFFF, 0x10203040},                 // a = 0: unchanged
        {P(10, 10, 10, 10), P(200, 100, 50, 128), 0xFFFFFFFF, P(10 + 200 * 128 / 255, 10 + 100 * 128 / 255,
                                                                 10 + 50 * 128 / 255, 138)},
        {P(0, 0, 0, 0), P(255, 255, 255, 255), P(255, 128, 0, 128), 0},
    };
    // Last row: a = 128 * 255 / 255 = 128; mB = 255*255/255 = 255 -> 255*128/255 = 128; mG = 128*255/255 = 128 ->
    // 128*128/255 = 64; mR = 0.
    cases[4].out = P(128, 64, 0, 128);
    for (const Case& c : cases) {
        uint32_t d = c.d;
        img.AddBlendPixel(&d, &c.s, c.c);
        EXPECT_EQ(Hex(d), Hex(c.out)) << Hex(c.d) << " + " << Hex(c.s) << " * " << Hex(c.c);
        // Checked per channel, alpha included: a sum that wrapped instead of stopping at 255 would
        // come out below the target's old value.
        for (int ch = 0; ch < 32; ch += 8) EXPECT_GE(C(d, ch), C(c.d, ch));
    }
}

// The grey level is computed in single precision with every step rounded:
// white sums to exactly 255.0f (wider intermediates would give 254.99... -> 254).
TEST(PixelOps, GrayBlendRoundsEachStepToSinglePrecision) {
    uint32_t d = 0xFF000000;
    const uint32_t s = 0xFFFFFFFF;
    CDIBImage::GrayBlendPixel(&d, &s, 0xFFFFFFFF);
    EXPECT_EQ(Hex(d), Hex(0xFFFFFFFF));
    // B 100, G 50, R 10: 11.0f + 3.0f + 29.5f = 43.5f -> 43.
    uint32_t k = 0xFF000000;
    const uint32_t t = P(100, 50, 10, 255);
    CDIBImage::GrayBlendPixel(&k, &t, 0xFFFFFFFF);
    EXPECT_EQ(Hex(k), Hex(P(43, 43, 43, 255)));
    // A zero colour leaves the target as it was, even under an opaque source.
    uint32_t e = 0x01020304;
    CDIBImage::GrayBlendPixel(&e, &s, 0);
    EXPECT_EQ(e, 0x01020304u);
}

TEST(PixelOps, OneBlendPaintsColourThroughCoverage) {
    uint32_t d = P(0, 0, 0, 10);
    // The source's colour channels 1, 2, 3 must not appear in the result; only its alpha counts,
    // as coverage for the given colour.
    const uint32_t s = P(1, 2, 3, 128);
    CDIBImage::OneBlendPixel(&d, &s, P(255, 100, 0, 255));
    // w = 128; B = 255 * 128 / 255 = 128, G = 100 * 128 / 255 = 50, A = min(128 + 10, 255).
    EXPECT_EQ(Hex(d), Hex(P(128, 50, 0, 138)));
}

TEST(PixelOps, ModulatePixelSpecialFactors) {
    // All factors at 255 or all at 0 force the alpha to 255. Any other set keeps the source's
    // alpha, as the last line shows with 255, 0, 255 and alpha 7.
    EXPECT_EQ(CDIBImage::ModulatePixel(0x00102030, 255, 255, 255), 0xFF102030u);
    EXPECT_EQ(CDIBImage::ModulatePixel(0x80102030, 0, 0, 0), 0xFF000000u);
    EXPECT_EQ(CDIBImage::ModulatePixel(P(200, 100, 50, 0x40), 128, 128, 128),
              P(200 * 128 / 255, 100 * 128 / 255, 50 * 128 / 255, 0x40));
    EXPECT_EQ(CDIBImage::ModulatePixel(P(200, 100, 50, 7), 255, 0, 255), P(200, 0, 50, 7));
}

TEST(PixelOps, BilinearWeightsSumTo255Squared) {
    CDIBImage img;
    ASSERT_TRUE(img.Create(2, 2));
    img.FillFull(0xFFFFFFFF);
    // The top 8 bits of the fraction weigh the neighbours, 255 - f against f, so the four weights
    // always total 65025. The shift by 16 divides by 65536, hence white becomes 253 at any
    // position.
    EXPECT_EQ(Hex(img.GetBilinearPixel(0x8000, 0x8000, 0, 0)), Hex(0xFDFDFDFD));
    EXPECT_EQ(Hex(img.GetBilinearPixel(0, 0, 0, 0)), Hex(0xFDFDFDFD));  // 255 * 255^2 >> 16 = 253
    // Each neighbour lights its own channels, so every weight can be read off separately: blue
    // from the right pixel, green from the one below, red and alpha from the diagonal one.
    const uint32_t px[4] = {P(0, 0, 0, 0), P(255, 0, 0, 0), P(0, 255, 0, 0), P(0, 0, 255, 255)};
    std::copy(px, px + 4, img.GetBits());
    // fu = 0x40, fv = 0xC0: w00 = 191 * 63, w10 = 64 * 63, w01 = 191 * 192, w11 = 64 * 192.
    const uint32_t out = img.GetBilinearPixel(0x4000, 0xC000, 0, 0);
    EXPECT_EQ(Hex(out), Hex(P(255 * 64 * 63 >> 16, 255 * 191 * 192 >> 16, 255 * 64 * 192 >> 16, 255 * 64 * 192 >> 16)));
    // No right neighbour: the nearest pixel.
    EXPECT_EQ(img.GetBilinearPixel(0x18000, 0, 1, 0), px[1]);
}
