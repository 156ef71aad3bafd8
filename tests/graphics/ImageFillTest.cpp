/*
 * Checks how CDIBImage creates, clears, fills and releases its pixels, and how its optional region
 * collects rectangles. Each test builds its own small image, so the pixel path is the one setting
 * that could carry over, and PathTest sets and resets it around a test. The region tests call
 * Create, then CreateRGN, change the region, and read it back directly or through UpdateRegionData
 * followed by GetRegionData.
 */
#include <gtest/gtest.h>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "tests/support/ImageDiff.h"

using keva_test::ImageEquals;
using keva_test::RectIs;

namespace {

// SetPixelPath is not tied to an image, so TearDown puts Auto back. Without that, the last tested
// path would stay in force for later tests in the same program.
class PathTest : public ::testing::TestWithParam<PixelPath> {
protected:
    void SetUp() override { SetPixelPath(GetParam()); }
    void TearDown() override { SetPixelPath(PixelPath::Auto); }
};

std::string PathName(const ::testing::TestParamInfo<PixelPath>& info) {
    // gtest needs distinct names within a suite. A third PixelPath value would also be called
    // "Packed" here, so extend this before adding one below.
    return info.param == PixelPath::Exact ? "Exact" : "Packed";
}

}  // namespace

TEST(ImageCreate, RejectsEmptyAndHugeSizes) {
    CDIBImage image;
    EXPECT_FALSE(image.Create(0, 10));
    EXPECT_FALSE(image.Create(10, -1));
    // 50000 x 50000 is 2,500,000,000 pixels, or 10,000,000,000 bytes at 4 bytes each. Both exceed
    // a signed 32-bit int.
    EXPECT_FALSE(image.Create(50000, 50000));
    EXPECT_TRUE(image.IsEmpty());
    // Operations on an empty image do nothing.
    image.FillFull(0x12345678);
    image.FillBox(0x12345678, 0, 0, 5, 5);
    image.FillAlpha(0);
    SUCCEED();
}

TEST(ImageCreate, MakesClearedPictureWithFullClip) {
    CDIBImage image;
    ASSERT_TRUE(image.Create(7, 3));
    EXPECT_EQ(image.GetWidth(), 7);
    EXPECT_EQ(image.GetHeight(), 3);
    EXPECT_EQ(image.GetSize(), 7 * 3 * 4);
    // The clip rectangle names the last column and row, so 7 x 3 gives right 6 and bottom 2.
    // Region rectangles in the tests below end one past the last pixel instead.
    EXPECT_EQ(image.GetClipRect(), (DIBRECT{0, 0, 6, 2}));
    EXPECT_TRUE(ImageEquals(image, std::vector<uint32_t>(21, 0)));
}

TEST(ImageCreate, ReleaseTwiceAndDestructorAfterReleaseAreHarmless) {
    auto* image = new CDIBImage;
    ASSERT_TRUE(image->Create(4, 4));
    ASSERT_TRUE(image->CreateRGN());
    image->Release();
    image->Release();
    EXPECT_TRUE(image->IsEmpty());
    EXPECT_EQ(image->GetRGN(), nullptr);
    delete image;
}

TEST_P(PathTest, FillFullCoversPixelCountsNotMultipleOf16) {
    CDIBImage image;
    ASSERT_TRUE(image.Create(3, 5));
    image.FillFull(0x80402010);
    EXPECT_TRUE(RectIs(image, 0, 0, 3, 5, 0x80402010));
}

TEST(ImageFill, FillBoxClipsToThePicture) {
    struct Case {
        int x, y, w, h;
        int ex, ey, ew, eh;  // the rectangle expected filled (ew 0: nothing)
    } cases[] = {
        {-2, -3, 5, 6, 0, 0, 3, 3},  // negative x and y fill only the visible part
        {8, 1, 5, 2, 8, 1, 2, 2},    // cut at the right edge
        {10, 0, 3, 3, 0, 0, 0, 0},   // beyond the right edge
        {2, 2, 0, 4, 0, 0, 0, 0},    // zero width
        {2, 2, 3, -1, 0, 0, 0, 0},   // negative height
        {-5, 0, 4, 4, 0, 0, 0, 0},   // width becomes <= 0
        {INT32_MAX - 1, 0, 10, 10, 0, 0, 0, 0},
        {0, INT32_MIN, 10, INT32_MAX, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CDIBImage image;
        ASSERT_TRUE(image.Create(10, 8));
        image.FillBox(0xFF0000FF, c.x, c.y, c.w, c.h);
        // 80 is 10 x 8 pixels. For {-2, -3, 5, 6} the visible part ends at x = -2 + 5 = 3 and y =
        // -3 + 6 = 3.
        std::vector<uint32_t> expected(80, 0);
        for (int y = c.ey; y < c.ey + c.eh; ++y)
            for (int x = c.ex; x < c.ex + c.ew; ++x) expected[y * 10 + x] = 0xFF0000FF;
        EXPECT_TRUE(ImageEquals(image, expected)) << "FillBox(" << c.x << ", " << c.y << ", " << c.w << ", " << c.h
                                                  << ")";
    }
}

TEST(ImageFill, FillAlphaTakesTheLowByte) {
    CDIBImage image;
    ASSERT_TRUE(image.Create(2, 2));
    image.FillFull(0x00123456);
    // Of 0x1FF the low byte 0xFF becomes alpha; bit 8 must not spill into the colour.
    image.FillAlpha(0x1FF);
    EXPECT_TRUE(RectIs(image, 0, 0, 2, 2, 0xFF123456));
}

TEST(ImageRegion, ClearLeavesLastColumnAndRow) {
    CDIBImage image;
    ASSERT_TRUE(image.Create(4, 3));
    ASSERT_TRUE(image.CreateRGN());
    image.GetRGN()->AddRect(0, 0, 4, 3);
    image.ClearRGN();
    CDIBRegion expected;
    expected.AddRect(3, 0, 4, 3);
    expected.AddRect(0, 2, 4, 3);
    EXPECT_TRUE(*image.GetRGN() == expected);
    // Column 3 without the corner is 2 pixels and row 2 is 4, together 6.
    EXPECT_EQ(image.GetRGN()->GetArea(), 3 + 3);
}

TEST(ImageRegion, FullLeavesOutLastColumnAndRow) {
    CDIBImage image;
    ASSERT_TRUE(image.Create(4, 3));
    ASSERT_TRUE(image.CreateRGN());
    image.FullRGN();
    EXPECT_EQ(image.GetRGN()->GetRects(), (std::vector<DIBRECT>{{0, 0, 3, 2}}));
}

TEST(ImageRegion, QuadAddsTheCornersBoundingBox) {
    CDIBImage image;
    ASSERT_TRUE(image.Create(40, 40));
    ASSERT_TRUE(image.CreateRGN());
    DIBVERTEX q{};
    q.pos[0] = {10, 20, 0};
    q.pos[1] = {19, 20, 0};
    q.pos[2] = {19, 29, 0};
    q.pos[3] = {10, 29, 0};
    image.AddRGN(&q);
    // Corners are inclusive, so the box grows by one on the right and bottom: 10..19 becomes
    // 10..20, and 10 x 10 is 100.
    EXPECT_EQ(image.GetRGN()->GetArea(), 100);
    EXPECT_EQ(image.UpdateRegionData(), 1);
    ASSERT_NE(image.GetRegionData(), nullptr);
    EXPECT_EQ(image.GetRegionData()->rects[0], (DIBRECT{10, 20, 20, 30}));
}

TEST(ImageRegion, OperationsWithoutRegionDoNothing) {
    CDIBImage image;
    ASSERT_TRUE(image.Create(4, 4));
    DIBRECT r{0, 0, 2, 2};
    image.AddRGN(&r);
    image.FullRGN();
    image.ClearRGN();
    EXPECT_EQ(image.GetRGN(), nullptr);
    EXPECT_EQ(image.UpdateRegionData(), 0);
    EXPECT_EQ(image.GetRegionData(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTest, ::testing::Values(PixelPath::Exact, PixelPath::Packed), PathName);
