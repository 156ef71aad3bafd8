// Transition player: clock, skip, end, idle ids, and the exact pixels of the
// blend, rule and wipe transitions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "graphics/OVPARAM.h"
#include "tests/support/ImageDiff.h"
#include "tests/support/TestServices.h"

namespace {

// The wipe expectations below are worked out from this size: the full shape of 1200 x 900 is one
// and a half times the screen, and 400 x 300 is half of it.
constexpr int W = 800;
constexpr int H = 600;

// Nothing is masked here, so a channel above 255 would spill into the one above it; callers cut
// their values with & 0xFF first.
uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
// Shift 0 reads blue, 8 green, 16 red and 24 alpha, so a loop up to 24 leaves alpha out and a loop
// up to 32 mixes it too.
uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

void Fill(CDIBImage& img, const std::function<uint32_t(int, int)>& f)
{
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) img.GetRow(y)[x] = f(x, y);
}

// The expected picture, pixel by pixel.
std::vector<uint32_t> Build(const std::function<uint32_t(int, int)>& f)
{
    // Row-major from the top row down; the cast makes the product size_t before it is used as a
    // size.
    std::vector<uint32_t> v(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) v[static_cast<size_t>(y) * W + x] = f(x, y);
    return v;
}

using keva_test::ImageEquals;
using keva_test::RectIs;

// Gives each test two full pictures, a target full of a marker colour and an unfilled rule, which
// a test must fill before it starts an effect that reads it.
class OverlapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body, so no test writes rows of a picture
        // that was not created.
        ASSERT_TRUE(from.Create(W, H));
        ASSERT_TRUE(to.Create(W, H));
        ASSERT_TRUE(target.Create(W, H));
        ASSERT_TRUE(rule.Create(W, H));
        // FROM has alpha 200 and TO alpha 100, so the comparisons can tell a copied pixel from one
        // whose alpha was mixed or forced to 255.
        Fill(from, [](int x, int y) { return Px(200, (x * 7) & 0xFF, (y * 3) & 0xFF, 0xF0); });
        Fill(to, [](int x, int y) { return Px(100, 0x10, (x + y) & 0xFF, (x * 5) & 0xFF); });
        // The marker's alpha is 0x12, which neither picture uses, so a pixel still holding it was
        // not overwritten by a plain copy of FROM or TO.
        target.FillFull(0x12345678);
    }
    // The pixel path outlives the fixture, so a test that forces Packed or Exact must not leave it
    // set for the next one.
    void TearDown() override { SetPixelPath(PixelPath::Auto); }

    uint32_t From(int x, int y) { return from.GetRow(y)[x]; }
    uint32_t To(int x, int y) { return to.GetRow(y)[x]; }

    // Runs Move until the clock reads t (30 ms frames, the last one shorter).
    void AdvanceTo(CDIBOverlap& ov, int32_t t)
    {
        while (ov.mnTime < t) ov.Move(std::min(30, t - ov.mnTime));
    }

    CDIBImage from, to, target, rule;
};

// Clear comes first so that the fields not set here hold its values instead of whatever was on the
// stack.
OVPARAM Record(int32_t id, int32_t time)
{
    OVPARAM p;
    p.Clear();
    p.nEffect = id;
    p.time.nTime = time;
    return p;
}

// ---- the player ----

TEST_F(OverlapTest, IdsOutsideTheBuiltEffectsStartNothing)
{
    // 0 and 16 are the ids just outside the playable range; 0 still has a row in the table, 16 has
    // none.
    for (int32_t id : {0, -1, 16, 100}) {
        CDIBOverlap ov;
        OVPARAM p = Record(id, 500);
        EXPECT_FALSE(ov.InitEffect(&from, &to, &p)) << id;
        EXPECT_EQ(ov.mbActive, 0) << id;
        EXPECT_EQ(ov.mnEffect, 0) << id;
        // A refused start must leave a player that can still be moved and drawn without touching
        // the target.
        ov.Move(30);
        ov.Draw(&target);
        EXPECT_EQ(target.GetRow(0)[0], 0x12345678u) << id;
    }
}

// The transition table: a row for every id 0-15, the built effects playable
// (each with a draw), the others only their id.
TEST(OverlapTableTest, ARowPerIdAndADrawForEveryPlayableRow)
{
    EXPECT_EQ(OverlapRoomOf(-1), nullptr);
    EXPECT_EQ(OverlapRoomOf(16), nullptr);
    for (int32_t id = 0; id <= 15; ++id) {
        const OverlapRoom* room = OverlapRoomOf(id);
        // ASSERT, not EXPECT: the lines below read through the pointer.
        ASSERT_NE(room, nullptr) << id;
        EXPECT_EQ(room->id, id);
        // This range check relies on the ids from OV_BLT to OV_BLUR being consecutive.
        const bool built = id >= OV_BLT && id <= OV_BLUR;
        EXPECT_EQ(room->start != nullptr, built) << id;
        EXPECT_EQ(room->draw != nullptr, built) << id;
        // Only rows without a start are checked for move and release; a playable row may have them
        // or leave them null.
        if (!room->start) {
            EXPECT_TRUE(!room->move && !room->release) << id;
        }
    }
}

TEST_F(OverlapTest, BltOfOneMillisecondShowsToAndEndsOnTheSecondMove)
{
    CDIBOverlap ov;
    OVPARAM p = Record(OV_BLT, 1);
    ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
    EXPECT_EQ(ov.mbActive, 1);
    ov.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return To(x, y); })));
    // 30 ms against a duration of 1: the clock stops at 1 and the effect stays active, so even the
    // shortest run has a frame at its end.
    ov.Move(30);
    EXPECT_EQ(ov.mnTime, 1);
    EXPECT_EQ(ov.mbActive, 1);
    ov.Move(30);
    EXPECT_EQ(ov.mbActive, 0);
    EXPECT_EQ(ov.mnEffect, 0);
}

TEST_F(OverlapTest, ClockClampsAtTheDurationAndEndsOnTheNextMove)
{
    CDIBOverlap ov;
    ov.InitFade(&from, &to, 100);
    ov.Move(30);
    ov.Move(30);
    ov.Move(30);
    EXPECT_EQ(ov.mnTime, 90);
    // 90 + 30 would be 120; the clock is cut to 100, and reaching the end does not yet finish the
    // effect. That takes one more Move, so the final picture can be drawn in between.
    ov.Move(30);
    EXPECT_EQ(ov.mnTime, 100);
    EXPECT_EQ(ov.mbActive, 1);
    ov.Move(30);
    EXPECT_EQ(ov.mbActive, 0);
    ov.Draw(&target);  // idle: draws nothing
    EXPECT_EQ(target.GetRow(0)[0], 0x12345678u);
}

TEST_F(OverlapTest, SkipJumpsToTheEndAndTheFinalPictureIsDrawnBeforeTheEnd)
{
    CDIBOverlap ov;
    ov.InitFade(&from, &to, 10000);
    ov.Move(30);
    // The flag acts on the next Move, which takes the clock from 30 straight to 10000 whatever its
    // step, and leaves the effect active for one last Draw.
    ov.mbSkip = 1;
    ov.Move(30);
    EXPECT_EQ(ov.mnTime, 10000);
    EXPECT_EQ(ov.mbActive, 1);
    ov.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return To(x, y); })));
    ov.Move(30);
    EXPECT_EQ(ov.mbActive, 0);
}

// Differs from a run of 1 ms, which needs two Moves: here the end is drawn before the first Move,
// and that Move finishes the effect.
TEST_F(OverlapTest, NonPositiveDurationsDrawTheEndAndEndOnTheFirstMove)
{
    Fill(rule, [](int x, int) { return Px(255, 0, 0, x & 0xFF); });
    for (int32_t d : {0, -5}) {
        // Fade, Alpha in its three variants and both wipes: no division by the duration.
        for (int kind = 0; kind < 6; ++kind) {
            CDIBOverlap ov;
            // Refilled for each kind, so the end picture left by the kind before cannot make this
            // one pass.
            target.FillFull(0x12345678);
            switch (kind) {
            case 0: ov.InitFade(&from, &to, d); break;
            case 1: ov.InitAlphaImage(&from, &to, d, 0, &rule, 0); break;
            case 2: ov.InitAlphaImage(&from, &to, d, 1, &rule, 0); break;
            case 3: ov.InitAlphaImage(&from, &to, d, 2, &rule, 100); break;
            case 4: ov.InitWipeImage(&from, &to, d, 0, &rule); break;
            case 5: ov.InitWipeImage(&from, &to, d, 1, &rule); break;
            }
            ov.Draw(&target);
            // Kind 4 is checked at one pixel because shape columns of level 0 still show FROM at
            // its end. With the shape at 1200 x 900, column 500 reads shape column (500 + 200) *
            // 800 / 1200 = 466, whose level 466 & 0xFF = 210 is non-zero.
            if (kind == 3) {
                // Soft edge at the end: every pixel is TO's colour with alpha 255.
                EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return To(x, y) | 0xFF000000u; })))
                    << d << " " << kind;
            } else if (kind == 4) {
                // A growing wipe at its end shows TO where the shape is non-zero.
                EXPECT_EQ(target.GetRow(300)[500], To(500, 300)) << d;
            } else {
                // The fade, the first two alpha variants and the shrinking wipe end on TO with its
                // own alpha of 100, not made opaque.
                EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return To(x, y); })))
                    << d << " " << kind;
            }
            ov.Move(30);
            EXPECT_EQ(ov.mbActive, 0) << d << " " << kind;
        }
    }
}

// Release clears the effect id but not mbActive, so after it the flag alone does not tell whether
// an effect is still set.
TEST_F(OverlapTest, ReleaseOnAnIdlePlayerIsHarmless)
{
    CDIBOverlap ov;
    ov.Release();
    ov.Release();
    EXPECT_EQ(ov.mnEffect, 0);
    ov.InitBlt(&from, &to, 30);
    ov.Release();  // leaves the active flag alone
    EXPECT_EQ(ov.mbActive, 1);
    EXPECT_EQ(ov.mnEffect, 0);
}

TEST_F(OverlapTest, RecordFieldsReachTheTypedStarts)
{
    OVPARAM p;
    p.Clear();
    p.nEffect = OV_FADE;
    // The duration is written through the record's time member, and the fade must take it as its
    // own; the start also has to reset the clock and the skip flag.
    p.time.nTime = 700;
    CDIBOverlap ov;
    ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
    EXPECT_EQ(ov.mnEffect, OV_FADE);
    EXPECT_EQ(ov.mnMaxTime, 700);
    EXPECT_EQ(ov.mnTime, 0);
    EXPECT_EQ(ov.mbSkip, 0);
}

// ---- Fade ----

TEST_F(OverlapTest, FadeAtStartMiddleAndEndPacked)
{
    SetPixelPath(PixelPath::Packed);
    CDIBOverlap ov;
    ov.InitFade(&from, &to, 1000);
    // The weights add up to 255 but the sum is shifted by 8, so even a = 0 darkens slightly:
    // FROM's alpha of 200 becomes 200 * 255 >> 8 = 199.
    auto mix = [&](int x, int y, uint32_t a) {
        uint32_t f = From(x, y), t = To(x, y), out = 0;
        for (int s = 0; s < 32; s += 8) out |= (((Ch(f, s) * (255 - a) + Ch(t, s) * a) >> 8) << s);
        return out;
    };
    ov.Draw(&target);
    // At 0 every channel, alpha included, is FROM * 255 >> 8.
    EXPECT_EQ(target.GetRow(0)[0], Px(199, 0, 0, 0xEF));
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return mix(x, y, 0); })));
    // 500 * 255 / 1000 = 127.5, truncated to 127.
    AdvanceTo(ov, 500);  // a = 127
    ov.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return mix(x, y, 127); })));
    // The end is a plain copy of TO: the mix at a = 255 would turn its alpha of 100 into 99.
    AdvanceTo(ov, 1000);
    ov.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return To(x, y); })));
}

TEST_F(OverlapTest, FadeOnTheExactPathKeepsAlphaOpaque)
{
    SetPixelPath(PixelPath::Exact);
    CDIBOverlap ov;
    ov.InitFade(&from, &to, 1000);
    AdvanceTo(ov, 250);  // a = 63
    ov.Draw(&target);
    // 250 * 255 / 1000 truncates to 63, which leaves FROM 192. At (0, 0) blue is 240 * 192 >> 8 =
    // 180 and red 16 * 63 >> 8 = 3, while alpha is set to 255 instead of being mixed.
    auto mix = [&](int x, int y) {
        uint32_t f = From(x, y), t = To(x, y), out = 0xFF000000u;
        for (int s = 0; s < 24; s += 8) out |= (((Ch(f, s) * 192 + Ch(t, s) * 63) >> 8) << s);
        return out;
    };
    EXPECT_TRUE(ImageEquals(target, Build(mix)));
}

// ---- Alpha ----

TEST_F(OverlapTest, AlphaHardEdgeWithWhiteAndBlackRules)
{
    // A pixel changes once its level reaches 255 - a. Level 255 does so at a = 0, before the clock
    // has moved.
    rule.FillFull(0xFFFFFFFF);
    CDIBOverlap ov;
    ov.InitAlphaImage(&from, &to, 1000, 1, &rule, 0);
    ov.Draw(&target);  // a white rule switches every pixel at once
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return To(x, y); })));

    rule.FillFull(0xFF000000);
    CDIBOverlap black;
    black.InitAlphaImage(&from, &to, 1000, 1, &rule, 0);
    // 999 * 255 / 1000 truncates to 254, so the edge is at level 1 and a black rule has not
    // changed yet; only a = 255 brings the edge down to 0.
    AdvanceTo(black, 999);  // a = 254
    black.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return From(x, y); })));
    AdvanceTo(black, 1000);  // a = 255
    black.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return To(x, y); })));
}

TEST_F(OverlapTest, AlphaHardEdgeFollowsTheRuleLevels)
{
    // The level sits in the blue channel and repeats every 256 columns, so at an edge of 153
    // columns 0 to 152 show FROM, 153 to 255 TO, and 256 starts with FROM again.
    Fill(rule, [](int x, int) { return Px(255, 0, 0, x & 0xFF); });
    CDIBOverlap ov;
    ov.InitAlphaImage(&from, &to, 1000, 1, &rule, 0);
    AdvanceTo(ov, 400);  // a = 102: levels 153 and up have changed
    ov.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return (x & 0xFF) >= 153 ? To(x, y) : From(x, y); })));
}

TEST_F(OverlapTest, AlphaSoftEdgeCrossesBetweenAQuarterAndThreeQuarters)
{
    rule.FillFull(Px(255, 0, 0, 128));
    CDIBOverlap ov;
    // With softness 255 the clock is scaled to b = t * (255 + 255) / 1000, and the weight of TO is
    // c = b - (255 - level), held to 0..255. For level 128 that is b - 127, which gives 0, 128 and
    // 255 at the three times below.
    ov.InitAlphaImage(&from, &to, 1000, 2, &rule, 255);
    // Divides by 255, not by a shift, so c = 255 gives TO's colour exactly. The result is opaque,
    // which is why the c = 0 case is compared with FROM itself and not with this formula.
    auto soft = [&](int x, int y, uint32_t c) {
        uint32_t f = From(x, y), t = To(x, y), out = 0xFF000000u;
        for (int s = 0; s < 24; s += 8) out |= (((Ch(t, s) * c + Ch(f, s) * (255 - c)) / 255) << s);
        return out;
    };
    AdvanceTo(ov, 250);  // b = 127: c = 0, FROM unchanged (its own alpha kept)
    ov.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return From(x, y); })));
    AdvanceTo(ov, 500);  // b = 255: c = 128
    ov.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return soft(x, y, 128); })));
    AdvanceTo(ov, 750);  // b = 382: c = 255
    ov.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return soft(x, y, 255); })));
}

TEST_F(OverlapTest, AlphaSoftEdgeClampsSoftnessAndTreatsZeroAsTheHardEdge)
{
    Fill(rule, [](int x, int) { return Px(255, 0, 0, x & 0xFF); });
    CDIBOverlap soft0;
    soft0.InitAlphaImage(&from, &to, 1000, 2, &rule, -40);  // clamped to 0
    // One player runs through these times, so they must ascend: AdvanceTo cannot turn the clock
    // back.
    for (int32_t t : {0, 300, 999, 1000}) {
        AdvanceTo(soft0, t);
        soft0.Draw(&target);
        // The edge of variant 1 (level >= 255 - a), with variant 2's opaque TO pixels.
        const int32_t a = t * 255 / 1000;
        // At t = 300, a is 76 and the edge is at level 179. Pixels still on FROM keep their alpha
        // of 200, unlike the opaque ones on TO.
        EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) {
            return int32_t(x & 0xFF) >= 255 - a ? (To(x, y) | 0xFF000000u) : From(x, y);
        }))) << t;
    }
    CDIBOverlap big;
    // Without the clamp b at half time would be 500 * 1255 / 1000 = 627, and level 0 would already
    // have left FROM.
    big.InitAlphaImage(&from, &to, 1000, 2, &rule, 1000);  // clamped to 255
    AdvanceTo(big, 500);
    big.Draw(&target);
    // b = 255; level 0 stays FROM (c = 0), level 255 has c = 255.
    EXPECT_EQ(target.GetRow(0)[0], From(0, 0));
    uint32_t full = To(255, 0) | 0xFF000000u;
    EXPECT_EQ(target.GetRow(0)[255], full);
}

TEST_F(OverlapTest, AlphaCrossFadesThroughTheHalfwayPicture)
{
    SetPixelPath(PixelPath::Packed);
    Fill(rule, [](int x, int y) { return Px(255, 0, 0, (x + y) & 0xFF); });
    CDIBOverlap ov;
    ov.InitAlphaImage(&from, &to, 1000, 0, &rule, 0);
    // The middle picture weighs FROM and TO by the rule level of each pixel, divides by 255 and is
    // opaque; the run fades FROM into it, then fades it into TO.
    auto halfway = [&](int x, int y) {
        uint32_t r = (x + y) & 0xFF, f = From(x, y), t = To(x, y), out = 0xFF000000u;
        for (int s = 0; s < 24; s += 8) out |= (((Ch(f, s) * (255 - r) + Ch(t, s) * r) / 255) << s);
        return out;
    };
    // The fade on either side of the middle picture shifts by 8 and includes alpha, so at c = 0
    // the picture comes out slightly dark: the middle one's alpha of 255 becomes 254.
    auto shift = [](uint32_t a, uint32_t b, uint32_t c) {
        uint32_t out = 0;
        for (int s = 0; s < 32; s += 8) out |= (((Ch(a, s) * (255 - c) + Ch(b, s) * c) >> 8) << s);
        return out;
    };
    ov.Draw(&target);  // c = 0 with (FROM, mixed)
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return shift(From(x, y), halfway(x, y), 0); })));
    // The clock is scaled to 0..510 and the second half subtracts 255, so t = 500 gives 255 and is
    // already the first step of the fade to TO.
    AdvanceTo(ov, 500);  // c = 255 -> 0 with (mixed, TO): the halfway picture * 255 >> 8
    ov.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return shift(halfway(x, y), To(x, y), 0); })));
    AdvanceTo(ov, 750);  // c = 382 - 255 = 127
    ov.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return shift(halfway(x, y), To(x, y), 127); })));
    // As with the fade, the end is TO copied unchanged, not the shifted mix at c = 255.
    AdvanceTo(ov, 1000);
    ov.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return To(x, y); })));
}

TEST_F(OverlapTest, AlphaWithoutARuleDrawsNothingForItsDuration)
{
    // 7 is none of the three variants; like them it must keep its duration when there is no rule.
    for (int type : {0, 1, 2, 7}) {
        CDIBOverlap ov;
        target.FillFull(0x12345678);
        ov.InitAlphaImage(&from, &to, 60, type, nullptr, 0);
        // Three rounds for 60 ms: the Moves bring the clock to 30 and to 60, and the third
        // finishes the effect.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ov.mbActive, 1);
            ov.Draw(&target);
            ov.Move(30);
        }
        EXPECT_EQ(ov.mbActive, 0);
        EXPECT_TRUE(ImageEquals(target, Build([](int, int) { return 0x12345678u; }))) << type;
    }
}

TEST_F(OverlapTest, ASmallerRuleCountsAsLevelZeroOutsideIt)
{
    CDIBImage small;
    ASSERT_TRUE(small.Create(100, 100));
    small.FillFull(0xFFFFFFFF);
    CDIBOverlap ov;
    ov.InitAlphaImage(&from, &to, 1000, 1, &small, 0);
    ov.Draw(&target);
    // At a = 0 only level 255 has changed. The three samples lie inside the rule, to the right of
    // it and below it, so both of its limits are checked.
    EXPECT_EQ(target.GetRow(50)[50], To(50, 50));
    EXPECT_EQ(target.GetRow(50)[150], From(150, 50));
    EXPECT_EQ(target.GetRow(150)[50], From(50, 150));

    // The soft edge at half time (b = 177): level 255 inside is past its edge,
    // level 0 outside has not reached it.
    CDIBOverlap soft;
    // b is 500 * (255 + 100) / 1000 = 177. Level 255 is 177 past its start, more than the softness
    // of 100, so it is fully TO; level 0 would start only at b = 255.
    soft.InitAlphaImage(&from, &to, 1000, 2, &small, 100);
    AdvanceTo(soft, 500);
    soft.Draw(&target);
    auto inside = [](int x, int y) { return x < 100 && y < 100; };
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) {
        return inside(x, y) ? (To(x, y) | 0xFF000000u) : From(x, y);
    })));
}

// ---- Wipe ----

TEST_F(OverlapTest, WipeEndsAndStartsAsTheirVariantsSay)
{
    rule.FillFull(0xFF0000FF);  // non-zero everywhere
    CDIBOverlap grow, shrink;
    // At time 0 the growing shape has no size, so nothing lies inside it although the rule is
    // non-zero throughout.
    grow.InitWipeImage(&from, &to, 900, 0, &rule);
    grow.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return From(x, y); })));
    shrink.InitWipeImage(&from, &to, 900, 1, &rule);
    shrink.Draw(&target);  // 1200 x 900 shape covers the screen: FROM everywhere
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return From(x, y); })));
    // The shrinking variant ends with a shape of no size, so no pixel is left on FROM.
    AdvanceTo(shrink, 900);
    shrink.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return To(x, y); })));
}

TEST_F(OverlapTest, WipeGrowsAFullShapeFromTheCentre)
{
    rule.FillFull(0xFF0000FF);
    CDIBOverlap ov;
    ov.InitWipeImage(&from, &to, 900, 0, &rule);
    AdvanceTo(ov, 300);  // w = 300 * 1200 / 900 = 400, h = 900 * 300 / 900 = 300
    ov.Draw(&target);
    // The 400 x 300 shape is centred: it starts at (800 - 400) / 2 = 200 and (600 - 300) / 2 =
    // 150, and its right and bottom limits are exclusive.
    auto inside = [](int x, int y) { return x >= 200 && x < 600 && y >= 150 && y < 450; };
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return inside(x, y) ? To(x, y) : From(x, y); })));
}

TEST_F(OverlapTest, WipeShrinksAFullShapeIntoTheCentre)
{
    rule.FillFull(0xFF0000FF);
    CDIBOverlap ov;
    ov.InitWipeImage(&from, &to, 900, 1, &rule);
    // The size follows the time left, 900 - 600 = 300, so the rectangle is that of the growing
    // wipe at 300 with the two pictures exchanged.
    AdvanceTo(ov, 600);  // w = 300 * 1200 / 900 = 400, h = 300 * 900 / 900 = 300
    ov.Draw(&target);
    auto inside = [](int x, int y) { return x >= 200 && x < 600 && y >= 150 && y < 450; };
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return inside(x, y) ? From(x, y) : To(x, y); })));
}

TEST_F(OverlapTest, WipeStretchesTheShapeAroundTheCentre)
{
    // Left half of the shape inside, right half outside.
    Fill(rule, [](int x, int) { return x < 400 ? 0xFF0000FFu : 0xFF000000u; });
    CDIBOverlap ov;
    ov.InitWipeImage(&from, &to, 900, 0, &rule);
    AdvanceTo(ov, 900);  // 1200 x 900 from (-200, -150): shape column = (x + 200) * 800 / 1200
    ov.Draw(&target);
    // Column 399 reads shape column 599 * 800 / 1200 = 399 and column 400 reads 400, so the edge
    // stays at the centre. The right half is opaque black, so alpha does not count as inside.
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return x < 400 ? To(x, y) : From(x, y); })));

    // Shrunk to 400 x 300 at (200, 150): target column x takes shape columns
    // 2(x - 200) and 2(x - 200) + 1, ANDed.
    Fill(rule, [](int x, int) { return x < 401 ? 0xFF0000FFu : 0xFF000000u; });
    // The odd limit of 401 shows the AND: target column 400 takes shape columns 400, which is
    // inside, and 401, which is not, so it stays FROM. Reading only the first of the two would
    // have given TO there.
    CDIBOverlap half;
    half.InitWipeImage(&from, &to, 900, 0, &rule);
    AdvanceTo(half, 300);
    half.Draw(&target);
    auto inside = [](int x, int y) { return x >= 200 && x < 400 && y >= 150 && y < 450; };
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return inside(x, y) ? To(x, y) : From(x, y); })));

    // The same for rows: target row y takes shape rows 2(y - 150) and 2(y - 150) + 1.
    Fill(rule, [](int, int y) { return y < 301 ? 0xFF0000FFu : 0xFF000000u; });
    // Row 300 takes shape rows 300 and 301 and stays FROM for the same reason, so the shape ends
    // at row 299.
    CDIBOverlap rows;
    rows.InitWipeImage(&from, &to, 900, 0, &rule);
    AdvanceTo(rows, 300);
    rows.Draw(&target);
    auto above = [](int x, int y) { return x >= 200 && x < 600 && y >= 150 && y < 300; };
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return above(x, y) ? To(x, y) : From(x, y); })));
}

TEST_F(OverlapTest, WipeWithoutAShapeOrAnUnknownVariantDrawsNothing)
{
    rule.FillFull(0xFF0000FF);
    CDIBOverlap none, odd;
    none.InitWipeImage(&from, &to, 900, 0, nullptr);
    odd.InitWipeImage(&from, &to, 900, 2, &rule);
    // The clock must run even when nothing can be drawn; AdvanceTo loops until it reads 450.
    AdvanceTo(none, 450);
    AdvanceTo(odd, 450);
    // Both draw into the same target, so a pixel written by either one breaks the comparison.
    none.Draw(&target);
    odd.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([](int, int) { return 0x12345678u; })));
}

}  // namespace

// ---- named rule and shape pictures through the sprite cache ----

namespace {

// Adds a sprite cache reached through the services, for starts that name their rule or shape by
// key instead of taking a picture.
class OverlapCacheTest : public OverlapTest {
protected:
    void SetUp() override
    {
        OverlapTest::SetUp();
        ASSERT_TRUE(cache.Initialize(nullptr));
        services.mpSpriteCache = &cache;
    }
    void TearDown() override
    {
        // Cleared before the members go: cache is declared after services and so destroyed first,
        // which would leave services with a dangling pointer.
        services.mpSpriteCache = nullptr;
        OverlapTest::TearDown();
    }
    // A run-time sprite registered under its own key; the cache owns it.
    CDIBSprite* AddSprite(uint32_t color)
    {
        auto* s = new CDIBSprite();
        // EXPECT, because a gtest ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(s->Create(W, H));
        s->FillFull(color);
        // The key must exist before Add, which registers the sprite under it.
        s->SetUniqueName();
        EXPECT_TRUE(cache.Add(s));
        // Brings the count to 0 while the cache goes on owning the sprite, so the returned pointer
        // stays usable and the counts in the tests are those of the player alone.
        cache.Free(s);  // the test keeps no reference of its own
        return s;
    }
    keva_test::TestServices services;
    CSpriteCache cache;
};

TEST_F(OverlapCacheTest, NamedRuleIsHeldForTheRunAndGivenBackAtTheEnd)
{
    CDIBSprite* white = AddSprite(0xFFFFFFFF);
    CDIBOverlap ov;
    ov.InitAlpha(&from, &to, 30, 1, white->GetKey(), 0);
    EXPECT_EQ(cache.GetReferences(white), 1);
    ov.Draw(&target);
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return To(x, y); })));
    ov.Move(30);
    // The first Move reaches the end at 30 and still holds the rule for the last frame; this one
    // finishes the effect and gives the reference back.
    ov.Move(30);
    EXPECT_EQ(ov.mbActive, 0);
    EXPECT_EQ(cache.GetReferences(white), 0);
}

TEST_F(OverlapCacheTest, NamedShapeIsHeldForTheRunAndGivenBackAtTheEnd)
{
    CDIBSprite* shape = AddSprite(0xFF0000FF);
    OVPARAM p;
    p.Clear();
    p.nEffect = OV_WIPE;
    p.wipe.nTime = 900;
    p.wipe.nType = 0;
    // snprintf cuts the key to the field and terminates it; a key that was cut would no longer
    // name the sprite.
    std::snprintf(p.wipe.szShape, sizeof(p.wipe.szShape), "%s", shape->GetKey());
    CDIBOverlap ov;
    ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
    EXPECT_EQ(cache.GetReferences(shape), 1);
    AdvanceTo(ov, 300);
    ov.Draw(&target);
    // At 300 the shape covers columns 200 to 599 and rows 150 to 449, so (400, 300) is inside and
    // (100, 100) outside.
    EXPECT_EQ(target.GetRow(300)[400], To(400, 300));
    EXPECT_EQ(target.GetRow(100)[100], From(100, 100));
    // Released at a third of the duration: the reference must go back without waiting for the end
    // of the run.
    ov.Release();
    EXPECT_EQ(cache.GetReferences(shape), 0);
}

// A start over a running effect releases it first: its reference goes back and
// the new effect draws alone.
TEST_F(OverlapCacheTest, AStartOverARunningEffectGivesBackItsReference)
{
    CDIBSprite* white = AddSprite(0xFFFFFFFF);
    CDIBSprite* shape = AddSprite(0xFF0000FF);
    CDIBOverlap ov;
    ov.InitAlpha(&from, &to, 1000, 0, white->GetKey(), 0);
    EXPECT_EQ(cache.GetReferences(white), 1);
    // No Release in between: the start itself has to give back the rule before it takes the shape.
    ov.InitWipe(&from, &to, 900, 1, shape->GetKey());
    EXPECT_EQ(cache.GetReferences(white), 0);
    EXPECT_EQ(cache.GetReferences(shape), 1);
    EXPECT_EQ(ov.mnEffect, OV_WIPE);
    ov.Draw(&target);  // the shrinking shape still covers the screen
    EXPECT_TRUE(ImageEquals(target, Build([&](int x, int y) { return From(x, y); })));
    // The fade takes no sprite, so both counts are back at 0 once it has started.
    ov.InitFade(&from, &to, 100);
    EXPECT_EQ(cache.GetReferences(shape), 0);
    EXPECT_EQ(ov.mnEffect, OV_FADE);
}

TEST_F(OverlapCacheTest, AnUnreadableRuleDrawsNothingAndStillRunsItsDuration)
{
    OVPARAM p;
    p.Clear();
    p.nEffect = OV_ALPHA;
    p.alpha.nTime = 60;
    p.alpha.nType = 0;
    // No sprite was added under this key, yet the start still succeeds and the effect keeps its
    // time.
    std::snprintf(p.alpha.szRule, sizeof(p.alpha.szRule), "%s", "NORULE");
    CDIBOverlap ov;
    ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
    int frames = 0;
    // The limit of 10 makes an effect that never finishes fail the count below instead of hanging
    // the test.
    while (ov.mbActive && frames < 10) {
        ov.Draw(&target);
        ov.Move(30);
        ++frames;
    }
    // 60 ms in steps of 30: the clock reads 30, then 60, and the third Move finishes.
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(RectIs(target, 0, 0, W, H, 0x12345678));
}

}  // namespace
