// Kacchin, the clap: TO's halves slide in over FROM during the first 30 % of
// the time, meet, then open and close twice by a falling amplitude.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/CDIBOverlap.h"
#include "tests/graphics/OverlapQuadRig.h"

using namespace overlap_quad;

namespace {

class KacchinTest : public OverlapQuadTest {
protected:
    // The gap between the halves of mode 0: the rows where FROM still shows.
    int GapRows()
    {
        int rows = 0;
        for (int y = 0; y < H; ++y) rows += target.GetRow(y)[400] == Checker(400, y) ? 1 : 0;
        return rows;
    }
};

// The halves' places come from a single-precision sine truncated to whole
// pixels; the pictures are pinned exactly. At the start both halves are
// outside the screen; at 30 % they meet.
TEST_F(KacchinTest, TopAndBottomHalvesSlideInAndClap)
{
    ExpectFrames(ModeRecord(OV_KACCHIN, 1000, 0),
                 {{0, "FROM"}, {150, "kacchin_slide_150"}, {300, "TO"}, {480, "kacchin_open_480"}, {1000, "TO"}});
}

TEST_F(KacchinTest, LeftAndRightHalvesInModeOne)
{
    ExpectFrames(ModeRecord(OV_KACCHIN, 1000, 1),
                 {{0, "FROM"}, {210, "kacchin_side_210"}, {780, "kacchin_side_780"}, {1000, "TO"}});
}

// After the meeting the halves open twice, each time by less: the gap is 2k
// with k = sin(beta) * m * 100, beta running 0 .. pi twice while m falls from 1
// to 0; they meet again at t = 0.65.
TEST_F(KacchinTest, TheHalvesOpenTwiceByAFallingAmplitude)
{
    CDIBOverlap ov;
    DrawAt(ov, ModeRecord(OV_KACCHIN, 1000, 0), 300);
    std::vector<int> gaps{GapRows()};  // every 10 ms from 300
    for (int32_t t = 310; t < 1000; t += 10) {
        AdvanceTo(ov, t);
        ShowFrom();
        ov.Draw(&target);
        gaps.push_back(GapRows());
    }
    auto at = [&](int32_t t) { return gaps[size_t(t - 300) / 10]; };
    EXPECT_EQ(at(300), 0);
    EXPECT_EQ(at(650), 0);
    int opened = 0, widest1 = 0, widest2 = 0;
    for (size_t i = 1; i < gaps.size(); ++i) {
        if (gaps[i - 1] == 0 && gaps[i] > 0) ++opened;
        int& widest = 300 + int32_t(i) * 10 < 650 ? widest1 : widest2;
        widest = std::max(widest, gaps[i]);
    }
    EXPECT_EQ(opened, 2);
    EXPECT_GT(widest1, widest2);
    EXPECT_GT(widest2, 0);
    EXPECT_LE(widest1, 200);
}

TEST_F(KacchinTest, OtherModesShowFromUntilTheEnd)
{
    for (int32_t mode : {2, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(mode);
        ExpectFrames(ModeRecord(OV_KACCHIN, 1000, mode),
                     {{0, "FROM"}, {150, "FROM"}, {500, "FROM"}, {999, "FROM"}, {1000, "TO"}});
    }
}

}  // namespace
