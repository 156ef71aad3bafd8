// Scaled quads on the packed blend: the eight-pixel spans read neighbouring
// source pixels with whole-vector loads; they must give what the four-pixel
// spans give (those are held against the reference rasteriser elsewhere).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "tests/support/ImageDiff.h"

namespace {

void FillRandom(CDIBImage& img, std::mt19937& rng, bool opaque) {
    for (int y = 0; y < img.GetHeight(); ++y) {
        uint32_t* row = img.GetRow(y);
        for (int x = 0; x < img.GetWidth(); ++x) row[x] = rng() | (opaque ? 0xFF000000u : 0u);
    }
}

DIBVERTEX Quad(int x0, int y0, int x1, int y1, int shear, int u0, int v0, int u1, int v1, uint32_t color) {
    DIBVERTEX q{};
    const int px[4] = {x0 + shear, x1 + shear, x1, x0}, py[4] = {y0, y0, y1, y1};
    const int su[4] = {u0, u1, u1, u0}, sv[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        q.pos[i] = {static_cast<int16_t>(px[i]), static_cast<int16_t>(py[i]), 0};
        q.src[i] = {static_cast<int16_t>(su[i]), static_cast<int16_t>(sv[i])};
    }
    q.color = color;
    return q;
}

struct LevelGuard {
    ~LevelGuard() { SetSimdLevel(SimdLevel::Auto); }
};

}  // namespace

TEST(QuadScaledSpans, EightPixelSpansMatchFourPixelSpans) {
    std::mt19937 rng(7);
    LevelGuard guard;
    SetSimdLevel(SimdLevel::Avx2);
    if (GetSimdLevel() != SimdLevel::Avx2) GTEST_SKIP() << "no AVX2 on this processor";
    CDIBImage src;
    ASSERT_TRUE(src.Create(37, 29));
    const uint32_t colors[] = {0xFFFFFFFF, 0x80FFFFFF, 0xFF8040C0};
    int drawn = 0;
    for (int trial = 0; trial < 300; ++trial) {
        FillRandom(src, rng, trial % 3 == 0);
        // Target sizes from under half to three times the source part, mirrored
        // now and then, sheared now and then; parts reaching the source's last
        // row and column (the loads end at the picture's end there).
        const int u0 = static_cast<int>(rng() % 20), v0 = static_cast<int>(rng() % 15);
        const int u1 = u0 + 1 + static_cast<int>(rng() % (36 - u0)), v1 = v0 + 1 + static_cast<int>(rng() % (28 - v0));
        const bool toEnd = trial % 4 == 1;
        const int su1 = toEnd ? 36 : u1, sv1 = toEnd ? 28 : v1;
        // (exactly half now and then: the places then step two whole pixels)
        const double scale = trial % 6 == 5 ? 0.5 : 0.4 + (rng() % 27) / 10.0;
        const int tw = std::max(1, static_cast<int>((su1 - u0 + 1) * scale));
        const int th = std::max(1, static_cast<int>((sv1 - v0 + 1) * scale));
        const int shear = trial % 5 == 2 ? static_cast<int>(rng() % 9) - 4 : 0;
        const bool mirror = trial % 7 == 3;
        const int x0 = static_cast<int>(rng() % 20) - 10, y0 = static_cast<int>(rng() % 10) - 5;
        DIBVERTEX q = mirror ? Quad(x0, y0, x0 + tw - 1, y0 + th - 1, shear, su1, v0, u0, sv1, colors[trial % 3])
                             : Quad(x0, y0, x0 + tw - 1, y0 + th - 1, shear, u0, v0, su1, sv1, colors[trial % 3]);
        for (bool anti : {false, true}) {
            CDIBImage four, eight;
            ASSERT_TRUE(four.Create(120, 90));
            ASSERT_TRUE(eight.Create(120, 90));
            FillRandom(four, rng, false);
            four.Copy(eight.GetBits());
            const std::vector<uint32_t> before = keva_test::Pixels(four);
            SetSimdLevel(SimdLevel::Sse2);
            src.StretchBltBlend(&four, &q, anti);
            SetSimdLevel(SimdLevel::Avx2);
            src.StretchBltBlend(&eight, &q, anti);
            ASSERT_TRUE(keva_test::ImagesEqual(four, eight)) << "trial " << trial << (anti ? " anti" : "");
            drawn += keva_test::Pixels(eight) != before;
        }
    }
    EXPECT_GT(drawn, 400);
}
