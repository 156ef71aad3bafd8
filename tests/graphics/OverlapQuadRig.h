#pragma once
// What the tests of the moving-picture transitions (Rotate, Twist, Bound,
// Kacchin) share: a checkerboard FROM and a gradient TO of 800 x 600, a target
// that shows FROM as the owner did before the start, starts from records, the
// clock run in 30 ms frames (both of OverlapModeRig.h) on both pixel paths, and
// the expected pictures kept as PNGs in overlap_png/ next to the tests.
//
// A missing expected picture is written from what the effect drew, and the test
// fails: look at it and keep it. KEVA_WRITE_OVERLAP_PNG=1 rewrites them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/OVPARAM.h"
#include "tests/graphics/OverlapModeRig.h"
#include "tests/support/ExpectedPicture.h"
#include "tests/support/ImageDiff.h"
#include "tests/support/TestEnv.h"

namespace overlap_quad {

constexpr int W = 800;
constexpr int H = 600;

// 50-pixel squares, dark blue and cream.
inline uint32_t Checker(int x, int y) { return ((x / 50) ^ (y / 50)) & 1 ? 0xFFE8DCB4u : 0xFF203C78u; }
// Red grows to the right, green downwards: every pixel of a row or column differs.
inline uint32_t Gradient(int x, int y)
{
    return 0xFF000000u | uint32_t(x * 255 / (W - 1)) << 16 | uint32_t(y * 255 / (H - 1)) << 8 | 0x60u;
}

inline void Fill(CDIBImage& img, const std::function<uint32_t(int, int)>& f)
{
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) img.GetRow(y)[x] = f(x, y);
}

inline std::vector<uint32_t> Build(const std::function<uint32_t(int, int)>& f)
{
    std::vector<uint32_t> v(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) v[size_t(y) * W + x] = f(x, y);
    return v;
}

using overlap_test::AdvanceTo;
using overlap_test::ModeRecord;

inline OVPARAM BoundRecord(int32_t time, int32_t mode, int32_t count, int32_t vx, int32_t vy)
{
    OVPARAM p;
    p.Clear();
    p.nEffect = OV_BOUND;
    p.bound.nTime = time;
    p.bound.nMode = mode;
    p.bound.nCount = count;
    p.bound.nVecX = vx;
    p.bound.nVecY = vy;
    return p;
}

// Runs body once on the exact and once on the packed pixel path.
inline void OnBothPaths(const std::function<void(const char* path)>& body)
{
    SetPixelPath(PixelPath::Exact);
    body("exact");
    SetPixelPath(PixelPath::Packed);
    body("packed");
    SetPixelPath(PixelPath::Auto);
}

// The image against its expected picture overlap_png/<name>.png, pixel for pixel.
inline ::testing::AssertionResult MatchesPicture(const CDIBImage& image, const std::string& name)
{
    const char* rewrite = std::getenv("KEVA_WRITE_OVERLAP_PNG");
    return keva_test::MatchesExpectedPicture(image, "tests/graphics/overlap_png/" + name + ".png",
                                             rewrite && *rewrite == '1')
           << " against " << name;
}

// A TO whose every pixel names its own place (x in bits 12-23, y in bits 0-11),
// so that a drawn pixel tells where in TO it came from. No checker pixel is one.
inline uint32_t Place(int x, int y) { return 0xFF000000u | uint32_t(x) << 12 | uint32_t(y); }
inline int PlaceX(uint32_t p) { return int(p >> 12 & 0xFFF); }
inline int PlaceY(uint32_t p) { return int(p & 0xFFF); }

// FROM with TO on the screen's own corners (0, 0), (800, 0), (800, 600),
// (0, 600): where the upright quads of Rotate and of Bound's stretch come to
// rest (801 x 601 target pixels for TO's 800 x 600, so TO's first row and column
// show twice).
inline void RestingQuad(CDIBImage& from, CDIBImage& to, CDIBImage& out)
{
    from.Copy(&out, 0, 0, 0, 0, W, H);
    DIBVERTEX q;
    q.pos[0] = {0, 0, 0};
    q.pos[1] = {W, 0, 0};
    q.pos[2] = {W, H, 0};
    q.pos[3] = {0, H, 0};
    q.src[0] = {0, 0};
    q.src[1] = {W - 1, 0};
    q.src[2] = {W - 1, H - 1};
    q.src[3] = {0, H - 1};
    q.color = 0xFFFFFFFFu;
    to.StretchBltCopy(&out, &q, false);
}

// With a place-coded TO (Place): every pixel of the image came from within one
// pixel of the place the reference's pixel came from, or, in the screen's
// outermost rows and columns where a corner stopped one pixel inside, shows
// FROM (Checker); `fromShown` counts those.
inline ::testing::AssertionResult PlacedWithinOnePixel(const CDIBImage& image, const CDIBImage& reference,
                                                       int* fromShown)
{
    int border = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const uint32_t a = image.GetRow(y)[x], r = reference.GetRow(y)[x];
            const bool edge = x == 0 || y == 0 || x == W - 1 || y == H - 1;
            if (edge && a == Checker(x, y) && a != r) {
                ++border;
                continue;
            }
            if (std::abs(PlaceX(a) - PlaceX(r)) > 1 || std::abs(PlaceY(a) - PlaceY(r)) > 1)
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") holds " << keva_test::Hex(a)
                                                     << " where the resting quad has " << keva_test::Hex(r);
        }
    }
    *fromShown = border;
    return ::testing::AssertionSuccess();
}

class OverlapQuadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(from.Create(W, H));
        ASSERT_TRUE(to.Create(W, H));
        ASSERT_TRUE(target.Create(W, H));
        Fill(from, Checker);
        Fill(to, Gradient);
        ShowFrom();
    }
    void TearDown() override { SetPixelPath(PixelPath::Auto); }

    // The target as the owner shows it before the transition starts.
    void ShowFrom() { from.Copy(&target, 0, 0, 0, 0, W, H); }

    // Starts the record's effect with the target showing FROM, runs the clock to
    // t in 30 ms frames and draws the frame at t: once over FROM, or, every
    // frame, each frame from the start over the one before.
    void DrawAt(CDIBOverlap& ov, const OVPARAM& record, int32_t t, bool everyFrame = false)
    {
        ShowFrom();
        ASSERT_TRUE(ov.InitEffect(&from, &to, &record));
        if (everyFrame) ov.Draw(&target);
        AdvanceTo(ov, t, everyFrame ? &target : nullptr);
        ov.Draw(&target);
    }

    // Runs the clock on to t and draws the frame there over what the target holds.
    void DrawNow(CDIBOverlap& ov, int32_t t)
    {
        AdvanceTo(ov, t);
        ov.Draw(&target);
    }

    // One frame of a run and what it must show: the expected picture of that
    // name, or FROM or TO themselves ("FROM", "TO").
    struct Frame {
        int32_t t;
        const char* picture;
    };
    // On both pixel paths: starts the record's effect over FROM and draws the
    // frames in turn, each held to its picture.
    void ExpectFrames(const OVPARAM& record, std::initializer_list<Frame> frames)
    {
        OnBothPaths([&](const char* path) {
            CDIBOverlap ov;
            ShowFrom();
            ASSERT_TRUE(ov.InitEffect(&from, &to, &record));
            for (const Frame& f : frames) {
                DrawNow(ov, f.t);
                const std::string name = f.picture;
                if (name == "FROM") {
                    EXPECT_TRUE(keva_test::ImagesEqual(from, target)) << path << " at " << f.t;
                } else if (name == "TO") {
                    EXPECT_TRUE(keva_test::ImagesEqual(to, target)) << path << " at " << f.t;
                } else {
                    EXPECT_TRUE(MatchesPicture(target, name)) << path << " at " << f.t;
                }
            }
        });
    }

    CDIBImage from, to, target;
};

}  // namespace overlap_quad
