// Fire images: palette, heat colouring and tint, the rise rule, the 10 ms steps
// and their remainder, the spawn draws in column order, and a stored checksum
// of the field after a second of burning.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/CDIBFire.h"
#include "graphics/CDIBFireEx.h"
#include "core/Random.h"
#include "tests/support/ImageDiff.h"

namespace {

constexpr int W = fire::kWidth;
constexpr int H = fire::kHeight;

int32_t& Cell(int32_t* heat, int row, int column) { return heat[row * W + column]; }

uint32_t Fnv(const void* data, size_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// The bottom row that one step of the even spawn produces from the generator.
std::vector<int32_t> EvenSpawnRow(int32_t base)
{
    std::vector<int32_t> row(W);
    for (int k = 0; k < W; ++k) row[size_t(k)] = keva::Random() % 100 >= 40 ? 0 : keva::Random() % 1000 + base;
    return row;
}

TEST(FireImage, PaletteRampsRedThenYellowThenWhite)
{
    uint32_t pal[fire::kPaletteSize];
    fire::FillPalette(pal);
    EXPECT_EQ(pal[0], 0x00000000u);
    EXPECT_EQ(pal[1], 0x00010000u);
    EXPECT_EQ(pal[255], 0x00FF0000u);
    EXPECT_EQ(pal[256], 0x00FF0000u);
    EXPECT_EQ(pal[300], 0x00FF2C00u);
    EXPECT_EQ(pal[511], 0x00FFFF00u);
    EXPECT_EQ(pal[512], 0x00FFFF00u);
    EXPECT_EQ(pal[767], 0x00FFFFFFu);
}

TEST(FireImage, InitializeSetsFieldCropAndDefaults)
{
    CDIBFireEx f;
    EXPECT_EQ(f.mbMove, 0);
    EXPECT_EQ(f.GetHeat(), nullptr);
    ASSERT_TRUE(f.Initialize());
    EXPECT_EQ(f.GetWidth(), 800);
    EXPECT_EQ(f.GetHeight(), 150);
    EXPECT_EQ(f.mnHeatBase, 10000);
    EXPECT_EQ(f.mnCropU, 80);
    EXPECT_EQ(f.mnCropV, 15);
    EXPECT_EQ(f.mnCropW, 640);
    EXPECT_EQ(f.mnCropH, 120);
    EXPECT_EQ(f.mDrawColor, 0xFFFFFFFFu);
    EXPECT_EQ(f.mnCenter, 400);
    EXPECT_EQ(f.mnWidth, 800);
    EXPECT_EQ(f.mnDrawW, 800);
    EXPECT_EQ(f.mnDrawH, 150);
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(f.GetHeat()[i], 0);
}

TEST(FireImage, StepsInWholeTenMillisecondsAndKeepTheRest)
{
    CDIBFire f;
    ASSERT_TRUE(f.Initialize());
    // Not moving: no time is kept, nothing is drawn from the generator.
    keva::SeedRandom(7);
    f.Move(25);
    EXPECT_EQ(f.GetLeftTime(), 0);
    EXPECT_EQ(keva::RandomState(), 7u);

    f.SetMove(true, true);
    keva::SeedRandom(1);
    f.Move(25);  // two steps, 5 ms kept
    EXPECT_EQ(f.GetLeftTime(), 5);
    keva::SeedRandom(1);
    EvenSpawnRow(10000);
    std::vector<int32_t> second = EvenSpawnRow(10000);
    const uint32_t after = keva::RandomState();
    for (int k = 0; k < W; ++k) ASSERT_EQ(f.GetHeat()[(H - 1) * W + k], second[size_t(k)]) << k;

    keva::SeedRandom(after);
    f.Move(4);  // 9 ms: no step, no draw
    EXPECT_EQ(f.GetLeftTime(), 9);
    EXPECT_EQ(keva::RandomState(), after);
    f.Move(1);  // the third step
    EXPECT_EQ(f.GetLeftTime(), 0);
    EXPECT_NE(keva::RandomState(), after);

    // Stopping drops the remainder.
    f.Move(7);
    f.SetMove(false, false);
    f.Move(7);
    EXPECT_EQ(f.GetLeftTime(), 0);
}

TEST(FireImage, HeatRisesFromTheTwoRowsBelowAndCools)
{
    CDIBFire f;
    ASSERT_TRUE(f.Initialize());
    f.SetMove(true, true);
    f.mnHeatBase = -100000;  // spawned cells stay far below the rows we look at
    Cell(f.GetHeat(), 50, 100) = 400;
    f.Move(10);
    int32_t* h = f.GetHeat();
    // Row 49 is written from rows 50 and 51, row 48 from rows 49 (not yet
    // written) and 50: both rise from the cell of the step before.
    EXPECT_EQ(Cell(h, 49, 99), 93);
    EXPECT_EQ(Cell(h, 49, 100), 93);
    EXPECT_EQ(Cell(h, 49, 101), 93);
    EXPECT_EQ(Cell(h, 48, 100), 93);
    EXPECT_EQ(Cell(h, 48, 99), 0);
    EXPECT_EQ(Cell(h, 50, 100), 0);
    // v below 8 cools to nothing: 31 / 4 = 7.
    f.SetMove(true, true);
    Cell(f.GetHeat(), 50, 100) = 31;
    f.Move(10);
    EXPECT_EQ(Cell(f.GetHeat(), 49, 100), 0);
    EXPECT_EQ(Cell(f.GetHeat(), 48, 100), 0);
}

TEST(FireImage, HeatColoursWithAlphaAndTintMakesOpaque)
{
    CDIBFire f;
    ASSERT_TRUE(f.Initialize());
    f.SetMove(true, true);
    int32_t* h = f.GetHeat();
    Cell(h, 10, 10) = 900;
    Cell(h, 10, 12) = 767;
    Cell(h, 10, 14) = 1;
    Cell(h, 10, 16) = 300;
    Cell(h, 149, 0) = -5;  // only a negative base makes these: drawn empty
    f.Move(0);             // colours without a step
    EXPECT_EQ(f.GetRow(10)[10], 0x80FFFFFFu);
    EXPECT_EQ(f.GetRow(10)[12], 0x80FFFFFFu);
    EXPECT_EQ(f.GetRow(10)[14], 0x00010000u);
    EXPECT_EQ(f.GetRow(10)[16], uint32_t(300 * 128 / 767) << 24 | 0x00FF2C00u);
    EXPECT_EQ(f.GetRow(10)[11], 0u);
    EXPECT_EQ(f.GetRow(149)[0], 0u);

    f.SetDrawParam(0, 0, 800, 150, 0xFFFFFFFF, 10, 0, 0);
    f.Move(0);
    EXPECT_EQ(f.GetRow(10)[11], 0xFF0A0000u);  // empty cell: opaque red 10
    EXPECT_EQ(f.GetRow(10)[16], 0xFFFF2C00u);
    f.SetDrawParam(0, 0, 800, 150, 0xFFFFFFFF, -300, 5, 300);
    f.Move(0);
    EXPECT_EQ(f.GetRow(10)[14], 0xFF0005FFu);  // red 1 - 300 held at 0, blue held at 255
}

TEST(FireImage, QuadMapsTheCropOntoTheDrawRectangle)
{
    CDIBFire f;
    ASSERT_TRUE(f.Initialize());
    f.SetMove(true, true);
    f.SetDrawParam(10, 20, 300, 100, 0x80FFFFFF, 0, 0, 0);
    f.Move(0);  // the even fire builds its quad in Move
    const DIBVERTEX& q = f.GetQuad();
    EXPECT_EQ(q.pos[0].x, 10);
    EXPECT_EQ(q.pos[0].y, 20);
    EXPECT_EQ(q.pos[1].x, 310);
    EXPECT_EQ(q.pos[2].y, 120);
    EXPECT_EQ(q.pos[3].x, 10);
    EXPECT_EQ(q.src[0].u, 80);
    EXPECT_EQ(q.src[0].v, 15);
    EXPECT_EQ(q.src[2].u, 720);
    EXPECT_EQ(q.src[2].v, 135);
    EXPECT_EQ(q.color, 0x80FFFFFFu);

    CDIBFireEx g;
    ASSERT_TRUE(g.Initialize());
    g.SetMove(true, true);
    g.SetDrawParam(1, 2, 3, 4, 0xFFFFFFFF, 0, 0, 0);
    EXPECT_EQ(g.GetQuad().pos[1].x, 0);  // the centred fire builds it in Draw
    CDIBImage target;
    ASSERT_TRUE(target.Create(8, 8));
    g.Draw(&target);
    EXPECT_EQ(g.GetQuad().pos[1].x, 4);
    EXPECT_EQ(g.GetQuad().pos[2].y, 6);
}

TEST(FireImage, DrawsOnlyWhileMoving)
{
    CDIBFireEx f;
    ASSERT_TRUE(f.Initialize());
    f.SetMove(true, true);
    f.SetDrawParam(0, 0, 64, 32, 0xFFFFFFFF, 0, 0, 0);
    keva::SeedRandom(3);
    f.Move(1000);
    CDIBImage target;
    ASSERT_TRUE(target.Create(64, 32));
    target.FillFull(0xFF000000);
    f.SetMove(false, false);
    f.Draw(&target);
    EXPECT_TRUE(keva_test::RectIs(target, 0, 0, 64, 32, 0xFF000000));
    f.SetMove(true, false);
    f.Draw(&target);
    EXPECT_FALSE(keva_test::RectIs(target, 0, 0, 64, 32, 0xFF000000));

    // A fire that was never initialised moves and draws nothing.
    CDIBFireEx none;
    none.SetMove(true, true);
    none.Move(100);
    none.Draw(&target);
    EXPECT_EQ(none.GetLeftTime(), 0);
}

TEST(FireImage, CentredSpawnChanceFallsOffTowardHalfTheSpread)
{
    CDIBFireEx f;
    ASSERT_TRUE(f.Initialize());
    EXPECT_EQ(f.SpawnChance(400), 40);
    EXPECT_EQ(f.SpawnChance(0), 0);
    EXPECT_EQ(f.SpawnChance(200), 20);
    EXPECT_EQ(f.SpawnChance(600), 20);
    EXPECT_EQ(f.SpawnChance(799), 0);

    // A spread below 2: only the centre column can burn, and nothing divides by 0.
    f.mnWidth = 1;
    EXPECT_EQ(f.SpawnChance(400), 40);
    EXPECT_EQ(f.SpawnChance(401), 0);
    f.mnWidth = 0;
    EXPECT_EQ(f.SpawnChance(400), 40);

    // Column 0 has a chance of 0 and never spawns; one draw per column with
    // a chance of 40 or less, two when it spawns.
    f.mnWidth = 800;
    f.SetMove(true, true);
    keva::SeedRandom(11);
    f.Move(10);
    keva::SeedRandom(11);
    for (int k = 0; k < W; ++k) {
        int64_t e = f.SpawnChance(k);
        int32_t expected = keva::Random() % 100 >= e ? 0 : keva::Random() % 1000 + 10000;
        ASSERT_EQ(f.GetHeat()[(H - 1) * W + k], expected) << k;
    }
    EXPECT_EQ(f.GetHeat()[(H - 1) * W], 0);

    // No spread: only the centre column spawns, every other column still
    // draws its one number.
    f.mnWidth = 0;
    f.SetMove(true, true);
    keva::SeedRandom(5);
    f.Move(10);
    keva::SeedRandom(5);
    for (int k = 0; k < W; ++k) {
        int64_t e = k == 400 ? 40 : 0;
        int32_t expected = keva::Random() % 100 >= e ? 0 : keva::Random() % 1000 + 10000;
        ASSERT_EQ(f.GetHeat()[(H - 1) * W + k], expected) << k;
    }
}

TEST(FireImage, FieldAfterOneSecondMatchesStoredChecksum)
{
    // Made once from this code and reviewed: the flames stand in a cone around
    // column 400, reaching up about half the field.
    CDIBFireEx f;
    ASSERT_TRUE(f.Initialize());
    f.SetMove(true, true);
    keva::SeedRandom(1);
    f.Move(1000);
    const int32_t* h = f.GetHeat();
    int burningCentre = 0, burningEdge = 0;
    for (int row = 80; row < H - 2; ++row) {
        burningCentre += h[row * W + 400] > 0;
        burningEdge += h[row * W + 20] > 0;
    }
    EXPECT_GT(burningCentre, 50);
    EXPECT_EQ(burningEdge, 0);
    EXPECT_EQ(Fnv(h, sizeof(int32_t) * W * H), 3593980304u);
    EXPECT_EQ(Fnv(f.GetBits(), size_t(f.GetSize())), 1563985838u);

    CDIBFire even;
    ASSERT_TRUE(even.Initialize());
    even.SetMove(true, true);
    keva::SeedRandom(1);
    even.Move(1000);
    EXPECT_EQ(Fnv(even.GetHeat(), sizeof(int32_t) * W * H), 3750155679u);
}

}  // namespace
