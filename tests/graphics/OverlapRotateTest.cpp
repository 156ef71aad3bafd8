// Rotate: TO grows out of the centre while turning once over FROM, mode 0
// counter-clockwise and mode 1 clockwise, every other mode as mode 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/CDIBOverlap.h"
#include "tests/graphics/OverlapQuadRig.h"

using namespace overlap_quad;

namespace {

class RotateTest : public OverlapQuadTest {};

// The frames come from single-precision cosines and sines of the turn truncated
// to whole pixels; the pictures are pinned exactly.
TEST_F(RotateTest, GrowsTurningCounterClockwiseFromNothingToAnUprightTo)
{
    // At the start a quad of no size: FROM only.
    ExpectFrames(ModeRecord(OV_ROTATE, 1000, 0),
                 {{0, "FROM"}, {375, "rotate_ccw_375"}, {500, "rotate_ccw_500"}, {1000, "rotate_ccw_end"}});
}

TEST_F(RotateTest, ModeOneTurnsClockwise)
{
    ExpectFrames(ModeRecord(OV_ROTATE, 1000, 1), {{0, "FROM"}, {375, "rotate_cw_375"}, {1000, "rotate_cw_end"}});
}

// The last frame is where the trigonometry's rounding shows: after the full
// turn the corners land on the screen's or one pixel inside (mode 0 puts the
// top-left one at (1, 0), mode 1 at (0, 1)). So it is TO upright on the
// screen's corners to within one pixel, FROM showing in the sliver a corner
// left (one pixel in mode 0, the top row in mode 1).
TEST_F(RotateTest, TheLastFrameIsToUprightToWithinOnePixel)
{
    Fill(to, Place);
    CDIBImage rest;
    ASSERT_TRUE(rest.Create(W, H));
    RestingQuad(from, to, rest);
    for (int32_t mode : {0, 1}) {
        CDIBOverlap ov;
        DrawAt(ov, ModeRecord(OV_ROTATE, 1000, mode), 1000);
        int fromShown = 0;
        EXPECT_TRUE(PlacedWithinOnePixel(target, rest, &fromShown)) << mode;
        EXPECT_EQ(fromShown, mode == 0 ? 1 : W) << mode;
    }
}

TEST_F(RotateTest, EveryModeButOneTurnsAsModeZero)
{
    CDIBOverlap zero;
    DrawAt(zero, ModeRecord(OV_ROTATE, 1000, 0), 375);
    const std::vector<uint32_t> expected = keva_test::Pixels(target);
    for (int32_t mode : {2, -1, 10, 0x7FFFFFFF}) {
        CDIBOverlap ov;
        DrawAt(ov, ModeRecord(OV_ROTATE, 1000, mode), 375);
        EXPECT_TRUE(keva_test::ImageEquals(target, expected)) << mode;
    }
}

}  // namespace
