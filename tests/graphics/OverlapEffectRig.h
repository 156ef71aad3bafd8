#pragma once
// Shared by the Fire, Water and Film transition tests, beside the clock and
// the marker of OverlapModeRig.h: FROM (a checkerboard) and TO (a gradient)
// of any size on both pixel paths, their records, the generator's rule
// written out, sprite sheets in a sprite cache, and rows of frames checked
// against expected pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "graphics/OVPARAM.h"
#include "core/Random.h"
#include "tests/graphics/EffectImageRef.h"
#include "tests/graphics/OverlapModeRig.h"
#include "tests/support/ImageDiff.h"
#include "tests/support/TestServices.h"

namespace overlap_test {

inline OVPARAM TimeRecord(int32_t id, int32_t time)
{
    OVPARAM p;
    p.Clear();
    p.nEffect = id;
    p.time.nTime = time;
    return p;
}

inline OVPARAM FilmRecord(const char* overlay, const char* scratch, int32_t fadeIn, int32_t hold, int32_t shrink)
{
    OVPARAM p;
    p.Clear();
    p.nEffect = OV_FILM;
    std::snprintf(p.film.szOverlay, sizeof(p.film.szOverlay), "%s", overlay);
    std::snprintf(p.film.szScratch, sizeof(p.film.szScratch), "%s", scratch);
    p.film.nFadeIn = fadeIn;
    p.film.nHold = hold;
    p.film.nShrink = shrink;
    return p;
}

// The process-wide generator's rule: the state after one draw, and the value drawn.
inline uint32_t NextState(uint32_t s) { return s * 214013u + 2531011u; }
inline int ValueOf(uint32_t s) { return int((s >> 16) & 0x7FFF); }

// A sprite sheet: a picture and its element table (x, y, width, height).
struct Element {
    int x, y, w, h;
};
class Sheet : public CDIBSprite {
public:
    bool Make(int w, int h, const std::vector<Element>& elements)
    {
        if (!Create(w, h)) return false;
        FillFull(0);
        if (!InitSprtInfo(uint16_t(elements.size()), 6)) return false;
        for (size_t i = 0; i < elements.size(); ++i) {
            const Element& e = elements[i];
            mpSprtInfo[i] = SprtInfo{int16_t(e.x), int16_t(e.y), int16_t(e.w), int16_t(e.h), 0, 0};
        }
        return true;
    }
};

// FROM, TO and the target of w x h on the pixel path of the parameter.
class OverlapRig : public effect_test::OnPath {
protected:
    void MakePictures(int w, int h)
    {
        ASSERT_TRUE(from.Create(w, h));
        ASSERT_TRUE(to.Create(w, h));
        ASSERT_TRUE(target.Create(w, h));
        effect_test::Checkerboard(from, 25);
        effect_test::Gradient(to);
        from.Copy(&target, 0, 0, 0, 0, w, h);  // the screen shows FROM when a transition starts
    }
    std::string PathName() const { return Packed() ? "packed" : "exact"; }

    // Starts the record's effect on FROM and TO, the generator seeded first.
    ::testing::AssertionResult Start(CDIBOverlap& ov, const OVPARAM& record, uint32_t seed = 1)
    {
        keva::SeedRandom(seed);
        if (!ov.InitEffect(&from, &to, &record)) return ::testing::AssertionFailure() << "nothing started";
        return ::testing::AssertionSuccess();
    }
    // Draws into the target filled with the marker first.
    void DrawOverMarker(CDIBOverlap& ov)
    {
        target.FillFull(kMarker);
        ov.Draw(&target);
    }
    // At t (in 30 ms frames) a Draw over the marker shows TO and nothing else.
    ::testing::AssertionResult ShowsToAt(CDIBOverlap& ov, int32_t t)
    {
        AdvanceTo(ov, t);
        DrawOverMarker(ov);
        return keva_test::ImagesEqual(to, target);
    }
    // The pictures at each time (0: at the start, before any Move) in a row,
    // against effect_png/<name>_<path>.png; the last time is the end, which
    // shows TO, and the Move after it ends the effect.
    void ExpectFrames(CDIBOverlap& ov, std::initializer_list<int32_t> times, const std::string& name)
    {
        effect_test::FrameRow row(from.GetWidth(), from.GetHeight(), int(times.size()));
        Shoot(ov, target, row, times);
        EXPECT_TRUE(keva_test::ImagesEqual(to, target));
        effect_test::ExpectPicture(row.sheet, name + "_" + PathName());
        ov.Move(30);
        EXPECT_EQ(ov.mbActive, 0);
    }
    // An effect whose only field is its duration: after a skip the next Draw
    // shows TO and the Move after it ends the effect; without a duration the
    // first Draw shows TO and the first Move ends it.
    void ExpectSkipAndNoDurationEndOnTo(int32_t id)
    {
        CDIBOverlap ov;
        ASSERT_TRUE(Start(ov, TimeRecord(id, 5000)));
        ov.Move(30);
        ov.mbSkip = 1;
        ov.Move(30);  // the per-frame work once, at the end
        EXPECT_EQ(ov.mnTime, 5000);
        DrawOverMarker(ov);
        EXPECT_TRUE(keva_test::ImagesEqual(to, target));
        ov.Move(30);
        EXPECT_EQ(ov.mbActive, 0);
        for (int32_t d : {0, -40}) {
            ASSERT_TRUE(Start(ov, TimeRecord(id, d)));
            DrawOverMarker(ov);
            EXPECT_TRUE(keva_test::ImagesEqual(to, target)) << d;
            ov.Move(30);
            EXPECT_EQ(ov.mbActive, 0) << d;
        }
    }

    CDIBImage from, to, target;
};

// The sprite cache of the services, for effects that read pictures by name.
class CacheRig {
public:
    CacheRig()
    {
        cache.Initialize(nullptr);
        services.mpSpriteCache = &cache;
    }
    ~CacheRig() { services.mpSpriteCache = nullptr; }
    // Registers the sheet under its own key (the cache owns it) and answers the key.
    std::string Add(CDIBSprite* sprite)
    {
        sprite->SetUniqueName();
        cache.Add(sprite);
        cache.Free(sprite);  // the test keeps no reference of its own
        return sprite->GetKey();
    }

    keva_test::TestServices services;
    CSpriteCache cache;
};

}  // namespace overlap_test
