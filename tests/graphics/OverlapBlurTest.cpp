// Blur transition: FROM's fading motion trail, moved or scaled by the mode,
// with TO fading in over it; the trail pictures taking turns, one step per
// Move; expected pictures on both pixel paths.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/OVPARAM.h"
#include "core/Random.h"
#include "tests/graphics/EffectImageRef.h"
#include "tests/graphics/OverlapModeRig.h"
#include "tests/support/ImageDiff.h"

using namespace effect_test;

namespace {

using namespace overlap_test;

class BlurTest : public OnProcessorPath {};
class BlurPath : public OnEachPath {};

// Growing, shrinking and sliding right over 1000 ms in 30 ms Moves: before
// the first Move FROM alone, at 510 ms the trail under TO at alpha 130, at the
// end TO. On the exact path the last frame is TO itself; on the packed path
// the opaque blend's shift leaves each channel of it up to three levels low
// (a trace of the trail under it). The sheet: growing at its start, middle
// and end; shrinking and sliding at the middle, and sliding at the end.
TEST_P(BlurPath, StartMiddleAndEndOfThreeModes)
{
    CDIBImage sheet;
    ASSERT_TRUE(sheet.Create(W * 3, H * 2));
    const struct {
        int32_t mode;
        bool start, end;
        int middleX, middleY, endX, endY;
    } runs[] = {{1, true, true, W, 0, 2 * W, 0}, {0, false, false, 0, H, 0, 0}, {3, false, true, W, H, 2 * W, H}};
    for (const auto& r : runs) {
        CDIBOverlap ov;
        Start(ov, OV_BLUR, r.mode);
        ov.Draw(&target);
        EXPECT_TRUE(keva_test::ImagesEqual(from, target)) << r.mode;
        if (r.start) Paste(sheet, target, 0, 0);
        AdvanceTo(ov, 510);
        ov.Draw(&target);
        Paste(sheet, target, r.middleX, r.middleY);
        AdvanceTo(ov, 1000);
        ov.Draw(&target);
        if (r.end) Paste(sheet, target, r.endX, r.endY);
        if (!Packed()) {
            EXPECT_TRUE(keva_test::ImagesEqual(to, target)) << r.mode;
        } else {
            int off = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    for (int s = 0; s < 24; s += 8) {
                        const int t = int(Ch(to.GetRow(y)[x], s)), d = int(Ch(target.GetRow(y)[x], s));
                        if (d > t || d < t - 3) ++off;
                    }
            EXPECT_EQ(off, 0) << r.mode;
        }
        ov.Move(30);
        EXPECT_EQ(ov.mbActive, 0);
    }
    ExpectPicture(sheet, Packed() ? "overlap_blur_packed" : "overlap_blur_exact");
}

// Where each mode puts FROM after one Move, as (x, y, w, h): 250 ms of 1000
// (zoom factor 1: grow and shrink by 200 x 150, slide by 200 or 150) and 200
// ms of 400 (zoom factor 0.4: 160 x 120, the slides 400 or 300). Every mode
// outside the table grows while moving down. On the exact path half the
// newer trail over the older (both FROM) gives FROM back, so the picture is
// FROM, then FROM at that place with alpha 128 - t * 128 / d (bilinear), then
// TO with alpha t * 255 / d.
TEST_F(BlurTest, EachModePlacesFromAsItsRowSays)
{
    SetPixelPath(PixelPath::Exact);
    struct Case {
        int32_t time, t, mode;
        int x, y, w, h;
    };
    const Case cases[] = {
        {1000, 250, 0, 100, 75, 600, 450},     {1000, 250, 1, -100, -75, 1000, 750},
        {1000, 250, 2, -200, 0, 800, 600},     {1000, 250, 3, 200, 0, 800, 600},
        {1000, 250, 4, 0, -150, 800, 600},     {1000, 250, 5, 0, 150, 800, 600},
        {1000, 250, 10, -300, -75, 1000, 750}, {1000, 250, 11, 100, -75, 1000, 750},
        {1000, 250, 12, -100, -225, 1000, 750}, {1000, 250, 13, -100, 75, 1000, 750},
        {1000, 250, 6, -100, 75, 1000, 750},   {1000, 250, -1, -100, 75, 1000, 750},
        {1000, 250, INT32_MIN, -100, 75, 1000, 750}, {1000, 250, INT32_MAX, -100, 75, 1000, 750},
        {400, 200, 0, 80, 60, 640, 480},       {400, 200, 1, -80, -60, 960, 720},
        {400, 200, 2, -400, 0, 800, 600},      {400, 200, 5, 0, 300, 800, 600},
    };
    for (const Case& c : cases) {
        CDIBOverlap ov;
        Start(ov, OV_BLUR, c.mode, c.time);
        ov.Move(c.t);
        ov.Draw(&target);
        CDIBImage expected;
        ASSERT_TRUE(expected.Create(W, H));
        from.Copy(&expected, 0, 0, 0, 0, W, H);
        DIBVERTEX quad;
        from.SetStretchVertex(&quad, c.x, c.y, c.w, c.h, uint32_t(128 - c.t * 128 / c.time) << 24 | 0xFFFFFFu);
        from.StretchBltBlend(&expected, &quad, true);
        expected.FillAlpha(255);
        to.SetStretchVertex(&quad, 0, 0, W, H, uint32_t(c.t * 255 / c.time) << 24 | 0xFFFFFFu);
        to.StretchBltBlend(&expected, &quad, true);
        EXPECT_TRUE(keva_test::ImagesEqual(expected, target)) << c.mode << " at " << c.t << " of " << c.time;
    }
}

// The start sets FROM's and TO's alpha bytes to 255 (the owner's pictures);
// before the first Move TO is not drawn, and any number of Draws between two
// Moves show the same picture. No random numbers are drawn.
TEST_F(BlurTest, StartMakesTheOwnersPicturesOpaqueAndDrawsNoRandomNumbers)
{
    for (CDIBImage* img : {&from, &to})
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) img->GetRow(y)[x] &= 0x7FFFFFFFu;
    keva::SeedRandom(77);
    const uint32_t state = keva::RandomState();
    CDIBOverlap ov;
    Start(ov, OV_BLUR, 11);
    EXPECT_EQ(keva::RandomState(), state);
    for (CDIBImage* img : {&from, &to})
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) ASSERT_EQ(img->GetRow(y)[x] >> 24, 0xFFu);
    ov.Draw(&target);
    EXPECT_TRUE(keva_test::ImagesEqual(from, target));
    ov.Move(30);
    ov.Move(30);
    EXPECT_EQ(keva::RandomState(), state);
    ov.Draw(&target);
    const std::vector<uint32_t> first = keva_test::Pixels(target);
    target.FillFull(0);
    ov.Draw(&target);
    EXPECT_TRUE(keva_test::ImageEquals(target, first));
}

// A skip: the one Move at the end places FROM with alpha 0 and TO with alpha
// 255, so the next Draw shows TO (exactly, on the exact path); the Move after
// it ends the transition.
TEST_F(BlurTest, SkipShowsToOnTheNextDraw)
{
    SetPixelPath(PixelPath::Exact);
    CDIBOverlap ov;
    Start(ov, OV_BLUR, 2, 5000);
    ov.Move(30);
    ov.mbSkip = 1;
    ov.Move(30);
    EXPECT_EQ(ov.mnTime, 5000);
    ov.Draw(&target);
    EXPECT_TRUE(keva_test::ImagesEqual(to, target));
    ov.Move(30);
    EXPECT_EQ(ov.mbActive, 0);
}

// Durations of 0 or less end on the first Move without a step: the one Draw
// before it shows FROM. FROM shrunk to nothing (the last Move of 1000 ms) is
// not placed. Missing and smaller pictures, huge durations and every mode
// draw defined pictures inside the target.
TEST_F(BlurTest, BadInputDrawsDefinedPictures)
{
    for (int32_t d : {0, -5}) {
        CDIBOverlap ov;
        Start(ov, OV_BLUR, 1, d);
        ov.Draw(&target);
        EXPECT_TRUE(keva_test::ImagesEqual(from, target)) << d;
        ov.Move(30);
        EXPECT_EQ(ov.mbActive, 0) << d;
    }
    {
        SetPixelPath(PixelPath::Exact);
        CDIBOverlap ov;
        Start(ov, OV_BLUR, 0);
        ov.Move(1000);  // w = h = 0
        ov.Draw(&target);
        EXPECT_TRUE(keva_test::ImagesEqual(to, target));
        SetPixelPath(PixelPath::Auto);
    }
    {
        CDIBOverlap ov;  // no pictures: the trail stays black, nothing is placed
        OVPARAM p = ModeRecord(OV_BLUR, 100, 3);
        ASSERT_TRUE(ov.InitEffect(nullptr, nullptr, &p));
        for (int i = 0; i < 5 && ov.mbActive; ++i) {
            ov.Move(30);
            ov.Draw(&target);
        }
        EXPECT_EQ(ov.mbActive, 0);
        EXPECT_TRUE(keva_test::RectIs(target, 0, 0, W, H, 0xFF000000u));
    }
    CDIBImage small, empty;
    ASSERT_TRUE(small.Create(100, 80));
    small.FillFull(0xFF808080u);
    for (int32_t mode : {0, 1, 2, 3, 4, 5, 10, 11, 12, 99}) {
        for (int32_t d : {1000, INT32_MAX}) {
            CDIBOverlap ov;
            OVPARAM p = ModeRecord(OV_BLUR, d, mode);
            ASSERT_TRUE(ov.InitEffect(&small, &empty, &p));
            for (int i = 0; i < 3; ++i) {
                ov.Move(d == INT32_MAX ? INT32_MAX / 2 : 400);
                ov.Draw(&target);
            }
            // Outside the small FROM's reach the trail is still black.
            EXPECT_EQ(target.GetRow(599)[799], 0xFF000000u) << mode;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, BlurPath, EFFECT_PATHS);

}  // namespace
