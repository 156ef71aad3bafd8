// The movie sprite on fixtures made by mkmpg's library. Its clock is the frame
// time handed to Move, so every time below is simulated; the test seam makes
// each Move wait (bounded) for the decoder to catch up with that time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CSpriteCache.h"
#include "media/CDIBMovie.h"
#include "platform/MoviePlayer.h"
#include "tests/media/MovieRig.h"

using keva_test::FrameNumber;
using keva_test::kMovieWait;
using keva_test::MovieBytes;
using keva_test::MovieRecipe;
using keva_test::MovieRig;

namespace {

// A movie sprite read from the rig's DATA source, waiting for the decoder in Move.
std::unique_ptr<CDIBMovie> ReadMovie(const char* name)
{
    auto movie = std::make_unique<CDIBMovie>();
    movie->SetWaitForTest(kMovieWait);
    EXPECT_TRUE(movie->Initialize());
    EXPECT_TRUE(movie->Read(name)) << (movie->GetError() ? movie->GetError() : "");
    return movie;
}

// One frame as the layers give it.
void Frame(CDIBMovie& movie, int32_t ms)
{
    movie.ClearMoved();
    movie.Move(ms);
}

int Number(const CDIBMovie& movie) { return FrameNumber(movie.GetBits(), movie.GetWidth(), movie.GetHeight()); }

// Mean absolute difference per channel against the generated picture.
double MeanError(const CDIBMovie& movie, int frame)
{
    const std::vector<uint32_t> want = moviemake::DrawFrame(movie.GetWidth(), movie.GetHeight(), frame);
    double sum = 0;
    const uint32_t* got = movie.GetBits();
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i] >> 24, 0xFFu);
        for (int s = 0; s < 24; s += 8) sum += std::abs(int((got[i] >> s) & 0xFF) - int((want[i] >> s) & 0xFF));
    }
    return sum / (3.0 * double(want.size()));
}

}  // namespace

// Widths 202 (not a multiple of 4) and 320; the picture is the video's size,
// the right way up, and reads back the number of the frame due at each time.
TEST(CDIBMovieTest, DecodedFramesEqualTheGeneratedOnesAtChosenTimes)
{
    MovieRig rig("movie_sprite_frames");
    for (auto [w, h] : {std::pair{202, 100}, std::pair{320, 240}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        rig.PutData("CLIP.MPG", MovieBytes(MovieRecipe(w, h, 30)));
        auto movie = ReadMovie("CLIP.MPG");
        ASSERT_TRUE(movie->IsLoaded());
        EXPECT_EQ(movie->GetWidth(), w);
        EXPECT_EQ(movie->GetHeight(), h);
        ASSERT_NE(movie->GetSprtInfo(0), nullptr);
        EXPECT_EQ(movie->GetSprtInfo(0)->width, w);
        EXPECT_EQ(Number(*movie), 0) << "Read shows the first picture";
        // 25 pictures a second: picture n is due from 40 n ms of frame time on.
        int32_t now = 0;
        for (int32_t at : {30, 90, 300, 510, 960, 1170}) {
            Frame(*movie, at - now);
            now = at;
            SCOPED_TRACE("at " + std::to_string(at) + " ms");
            EXPECT_EQ(Number(*movie), at / 40);
            EXPECT_EQ(movie->GetFrameIndex(), at / 40);
            EXPECT_LE(MeanError(*movie, at / 40), 4.0);  // quantiser 2 keeps flat cells within a few levels
        }
    }
}

// Move acts once until the pages clear the flag: a movie on two layers
// advances by one frame's time.
TEST(CDIBMovieTest, MovesOnceUntilTheMovedFlagIsCleared)
{
    MovieRig rig("movie_sprite_moved");
    rig.PutData("CLIP.MPG", MovieBytes(MovieRecipe(202, 100, 30)));
    auto movie = ReadMovie("CLIP.MPG");
    movie->Move(50);
    movie->Move(50);  // the second layer
    EXPECT_TRUE(movie->IsMoved());
    EXPECT_EQ(Number(*movie), 1);
    Frame(*movie, 50);
    EXPECT_EQ(Number(*movie), 2);
}

TEST(CDIBMovieTest, LoopsRestartAtFrameZeroAndTheEndIsReportedOnce)
{
    MovieRig rig("movie_sprite_loop");
    rig.PutData("TEN.MPG", MovieBytes(MovieRecipe(202, 100, 10)));  // 400 ms a pass
    auto movie = ReadMovie("TEN.MPG");
    // After Read alone the movie plays once and rests on its last frame.
    std::vector<int> seen;
    for (int i = 0; i < 14; ++i) {
        Frame(*movie, 40);
        seen.push_back(Number(*movie));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9}));
    EXPECT_EQ(movie->GetEndCount(), 1);
    EXPECT_TRUE(movie->IsPlaying());

    // Play(2): three passes from frame 0, then the last frame.
    movie->Play(2);
    seen.clear();
    for (int i = 0; i < 34; ++i) {
        Frame(*movie, 40);
        seen.push_back(Number(*movie));
    }
    std::vector<int> want;
    for (int pass = 0; pass < 3; ++pass)
        for (int n = 0; n < 10; ++n) want.push_back(n);
    want.erase(want.begin());  // the first Move is 40 ms in
    want.resize(seen.size(), 9);
    EXPECT_EQ(seen, want);
    EXPECT_EQ(movie->GetEndCount(), 2);

    // Play(-1): without end.
    movie->Play(-1);
    for (int i = 0; i < 60; ++i) Frame(*movie, 40);
    EXPECT_EQ(movie->GetEndCount(), 2);
    EXPECT_EQ(Number(*movie), 60 % 10);
}

TEST(CDIBMovieTest, PauseHoldsTheFrameAndNests)
{
    MovieRig rig("movie_sprite_pause");
    rig.PutData("CLIP.MPG", MovieBytes(MovieRecipe(202, 100, 30)));
    auto movie = ReadMovie("CLIP.MPG");
    Frame(*movie, 120);
    ASSERT_EQ(Number(*movie), 3);
    movie->SetPause(true);
    movie->SetPause(true);
    movie->SetPause(false);  // one resume for two pauses: still paused
    EXPECT_TRUE(movie->IsPaused());
    for (int i = 0; i < 10; ++i) Frame(*movie, 40);
    EXPECT_EQ(Number(*movie), 3);
    movie->SetPause(false);
    EXPECT_FALSE(movie->IsPaused());
    Frame(*movie, 40);
    EXPECT_EQ(Number(*movie), 4) << "the clock goes on from where it was held";

    // Play after a Stop plays again, and pause works on it.
    movie->Stop();
    Frame(*movie, 200);
    EXPECT_EQ(Number(*movie), 4) << "a stopped movie keeps its last frame";
    movie->SetPause(true);  // nothing while stopped
    EXPECT_FALSE(movie->IsPaused());
    movie->Play(0);
    Frame(*movie, 80);
    EXPECT_EQ(Number(*movie), 2);
    movie->SetPause(true);
    EXPECT_TRUE(movie->IsPaused());
    Frame(*movie, 400);
    EXPECT_EQ(Number(*movie), 2);
    // A pause left over from before a Play does not hold the new start.
    movie->Play(0);
    EXPECT_FALSE(movie->IsPaused());
    Frame(*movie, 40);
    EXPECT_EQ(Number(*movie), 1);
}

TEST(CDIBMovieTest, RateTwoHalvesTheTimeAndOnlyARateThatTookEffectIsKept)
{
    MovieRig rig("movie_sprite_rate");
    rig.PutData("CLIP.MPG", MovieBytes(MovieRecipe(202, 100, 30)));
    auto movie = ReadMovie("CLIP.MPG");
    EXPECT_EQ(movie->GetRate(), 0.0f) << "before any rate";
    movie->SetRate(2.0f);
    EXPECT_EQ(movie->GetRate(), 2.0f);
    for (int i = 0; i < 10; ++i) Frame(*movie, 20);  // 200 ms of frames, 400 ms of movie
    EXPECT_EQ(Number(*movie), 10);
    for (float bad : {0.0f, -1.0f, 5.0f, float(NAN)}) {
        movie->SetRate(bad);
        EXPECT_EQ(movie->GetRate(), 2.0f) << bad;
    }
    Frame(*movie, 40);
    EXPECT_EQ(Number(*movie), 12) << "still at twice the speed";
    movie->SetRate(0.5f);
    Frame(*movie, 160);
    EXPECT_EQ(Number(*movie), 14);
}

// The sprite cache makes movie sprites through the maker for ".mpg" names; a
// name not in DATA is read from a loose file inside the install folder.
TEST(CDIBMovieTest, CacheMakesMovieSpritesFromDataOrTheInstallFolder)
{
    MovieRig rig("movie_sprite_cache");
    rig.PutData("OP.mpg", MovieBytes(MovieRecipe(202, 100, 10)));
    rig.PutLoose("Movie/Loose.MPG", MovieBytes(MovieRecipe(320, 240, 10)));
    CDIBMovieFactory factory;
    CSpriteCache cache;
    ASSERT_TRUE(cache.Initialize(nullptr, &factory));
    rig.mServices.mpSpriteCache = &cache;
    for (auto [name, width] : {std::pair{"op.MPG", 202}, std::pair{"MOVIE\\LOOSE.mpg", 320}}) {
        SCOPED_TRACE(name);
        CDIBSprite* sprite = cache.Read(name);
        ASSERT_NE(sprite, nullptr);
        CDIBMovieSprite* movie = CDIBMovieSprite::From(sprite);
        ASSERT_NE(movie, nullptr);
        EXPECT_STREQ(sprite->GetClassName(), "CDIBMovie");
        EXPECT_EQ(sprite->GetWidth(), width);
        EXPECT_EQ(FrameNumber(sprite->GetBits(), sprite->GetWidth(), sprite->GetHeight()), 0);
        EXPECT_EQ(cache.Read(name), sprite) << "read once, referenced twice";
        EXPECT_EQ(cache.GetReferences(sprite), 2);
    }
    EXPECT_EQ(cache.GetTotal(), (202 * 100 + 320 * 240) * 4);
    cache.Release();
}

// Each bad input is the read error (the cache then answers no sprite) within
// the open's bound: no hang, no crash.
TEST(CDIBMovieTest, BadInputGivesTheReadError)
{
    MovieRig rig("movie_sprite_bad");
    rig.PutOutside();
    CDIBMovieFactory factory;
    CSpriteCache cache;
    ASSERT_TRUE(cache.Initialize(nullptr, &factory));
    for (const keva_test::BadMovie& bad : keva_test::BadMovies(rig.mRoot)) {
        SCOPED_TRACE(bad.what);
        if (!bad.bytes.empty()) rig.PutData(bad.name, bad.bytes);
        keva_test::HangGuard guard;
        CDIBMovie movie;
        EXPECT_FALSE(movie.Read(bad.name.c_str()));
        EXPECT_NE(movie.GetError(), nullptr);
        EXPECT_FALSE(movie.IsLoaded());
        movie.Move(30);  // a movie that did not load does nothing
        movie.Play(0);
        movie.SetPause(true);
        movie.SetRate(2.0f);
        EXPECT_EQ(movie.GetRate(), 0.0f);
        if (bad.name.size() < CSpriteCache::kKeyBytes) {
            EXPECT_EQ(cache.Read(bad.name.c_str()), nullptr);
        }
    }
    EXPECT_EQ(cache.GetTotal(), 0);
    // A file cut in half still plays what it has, then ends once.
    const std::vector<uint8_t>& full = MovieBytes(MovieRecipe(202, 100, 30));
    rig.PutData("HALF.MPG", std::vector<uint8_t>(full.begin(), full.begin() + full.size() / 2));
    auto movie = ReadMovie("HALF.MPG");
    for (int i = 0; i < 40; ++i) Frame(*movie, 40);
    EXPECT_EQ(movie->GetEndCount(), 1);
    EXPECT_GT(Number(*movie), 3);
}
