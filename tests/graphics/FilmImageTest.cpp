// Film image: the strip of cells, each cell's ghost, specks, scratch and
// overlay on both pixel paths with the random numbers drawn in their fixed
// order, the cell chosen per Move, the guarded bad sizes, and expected
// pictures of a strip and two frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/CDIBFilm.h"
#include "graphics/CDIBSprite.h"
#include "core/Random.h"
#include "tests/graphics/EffectImageRef.h"

using namespace effect_test;

namespace {

// A sprite sheet of uniform elements on an opaque red ground (so a sample
// taken outside an element would show).
struct Shape {
    int x, y, w, h;
    uint32_t colour;
};

class Sheet : public CDIBSprite {
public:
    bool Make(int w, int h, const std::vector<Shape>& shapes)
    {
        if (!Create(w, h)) return false;
        FillFull(0xFFFF0000u);
        if (!InitSprtInfo(uint16_t(shapes.size()), 6)) return false;
        for (size_t i = 0; i < shapes.size(); ++i) {
            const Shape& s = shapes[i];
            mpSprtInfo[i] = SprtInfo{int16_t(s.x), int16_t(s.y), int16_t(s.w), int16_t(s.h), 0, 0};
            if (s.w > 0 && s.h > 0) FillBox(s.colour, s.x, s.y, s.w, s.h);
        }
        return true;
    }
};

// MakeAnmCell written out for a source as large as a cell, drawing from the
// generator in the same order: per cell the ghost angle, the speck layer
// count and every speck pixel, then the scratch's shape, two unused numbers,
// the widening chance and the place.
std::vector<uint32_t> RefStrip(const CDIBImage& source, int w, int ch, int cells, bool packed,
                               const std::vector<Shape>* scratch, const uint32_t* overlay)
{
    std::vector<uint32_t> strip;
    const std::vector<uint32_t> picture = keva_test::Pixels(source);
    std::vector<uint32_t> specks(size_t(w) * ch);
    for (int i = 0; i < cells; ++i) {
        std::vector<uint32_t> cell = picture;
        const float phi = float(keva::Random() % 1000) * 0.001f * 6.2831855f;
        RefBltBlend(cell, w, ch, source, int(5.0f * std::cos(phi)), int(10.0f * std::sin(phi)), 0, 0, w, ch,
                    film::kGhostColor, packed);
        const int layers = keva::Random() % 5;
        for (int n = 0; n < layers; ++n) {
            for (uint32_t& p : specks) p = keva::Random() % 100 < 5 ? 0xFFFFFFFFu : 0u;
            RefBltBlend(cell, w, ch, specks.data(), w, 0, 0, 0, 0, w, ch, film::kSpeckColor, packed);
        }
        if (scratch && scratch->size() >= 3) {
            const Shape& e = (*scratch)[size_t(keva::Random() % 3)];
            keva::Random();
            keva::Random();
            if (e.w > 0 && e.h > 0) {
                const float s = float(ch) / float(e.h);
                int ew = e.w;
                if (keva::Random() % 100 < 20) ew = int(float(e.w) * s);
                const int eh = int(s * float(e.h));
                const int x = w == ew ? 0 : keva::Random() % (w - ew);
                const int y = ch == eh ? 0 : keva::Random() % (ch - eh);
                for (int r = std::max(y, 0); r < std::min(y + eh, ch); ++r)
                    for (int c = std::max(x, 0); c < std::min(x + ew, w); ++c)
                        cell[size_t(r * w + c)] = RefBlend(cell[size_t(r * w + c)], e.colour, 0xFFFFFFFF, packed);
            }
        }
        if (overlay)
            for (uint32_t& p : cell) p = RefBlend(p, *overlay, 0xFF000000u, packed);
        strip.insert(strip.end(), cell.begin(), cell.end());
    }
    for (uint32_t& p : strip) p |= 0xFF000000u;
    return strip;
}

TEST(FilmImage, InitializeMakesAStripOfCells)
{
    CDIBFilm f;
    ASSERT_TRUE(f.Initialize(800, 600, 5, nullptr, nullptr));
    EXPECT_EQ(f.GetWidth(), 800);
    EXPECT_EQ(f.GetHeight(), 3000);
    EXPECT_EQ(f.GetCellCount(), 5);
    EXPECT_EQ(f.GetCellHeight(), 600);
    EXPECT_FALSE(f.IsMoving());

    // Zero and negative sizes, and strips whose 16-bit source places would
    // wrap, make no image; Move and Draw then do nothing.
    struct Bad {
        int w, h, cells;
    } bad[] = {{0, 600, 5}, {800, 0, 5}, {800, 600, 0}, {800, 600, -1}, {-1, 600, 5}, {32769, 10, 1}, {10, 6554, 5}};
    for (const Bad& b : bad) {
        CDIBFilm g;
        EXPECT_FALSE(g.Initialize(b.w, b.h, b.cells, nullptr, nullptr)) << b.w << "x" << b.h << "x" << b.cells;
        EXPECT_TRUE(g.IsEmpty());
        EXPECT_EQ(g.GetCellHeight(), 0);
        CDIBImage source, target;
        ASSERT_TRUE(source.Create(8, 8));
        ASSERT_TRUE(target.Create(8, 8));
        keva::SeedRandom(3);
        EXPECT_FALSE(g.MakeAnmCell(&source));
        g.SetMove(true);
        g.SetDrawParam(0, 0, 8, 8, 0xFFFFFFFF);
        g.Move(30);
        g.Draw(&target);
        EXPECT_EQ(keva::RandomState(), 3u);
        EXPECT_TRUE(keva_test::RectIs(target, 0, 0, 8, 8, 0));
    }
    CDIBFilm edge;
    EXPECT_TRUE(edge.Initialize(32768, 1, 1, nullptr, nullptr));
    EXPECT_TRUE(edge.Initialize(10, 6553, 5, nullptr, nullptr));
}

class FilmPath : public OnPath {
protected:
    // Two white cells of 4 x 2, moving.
    static void WhiteFilm(CDIBFilm& f)
    {
        ASSERT_TRUE(f.Initialize(4, 2, 2, nullptr, nullptr));
        f.FillFull(0xFFFFFFFFu);
        f.SetMove(true);
    }
};

TEST_P(FilmPath, CellsAreTheSourceWithGhostAndSpecks)
{
    constexpr int kW = 8, kCh = 12, kCells = 3;
    CDIBImage source;
    ASSERT_TRUE(source.Create(kW, kCh));
    Checkerboard(source, 2);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        CDIBFilm f;
        ASSERT_TRUE(f.Initialize(kW, kCh, kCells, nullptr, nullptr));
        keva::SeedRandom(seed);
        ASSERT_TRUE(f.MakeAnmCell(&source));
        const uint32_t after = keva::RandomState();
        keva::SeedRandom(seed);
        const std::vector<uint32_t> want = RefStrip(source, kW, kCh, kCells, Packed(), nullptr, nullptr);
        EXPECT_EQ(after, keva::RandomState()) << seed;
        EXPECT_TRUE(keva_test::ImageEquals(f, want)) << seed;
    }
}

TEST_P(FilmPath, ScratchIsAShapeStretchedToTheCellHeight)
{
    // Shape 0 of height 11 stretches to trunc(13 / 11 * 11) = 12 rows in single
    // precision, so its row is drawn too; shape 1 is as high as the cell.
    constexpr int kW = 10, kCh = 13, kCells = 4;
    const std::vector<Shape> shapes = {
        {0, 0, 1, 11, 0xFF20E040u}, {2, 0, 2, 13, 0xFF4060FFu}, {5, 0, 1, 2, 0xFFFFFFFFu}};
    Sheet sheet;
    ASSERT_TRUE(sheet.Make(8, 13, shapes));
    CDIBImage source;
    ASSERT_TRUE(source.Create(kW, kCh));
    source.FillFull(0xFF606060u);
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        CDIBFilm f;
        ASSERT_TRUE(f.Initialize(kW, kCh, kCells, nullptr, &sheet));
        keva::SeedRandom(seed);
        ASSERT_TRUE(f.MakeAnmCell(&source));
        const uint32_t after = keva::RandomState();
        keva::SeedRandom(seed);
        const std::vector<uint32_t> want = RefStrip(source, kW, kCh, kCells, Packed(), &shapes, nullptr);
        EXPECT_EQ(after, keva::RandomState()) << seed;
        EXPECT_TRUE(keva_test::ImageEquals(f, want)) << seed;
    }
}

TEST_P(FilmPath, OverlayDarkensEveryCellByItsAlpha)
{
    constexpr int kW = 8, kCh = 6, kCells = 2;
    CDIBImage source;
    ASSERT_TRUE(source.Create(kW, kCh));
    Checkerboard(source, 3);
    // Stretched from 4 x 3 (each pixel the same) and exactly as large as a cell.
    const uint32_t shade = 0x80FFFFFFu;
    for (int size : {4, kW}) {
        Sheet overlay;
        ASSERT_TRUE(overlay.Make(size, size == kW ? kCh : 3, {{0, 0, size, size == kW ? kCh : 3, shade}}));
        CDIBFilm f;
        ASSERT_TRUE(f.Initialize(kW, kCh, kCells, &overlay, nullptr));
        keva::SeedRandom(77);
        ASSERT_TRUE(f.MakeAnmCell(&source));
        keva::SeedRandom(77);
        EXPECT_TRUE(keva_test::ImageEquals(f, RefStrip(source, kW, kCh, kCells, Packed(), nullptr, &shade))) << size;
    }
}

// The cell shown is blended one to one when the rectangle is the cell's size;
// the target is never cleared, so a frame drawn below full alpha lies over the
// one before (the hold of the Film transition shows them through each other).
TEST_P(FilmPath, DrawBlendsTheShownCellOverWhatTheTargetHolds)
{
    constexpr int kW = 6, kCh = 4, kCells = 3;
    CDIBFilm f;
    ASSERT_TRUE(f.Initialize(kW, kCh, kCells, nullptr, nullptr));
    for (int y = 0; y < kCh * kCells; ++y)
        for (int x = 0; x < kW; ++x) f.GetRow(y)[x] = Px(x * 40, y * 20, 255 - y * 20, 255);
    CDIBImage target;
    ASSERT_TRUE(target.Create(10, 8));
    target.FillFull(0xFF102030u);
    std::vector<uint32_t> want = keva_test::Pixels(target);
    const uint32_t colour = 0xC0FFAB50u;
    f.SetMove(true);
    f.SetDrawParam(2, 1, kW, kCh, colour);
    keva::SeedRandom(5);
    for (int frame = 0; frame < 4; ++frame) {
        const uint32_t before = keva::RandomState();
        f.Move(33);
        keva::SeedRandom(before);
        const int k = keva::Random() % kCells;  // one number per Move
        const DIBVERTEX& q = f.GetQuad();
        EXPECT_EQ(q.src[DIBVERTEX::TL].v, k * kCh);
        EXPECT_EQ(q.src[DIBVERTEX::BR].v, k * kCh + kCh - 1);
        EXPECT_EQ(q.src[DIBVERTEX::BR].u, kW - 1);
        EXPECT_EQ(q.pos[DIBVERTEX::BR].x, 2 + kW - 1);
        EXPECT_EQ(q.pos[DIBVERTEX::BR].y, 1 + kCh - 1);
        EXPECT_EQ(q.color, colour);
        f.Draw(&target);
        RefBltBlend(want, 10, 8, f, 2, 1, 0, k * kCh, kW, kCh, colour, Packed());
        EXPECT_TRUE(keva_test::ImageEquals(target, want)) << frame;
    }
}

// Before the first Move the quad is all zero: at most the pixel at (0, 0) is
// touched, by a blend of colour 0 (unchanged on the exact path; the packed
// path's 8-bit shift takes at most 1 from each channel).
TEST_P(FilmPath, ZeroQuadBeforeTheFirstMoveShowsNothing)
{
    CDIBFilm f;
    WhiteFilm(f);
    CDIBImage target;
    ASSERT_TRUE(target.Create(6, 4));
    target.FillFull(0xFF808080u);
    std::vector<uint32_t> want = keva_test::Pixels(target);
    if (Packed()) want[0] = PackedRaw(want[0], 0xFFFFFFFFu, 0);
    f.Draw(&target);
    EXPECT_TRUE(keva_test::ImageEquals(target, want));
}

TEST_P(FilmPath, EmptyRectangleDrawsNothing)
{
    CDIBFilm f;
    WhiteFilm(f);
    CDIBImage target;
    ASSERT_TRUE(target.Create(20, 20));
    // The end of the Film transition's shrink: no height. A quad built from it
    // would run from row 5 back to row 4 and still cover both.
    const int sizes[][2] = {{8, 0}, {0, 8}, {-3, 8}, {8, -3}};
    for (auto [w, h] : sizes) {
        target.FillFull(0xFF000000u);
        f.SetDrawParam(5, 5, w, h, 0xFFFFFFFFu);
        f.Move(33);
        f.Draw(&target);
        EXPECT_TRUE(keva_test::RectIs(target, 0, 0, 20, 20, 0xFF000000u)) << w << "x" << h;
    }
    f.SetDrawParam(5, 5, 1, 1, 0xFFFFFFFFu);  // one pixel is drawn
    f.Move(33);
    f.Draw(&target);
    EXPECT_NE(target.GetRow(5)[5], 0xFF000000u);
}

INSTANTIATE_TEST_SUITE_P(Paths, FilmPath, EFFECT_PATHS);

TEST(FilmImage, MoveDrawsOneNumberAndKeepsTheRectangle)
{
    CDIBFilm f;
    ASSERT_TRUE(f.Initialize(4, 2, 3, nullptr, nullptr));
    keva::SeedRandom(9);
    f.Move(33);  // not moving: nothing
    EXPECT_EQ(keva::RandomState(), 9u);
    EXPECT_EQ(f.GetQuad().pos[DIBVERTEX::TR].x, 0);
    f.SetMove(true);
    f.SetDrawParam(10, 20, 30, 40, 0x80FFFFFF);
    for (int ms : {0, 33, 100000}) {  // the frame's length is not used
        keva::SeedRandom(9);
        f.Move(ms);
        keva::SeedRandom(9);
        const int k = keva::Random() % 3;
        EXPECT_EQ(keva::RandomState(), 9u * 214013u + 2531011u);
        const DIBVERTEX& q = f.GetQuad();
        const int pos[4][2] = {{10, 20}, {39, 20}, {39, 59}, {10, 59}};
        const int src[4][2] = {{0, 2 * k}, {3, 2 * k}, {3, 2 * k + 1}, {0, 2 * k + 1}};
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(q.pos[c].x, pos[c][0]);
            EXPECT_EQ(q.pos[c].y, pos[c][1]);
            EXPECT_EQ(q.src[c].u, src[c][0]);
            EXPECT_EQ(q.src[c].v, src[c][1]);
        }
    }
    // Coordinates past 16 bits saturate.
    f.SetDrawParam(INT32_MAX, INT32_MIN, INT32_MAX, 5, 0xFFFFFFFF);
    f.Move(0);
    EXPECT_EQ(f.GetQuad().pos[DIBVERTEX::TR].x, 32767);
    EXPECT_EQ(f.GetQuad().pos[DIBVERTEX::TL].y, -32768);
}

// Scratch sprites the shapes cannot come from: fewer than three elements draw
// no scratch and no numbers for one; a chosen shape with no width or height is
// left out after the choice and its two unused numbers.
TEST(FilmImage, UnusableScratchShapesAreLeftOut)
{
    constexpr int kW = 6, kCh = 5, kCells = 3;
    CDIBImage source;
    ASSERT_TRUE(source.Create(kW, kCh));
    Gradient(source);

    Sheet two;
    ASSERT_TRUE(two.Make(4, 4, {{0, 0, 1, 4, 0xFFFFFFFFu}, {2, 0, 1, 4, 0xFFFFFFFFu}}));
    CDIBFilm f;
    ASSERT_TRUE(f.Initialize(kW, kCh, kCells, nullptr, &two));
    keva::SeedRandom(4);
    ASSERT_TRUE(f.MakeAnmCell(&source));
    const uint32_t after = keva::RandomState();
    keva::SeedRandom(4);
    EXPECT_TRUE(keva_test::ImageEquals(f, RefStrip(source, kW, kCh, kCells, IsMMXSupported(), nullptr, nullptr)));
    EXPECT_EQ(after, keva::RandomState());

    const std::vector<Shape> flat = {{0, 0, 1, 0, 0xFFFFFFFFu}, {0, 0, -2, 3, 0xFFFFFFFFu}, {0, 0, 0, 0, 0xFFFFFFFFu}};
    Sheet empty;
    ASSERT_TRUE(empty.Make(4, 4, flat));
    ASSERT_TRUE(f.Initialize(kW, kCh, kCells, nullptr, &empty));
    keva::SeedRandom(4);
    ASSERT_TRUE(f.MakeAnmCell(&source));
    const uint32_t flatAfter = keva::RandomState();
    keva::SeedRandom(4);
    EXPECT_TRUE(keva_test::ImageEquals(f, RefStrip(source, kW, kCh, kCells, IsMMXSupported(), &flat, nullptr)));
    EXPECT_EQ(flatAfter, keva::RandomState());
}

TEST(FilmImage, BadSourcesAndOddShapesMakeNoFault)
{
    CDIBFilm f;
    ASSERT_TRUE(f.Initialize(10, 6, 2, nullptr, nullptr));
    keva::SeedRandom(8);
    EXPECT_FALSE(f.MakeAnmCell(nullptr));
    CDIBImage empty;
    EXPECT_FALSE(f.MakeAnmCell(&empty));
    EXPECT_EQ(keva::RandomState(), 8u);
    CDIBFilm none;
    CDIBImage source;
    ASSERT_TRUE(source.Create(30, 2));
    Gradient(source);
    EXPECT_FALSE(none.MakeAnmCell(&source));

    // A source of another size is stretched; a one-pixel film; a shape wider
    // than the film (its place is drawn modulo a negative width); an overlay
    // without elements; a scratch sheet with no picture.
    Sheet wide;
    ASSERT_TRUE(wide.Make(40, 4, {{0, 0, 25, 4, 0xFFFFFFFFu}, {0, 0, 25, 4, 0xFFFFFFFFu}, {0, 0, 40, 1, 0xFFFFFFFFu}}));
    Sheet bare;
    ASSERT_TRUE(bare.Make(4, 4, {}));
    Sheet blank;
    ASSERT_TRUE(blank.Make(4, 4, {{0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}}));
    blank.CDIBImage::Release();
    for (CDIBSprite* scratch : {static_cast<CDIBSprite*>(&wide), static_cast<CDIBSprite*>(&blank)}) {
        ASSERT_TRUE(f.Initialize(10, 6, 2, &bare, scratch));
        EXPECT_TRUE(f.MakeAnmCell(&source));
        CDIBFilm one;
        ASSERT_TRUE(one.Initialize(1, 1, 1, &bare, scratch));
        EXPECT_TRUE(one.MakeAnmCell(&source));
    }
}

TEST(FilmImage, StripAndFramesMatchExpectedPictures)
{
    // Five cells of a 200 x 150 checkerboard with three scratch shapes (thin
    // soft lines) and a frame border that darkens the edges; then a full frame
    // in the film colour and one from the middle of the shrink, each over a
    // gradient.
    constexpr int kW = 200, kH = 150;
    CDIBImage source;
    ASSERT_TRUE(source.Create(kW, kH));
    Checkerboard(source, 12);
    Sheet scratch;
    ASSERT_TRUE(scratch.Make(16, 40, {{0, 0, 1, 40, 0}, {3, 0, 2, 30, 0}, {8, 0, 3, 40, 0}}));
    for (int y = 0; y < 40; ++y) {
        scratch.GetRow(y)[0] = Px(250, 250, 250, uint32_t(120 + y * 3));
        scratch.GetRow(y)[3] = Px(30, 30, 30, 200);
        scratch.GetRow(y)[4] = Px(60, 60, 60, 90);
        for (int x = 8; x < 11; ++x) scratch.GetRow(y)[x] = Px(240, 240, 240, x == 9 ? 220u : 60u);
    }
    Sheet border;
    ASSERT_TRUE(border.Make(50, 40, {{0, 0, 50, 40, 0}}));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const int edge = std::min({x, y, 49 - x, 39 - y});
            border.GetRow(y)[x] = Px(0, 0, 0, edge >= 4 ? 0u : uint32_t(230 - edge * 50));
        }
    for (bool packed : {false, true}) {
        SetPixelPath(packed ? PixelPath::Packed : PixelPath::Exact);
        CDIBFilm f;
        ASSERT_TRUE(f.Initialize(kW, kH, 5, &border, &scratch));
        keva::SeedRandom(2024);
        ASSERT_TRUE(f.MakeAnmCell(&source));
        CDIBImage sheet, target;
        ASSERT_TRUE(sheet.Create(kW * 2, kH * 5));
        ASSERT_TRUE(target.Create(kW, kH));
        Paste(sheet, f, 0, 0);
        f.SetMove(true);
        Gradient(target);
        f.SetDrawParam(0, 0, kW, kH, 0xFFFFAB50u);
        f.Move(33);
        f.Draw(&target);
        Paste(sheet, target, kW, 0);
        // Mid-shrink: 40 % of the width, 1 - sin(pi / 4) of the height, alpha 191.
        Gradient(target);
        f.SetDrawParam(60, 53, 80, 43, 0xBFFFAB50u);
        f.Move(33);
        f.Draw(&target);
        Paste(sheet, target, kW, kH);
        ExpectPicture(sheet, packed ? "film_packed" : "film_exact");
    }
    SetPixelPath(PixelPath::Auto);
}

}  // namespace
