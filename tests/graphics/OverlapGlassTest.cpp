// Glass transition: the 9 x 9 grid, the spin angles drawn at the start, the
// flight directions by mode (a zero one spins the pieces in place), the
// pieces projected by each Move, and expected pictures on both pixel paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "graphics/OVPARAM.h"
#include "core/Random.h"
#include "tests/graphics/EffectImageRef.h"
#include "tests/graphics/OverlapModeRig.h"
#include "tests/support/ImageDiff.h"

using namespace effect_test;

namespace {

using namespace overlap_test;

bool Finite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The generator starts from one seed in every test.
template <class Rig>
class GlassRig : public Rig {
protected:
    void SetUp() override
    {
        Rig::SetUp();
        keva::SeedRandom(144);
    }
    void Start(CDIBOverlap& ov, int32_t mode, int32_t time = 1000) { Rig::Start(ov, OV_GLASS, mode, time); }
};
using GlassTest = GlassRig<OnProcessorPath>;
using GlassPath = GlassRig<OnEachPath>;

// ---- the start ----

TEST_F(GlassTest, GridCutsTheScreenIntoNineByNinePiecesSharingTheirEdges)
{
    CDIBOverlap ov;
    Start(ov, 0);
    const GLASSPIECE* pieces = overlap::GlassPieces(ov);
    ASSERT_NE(pieces, nullptr);
    const int xs[] = {0, 88, 177, 266, 355, 443, 532, 621, 710, 799};
    const int ys[] = {0, 66, 133, 199, 266, 332, 399, 465, 532, 599};
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            const GLASSPIECE& p = pieces[r * 9 + c];
            EXPECT_EQ(p.nWidth, xs[c + 1] - xs[c] + 1) << r << "," << c;
            EXPECT_EQ(p.nHeight, ys[r + 1] - ys[r] + 1) << r << "," << c;
            EXPECT_EQ(p.position.x, float(xs[c]));
            EXPECT_EQ(p.position.y, float(ys[r]));
            const int cx[4] = {xs[c], xs[c + 1], xs[c + 1], xs[c]};
            const int cy[4] = {ys[r], ys[r], ys[r + 1], ys[r + 1]};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(p.quad.pos[k].x, cx[k]);
                EXPECT_EQ(p.quad.pos[k].y, cy[k]);
                EXPECT_EQ(p.quad.pos[k].z, 0);
                EXPECT_EQ(p.quad.src[k].u, cx[k]);
                EXPECT_EQ(p.quad.src[k].v, cy[k]);
            }
            EXPECT_EQ(p.quad.color, 0xFFFFFFFFu);
        }
}

// 243 numbers, three a piece in the order z, x, y, all at the start; the
// Moves draw none.
TEST_F(GlassTest, StartDrawsThreeSpinAnglesAPieceInOrder)
{
    keva::SeedRandom(7);
    CDIBOverlap ov;
    Start(ov, 0);
    const uint32_t afterStart = keva::RandomState();
    keva::SeedRandom(7);
    std::vector<int> draws;
    for (int i = 0; i < 243; ++i) draws.push_back(keva::Random());
    EXPECT_EQ(afterStart, keva::RandomState());

    const GLASSPIECE* pieces = overlap::GlassPieces(ov);
    ASSERT_NE(pieces, nullptr);
    auto angle = [](int r) { return float(r % 1000) * 0.001f * 12.566371f - 6.2831855f; };
    for (int i = 0; i < kGlassPieces; ++i) {
        EXPECT_EQ(pieces[i].fRotZ, angle(draws[size_t(i * 3)])) << i;
        EXPECT_EQ(pieces[i].fRotX, angle(draws[size_t(i * 3 + 1)])) << i;
        EXPECT_EQ(pieces[i].fRotY, angle(draws[size_t(i * 3 + 2)])) << i;
        for (float a : {pieces[i].fRotZ, pieces[i].fRotX, pieces[i].fRotY}) {
            EXPECT_GE(a, -6.2831855f);
            EXPECT_LT(a, 6.2831855f);
        }
    }
    ov.Move(30);
    ov.Move(500);
    EXPECT_EQ(keva::RandomState(), afterStart);
}

TEST_F(GlassTest, DirectionsFollowTheMode)
{
    struct Case {
        int32_t mode;
        int piece;       // row * 9 + column
        float x, y, z;   // before normalising
    };
    // Piece (0, 0): ex = 0 + 44.5 - 320, ey = 0 + 33.5 - 240; piece (8, 8):
    // ex = 710 + 45 - 320, ey = 532 + 34 - 240.
    const float ex0 = -275.5f, ey0 = -206.5f, ex8 = 435.0f, ey8 = 326.0f;
    const Case cases[] = {
        {1, 0, ex0 * 0.001f, -1.0f, 0.1f},  {2, 80, ex8 * 0.001f, 1.0f, 0.1f},
        {3, 0, -1.0f, ey0 * 0.001f, 0.1f},  {4, 80, 1.0f, ey8 * 0.001f, 0.1f},
    };
    for (const Case& c : cases) {
        CDIBOverlap ov;
        Start(ov, c.mode);
        CVector want(c.x, c.y, c.z, 0.0f);
        want.Normalize3();
        const CVector& d = overlap::GlassPieces(ov)[c.piece].direction;
        EXPECT_EQ(d.x, want.x) << c.mode;
        EXPECT_EQ(d.y, want.y) << c.mode;
        EXPECT_EQ(d.z, want.z) << c.mode;
    }
    // The burst: outward in the picture's plane, then toward the viewer.
    CDIBOverlap ov;
    Start(ov, 0);
    CVector flat(ex0, ey0, 0.0f, 0.0f);
    flat.Normalize3();
    CVector want(flat.x, flat.y, -5.0f, 0.0f);
    want.Normalize3();
    const CVector& d = overlap::GlassPieces(ov)[0].direction;
    EXPECT_EQ(d.x, want.x);
    EXPECT_EQ(d.y, want.y);
    EXPECT_EQ(d.z, want.z);
    EXPECT_LT(d.z, -0.98f);
}

// Any mode but 0-4 has no direction: a zero vector, never normalised into
// NaN, so the pieces stay on their grid points and only spin, reaching the
// full spin at the end.
TEST_F(GlassTest, UnknownModesSpinThePiecesInPlace)
{
    for (int32_t mode : {5, -1, 99, INT32_MIN}) {
        CDIBOverlap ov;
        Start(ov, mode);
        AdvanceTo(ov, 1000);
        const GLASSPIECE* pieces = overlap::GlassPieces(ov);
        ASSERT_NE(pieces, nullptr);
        for (int i = 0; i < kGlassPieces; ++i) {
            const GLASSPIECE& p = pieces[i];
            EXPECT_EQ(p.direction.x, 0.0f) << mode;
            EXPECT_EQ(p.direction.y, 0.0f) << mode;
            EXPECT_EQ(p.direction.z, 0.0f) << mode;
            EXPECT_TRUE(Finite(p.position)) << mode;
            EXPECT_EQ(p.position.x, float(p.quad.src[0].u)) << mode << " " << i;
            EXPECT_EQ(p.position.y, float(p.quad.src[0].v)) << mode << " " << i;
            EXPECT_EQ(p.position.z, 0.0f) << mode;
        }
    }
}

// A zero or negative duration: the first Draw shows the flat grid, the first
// Move ends the transition without placing the pieces; a skip places them at
// the end at once.
TEST_F(GlassTest, ShortDurationsAndSkipEndAsThePlayerSays)
{
    SetPixelPath(PixelPath::Exact);
    for (int32_t time : {0, -5}) {
        CDIBOverlap ov;
        Start(ov, 0, time);
        ov.Draw(&target);
        EXPECT_TRUE(keva_test::ImagesEqual(from, target)) << time;
        const uint32_t before = keva::RandomState();
        ov.Move(30);
        EXPECT_EQ(ov.mbActive, 0) << time;
        EXPECT_EQ(keva::RandomState(), before);
    }
    CDIBOverlap ov;
    Start(ov, 0);
    ov.Move(30);
    ov.mbSkip = 1;
    ov.Move(30);
    EXPECT_EQ(ov.mnTime, 1000);
    ov.Draw(&target);
    EXPECT_TRUE(keva_test::ImagesEqual(to, target));  // every piece has flown off
    ov.Move(30);
    EXPECT_EQ(ov.mbActive, 0);
}

// Missing pictures draw what there is; a FROM smaller than the grid gives
// only the pixels it has (the blits keep their reads inside it), a smaller
// target is clipped; each at every stage of the burst and the spin.
TEST_F(GlassTest, MissingAndSmallPicturesAreSafe)
{
    SetPixelPath(PixelPath::Exact);
    CDIBImage small, screen;
    ASSERT_TRUE(small.Create(100, 80));
    ASSERT_TRUE(screen.Create(320, 240));
    Checkerboard(small, 8);
    {
        CDIBOverlap ov;
        OVPARAM p = ModeRecord(OV_GLASS, 1000, 0);
        ASSERT_TRUE(ov.InitEffect(nullptr, nullptr, &p));
        for (int32_t t : {0, 500, 1000}) {
            AdvanceTo(ov, t);
            ov.Draw(&target);
        }
        EXPECT_TRUE(keva_test::RectIs(target, 0, 0, W, H, 0xFF00FF00u));
    }
    {
        // At the start: FROM's 100 x 80 over TO.
        CDIBOverlap ov;
        OVPARAM p = ModeRecord(OV_GLASS, 1000, 0);
        ASSERT_TRUE(ov.InitEffect(&small, &to, &p));
        ov.Draw(&target);
        std::vector<uint32_t> want = keva_test::Pixels(to);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) want[size_t(y * W + x)] = small.GetRow(y)[x];
        EXPECT_TRUE(keva_test::ImageEquals(target, want));
    }
    {
        // A 320 x 240 target shows the top-left of FROM.
        CDIBOverlap ov;
        Start(ov, 0);
        ov.Draw(&screen);
        for (int y = 0; y < 240; ++y)
            ASSERT_TRUE(keva_test::PixelsEqual(from.GetRow(y), screen.GetRow(y), 320, 1)) << y;
    }
    for (int32_t mode : {0, 5}) {
        CDIBOverlap ov;
        OVPARAM p = ModeRecord(OV_GLASS, 1000, mode);
        ASSERT_TRUE(ov.InitEffect(&small, &to, &p));
        for (int32_t t = 0; t <= 1000; t += 100) {
            AdvanceTo(ov, t);
            ov.Draw(&target);
            ov.Draw(&screen);
        }
    }
}

// ---- the pictures ----

// Before the first Move the quads are the flat grid: each piece is an
// axis-aligned one-to-one blit of FROM, so the whole of FROM lies over TO,
// written opaque (the packed path's shift takes 1 from each channel above 0).
TEST_P(GlassPath, StartShowsFromInPiecesExactlyOverTo)
{
    CDIBOverlap ov;
    Start(ov, 0);
    ov.Draw(&target);
    std::vector<uint32_t> want = keva_test::Pixels(from);
    for (uint32_t& px : want) {
        if (Packed()) px = Px(Ch(px, 0) * 255 >> 8, Ch(px, 8) * 255 >> 8, Ch(px, 16) * 255 >> 8, 0);
        px |= 0xFF000000u;
    }
    EXPECT_TRUE(keva_test::ImageEquals(target, want));
}

// The burst at its start, middle and end: pieces fly out from (320, 240)
// toward the viewer, some turned over (half-bright backs), and grow until
// all have left the screen.
TEST_P(GlassPath, BurstAtStartMiddleAndEnd)
{
    FrameRow row(W, H, 3);
    CDIBOverlap ov;
    Start(ov, 0);
    Shoot(ov, row, {0, 500, 1000});
    // Every piece has flown off screen.
    EXPECT_TRUE(keva_test::ImagesEqual(to, target));
    ExpectPicture(row.sheet, Packed() ? "overlap_glass_packed" : "overlap_glass_exact");
    ov.Move(30);
    EXPECT_EQ(ov.mbActive, 0);
    EXPECT_EQ(overlap::GlassPieces(ov), nullptr);
}

// The other directions halfway, and the spin in place at its end. Every
// piece is drawn by the rasteriser here, which has one path: one picture for
// both.
TEST_P(GlassPath, DirectionsAndTheSpinInPlace)
{
    FrameRow row(W, H, 3);
    const struct {
        int32_t mode, t;
    } shots[] = {{1, 500}, {4, 300}, {5, 1000}};
    for (auto s : shots) {
        CDIBOverlap ov;
        Start(ov, s.mode);
        Shoot(ov, row, {s.t});
    }
    ExpectPicture(row.sheet, "overlap_glass_modes");
}

// Flying up or down every piece is off screen at the end: the last frame is
// TO. Flying left or right, 800 units leave the far column's pieces (and
// their spin) within 50 pixels of the far edge; TO everywhere else.
TEST_P(GlassPath, StraightFlightsEndOnToButTheFarColumn)
{
    const struct {
        int32_t mode;
        int left, right;  // columns where FROM may still show
    } cases[] = {{1, 0, -1}, {2, 0, -1}, {3, 0, 63}, {4, 736, 799}};
    for (auto c : cases) {
        CDIBOverlap ov;
        Start(ov, c.mode);
        AdvanceTo(ov, 1000);
        ov.Draw(&target);
        int outside = 0, inside = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (target.GetRow(y)[x] == to.GetRow(y)[x]) continue;
                (x >= c.left && x <= c.right ? inside : outside)++;
            }
        EXPECT_EQ(outside, 0) << c.mode;
        if (c.right >= c.left) {
            EXPECT_GT(inside, 0) << c.mode;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, GlassPath, EFFECT_PATHS);

}  // namespace
