// Bound: TO travels (modes 0, 10) or stretches (1, 11) out along a vector and
// back, bounce-count times, the modes from 10 on dying down to half; only TO
// is drawn, so what it leaves uncovered keeps the earlier frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "tests/graphics/OverlapQuadRig.h"

using namespace overlap_quad;

namespace {

// Here TO is the checkerboard, so that the smear of its edges shows, and FROM
// the gradient.
uint32_t FromPx(int x, int y) { return Gradient(x, y); }
uint32_t ToPx(int x, int y) { return Checker(x, y); }

class BoundTest : public OverlapQuadTest {
protected:
    void SetUp() override
    {
        OverlapQuadTest::SetUp();
        Fill(from, FromPx);
        Fill(to, ToPx);
        ShowFrom();
    }
    // FROM's rows above `top`, TO from `top` down.
    std::vector<uint32_t> ToFrom(int top)
    {
        return Build([&](int x, int y) { return y < top ? FromPx(x, y) : ToPx(x, y - top); });
    }
};

TEST_F(BoundTest, OneBounceDownAndBackKeepsThePictureAboveIt)
{
    OnBothPaths([&](const char* path) {
        CDIBOverlap ov;
        DrawAt(ov, BoundRecord(1000, 0, 1, 0, 100), 0);
        EXPECT_TRUE(keva_test::ImageEquals(target, Build(ToPx))) << path;
        AdvanceTo(ov, 250);
        ShowFrom();
        ov.Draw(&target);
        EXPECT_TRUE(keva_test::ImageEquals(target, ToFrom(50))) << path;
        AdvanceTo(ov, 500);  // 100 pixels down; the rows above keep what they held
        ShowFrom();
        ov.Draw(&target);
        EXPECT_TRUE(keva_test::ImageEquals(target, ToFrom(100))) << path;
        DrawNow(ov, 1000);
        EXPECT_TRUE(keva_test::ImageEquals(target, Build(ToPx))) << path;
    });
}

// Drawn every frame into the same target, a travelling TO leaves its earlier
// positions behind it: the smear stays until TO comes back over it.
TEST_F(BoundTest, ATravellingToSmearsItsEarlierPositions)
{
    OnBothPaths([&](const char* path) {
        CDIBOverlap ov;
        DrawAt(ov, BoundRecord(1000, 0, 2, -90, 120), 360, true);
        EXPECT_TRUE(MatchesPicture(target, "bound_smear_360")) << path;
        AdvanceTo(ov, 1000, &target);
        EXPECT_TRUE(keva_test::ImageEquals(target, Build(ToPx))) << path;
    });
}

// From mode 10 on the offset shrinks by 1 - t / 2: at half time three quarters.
TEST_F(BoundTest, ModeTenDiesDownToHalf)
{
    CDIBOverlap ov;
    DrawAt(ov, BoundRecord(1000, 10, 1, 0, 100), 500);
    EXPECT_TRUE(keva_test::ImageEquals(target, ToFrom(75)));
}

TEST_F(BoundTest, StretchGrowsToAboutItsCentreAndRestsOnTheScreensCorners)
{
    CDIBImage rest;
    ASSERT_TRUE(rest.Create(W, H));
    RestingQuad(from, to, rest);
    OnBothPaths([&](const char* path) {
        CDIBOverlap ov;
        DrawAt(ov, BoundRecord(1000, 1, 1, 160, 120), 0);
        EXPECT_TRUE(keva_test::ImagesEqual(rest, target)) << path;
        DrawNow(ov, 500);
        EXPECT_TRUE(MatchesPicture(target, "bound_stretch_500")) << path;
        DrawNow(ov, 1000);
        EXPECT_TRUE(keva_test::ImagesEqual(rest, target)) << path;

        CDIBOverlap damped;
        DrawAt(damped, BoundRecord(1000, 11, 2, -200, -150), 375, true);
        EXPECT_TRUE(MatchesPicture(target, "bound_shrink_375")) << path;
        AdvanceTo(damped, 1000, &target);
        EXPECT_TRUE(keva_test::ImagesEqual(rest, target)) << path;
    });
}

// A zero vector has no length to divide by: TO stays at rest for the whole run
// in every drawing mode.
TEST_F(BoundTest, AZeroVectorDrawsToAtRest)
{
    CDIBImage rest;
    ASSERT_TRUE(rest.Create(W, H));
    RestingQuad(from, to, rest);
    for (int32_t mode : {0, 1, 10, 11}) {
        for (int32_t count : {0, 3, -2}) {
            CDIBOverlap ov;
            DrawAt(ov, BoundRecord(1000, mode, count, 0, 0), 0);
            for (int32_t t : {0, 333, 500, 1000}) {
                AdvanceTo(ov, t);
                ov.Draw(&target);
                if (mode == 0 || mode == 10) {
                    EXPECT_TRUE(keva_test::ImageEquals(target, Build(ToPx))) << mode << " " << count << " " << t;
                } else {
                    EXPECT_TRUE(keva_test::ImagesEqual(rest, target)) << mode << " " << count << " " << t;
                }
            }
        }
    }
}

// Counts and vectors at the ends of their range: the offsets pass what a
// pixel coordinate can hold and are saturated, never converted out of range.
TEST_F(BoundTest, HugeCountsAndVectorsDrawADefinedPicture)
{
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int32_t low = std::numeric_limits<int32_t>::min();
    const OVPARAM records[] = {
        BoundRecord(1000, 0, big, big, low), BoundRecord(1000, 1, big, low, big),
        BoundRecord(1000, 11, low, big, big), BoundRecord(1000, 10, 7, low, low),
        BoundRecord(1000, 1, 1, 0, low),      BoundRecord(1000, 1, -5, 300, 0),
    };
    for (const OVPARAM& r : records) {
        for (int32_t t : {0, 1, 250, 499, 500, 999, 1000}) {
            CDIBOverlap ov;
            DrawAt(ov, r, t);
            const std::vector<uint32_t> once = keva_test::Pixels(target);
            ShowFrom();
            ov.Draw(&target);
            EXPECT_TRUE(keva_test::ImageEquals(target, once)) << r.bound.nMode << " " << t;
        }
    }
}

TEST_F(BoundTest, OtherModesDrawNothing)
{
    for (int32_t mode : {2, 9, 12, -1, 0x7FFFFFFF}) {
        CDIBOverlap ov;
        target.FillFull(0x12345678);
        const OVPARAM r = BoundRecord(1000, mode, 2, 50, 50);
        ASSERT_TRUE(ov.InitEffect(&from, &to, &r));
        for (int32_t t : {0, 500, 1000}) {
            AdvanceTo(ov, t);
            ov.Draw(&target);
        }
        EXPECT_TRUE(keva_test::RectIs(target, 0, 0, W, H, 0x12345678)) << mode;
    }
}

TEST(TruncSat32, SaturatesAndTakesNaNAsZero)
{
    EXPECT_EQ(TruncSat32(-2.9f), -2);
    EXPECT_EQ(TruncSat32(2.9f), 2);
    EXPECT_EQ(TruncSat32(std::nanf("")), 0);
    EXPECT_EQ(TruncSat32(3e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(TruncSat32(-3e9f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(TruncSat32(std::numeric_limits<float>::infinity()), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(TruncSat32(2147483520.0f), 2147483520);  // the largest float below 2^31
}

}  // namespace
