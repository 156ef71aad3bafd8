// One frame of each animation kind drawn over a small scene, against a small
// expected picture next to this test (action_png/). A missing picture is
// written instead (and the test fails), to be looked at once and kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/CDIBImage.h"
#include "scenario/CDIBSnrAction.h"
#include "core/Random.h"
#include "tests/scenario/ActionProbe.h"
#include "tests/support/ExpectedPicture.h"

using namespace action_test;

namespace {

void ExpectPicture(const CDIBImage& image, const std::string& name)
{
    EXPECT_TRUE(keva_test::MatchesExpectedPicture(image, "tests/scenario/action_png/" + name + ".png"));
}

// The scene: a 160 x 120 dark target and a 96 x 64 picture with a soft
// transparent border, drawn at (32, 28).
struct Scene {
    CDIBImage target, picture;
    Scene()
    {
        target.Create(160, 120);
        target.FillFull(0xFF202830);
        picture.Create(96, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const bool check = ((x / 8) ^ (y / 8)) & 1;
                const uint32_t alpha = (x < 4 || y < 4 || x > 91 || y > 59) ? 0x60 : 0xFF;
                picture.GetRow(y)[x] = (alpha << 24) | ((check ? 0xE0C040u : 0x3070D0u) + uint32_t(x) * 0x010000u / 2);
            }
    }
    SnrDrawParam Request(bool blend) { return action_test::Request(&target, &picture, 32, 28, 96, 64, 0xFFFFFFFF, blend); }
};

TEST(ActionPixels, Rotation)
{
    Scene s;
    CDIBSnrAction a;
    SnrActionParam p = Rot(2000, 0, 0);
    a.Setup(&p);
    a.Play();
    for (int f = 0; f < 5; ++f) a.Move(false, 50);  // 250 ms: an eighth of a turn
    SnrDrawParam d = s.Request(true);
    a.Draw(&d);
    ExpectPicture(s.target, "rot");
}

TEST(ActionPixels, Scroll)
{
    Scene s;
    CDIBSnrAction a;
    SnrActionParam p = Scroll(1000, false, true, {{0, 0, 0}, {60, 50, 0}, {10, 40, 0}});
    a.Setup(&p);
    a.Play();
    a.Move(false, 400);
    SnrDrawParam d = s.Request(false);
    a.Draw(&d);
    ExpectPicture(s.target, "scroll");
}

TEST(ActionPixels, Raster)
{
    Scene s;
    CDIBSnrAction a;
    SnrActionParam p = Raster(400, 0, 0, 6, 2);
    a.Setup(&p);
    a.Play();
    a.Move(false, 120);
    SnrDrawParam d = s.Request(true);
    d.nColor = 0xC0FFFFFF;
    a.Draw(&d);
    ExpectPicture(s.target, "raster");
}

// Scattered transparent pixels and a layer stretched past the picture: each
// four-pixel group of a span mixes shown, hidden and already-blended pixels.
TEST(ActionPixels, RasterWithHoles)
{
    Scene s;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            if ((x * 7 + y * 13) % 5 == 0) s.picture.GetRow(y)[x] &= 0x00FFFFFFu;
    CDIBSnrAction a;
    SnrActionParam p = Raster(400, 0, 0, 5, 2);
    a.Setup(&p);
    a.Play();
    a.Move(false, 150);
    SnrDrawParam d = action_test::Request(&s.target, &s.picture, 10, 8, 140, 104, 0xA0FFC0FF, true);
    a.Draw(&d);
    ExpectPicture(s.target, "raster_holes");
}

TEST(ActionPixels, Rain)
{
    // Drops live in page coordinates: a larger target shows enough of them.
    RainRig rr("pixels_rain", 2, 12);
    Scene s;
    s.target.Create(400, 300);
    s.target.FillFull(0xFF202830);
    keva::SeedRandom(1);
    CDIBSnrAction a;
    SnrActionParam p = Rain(900, 800, 6, 20, rr.dropName);
    ASSERT_TRUE(a.Setup(&p));
    a.Play();
    for (int f = 0; f < 20; ++f) a.Move(false, 30);
    SnrDrawParam d = s.Request(true);
    d.nX = 150, d.nY = 120;
    a.Draw(&d);
    ExpectPicture(s.target, "rain");
}

TEST(ActionPixels, Fire)
{
    Scene s;
    keva::SeedRandom(1);
    CDIBSnrAction a;
    SnrActionParam p = Fire(10000, 400, 600, 1);
    ASSERT_TRUE(a.Setup(&p));
    a.Play();
    a.Move(false, 30);
    SnrDrawParam d = s.Request(true);
    a.Draw(&d);
    ExpectPicture(s.target, "fire");
}

}  // namespace
