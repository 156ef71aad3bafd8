// Fire transition: FROM burning away to white and TO fading in, on both pixel
// paths against expected pictures; the layer's tint along the palette (its
// blue taken from the palette's green); the random draws left to the fire
// image; the end, the skip and bad clocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/CDIBFire.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/OVPARAM.h"
#include "core/Random.h"
#include "tests/graphics/OverlapEffectRig.h"
#include "tests/support/ImageDiff.h"

using namespace overlap_test;
using effect_test::RefBlend;
using effect_test::RefBltBlendRow;
using keva_test::ImagesEqual;

namespace {

class OverlapFire : public OverlapRig {};

// Start, middle, the white layer with TO at alpha 127 (t = 0.95) and the end,
// from a small FROM and TO (the effect takes its geometry from FROM).
TEST_P(OverlapFire, BurnsFromAwayToWhiteAndFadesToIn)
{
    MakePictures(200, 150);
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, TimeRecord(OV_FIRE, 1000)));
    ov.Draw(&target);  // nothing has burnt yet: the cleared layer draws nothing
    EXPECT_TRUE(ImagesEqual(from, target));
    ExpectFrames(ov, {0, 510, 950, 1000}, "overlap_fire");
}

// The layer is tinted by palette entry trunc(e * 767), e = min(t / 0.9, 1),
// with red and green from the entry and blue from its green too, at alpha
// trunc(e * 127 + 128); an empty cell of the field shows the tint opaque.
// The top rows of the screen show field rows that no flame has reached yet.
TEST_P(OverlapFire, TintsTheLayerAlongThePaletteWithBlueFromGreen)
{
    MakePictures(800, 600);
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, TimeRecord(OV_FIRE, 1000), 3));
    struct Case {
        int32_t t;
        uint32_t tint;    // the opaque colour of an empty cell
        uint32_t colour;  // the layer's modulation
    } cases[] = {
        // e = 0.0333: entry 25, dark red; FROM shows through by alpha 132.
        {30, 0xFF190000u, 0x84FFFFFFu},
        // e = 0.5556: entry 426 = (255, 170, 0), tinted (255, 170, 170), alpha 198.
        {500, 0xFFFFAAAAu, 0xC6FFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        AdvanceTo(ov, c.t);
        ov.Draw(&target);
        for (int x : {0, 123, 400, 799}) {
            const uint32_t want = RefBlend(from.GetRow(0)[x], c.tint, c.colour, Packed());
            EXPECT_EQ(keva_test::Hex(target.GetRow(0)[x]), keva_test::Hex(want)) << x;
        }
    }
}

// From t = 0.9 on FROM is not drawn: the layer, opaque white at full alpha,
// covers what the target held (the packed blend leaves it a little below
// white), and TO is blended over it at trunc((t - 0.9) / 0.1 * 255), 127 at
// t = 0.95.
TEST_P(OverlapFire, FadesToInOverTheWhiteLayerInTheLastTenth)
{
    MakePictures(800, 600);
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, TimeRecord(OV_FIRE, 1000), 5));
    AdvanceTo(ov, 950);
    target.FillFull(0xFFFFFFFFu);
    ov.Draw(&target);
    const uint32_t layer = RefBlend(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, Packed());
    std::vector<uint32_t> want(800);
    for (int y = 0; y < 600; ++y) {
        std::fill(want.begin(), want.end(), layer);
        RefBltBlendRow(want.data(), to.GetRow(y), 800, 0x7FFFFFFFu, Packed());
        ASSERT_TRUE(keva_test::PixelsEqual(want.data(), target.GetRow(y), 800, 1)) << "row " << y;
    }
}

// The transition draws no random number of its own: the fire image's flames
// are all it takes from the generator.
TEST_P(OverlapFire, LeavesTheRandomDrawsToTheFireImage)
{
    MakePictures(200, 150);
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, TimeRecord(OV_FIRE, 1000), 11));
    EXPECT_EQ(keva::RandomState(), 11u);  // the start draws nothing

    CDIBFire fire;
    ASSERT_TRUE(fire.Initialize());
    fire.SetMove(true, true);
    keva::SeedRandom(11);
    fire.Move(30);  // three steps of 800 columns
    const uint32_t afterImage = keva::RandomState();
    keva::SeedRandom(11);
    ov.Move(30);
    EXPECT_EQ(keva::RandomState(), afterImage);
    EXPECT_EQ(keva::RandomState(), 0xC7C70ED2u);
}

TEST_P(OverlapFire, EndsOnToAfterASkipOrWithoutADuration)
{
    MakePictures(200, 150);
    ExpectSkipAndNoDurationEndOnTo(OV_FIRE);
}

// A clock set back by a negative frame time keeps the palette index inside
// the palette and the pictures defined.
TEST_P(OverlapFire, ANegativeFrameTimeDrawsFrom)
{
    MakePictures(200, 150);
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, TimeRecord(OV_FIRE, 1000)));
    ov.Move(-500);
    EXPECT_LT(ov.mnTime, 0);
    DrawOverMarker(ov);  // taken as t = 0: palette entry 0, no tint, nothing burning
    EXPECT_TRUE(ImagesEqual(from, target));
    AdvanceTo(ov, 1000);
    ov.Draw(&target);
    EXPECT_TRUE(ImagesEqual(to, target));
}

INSTANTIATE_TEST_SUITE_P(Paths, OverlapFire, EFFECT_PATHS);

}  // namespace
