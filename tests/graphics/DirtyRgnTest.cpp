// The dirty-region manager: rectangle conventions, the two-frame rule, presentation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "platform/Presenter.h"

namespace {

// Returns a copy of the list that MakeRgnData built last, so call that first. A null mpRgnData
// also gives an empty list, so a test that expects emptiness has to check the pointer itself to
// tell the two apart.
std::vector<DIBRECT> Rects(const CDIBDirtyRgn& d)
{
    return d.mpRgnData ? d.mpRgnData->rects : std::vector<DIBRECT>{};
}

class DirtyRgnTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mRgn.Initialize()); }
    CDIBDirtyRgn mRgn;
};

TEST_F(DirtyRgnTest, AddRectClampsInclusiveAndAddsExclusive)
{
    struct Row {
        DIBINCLRECT in, clamped;
        DIBRECT added;
    };
    const Row rows[] = {
        {{-10, -10, 5, 5}, {0, 0, 5, 5}, {0, 0, 6, 6}},
        {{790, 590, 900, 700}, {790, 590, 799, 599}, {790, 590, 800, 600}},
        {{10, 20, 10, 20}, {10, 20, 10, 20}, {10, 20, 11, 21}},  // one pixel
    };
    for (const Row& r : rows) {
        // A rectangle stays in the union for two frames, so two flips are needed to drop the one
        // from the previous row.
        mRgn.Flip();
        mRgn.Flip();
        DIBINCLRECT rect = r.in;
        // The clamped rectangle is written back through the pointer with inclusive edges, while
        // the region stores right and bottom one further: 799 becomes 800 and 599 becomes 600.
        mRgn.AddRect(&rect);
        EXPECT_EQ(rect, r.clamped);
        mRgn.MakeRgnData();
        EXPECT_EQ(Rects(mRgn), std::vector<DIBRECT>{r.added});
    }
}

TEST_F(DirtyRgnTest, AddVertexTakesTheCornersBoundingBox)
{
    DIBVERTEX q{};
    q.pos[0] = {-5, 10, 0};
    q.pos[1] = {30, 2, 0};
    q.pos[2] = {900, 40, 0};
    q.pos[3] = {12, 700, 0};
    const DIBVERTEX copy = q;
    // The corners span x from -5 to 900 and y from 2 to 700. Clamping gives 0..799 and 2..599, and
    // the exclusive edges are then 800 and 600. Unlike AddRect, this call must leave its input
    // unchanged.
    mRgn.AddVertex(&q);
    mRgn.MakeRgnData();
    EXPECT_EQ(Rects(mRgn), (std::vector<DIBRECT>{{0, 2, 800, 600}}));
    EXPECT_EQ(std::memcmp(&q, &copy, sizeof q), 0);
}

TEST_F(DirtyRgnTest, RectangleLivesForTwoFrames)
{
    mRgn.Flip();
    DIBINCLRECT r{10, 10, 19, 19};
    mRgn.AddRect(&r);
    mRgn.MakeRgnData();
    EXPECT_EQ(Rects(mRgn), (std::vector<DIBRECT>{{10, 10, 20, 20}}));
    mRgn.Flip();  // frame n + 1
    mRgn.MakeRgnData();
    EXPECT_EQ(Rects(mRgn), (std::vector<DIBRECT>{{10, 10, 20, 20}}));
    mRgn.Flip();  // frame n + 2
    mRgn.MakeRgnData();
    EXPECT_TRUE(Rects(mRgn).empty());
}

TEST_F(DirtyRgnTest, TwoFlipsWithNothingAddedLeaveNothing)
{
    mRgn.AddAll();
    mRgn.Flip();
    mRgn.Flip();
    mRgn.MakeRgnData();
    ASSERT_NE(mRgn.mpRgnData, nullptr);
    EXPECT_TRUE(Rects(mRgn).empty());
    EXPECT_TRUE(mRgn.mpRgn[0]->IsEmpty());
    EXPECT_TRUE(mRgn.mpRgn[1]->IsEmpty());
}

TEST_F(DirtyRgnTest, AddAllIsTheWholeScreen)
{
    mRgn.AddAll();
    mRgn.MakeRgnData();
    EXPECT_EQ(Rects(mRgn), (std::vector<DIBRECT>{{0, 0, 800, 600}}));
}

TEST_F(DirtyRgnTest, BltDCPresentsOnlyTheUnionAndAlphaFlipClearsEveryPixel)
{
    CDIBImage* img = mRgn.mpImage;
    img->FillFull(0xFF112233u);
    DIBINCLRECT a{0, 0, 9, 9};
    mRgn.AddRect(&a);
    // Puts the two rectangles into different frames, so the presentation below has to join the
    // previous frame with the current one.
    mRgn.Flip();
    DIBINCLRECT b{100, 100, 109, 104};
    mRgn.AddRect(&b);
    platform::RecordingPresenter screen;
    mRgn.BltDC(&screen, false);
    ASSERT_EQ(screen.Calls().size(), 1u);
    const auto& rects = screen.Calls()[0].rects;
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].left, 0);
    EXPECT_EQ(rects[0].right, 10);
    EXPECT_EQ(rects[1].top, 100);
    EXPECT_EQ(rects[1].bottom, 105);
    EXPECT_EQ(screen.Screen()[0], 0xFF112233u);
    EXPECT_EQ(screen.Screen()[10], 0u);  // outside the union: not presented
    EXPECT_EQ(img->GetBits()[0], 0xFF112233u);

    mRgn.BltDC(&screen, true);
    // The alpha is cleared in the whole image, not just in the dirty rectangles. The step 997
    // shares no factor with the width 800, so the samples move through different columns; it
    // misses the last pixel, which is checked separately.
    for (int i = 0; i < 800 * 600; i += 997) ASSERT_EQ(img->GetBits()[i], 0x00112233u) << i;
    EXPECT_EQ(img->GetBits()[800 * 600 - 1], 0x00112233u);
    // The presented pixel already has alpha 0, so clearing comes before presenting. No Flip came
    // in between, so the first rectangle is still part of the union.
    EXPECT_EQ(screen.Screen()[0], 0x00112233u);
}

TEST(DirtyRgnLifetime, ReleaseTwiceAndUseAfterRelease)
{
    CDIBDirtyRgn d;
    EXPECT_TRUE(d.Initialize());
    d.Release();
    d.Release();
    DIBINCLRECT r{0, 0, 1, 1};
    d.AddRect(&r);  // no regions: nothing happens
    d.AddAll();
    d.Flip();
    // Without an image there is nothing to present, so even a null presenter must not be touched.
    d.BltDC(nullptr, true);
    EXPECT_EQ(d.mpImage, nullptr);
}

}  // namespace
