// Water image: the grid and its points, drops placed in floating point, the
// wave step in whole 33 ms steps, the points pushed by the slope, the masked
// quad fill on both pixel paths, and expected pictures of a few rainy frames.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/CDIBWater.h"
#include "core/Random.h"
#include "tests/graphics/EffectImageRef.h"

using namespace effect_test;

namespace {

// Every cell of a field, the margin included.
int64_t FieldSum(const CDIBWater& w, int field)
{
    int64_t sum = 0;
    const int rows = w.GetRows(), cols = w.GetColumns();
    for (int r = -rows / 2; r < 2 * rows - rows / 2; ++r)
        for (int c = -cols / 2; c < 2 * cols - cols / 2; ++c) sum += w.GetLevel(r, c, field);
    return sum;
}

DIBVERTEX Quad(std::initializer_list<std::pair<int, int>> pos, std::initializer_list<std::pair<int, int>> src,
               uint32_t colour)
{
    DIBVERTEX q = {};
    int i = 0;
    for (auto [x, y] : pos) q.pos[i++] = {int16_t(x), int16_t(y), 0};
    i = 0;
    for (auto [u, v] : src) q.src[i++] = {int16_t(u), int16_t(v)};
    q.color = colour;
    return q;
}

// A flat 800 x 600 water, moving, drawn over its own rectangle.
void Flat800(CDIBWater& w)
{
    ASSERT_TRUE(w.Initialize(800, 600));
    w.SetMove(true, true);
    w.SetDrawParam(0, 0, 800, 600, 0xFFFFFFFF);
}

TEST(WaterImage, GridFollowsTheLongerSide)
{
    struct Case {
        int w, h, columns, rows;
    } cases[] = {
        {800, 600, 50, 37},
        {600, 800, 37, 50},
        {100, 100, 50, 50},
        {100, 75, 50, 37},
        // More than 25 times wider than high: trunc gives 0 rows, two are kept.
        {800, 10, 50, 2},
        {10, 800, 2, 50},
    };
    for (const Case& c : cases) {
        CDIBWater w;
        ASSERT_TRUE(w.Initialize(c.w, c.h)) << c.w << "x" << c.h;
        EXPECT_EQ(w.GetColumns(), c.columns) << c.w << "x" << c.h;
        EXPECT_EQ(w.GetRows(), c.rows) << c.w << "x" << c.h;
        EXPECT_EQ(w.GetWidth(), c.w);
        EXPECT_EQ(w.GetHeight(), c.h);
        // The points span the whole picture and the field starts flat.
        EXPECT_EQ(w.GetPoint(c.rows - 1, c.columns - 1)->u, c.w);
        EXPECT_EQ(w.GetPoint(c.rows - 1, c.columns - 1)->v, c.h);
        EXPECT_EQ(FieldSum(w, 0) + FieldSum(w, 1), 0);
        EXPECT_EQ(w.GetCurrent(), 0);
    }
}

TEST(WaterImage, InitializeRefusesSizesTheMeshCannotHold)
{
    const std::pair<int, int> bad[] = {{0, 600}, {800, 0}, {-5, 600}, {32768, 10}, {10, 40000}};
    for (auto [bw, bh] : bad) {
        CDIBWater w;
        EXPECT_FALSE(w.Initialize(bw, bh)) << bw << "x" << bh;
        EXPECT_TRUE(w.IsEmpty());
        EXPECT_EQ(w.GetPoint(0, 0), nullptr);
        EXPECT_EQ(w.GetMeshQuad(0, 0), nullptr);
    }
    // A failed Initialize lets go of what an earlier one made.
    CDIBWater w;
    ASSERT_TRUE(w.Initialize(80, 60));
    EXPECT_FALSE(w.Initialize(0, 60));
    EXPECT_EQ(w.GetMask(), nullptr);
    EXPECT_EQ(w.GetColumns(), 0);
}

TEST(WaterImage, PointsAndMeshSourcesSpanThePicture)
{
    CDIBWater w;
    ASSERT_TRUE(w.Initialize(800, 600));
    // u = trunc(j * (800 / 49)), v = trunc(i * (600 / 36)), single precision.
    EXPECT_EQ(w.GetPoint(1, 1)->u, 16);
    EXPECT_EQ(w.GetPoint(1, 1)->v, 16);
    EXPECT_EQ(w.GetPoint(9, 10)->u, 163);
    EXPECT_EQ(w.GetPoint(9, 10)->v, 150);
    EXPECT_EQ(w.GetPoint(36, 48)->u, 783);
    EXPECT_EQ(w.GetPoint(35, 48)->v, 583);
    const DIBVERTEX* q = w.GetMeshQuad(35, 48);
    ASSERT_NE(q, nullptr);
    const int16_t src[4][2] = {{783, 583}, {800, 583}, {800, 600}, {783, 600}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(q->src[c].u, src[c][0]) << c;
        EXPECT_EQ(q->src[c].v, src[c][1]) << c;
        EXPECT_EQ(q->pos[c].x, 0);  // placed by the first Move
    }
    EXPECT_EQ(w.GetMeshQuad(36, 0), nullptr);
    EXPECT_EQ(w.GetMeshQuad(0, 49), nullptr);
}

// The cell of a drop is taken in floating point: an integer quotient
// (x - width / 2) / 800 put every drop on cell (0, 0), a border cell.
TEST(WaterImage, DropLandsOnTheCellUnderItsPixel)
{
    struct Case {
        int x, y, row, column;
    } cases[] = {
        {420, 310, 19, 26},  // 420 / 800 * 50 = 26.25, 310 / 600 * 37 = 19.1
        {168, 170, 10, 10},
        {0, 0, 0, 0},
        {799, 599, 36, 49},
        {420, 0, 0, 26},
    };
    for (const Case& c : cases) {
        CDIBWater w;
        Flat800(w);
        w.Drop(c.x, c.y, 1, 1, 500);
        EXPECT_EQ(w.GetLevel(c.row, c.column), 500) << c.x << ", " << c.y;
        EXPECT_EQ(FieldSum(w, 0), 500) << c.x << ", " << c.y;
        EXPECT_EQ(FieldSum(w, 1), 0);
    }
    // Drops add up, and saturate instead of wrapping.
    CDIBWater w;
    Flat800(w);
    w.Drop(420, 310, 1, 1, 500);
    w.Drop(420, 310, 1, 1, 21);
    EXPECT_EQ(w.GetLevel(19, 26), 521);
    w.Drop(420, 310, 1, 1, INT32_MAX);
    EXPECT_EQ(w.GetLevel(19, 26), INT32_MAX);
}

TEST(WaterImage, DropAreasAreCutAtTheEdgeOfTheMargin)
{
    CDIBWater w;
    Flat800(w);
    // Corner cell trunc((-600 - 10) / 800 * 50) = -38, 13 columns left of the
    // stored field: of the 20 columns only grid columns -25 .. -19 remain.
    w.Drop(-600, 300, 20, 1, 7);
    for (int c = -25; c <= -19; ++c) EXPECT_EQ(w.GetLevel(18, c), 7) << c;
    EXPECT_EQ(FieldSum(w, 0), 7 * 7);

    // Past the bottom right: corner (35, 48), 40 x 40 cells cut to the 21 rows
    // and 27 columns that the field stores.
    CDIBWater b;
    Flat800(b);
    b.Drop(799, 599, 40, 40, 3);
    EXPECT_EQ(b.GetLevel(35, 48), 3);
    EXPECT_EQ(b.GetLevel(37 + 18, 50 + 24), 3);  // the last stored cell
    EXPECT_EQ(b.GetLevel(37 + 18, 50 + 25), 0);  // outside
    EXPECT_EQ(FieldSum(b, 0), 21 * 27 * 3);

    // An area as large as the numbers go covers the stored field once, quickly.
    CDIBWater all;
    Flat800(all);
    all.Drop(0, 0, INT32_MAX, INT32_MAX, 1);
    EXPECT_EQ(FieldSum(all, 0), 100 * 74);
    all.Drop(INT32_MIN, INT32_MAX, 5, 5, 1);  // far outside: nothing
    all.Drop(420, 310, 0, 1, 1);              // no cells
    all.Drop(420, 310, 1, -3, 1);
    EXPECT_EQ(FieldSum(all, 0), 100 * 74);
}

TEST(WaterImage, StepSpreadsADropToItsEightNeighbours)
{
    CDIBWater w;
    Flat800(w);
    w.Drop(420, 310, 1, 1, 500);  // cell (19, 26)
    w.Move(33);
    EXPECT_EQ(w.GetCurrent(), 1);
    // Each neighbour: 500 >> 2 = 125, less 125 / 30 = 4. The cell itself is not
    // among its eight and falls to 0.
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) EXPECT_EQ(w.GetLevel(19 + dr, 26 + dc), dr || dc ? 121 : 0) << dr << dc;
    EXPECT_EQ(FieldSum(w, 1), 8 * 121);
    EXPECT_EQ(w.GetLevel(19, 26, 0), 500);  // the other field keeps the step before

    w.Move(33);
    EXPECT_EQ(w.GetCurrent(), 0);
    // The centre: 8 * 121 >> 2 = 242, minus its 500 of two steps ago: below 0.
    EXPECT_EQ(w.GetLevel(19, 26), 0);
    // A corner neighbour sees two of the ring: 242 >> 2 = 60, less 2.
    EXPECT_EQ(w.GetLevel(18, 25), 58);
    // Two rows above sees the three of the ring's top row: 363 >> 2 = 90, less 3.
    EXPECT_EQ(w.GetLevel(17, 26), 87);
    // A ring cell sees four of the ring: 484 >> 2 = 121, less 4 (its own field
    // two steps ago held 0).
    EXPECT_EQ(w.GetLevel(18, 26), 117);
}

TEST(WaterImage, BorderStaysStillAndMarginIsNeverStepped)
{
    CDIBWater w;
    Flat800(w);
    w.Drop(420, 0, 1, 1, 500);  // cell (0, 26), on the top border
    w.Drop(-300, 300, 1, 1, 9);  // grid cell (18, -18), in the margin
    const int64_t margin = FieldSum(w, 0) - 500;
    ASSERT_EQ(margin, 9);
    w.Move(33);
    // Only the visible cells below the drop take height; the border row stays 0.
    for (int dc = -1; dc <= 1; ++dc) {
        EXPECT_EQ(w.GetLevel(0, 26 + dc), 0);
        EXPECT_EQ(w.GetLevel(1, 26 + dc), 121);
    }
    EXPECT_EQ(FieldSum(w, 1), 3 * 121);
    // The margin drop stays in the field it fell on, untouched.
    w.Move(33);
    EXPECT_EQ(w.GetLevel(18, -18, 0), 9);
    int64_t marginLeft = 0;
    for (int r = -18; r < 56; ++r)
        for (int c = -25; c < 0; ++c) marginLeft += w.GetLevel(r, c, 0);
    EXPECT_EQ(marginLeft, 9);
}

TEST(WaterImage, StepsInWhole33MillisecondsAndKeepTheRest)
{
    CDIBWater w;
    ASSERT_TRUE(w.Initialize(800, 600));
    w.Move(50);  // not moving: no time kept
    EXPECT_EQ(w.GetLeftTime(), 0);
    EXPECT_EQ(w.GetCurrent(), 0);
    w.SetMove(true, true);
    w.Move(70);  // two steps, 4 ms kept
    EXPECT_EQ(w.GetCurrent(), 0);
    EXPECT_EQ(w.GetLeftTime(), 4);
    w.Move(28);  // 32 ms: no step
    EXPECT_EQ(w.GetCurrent(), 0);
    EXPECT_EQ(w.GetLeftTime(), 32);
    w.Move(1);
    EXPECT_EQ(w.GetCurrent(), 1);
    EXPECT_EQ(w.GetLeftTime(), 0);
    w.Move(20);
    w.Move(-100);  // time never runs backwards
    EXPECT_EQ(w.GetLeftTime(), 0);
    EXPECT_EQ(w.GetCurrent(), 1);
    w.Move(20);
    w.SetMove(false, false);
    w.Move(20);
    EXPECT_EQ(w.GetLeftTime(), 0);
}

TEST(WaterImage, PointsLeanWithTheSlopeUpToTheLimit)
{
    CDIBWater w;
    Flat800(w);
    w.Drop(168, 170, 1, 1, 1000);  // cell (10, 10), far above the limit 600 / 37 = 16
    w.Move(0);                     // no step: the points follow the field as it is
    // The point itself moves up and left by the limit; its left and upper
    // neighbours move toward it by the same amount.
    EXPECT_EQ(w.GetPoint(10, 10)->x, 163 - 16);
    EXPECT_EQ(w.GetPoint(10, 10)->y, 166 - 16);
    EXPECT_EQ(w.GetPoint(10, 9)->x, 146 + 16);
    EXPECT_EQ(w.GetPoint(10, 9)->y, 166);
    EXPECT_EQ(w.GetPoint(9, 10)->x, 163);
    EXPECT_EQ(w.GetPoint(9, 10)->y, 150 + 16);
    EXPECT_EQ(w.GetPoint(11, 11)->x, w.GetPoint(11, 11)->u);
    // The mesh takes the points, with the draw colour.
    const DIBVERTEX* q = w.GetMeshQuad(9, 9);
    EXPECT_EQ(q->pos[DIBVERTEX::TL].x, w.GetPoint(9, 9)->x);
    EXPECT_EQ(q->pos[DIBVERTEX::TR].x, 163);
    EXPECT_EQ(q->pos[DIBVERTEX::BR].x, 147);
    EXPECT_EQ(q->pos[DIBVERTEX::BR].y, 150);
    EXPECT_EQ(q->pos[DIBVERTEX::BL].x, 162);
    EXPECT_EQ(q->color, 0xFFFFFFFFu);

    // A half-size draw rectangle halves the limit (300 / 37 = 8) and the cells;
    // the first row and column stay on the rectangle's edge.
    w.SetDrawParam(5, 7, 400, 300, 0x80FFFFFF);
    w.Drop(168, 0, 1, 1, 1000);  // cell (0, 10), on the border
    w.Move(0);
    EXPECT_EQ(w.GetPoint(10, 10)->x, 81 - 8 + 5);  // trunc(10 * 400 / 49) = 81
    EXPECT_EQ(w.GetPoint(10, 10)->y, 83 - 8 + 7);  // trunc(10 * 300 / 36) = 83
    EXPECT_EQ(w.GetPoint(0, 10)->y, 7);
    EXPECT_EQ(w.GetPoint(0, 9)->x, 73 + 8 + 5);  // its right neighbour is high
    EXPECT_EQ(w.GetPoint(4, 0)->x, 5);
    EXPECT_EQ(w.GetMeshQuad(0, 0)->color, 0x80FFFFFFu);

    // A tall picture takes the limit from the width: 600 / 37 = 16.
    CDIBWater t;
    ASSERT_TRUE(t.Initialize(600, 800));
    t.SetMove(true, true);
    t.SetDrawParam(0, 0, 600, 800, 0xFFFFFFFF);
    t.Drop(300, 400, 1, 1, 1000);  // cell (25, 18)
    t.Move(0);
    EXPECT_EQ(t.GetPoint(25, 18)->x, t.GetPoint(25, 18)->u - 16);
    EXPECT_EQ(t.GetPoint(25, 18)->y, t.GetPoint(25, 18)->v - 16);
}

TEST(WaterImage, DrawsNoRandomNumbers)
{
    // The Water transition's drops draw from the generator; the image never does.
    keva::SeedRandom(99);
    CDIBWater w;
    Flat800(w);
    w.Drop(420, 310, 1, 1, 500);
    for (int i = 0; i < 5; ++i) w.Move(33);
    CDIBImage target;
    ASSERT_TRUE(target.Create(800, 600));
    w.Draw(&target);
    EXPECT_EQ(keva::RandomState(), 99u);
}

// ---- the quad fill ----

class WaterBlt : public OnPath {
protected:
    static constexpr uint32_t kBack = 0xFF102030u;
    static constexpr uint32_t kColour = 0xC0FF8040u;

    void SetUp() override
    {
        OnPath::SetUp();
        ASSERT_TRUE(water.Initialize(8, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) water.GetRow(y)[x] = Px(10 + x * 20, 30 + y * 25, 200 - x * 10 - y * 5, 255);
        ASSERT_TRUE(target.Create(10, 8));
        target.FillFull(kBack);
        expected = keva_test::Pixels(target);
    }
    // Target row y from column x0 on blends the source pixels (columns, row).
    void Hit(int y, int x0, std::vector<int> columns, int row, uint32_t colour = kColour)
    {
        for (size_t i = 0; i < columns.size(); ++i) {
            uint32_t& d = expected[size_t(y * 10 + x0 + int(i))];
            d = RefBlend(d, water.GetRow(row)[columns[i]], colour, Packed());
        }
    }
    int MaskCount() const
    {
        int n = 0;
        for (int i = 0; i < 80; ++i) n += water.GetMask()[i];
        return n;
    }

    CDIBWater water;
    CDIBImage target;
    std::vector<uint32_t> expected;
};

TEST_P(WaterBlt, ScaledQuadFillsUpToItsRightEndAndLeavesItsBottomRow)
{
    DIBVERTEX q = Quad({{1, 1}, {5, 1}, {5, 4}, {1, 4}}, {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, kColour);
    water.BltWater(&target, &q);
    // Four of the five columns, three of the four rows; the span steps 4/5 of a
    // source pixel (the rasteriser's + 1 over the row length).
    Hit(1, 1, {0, 0, 1, 2}, 0);
    Hit(2, 1, {0, 0, 1, 2}, 1);
    Hit(3, 1, {0, 0, 1, 2}, 2);
    EXPECT_TRUE(keva_test::ImageEquals(target, expected));
    EXPECT_EQ(MaskCount(), 12);
}

TEST_P(WaterBlt, RowsAreClippedToTheTargetWithTheSourceAdvanced)
{
    // Right end past the target: the row runs to the last column.
    DIBVERTEX right = Quad({{6, 1}, {12, 1}, {12, 3}, {6, 3}}, {{0, 0}, {5, 0}, {5, 2}, {0, 2}}, kColour);
    water.BltWater(&target, &right);
    Hit(1, 6, {0, 0, 1, 2}, 0);
    Hit(2, 6, {0, 0, 1, 2}, 1);
    // Left of column 0: three hidden pixels are stepped over.
    DIBVERTEX left = Quad({{-3, 4}, {3, 4}, {3, 6}, {-3, 6}}, {{0, 0}, {5, 0}, {5, 2}, {0, 2}}, kColour);
    water.BltWater(&target, &left);
    Hit(4, 0, {2, 3, 4}, 0);
    Hit(5, 0, {2, 3, 4}, 1);
    EXPECT_TRUE(keva_test::ImageEquals(target, expected));
}

TEST_P(WaterBlt, FirstRowIsFilledEvenWithNothingBelow)
{
    DIBVERTEX q = Quad({{1, 6}, {5, 6}, {5, 6}, {1, 6}}, {{0, 0}, {3, 0}, {3, 0}, {0, 0}}, kColour);
    water.BltWater(&target, &q);
    Hit(6, 1, {0, 0, 1, 2}, 0);
    EXPECT_TRUE(keva_test::ImageEquals(target, expected));
}

// The row after the target's last counts as empty, whatever an earlier blit
// left in the shared edge table: the last row of the target is left.
TEST_P(WaterBlt, LookAheadPastTheLastRowCountsAsEmpty)
{
    CDIBImage tall;
    ASSERT_TRUE(tall.Create(16, 16));
    DIBVERTEX big = Quad({{0, 0}, {12, 0}, {12, 15}, {0, 15}}, {{0, 0}, {7, 0}, {7, 7}, {0, 7}}, 0xFFFFFFFF);
    water.StretchBltBlend(&tall, &big, false);  // rows 8 .. 15 of the table now hold spans

    DIBVERTEX q = Quad({{1, 5}, {5, 5}, {5, 12}, {1, 12}}, {{0, 0}, {3, 0}, {3, 7}, {0, 7}}, kColour);
    water.BltWater(&target, &q);
    Hit(5, 1, {0, 0, 1, 2}, 0);
    Hit(6, 1, {0, 0, 1, 2}, 1);
    EXPECT_TRUE(keva_test::ImageEquals(target, expected));
}

TEST_P(WaterBlt, MaskKeepsTheFirstWriteAndSkipsTransparentSamples)
{
    water.GetRow(0)[1] &= 0x00FFFFFFu;  // transparent: neither written nor masked
    DIBVERTEX first = Quad({{1, 1}, {5, 1}, {5, 4}, {1, 4}}, {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, kColour);
    water.BltWater(&target, &first);
    Hit(1, 1, {0, 0}, 0);
    Hit(1, 4, {2}, 0);
    Hit(2, 1, {0, 0, 1, 2}, 1);
    Hit(3, 1, {0, 0, 1, 2}, 2);
    EXPECT_EQ(MaskCount(), 11);
    EXPECT_EQ(water.GetMask()[1 * 10 + 3], 0);

    // A second quad over it writes only the pixels still clear.
    const uint32_t other = 0xFFFFFFFFu;
    DIBVERTEX second = Quad({{0, 0}, {6, 0}, {6, 3}, {0, 3}}, {{2, 2}, {7, 2}, {7, 5}, {2, 5}}, other);
    water.BltWater(&target, &second);
    const int cols[6] = {2, 2, 3, 4, 5, 6};
    for (int x = 0; x < 6; ++x) Hit(0, x, {cols[x]}, 2, other);
    for (int x : {0, 5}) Hit(1, x, {cols[x]}, 3, other);
    Hit(1, 3, {cols[3]}, 3, other);
    for (int x : {0, 5}) Hit(2, x, {cols[x]}, 4, other);
    EXPECT_TRUE(keva_test::ImageEquals(target, expected));
    EXPECT_EQ(MaskCount(), 11 + 6 + 3 + 2);

    // A quad that is its source rectangle moved is blended as that rectangle:
    // the mask is neither read nor set.
    DIBVERTEX rect = Quad({{2, 2}, {5, 2}, {5, 4}, {2, 4}}, {{1, 1}, {4, 1}, {4, 3}, {1, 3}}, kColour);
    water.BltWater(&target, &rect);
    RefBltBlend(expected, 10, 8, water, 2, 2, 1, 1, 3, 2, kColour, Packed());
    EXPECT_TRUE(keva_test::ImageEquals(target, expected));
    EXPECT_EQ(MaskCount(), 22);
}

// Flat water over its own rectangle: every quad is its source rectangle, so
// the picture is drawn as one rectangle blend (unchanged on the exact path; the
// packed blend of colour -1 darkens by its 8-bit shift).
TEST_P(WaterBlt, FlatWaterDrawsThePictureAsOneBlend)
{
    CDIBWater w;
    ASSERT_TRUE(w.Initialize(100, 75));
    Checkerboard(w, 6);
    w.SetMove(true, true);
    w.SetDrawParam(0, 0, 100, 75, 0xFFFFFFFF);
    w.Move(0);
    CDIBImage t;
    ASSERT_TRUE(t.Create(100, 75));
    t.FillFull(kBack);
    std::vector<uint32_t> want = keva_test::Pixels(t);
    RefBltBlend(want, 100, 75, w, 0, 0, 0, 0, 100, 75, 0xFFFFFFFF, Packed());
    w.Draw(&t);
    EXPECT_TRUE(keva_test::ImageEquals(t, want));
    if (!Packed()) {
        EXPECT_TRUE(keva_test::ImageEquals(t, keva_test::Pixels(w)));
    }
    for (int i = 0; i < 100 * 75; ++i) ASSERT_EQ(w.GetMask()[i], 0) << i;
}

// Draw does not clear the target. A rasterised quad leaves its bottom row to
// the quad below; the last row of quads has none below, so where the waves
// reach it the target's last row keeps what it held.
TEST_P(WaterBlt, UncoveredPixelsKeepWhatTheTargetHeld)
{
    CDIBWater w;
    ASSERT_TRUE(w.Initialize(100, 75));
    Checkerboard(w, 6);
    w.SetMove(true, true);
    w.SetDrawParam(0, 0, 100, 75, 0xFFFFFFFF);
    w.Drop(50, 72, 3, 3, 2000);  // cells (35 .. 37, 24 .. 26), by the bottom border
    w.Move(99);                  // three steps
    const uint32_t marker = 0xFF00FF00u;
    CDIBImage t;
    ASSERT_TRUE(t.Create(100, 75));
    for (int pass = 0; pass < 2; ++pass) {  // the second Draw clears the mask and covers the same
        t.FillFull(marker);
        w.Draw(&t);
        std::vector<int> stale;
        for (int y = 0; y < 75; ++y)
            for (int x = 0; x < 100; ++x)
                if (t.GetRow(y)[x] == marker) stale.push_back(y * 100 + x);
        std::vector<int> want;
        for (int x = 38; x <= 45; ++x) want.push_back(74 * 100 + x);
        for (int x = 53; x <= 60; ++x) want.push_back(74 * 100 + x);
        EXPECT_EQ(stale, want) << pass;
    }
}

TEST_P(WaterBlt, RainyFramesMatchExpectedPictures)
{
    // The Water transition's pattern at a fifth of its size: a drop of 500 with
    // a chance of one in two per 33 ms frame, y drawn before x.
    constexpr int kW = 200, kH = 150;
    CDIBWater w;
    ASSERT_TRUE(w.Initialize(kW, kH));
    Checkerboard(w, 10);
    w.SetMove(true, true);
    CDIBImage t;
    ASSERT_TRUE(t.Create(kW, kH));
    FrameRow row(kW, kH, 3);
    Gradient(t);
    keva::SeedRandom(20);
    for (int frame = 1; frame <= 24; ++frame) {
        if (keva::Random() % 100 < 50) {
            const int y = keva::Random() % kH;
            const int x = keva::Random() % kW;
            w.Drop(x, y, 1, 1, 500);
        }
        w.SetDrawParam(0, 0, kW, kH, 0xFFFFFFFF);
        w.Move(33);
        w.Draw(&t);
        if (frame == 6 || frame == 12 || frame == 24) row.Add(t);
    }
    ExpectPicture(row.sheet, Packed() ? "water_packed" : "water_exact");
}

INSTANTIATE_TEST_SUITE_P(Paths, WaterBlt, EFFECT_PATHS);

TEST(WaterImage, BadTargetsAndUninitialisedWaterDrawSafely)
{
    CDIBWater none;
    CDIBImage t;
    ASSERT_TRUE(t.Create(64, 48));
    t.FillFull(0xFF000000);
    none.SetMove(true, true);
    none.SetDrawParam(0, 0, 64, 48, 0xFFFFFFFF);
    none.Drop(10, 10, 1, 1, 500);
    none.Move(100);
    none.Draw(&t);
    DIBVERTEX q = Quad({{1, 1}, {5, 1}, {5, 4}, {1, 4}}, {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, 0xFFFFFFFF);
    none.BltWater(&t, &q);
    EXPECT_EQ(none.GetLeftTime(), 0);
    EXPECT_TRUE(keva_test::RectIs(t, 0, 0, 64, 48, 0xFF000000));

    CDIBWater w;
    ASSERT_TRUE(w.Initialize(100, 75));
    Checkerboard(w, 6);
    w.SetMove(true, true);
    w.Drop(50, 37, 3, 3, 5000);
    w.Move(66);
    w.Draw(nullptr);
    w.BltWater(nullptr, &q);
    w.BltWater(&t, nullptr);
    CDIBImage empty;
    w.Draw(&empty);

    // Not moving: nothing is drawn.
    w.SetDrawParam(0, 0, 64, 48, 0xFFFFFFFF);
    w.Move(0);
    w.SetMove(false, false);
    w.Draw(&t);
    EXPECT_TRUE(keva_test::RectIs(t, 0, 0, 64, 48, 0xFF000000));
    w.SetMove(true, false);

    // A target larger than the picture grows the mask; a mesh reaching past the
    // target is clipped.
    CDIBImage big;
    ASSERT_TRUE(big.Create(300, 200));
    w.SetDrawParam(150, 100, 200, 150, 0xFFFFFFFF);
    w.Move(0);
    w.Draw(&big);
    EXPECT_NE(big.GetRow(150)[200], 0u);
    EXPECT_EQ(big.GetRow(50)[50], 0u);

    // Rasterised rows below the edge table's 4096 are not drawn.
    CDIBImage tall;
    ASSERT_TRUE(tall.Create(20, 4200));
    w.SetDrawParam(-40, 4060, 100, 75, 0xFFFFFFFF);
    w.Move(0);
    w.Draw(&tall);
    EXPECT_NE(tall.GetRow(4070)[5], 0u);

    // Coordinates far outside 16 bits saturate.
    w.SetDrawParam(INT32_MAX - 10, INT32_MIN + 10, INT32_MAX, INT32_MAX, 0xFFFFFFFF);
    w.Move(0);
    w.Draw(&t);
}

}  // namespace
