// Rain and fire animations: the seeded drop placement, falls and respawns,
// drop quads (speeds, slant, alpha), the draw order around the layer, the
// set-up failures, and the fire's warm-up, freeze and front switch.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "graphics/CDIBCamera.h"
#include "graphics/CDIBFireEx.h"
#include "graphics/CDIBImage.h"
#include "scenario/CDIBSnrAction.h"
#include "core/Random.h"
#include "tests/scenario/ActionProbe.h"
#include "tests/support/ImageDiff.h"

using namespace action_test;

namespace {

// Pins the order in which Setup consumes random numbers as well as the formulas: one more or one
// fewer draw before a field would change the values checked below.
TEST(ActionRain, SeedOneGivesTheFirstDrop)
{
    RainRig rr("rain_seed");
    ASSERT_NE(rr.drop, nullptr);
    // The count before Setup is the baseline, so the test does not depend on what the cache itself
    // holds. Release at the end of each pass must bring it back for the next wind.
    const int32_t held = rr.rig.mCache->GetReferences(rr.drop);
    for (int wind : {0, 30, -30}) {
        SCOPED_TRACE(wind);
        // Seeding again in each pass leaves wind as the one difference. Wind moves the start 400
        // pixels to the side it blows from: -59 becomes -459 for 30 and 341 for -30.
        keva::SeedRandom(1);
        Probe a;
        SnrActionParam p = Rain(2000, 4, 10, wind, rr.dropName);
        ASSERT_TRUE(a.Setup(&p));
        // Draws 41, 18467, 6334, 26500, 19169.
        EXPECT_EQ(a.mKind.rain.x[0], -59 + (wind > 0 ? -400 : wind < 0 ? 400 : 0));
        EXPECT_EQ(a.mKind.rain.y[0], -1000);
        EXPECT_EQ(a.mKind.rain.z[0], 33);
        // A negative clock is a wait before the fall: this drop starts after 334 ms.
        EXPECT_EQ(a.mKind.rain.t[0], -334);
        // The last three digits of the fourth and fifth draws show here: 26500 gives 500, half a
        // turn of phase, and 19169 gives 169, a scale of about 0.252.
        EXPECT_EQ(a.mKind.rain.phase[0], 500.0f * 0.001f * 6.2831855f);
        EXPECT_EQ(a.mKind.rain.scale[0], 169.0f * 0.0009f + 0.1f);
        EXPECT_EQ(rr.rig.mCache->GetReferences(rr.drop), held + 1);
        a.Release();
        EXPECT_EQ(rr.rig.mCache->GetReferences(rr.drop), held);
    }
}

TEST(ActionRain, DropsRespawnOnceTheyPassTheBottom)
{
    RainRig rr("rain_respawn");
    Probe a;
    SnrActionParam p = Rain(1000, 2, 0, 0, rr.dropName);
    ASSERT_TRUE(a.Setup(&p));
    a.Play();
    // The clocks are written directly, past the random waits from Setup, so one short frame
    // separates a drop that stays from one that respawns.
    a.mKind.rain.t[0] = 529;
    a.mKind.rain.t[1] = 530;
    a.Move(false, 4);  // 533: -1000 + 1599 stays; 534: -1000 + 1602 passes 600
    EXPECT_EQ(a.mKind.rain.t[0], 533);
    // Zero is allowed because the random wait may be nothing; the clock after a respawn lies
    // between -499 and 0.
    EXPECT_LE(a.mKind.rain.t[1], 0);
    EXPECT_GT(a.mKind.rain.t[1], -500);  // a respawn waits less than 500 ms
    EXPECT_TRUE(a.IsUpdated());
}

// Position, slant and colour are read from the quads that Draw leaves in the state, not from
// pixels, so the expected numbers can be exact.
TEST(ActionRain, DropQuadsFallAtTwoSpeedsWithSlantAndAlpha)
{
    RainRig rr("rain_quads", 4, 20);
    CDIBImage target, source;
    target.Create(100, 100);
    Pattern(source, 10, 10);
    CDIBCamera billboard;
    billboard.Initialize();
    billboard.mbEnable = 0;  // camera drawing off: Transform leaves the quads
    // The billboard flag counts even with camera drawing off: the drops then stand upright, which
    // is why the expected slant below is 0 with this camera.
    billboard.mbBillboard = 1;
    for (int wind : {0, 50, -50}) {
        for (bool camera : {false, true}) {
            SCOPED_TRACE(testing::Message() << wind << " " << camera);
            Probe a;
            SnrActionParam p = Rain(1000, 10, 0, wind, rr.dropName);
            ASSERT_TRUE(a.Setup(&p));
            a.Play();
            // The first five of the ten drops fall at 3000 and the other five at 5000, so at e =
            // 0.2 they are 600 and 1000 down. The two depths are there for the alpha check.
            for (int i = 0; i < 10; ++i) {
                a.mKind.rain.x[i] = 10 * i;
                a.mKind.rain.z[i] = i == 0 ? 100 : -99;
                a.mKind.rain.t[i] = 200;  // e = 0.2
                a.mKind.rain.scale[i] = 1.0f;
            }
            a.mKind.rain.t[9] = -1;  // waiting: not drawn
            // Cleared so that the check after the loop can tell an untouched quad: a fall computed
            // from a clock of -1 would put it near -1000, not at 0.
            a.mKind.rain.quad[9] = DIBVERTEX{};
            SnrDrawParam d = Request(&target, &source, 0, 0, 10, 10, 0xFF123456);
            d.pCamera = camera ? &billboard : nullptr;
            a.Draw(&d);
            for (int i = 0; i < 9; ++i) {
                const DIBVERTEX& q = a.mKind.rain.quad[i];
                // The drift depends on the sign of the wind, not its strength: 600 * 0.2 is 120
                // pixels for 50. The slant does use the strength: 20 * 50 / 100 is 10.
                const int v = wind == 0 ? 0 : (wind > 0 ? 600 : -600);
                EXPECT_EQ(q.pos[0].x, 10 * i + int(float(v) * 0.2f)) << i;
                EXPECT_EQ(q.pos[0].y, -1000 + (i < 5 ? 600 : 1000)) << i;
                // A drop 4 wide and 20 high spans 3 and 19, since corners name the last pixel and
                // not the one after it.
                EXPECT_EQ(q.pos[1].x - q.pos[0].x, 3) << i;
                EXPECT_EQ(q.pos[3].y - q.pos[0].y, 19) << i;
                const int slant = (wind == 0 || camera) ? 0 : wind / 5;  // 20 * wind / 100
                EXPECT_EQ(q.pos[3].x - q.pos[0].x, slant) << i;
                EXPECT_EQ(q.pos[2].x - q.pos[1].x, slant) << i;
                // Colour comes from the request and alpha from the depth: 100 gives 0x80, and -99
                // fades the drop out completely.
                EXPECT_EQ(q.color, (i == 0 ? 0x80000000u : 0u) | 0x123456u) << i;
            }
            EXPECT_EQ(a.mKind.rain.quad[9].pos[0].y, 0);
        }
    }
}

// Two drops over an opaque layer: with blend the drop of lower depth goes
// behind the layer, the other in front; without blend both are in front;
// stopped, they vanish at once.
TEST(ActionRain, DropsSplitAroundABlendedLayer)
{
    RainRig rr("rain_order", 2, 2);
    CDIBImage target, layer;
    target.Create(40, 20);
    layer.Create(40, 20);
    layer.FillFull(0xFF0000FF);
    Probe a;
    SnrActionParam p = Rain(1000, 2, 0, 0, rr.dropName);
    ASSERT_TRUE(a.Setup(&p));
    a.Play();
    // Drop 0 falls at 3000 (y + 300 at e = 0.1); drop 1 at 5000 (y + 500).
    a.mKind.rain.x[0] = 5, a.mKind.rain.y[0] = -295, a.mKind.rain.z[0] = 100, a.mKind.rain.t[0] = 100;
    // Both drops end on row 5, which is the row sampled below: -295 + 300 and -495 + 500.
    a.mKind.rain.x[1] = 25, a.mKind.rain.y[1] = -495, a.mKind.rain.z[1] = 50, a.mKind.rain.t[1] = 100;
    for (int i = 0; i < 2; ++i) a.mKind.rain.scale[i] = 1.0f;
    auto drawn = [&](bool blend) {
        // A fresh black target for each call keeps a drop of the previous draw from being counted
        // again.
        target.FillFull(0xFF000000);
        SnrDrawParam d = Request(&target, &layer, 0, 0, 40, 20, 0xFFFFFFFF, blend);
        a.Draw(&d);
        // The white drop shows in the green channel; the layer has none.
        auto visible = [&](int x) { return (target.GetRow(5)[x] >> 8 & 0xFF) > 16; };
        return std::pair{visible(5), visible(25)};
    };
    EXPECT_EQ(drawn(true), (std::pair{true, false}));   // z 50 sorted first: behind
    EXPECT_EQ(drawn(false), (std::pair{true, true}));
    // There is no Move between Stop and the next Draw, so it is Draw itself that leaves out the
    // drops of a stopped animation.
    a.Stop();
    EXPECT_EQ(drawn(false), (std::pair{false, false}));
    EXPECT_EQ(drawn(true), (std::pair{false, false}));
}

// The draw list's depth order as the engine has always sorted it: an exchange
// sort, in which equal depths do not keep their order.
void ExchangeSortByDepth(std::vector<DIBVERTEX*>& order)
{
    // The order among equal depths depends on the exact sequence of exchanges, so this loop must
    // stay as it is: it is the reference for SortRainOrder.
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j)
            if (order[j]->pos[0].z < order[i]->pos[0].z) std::swap(order[i], order[j]);
}

TEST(ActionRain, DepthOrderIsTheExchangeSortsTiesIncluded)
{
    // The lists hold addresses, so two quads of equal depth still count as different and a changed
    // tie fails the comparison. The quads are taken by reference for the same reason.
    auto sorted = [](std::vector<DIBVERTEX>& quads) {
        std::vector<DIBVERTEX*> order;
        for (DIBVERTEX& q : quads) order.push_back(&q);
        CDIBSnrAction::SortRainOrder(order.data(), int32_t(order.size()));
        return order;
    };
    // Depths 1, 1, 0: the exchange puts the third first and the two ones swap.
    std::vector<DIBVERTEX> three(3);
    const int16_t depths[] = {1, 1, 0};
    for (int i = 0; i < 3; ++i) three[size_t(i)].pos[0].z = depths[i];
    // One exchange happens, between the first and third places, and it carries the first quad
    // behind its equal. A stable sort would give third, first, second.
    EXPECT_EQ(sorted(three), (std::vector<DIBVERTEX*>{&three[2], &three[1], &three[0]}));

    // Random lists with few distinct depths (many ties), and some with many.
    std::mt19937 gen(20240611u);
    for (int trial = 0; trial < 400; ++trial) {
        // Short lists include lengths 0 and 1. The last ten trials use 3000 quads and still run
        // through all six spreads.
        const int n = trial < 390 ? int(gen() % 200) : 3000;
        const int spread = std::array{1, 2, 3, 5, 16, 40000}[size_t(trial) % 6];
        std::vector<DIBVERTEX> quads(static_cast<size_t>(n));
        // Depths are centred on zero to fit 16 bits: a spread of 40000 gives -20000 to 19999, and
        // a spread of 1 makes every depth equal.
        for (DIBVERTEX& q : quads) q.pos[0].z = int16_t(int(gen() % uint32_t(spread)) - spread / 2);
        std::vector<DIBVERTEX*> want;
        for (DIBVERTEX& q : quads) want.push_back(&q);
        ExchangeSortByDepth(want);
        ASSERT_EQ(sorted(quads), want) << "trial " << trial << ", " << n << " quads, spread " << spread;
    }
}

TEST(ActionRain, MissingSpriteAndZeroFallTimeStayDefined)
{
    RainRig rr("rain_missing");
    CDIBImage target, layer;
    target.Create(16, 16);
    Pattern(layer, 16, 16);

    Probe missing;
    SnrActionParam p = Rain(1000, 50, 5, 20, "NOSUCHDROP");
    // Setup reports the failure but leaves the object set up, so Play, Move and Draw remain
    // callable and the layer is still shown.
    EXPECT_FALSE(missing.Setup(&p));
    EXPECT_TRUE(missing.IsSetup());
    missing.Play();
    missing.Move(false, 30);
    SnrDrawParam d = Request(&target, &layer, 0, 0, 16, 16);
    target.FillFull(0);
    missing.Draw(&d);  // the layer alone
    EXPECT_EQ(target.GetRow(3)[4], layer.GetRow(3)[4]);
    // Saved with the record's name, so a later load can try again.
    std::vector<uint8_t> bytes = Saved(missing);
    ASSERT_EQ(bytes.size(), 285u);
    // The rain part follows the 217 bytes common to all kinds, and the name starts four bytes into
    // it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[221])), "NOSUCHDROP");
    Probe loaded;
    ByteReader in(bytes.data(), bytes.size());
    // Load succeeds with the same missing sprite that makes Setup return false: its result tells
    // whether the record could be read.
    EXPECT_TRUE(loaded.Load(in));
    loaded.Move(false, 30);
    loaded.Draw(&d);

    // A fall time of zero or less cannot serve as a divisor for the fall. No positions are
    // checked; the frames just have to run through.
    for (int fall : {0, -20}) {
        Probe zero;
        SnrActionParam z = Rain(fall, 8, 5, 10, rr.dropName);
        ASSERT_TRUE(zero.Setup(&z));
        zero.Play();
        for (int f = 0; f < 4; ++f) zero.Move(false, 30);
        zero.Draw(&d);
    }

    Probe tooMany;
    // One drop above the limit is refused, and the calls after it must cope with an animation that
    // has no drops placed.
    SnrActionParam many = Rain(1000, kSnrRainMaxDrops + 1, 0, 0, rr.dropName);
    EXPECT_FALSE(tooMany.Setup(&many));
    tooMany.Play();
    tooMany.Move(false, 30);
    tooMany.Draw(&d);
}

// Running drop positions are not restored from a record: Load draws new ones from the random
// numbers, just as Setup does.
TEST(ActionRain, LoadPlacesDropsAfresh)
{
    RainRig rr("rain_load");
    const int32_t held = rr.rig.mCache->GetReferences(rr.drop);
    Probe a;
    SnrActionParam p = Rain(800, 6, 3, 0, rr.dropName);
    ASSERT_TRUE(a.Setup(&p));
    a.Play();
    for (int f = 0; f < 10; ++f) a.Move(false, 30);
    std::vector<uint8_t> bytes = Saved(a);
    keva::SeedRandom(77);
    Probe fresh;
    ASSERT_TRUE(fresh.Setup(&p));
    // The same seed before Load as before the fresh Setup makes the two placements comparable. The
    // 300 ms played by the first animation must not show in them.
    keva::SeedRandom(77);
    Probe loaded;
    ByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded.Load(in));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(loaded.mKind.rain.x[i], fresh.mKind.rain.x[i]);
        EXPECT_EQ(loaded.mKind.rain.t[i], fresh.mKind.rain.t[i]);
    }
    EXPECT_TRUE(loaded.IsPlaying());
    // Three animations are alive here, and each holds its own reference to the drop.
    EXPECT_EQ(rr.rig.mCache->GetReferences(rr.drop), held + 3);
}

// ---- fire ----

TEST(ActionFire, SetupWarmsUpFromTheRecord)
{
    keva::SeedRandom(9);
    Probe a;
    SnrActionParam p = Fire(8000, 300, 600, 1);
    ASSERT_TRUE(a.Setup(&p));
    ASSERT_NE(a.mKind.pFire, nullptr);
    EXPECT_EQ(a.mKind.pFire->mnHeatBase, 8000);
    EXPECT_EQ(a.mKind.pFire->mnCenter, 300);
    EXPECT_EQ(a.mKind.pFire->mnWidth, 600);
    // The warm-up leaves the drawing size at zero, so a fire that was set up but not yet moved has
    // nothing to draw.
    EXPECT_EQ(a.mKind.pFire->mnDrawW, 0);

    keva::SeedRandom(9);
    CDIBFireEx same;
    ASSERT_TRUE(same.Initialize());
    same.SetMove(true, true);
    // Base, centre and width go in before the 1000 ms step, because the heat field is computed
    // from them. With the same seed it must then match number for number.
    same.mnHeatBase = 8000;
    same.mnCenter = 300;
    same.mnWidth = 600;
    same.Move(1000);
    EXPECT_EQ(std::memcmp(same.GetHeat(), a.mKind.pFire->GetHeat(), sizeof(int32_t) * 800 * 150), 0);
}

class ActionFireFront : public testing::TestWithParam<int> {};

TEST_P(ActionFireFront, StopFreezesTheFireAndFrontPicksTheOrder)
{
    CDIBImage target, layer, layerOnly;
    target.Create(80, 40);
    layerOnly.Create(80, 40);
    layer.Create(80, 40);
    layer.FillFull(0xFF000040);
    layerOnly.FillFull(0xFF000040);
    SnrDrawParam d = Request(&target, &layer, 0, 0, 80, 40);

    {
        const int front = GetParam();
        Probe a;
        SnrActionParam p = Fire(10000, 400, 800, front);
        ASSERT_TRUE(a.Setup(&p));
        // Drawn before it was ever played: the fire has no rectangle yet.
        target.FillFull(0);
        a.Draw(&d);
        EXPECT_TRUE(keva_test::ImagesEqual(layerOnly, target));

        a.Play();
        a.Move(false, 30);
        target.FillFull(0);
        a.Draw(&d);
        // The layer is opaque and covers the whole target, so a fire drawn before it (front 0)
        // leaves no trace, while one drawn after it changes the picture.
        EXPECT_EQ(keva_test::ImagesEqual(layerOnly, target), front == 0);

        a.Stop();
        a.Move(false, 30);
        EXPECT_FALSE(a.IsActive());
        // Taken after the Move that ends the animation, so it is the state the fire must keep from
        // here on.
        std::vector<int32_t> heat(a.mKind.pFire->GetHeat(), a.mKind.pFire->GetHeat() + 800 * 150);
        a.Move(false, 30);
        // Play followed at once by Stop makes the animation active again, so the next Move does
        // run its ending step, yet the heat must not change.
        a.Play();
        a.Stop();
        a.Move(false, 30);  // stopped: the fire image is not moved
        EXPECT_EQ(std::memcmp(heat.data(), a.mKind.pFire->GetHeat(), heat.size() * 4), 0);
        CDIBImage frozen;
        frozen.Create(80, 40);
        frozen.FillFull(0);
        SnrDrawParam df = Request(&frozen, &layer, 0, 0, 80, 40);
        a.Draw(&df);
        // The frozen fire is still drawn after the end, with the same order around the layer as
        // while it played.
        EXPECT_EQ(keva_test::ImagesEqual(layerOnly, frozen), front == 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Front, ActionFireFront, testing::Values(1, 0));

}  // namespace
