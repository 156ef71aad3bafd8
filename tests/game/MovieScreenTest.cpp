// The movie screen: its steps against the full-screen movie player (fake
// clock, movies without sound), and between two screens of the real screen
// flow, where it returns to its caller with the music change carried out.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "framework/CDIBBaseScreen.h"
#include "framework/CInput.h"
#include "game/CDIBGameScreen.h"
#include "game/CDIBMovieScreen.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "media/CVideoPlayer.h"
#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/Presenter.h"
#include "resources/CFileJoin.h"
#include "scenario/CSaveData.h"
#include "shell/CMainWindow.h"
#include "shell/CRootFlow.h"
#include "tests/game/TitleRig.h"
#include "tests/media/MovieRig.h"
#include "tests/support/MovieFixtures.h"
#include "tools/lib/MovieMake.h"

namespace {

using keva_test::kMovieWait;
using keva_test::MovieBytes;
using keva_test::MovieRecipe;
using keva_test::RecordingServices;

constexpr uint32_t kStart = 10000;

MovieParam Param(const char* file, bool grab, bool skip, const char* music)
{
    MovieParam p = {};
    std::strcpy(p.szFile, file);
    p.bGrab = grab ? 1 : 0;
    p.bSkip = skip ? 1 : 0;
    std::strcpy(p.szBGM, music);
    return p;
}

int FrameNumber(CDIBImage* image) { return moviemake::ReadFrameNumber(image->GetBits(), 800, 600, 3200); }

bool AllBlack(const CDIBImage* image)
{
    for (int32_t i = 0; i < 800 * 600; ++i)
        if ((image->GetBits()[i] & 0x00FFFFFFu) != 0) return false;
    return true;
}

// The movie screen alone: recording services, the player on a fake clock.
class MovieScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFakes.Use(mClock);
        services.mpFileJoin[game::DATA] = &rig.mData;
        services.mpInput = &input;
        services.mpSaveData = &save;
        services.mpVideoPlayer = &player;
        ASSERT_TRUE(player.Initialize(nullptr));
        player.SetWaitForTest(kMovieWait);
        rig.PutData("OP.MPG", MovieBytes(MovieRecipe(320, 240, 10, false)));  // 400 ms
    }
    void TearDown() override
    {
        screen.reset();
        player.Cleanup();
        mFakes.Restore();
    }

    bool Make(const MovieParam& p)
    {
        screen = std::make_unique<CDIBMovieScreen>(nullptr);
        return screen->Initialize(&p);
    }
    // One frame as the main loop runs it: the players, then the screen.
    void Frame(std::initializer_list<uint8_t> pressed = {}, std::initializer_list<uint8_t> held = {})
    {
        for (auto& k : input.mKey) k = CInput::KeyData{};
        for (uint8_t k : pressed) input.mKey[k].bPush = input.mKey[k].bDown = 1;
        for (uint8_t k : held) input.mKey[k].bDown = 1;
        Step();
    }
    // The players, the screen, then the movie's picture (the frame loop
    // presents it while the movie plays).
    void Step()
    {
        mClock.Set(kStart + mNow);
        player.Move(30);
        screen->Move(30);
        player.Draw(&presenter);
        mNow += 30;
    }

    keva_test::MovieRig rig{"movie_screen"};
    RecordingServices services;
    platform::FakeClock mClock{kStart};
    platform::FakeScope mFakes;
    CVideoPlayer player;
    platform::RecordingPresenter presenter;
    CInput input;
    CSaveData save;
    std::unique_ptr<CDIBMovieScreen> screen;
    uint32_t mNow = 0;
};

}  // namespace

// Play, wait for the end, stop and keep the last picture, then ask to return
// (again each frame) with two fades of 1000 ms and the music fading in.
TEST_F(MovieScreenTest, StepsFromPlayToReturnWithTheMusicChange)
{
    ASSERT_TRUE(Make(Param("OP.MPG", true, true, "M01")));
    EXPECT_EQ(screen->mpBackImage, nullptr);
    EXPECT_EQ(screen->mpDrawImage, nullptr);
    EXPECT_EQ(screen->GetStep(), 0);
    Frame();
    EXPECT_EQ(screen->GetStep(), 1);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(player.IsGrab());
    int frames = 0;
    while (screen->GetStep() == 1 && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 14) << "the player completes once 400 ms have passed";
    EXPECT_TRUE(services.returns.empty());
    Frame();  // stop, keep the picture, let the movie go
    EXPECT_EQ(screen->GetStep(), 3);
    EXPECT_FALSE(player.IsLoaded());
    EXPECT_EQ(FrameNumber(screen->GetStillImage()), 9);
    Frame();
    Frame();
    ASSERT_EQ(services.returns.size(), 2u) << "the step stays 3 until the flow takes the screen";
    for (const RecordingServices::Return& r : services.returns) {
        EXPECT_EQ(r.count, 1);
        ASSERT_TRUE(r.hasEffect && r.hasSecond && r.hasMusic);
        EXPECT_EQ(r.effect.nEffect, OV_FADE);
        EXPECT_EQ(r.effect.time.nTime, 1000);
        EXPECT_EQ(r.second.nEffect, OV_FADE);
        EXPECT_EQ(r.second.time.nTime, 1000);
        EXPECT_STREQ(r.music.szName, "M01");
        EXPECT_EQ(r.music.nFlag, BGM_PLAY);
        EXPECT_EQ(r.music.nDelay, 0);
        EXPECT_EQ(r.music.nFadeIn, 1000);
        EXPECT_EQ(r.music.nFadeOut, 0);
    }
    // After the movie the still picture is what the screen shows and hands out.
    CDIBImage shown;
    ASSERT_TRUE(shown.Create(800, 600));
    screen->Draw(&shown);
    EXPECT_EQ(FrameNumber(&shown), 9);
}

// Skipping: a skippable movie ends on a click of either button, Escape, or
// Control held, in the first frame of step 1; a movie that is not skippable
// ignores them all until it completes.
TEST_F(MovieScreenTest, SkipKeysEndOnlyASkippableMovie)
{
    const struct {
        const char* what;
        std::vector<uint8_t> pressed, held;
    } keys[] = {
        {"left click", {VK_LBUTTON}, {}},
        {"right click", {VK_RBUTTON}, {}},
        {"Escape", {VK_ESCAPE}, {}},
        {"Control held", {}, {VK_CONTROL}},
    };
    for (const auto& k : keys) {
        for (bool skippable : {true, false}) {
            SCOPED_TRACE(std::string(k.what) + (skippable ? ", skippable" : ", not skippable"));
            ASSERT_TRUE(Make(Param("OP.MPG", true, skippable, "")));
            Frame();  // step 0: plays
            for (auto& key : input.mKey) key = CInput::KeyData{};
            for (uint8_t p : k.pressed) input.mKey[p].bPush = input.mKey[p].bDown = 1;
            for (uint8_t h : k.held) input.mKey[h].bDown = 1;
            Step();
            EXPECT_EQ(screen->GetStep(), skippable ? 2 : 1);
            Frame();
            EXPECT_EQ(screen->GetStep(), skippable ? 3 : 1);
            if (skippable) {
                EXPECT_GE(FrameNumber(screen->GetStillImage()), 0) << "a grabbed picture is kept";
            }
            screen.reset();
            player.Cleanup();
        }
    }
}

// Without a music name the return has no music change.
TEST_F(MovieScreenTest, AMovieWithoutMusicReturnsWithoutAMusicChange)
{
    ASSERT_TRUE(Make(Param("OP.MPG", true, true, "")));
    Frame();
    Frame({VK_LBUTTON});
    Frame();
    Frame();
    ASSERT_EQ(services.returns.size(), 1u);
    EXPECT_FALSE(services.returns[0].hasMusic);
    EXPECT_TRUE(services.returns[0].hasEffect && services.returns[0].hasSecond);
}

// The grab flag is the parameter's, forced on while the renderer presenter is
// in use; the movie's sound plays at the music volume, or 0 with music off.
TEST_F(MovieScreenTest, GrabIsForcedWithTheRendererAndTheVolumeIsTheMusicVolume)
{
    const struct {
        bool grab, d3d, expectGrab;
        uint8_t music;
        int32_t volume, expectVolume;
    } cases[] = {
        {false, false, false, 1, 200, 200},
        {true, false, true, 1, 90, 90},
        {false, true, true, 0, 200, 0},
        {true, true, true, 1, 255, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.grab) + std::to_string(c.d3d));
        services.mbD3D = c.d3d ? 1 : 0;
        save.mConfig.bBGM = c.music;
        save.mConfig.nBGMVolume = c.volume;
        ASSERT_TRUE(Make(Param("OP.MPG", c.grab, true, "")));
        Frame();
        ASSERT_TRUE(player.IsPlaying());
        EXPECT_EQ(player.IsGrab(), c.expectGrab);
        EXPECT_EQ(player.GetVolume(), c.expectVolume);
        screen.reset();
        player.Cleanup();
    }
}

// A movie that cannot be played (missing, damaged, refused names) ends the
// screen at once: the return is asked in the first frame, with a black still
// picture; an earlier movie's end and picture do not pass for this one's.
TEST_F(MovieScreenTest, AMovieThatCannotBePlayedEndsAtOnce)
{
    keva_test::HangGuard guard;
    rig.PutOutside();
    // An earlier movie played to its end and kept its picture.
    ASSERT_TRUE(Make(Param("OP.MPG", true, false, "")));
    for (int i = 0; i < 40 && screen->GetStep() < 3; ++i) Frame();
    ASSERT_EQ(screen->GetStep(), 3);
    ASSERT_TRUE(player.IsComplete());
    for (const keva_test::BadMovie& bad : keva_test::BadMovies(rig.mRoot)) {
        SCOPED_TRACE(bad.what);
        // A name longer than the field arrives cut (its own case below).
        if (bad.name.size() >= size_t(kMovieNameBytes)) continue;
        if (!bad.bytes.empty()) rig.PutData(bad.name, bad.bytes);
        services.returns.clear();
        ASSERT_TRUE(Make(Param(bad.name.c_str(), true, false, "M01")));
        Frame();
        EXPECT_EQ(screen->GetStep(), 3);
        ASSERT_EQ(services.returns.size(), 1u);
        EXPECT_STREQ(services.returns[0].music.szName, "M01");
        EXPECT_TRUE(AllBlack(screen->GetStillImage()));
        EXPECT_FALSE(player.IsPlaying());
    }
}

// No player at all: the same immediate end.
TEST_F(MovieScreenTest, WithoutAPlayerTheScreenEndsAtOnce)
{
    services.mpVideoPlayer = nullptr;
    ASSERT_TRUE(Make(Param("OP.MPG", true, true, "")));
    Frame();
    EXPECT_EQ(screen->GetStep(), 3);
    EXPECT_EQ(services.returns.size(), 1u);
}

// Names from the caller are cut to their fields, terminated even when the
// caller's are not.
TEST_F(MovieScreenTest, InitializeCutsUnterminatedNames)
{
    MovieParam p;
    std::memset(&p, 'A', sizeof p);
    p.bGrab = 1;
    p.bSkip = 0;
    ASSERT_TRUE(Make(p));
    EXPECT_EQ(std::strlen(screen->GetParam().szFile), size_t(kMovieNameBytes - 1));
    EXPECT_EQ(std::strlen(screen->GetParam().szBGM), size_t(kMovieNameBytes - 1));
    Frame();  // not found: ends
    EXPECT_EQ(screen->GetStep(), 3);
}

// A screen that cannot be set up is deleted by its opener and the game ends.
TEST_F(MovieScreenTest, AMovieScreenWhoseInitializeFailsIsDeleted)
{
    const OVPARAM fade = FadeParam(1);
    EXPECT_FALSE(OpenScreen<CDIBMovieScreen>(nullptr, static_cast<const MovieParam*>(nullptr), &fade, &fade, nullptr,
                                             true));
    EXPECT_TRUE(services.changes.empty());
    EXPECT_EQ(services.mbForceClose, 1);
}

// While the movie plays the screen draws nothing (the frame loop shows the
// movie); the picture it hands out is the still image.
TEST_F(MovieScreenTest, DrawsNothingWhileTheMoviePlays)
{
    ASSERT_TRUE(Make(Param("OP.MPG", true, true, "")));
    Frame();
    CDIBImage target;
    ASSERT_TRUE(target.Create(800, 600));
    target.FillFull(0xFF123456u);
    screen->Draw(&target);
    EXPECT_EQ(target.GetBits()[0], 0xFF123456u);
    screen->Update();
    screen->CopyImage(&target);
    EXPECT_TRUE(AllBlack(&target));
}

// ---------------------------------------------------------------------------
// Between two screens of the real flow.

namespace {

// A flow whose start check passes and whose music steps are recorded.
class MusicFlow : public CRootFlow {
public:
    std::vector<std::string> music;

protected:
    bool CheckStartScenario() override { return true; }
    bool BGMCache(const char* name) override
    {
        music.push_back(std::string("cache ") + name);
        return true;
    }
    bool BGMRead(const char* name) override
    {
        music.push_back(std::string("read ") + name);
        mPlaying = false;
        mName = name;
        return true;
    }
    bool BGMPlay(int32_t fadeIn, bool loop) override
    {
        music.push_back("play " + std::to_string(fadeIn) + (loop ? " loop" : ""));
        mPlaying = true;
        return true;
    }
    void BGMStop(int32_t fadeOut) override
    {
        music.push_back("stop " + std::to_string(fadeOut));
        mPlaying = false;
    }
    bool BGMCheckPlaying(const char* name) override { return mPlaying && mName == name; }
    bool BGMIsPlaying() override { return mPlaying; }
    bool BGMIsFading() override { return false; }
    void BGMFinishFade() override {}

private:
    bool mPlaying = false;
    std::string mName;
};

// The screen that calls the movie: a flat picture.
class CallerScreen : public CDIBBaseScreen {
public:
    CallerScreen() : CDIBBaseScreen(nullptr)
    {
        EXPECT_TRUE(Initialize());
        mpBackImage->FillFull(kColor);
        mpDrawImage->FillFull(kColor);
    }
    void Move(int32_t ms) override
    {
        CDIBBaseScreen::Move(ms);
        ++moves;
    }
    void OnChangeScreen2nd() override { ++arrivals; }
    static constexpr uint32_t kColor = 0xFF336699u;
    int moves = 0;
    int arrivals = 0;
};

class MovieBetweenScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFakes.Use(mClock);
        gpMainWindow = &w;
        w.mpFileJoin[game::DATA] = new CFileJoin();
        ASSERT_TRUE(w.mpFileJoin[game::DATA]->Initialize((rig.mRoot + "/").c_str(), "DATA", ".DAT"));
        w.mpInput = new CInput();
        w.mpSaveData = new CSaveData();
        w.mpDirtyRgn = new CDIBDirtyRgn();
        ASSERT_TRUE(w.mpDirtyRgn->Initialize());
        w.mpVideoPlayer = new CVideoPlayer();
        ASSERT_TRUE(w.mpVideoPlayer->Initialize(nullptr));
        w.mpVideoPlayer->SetWaitForTest(kMovieWait);
        flow = new MusicFlow();
        w.mpRootFlow = flow;
        ASSERT_TRUE(flow->Initialize());
        ASSERT_TRUE(target.Create(800, 600));
        rig.PutData("OP.MPG", MovieBytes(MovieRecipe(320, 240, 10, false)));
        // The caller is current.
        caller = new CallerScreen();
        const OVPARAM copy = [] {
            OVPARAM p;
            p.Clear();
            p.nEffect = OV_BLT;
            p.time.nTime = 1;
            return p;
        }();
        flow->ChangeScreen(&copy, nullptr, nullptr, caller, false);
        for (int i = 0; i < 3; ++i) Frame();
        ASSERT_EQ(flow->GetCurrentScreen(), caller);
        caller->arrivals = 0;
    }
    void TearDown() override
    {
        w.mpRootFlow = nullptr;
        delete flow;
        gpMainWindow = nullptr;
        mFakes.Restore();
    }

    // The caller opens the movie as the title does: called, two fades.
    void CallMovie(const MovieParam& p)
    {
        const OVPARAM fade = FadeParam(60);
        ASSERT_TRUE(OpenScreen<CDIBMovieScreen>(caller, &p, &fade, &fade, nullptr, true));
    }
    // One frame of the main loop: the players, the flow, its picture.
    void Frame(std::initializer_list<uint8_t> pressed = {})
    {
        for (auto& k : w.mpInput->mKey) k = CInput::KeyData{};
        for (uint8_t k : pressed) w.mpInput->mKey[k].bPush = w.mpInput->mKey[k].bDown = 1;
        mClock.Set(kStart + mNow);
        w.mpVideoPlayer->Move(30);
        flow->Move(30);
        flow->Draw(&target);
        w.mpVideoPlayer->Draw(&presenter);
        mNow += 30;
        ++frames;
    }
    CDIBMovieScreen* Movie() const { return dynamic_cast<CDIBMovieScreen*>(flow->GetCurrentScreen()); }
    // Frames until the movie screen is current and playing.
    void RunToMovie()
    {
        for (int i = 0; i < 20 && !(Movie() && w.mpVideoPlayer->IsPlaying()); ++i) Frame();
        ASSERT_NE(Movie(), nullptr);
        ASSERT_TRUE(w.mpVideoPlayer->IsPlaying());
        EXPECT_EQ(flow->GetStackScreen(0), caller);
    }
    // Frames until the caller is current again and the change is over.
    int RunToCaller(int limit = 200)
    {
        int n = 0;
        while ((flow->GetCurrentScreen() != caller || flow->IsChanging()) && n < limit) {
            Frame();
            ++n;
        }
        return n;
    }

    keva_test::MovieRig rig{"movie_between"};
    platform::FakeClock mClock{kStart};
    platform::FakeScope mFakes;
    CMainWindow w;
    MusicFlow* flow = nullptr;
    CallerScreen* caller = nullptr;
    CDIBImage target;
    platform::RecordingPresenter presenter;
    uint32_t mNow = 0;
    int frames = 0;
};

}  // namespace

// A click skips the movie; the flow returns to the caller, the music starts
// on the way (read, then played with its fade-in), the movie's last picture
// lies under the return and the movie screen is gone.
TEST_F(MovieBetweenScreensTest, ClickSkipsBackToTheCallerWithTheMusic)
{
    CallMovie(Param("OP.MPG", true, true, "M01"));
    RunToMovie();
    Frame();
    Frame();
    Frame({VK_LBUTTON});
    Frame();  // stop and keep the picture
    EXPECT_FALSE(w.mpVideoPlayer->IsLoaded());
    const int shownNumber = FrameNumber(Movie()->GetStillImage());
    EXPECT_GE(shownNumber, 2);
    EXPECT_LT(shownNumber, 9) << "skipped before its end";
    Frame();  // the return starts
    ASSERT_TRUE(flow->IsChanging());
    EXPECT_EQ(flow->GetNextScreen(), caller);
    EXPECT_EQ(FrameNumber(flow->GetOverlap()->mpFrom), shownNumber);
    EXPECT_LT(RunToCaller(), 200);
    EXPECT_EQ(flow->GetStackDepth(), 0);
    EXPECT_EQ(caller->arrivals, 1);
    EXPECT_EQ(flow->music, (std::vector<std::string>{"cache M01", "read M01", "play 1000 loop"}));
}

// Without a click the movie plays to its end before the return.
TEST_F(MovieBetweenScreensTest, NaturalEndReturnsToTheCaller)
{
    CallMovie(Param("OP.MPG", true, true, ""));
    RunToMovie();
    int playing = 0;
    while (w.mpVideoPlayer->IsLoaded() && playing < 100) {
        Frame();
        ++playing;
    }
    EXPECT_GE(playing, 13) << "400 ms of movie";
    EXPECT_EQ(FrameNumber(Movie()->GetStillImage()), 9);
    EXPECT_LT(RunToCaller(), 200);
    EXPECT_EQ(caller->arrivals, 1);
    EXPECT_TRUE(flow->music.empty());
}

// With the movie missing the screen ends in its first frame: straight back
// to the caller, nothing played, a black picture under the return.
TEST_F(MovieBetweenScreensTest, AMissingMovieReturnsAtOnce)
{
    platform::RemoveFile(rig.mRoot + "/DATA/OP.MPG");
    CallMovie(Param("OP.MPG", true, true, "M01"));
    int toMovie = 0;
    while (!Movie() && toMovie < 20) {
        Frame();
        ++toMovie;
    }
    ASSERT_NE(Movie(), nullptr);
    Frame();  // its first frame: the return starts
    EXPECT_TRUE(flow->IsChanging());
    EXPECT_EQ(flow->GetNextScreen(), caller);
    EXPECT_TRUE(AllBlack(flow->GetOverlap()->mpFrom));
    EXPECT_FALSE(w.mpVideoPlayer->IsLoaded());
    EXPECT_LT(RunToCaller(), 200);
    EXPECT_EQ(caller->arrivals, 1);
}

// OnEnd again while the return runs (the screen moved once more, or its end
// step repeated) changes nothing: one return, one music change, the caller
// reached once and the stack left empty.
TEST_F(MovieBetweenScreensTest, OnEndRepeatedWhileTheChangeIsPendingIsHarmless)
{
    CallMovie(Param("OP.MPG", true, true, "M01"));
    RunToMovie();
    Frame({VK_ESCAPE});
    Frame();
    CDIBMovieScreen* movie = Movie();
    Frame();  // OnEnd: the return starts
    ASSERT_TRUE(flow->IsChanging());
    for (int i = 0; i < 5; ++i) {
        movie->Move(30);
        movie->OnEnd();
        EXPECT_EQ(flow->GetNextScreen(), caller);
        EXPECT_EQ(flow->GetStackDepth(), 0);
        Frame();
    }
    EXPECT_LT(RunToCaller(), 200);
    EXPECT_EQ(caller->arrivals, 1);
    EXPECT_EQ(flow->GetStackDepth(), 0);
    EXPECT_EQ(flow->music, (std::vector<std::string>{"cache M01", "read M01", "play 1000 loop"}));
}
