// The dirty-region manager: rectangle conventions, the two-frame rule, presentation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "platform/Presenter.h"

namespace {

// Missing region data and an empty region both come back as an empty list, so a test that must
// tell them apart checks mpRgnData itself.
std::vector<DIBRECT> Rects(const CDIBDirtyRgn& d)
{
    return d.mpRgnData ? d.mpRgnData->rects : std::vector<DIBRECT>{};
}

class DirtyRgnTest : public ::testing::Test {
protected:
    // Each test gets its own manager, and a failed Initialize stops the test before its body runs.
    void SetUp() override { ASSERT_TRUE(mRgn.Initialize()); }
    CDIBDirtyRgn mRgn;
};

// AddRect takes inclusive edges, clamps them to 0..799 and 0..599 in the caller's rectangle, and
// records exclusive ones. For example, right 900 is written back as 799 and recorded as 800.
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
        // Two flips push the previous row's rectangle out of both frames; otherwise it would
        // appear in this row's union.
        mRgn.Flip();
        mRgn.Flip();
        // A copy, because AddRect writes the clamped edges back through the pointer.
        DIBINCLRECT rect = r.in;
        mRgn.AddRect(&rect);
        EXPECT_EQ(rect, r.clamped);
        mRgn.MakeRgnData();
        EXPECT_EQ(Rects(mRgn), std::vector<DIBRECT>{r.added});
    }
}

// The extremes come from different corners: x spans -5 to 900 and y spans 2 to 700. After clamping
// and the step to exclusive edges that gives {0, 2, 800, 600}. Unlike AddRect, the call leaves its
// input unchanged.
TEST_F(DirtyRgnTest, AddVertexTakesTheCornersBoundingBox)
{
    DIBVERTEX q{};
    q.pos[0] = {-5, 10, 0};
    q.pos[1] = {30, 2, 0};
    q.pos[2] = {900, 40, 0};
    q.pos[3] = {12, 700, 0};
    const DIBVERTEX copy = q;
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
    // MakeRgnData joins the current frame's region with the previous one, so after one flip the
    // rectangle still counts although nothing new was added.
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
    // Rects would also be empty for a null pointer, so this makes sure the data was built and is
    // truly empty.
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

// The two rectangles belong to consecutive frames, yet one present call carries both. BltDC builds
// the region data itself, so no MakeRgnData call comes first.
TEST_F(DirtyRgnTest, BltDCPresentsOnlyTheUnion)
{
    CDIBImage* img = mRgn.mpImage;
    img->FillFull(0xFF112233u);
    DIBINCLRECT a{0, 0, 9, 9};
    mRgn.AddRect(&a);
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
    // Pixel 10 of the top row is the first one past the exclusive right edge of the first
    // rectangle.
    EXPECT_EQ(screen.Screen()[10], 0u);  // outside the union: not presented
    // With the alpha flip off, presenting leaves the image's alpha at 0xFF.
    EXPECT_EQ(img->GetBits()[0], 0xFF112233u);
}

// Every pixel of the image after one present: alpha 0 exactly where it was
// presented, every other byte as it was. Widths that are not a multiple of
// four and rectangles at the image's edges reach the row ends.
TEST_F(DirtyRgnTest, AlphaFlipClearsExactlyWhatIsPresented)
{
    // The cleared area follows what the presenter shows, not just what was added: a kRects target
    // clears the listed rectangles, a kRenderer target the whole image. With nothing added there
    // is no present at all, so even the renderer case clears nothing.
    struct Row {
        const char* name;
        platform::Presenter::Kind kind;
        bool alphaFlip;
        std::vector<DIBINCLRECT> added;  // in the current frame
        std::vector<DIBRECT> cleared;    // right and bottom exclusive
    };
    const DIBRECT kAll{0, 0, 800, 600};
    const Row rows[] = {
        {"flag off", platform::Presenter::Kind::kRects, false, {{3, 5, 13, 7}}, {}},
        {"two rectangles", platform::Presenter::Kind::kRects, true, {{3, 5, 13, 7}, {797, 598, 799, 599}},
         {{3, 5, 14, 8}, {797, 598, 800, 600}}},
        {"one pixel", platform::Presenter::Kind::kRects, true, {{0, 0, 0, 0}}, {{0, 0, 1, 1}}},
        {"whole screen", platform::Presenter::Kind::kRects, true, {{0, 0, 799, 599}}, {kAll}},
        {"renderer shows it all", platform::Presenter::Kind::kRenderer, true, {{3, 5, 13, 7}}, {kAll}},
        {"nothing changed", platform::Presenter::Kind::kRects, true, {}, {}},
        {"nothing changed, renderer", platform::Presenter::Kind::kRenderer, true, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Without both flips the rectangles of the row before, such as the whole screen, would
        // still be in the union.
        mRgn.Flip();
        mRgn.Flip();
        CDIBImage* img = mRgn.mpImage;
        uint32_t* bits = img->GetBits();
        // The product wraps at 32 bits and the shift empties its top byte, so alpha is 0xFF
        // everywhere while the colour varies from pixel to pixel. A write to the wrong byte or
        // place then shows up.
        for (int i = 0; i < 800 * 600; ++i) bits[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        // Has to be taken before BltDC, which changes the image in place.
        const std::vector<uint32_t> before(bits, bits + 800 * 600);
        for (DIBINCLRECT in : r.added) mRgn.AddRect(&in);
        platform::RecordingPresenter screen(r.kind);
        mRgn.BltDC(&screen, r.alphaFlip);
        EXPECT_EQ(screen.Calls().size(), r.added.empty() ? 0u : 1u);
        int wrong = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                bool inside = false;
                for (const DIBRECT& c : r.cleared)
                    inside = inside || (x >= c.left && x < c.right && y >= c.top && y < c.bottom);
                // Inside a cleared rectangle only the top byte is masked off; the colour bytes
                // must survive.
                const uint32_t want = before[size_t(y) * 800 + size_t(x)] & (inside ? 0x00FFFFFFu : 0xFFFFFFFFu);
                // Every mismatch is counted, but only the first three are printed, since a wrong
                // clear could touch up to 480000 pixels.
                if (bits[size_t(y) * 800 + size_t(x)] != want && ++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The flip is requested and the whole screen is dirty, so only the null target keeps the alpha
// from being cleared.
TEST_F(DirtyRgnTest, BltDCWithoutATargetClearsNothing)
{
    mRgn.mpImage->FillFull(0xFF112233u);
    mRgn.AddAll();
    mRgn.BltDC(nullptr, true);
    EXPECT_EQ(mRgn.mpImage->GetBits()[0], 0xFF112233u);
}

// Release can be repeated and leaves mpImage null. After it the adding, flipping and presenting
// calls return without doing anything, so callers need not check the state first.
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
    d.BltDC(nullptr, true);
    EXPECT_EQ(d.mpImage, nullptr);
}

}  // namespace
