// OVERLAP with the moving-picture transitions (script numbers 4 Rotate, 6
// Twist, 7 Bound, 8 Kacchin), modes and counts in and out of range: each starts
// its effect, draws every frame, ends and exchanges the pages.
#include <gtest/gtest.h>

#include <string>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/OVPARAM.h"
#include "scenario/CDIBSnrVVram.h"
#include "tests/support/InterpRig.h"

using keva_test::InterpRig;

namespace {

TEST(CmdOverlapMotionTest, RotateTwistBoundAndKacchinPlayToTheirEndWithAnyModeOrCount)
{
    struct Row {
        const char* command;
        int32_t effect;
        int32_t time;  // the record's duration
    };
    const Row rows[] = {
        {"OVERLAP 4, 200, 1", OV_ROTATE, 200},
        {"OVERLAP 4, 200, 7", OV_ROTATE, 200},
        {"OVERLAP 6, 200, 0", OV_TWIST, 200},
        {"OVERLAP 6, 200, -3", OV_TWIST, 200},
        {"OVERLAP 7, 200, 0, 2, 40, 30", OV_BOUND, 200},
        {"OVERLAP 7, 200, 11, 3, 0, 0", OV_BOUND, 200},  // zero vector
        {"OVERLAP 7, 200, 99, -5, 7, 7", OV_BOUND, 200},
        {"OVERLAP 7, 200, 1, 2147483647, 2147483647, -2147483648", OV_BOUND, 200},
        {"OVERLAP 8, 200, 1", OV_KACCHIN, 200},
        {"OVERLAP 8, 200, 5", OV_KACCHIN, 200},
        {"OVERLAP 8, -40, 0", OV_KACCHIN, -40},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        InterpRig rig("cmd_overlap_motion");
        ASSERT_TRUE(rig.Start(std::string(r.command) + "\nMOV 0, 1\nEND\n"));
        CDIBSnrVVram* pages = rig.mScreen->mpVVram;
        const int32_t front = pages->GetFrontPage();
        CDIBImage screen;
        ASSERT_TRUE(screen.Create(800, 600));
        bool seen = false;
        int frames = 0;
        while (rig.Var(0) == 0 && frames < 40) {
            rig.Frame();
            ++frames;
            CDIBOverlap* ov = pages->GetOverlap();
            if (ov->mbActive && ov->mnEffect == r.effect) {
                seen = true;
                EXPECT_EQ(ov->mnMaxTime, r.time);
            }
            pages->Draw(&screen);
        }
        // A duration below 1 ends in the frame that starts it.
        EXPECT_EQ(seen, r.time > 0);
        EXPECT_EQ(rig.Var(0), 1);
        EXPECT_NE(pages->GetFrontPage(), front);
        EXPECT_TRUE(rig.Boxes().empty()) << (rig.Boxes().empty() ? "" : rig.Boxes()[0]);
    }
}

}  // namespace
