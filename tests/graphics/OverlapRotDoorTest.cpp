// RotDoor transition: the door quad each Move builds (side, corners, shades),
// the owner's pictures made opaque, nothing drawn before the first
// millisecond, and expected pictures on both pixel paths.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "graphics/OVPARAM.h"
#include "core/Random.h"
#include "tests/graphics/EffectImageRef.h"
#include "tests/graphics/OverlapModeRig.h"
#include "tests/support/ImageDiff.h"

using namespace effect_test;

namespace {

using namespace overlap_test;

struct Corner {
    int x, y, shade;
};

template <class Rig>
class DoorRig : public Rig {
protected:
    void Start(CDIBOverlap& ov, int32_t mode, int32_t time = 1000) { Rig::Start(ov, OV_ROTDOOR, mode, time); }
};
using DoorTest = DoorRig<OnProcessorPath>;
using DoorPath = DoorRig<OnEachPath>;

// Corners and shades of the door as the turn goes on: the half that turns
// away darkens; halfway the door is edge-on and TO takes over.
TEST_F(DoorTest, QuadFollowsTheTurn)
{
    const struct {
        int32_t mode, t, side;
        Corner c[4];
    } cases[] = {
        // About the vertical axis: FROM's right half swings away.
        {0, 250, 0, {{81, -38, 0}, {653, 30, 143}, {653, 568, 143}, {81, 637, 0}}},
        {0, 499, 0, {{398, -57, 0}, {401, 41, 203}, {401, 557, 203}, {398, 655, 0}}},
        // Just past halfway TO, unmirrored, its left half still far.
        {0, 520, 1, {{378, 41, 203}, {429, -56, 0}, {429, 655, 0}, {378, 557, 203}}},
        {0, 750, 1, {{145, 30, 143}, {718, -38, 0}, {718, 637, 0}, {145, 568, 143}}},
        {0, 1000, 1, {{0, 0, 0}, {799, 0, 0}, {799, 599, 0}, {0, 599, 0}}},
        // About the horizontal axis: the top swings away.
        {1, 250, 0, {{31, 104, 108}, {767, 104, 108}, {835, 530, 0}, {-36, 530, 0}}},
        {1, 750, 1, {{-37, 68, 0}, {835, 68, 0}, {767, 494, 107}, {31, 494, 107}}},
        // About the view axis: a flat turn, no shade.
        {2, 250, 0, {{-94, 370, 0}, {470, -194, 0}, {893, 229, 0}, {328, 794, 0}}},
        {2, 750, 1, {{329, -194, 0}, {894, 370, 0}, {470, 793, 0}, {-94, 228, 0}}},
        // Any other mode turns about the vertical axis.
        {7, 250, 0, {{81, -38, 0}, {653, 30, 143}, {653, 568, 143}, {81, 637, 0}}},
        {INT32_MIN, 750, 1, {{145, 30, 143}, {718, -38, 0}, {718, 637, 0}, {145, 568, 143}}},
    };
    for (const auto& c : cases) {
        CDIBOverlap ov;
        Start(ov, c.mode);
        AdvanceTo(ov, c.t);
        int32_t side = -1;
        const DIBVERTEX* q = overlap::RotDoorQuad(ov, &side);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(side, c.side) << c.mode << " " << c.t;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(q->pos[k].x, c.c[k].x) << c.mode << " " << c.t << " corner " << k;
            EXPECT_EQ(q->pos[k].y, c.c[k].y) << c.mode << " " << c.t << " corner " << k;
            EXPECT_EQ(q->pos[k].z, c.c[k].shade) << c.mode << " " << c.t << " corner " << k;
        }
        const int16_t src[4][2] = {{0, 0}, {799, 0}, {799, 599}, {0, 599}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(q->src[k].u, src[k][0]);
            EXPECT_EQ(q->src[k].v, src[k][1]);
        }
        EXPECT_EQ(q->color, 0xFFFFFFFFu);
    }
}

// At exactly half the turn TO is shown, and turned on by the half-turn like
// every later frame: about the view axis it stands at three quarters of a
// turn (as the frame after it), not at a quarter (upside down against it).
TEST_F(DoorTest, HalfwayShowsToTurnedLikeTheFramesAfterIt)
{
    CDIBOverlap ov;
    Start(ov, 2);
    AdvanceTo(ov, 500);
    int32_t side = -1;
    const DIBVERTEX* q = overlap::RotDoorQuad(ov, &side);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(side, 1);
    // TO's top-left corner at the top right, its top-right at the bottom right.
    EXPECT_GT(q->pos[DIBVERTEX::TL].x, 650);
    EXPECT_LT(q->pos[DIBVERTEX::TL].y, 0);
    EXPECT_GT(q->pos[DIBVERTEX::TR].x, 650);
    EXPECT_GT(q->pos[DIBVERTEX::TR].y, 600);
    AdvanceTo(ov, 501);
    const DIBVERTEX* next = overlap::RotDoorQuad(ov, &side);
    EXPECT_NEAR(next->pos[DIBVERTEX::TL].x, q->pos[DIBVERTEX::TL].x, 4);
    EXPECT_NEAR(next->pos[DIBVERTEX::TR].y, q->pos[DIBVERTEX::TR].y, 4);
}

// The start makes both of the owner's pictures opaque; nothing is drawn
// until the clock has passed 0. The door draws no random numbers.
TEST_F(DoorTest, StartMakesBothSidesOpaqueAndDrawsNothingAtZero)
{
    keva::SeedRandom(31);
    for (CDIBImage* img : {&from, &to})
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) img->GetRow(y)[x] &= 0x80FFFFFFu;
    const std::vector<uint32_t> fromRgb = keva_test::Pixels(from);
    CDIBOverlap ov;
    Start(ov, 0);
    std::vector<uint32_t> want = fromRgb;
    for (uint32_t& px : want) px |= 0xFF000000u;
    EXPECT_TRUE(keva_test::ImageEquals(from, want));
    for (int y = 0; y < H; ++y) ASSERT_EQ(to.GetRow(y)[0] >> 24, 255u) << y;
    ov.Draw(&target);
    EXPECT_TRUE(keva_test::RectIs(target, 0, 0, W, H, kMarker));
    ov.Move(30);
    EXPECT_EQ(keva::RandomState(), 31u);
}

// A zero or negative duration draws nothing and ends on the first Move; a
// skip shows the end of the turn at once.
TEST_F(DoorTest, ShortDurationsAndSkipEndAsThePlayerSays)
{
    for (int32_t time : {0, -5}) {
        CDIBOverlap ov;
        Start(ov, 0, time);
        ov.Draw(&target);
        EXPECT_TRUE(keva_test::RectIs(target, 0, 0, W, H, kMarker)) << time;
        ov.Move(30);
        EXPECT_EQ(ov.mbActive, 0) << time;
    }
    CDIBOverlap ov;
    Start(ov, 0);
    ov.Move(30);
    ov.mbSkip = 1;
    ov.Move(30);
    EXPECT_EQ(ov.mnTime, 1000);
    int32_t side = -1;
    const DIBVERTEX* q = overlap::RotDoorQuad(ov, &side);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(q->pos[DIBVERTEX::BR].x, 799);
    EXPECT_EQ(q->pos[DIBVERTEX::BR].y, 599);
    ov.Move(30);
    EXPECT_EQ(ov.mbActive, 0);
}

// Missing pictures leave the black fill alone; a smaller side is stretched
// over the door (its own corners as the source), a smaller target clipped.
TEST_F(DoorTest, MissingAndSmallPicturesAreSafe)
{
    {
        CDIBOverlap ov;
        OVPARAM p = ModeRecord(OV_ROTDOOR, 1000, 0);
        ASSERT_TRUE(ov.InitEffect(nullptr, nullptr, &p));
        AdvanceTo(ov, 250);
        ov.Draw(&target);
        EXPECT_TRUE(keva_test::RectIs(target, 0, 0, W, H, 0u));
    }
    CDIBImage small, screen;
    ASSERT_TRUE(small.Create(100, 80));
    ASSERT_TRUE(screen.Create(320, 240));
    Checkerboard(small, 8);
    for (int32_t mode : {0, 1, 2}) {
        CDIBOverlap ov;
        OVPARAM p = ModeRecord(OV_ROTDOOR, 1000, mode);
        ASSERT_TRUE(ov.InitEffect(&small, &to, &p));
        AdvanceTo(ov, 250);
        const DIBVERTEX* q = overlap::RotDoorQuad(ov, nullptr);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->src[DIBVERTEX::BR].u, 99);
        EXPECT_EQ(q->src[DIBVERTEX::BR].v, 79);
        for (int32_t t = 250; t <= 1000; t += 250) {
            AdvanceTo(ov, t);
            ov.Draw(&target);
            ov.Draw(&screen);
        }
    }
    // The turn's end in the small target: TO's top-left, over black.
    CDIBOverlap ov;
    Start(ov, 0);
    AdvanceTo(ov, 1000);
    ov.Draw(&screen);
    std::vector<uint32_t> want(size_t(320) * 240, 0u);
    RefBltBlend(want, 320, 240, to, 0, 0, 0, 0, W, H, 0xFFFEFEFEu, IsMMXSupported());
    EXPECT_TRUE(keva_test::ImageEquals(screen, want));
}

// The turn at a quarter, halfway (edge-on: a line), just past it (TO
// unmirrored, its far half dark) and at the end.
TEST_P(DoorPath, TurnAtQuarterHalfAndEnd)
{
    FrameRow row(W, H, 4);
    CDIBOverlap ov;
    Start(ov, 0);
    Shoot(ov, row, {250, 500, 520, 1000});
    ExpectPicture(row.sheet, Packed() ? "overlap_rotdoor_packed" : "overlap_rotdoor_exact");

    // The last frame is TO one to one, blended over black with the colour
    // darkened by the full brightness (255 * 255 >> 8 = 254 a channel).
    std::vector<uint32_t> want(size_t(W) * H, 0u);
    RefBltBlend(want, W, H, to, 0, 0, 0, 0, W, H, 0xFFFEFEFEu, Packed());
    EXPECT_TRUE(keva_test::ImageEquals(target, want));
    ov.Move(30);
    EXPECT_EQ(ov.mbActive, 0);
    EXPECT_EQ(overlap::RotDoorQuad(ov, nullptr), nullptr);
}

// The other two axes at a quarter and three quarters of the turn.
TEST_P(DoorPath, HorizontalAndViewAxes)
{
    FrameRow row(W, H, 4);
    for (int32_t mode : {1, 2}) {
        CDIBOverlap ov;
        Start(ov, mode);
        Shoot(ov, row, {250, 750});
    }
    ExpectPicture(row.sheet, Packed() ? "overlap_rotdoor_axes_packed" : "overlap_rotdoor_axes_exact");
}

INSTANTIATE_TEST_SUITE_P(Paths, DoorPath, EFFECT_PATHS);

}  // namespace
