// Layer animations: the state flags frame by frame for every kind, dispatch,
// the save record of each kind (sizes, byte-exact round trips, never-used
// slots), the 256 records of the pages, and the rotation and scroll motion.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "graphics/CDIBImage.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrAction.h"
#include "scenario/CDIBSnrVVram.h"
#include "core/Random.h"
#include "tests/scenario/ActionProbe.h"
#include "tests/support/ImageDiff.h"

using namespace action_test;

namespace {

struct Flags {
    int active, playing, updated, started, stopped;
    bool operator==(const Flags&) const = default;
};
Flags Of(const CDIBSnrAction& a)
{
    return {a.IsActive(), a.IsPlaying(), a.IsUpdated(), a.IsStarted(), a.IsStopped()};
}
void PrintTo(const Flags& f, std::ostream* os)
{
    *os << "{a" << f.active << " p" << f.playing << " u" << f.updated << " s" << f.started << " e" << f.stopped
        << "}";
}

TEST(Action, FlagsFrameByFrameForEveryKind)
{
    RainRig rr("action_flags");
    ASSERT_NE(rr.drop, nullptr);
    const SnrActionParam kinds[] = {Rot(1000, 0, 0), Scroll(1000, false, false, {{0, 0, 0}, {100, 0, 0}}),
                                    Raster(250, 0, 0, 10, 0), Rain(1000, 10, 0, 0, rr.dropName), Fire()};
    for (const SnrActionParam& p : kinds) {
        SCOPED_TRACE(p.nType);
        CDIBSnrAction a;
        ASSERT_TRUE(a.Setup(&p));
        EXPECT_TRUE(a.IsSetup());
        EXPECT_EQ(Of(a), (Flags{0, 0, 0, 0, 0}));
        a.Move(false, 30);  // set up, not played: nothing moves
        EXPECT_EQ(Of(a), (Flags{0, 0, 0, 0, 0}));
        a.Play();
        EXPECT_EQ(Of(a), (Flags{1, 1, 0, 0, 0}));
        a.Move(false, 30);
        EXPECT_EQ(Of(a), (Flags{1, 1, 1, 1, 0}));
        a.Move(true, 30);  // the page skip changes nothing
        EXPECT_EQ(Of(a), (Flags{1, 1, 1, 1, 0}));
        a.Stop();
        EXPECT_EQ(Of(a), (Flags{1, 0, 1, 1, 0}));
        a.Move(false, 30);  // the last Move (a raster without fade-out ends at once)
        EXPECT_EQ(Of(a), (Flags{0, 0, 1, 1, 1}));
        // Ended: Move does nothing and updated keeps its last value, so the
        // layer goes on being redrawn every frame until the animation is
        // played again or freed.
        a.Move(false, 30);
        EXPECT_EQ(Of(a), (Flags{0, 0, 1, 1, 1}));
        a.Play();
        EXPECT_EQ(Of(a), (Flags{1, 1, 1, 0, 1}));
        a.Release();
        EXPECT_FALSE(a.IsSetup());
        EXPECT_EQ(Of(a), (Flags{0, 0, 0, 0, 0}));
        EXPECT_EQ(a.GetParam().nType, p.nType);  // the record stays
    }
}

TEST(Action, UnknownTypeStaysSetUpAndDoesNothing)
{
    CDIBSnrAction a;
    SnrActionParam p = Blank(9);
    EXPECT_FALSE(a.Setup(&p));
    EXPECT_TRUE(a.IsSetup());
    a.Play();
    a.Move(false, 30);
    EXPECT_FALSE(a.IsUpdated());
    CDIBImage target, source;
    Pattern(source, 8, 8);
    target.Create(8, 8);
    target.FillFull(0xFF000000);
    SnrDrawParam d = Request(&target, &source, 0, 0, 8, 8);
    a.Draw(&d);
    EXPECT_TRUE(keva_test::RectIs(target, 0, 0, 8, 8, 0xFF000000));
    EXPECT_EQ(Saved(a).size(), kSnrActionRecordHead);

    CDIBSnrAction none;  // not set up: draws nothing
    none.Draw(&d);
    EXPECT_TRUE(keva_test::RectIs(target, 0, 0, 8, 8, 0xFF000000));
}

TEST(Action, NeverUsedSlotSavesZeros)
{
    CDIBSnrAction a;
    std::vector<uint8_t> bytes = Saved(a);
    ASSERT_EQ(bytes.size(), 217u);
    for (uint8_t b : bytes) ASSERT_EQ(b, 0);
    // Released after use: flags and type are zero again, but the set-up
    // record is kept and saved as it was.
    SnrActionParam p = Rot(1000, 0, 0);
    a.Setup(&p);
    a.Play();
    a.Move(false, 30);
    a.Release();
    bytes = Saved(a);
    ASSERT_EQ(bytes.size(), 217u);
    for (size_t i = 0; i < 9; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[9], 1);
    EXPECT_EQ(bytes[13] | bytes[14] << 8, 1000);
}

TEST(Action, SaveRecordsRoundTripByteExactAtTheirSizes)
{
    RainRig rr("action_records");
    ASSERT_NE(rr.drop, nullptr);
    struct Case {
        SnrActionParam param;
        size_t size;
    };
    const Case cases[] = {
        {Rot(1000, 3, 1), 225},
        {Scroll(900, true, true, {{1, 2, 3}, {40, 50, 60}, {-7, 8, -9}}), 221},
        {Raster(250, 100, 200, 12, 2), 229},
        {Rain(1500, 20, 8, -30, rr.dropName), 285},
        {Fire(9000, 300, 500, 0), 217},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param.nType);
        CDIBSnrAction a;
        a.Setup(&c.param);
        a.Play();
        for (int i = 0; i < 7; ++i) a.Move(false, 33);
        if (c.param.nType == SNRACT_SCROLL) a.Stop();
        std::vector<uint8_t> first = Saved(a);
        ASSERT_EQ(first.size(), c.size);
        EXPECT_EQ(first[0], a.IsActive());
        EXPECT_EQ(first[2], uint8_t(c.param.nType));

        CDIBSnrAction b;
        ByteReader in(first.data(), first.size());
        ASSERT_TRUE(b.Load(in));
        EXPECT_EQ(in.Pos(), first.size());
        EXPECT_EQ(Saved(b), first);
        EXPECT_EQ(Of(b), Of(a));

        // A short record fails cleanly and leaves the object free.
        CDIBSnrAction shortOne;
        ByteReader cut(first.data(), first.size() - 1);
        EXPECT_FALSE(shortOne.Load(cut));
        EXPECT_FALSE(shortOne.IsSetup());
    }
}

TEST(Action, SavedRecordLayout)
{
    CDIBSnrAction a;
    SnrActionParam p = Rot(1000, 2, 0);
    a.Setup(&p);
    a.Play();
    a.Move(false, 1300);  // one turn, 300 ms into the next
    std::vector<uint8_t> b = Saved(a);
    ByteReader r(b.data(), b.size());
    EXPECT_EQ(r.U8(), 1);         // active
    EXPECT_EQ(r.U8(), 1);         // playing
    EXPECT_EQ(r.I32(), 1);        // type
    EXPECT_EQ(r.U8(), 1);         // updated
    EXPECT_EQ(r.U8(), 1);         // started
    EXPECT_EQ(r.U8(), 0);         // stopped
    EXPECT_EQ(r.I32(), 1);        // record: type
    EXPECT_EQ(r.I32(), 1000);     // period
    EXPECT_EQ(r.I32(), 2);        // repeat
    EXPECT_EQ(r.I32(), 0);        // direction
    r.Seek(217);
    EXPECT_EQ(r.I32(), 300);      // elapsed
    EXPECT_EQ(r.I32(), 1);        // turns

    // Raster: the period is stored doubled and is not doubled again by Load.
    CDIBSnrAction ras;
    SnrActionParam rp = Raster(250, 0, 0, 10, 0);
    ras.Setup(&rp);
    EXPECT_EQ(ras.GetParam().raster.nPeriod, 500);
    std::vector<uint8_t> rb = Saved(ras);
    ByteReader rr(rb.data(), rb.size());
    rr.Seek(9 + 12);
    EXPECT_EQ(rr.I32(), 500);
    CDIBSnrAction loaded;
    ByteReader in(rb.data(), rb.size());
    ASSERT_TRUE(loaded.Load(in));
    EXPECT_EQ(loaded.GetParam().raster.nPeriod, 500);
}

TEST(Action, AllSlotsRoundTripThroughThePagesRecord)
{
    RainRig rr("action_pages");
    ASSERT_NE(rr.drop, nullptr);
    CDIBSprite* picture = new CDIBSprite;
    Pattern(*picture, 64, 48);
    picture->SetUniqueName();
    ASSERT_TRUE(rr.rig.mCache->Add(picture));
    const std::string pictureName = rr.rig.mCache->GetDataID(picture);

    CDIBSnrVVram pages;
    ASSERT_TRUE(pages.Initialize());
    keva::SeedRandom(5);
    for (int n = 0; n < kSnrActionCount; ++n) {
        SnrActionParam p;
        switch (n % 6) {
        case 0: p = Rot(700 + n, n % 3, n % 2); break;
        case 1: p = Scroll(500 + n, n % 2, n % 4 == 1, {{n, 0, 0}, {0, n, 5}, {n, n, -5}}); break;
        case 2: p = Raster(100 + n, n % 50, 30, n % 20, n % 3); break;
        case 3: p = Rain(1000, 3, 4, n - 128, rr.dropName); break;
        case 4:
            if (n != 4) continue;  // one fire: each warms up for a second
            p = Fire(10000, 400, 800, n % 2);
            break;
        default: continue;  // never used
        }
        CDIBSnrAction* a = pages.GetAction(n + 1);
        ASSERT_NE(a, nullptr);
        a->Setup(&p);
        if (n % 5 != 0) a->Play();
    }
    // Three back layers drawn through a rotation, a scroll and a raster.
    for (int i = 0; i < 3; ++i) {
        CDIBSnrLayer* layer = pages.GetBackLayer(i);
        ASSERT_TRUE(layer->SetImage(pictureName.c_str()));
        layer->SetPos(100 * i, 50, 0);
        layer->SetAction(1 + 6 * 3 + i + 6);  // animations 24, 25, 26: rot, scroll, raster
    }
    for (int f = 0; f < 5; ++f) pages.Move(false, 30);

    std::vector<uint8_t> first;
    ByteWriter w(first);
    pages.Save(w);

    CDIBSnrVVram again;
    ASSERT_TRUE(again.Initialize());
    ByteReader in(first.data(), first.size());
    ASSERT_TRUE(again.Load(in));
    std::vector<uint8_t> second;
    ByteWriter w2(second);
    again.Save(w2);
    EXPECT_EQ(second, first);

    // The back page composed again from the loaded layers and animations
    // equals the original's.
    CDIBImage a, b;
    a.Create(800, 600);
    b.Create(800, 600);
    a.FillFull(0);
    b.FillFull(0);
    for (int i = 0; i < 3; ++i) {
        pages.GetBackLayer(i)->Draw(&a, nullptr);
        again.GetBackLayer(i)->Draw(&b, nullptr);
    }
    EXPECT_TRUE(keva_test::ImagesEqual(a, b));
    EXPECT_FALSE(keva_test::RectIs(a, 0, 0, 800, 600, 0));
}

// ---- rotation ----

TEST(Action, RotationCountsTurnsAndRestsAfterTheLast)
{
    Probe a;
    SnrActionParam p = Rot(1000, 2, 0);
    a.Setup(&p);
    a.Play();
    Probe* probe = &a;
    a.Move(false, 250);
    EXPECT_EQ(probe->mKind.nRotTime, 250);
    EXPECT_EQ(probe->mKind.nRotCount, 0);
    EXPECT_FLOAT_EQ(probe->RotAngle(), 0.25f * 6.2831855f);
    a.Move(false, 750);  // one turn: the angle restarts from 0
    EXPECT_EQ(probe->mKind.nRotTime, 0);
    EXPECT_EQ(probe->mKind.nRotCount, 1);
    EXPECT_EQ(probe->RotAngle(), 0.0f);
    a.Move(false, 1000);  // the second and last: rest at the start angle
    EXPECT_EQ(probe->mKind.nRotTime, 0);
    EXPECT_EQ(probe->mKind.nRotCount, 2);
    EXPECT_TRUE(a.IsUpdated());
    a.Move(false, 300);
    EXPECT_EQ(probe->mKind.nRotTime, 0);
    EXPECT_FALSE(a.IsUpdated());
    EXPECT_TRUE(a.IsActive());

    // Without end, a frame longer than the period subtracts it only once.
    Probe e;
    SnrActionParam pe = Rot(1000, 0, 1);
    e.Setup(&pe);
    e.Play();
    Probe* pr = &e;
    EXPECT_FLOAT_EQ(pr->RotAngle(), 6.2831855f);  // direction 1 at 0: a whole turn
    e.Move(false, 2500);
    EXPECT_EQ(pr->mKind.nRotTime, 1500);
    EXPECT_EQ(pr->mKind.nRotCount, 1);
    e.Move(false, 0);
    EXPECT_EQ(pr->mKind.nRotTime, 500);
    EXPECT_EQ(pr->mKind.nRotCount, 2);
    EXPECT_FLOAT_EQ(pr->RotAngle(), 0.5f * 6.2831855f);
}

TEST(Action, RotationCornersTurnAnticlockwiseForDirectionZero)
{
    CDIBImage target, source;
    target.Create(200, 200);
    Pattern(source, 100, 100);
    SnrDrawParam d = Request(&target, &source, 50, 50, 100, 100);
    struct Case {
        int direction, elapsed;
        int corners[4][2];  // TL, TR, BR, BL after the turn, within one pixel
    };
    const Case cases[] = {
        // A quarter turn anticlockwise on screen: the top-left corner goes to the bottom-left.
        {0, 250, {{50, 150}, {50, 50}, {150, 50}, {150, 150}}},
        // Clockwise: the top-left corner goes to the top-right.
        {1, 250, {{150, 50}, {150, 150}, {50, 150}, {50, 50}}},
        // Half a turn.
        {0, 500, {{150, 150}, {50, 150}, {50, 50}, {150, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.elapsed);
        Probe a;
        SnrActionParam p = Rot(1000, 0, c.direction);
        a.Setup(&p);
        a.Play();
        a.Move(false, c.elapsed);
        a.Draw(&d);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(a.mKind.quad.pos[i].x, c.corners[i][0], 1) << i;
            EXPECT_NEAR(a.mKind.quad.pos[i].y, c.corners[i][1], 1) << i;
        }
        EXPECT_EQ(a.mKind.quad.src[2].u, 99);
        EXPECT_EQ(a.mKind.quad.src[2].v, 99);
    }
    // At angle 0 the quad is the unturned picture, w - 1 and h - 1 across.
    Probe a;
    SnrActionParam p = Rot(1000, 0, 0);
    a.Setup(&p);
    a.Draw(&d);
    EXPECT_EQ(a.mKind.quad.pos[0].x, 50);
    EXPECT_EQ(a.mKind.quad.pos[2].x, 149);
    EXPECT_EQ(a.mKind.quad.pos[2].y, 149);
}

TEST(Action, RotationWithoutAPositivePeriodStaysUpright)
{
    for (int period : {0, -5}) {
        Probe a;
        SnrActionParam p = Rot(period, 3, 1);
        a.Setup(&p);
        a.Play();
        a.Move(false, 30);
        EXPECT_EQ(a.RotAngle(), 0.0f);
        EXPECT_EQ(a.mKind.nRotCount, 1);
        EXPECT_EQ(a.mKind.nRotTime, 0);
        a.Move(false, 30);
        a.Move(false, 30);
        a.Move(false, 30);
        EXPECT_EQ(a.mKind.nRotCount, 3);
        EXPECT_FALSE(a.IsUpdated());
    }
}

// ---- scroll ----

TEST(Action, ScrollPositionsAlongThePath)
{
    struct Case {
        const char* name;
        SnrActionParam param;
        std::vector<std::tuple<int, int, int, int, int>> frames;  // ms, X, Y, Z, updated
    };
    const Case cases[] = {
        {"two points once",
         Scroll(1000, false, false, {{0, 0, 0}, {100, 0, 0}}),
         {{250, 25, 0, 0, 1}, {250, 50, 0, 0, 1}, {500, 100, 0, 0, 1}, {300, 100, 0, 0, 0}}},
        {"three points, corner",
         Scroll(1000, false, false, {{0, 0, 0}, {100, 0, 0}, {100, 100, 10}}),
         {{500, 100, 0, 0, 1}, {250, 100, 50, 5, 1}, {250, 100, 100, 10, 1}}},
        {"looping",
         Scroll(1000, true, false, {{0, 0, 0}, {100, 0, 0}}),
         {{900, 90, 0, 0, 1}, {300, 20, 0, 0, 1}, {800, 0, 0, 0, 1}}},
        {"all points equal", Scroll(1000, false, false, {{7, 8, 9}, {7, 8, 9}, {7, 8, 9}}), {{500, 7, 8, 9, 1}}},
        {"one point", Scroll(1000, true, true, {{-3, 4, 5}}), {{10, -3, 4, 5, 1}}},
        {"curve ends", Scroll(1000, false, true, {{0, 0, 0}, {50, 80, 0}, {100, 0, 0}}),
         {{0, 0, 0, 0, 1}, {1000, 100, 0, 0, 1}}},
        {"no duration", Scroll(0, true, false, {{0, 0, 0}, {100, 0, 0}}), {{30, 100, 0, 0, 0}}},
        {"count beyond 16 keeps 16", [] {
             SnrActionParam p = Scroll(1000, false, false, {{0, 0, 0}});
             p.scroll.nCount = 40;
             for (int i = 0; i < 16; ++i) p.scroll.nX[i] = i * 10;
             return p;
         }(),
         {{1000, 150, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe a;
        a.Setup(&c.param);
        a.Play();
        for (const auto& [ms, X, Y, Z, updated] : c.frames) {
            a.Move(false, ms);
            int32_t x = 0, y = 0, z = 0;
            a.ScrollPosition(x, y, z);
            EXPECT_EQ(x, X) << ms;
            EXPECT_EQ(y, Y) << ms;
            EXPECT_EQ(z, Z) << ms;
            EXPECT_EQ(a.IsUpdated(), updated != 0) << ms;
        }
    }
}

TEST(Action, ScrollDrawsAtThePathNotAtTheLayer)
{
    CDIBImage target, source;
    target.Create(64, 32);
    target.FillFull(0xFF000000);
    Pattern(source, 8, 4);
    Probe a;
    SnrActionParam p = Scroll(1000, false, false, {{0, 0, 0}, {40, 20, 0}});
    a.Setup(&p);
    a.Play();
    a.Move(false, 500);
    SnrDrawParam d = Request(&target, &source, 3, 3, 8, 4);
    a.Draw(&d);
    EXPECT_EQ(a.mKind.quad.pos[0].x, 20);
    EXPECT_EQ(a.mKind.quad.pos[0].y, 10);
    EXPECT_EQ(a.mKind.quad.pos[2].x, 27);
    EXPECT_EQ(a.mKind.quad.pos[2].y, 13);
    EXPECT_EQ(target.GetRow(10)[20], source.GetRow(0)[0]);
    EXPECT_EQ(target.GetRow(3)[3], 0xFF000000u);
}

}  // namespace
