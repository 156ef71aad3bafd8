// Water transition: FROM rippling under raindrops while TO fades in, on both
// pixel paths against expected pictures and against the water image driven
// by hand with the generator's rule (one draw a Move, three when a drop falls,
// y before x); the flat start, the stale pixels no quad covers, the end and
// bad input.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBWater.h"
#include "graphics/OVPARAM.h"
#include "core/Random.h"
#include "tests/graphics/OverlapEffectRig.h"
#include "tests/support/ImageDiff.h"

using namespace overlap_test;
using keva_test::ImagesEqual;

namespace {

class OverlapWater : public OverlapRig {};

// The water image as the transition drives it, its drops taken from the
// generator's rule written out here.
class HandWater {
public:
    bool Start(CDIBImage& from)
    {
        w = from.GetWidth();
        h = from.GetHeight();
        if (!water.Initialize(w, h)) return false;
        water.SetMove(true, true);
        from.Copy(&water, 0, 0, 0, 0, w, h);
        return true;
    }
    // The state the generator must hold after the transition's Move from
    // `state`; the drop it makes is made here too.
    uint32_t Move(uint32_t state, int32_t ms)
    {
        state = NextState(state);
        if (ValueOf(state) % 100 < 50) {
            state = NextState(state);
            const int y = ValueOf(state) % h;
            state = NextState(state);
            const int x = ValueOf(state) % w;
            water.Drop(x, y, 1, 1, 500);
            ++drops;
        }
        water.SetDrawParam(0, 0, w, h, 0xFFFFFFFFu);
        water.Move(ms);
        return state;
    }

    CDIBWater water;
    int w = 0, h = 0;
    int drops = 0;
};

// Runs both to t in frames of 30 ms, checking the generator after every Move.
void RunBoth(CDIBOverlap& ov, HandWater& hand, int32_t t)
{
    while (ov.mnTime < t) {
        const int32_t ms = std::min(30, t - ov.mnTime);
        const uint32_t want = hand.Move(keva::RandomState(), ms);
        ov.Move(ms);
        ASSERT_EQ(keva::RandomState(), want) << "after the Move to " << ov.mnTime;
    }
}

TEST_P(OverlapWater, RipplesFromAndFadesToInFromFortyPercent)
{
    MakePictures(200, 150);
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, TimeRecord(OV_WATER, 1000)));
    // Before the first Move the mesh has no place yet: the target keeps FROM.
    ExpectFrames(ov, {0, 300, 700, 1000}, "overlap_water");
}

// At 800 x 600: every Move draws one number, and two more (y, then x) when
// a drop falls; before 40 % only the rippling water is drawn, at t = 0.7 TO
// lies over it at alpha 127. The target is not cleared: pixels that no quad
// covers keep what it held.
TEST_P(OverlapWater, DropsWhereTheGeneratorSaysAndBlendsToFromFortyPercent)
{
    MakePictures(800, 600);
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, TimeRecord(OV_WATER, 1000)));
    EXPECT_EQ(keva::RandomState(), 1u);  // the start draws nothing
    HandWater hand;
    ASSERT_TRUE(hand.Start(from));
    CDIBImage want;
    ASSERT_TRUE(want.Create(800, 600));

    RunBoth(ov, hand, 390);
    EXPECT_GT(hand.drops, 3);
    want.FillFull(kMarker);
    DrawOverMarker(ov);
    hand.water.Draw(&want);
    EXPECT_TRUE(ImagesEqual(want, target));
    int stale = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) stale += target.GetRow(y)[x] == kMarker;
    EXPECT_GT(stale, 0);  // kept as they were: the mesh leaves gaps where it is pushed

    RunBoth(ov, hand, 700);
    want.FillFull(kMarker);
    DrawOverMarker(ov);
    hand.water.Draw(&want);
    to.BltBlend(&want, 0, 0, 0, 0, 800, 600, 0x7FFFFFFFu);
    EXPECT_TRUE(ImagesEqual(want, target));
    EXPECT_EQ(keva::RandomState(), 0x92387AFFu);
}

// Flat water draws FROM through 49 x 36 unscaled rectangles: on the exact
// path the picture is FROM itself, on the packed one FROM blended at full
// alpha (each channel a little below its value).
TEST_P(OverlapWater, FlatWaterShowsFromThroughWholeRectangles)
{
    MakePictures(800, 600);
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, TimeRecord(OV_WATER, 1000), 4));
    ASSERT_EQ(ValueOf(NextState(4)), 51);  // the first draw lets no drop fall
    ov.Move(30);
    DrawOverMarker(ov);
    CDIBImage want;
    ASSERT_TRUE(want.Create(800, 600));
    want.FillFull(kMarker);
    from.BltBlend(&want, 0, 0, 0, 0, 800, 600, 0xFFFFFFFFu);
    EXPECT_TRUE(ImagesEqual(want, target));
    if (!Packed()) {
        EXPECT_TRUE(ImagesEqual(from, target));
    }
}

TEST_P(OverlapWater, EndsOnToAfterASkipOrWithoutADuration)
{
    MakePictures(200, 150);
    ExpectSkipAndNoDurationEndOnTo(OV_WATER);
}

// Without FROM there is no water and no drop (nothing to size them by); a
// target larger than FROM gets the mask it needs.
TEST_P(OverlapWater, MissingPicturesAndALargerTargetDrawDefinedPictures)
{
    MakePictures(200, 150);
    keva::SeedRandom(1);
    CDIBOverlap ov;
    OVPARAM p = TimeRecord(OV_WATER, 300);
    ASSERT_TRUE(ov.InitEffect(nullptr, &to, &p));
    target.FillFull(kMarker);
    AdvanceTo(ov, 270);
    ov.Draw(&target);
    EXPECT_TRUE(keva_test::RectIs(target, 0, 0, 200, 150, kMarker));
    EXPECT_EQ(keva::RandomState(), 1u);
    AdvanceTo(ov, 300);
    ov.Draw(&target);  // the end: TO whole
    EXPECT_TRUE(ImagesEqual(to, target));

    ASSERT_TRUE(ov.InitEffect(&from, nullptr, &p));
    AdvanceTo(ov, 300);
    ov.Draw(&target);  // no TO to blend or end on: the water as it left the target

    CDIBImage big;
    ASSERT_TRUE(big.Create(1024, 768));
    big.FillFull(kMarker);
    ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
    AdvanceTo(ov, 150);
    ov.Draw(&big);
    EXPECT_EQ(big.GetRow(700)[1000], kMarker);  // outside FROM's size nothing is drawn
}

INSTANTIATE_TEST_SUITE_P(Paths, OverlapWater, EFFECT_PATHS);

}  // namespace
