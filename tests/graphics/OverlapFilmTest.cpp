// Film transition: FROM turned into a flickering sepia film that fades in,
// holds and collapses over TO, on both pixel paths against expected pictures
// and against the film image driven by hand; the random draws of its cells
// at the start and one a Move; the hold that draws nothing under the film;
// the guarded shrink of no length, bad times, missing and odd sprites.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "graphics/CDIBFilm.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/OVPARAM.h"
#include "core/Random.h"
#include "tests/graphics/OverlapEffectRig.h"
#include "tests/support/ImageDiff.h"

using namespace overlap_test;
using keva_test::ImagesEqual;

namespace {

// An overlay as large as the screen, dark at its border, and three scratch
// shapes (white lines) side by side.
struct Sprites {
    Sheet* overlay = new Sheet();
    Sheet* scratch = new Sheet();
    std::string overlayName, scratchName;

    Sprites(CacheRig& cache, int w, int h)
    {
        overlay->Make(w, h, {{0, 0, w, h}});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
                overlay->GetRow(y)[x] = edge < 12 ? uint32_t(255 - edge * 20) << 24 : 0u;
            }
        scratch->Make(12, 40, {{0, 0, 2, 40}, {4, 0, 3, 20}, {9, 0, 1, 40}});
        scratch->FillBox(0xFFFFFFFFu, 0, 0, 2, 40);
        scratch->FillBox(0xFFE0E0E0u, 4, 0, 3, 20);
        scratch->FillBox(0xC0FFFFFFu, 9, 0, 1, 40);
        overlayName = cache.Add(overlay);
        scratchName = cache.Add(scratch);
    }
};

class OverlapFilm : public OverlapRig {
protected:
    // A record naming both sprites.
    static OVPARAM WithSprites(const Sprites& sprites, int32_t fadeIn, int32_t hold, int32_t shrink)
    {
        return FilmRecord(sprites.overlayName.c_str(), sprites.scratchName.c_str(), fadeIn, hold, shrink);
    }

    CacheRig cache;
};

TEST_P(OverlapFilm, FadesInHoldsAndCollapsesOverTo)
{
    MakePictures(200, 150);
    Sprites sprites(cache, 200, 150);
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, WithSprites(sprites, 300, 300, 300)));
    EXPECT_EQ(ov.mnMaxTime, 900);
    // At the end the film has collapsed to nothing over TO.
    ExpectFrames(ov, {150, 450, 750, 900}, "overlap_film");
}

// The film image made by hand from the same sprites and generator state.
class HandFilm {
public:
    bool Start(CDIBImage& from, CDIBSprite* overlay, CDIBSprite* scratch, uint32_t seed)
    {
        keva::SeedRandom(seed);
        if (!film.Initialize(from.GetWidth(), from.GetHeight(), 5, overlay, scratch) || !film.MakeAnmCell(&from))
            return false;
        film.SetMove(true);
        return true;
    }
    // Makes the transition's next Move and the film's own from the same state
    // (one number: the cell shown).
    void MoveBoth(CDIBOverlap& ov, int32_t ms, const EffectRect* param)
    {
        const uint32_t before = keva::RandomState();
        ov.Move(ms);
        const uint32_t after = keva::RandomState();
        EXPECT_EQ(after, NextState(before));
        keva::SeedRandom(before);
        if (param) film.SetDrawParam(param->x, param->y, param->width, param->height, param->colour);
        film.Move(ms);
        EXPECT_EQ(keva::RandomState(), after);
    }

    CDIBFilm film;
};

// Fade-in 500, hold 1000, shrink 500 at 800 x 600: at 250 ms the film lies
// at alpha 127 over FROM; in the hold nothing is drawn under it, so each
// frame is laid over what the target held with the last fade-in alpha (244);
// at 1750 ms it is 319 x 175 (single-precision sines: 1 - 0.6 is just below
// 0.4) centred over TO at alpha 191; at the end only TO is left.
TEST_P(OverlapFilm, PhasesSetTheFilmsRectangleAndWhatLiesUnderIt)
{
    MakePictures(800, 600);
    Sprites sprites(cache, 800, 600);
    HandFilm hand;
    ASSERT_TRUE(hand.Start(from, sprites.overlay, sprites.scratch, 9));
    const uint32_t afterCells = keva::RandomState();

    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, WithSprites(sprites, 500, 1000, 500), 9));
    EXPECT_EQ(keva::RandomState(), afterCells);  // the cells' draws, no more
    EXPECT_EQ(ov.mnMaxTime, 2000);
    CDIBImage want;
    ASSERT_TRUE(want.Create(800, 600));

    AdvanceTo(ov, 220);
    const EffectRect half{0, 0, 800, 600, 0x7FFFAB50u};
    hand.MoveBoth(ov, 30, &half);
    from.Copy(&want, 0, 0, 0, 0, 800, 600);
    hand.film.Draw(&want);
    DrawOverMarker(ov);
    EXPECT_TRUE(ImagesEqual(want, target));

    AdvanceTo(ov, 450);
    const EffectRect last{0, 0, 800, 600, 0xF4FFAB50u};  // 480 / 500 * 255
    hand.MoveBoth(ov, 30, &last);
    AdvanceTo(ov, 990);
    hand.MoveBoth(ov, 30, nullptr);  // the hold keeps the rectangle and colour
    want.FillFull(kMarker);
    hand.film.Draw(&want);
    DrawOverMarker(ov);
    EXPECT_TRUE(ImagesEqual(want, target));

    AdvanceTo(ov, 1720);
    const EffectRect mid{240, 212, 319, 175, 0xBFFFAB50u};
    hand.MoveBoth(ov, 30, &mid);
    to.Copy(&want, 0, 0, 0, 0, 800, 600);
    hand.film.Draw(&want);
    DrawOverMarker(ov);
    EXPECT_TRUE(ImagesEqual(want, target));

    EXPECT_TRUE(ShowsToAt(ov, 2000));
}

// The cells draw their numbers at the start (ghost, specks, scratch), one a
// Move after that; the scenario's record (no names, no times) makes its
// cells too and ends on its first Move without another draw.
TEST_P(OverlapFilm, DrawsItsCellsAtTheStartAndOneNumberAMove)
{
    MakePictures(200, 150);
    Sprites sprites(cache, 200, 150);
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, WithSprites(sprites, 100, 100, 100)));
    EXPECT_EQ(keva::RandomState(), 0xF394F90Au);
    // Before the first Move the film's quad is all zero: FROM, and the film at
    // alpha 0 on pixel (0, 0) alone (which the packed blend leaves a shade darker).
    DrawOverMarker(ov);
    CDIBImage want;
    ASSERT_TRUE(want.Create(200, 150));
    from.Copy(&want, 0, 0, 0, 0, 200, 150);
    want.GetRow(0)[0] = effect_test::RefBlend(from.GetRow(0)[0], 0xFF808080u, 0x00FFAB50u, Packed());
    EXPECT_TRUE(ImagesEqual(want, target));
    for (int i = 0; i < 12 && ov.mbActive; ++i) {
        const uint32_t before = keva::RandomState();
        const bool ends = ov.mnTime >= ov.mnMaxTime;
        ov.Move(30);
        EXPECT_EQ(keva::RandomState(), ends ? before : NextState(before)) << i;
    }
    EXPECT_EQ(ov.mbActive, 0);

    OVPARAM scenario;
    scenario.Clear();
    scenario.nEffect = OV_FILM;
    HandFilm hand;
    ASSERT_TRUE(hand.Start(from, nullptr, nullptr, 1));
    const uint32_t cells = keva::RandomState();
    ASSERT_TRUE(Start(ov, scenario));
    EXPECT_EQ(ov.mnMaxTime, 0);
    EXPECT_EQ(keva::RandomState(), cells);
    ov.Move(30);
    EXPECT_EQ(ov.mbActive, 0);
    EXPECT_EQ(keva::RandomState(), cells);
}

// A shrink of no length reaches its end at once (x = 1: a film of no
// height, so TO alone) instead of dividing 0 by 0.
TEST_P(OverlapFilm, AShrinkOfNoLengthEndsOnTo)
{
    MakePictures(200, 150);
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, FilmRecord("", "", 60, 60, 0)));
    AdvanceTo(ov, 90);
    ov.Draw(&target);
    EXPECT_TRUE(ShowsToAt(ov, 120));
}

// Negative phases, sums past 32 bits, sprites that cannot be read, a scratch
// sheet of two elements or with an empty element, names that fill their
// arrays and a FROM without pixels: each runs and ends on TO.
TEST_P(OverlapFilm, BadTimesAndSpritesRunToTheEnd)
{
    MakePictures(200, 150);
    Sprites sprites(cache, 200, 150);
    Sheet* two = new Sheet();
    two->Make(12, 40, {{0, 0, 2, 40}, {4, 0, 3, 20}});
    two->FillFull(0xFFFFFFFFu);
    const std::string twoName = cache.Add(two);
    Sheet* flat = new Sheet();
    flat->Make(12, 40, {{0, 0, 2, 0}, {4, 0, 0, 20}, {9, 0, 0, 0}});
    flat->FillFull(0xFFFFFFFFu);
    const std::string flatName = cache.Add(flat);

    struct Case {
        const char* overlay;
        const char* scratch;
        int32_t fadeIn, hold, shrink;
        int32_t duration;
        bool endsOnTo;  // the final state is TO alone (a shrink that reached its end)
    } cases[] = {
        {"", "", -100, 50, 200, 150, true},
        {"", "", 100, -300, 150, -50, false},
        {"", "", INT32_MAX, INT32_MAX, 5, INT32_MAX, false},
        {"", "", INT32_MIN, INT32_MIN, 0, INT32_MIN, false},
        {"NOSUCH", "NOSUCH", 60, 60, 60, 180, true},
        {"", twoName.c_str(), 60, 60, 60, 180, true},
        {"", flatName.c_str(), 60, 60, 60, 180, true},
        {sprites.overlayName.c_str(), sprites.scratchName.c_str(), 0, 0, 90, 90, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fadeIn << " " << c.hold << " " << c.shrink << " " << c.scratch);
        CDIBOverlap ov;
        ASSERT_TRUE(Start(ov, FilmRecord(c.overlay, c.scratch, c.fadeIn, c.hold, c.shrink)));
        EXPECT_EQ(ov.mnMaxTime, c.duration);
        for (int i = 0; i < 8 && ov.mnTime < ov.mnMaxTime; ++i) {
            ov.Draw(&target);
            ov.Move(30);
        }
        if (ov.mnTime < ov.mnMaxTime) {
            ov.mbSkip = 1;
            ov.Move(30);
        }
        ASSERT_EQ(ov.mbActive, 1);
        DrawOverMarker(ov);
        if (c.endsOnTo) {
            EXPECT_TRUE(ImagesEqual(to, target));
        }
        ov.Move(30);
        EXPECT_EQ(ov.mbActive, 0);
    }

    // Names that fill their arrays without a NUL are read up to their end.
    OVPARAM full = FilmRecord("", "", 30, 30, 30);
    std::memset(full.film.szOverlay, 'A', sizeof(full.film.szOverlay));
    std::memset(full.film.szScratch, 'B', sizeof(full.film.szScratch));
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, full));
    EXPECT_TRUE(ShowsToAt(ov, 90));

    CDIBImage empty;
    OVPARAM p = FilmRecord("", "", 30, 30, 30);
    ASSERT_TRUE(ov.InitEffect(&empty, &to, &p));
    EXPECT_TRUE(ShowsToAt(ov, 90));
}

// Both sprites are held from the start to the end and given back then.
TEST_P(OverlapFilm, HoldsItsSpritesForTheRun)
{
    MakePictures(200, 150);
    Sprites sprites(cache, 200, 150);
    CDIBOverlap ov;
    ASSERT_TRUE(Start(ov, WithSprites(sprites, 30, 30, 30)));
    EXPECT_EQ(cache.cache.GetReferences(sprites.overlay), 1);
    EXPECT_EQ(cache.cache.GetReferences(sprites.scratch), 1);
    AdvanceTo(ov, 90);
    ov.Move(30);
    EXPECT_EQ(ov.mbActive, 0);
    EXPECT_EQ(cache.cache.GetReferences(sprites.overlay), 0);
    EXPECT_EQ(cache.cache.GetReferences(sprites.scratch), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, OverlapFilm, EFFECT_PATHS);

}  // namespace
