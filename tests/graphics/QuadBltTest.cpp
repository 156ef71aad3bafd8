// Quads: the scan-edge rasteriser and the quad blits, against a plain
// transcription of the rasteriser that walks every row without clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "graphics/ScanEdge.h"
#include "tests/support/ImageDiff.h"
#include "tests/support/PixelRuns.h"

using keva_test::Hex;
using keva_test::ImageEquals;
using keva_test::ImagesEqual;
using keva_test::RectIs;

namespace {

// Draws quads through CDIBImage's quad blits and checks the pixels, either against a second,
// slower drawing made here or against values worked out by hand. In the slow drawing RefRaster
// turns the four edges of a DIBVERTEX into one span a row, RefDraw steps through the source along
// each span, and a RefOp writes each sample with one of the blend formulas. The target must hold
// the same pixels in both pictures before either is drawn, since whole pictures are compared. The
// pixel path and the SIMD level are settings that outlast a call, so tests that change them put
// both back to Auto.
uint32_t C(uint32_t p, int s) { return (p >> s) & 255; }
uint32_t P(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }

// Both lists must hold at least eight values, since the loop takes four pairs from each without
// checking. The corners go round the outline: an edge joins each corner to the next and the last
// to the first, so swapping two corners makes a different shape. Values are cut to 16 bits without
// saturating, unlike what the far-outside test expects of SetVertex.
DIBVERTEX Quad(std::initializer_list<int> xy, std::initializer_list<int> uv, uint32_t color = 0xFFFFFFFF) {
    DIBVERTEX q{};
    auto p = xy.begin();
    auto t = uv.begin();
    for (int i = 0; i < 4; ++i) {
        q.pos[i].x = static_cast<int16_t>(*p++);
        q.pos[i].y = static_cast<int16_t>(*p++);
        q.pos[i].z = 0;
        q.src[i].u = static_cast<int16_t>(*t++);
        q.src[i].v = static_cast<int16_t>(*t++);
    }
    q.color = color;
    return q;
}

// ---- the reference rasteriser: every row walked, 32-bit steps ----
struct RefRow {
    // An untouched row has its left end far right of its right end. Any ordinary x is below 32767
    // and above -32768, so the first point to reach the row sets both ends, and a row that nothing
    // reaches stays an empty span.
    int l = 32767, r = -32768, lu = 0, lv = 0, ru = 0, rv = 0, ls = 0, rs = 0;
};

// Rows -512 ... 511: the quads of these tests stay inside.
struct RefRaster {
    std::vector<RefRow> rows = std::vector<RefRow>(1024);
    RefRow& Row(int y) {
        // EXPECT lets the test run on after a failure, so the clamp on the next line is what keeps
        // the index inside the 1024 rows. Row -512 is element 0 and row 0 is element 512.
        EXPECT_TRUE(y >= -512 && y < 512) << "reference row " << y;
        return rows[static_cast<size_t>(std::clamp(y, -512, 511) + 512)];
    }

    // Widens the row's span to include x and keeps the source place and shade of whichever point
    // made each end. The comparisons are strict: at equal x the point that came first keeps its
    // source place, so the order in which edges and their ends are walked decides the samples when
    // corners coincide.
    void Reach(int y, int x, int u, int v, int s) {
        RefRow& e = Row(y);
        if (x < e.l) e.l = x, e.lu = u, e.lv = v, e.ls = s;
        if (x > e.r) e.r = x, e.ru = u, e.rv = v, e.rs = s;
    }
    void Walk(int xa, int ya, int xb, int yb, int ua, int va, int ub, int vb, int sa, int sb) {
        // A level edge has no rows to divide by, so only its two ends are entered. What lies
        // between them is filled later as part of the span.
        if (ya == yb) {
            Reach(ya, xa, ua, va, sa);
            Reach(yb, xb, ub, vb, sb);
            return;
        }
        // Edges are walked downwards whichever way the outline runs, and everything tied to an end
        // must be swapped with it. Since the divisions below truncate, a walk from the other end
        // could give different columns.
        if (ya > yb) std::swap(xa, xb), std::swap(ya, yb), std::swap(ua, ub), std::swap(va, vb), std::swap(sa, sb);
        const int rows = yb - ya;
        // Steps are 16.16 fixed point in plain int, so differences must stay below 32768.
        // Truncation adds up: from x = 0 to 1 over 3 rows dx is 21845, the last row holds 65535,
        // and its column is 0 rather than 1. The blits are expected to show the same shortfall.
        const int dx = ((xb - xa) * 65536) / rows, du = ((ub - ua) * 65536) / rows, dv = ((vb - va) * 65536) / rows;
        const int ds = ((sb - sa) * 65536) / rows;
        int x = xa * 65536, u = ua * 65536, v = va * 65536, s = sa * 65536;
        for (int y = ya; y <= yb; ++y) {
            // The right shift rounds down for negative places too, so -21845 is column -1, whereas
            // a division would give 0. The end row is included, which means that two edges meeting
            // at a corner both enter that corner's row.
            Reach(y, x >> 16, u >> 16, v >> 16, s >> 16);
            x += dx, u += du, v += dv, s += ds;
        }
    }
    // Walks the edges in the order 0-1, 1-2, 2-3, 3-0; the mask closes the outline. Without shades
    // every row carries shade 0, which the operations that ignore brightness never look at.
    void Walk(const DIBVERTEX& q, const int* shades) {
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) & 3;
            Walk(q.pos[i].x, q.pos[i].y, q.pos[j].x, q.pos[j].y, q.src[i].u, q.src[i].v, q.src[j].u, q.src[j].v,
                 shades ? shades[i] : 0, shades ? shades[j] : 0);
        }
    }
};

// Mixes four neighbouring pixels with 8-bit fractions. The weights add up to 255 * 255 = 65025 but
// the sum is divided by 65536, so even a flat picture loses a little: 255 comes out as 253. The
// caller must make sure that column c + 1 and row r + 1 exist, as nothing is checked here.
uint32_t RefBilinear(const CDIBImage& s, uint32_t u, uint32_t v) {
    const int c = u >> 16, r = v >> 16;
    const uint32_t fu = (u >> 8) & 255, fv = (v >> 8) & 255;
    const uint32_t w00 = (255 - fu) * (255 - fv), w10 = fu * (255 - fv), w01 = (255 - fu) * fv, w11 = fu * fv;
    const uint32_t p00 = s.GetRow(r)[c], p10 = s.GetRow(r)[c + 1], p01 = s.GetRow(r + 1)[c], p11 = s.GetRow(r + 1)[c + 1];
    uint32_t out = 0;
    for (int ch = 0; ch < 32; ch += 8)
        out |= ((C(p00, ch) * w00 + C(p10, ch) * w10 + C(p01, ch) * w01 + C(p11, ch) * w11) >> 16) << ch;
    return out;
}

using RefOp = std::function<void(uint32_t* d, uint32_t sample, int brightness)>;

// Draws the quad the long way into `target` (clip = whole picture).
void RefDraw(const CDIBImage& src, CDIBImage& target, const DIBVERTEX& q, int k, bool anti, const int* shades,
             const RefOp& op) {
    RefRaster ras;
    ras.Walk(q, shades);
    const int W = target.GetWidth(), H = target.GetHeight();
    for (int r = 0; r < H; ++r) {
        const RefRow& e = ras.Row(r);
        // Skips rows that no edge reached. Spans wholly to the left or right of the target may
        // pass this test, but then first ends up beyond last and the pixel loop does not run.
        if (!(e.l < W || e.r >= 0)) continue;
        const int len = e.r - e.l + 1;
        // k is added to the source distance before dividing by the inclusive length. With source 2
        // to 6 over 5 pixels, k = 1 gives a step of exactly 1, while k = 0 gives 4/5. It goes into
        // dv as well, so a span level in the source still drifts down by just under one row from
        // its left to its right end.
        const int du = ((e.ru - e.lu + k) * 65536) / len, dv = ((e.rv - e.lv + k) * 65536) / len;
        const int db = ((e.rs - e.ls) * 65536) / len;
        // Source places are unsigned but steps may be negative: adding the converted step wraps
        // round to the right result. A place that fell below 0 would turn into a very large
        // column, which the check in the pixel loop reports.
        uint32_t u = static_cast<uint32_t>(e.lu * 65536), v = static_cast<uint32_t>(e.lv * 65536);
        int b = e.ls * 65536;
        int first = e.l;
        if (first < 0) {
            const int hidden = -first;
            // The hidden pixels are skipped by one multiplication instead of a loop. It is done in
            // 64 bits because du times a 16.16 count overflows an int at once: a step of 1 and one
            // hidden pixel already make 65536 * 65536.
            u += static_cast<uint32_t>((static_cast<int64_t>(du) * (hidden * 65536)) >> 16);
            v += static_cast<uint32_t>((static_cast<int64_t>(dv) * (hidden * 65536)) >> 16);
            b += db * hidden;
            first = 0;
        }
        const int last = std::min(e.r, W - 1);
        for (int x = first; x <= last; ++x) {
            const int c = static_cast<int>(u >> 16), rr = static_cast<int>(v >> 16);
            EXPECT_TRUE(c >= 0 && c < src.GetWidth() && rr >= 0 && rr < src.GetHeight()) << "reference left the source";
            uint32_t sample;
            // The last column and the last row have no neighbour to mix with, so samples there are
            // taken unmixed even with anti set. They therefore keep their full value, while a
            // mixed 255 drops to 253.
            if (anti && c < src.GetWidth() - 1 && rr < src.GetHeight() - 1) sample = RefBilinear(src, u, v);
            else sample = src.GetRow(rr)[c];
            op(target.GetRow(r) + x, sample, b >> 16);
            u += static_cast<uint32_t>(du), v += static_cast<uint32_t>(dv), b += db;
        }
    }
}

// Divides by 256 with a shift in both stages, so results fall short of the true ones. Opaque white
// with colour 0xFFFFFFFF has m = 255 * 255 >> 8 = 254, and over black gives 254 * 254 >> 8 = 252.
// The target's alpha is mixed by the same formula as the colours.
uint32_t RefBlendPacked(uint32_t d, uint32_t s, uint32_t c) {
    uint32_t m[4], out = 0;
    for (int i = 0; i < 4; ++i) m[i] = (C(s, i * 8) * C(c, i * 8)) >> 8;
    for (int i = 0; i < 4; ++i) out |= ((C(d, i * 8) * (255 - m[3]) + m[i] * m[3]) >> 8) << (i * 8);
    return out;
}

// Divides by 255, so an opaque pixel with colour 0xFFFFFFFF arrives unchanged. Alpha is not mixed
// here but added to the target's and held at 255, which is the other difference from the packed
// formula.
uint32_t RefBlendExact(uint32_t d, uint32_t s, uint32_t c) {
    if (c == 0) return d;
    const uint32_t a = C(c, 24) * C(s, 24) / 255;
    uint32_t out = 0;
    for (int i = 0; i < 24; i += 8) out |= ((C(d, i) * (255 - a) + (C(c, i) * C(s, i) / 255) * a) / 255) << i;
    return out | std::min(C(d, 24) + a, 255u) << 24;
}

void FillRandom(CDIBImage& image, std::mt19937& rng) {
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i) {
        uint32_t v = rng();
        // About a quarter of the pixels get alpha 0 but keep their colour, so a blit that fails to
        // skip transparent samples leaves visible traces.
        if (rng() % 4 == 0) v &= 0x00FFFFFF;
        image.GetBits()[i] = v;
    }
}

// Corners fall between -margin and extent + margin - 1, so with margin 25 and width 57 x runs from
// -25 to 81 and quads cross every edge. Source corners stay inside the picture, as RefDraw
// requires. Kinds 3 to 5 keep their four random corners, which may also cross over each other.
DIBVERTEX RandomQuad(std::mt19937& rng, int W, int H, int sw, int sh, int margin) {
    auto coord = [&](int extent) { return static_cast<int>(rng() % (extent + 2 * margin)) - margin; };
    DIBVERTEX q{};
    const int kind = rng() % 6;
    for (int i = 0; i < 4; ++i) {
        q.pos[i] = {static_cast<int16_t>(coord(W)), static_cast<int16_t>(coord(H)), 0};
        q.src[i] = {static_cast<int16_t>(rng() % sw), static_cast<int16_t>(rng() % sh)};
    }
    if (kind == 0) {  // degenerate: every corner the same point
        for (int i = 1; i < 4; ++i) q.pos[i] = q.pos[0];
    } else if (kind == 1) {  // a line
        q.pos[2] = q.pos[1];
        q.pos[3] = q.pos[0];
    } else if (kind == 2) {  // taller than the target
        q.pos[0].y = q.pos[1].y = static_cast<int16_t>(-H - static_cast<int>(rng() % 50));
        q.pos[2].y = q.pos[3].y = static_cast<int16_t>(2 * H + static_cast<int>(rng() % 50));
    }
    q.color = 0xFFFFFFFF;
    return q;
}

// Holds a pixel path for one scope. The destructor also runs when a failed ASSERT returns early.
// It sets Auto, not the path that was in force before, so guards must not be nested.
struct PathGuard {
    explicit PathGuard(PixelPath p) { SetPixelPath(p); }
    ~PathGuard() { SetPixelPath(PixelPath::Auto); }
};

}  // namespace

// Random quads clipped at every edge, degenerate ones and ones taller than the
// target, for every quad blit, against the reference.
TEST(QuadBlt, MatchesReferenceRasteriserForEveryBlit) {
    // The fixed seed makes every run draw the same quads, so a trial number in a failure message
    // can be found again. Inserting or removing a draw changes all later trials.
    std::mt19937 rng(99);
    const int W = 57, H = 23;
    CDIBImage src;
    ASSERT_TRUE(src.Create(13, 11));
    FillRandom(src, rng);
    int changed = 0;  // trials that drew something (the comparison is not vacuous)
    for (int mode = 0; mode < 3; ++mode) {
        const PixelPath path = mode == 0 ? PixelPath::Exact : PixelPath::Packed;
        PathGuard guard(path);
        SetSimdLevel(mode == 2 ? SimdLevel::Sse2 : SimdLevel::Auto);  // both vector widths
        const bool packed = path == PixelPath::Packed;
        for (int trial = 0; trial < 400; ++trial) {
            DIBVERTEX q = RandomQuad(rng, W, H, src.GetWidth(), src.GetHeight(), 25);
            const uint32_t colors[] = {0xFFFFFFFF, 0x80FFFFFF, 0xFF8040C0, 0x00000000};
            q.color = colors[trial % 4];
            const int op = trial % 8;
            const bool anti = (trial / 8) % 2;
            int shades[4];
            for (int i = 0; i < 4; ++i) {
                q.pos[i].z = static_cast<int16_t>(op == 7 ? static_cast<int>(rng() % 400) - 50 : 0);
                // Depth darkens: z = 0 or less gives brightness 255, z = 100 gives 155 and z = 255
                // or more gives 0. Only op 7 has depths other than 0, drawn from -50 to 349 so
                // that both limits are passed.
                shades[i] = 255 - std::clamp<int>(q.pos[i].z, 0, 255);
            }
            CDIBImage dst, expected;
            ASSERT_TRUE(dst.Create(W, H));
            ASSERT_TRUE(expected.Create(W, H));
            FillRandom(dst, rng);
            dst.Copy(expected.GetBits());
            // Kept only to tell afterwards whether the trial altered anything.
            const std::vector<uint32_t> before = keva_test::Pixels(dst);
            const uint32_t c = q.color;
            auto blend = [&](uint32_t* d, uint32_t s, uint32_t col) {
                // Transparent samples must be left out before the formula: the packed one would
                // still darken the target, turning 200 into 200 * 255 >> 8 = 199.
                if (C(s, 24) == 0) return;
                *d = packed ? RefBlendPacked(*d, s, col) : RefBlendExact(*d, s, col);
            };
            switch (op) {
                case 0:
                    RefDraw(src, expected, q, 1, anti, nullptr, [](uint32_t* d, uint32_t s, int) { *d = s; });
                    src.StretchBltCopy(&dst, &q, anti);
                    break;
                case 1:
                    RefDraw(src, expected, q, 1, anti, nullptr, [&](uint32_t* d, uint32_t s, int) { blend(d, s, c); });
                    src.StretchBltBlend(&dst, &q, anti);
                    break;
                case 2:
                    // k is 0 here and in the four cases that follow, against 1 for the copy, the
                    // plain blend and the shadow. The pixel value comes from the class's own
                    // ModulatePixel, so this case tests which pixels are written and from which
                    // sample, not the modulation itself.
                    RefDraw(src, expected, q, 0, anti, nullptr, [&](uint32_t* d, uint32_t s, int) {
                        *d = CDIBImage::ModulatePixel(s, C(c, 16), C(c, 8), C(c, 0));
                    });
                    src.StretchBltFast(&dst, &q, anti);
                    break;
                case 3:
                    RefDraw(src, expected, q, 0, false, nullptr,
                            [&](uint32_t* d, uint32_t s, int) { src.AddBlendPixel(d, &s, c); });
                    src.StretchBltAddBlend(&dst, &q);
                    break;
                case 4:
                    RefDraw(src, expected, q, 0, false, nullptr, [&](uint32_t* d, uint32_t s, int) {
                        // The colour bits are flipped after blending and alpha is left alone.
                        // Skipped samples must not be flipped either, so the test for alpha 0
                        // comes before both.
                        if (C(s, 24) == 0) return;
                        *d = (packed ? RefBlendPacked(*d, s, c) : RefBlendExact(*d, s, c)) ^ 0x00FFFFFF;
                    });
                    src.StretchBltXorBlend(&dst, &q);
                    break;
                case 5:
                    RefDraw(src, expected, q, 0, false, nullptr,
                            [&](uint32_t* d, uint32_t s, int) { CDIBImage::OneBlendPixel(d, &s, c); });
                    src.StretchBltOneBlend(&dst, &q);
                    break;
                case 6:
                    RefDraw(src, expected, q, 0, false, nullptr,
                            [&](uint32_t* d, uint32_t s, int) { CDIBImage::GrayBlendPixel(d, &s, c); });
                    src.StretchBltGrayBlend(&dst, &q);
                    break;
                case 7: {
                    bool flat = true;
                    // Shading counts as absent only if all four corners have full brightness.
                    for (int s : shades) flat = flat && s == 255;
                    RefDraw(src, expected, q, 1, anti, flat ? nullptr : shades, [&](uint32_t* d, uint32_t s, int b) {
                        if (flat) b = 255;
                        // Brightness scales the three colour channels of the quad's colour and
                        // leaves its alpha, so shadow never makes a pixel more transparent. Full
                        // brightness can't go through this formula, since 255 * 255 >> 8 is 254;
                        // that is why a flat quad uses c as it stands.
                        const uint32_t col = (c & 0xFF000000) | P(C(c, 0) * b >> 8, C(c, 8) * b >> 8, C(c, 16) * b >> 8, 0);
                        blend(d, s, flat ? c : col);
                    });
                    src.StretchBltBlendShadow(&dst, &q, anti);
                    break;
                }
            }
            // Early rejection needs no modelling: corners all beyond one edge leave every span empty.
            ASSERT_TRUE(ImagesEqual(expected, dst))
                << "trial " << trial << " op " << op << (anti ? " anti" : "") << (packed ? " packed" : " exact");
            changed += keva_test::Pixels(dst) != before;
        }
    }
    SetSimdLevel(SimdLevel::Auto);
    // At least half of the 3 * 400 trials must have altered the target. The rest may miss it or
    // leave it as it was.
    EXPECT_GT(changed, 600);
}

TEST(QuadBlt, SinglePointQuadDrawsOnePixel) {
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(4, 4));
    ASSERT_TRUE(dst.Create(8, 8));
    for (int i = 0; i < 16; ++i) src.GetBits()[i] = 0xFF000000u | static_cast<uint32_t>(i);
    // All four edges are level and of zero length, so the span is one pixel long. Source column 2
    // in row 1 of a picture 4 wide is pixel 6, which lands at column 5 of row 6.
    const DIBVERTEX q = Quad({5, 6, 5, 6, 5, 6, 5, 6}, {2, 1, 2, 1, 2, 1, 2, 1});
    src.StretchBltCopy(&dst, &q, false);
    std::vector<uint32_t> expected(64, 0);
    expected[6 * 8 + 5] = 0xFF000006;
    EXPECT_TRUE(ImageEquals(dst, expected));
}

TEST(QuadBlt, QuadsOutsideTheRowsDrawNothingAndCrossingTopStartsAtRow0) {
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(4, 4));
    ASSERT_TRUE(dst.Create(8, 8));
    src.FillFull(0xFFFFFFFF);
    // The last row of this quad is -1 and the first row of the next one is 8, the height of the
    // target: both stop one row short of being visible.
    const DIBVERTEX above = Quad({0, -9, 7, -9, 6, -1, 1, -1}, {0, 0, 3, 0, 3, 3, 0, 3});
    const DIBVERTEX below = Quad({0, 8, 7, 8, 6, 20, 1, 20}, {0, 0, 3, 0, 3, 3, 0, 3});
    src.StretchBltCopy(&dst, &above, false);
    src.StretchBltCopy(&dst, &below, false);
    src.StretchFillBox(&above);
    EXPECT_TRUE(RectIs(dst, 0, 0, 8, 8, 0));
    const DIBVERTEX crossing = Quad({2, -3, 4, -3, 4, 2, 2, 2}, {0, 0, 2, 0, 2, 3, 0, 2});  // not axis-aligned in source
    src.StretchBltCopy(&dst, &crossing, false);
    // Rows -3 to 2 and columns 2 to 4 are covered with both ends included, so rows 0 to 2 remain:
    // a square of 3 by 3.
    EXPECT_TRUE(RectIs(dst, 2, 0, 3, 3, 0xFFFFFFFF));
    EXPECT_TRUE(RectIs(dst, 0, 3, 8, 5, 0));
}

// A quad partly left of column 0 starts at column 0 with the source place
// advanced as if the hidden pixels had been drawn.
TEST(QuadBlt, LeftClipAdvancesTheSourcePlace) {
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(8, 1));
    ASSERT_TRUE(dst.Create(6, 1));
    for (int i = 0; i < 8; ++i) src.GetBits()[i] = 0xFF000000u | static_cast<uint32_t>(i);
    // One row, target -3 ... 4 over source 0 ... 7 (a one-row quad takes the scan path).
    const DIBVERTEX q = Quad({-3, 0, 4, 0, 4, 0, -3, 0}, {0, 0, 7, 0, 7, 0, 0, 0});
    // The span is 8 pixels long over 8 source columns, so the step is 1. Three pixels are hidden,
    // column 0 starts at source 3, and column 5 lies past the right end and stays 0.
    src.StretchBltCopy(&dst, &q, false);
    EXPECT_TRUE(ImageEquals(dst, {0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006, 0xFF000007, 0}));
}

// k = 1 samples u0 ... u0 + w - 1 once each; k = 0 ends at u0 + w - 2.
TEST(QuadBlt, SpanStepOneAndZero) {
    CDIBImage src, a, b;
    ASSERT_TRUE(src.Create(8, 1));
    ASSERT_TRUE(a.Create(5, 1));
    ASSERT_TRUE(b.Create(5, 1));
    for (int i = 0; i < 8; ++i) src.GetBits()[i] = 0xFF000000u | static_cast<uint32_t>(i);
    const DIBVERTEX q = Quad({0, 0, 4, 0, 4, 0, 0, 0}, {2, 0, 6, 0, 6, 0, 2, 0});
    src.StretchBltCopy(&a, &q, false);  // k = 1
    src.StretchBltFast(&b, &q, false);  // k = 0, colour -1 writes the sample with alpha 255
    EXPECT_TRUE(ImageEquals(a, {0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006}));
    // du = (4 << 16) / 5: places 2, 2.8, 3.6, 4.4, 5.2.
    EXPECT_TRUE(ImageEquals(b, {0xFF000002, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005}));
}

TEST(QuadBlt, ZeroLengthEdgeSetsBothEnds) {
    CScanEdgeTable& table = GetScanEdgeTable();
    // The table is reached through a shared reference, so its rows must be emptied before an edge
    // is entered. The range has to include row 11, which is read below as an example of an
    // untouched row.
    table.Reset(0, 20);
    const SCANCLIP clip{0, 0, 99, 99};
    CDIBImage::TScanEdge(table.Rows(), clip, 5, 10, 5, 10, 1, 2, 3, 4);
    EXPECT_EQ(table[10].left, 5);
    EXPECT_EQ(table[10].right, 5);
    EXPECT_EQ(table[10].lu, 1);
    EXPECT_EQ(table[10].ru, 1);  // A set both ends; B was not beyond them
    EXPECT_EQ(table[11].left, 32767);
    EXPECT_EQ(table[11].right, -32768);
}

TEST(QuadBlt, FastModulatesEveryPixel) {
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(2, 1));
    ASSERT_TRUE(dst.Create(2, 1));
    src.GetBits()[0] = 0x40C08020;
    src.GetBits()[1] = 0x00FFFFFF;  // transparent: still written
    DIBVERTEX q = Quad({0, 0, 1, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 1, 0, 0, 0}, 0xFFFFFFFF);
    src.StretchBltFast(&dst, &q, false);  // k = 0: the second pixel samples column 0
    // The step is 1/2, so the places are 0 and 0.5, both in column 0. With colour 0xFFFFFFFF the
    // sample's alpha 0x40 is replaced by 255.
    EXPECT_TRUE(ImageEquals(dst, {0xFFC08020, 0xFFC08020}));
    q.color = 0xFF808080;
    // Column 2 does not exist in this picture, but with k = 0 the step is 2/2 = 1 and the last
    // place is 1. With a colour other than 0xFFFFFFFF the sample's own alpha is kept, which gives
    // 0x40 and 0.
    q.src[1].u = q.src[2].u = 2;  // k = 0 over two columns: places 0 and 1
    src.StretchBltFast(&dst, &q, false);
    EXPECT_TRUE(ImageEquals(dst, {P(0x20 * 128 / 255, 0x80 * 128 / 255, 0xC0 * 128 / 255, 0x40),
                                  P(255 * 128 / 255, 255 * 128 / 255, 255 * 128 / 255, 0)}));
}

TEST(QuadBlt, ShadowWithoutShadeEqualsBlendAndFullShadeIsBlack) {
    std::mt19937 rng(5);
    CDIBImage src, a, b;
    ASSERT_TRUE(src.Create(10, 10));
    ASSERT_TRUE(a.Create(20, 20));
    ASSERT_TRUE(b.Create(20, 20));
    for (int i = 0; i < 100; ++i) src.GetBits()[i] = rng() | 0xFF000000u;
    DIBVERTEX q = Quad({1, 2, 18, 0, 15, 19, 0, 12}, {0, 0, 9, 0, 9, 9, 0, 9}, 0xFFFFFFFF);
    src.StretchBltBlend(&a, &q, true);
    src.StretchBltBlendShadow(&b, &q, true);
    EXPECT_TRUE(ImagesEqual(a, b));
    // Depths above 255 count as 255, so the brightness is 0 at every corner and along every span.
    for (auto& p : q.pos) p.z = 300;
    // Needed because the loop below looks at all 400 pixels, including those the quad does not
    // cover.
    a.FillFull(0);
    src.StretchBltBlendShadow(&a, &q, false);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(a.GetBits()[i] & 0x00FFFFFF, 0u) << i;
    EXPECT_NE(a.GetBits()[10 * 20 + 10], 0u);  // drawn (alpha), in black
}

// Turning a picture by 90 degrees (counter-clockwise) equals copying it turned.
TEST(QuadBlt, RotationBy90EqualsRotatedCopy) {
    std::mt19937 rng(11);
    const int w = 9, h = 6;
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(w, h));
    ASSERT_TRUE(dst.Create(h + 4, w + 4));
    for (int i = 0; i < w * h; ++i) src.GetBits()[i] = rng();
    const int x0 = 2, y0 = 1;
    // Target TL takes source TR; the edges run TL -> TR -> BR -> BL.
    const DIBVERTEX q = Quad({x0, y0, x0 + h - 1, y0, x0 + h - 1, y0 + w - 1, x0, y0 + w - 1},
                             {w - 1, 0, w - 1, h - 1, 0, h - 1, 0, 0});
    // Down the left edge the source column falls by exactly 1 a row. Along a row the source row
    // steps by 1, while k = 1 also moves the column by 65536 / 6 = 10922 a pixel; five steps make
    // 54610, less than a whole column, so each row reads one source column.
    src.StretchBltCopy(&dst, &q, false);
    std::vector<uint32_t> expected(static_cast<size_t>((h + 4) * (w + 4)), 0);
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < h; ++x) expected[(y0 + y) * (h + 4) + x0 + x] = src.GetRow(x)[w - 1 - y];
    EXPECT_TRUE(ImageEquals(dst, expected));
}

TEST(QuadBlt, AllCornersLeftOfTheTargetDrawNothing) {
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(4, 4));
    ASSERT_TRUE(dst.Create(4, 4));
    src.FillFull(0xFFFFFFFF);
    const DIBVERTEX q = Quad({-1, 0, -1, 1, -1, 3, -1, 2}, {0, 0, 3, 0, 3, 3, 0, 3});
    src.StretchBltCopy(&dst, &q, true);        // no early rejection: every span is empty
    src.StretchBltAddBlend(&dst, &q);          // early rejection
    src.StretchBltFast(&dst, &q, false);
    EXPECT_TRUE(RectIs(dst, 0, 0, 4, 4, 0));
}

TEST(QuadBlt, CornerExactlyAtTheWidthIsNotOutside) {
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(4, 4));
    ASSERT_TRUE(dst.Create(4, 4));
    src.FillFull(0xFFFFFFFF);
    // Three corners beyond the width, one exactly at it: not rejected, nothing visible either.
    const DIBVERTEX q = Quad({4, 0, 6, 0, 6, 3, 5, 3}, {0, 0, 3, 0, 3, 3, 0, 3});
    src.StretchBltAddBlend(&dst, &q);
    EXPECT_TRUE(RectIs(dst, 0, 0, 4, 4, 0));
    const DIBVERTEX q2 = Quad({3, 0, 6, 0, 6, 3, 5, 3}, {0, 0, 3, 0, 3, 3, 0, 3});
    src.StretchBltAddBlend(&dst, &q2);
    // The left end of row 0 is the corner at column 3, the last column of the target, so exactly
    // one pixel of that row is visible.
    EXPECT_EQ(dst.GetRow(0)[3], 0xFFFFFFFFu);
}

TEST(QuadFill, AxisAlignedWithOtherSourceSizeFillsTheSameRectangle) {
    CDIBImage a, b;
    ASSERT_TRUE(a.Create(10, 10));
    ASSERT_TRUE(b.Create(10, 10));
    // Source distances 4 and 5 equal the target's, as in a one-to-one rectangle. The next quad has
    // the same corners but distances of 9, so it is filled from the edge rows. Both ends are
    // included: 5 columns by 6 rows.
    const DIBVERTEX fast = Quad({2, 3, 6, 3, 6, 8, 2, 8}, {0, 0, 4, 0, 4, 5, 0, 5}, 0x11223344);
    const DIBVERTEX scan = Quad({2, 3, 6, 3, 6, 8, 2, 8}, {0, 0, 9, 0, 9, 9, 0, 9}, 0x11223344);
    a.StretchFillBox(&fast);
    b.StretchFillBox(&scan);
    EXPECT_TRUE(ImagesEqual(a, b));
    EXPECT_TRUE(RectIs(b, 2, 3, 5, 6, 0x11223344));
    EXPECT_EQ(b.GetRow(2)[2], 0u);
}

TEST(QuadFill, TriangleRowsFromTheEdges) {
    CDIBImage img;
    ASSERT_TRUE(img.Create(8, 5));
    // Two corners coincide, which makes the quad a triangle with one edge of zero length. The
    // slanted edge moves one column a row and the closing edge stays at column 0, so row y is
    // filled from 0 to y.
    const DIBVERTEX tri = Quad({0, 0, 4, 4, 4, 4, 0, 4}, {0, 0, 0, 0, 0, 0, 0, 0}, 0xFF00FF00);
    img.StretchFillBox(&tri);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(img.GetRow(y)[x], x <= y ? 0xFF00FF00u : 0u) << x << "," << y;
    }
}

// Bad input: nothing drawn, nothing read or written outside a picture.
TEST(QuadBlt, FarOutsideAndBeyond16BitsDrawNothing) {
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(4, 4));
    ASSERT_TRUE(dst.Create(16, 16));
    src.FillFull(0xFFFFFFFF);
    DIBVERTEX q;
    src.SetVertex(&q, 100000, 5, 0, 0, 4, 4, 0xFFFFFFFF);  // saturates to 32767, no wrap into the picture
    EXPECT_EQ(q.pos[0].x, 32767);
    src.StretchBltCopy(&dst, &q, false);
    src.SetStretchVertex(&q, -70000, -70000, 140000, 140000, 0xFFFFFFFF);
    q.pos[1].y = -32000;  // not a rectangle: the scan path
    src.StretchBltBlend(&dst, &q, true);
    const DIBVERTEX far = Quad({-32768, -32768, 32767, -32768, 32767, -32000, -32768, -32000}, {0, 0, 3, 0, 3, 3, 0, 3});
    src.StretchBltCopy(&dst, &far, true);
    EXPECT_NE(dst.GetRow(15)[15], 0u);  // the huge stretched quad covers the target
    CDIBImage fresh;
    ASSERT_TRUE(fresh.Create(16, 16));
    // Repeated on an untouched picture, because the first target is already covered by the
    // stretched quad and would hide stray pixels.
    src.StretchBltCopy(&fresh, &far, true);
    EXPECT_TRUE(RectIs(fresh, 0, 0, 16, 16, 0));
}

TEST(QuadBlt, SourcePlacesOutsideTheSourceAreClamped) {
    CDIBImage src, dst;
    ASSERT_TRUE(src.Create(2, 2));
    ASSERT_TRUE(dst.Create(6, 6));
    const uint32_t px[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    std::copy(px, px + 4, src.GetBits());
    // The last corner is one row higher than its neighbour, which keeps the quad off the rectangle
    // path. RefDraw can't serve here, as it demands places inside the source, so the test checks
    // that each pixel is either untouched or one of the four source values.
    const DIBVERTEX q = Quad({0, 0, 5, 0, 5, 5, 0, 4}, {-100, -100, 300, -100, 300, 300, -100, 300});
    src.StretchBltCopy(&dst, &q, false);
    for (int i = 0; i < 36; ++i) {
        const uint32_t p = dst.GetBits()[i];
        EXPECT_TRUE(p == 0 || (p >= 0xFF000001 && p <= 0xFF000004)) << Hex(p);
    }
    EXPECT_EQ(dst.GetRow(0)[0], 0xFF000001u);
    EXPECT_EQ(dst.GetRow(5)[5], 0xFF000004u);
    // These three have no expected picture: they only have to get through places far outside the
    // source in the bilinear, adding and shadow loops.
    src.StretchBltCopy(&dst, &q, true);
    src.StretchBltAddBlend(&dst, &q);
    src.StretchBltBlendShadow(&dst, &q, true);
}

TEST(QuadBlt, TargetsHigherThanTheEdgeTableDrawOnlyItsRows) {
    CDIBImage src, tall;
    ASSERT_TRUE(src.Create(2, 2));
    ASSERT_TRUE(tall.Create(2, 5000));
    src.FillFull(0xFFFFFFFF);
    // The bottom corners differ by one row, so this is no rectangle and must go through the edge
    // table. The table's last row is 4095; the copy and the fill both have to stop there although
    // the picture goes on to row 4999.
    const DIBVERTEX q = Quad({0, 0, 1, 0, 1, 4999, 0, 4998}, {0, 0, 1, 0, 1, 1, 0, 1});
    src.StretchBltCopy(&tall, &q, false);
    tall.StretchFillBox(&q);
    EXPECT_EQ(tall.GetRow(4095)[0], 0xFFFFFFFFu);
    EXPECT_EQ(tall.GetRow(4096)[0], 0u);
    EXPECT_EQ(tall.GetRow(4999)[1], 0u);
}

TEST(QuadBlt, EmptyImagesAndNullQuads) {
    CDIBImage src, dst, empty;
    ASSERT_TRUE(src.Create(2, 2));
    ASSERT_TRUE(dst.Create(2, 2));
    const DIBVERTEX q = Quad({0, 0, 1, 0, 1, 1, 0, 0}, {0, 0, 1, 0, 1, 1, 0, 1});
    // Each call lacks one thing it needs: a source, a target's pixels, a target, a quad, and an
    // image to fill. All must return without drawing.
    empty.StretchBltCopy(&dst, &q, true);
    src.StretchBltCopy(&empty, &q, true);
    src.StretchBltBlend(nullptr, &q, false);
    src.StretchBltGrayBlend(&dst, nullptr);
    empty.StretchFillBox(&q);
    EXPECT_TRUE(RectIs(dst, 0, 0, 2, 2, 0));
}

// An axis-aligned one-to-one quad takes the rectangle blend with the colour
// darkened by the top-left shade only.
TEST(QuadBlt, ShadowFastPathUsesTheTopLeftShade) {
    CDIBImage src, a, b;
    ASSERT_TRUE(src.Create(4, 4));
    ASSERT_TRUE(a.Create(6, 6));
    ASSERT_TRUE(b.Create(6, 6));
    std::mt19937 rng(2);
    FillRandom(src, rng);
    DIBVERTEX q;
    src.SetVertex(&q, 1, 1, 0, 0, 4, 4, 0xC0F08040);
    q.pos[0].z = 100;  // brightness 155
    q.pos[2].z = 255;  // other corners are not looked at
    src.StretchBltBlendShadow(&a, &q, true);
    // Brightness 155 turns the channels 0x40, 0x80 and 0xF0 into 38, 77 and 145; alpha 0xC0 is
    // kept.
    const uint32_t dark = 0xC0000000u | P(0x40 * 155 >> 8, 0x80 * 155 >> 8, 0xF0 * 155 >> 8, 0);
    src.BltBlend(&b, 1, 1, 0, 0, 4, 4, dark);
    EXPECT_TRUE(ImagesEqual(b, a));
}

// Opaque sources with colour -1 take a shortcut in the vector loops: same pixels.
TEST(QuadBlt, OpaqueUnmodulatedBlendMatchesReference) {
    std::mt19937 rng(21);
    CDIBImage src, dst, expected;
    ASSERT_TRUE(src.Create(40, 30));
    ASSERT_TRUE(dst.Create(64, 48));
    ASSERT_TRUE(expected.Create(64, 48));
    for (int i = 0; i < 40 * 30; ++i) src.GetBits()[i] = rng() | 0xFF000000u;
    for (SimdLevel simd : {SimdLevel::Sse2, SimdLevel::Avx2}) {
        SetSimdLevel(simd);
        PathGuard guard(PixelPath::Packed);
        // Filled once for each vector width, so the bilinear pass draws over the result of the
        // nearest one. That works only because the ASSERT has already shown the two pictures to be
        // equal.
        for (int i = 0; i < 64 * 48; ++i) dst.GetBits()[i] = expected.GetBits()[i] = rng();
        for (bool anti : {false, true}) {
            const DIBVERTEX q = Quad({2, 1, 61, 3, 60, 45, 0, 40}, {0, 0, 39, 0, 39, 29, 0, 29});
            RefDraw(src, expected, q, 1, anti, nullptr,
                    [](uint32_t* d, uint32_t s, int) { *d = RefBlendPacked(*d, s, 0xFFFFFFFF); });
            src.StretchBltBlend(&dst, &q, anti);
            ASSERT_TRUE(ImagesEqual(expected, dst)) << (anti ? "bilinear" : "nearest");
        }
    }
    SetSimdLevel(SimdLevel::Auto);
}

// Stretched blends of pictures made of runs (opaque, transparent, soft) on the
// exact path and both vector widths, against the reference: exact halves
// (whole columns), doubling, steps between one and two pixels, spans clipped
// on the left by odd amounts, mirrored, sheared and turned quads.
TEST(QuadBlt, StretchedBlendsOfRunsMatchReference) {
    struct Case {
        const char* name;
        std::initializer_list<int> xy, uv;
    };
    const Case cases[] = {
        {"half", {0, 0, 31, 0, 31, 11, 0, 11}, {0, 0, 63, 0, 63, 23, 0, 23}},
        {"half, clipped", {-5, -3, 26, -3, 26, 8, -5, 8}, {0, 0, 63, 0, 63, 23, 0, 23}},
        {"double", {0, 0, 127, 0, 127, 47, 0, 47}, {0, 0, 63, 0, 63, 23, 0, 23}},
        {"double, clipped", {-7, 2, 120, 2, 120, 49, -7, 49}, {1, 0, 64, 0, 64, 23, 1, 23}},
        {"one and a half", {3, 1, 98, 1, 98, 35, 3, 35}, {0, 1, 63, 1, 63, 23, 0, 23}},
        {"seven tenths", {0, 0, 44, 0, 44, 16, 0, 16}, {0, 0, 63, 0, 63, 23, 0, 23}},
        {"triple", {-1, 0, 62, 0, 62, 29, -1, 29}, {10, 5, 30, 5, 30, 14, 10, 14}},
        {"mirrored", {0, 0, 90, 0, 90, 30, 0, 30}, {63, 0, 0, 0, 0, 23, 63, 23}},
        {"sheared", {6, 0, 100, 0, 94, 40, 0, 40}, {0, 0, 63, 0, 63, 23, 0, 23}},
        {"turned", {20, 0, 110, 25, 90, 60, 0, 35}, {0, 0, 63, 0, 63, 23, 0, 23}},
    };
    std::mt19937 rng(5);
    CDIBImage src;
    // One column and one row more than the 64 x 24 pixels most cases span, so samples in column 63
    // and row 23 still have neighbours to mix with. The case that reaches column 64 also covers
    // the unmixed edge.
    ASSERT_TRUE(src.Create(65, 25));
    const uint32_t colors[] = {0xFFFFFFFF, 0x80FFFFFF, 0xFFFF8040};
    int changed = 0;
    for (int mode = 0; mode < 3; ++mode) {
        const bool packed = mode != 0;
        PathGuard guard(packed ? PixelPath::Packed : PixelPath::Exact);
        SetSimdLevel(mode == 1 ? SimdLevel::Sse2 : SimdLevel::Avx2);
        for (const Case& k : cases) {
            for (int trial = 0; trial < 6; ++trial) {
                keva_test::FillRuns(src, rng);
                const uint32_t c = colors[trial % 3];
                // Six trials pair each of the three colours with both filters, nearest first. The
                // source gets new runs every time.
                const bool anti = trial >= 3;
                const DIBVERTEX q = Quad(k.xy, k.uv, c);
                CDIBImage dst, expected;
                ASSERT_TRUE(dst.Create(130, 64));
                ASSERT_TRUE(expected.Create(130, 64));
                FillRandom(dst, rng);
                dst.Copy(expected.GetBits());
                const std::vector<uint32_t> before = keva_test::Pixels(dst);
                RefDraw(src, expected, q, 1, anti, nullptr, [&](uint32_t* d, uint32_t s, int) {
                    if (C(s, 24) == 0) return;
                    *d = packed ? RefBlendPacked(*d, s, c) : RefBlendExact(*d, s, c);
                });
                src.StretchBltBlend(&dst, &q, anti);
                ASSERT_TRUE(ImagesEqual(expected, dst)) << k.name << " colour " << Hex(c) << (anti ? " bilinear" : "")
                                                        << " mode " << mode;
                changed += keva_test::Pixels(dst) != before;
            }
        }
    }
    SetSimdLevel(SimdLevel::Auto);
    // Every combination has to draw: 3 modes, 10 cases, 6 trials. A new case changes the 10.
    EXPECT_EQ(changed, 3 * 10 * 6);
}

// Spans of one blit share the row mixes of the source rows they read again;
// a later blit of the same picture, changed in between, reads its new pixels
// (here the second blit's columns and first rows are the first one's last).
TEST(QuadBlt, SecondBlitOfAChangedSourceReadsItsNewPixels) {
    std::mt19937 rng(12);
    CDIBImage src, first, second, expected;
    ASSERT_TRUE(src.Create(40, 20));
    ASSERT_TRUE(first.Create(100, 50));
    ASSERT_TRUE(second.Create(100, 50));
    ASSERT_TRUE(expected.Create(100, 50));
    const DIBVERTEX whole = Quad({0, 0, 99, 0, 99, 49, 0, 49}, {0, 0, 39, 0, 39, 19, 0, 19});
    // Starts at source row 18 with the same columns and the same horizontal step as the first
    // blit, whose last spans read rows 18 and 19. Mixes kept from that blit would fit these spans
    // exactly and bring back the old pixels.
    const DIBVERTEX q = Quad({0, 0, 99, 0, 99, 9, 0, 9}, {0, 18, 39, 18, 39, 19, 0, 19});
    for (SimdLevel simd : {SimdLevel::Sse2, SimdLevel::Avx2}) {
        SetSimdLevel(simd);
        PathGuard guard(PixelPath::Packed);
        for (int i = 0; i < 40 * 20; ++i) src.GetBits()[i] = rng() | 0xFF000000u;
        first.FillFull(0xFF000000u);
        src.StretchBltBlend(&first, &whole, true);
        for (int i = 0; i < 40 * 20; ++i) src.GetBits()[i] = rng() | 0xFF000000u;
        second.FillFull(0xFF000000u);
        expected.FillFull(0xFF000000u);
        RefDraw(src, expected, q, 1, true, nullptr,
                [](uint32_t* d, uint32_t s, int) { *d = RefBlendPacked(*d, s, 0xFFFFFFFF); });
        src.StretchBltBlend(&second, &q, true);
        EXPECT_TRUE(ImagesEqual(expected, second)) << (simd == SimdLevel::Avx2 ? "wide" : "SSE2");
    }
    SetSimdLevel(SimdLevel::Auto);
}

// The walkers' division takes a 32-bit path where it can; its quotients must be
// the 64-bit ones everywhere, truncated toward zero.
TEST(ScanEdgeMath, FixDivEqualsTheWideDivision) {
    // The pairs sit where 32 bits fail or rounding shows. INT32_MIN / -1 is 2147483648, which no
    // int holds; 65535 * 65536 is too large as a numerator and 1 << 33 as a divisor; -1 / 2 must
    // be 0, not -1. The divisor is never 0, since the expected value is itself a division.
    const int64_t cases[][2] = {
        {65536 * 7, 3},           {-65536 * 7, 3},         {65536 * 7, -3},       {-1, 2},
        {1, -2},                  {INT32_MIN, -1},         {INT32_MIN, 1},        {INT32_MAX, -1},
        {int64_t(1) << 32, 3},    {-(int64_t(1) << 40), 7}, {65535LL * 65536, 1}, {12345, int64_t(1) << 33},
        {-(65535LL * 65536), 16}, {0, -5},
    };
    for (const auto& c : cases) EXPECT_EQ(FixDiv(c[0], c[1]), c[0] / c[1]) << c[0] << " / " << c[1];
}
