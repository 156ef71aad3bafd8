// The movie screen: the movie through the main window's movie player, its end
// or skip, the picture it keeps, and the way back with the music named.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/KeyCodes.h"
#include "framework/CInput.h"
#include "game/CDIBMovieScreen.h"
#include "graphics/CDIBImage.h"
#include "media/CVideoPlayer.h"
#include "platform/Backends.h"
#include "platform/ByteStream.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Presenter.h"
#include "scenario/CSaveData.h"
#include "tests/media/MovieRig.h"

namespace {

using keva_test::MovieBytes;
using keva_test::MovieRecipe;

class MovieServices : public keva_test::TestServices {
public:
    CVideoPlayer* GetVideoPlayer() const override { return mpPlayer; }
    void ReturnScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, int32_t count) override
    {
        Return r;
        r.fadeOut = effect ? effect->time.nTime : -1;
        r.fadeIn = second ? second->time.nTime : -1;
        r.music = bgm != nullptr;
        if (bgm) r.bgm = *bgm;
        r.count = count;
        returns.push_back(r);
    }
    struct Return {
        int32_t fadeOut, fadeIn;
        bool music;
        BGMCHANGE bgm;
        int32_t count;
    };
    std::vector<Return> returns;
    CVideoPlayer* mpPlayer = nullptr;
};

class MovieScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFakes.Use(mClock).Use(mBoxes);
        mRig.PutData("TEN.MPG", MovieBytes(MovieRecipe(320, 240, 10)));  // 400 ms
        ASSERT_TRUE(mPlayer.Initialize(nullptr));
        mPlayer.SetWaitForTest(keva_test::kMovieWait);
        services().mpPlayer = &mPlayer;
        services().mpFileJoin[game::DATA] = &mRig.mData;
        services().mpSaveData = &mSave;
        services().mpInput = &mInput;
    }
    void TearDown() override
    {
        mPlayer.Cleanup();
        mFakes.Restore();
    }
    MovieServices& services() { return mServices; }

    bool Open(const char* file, bool skip, const char* music = "", bool grab = false)
    {
        MovieParam p = {};
        CopyFixed(p.szFile, sizeof p.szFile, file);
        p.bGrab = grab ? 1 : 0;
        p.bSkip = skip ? 1 : 0;
        CopyFixed(p.szBGM, sizeof p.szBGM, music);
        return mScreen.Initialize(&p);
    }
    // One frame at `ms` on the clock, the keys pressed (held) in it: as the
    // main window runs it, the player moves, the screen moves, the movie is
    // presented.
    void FrameAt(uint32_t ms, std::initializer_list<uint8_t> pressed = {}, std::initializer_list<uint8_t> held = {})
    {
        for (auto& k : mInput.mKey) k = CInput::KeyData{};
        for (uint8_t k : pressed) mInput.mKey[k].bPush = mInput.mKey[k].bDown = 1;
        for (uint8_t k : held) mInput.mKey[k].bDown = 1;
        mClock.Set(kStart + ms);
        mPlayer.Move(30);
        mScreen.Move(30);
        if (mPlayer.IsPlaying()) mPlayer.Draw(&mPresenter);
    }
    int StillNumber() const { return keva_test::FrameNumber(mScreen.GetStill()->GetBits(), 800, 600); }

    static constexpr uint32_t kStart = 5000;
    platform::FakeClock mClock{kStart};
    platform::FakeMessageBox mBoxes;
    platform::FakeScope mFakes;
    keva_test::MovieRig mRig{"movie_screen"};
    MovieServices mServices;
    CSaveData mSave;
    CInput mInput;
    CVideoPlayer mPlayer;
    platform::RecordingPresenter mPresenter;
    CDIBMovieScreen mScreen{nullptr};
};

TEST_F(MovieScreenTest, PlaysToTheEndKeepsTheLastPictureAndReturnsWithItsMusic)
{
    mSave.mConfig.bBGM = 1;
    mSave.mConfig.nBGMVolume = 200;
    // Drawn by the frame loop (grab), so its last picture can be kept.
    ASSERT_TRUE(Open("TEN.MPG", false, "M05", true));
    FrameAt(0);
    EXPECT_TRUE(mPlayer.IsPlaying());
    EXPECT_EQ(mPlayer.GetVolume(), 200);
    // Not skippable: clicks, the right button, Escape and CONTROL do nothing.
    uint32_t at = 20;
    for (; at < 2000 && mPlayer.IsPlaying(); at += 20)
        FrameAt(at, {VK_LBUTTON, VK_RBUTTON, VK_ESCAPE}, {VK_CONTROL});
    EXPECT_GE(at, 400u);
    EXPECT_FALSE(mPlayer.IsLoaded());  // stopped and let go
    EXPECT_EQ(StillNumber(), 9);
    EXPECT_TRUE(services().returns.empty());
    FrameAt(at);
    ASSERT_EQ(services().returns.size(), 1u);
    const MovieServices::Return& r = services().returns[0];
    EXPECT_EQ(r.fadeOut, 1000);
    EXPECT_EQ(r.fadeIn, 1000);
    EXPECT_EQ(r.count, 1);
    ASSERT_TRUE(r.music);
    EXPECT_STREQ(r.bgm.szName, "M05");
    EXPECT_EQ(r.bgm.nFlag, BGM_PLAY);
    EXPECT_EQ(r.bgm.nFadeIn, 1000);
    EXPECT_EQ(r.bgm.nFadeOut, 0);
    // The kept picture is what the screen shows now.
    CDIBImage target;
    ASSERT_TRUE(target.Create(800, 600));
    mScreen.Draw(&target);
    EXPECT_EQ(keva_test::FrameNumber(target.GetBits(), 800, 600), 9);
}

TEST_F(MovieScreenTest, SkippableMovieEndsOnControlHeldInItsFirstFrame)
{
    mSave.mConfig.bBGM = 0;
    ASSERT_TRUE(Open("TEN.MPG", true));
    FrameAt(0);
    ASSERT_TRUE(mPlayer.IsPlaying());
    EXPECT_EQ(mPlayer.GetVolume(), 0);  // music off: a silent movie
    // While it plays the screen draws nothing: the main window shows the movie.
    CDIBImage target;
    ASSERT_TRUE(target.Create(800, 600));
    target.FillFull(0xFF123456);
    mScreen.Draw(&target);
    EXPECT_EQ(target.GetRow(300)[400], 0xFF123456u);
    FrameAt(40, {}, {VK_CONTROL});
    FrameAt(80);
    EXPECT_FALSE(mPlayer.IsLoaded());
    EXPECT_EQ(StillNumber(), -1);  // in its own window the movie leaves no picture: black
    FrameAt(120);
    ASSERT_EQ(services().returns.size(), 1u);
    EXPECT_FALSE(services().returns[0].music);  // no music named, no music change
}

TEST_F(MovieScreenTest, AMovieThatCannotBePlayedReturnsAtOnceWithoutAMessage)
{
    ASSERT_TRUE(Open("NOPE.MPG", true));
    FrameAt(0);
    ASSERT_EQ(services().returns.size(), 1u);
    EXPECT_TRUE(mBoxes.shown.empty());
}

}  // namespace
