// LensFlare: the cross-fade with a flash and a chain of flare shapes, its
// flare sprite read through the sprite cache from MGD files made here, and the
// sprites and windows it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "graphics/OVPARAM.h"
#include "platform/Backends.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "resources/CFileJoin.h"
#include "core/Random.h"
#include "tests/graphics/EffectImageRef.h"
#include "tests/graphics/OverlapModeRig.h"
#include "tests/support/ImageDiff.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"
#include "tools/lib/Mgd.h"

using namespace effect_test;

namespace {

using namespace overlap_test;

// A flare sprite: the flash picture (element 0) over the top 800 x 600, a soft
// warm glow round the middle, and below it eleven soft discs of growing size in
// three colours (elements 1 to 11).
struct FlareSprite {
    int width = W;
    int height = H + 80;
    int flashX = 0;  // element 0's column
    std::vector<SprtInfo> elements;

    FlareSprite()
    {
        elements.push_back({0, 0, int16_t(W), int16_t(H), 0, 0});
        for (int i = 1; i <= 11; ++i) elements.push_back({int16_t(72 * (i - 1)), int16_t(H), int16_t(24 + 4 * i), int16_t(24 + 4 * i), 0, 0});
    }
    std::vector<uint8_t> Encode() const
    {
        keva_tools::MgdSource s;
        s.width = width;
        s.height = height;
        s.pixels.assign(size_t(width) * height, 0);
        auto at = [&](int x, int y) -> uint32_t& { return s.pixels[size_t(y) * width + x]; };
        for (int y = 0; y < std::min(height, H); ++y)
            for (int x = flashX; x < std::min(width, flashX + W); ++x) {
                const float d = std::hypot(float(x - flashX - 400), float(y - 300));
                const uint32_t a = uint32_t(std::max(0.0f, 255.0f - d * 255.0f / 450.0f));
                at(x, y) = a << 24 | 0xFFF0C8u;
            }
        const uint32_t colors[3] = {0xFFA040u, 0x78C8FFu, 0xC0FF90u};
        for (size_t i = 1; i < elements.size(); ++i) {
            const SprtInfo& e = elements[i];
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x) {
                    const int px = e.x + x, py = e.y + y;
                    if (px < 0 || py < 0 || px >= width || py >= height) continue;
                    const float r = e.width * 0.5f;
                    const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
                    const uint32_t a = d < r ? uint32_t(255.0f * (1.0f - d / r)) : 0;
                    at(px, py) = a << 24 | colors[i % 3];
                }
        }
        std::vector<uint8_t> file;
        EXPECT_TRUE(keva_tools::EncodeMgd(s, mgd::kCodecSGD, elements, 4, file));
        return file;
    }
};

// The flare sprite "FLARE" in an MGD source read through the sprite cache of
// the test services; error boxes recorded.
template <class Rig>
class FlareRig : public Rig {
protected:
    void SetUp() override
    {
        Rig::SetUp();
        root = keva_test::MakeTempDir("lensflare");
        platform::MakeDirectory(root + "/MGD");
        Put("FLARE", FlareSprite());
        ASSERT_TRUE(source.Initialize((root + "/").c_str(), "MGD", ".MGD"));
        ASSERT_TRUE(cache.Initialize(&source));
        services.mpSpriteCache = &cache;
        fakes.Use(boxes);
    }
    void TearDown() override
    {
        services.mpSpriteCache = nullptr;
        Rig::TearDown();
    }
    void Put(const std::string& name, const FlareSprite& sprite)
    {
        const std::vector<uint8_t> file = sprite.Encode();
        keva_test::WriteFileBytes(root + "/MGD/" + name + ".MGD", std::string(file.begin(), file.end()));
    }
    static OVPARAM Record(const char* name, int32_t time, int32_t start, int32_t end, int32_t side)
    {
        OVPARAM p;
        p.Clear();
        p.nEffect = OV_LENSFLARE;
        p.lens.nTime = time;
        std::snprintf(p.lens.szFlare, sizeof(p.lens.szFlare), "%s", name);
        p.lens.nStart = start;
        p.lens.nEnd = end;
        p.lens.nSide = side;
        return p;
    }
    // The exact cross-fade at weight a, alpha 255.
    std::vector<uint32_t> CrossFade(int32_t a) const
    {
        std::vector<uint32_t> v(size_t(W) * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t f = this->from.GetRow(y)[x], t = this->to.GetRow(y)[x];
                uint32_t out = 0xFF000000u;
                for (int s = 0; s < 24; s += 8) out |= ((Ch(f, s) * (255 - a) + Ch(t, s) * a) / 255) << s;
                v[size_t(y) * W + x] = out;
            }
        return v;
    }
    // Brings the clock to t (no per-frame work: one Move will do) and draws.
    void DrawAt(CDIBOverlap& ov, int32_t t)
    {
        ov.Move(t - ov.mnTime);
        ASSERT_EQ(ov.mnTime, t);
        ov.Draw(&this->target);
    }

    std::string root;
    CFileJoin source;
    CSpriteCache cache;
    keva_test::TestServices services;
    platform::FakeMessageBox boxes;
    platform::FakeScope fakes;
};

using LensFlareTest = FlareRig<OnProcessorPath>;
using LensFlarePath = FlareRig<OnEachPath>;

// Window 200-800 ms of 1000: the start, the flash at its peak with the chain
// (q = 0.45) and the end in one sheet; the chain alone (q = 0.15), the chain
// fading (q = 0.9) and, from the right, the peak in the other. The flare has
// no packed form: every pixel path draws the same pictures.
TEST_P(LensFlarePath, StartMiddleAndEndAndTheChain)
{
    FrameRow frames(W, H, 3), chain(W, H, 3);
    CDIBOverlap ov;
    OVPARAM p = Record("FLARE", 1000, 200, 800, 0);
    ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
    ov.Draw(&target);
    EXPECT_TRUE(keva_test::ImageEquals(target, CrossFade(0)));  // FROM, opaque
    frames.Add(target);
    for (int32_t t : {290, 470, 740, 1000}) {
        DrawAt(ov, t);
        if (t == 470) frames.Add(target);
        if (t == 290 || t == 740) chain.Add(target);
    }
    EXPECT_TRUE(keva_test::ImagesEqual(to, target));
    frames.Add(target);
    CDIBOverlap right;
    p.lens.nSide = 1;
    ASSERT_TRUE(right.InitEffect(&from, &to, &p));
    DrawAt(right, 470);
    chain.Add(target);
    ExpectPicture(frames.sheet, "overlap_lensflare");
    ExpectPicture(chain.sheet, "overlap_lensflare_chain");
    EXPECT_TRUE(boxes.shown.empty());
}

// At the flash's peak the flash picture covers the cross-fade with the weight
// (its alpha + F) / 2, F = 254 at q = 0.45 (w just under 0.5 in single
// precision): at the glow's middle (alpha 255) and where it has faded out.
TEST_F(LensFlareTest, FlashPeaksNearTheMiddleOfTheWindow)
{
    CDIBOverlap ov;
    OVPARAM p = Record("FLARE", 1000, 200, 800, 0);
    ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
    DrawAt(ov, 470);
    const std::vector<uint32_t> mix = CrossFade(470 * 255 / 1000);
    auto cover = [](uint32_t m, uint32_t s, uint32_t w) {
        uint32_t out = 0xFF000000u;
        for (int c = 0; c < 24; c += 8) out |= ((Ch(m, c) * (255 - w) + Ch(s, c) * w) / 255) << c;
        return out;
    };
    EXPECT_EQ(target.GetRow(300)[400], cover(mix[300 * W + 400], 0xFFFFF0C8u, (255 + 254) >> 1));
    EXPECT_EQ(target.GetRow(599)[0], cover(mix[599 * W], 0x00FFF0C8u, (0 + 254) >> 1));
}

// No flare outside its window: before the start, after the end, and when the
// end comes before the start (the window is empty).
TEST_F(LensFlareTest, OutsideItsWindowAPlainCrossFade)
{
    struct Case {
        int32_t start, end, t;
    };
    for (const Case& c : {Case{200, 800, 100}, Case{200, 800, 900}, Case{800, 200, 500}, Case{800, 200, 800}}) {
        CDIBOverlap ov;
        OVPARAM p = Record("FLARE", 1000, c.start, c.end, 0);
        ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
        DrawAt(ov, c.t);
        EXPECT_TRUE(keva_test::ImageEquals(target, CrossFade(c.t * 255 / 1000))) << c.start << " " << c.end << " " << c.t;
    }
}

// A window of no length (end = start) is over as soon as it is reached: at that
// moment the flare is at its end, the chain faded out, so every frame is the
// plain cross-fade; nothing divides by the window's length.
TEST_F(LensFlareTest, AWindowOfNoLengthJumpsToItsEnd)
{
    CDIBOverlap ov;
    OVPARAM p = Record("FLARE", 1000, 500, 500, 0);
    ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
    for (int32_t t : {499, 500, 501}) {
        DrawAt(ov, t);
        EXPECT_TRUE(keva_test::ImageEquals(target, CrossFade(t * 255 / 1000))) << t;
    }
}

// The flare sprite is held for the run and given back at the end; a sprite the
// reads would pass the end of is given back at once and the transition plays
// as the cross-fade: a missing one (with the read-error box), one with fewer
// than twelve elements, one narrower or lower than the flash picture needs,
// and one whose flash column lies outside it.
TEST_F(LensFlareTest, UnusableFlareSpritesFallBackToTheCrossFade)
{
    {
        CDIBOverlap ov;
        OVPARAM p = Record("FLARE", 100, 0, 100, 0);
        ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
        CDIBSprite* held = cache.Read("FLARE");
        EXPECT_EQ(cache.GetReferences(held), 2);
        cache.Free(held);
        for (int i = 0; i < 5 && ov.mbActive; ++i) ov.Move(30);
        EXPECT_EQ(ov.mbActive, 0);
        EXPECT_EQ(cache.GetReferences(held), 0);
    }
    FlareSprite few;
    few.elements.pop_back();
    Put("FEW", few);
    FlareSprite narrow;
    narrow.width = W - 1;
    Put("NARROW", narrow);
    FlareSprite low;
    low.height = H - 1;
    for (size_t i = 1; i < low.elements.size(); ++i) low.elements[i].y = 0;
    Put("LOW", low);
    FlareSprite shifted;  // the flash starts at column 1 of an 800-wide picture
    shifted.elements[0].x = 1;
    Put("SHIFTED", shifted);
    FlareSprite left;
    left.elements[0].x = -1;
    Put("LEFT", left);
    for (const char* name : {"MISSING", "FEW", "NARROW", "LOW", "SHIFTED", "LEFT"}) {
        boxes.shown.clear();
        CDIBOverlap ov;
        OVPARAM p = Record(name, 1000, 0, 1000, 0);
        ASSERT_TRUE(ov.InitEffect(&from, &to, &p)) << name;
        EXPECT_EQ(boxes.shown.size(), std::string(name) == "MISSING" ? 1u : 0u) << name;
        for (int32_t t : {450, 900}) {  // in the flash window; the chain fading
            DrawAt(ov, t);
            EXPECT_TRUE(keva_test::ImageEquals(target, CrossFade(t * 255 / 1000))) << name << " " << t;
        }
        for (int i = 0; i < CSpriteCache::kEntryCount; ++i) {
            const CSpriteCache::Entry& e = cache.GetEntry(i);
            if (e.sprite) {
                EXPECT_EQ(e.references, 0) << name << " " << e.key;
            }
        }
    }
}

// Flare shapes with no pixel in the picture (no width, no height, negative
// sizes, past the right or bottom edge, left of it) are left out of the chain.
TEST_F(LensFlareTest, ShapesOutsideThePictureAreLeftOut)
{
    FlareSprite odd;
    const SprtInfo shapes[11] = {{0, 600, 0, 40, 0, 0},     {0, 600, 40, 0, 0, 0},     {0, 600, -40, 40, 0, 0},
                                 {0, 600, 40, -40, 0, 0},   {800, 600, 40, 40, 0, 0},  {0, 680, 40, 40, 0, 0},
                                 {-40, 600, 40, 40, 0, 0},  {0, 600, 0, 0, 0, 0},      {32000, 600, 700, 40, 0, 0},
                                 {-32768, 0, 32767, 40, 0, 0}, {0, -32768, 40, 32767, 0, 0}};
    for (int i = 0; i < 11; ++i) odd.elements[size_t(i) + 1] = shapes[i];
    Put("ODD", odd);
    CDIBOverlap ov;
    OVPARAM p = Record("ODD", 1000, 0, 1000, 0);
    ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
    for (int32_t t : {100, 250, 900}) {  // chain only (no flash), chain fading
        DrawAt(ov, t);
        EXPECT_TRUE(keva_test::ImageEquals(target, CrossFade(t * 255 / 1000))) << t;
    }
}

// Bad records: no flare times, negative and huge durations, sides other than
// 0 and 1 (from the left), extreme windows. Every frame is a defined picture
// and the transition ends; LensFlare draws no random numbers.
TEST_F(LensFlareTest, BadRecordsDrawDefinedPicturesAndDrawNoRandomNumbers)
{
    struct Case {
        int32_t time, start, end, side;
    };
    keva::SeedRandom(20);
    const uint32_t state = keva::RandomState();
    for (const Case& c : {Case{0, 0, 0, 0}, Case{-5, 0, 100, 1}, Case{1000, INT32_MIN, INT32_MAX, 7},
                          Case{INT32_MAX, -1, 1, -3}, Case{1000, INT32_MAX, INT32_MIN, 1}}) {
        CDIBOverlap ov;
        OVPARAM p = Record("FLARE", c.time, c.start, c.end, c.side);
        ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
        EXPECT_EQ(keva::RandomState(), state);
        int frames = 0;
        while (ov.mbActive && frames < 60) {
            ov.Draw(&target);
            ov.Move(c.time == INT32_MAX ? INT32_MAX : 30);
            ++frames;
        }
        EXPECT_EQ(ov.mbActive, 0) << c.time;
        EXPECT_EQ(keva::RandomState(), state);
    }
    // A duration of 0 shows TO at once; side 7 plays from the left.
    CDIBOverlap zero, seven, left;
    OVPARAM p = Record("FLARE", 0, 0, 0, 0);
    ASSERT_TRUE(zero.InitEffect(&from, &to, &p));
    zero.Draw(&target);
    EXPECT_TRUE(keva_test::ImageEquals(target, keva_test::Pixels(to)));
    p = Record("FLARE", 1000, 200, 800, 7);
    ASSERT_TRUE(seven.InitEffect(&from, &to, &p));
    DrawAt(seven, 470);
    const std::vector<uint32_t> fromSeven = keva_test::Pixels(target);
    p.lens.nSide = 0;
    ASSERT_TRUE(left.InitEffect(&from, &to, &p));
    DrawAt(left, 470);
    EXPECT_TRUE(keva_test::ImageEquals(target, fromSeven));
}

INSTANTIATE_TEST_SUITE_P(Paths, LensFlarePath, EFFECT_PATHS);

}  // namespace
