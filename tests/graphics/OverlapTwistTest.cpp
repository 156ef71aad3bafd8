// Twist: FROM shrinks into the centre on a 50 x 50 mesh over TO, whirling in
// modes 0 and 1 (the same), only shrinking in every other mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/CDIBOverlap.h"
#include "tests/graphics/OverlapQuadRig.h"

using namespace overlap_quad;

namespace {

class TwistTest : public OverlapQuadTest {};

// The mesh points come from single-precision cosines and sines truncated to
// whole pixels; the pictures are pinned exactly.
TEST_F(TwistTest, WhirlsFromIntoTheCentreOverTo)
{
    ExpectFrames(ModeRecord(OV_TWIST, 1000, 0), {{0, "twist_start"}, {500, "twist_500"}, {1000, "TO"}});
}

// The mesh runs from -25.5 to 23.5 cells about the centre: at the start FROM
// sits about 7 pixels left and 5 up, and TO shows in the columns and rows the
// mesh does not reach (from 776 and 582 on).
TEST_F(TwistTest, TheMeshStartsHalfACellUpAndLeftOfTheCentre)
{
    CDIBOverlap ov;
    DrawAt(ov, ModeRecord(OV_TWIST, 1000, 0), 0);
    for (int y = 0; y < H; ++y) {
        for (int x = 776; x < W; ++x) ASSERT_EQ(target.GetRow(y)[x], Gradient(x, y)) << x << " " << y;
    }
    for (int y = 582; y < H; ++y) {
        for (int x = 0; x < W; ++x) ASSERT_EQ(target.GetRow(y)[x], Gradient(x, y)) << x << " " << y;
    }
    // Inside, FROM's checker edges sit 7 pixels left and 5 up of their own place:
    // its square edge at x = 50 shows at 43, its edge at y = 50 at 45.
    EXPECT_EQ(target.GetRow(20)[42], Checker(0, 20));
    EXPECT_EQ(target.GetRow(20)[43], Checker(50, 20));
    EXPECT_EQ(target.GetRow(44)[20], Checker(20, 0));
    EXPECT_EQ(target.GetRow(45)[20], Checker(20, 50));
}

TEST_F(TwistTest, ModesZeroAndOneWhirlAlike)
{
    for (int32_t t : {0, 240, 500, 870}) {
        CDIBOverlap zero, one;
        DrawAt(zero, ModeRecord(OV_TWIST, 1000, 0), t);
        const std::vector<uint32_t> expected = keva_test::Pixels(target);
        DrawAt(one, ModeRecord(OV_TWIST, 1000, 1), t);
        EXPECT_TRUE(keva_test::ImageEquals(target, expected)) << t;
    }
}

TEST_F(TwistTest, EveryOtherModeShrinksWithoutTurning)
{
    for (int32_t mode : {2, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(mode);
        ExpectFrames(ModeRecord(OV_TWIST, 1000, mode), {{500, "twist_shrink_500"}, {1000, "TO"}});
    }
}

}  // namespace
