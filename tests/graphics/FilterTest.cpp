// Mosaic and blur filters: exact pixels, alpha kept, and the random draws of the
// noisy mosaic in their fixed order.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/CDIBImage.h"
#include "core/Random.h"
#include "tests/support/ImageDiff.h"

using keva_test::ImageEquals;
using keva_test::Pixels;

namespace {

uint32_t Bgr(uint32_t alpha, uint32_t r, uint32_t g, uint32_t b) { return alpha << 24 | r << 16 | g << 8 | b; }

// A picture from a row-major pixel list.
void Fill(CDIBImage& image, int w, int h, const std::vector<uint32_t>& px)
{
    ASSERT_TRUE(image.Create(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.GetRow(y)[x] = px[size_t(y) * size_t(w) + size_t(x)];
}

// A picture whose pixels all differ, alpha included.
std::vector<uint32_t> Pattern(int w, int h)
{
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(Bgr(uint32_t(x * 17 + y * 3) & 0xFF, uint32_t(x * 29 + y * 11) & 0xFF,
                             uint32_t(x * 7 + y * 41) & 0xFF, uint32_t(x * 53 + y * 5) & 0xFF));
    return px;
}

// Keeps each pixel's alpha from `alphaFrom` and the colour from `colour`.
std::vector<uint32_t> WithAlpha(const std::vector<uint32_t>& colour, const std::vector<uint32_t>& alphaFrom)
{
    std::vector<uint32_t> out(colour.size());
    for (size_t i = 0; i < colour.size(); ++i) out[i] = (alphaFrom[i] & 0xFF000000u) | (colour[i] & 0xFFFFFFu);
    return out;
}

TEST(Mosaic, BlockOfOneOrLessChangesNothingAndDrawsNothing)
{
    for (int size : {1, 0, -4}) {
        for (bool centred : {false, true}) {
            CDIBImage image;
            Fill(image, 7, 5, Pattern(7, 5));
            keva::SeedRandom(99);
            image.Mozaiku(size, size < 1, centred);
            EXPECT_TRUE(ImageEquals(image, Pattern(7, 5))) << size << " " << centred;
            EXPECT_EQ(keva::RandomState(), 99u);
        }
    }
}

TEST(Mosaic, BlockLargerThanThePicturePaintsItsAverage)
{
    // B 0..50 step 10 -> 25, G 100 -> 100, R 1..6 -> 21 / 6 = 3; alphas stay.
    std::vector<uint32_t> px;
    for (uint32_t i = 0; i < 6; ++i) px.push_back(Bgr(i * 40, i + 1, 100, i * 10));
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 6; ++i) expected.push_back(Bgr(i * 40, 3, 100, 25));
    for (bool centred : {false, true}) {
        CDIBImage image;
        Fill(image, 3, 2, px);
        image.Mozaiku(5, false, centred);
        EXPECT_TRUE(ImageEquals(image, expected)) << centred;
    }
}

TEST(Mosaic, CentredBlocksOverlapAndTheLaterBlockWins)
{
    // Ten pixels, block 4: remainder 2, so centred windows start at -1, 3 and 7 and
    // are 5 wide. Blocks run in order, each averaging what is there by then:
    // (0..30) -> 15; (15, 40, 50, 60, 70) -> 47; (47, 80, 90) -> 72.
    struct Case { bool centred; std::vector<uint32_t> values; } cases[] = {
        {false, {15, 15, 15, 15, 55, 55, 55, 55, 85, 85}},
        {true, {15, 15, 15, 47, 47, 47, 47, 72, 72, 72}},
    };
    for (const auto& c : cases) {
        for (bool vertical : {false, true}) {
            const int w = vertical ? 1 : 10, h = vertical ? 10 : 1;
            std::vector<uint32_t> px, expected;
            for (uint32_t i = 0; i < 10; ++i) {
                px.push_back(Bgr(200 + i, 0x11, i * 10, i * 10));
                const uint32_t v = c.values[i];
                expected.push_back(Bgr(200 + i, 0x11, v, v));
            }
            CDIBImage image;
            Fill(image, w, h, px);
            image.Mozaiku(4, false, c.centred);
            EXPECT_TRUE(ImageEquals(image, expected)) << c.centred << " " << vertical;
        }
    }
}

TEST(Mosaic, TwoDimensionalBlocksTakeRowsFromTheTop)
{
    // 5 x 3, block 2, not centred: blocks of 2 x 2, 1 x 2, 2 x 1 and 1 x 1.
    std::vector<uint32_t> px = {
        10, 20, 30, 40, 50,  //
        60, 70, 80, 90, 100,  //
        110, 120, 130, 140, 150,
    };
    std::vector<uint32_t> expected = {
        40, 40, 60, 60, 75,  //
        40, 40, 60, 60, 75,  //
        115, 115, 135, 135, 150,
    };
    CDIBImage image;
    Fill(image, 5, 3, px);
    image.Mozaiku(2, false, false);
    EXPECT_TRUE(ImageEquals(image, expected));
}

TEST(Mosaic, NoiseDrawsRedGreenBlueForEachBlockInOrder)
{
    // 8 x 4, block 4: two blocks. Left averages R 250, G 128, B 5; right R 10, G 20, B 240.
    std::vector<uint32_t> px(32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            px[size_t(y * 8 + x)] = x < 4 ? Bgr(uint32_t(x + y), 250, 128, 5) : Bgr(0xFF, 10, 20, 240);
    // Seed 74 gives the draws 280, 16669, 32467, 13650, 18469, 7463: offsets
    // (draw mod 96) - 48 = +40, +13, -29 for the left block, -30, -11, +23 for the
    // right one, each channel clamped to 0..255.
    std::vector<uint32_t> expected(32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            expected[size_t(y * 8 + x)] = x < 4 ? Bgr(uint32_t(x + y), 255, 141, 0) : Bgr(0xFF, 0, 9, 255);
    CDIBImage image;
    Fill(image, 8, 4, px);
    keva::SeedRandom(74);
    image.Mozaiku(4, true, false);
    EXPECT_TRUE(ImageEquals(image, expected));
    // Exactly six draws were taken.
    EXPECT_EQ(keva::RandomState(), 0x9D275818u);
    keva::SeedRandom(74);
    for (int k = 0; k < 6; ++k) keva::Random();
    EXPECT_EQ(keva::RandomState(), 0x9D275818u);
}

TEST(Mosaic, NoiseDrawsThreeTimesPerBlockIncludingPartialOnes)
{
    // 10 x 7, block 4: 3 x 2 blocks (the partial ones count), 18 draws.
    CDIBImage image;
    Fill(image, 10, 7, Pattern(10, 7));
    keva::SeedRandom(5);
    image.Mozaiku(4, true, true);
    const uint32_t after = keva::RandomState();
    keva::SeedRandom(5);
    for (int k = 0; k < 18; ++k) keva::Random();
    EXPECT_EQ(after, keva::RandomState());
    // Alpha is untouched.
    auto px = Pixels(image);
    auto original = Pattern(10, 7);
    for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(px[i] >> 24, original[i] >> 24) << i;
}

TEST(Blur, PixelsAlreadyBlurredFeedTheLaterWindows)
{
    // Two pixels, blue 0 and 100: the first becomes (50 + 0) / 2 = 25, and the
    // second then averages (25 + 100) / 2 = 62 with itself: (62 + 100) / 2 = 81.
    CDIBImage image;
    Fill(image, 2, 1, {Bgr(7, 0, 0, 0), Bgr(9, 0, 0, 100)});
    image.Befog(1);
    EXPECT_TRUE(ImageEquals(image, {Bgr(7, 0, 0, 25), Bgr(9, 0, 0, 81)}));
}

TEST(Blur, LineAndPictureMatchTheWorkedValues)
{
    // Nine pixels in a line, two passes: the 7-wide window is cut at both ends.
    std::vector<uint32_t> line, lineExpected;
    const uint32_t in[9][3] = {{0, 255, 0},    {30, 225, 37},  {60, 195, 74},  {90, 165, 111}, {120, 135, 148},
                               {150, 105, 185}, {180, 75, 222}, {210, 45, 3},   {240, 15, 40}};
    const uint32_t out[9][3] = {{40, 214, 49},  {60, 193, 73},  {79, 174, 93},  {97, 156, 112}, {123, 130, 121},
                                {149, 104, 128}, {165, 88, 136}, {181, 72, 75},  {195, 57, 86}};
    for (int i = 0; i < 9; ++i) {
        line.push_back(Bgr(uint32_t(i * 20), in[i][2], in[i][1], in[i][0]));
        lineExpected.push_back(Bgr(uint32_t(i * 20), out[i][2], out[i][1], out[i][0]));
    }
    CDIBImage image;
    Fill(image, 9, 1, line);
    image.Befog(2);
    EXPECT_TRUE(ImageEquals(image, lineExpected));

    // 5 x 4, one pass.
    std::vector<uint32_t> pic;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            pic.push_back(Bgr(0x80 + x, (x * y * 20) & 0xFF, (x * 13 + y * 60) & 0xFF, (x * 50 + y * 7) & 0xFF));
    const std::vector<uint32_t> picColour = {
        0x16362a, 0x1e4151, 0x1f496b, 0x205184, 0x285ba8, 0x1a5a30, 0x2c6555, 0x376c6f, 0x417388, 0x537cab,
        0x1c7b35, 0x388559, 0x4c8b73, 0x60918c, 0x7a9aad, 0x1c993a, 0x41a15c, 0x5fa776, 0x7dac8f, 0x9fb4af,
    };
    CDIBImage picture;
    Fill(picture, 5, 4, pic);
    picture.Befog(1);
    EXPECT_TRUE(ImageEquals(picture, WithAlpha(picColour, pic)));
}

TEST(Blur, FlatTinyAndZeroPassPicturesStayTheSame)
{
    struct Case { int w, h, passes; bool flat; } cases[] = {
        {9, 7, 3, true}, {1, 1, 4, false}, {6, 5, 0, false}, {6, 5, -2, false}, {40, 1, 2, true},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> px = c.flat ? std::vector<uint32_t>(size_t(c.w * c.h), 0x80336699) : Pattern(c.w, c.h);
        CDIBImage image;
        Fill(image, c.w, c.h, px);
        image.Befog(c.passes);
        EXPECT_TRUE(ImageEquals(image, px)) << c.w << "x" << c.h << " passes " << c.passes;
    }
}

TEST(Filters, EmptyImageIsLeftAlone)
{
    CDIBImage image;
    image.Mozaiku(4, true, true);
    image.Befog(3);
    EXPECT_TRUE(image.IsEmpty());
}

}  // namespace
