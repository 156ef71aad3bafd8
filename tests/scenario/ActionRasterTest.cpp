// Raster animation: fade and wave clocks frame by frame, grid positions, the
// undefined inputs made defined, and the mask's one-blend-per-pixel rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>

#include "graphics/CDIBImage.h"
#include "scenario/CDIBSnrAction.h"
#include "tests/scenario/ActionProbe.h"
#include "tests/support/ImageDiff.h"

using namespace action_test;

namespace {

// Setup doubles the period to 500. The fade clock advances first and gives the speed, 1 plus the
// faded share: 250 * 1.25 makes phase 312, then 312 + 250 * 1.5 = 687 wraps to 187.
TEST(ActionRaster, FadeInRaisesAmplitudeAndSpeed)
{
    Probe a;
    SnrActionParam p = Raster(250, 1000, 500, 10, 0);
    ASSERT_TRUE(a.Setup(&p));
    a.Play();
    // (fade-in elapsed, phase, started, effective amplitude) after each 250 ms frame
    const std::tuple<int, int, int, float> fadeIn[] = {
        {250, 312, 0, 2.5f}, {500, 187, 0, 5.0f}, {750, 124, 0, 7.5f}, {1000, 124, 0, 10.0f}, {1000, 124, 1, 10.0f},
    };
    for (const auto& [in, phase, started, amplitude] : fadeIn) {
        a.Move(false, 250);
        EXPECT_EQ(a.mKind.nRasterIn, in);
        EXPECT_EQ(a.mKind.nRasterPhase, phase);
        // Landing exactly on the fade-in time does not start the animation: the fourth frame
        // reaches 1000 and stays unstarted, and the fifth, which would pass it, sets the flag.
        EXPECT_EQ(a.IsStarted(), started != 0);
        EXPECT_FLOAT_EQ(a.RasterAmplitude(), amplitude);
    }
    a.Stop();
    // Fade-out: speed falls from 2 to 1, the animation ends after it.
    a.Move(false, 250);
    EXPECT_EQ(a.mKind.nRasterOut, 250);
    EXPECT_EQ(a.mKind.nRasterPhase, 499);  // 124 + 250 at speed 1.5
    EXPECT_FLOAT_EQ(a.RasterAmplitude(), 5.0f);
    EXPECT_TRUE(a.IsActive());
    a.Move(false, 250);
    EXPECT_EQ(a.mKind.nRasterOut, 500);
    EXPECT_EQ(a.mKind.nRasterPhase, 249);  // 499 + 250 at speed 1, less 500
    // The same rule holds at the end: the fade-out clock stands at exactly 500 and the animation
    // still runs until a further frame would pass it.
    EXPECT_FALSE(a.IsStopped());
    a.Move(false, 250);
    EXPECT_EQ(a.mKind.nRasterOut, 500);
    EXPECT_TRUE(a.IsStopped());
    EXPECT_FALSE(a.IsActive());
    EXPECT_EQ(a.RasterAmplitude(), 0.0f);  // ended: the mesh lies flat

    // A second Play after the fade-out: full amplitude and double speed at once.
    a.Play();
    EXPECT_FLOAT_EQ(a.RasterAmplitude(), 10.0f);
    EXPECT_FLOAT_EQ(a.RasterSpeed(), 2.0f);
}

TEST(ActionRaster, PeriodIsDoubledAndWrapsAtSingleSpeed)
{
    Probe a;
    SnrActionParam p = Raster(250, 0, 0, 10, 0);
    a.Setup(&p);
    a.Play();
    // With no fades the speed is 1, so 250 ms is half of the doubled period and the second frame
    // wraps to 0.
    const int phases[] = {250, 0, 250, 0};
    for (int ph : phases) {
        a.Move(false, 250);
        EXPECT_EQ(a.mKind.nRasterPhase, ph);
    }
}

// Positions step by 799 / 50 = 15.98 and are cut to whole pixels: 15, 31, then 767 at 48. Picture
// coordinates step by a full 16. The last line is pulled back by one in both, to 798 and 799.
TEST(ActionRaster, GridOfAnUndistortedFullWidthLayer)
{
    Probe a;
    SnrActionParam p = Raster(250, 0, 0, 0, 2);
    a.Setup(&p);
    a.Play();
    a.Move(false, 100);
    CDIBImage source;
    source.Create(800, 600);
    // Building the mesh needs just the request's geometry and picture, so there is no target here.
    SnrDrawParam d = Request(nullptr, &source, 0, 0, 800, 600);
    a.BuildRasterGrid(&d);
    EXPECT_EQ(a.Grid(0, 0).X, 0);
    EXPECT_EQ(a.Grid(0, 1).X, 15);
    EXPECT_EQ(a.Grid(0, 2).X, 31);
    EXPECT_EQ(a.Grid(0, 48).X, 767);
    EXPECT_EQ(a.Grid(0, 49).X, 783);
    EXPECT_EQ(a.Grid(0, 50).X, 798);
    EXPECT_EQ(a.Grid(0, 50).U, 799);
    EXPECT_EQ(a.Grid(0, 1).U, 16);
    EXPECT_EQ(a.Grid(50, 0).Y, 598);  // 50 * 11.98 = 599, less 1
    EXPECT_EQ(a.Grid(50, 0).V, 599);
    // Without amplitude no row is shifted, so the columns stand straight.
    for (int j = 0; j < kSnrRasterGrid; ++j)
        for (int i = 0; i < kSnrRasterGrid; ++i) ASSERT_EQ(a.Grid(j, i).X, a.Grid(0, i).X);
}

TEST(ActionRaster, ModesShiftRowsColumnsOrBoth)
{
    CDIBImage source;
    source.Create(400, 300);
    SnrDrawParam d = Request(nullptr, &source, 0, 0, 401, 301);  // steps of 8 and 6
    // Mode 0 shifts rows sideways, 1 shifts columns up and down, 2 does both. The unknown mode 7
    // must leave the mesh flat.
    for (int mode : {0, 1, 2, 7}) {
        SCOPED_TRACE(mode);
        Probe a;
        SnrActionParam p = Raster(250, 0, 0, 10, mode);
        a.Setup(&p);
        a.Play();
        a.Move(false, 130);
        a.BuildRasterGrid(&d);
        // The wave angle of grid index n; with no fade-in the wave number is
        // two waves across the mesh less the amplitude ratio: k = 1 * 2pi / 51.
        const float ph = 130.0f / 500.0f;
        // The last factor is 1 / 51, one over the number of grid lines. With the amplitude ratio
        // at 1 the bracket is 1, so k is about 0.123 and one wave spans the mesh.
        const float k = ((1.0f - 10.0f / 10.0f) + 1.0f) * 6.2831855f * 0.019607844f;
        int moved = 0;
        for (int j = 0; j < kSnrRasterGrid; ++j) {
            for (int i = 0; i < kSnrRasterGrid; ++i) {
                float b = k * float(j) + (1.0f - ph) * 6.2831855f;
                // Angles past a full turn are folded back with the same float steps the mesh is
                // expected to use. The shift is cut to a whole pixel, so a tiny difference in the
                // angle could move a point by one.
                if (b > 6.2831855f) b = b - 6.2831855f * float(int(b * 0.15915494f));
                float aa = k * float(i) + (1.0f - ph) * 6.2831855f;
                if (aa > 6.2831855f) aa = aa - 6.2831855f * float(int(aa * 0.15915494f));
                const int dB = int(10.0f * std::sin(b)), dA = int(10.0f * std::sin(aa));
                // The wave of the row index moves X and that of the column index moves Y; the
                // subtraction pulls the last line back by one pixel.
                const int X = i * 8 - (i == 50) + ((mode == 0 || mode == 2) ? dB : 0);
                const int Y = j * 6 - (j == 50) + ((mode == 1 || mode == 2) ? dA : 0);
                ASSERT_EQ(a.Grid(j, i).X, X) << j << "," << i;
                ASSERT_EQ(a.Grid(j, i).Y, Y) << j << "," << i;
                moved += dA != 0;
            }
        }
        // Guards the test itself: if the expected wave were zero everywhere, the modes could not
        // be told apart.
        EXPECT_GT(moved, 0);
    }
}

TEST(ActionRaster, ZeroAndNegativeInputsStayDefined)
{
    CDIBImage target, source;
    target.Create(64, 64);
    Pattern(source, 64, 64);
    struct Case {
        int period, fadeIn, fadeOut, amplitude;
    };
    // The cases are a zero period, negative times, zero amplitude and a negative amplitude, which
    // would otherwise reach a division or reverse a clock.
    const Case cases[] = {{0, 0, 0, 10}, {-100, -50, -50, 10}, {250, 0, 0, 0}, {250, 100, 100, -8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.period << " " << c.fadeIn << " " << c.amplitude);
        Probe a;
        SnrActionParam p = Raster(c.period, c.fadeIn, c.fadeOut, c.amplitude, 2);
        a.Setup(&p);
        a.Play();
        for (int f = 0; f < 5; ++f) a.Move(false, 40);
        EXPECT_TRUE(a.IsStarted());  // a negative fade-in counts as none
        SnrDrawParam d = Request(&target, &source, 0, 0, 64, 64);
        a.Draw(&d);
        // The flat position is i * 63 / 50 for a layer 64 wide. The margin of 12 covers an
        // amplitude of 10 plus a pixel each for rounding and for the pulled-back last line.
        for (int j = 0; j < kSnrRasterGrid; ++j)
            for (int i = 0; i < kSnrRasterGrid; ++i) ASSERT_LE(std::abs(a.Grid(j, i).X - i * 63 / 50), 12);
        if (c.period <= 0) {
            EXPECT_EQ(a.mKind.nRasterPhase, 0);
        }
        // Two frames are enough for the longest fade-out here: 40 + 200 goes past 100, so the
        // second one ends the animation.
        a.Stop();
        a.Move(false, 40);
        a.Move(false, 200);
        EXPECT_FALSE(a.IsActive());
    }
}

// A uniform source blended through a wavy mesh: every target pixel is either
// untouched or blended exactly once, whatever the colour's alpha.
TEST(ActionRaster, MaskBlendsEachPixelOncePerDraw)
{
    for (uint32_t colour : {0x80FFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(keva_test::Hex(colour));
        CDIBImage target, source;
        target.Create(120, 100);
        source.Create(100, 80);
        // Half-transparent pixels make a second blend show as a different colour, even with an
        // opaque draw colour. One colour throughout means the sampled position does not matter.
        source.FillFull(0x80FF4020);
        Probe a;
        SnrActionParam p = Raster(300, 0, 0, 9, 2);
        a.Setup(&p);
        a.Play();
        a.Move(false, 70);
        // The border of 10 pixels around the layer is wider than the amplitude of 9, so the wave
        // stays inside the target.
        SnrDrawParam d = Request(&target, &source, 10, 10, 100, 80, colour, true);
        uint32_t black = 0xFF000000, once = black;
        const uint32_t src = 0x80FF4020;
        // The expected value comes from the same pixel routine, so its rounding cannot cause a
        // difference.
        CDIBImage::BlendPixel(&once, &src, colour);
        for (int pass = 0; pass < 2; ++pass) {  // the mask is clear again at every Draw
            target.FillFull(black);
            a.Draw(&d);
            int blended = 0;
            for (int y = 0; y < target.GetHeight(); ++y)
                for (int x = 0; x < target.GetWidth(); ++x) {
                    const uint32_t px = target.GetRow(y)[x];
                    ASSERT_TRUE(px == black || px == once) << x << "," << y << " " << keva_test::Hex(px);
                    blended += px == once;
                }
            // Rules out a draw that touched almost nothing: more than 7200 of the 8000 layer
            // pixels must be blended, leaving room for the wavy edges and the shortened last row
            // and column.
            EXPECT_GT(blended, 100 * 80 * 9 / 10) << pass;
        }
    }
}

TEST(ActionRaster, TransparentSourceLeavesTargetAndMask)
{
    CDIBImage target, source;
    target.Create(80, 60);
    source.Create(80, 60);
    source.FillFull(0x00FFFFFF);
    target.FillFull(0xFF102030);
    Probe a;
    SnrActionParam p = Raster(300, 0, 0, 5, 1);
    a.Setup(&p);
    a.Play();
    a.Move(false, 90);
    SnrDrawParam d = Request(&target, &source, 0, 0, 80, 60, 0x80FFFFFF, true);
    a.Draw(&d);
    EXPECT_TRUE(keva_test::RectIs(target, 0, 0, 80, 60, 0xFF102030));
    // The mask must exist before its bytes are read, or the loop would follow a null pointer.
    ASSERT_NE(a.mKind.pRasterMask, nullptr);
    // A pixel with zero alpha must not stay marked as blended, so the mask ends the draw empty.
    for (size_t i = 0; i < kSnrRasterMaskBytes; ++i) ASSERT_EQ(a.mKind.pRasterMask[i], 0) << i;
}

TEST(ActionRaster, FlatCellsOfSourceSizeAreRectangleBlends)
{
    // Layer width = source width + 1 makes every cell one pixel in target and
    // source alike: the mesh blends the source's top-left 49 x 49 unchanged.
    CDIBImage target, expected, source;
    Pattern(source, 50, 50, 0x90);
    target.Create(60, 60);
    expected.Create(60, 60);
    target.FillFull(0xFF000000);
    expected.FillFull(0xFF000000);
    Probe a;
    // Zero amplitude keeps the mesh flat. The grid lines run from 0 to 49 and the last one, pulled
    // back from 50, falls on 49 again, so the final cell is empty and 49 pixels remain each way.
    SnrActionParam p = Raster(300, 0, 0, 0, 0);
    a.Setup(&p);
    a.Play();
    a.Move(false, 30);
    SnrDrawParam d = Request(&target, &source, 5, 5, 51, 51, 0xC0FFFFFF, true);
    a.Draw(&d);
    source.BltBlend(&expected, 5, 5, 0, 0, 49, 49, 0xC0FFFFFF);
    EXPECT_TRUE(keva_test::ImagesEqual(expected, target));
}

}  // namespace
