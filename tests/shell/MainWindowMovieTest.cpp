// The main window's hooks for the full-screen movie: the frame loop's movie
// branch (moved, drawn, paced by the movie), pause, activation, painting, and
// the player's place among the services. Fake clock, recording presenter; the
// movies play without sound on the fake clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "media/CVideoPlayer.h"
#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/FileIo.h"
#include "platform/InputState.h"
#include "platform/MoviePlayer.h"
#include "platform/Presenter.h"
#include "platform/SoundDevice.h"
#include "framework/CInput.h"
#include "resources/CFileJoin.h"
#include "scenario/CSaveData.h"
#include "shell/CMainWindow.h"
#include "shell/CRootFlow.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/TestEnv.h"
#include "tools/lib/MovieMake.h"

namespace {

using platform::RecordingPresenter;

class MovieWindow : public CMainWindow {
public:
    std::vector<uint32_t> waits;
    void MoveFlow() override {}
    void DrawFlow() override {}
    void FrameWait(uint32_t ms) override { waits.push_back(ms); }
};

// The window owns its services, as it does when it makes them.
class MainWindowMovieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFakes.Use(mClock).Use(mKeys).Use(mDisplay);
        const std::string root = keva_test::MakeTempDir("main_window_movie");
        platform::MakeDirectory(root + "/DATA");
        for (auto [name, recipe] : {std::pair{"OP.MPG", keva_test::MovieRecipe(320, 240, 30)},
                                    std::pair{"S.MPG", keva_test::MovieRecipe(202, 100, 10, true)}}) {
            const std::vector<uint8_t>& bytes = keva_test::MovieBytes(recipe);
            keva_test::WriteFileBytes(root + "/DATA/" + name, std::string(bytes.begin(), bytes.end()));
        }
        w.mpFileJoin[game::DATA] = new CFileJoin();
        ASSERT_TRUE(w.mpFileJoin[game::DATA]->Initialize((root + "/").c_str(), "DATA", ".DAT"));
        w.mpDirtyRgn = new CDIBDirtyRgn();
        ASSERT_TRUE(w.mpDirtyRgn->Initialize());
        w.mpInput = new CInput();
        w.mpInput->Initialize(nullptr, nullptr);
        w.mpRootFlow = new CRootFlow();
        w.mpPresenter = mScreen;
        w.mbRunning = 1;
        w.mbLastActivation = 1;
        w.mbWindowActive = 1;
        w.mbAppActive = 1;
        w.mnFrameStart = kStart;
        w.mpVideoPlayer = new CVideoPlayer();
        ASSERT_TRUE(w.mpVideoPlayer->Initialize(nullptr));
        w.mpVideoPlayer->SetWaitForTest(10000);
        gbAlphaFlip = false;
    }
    // One pass of the frame routine at `ms` on the clock (the movie starts at 0).
    void FrameAt(uint32_t ms)
    {
        mClock.Set(kStart + ms);
        w.waits.clear();
        mScreen->ClearCalls();
        w.OnIdle();
    }
    int ScreenNumber() const { return moviemake::ReadFrameNumber(mScreen->Screen().data(), 800, 600, 3200); }

    static constexpr uint32_t kStart = 20000;
    platform::FakeClock mClock{kStart};
    platform::FakeInputState mKeys;
    platform::FakeDisplay mDisplay;
    platform::FakeScope mFakes;
    std::shared_ptr<RecordingPresenter> mScreen = std::make_shared<RecordingPresenter>();
    MovieWindow w;
};

}  // namespace

// While the movie plays each frame moves it, presents its picture and waits
// until its next picture is due (a frame runs at once, 30 ms or not).
TEST_F(MainWindowMovieTest, MovieFramesShowItsPicturesAndFollowItsClock)
{
    ASSERT_TRUE(w.mpVideoPlayer->Play("OP.MPG", true));
    EXPECT_EQ(w.GetVideoPlayer(), w.mpVideoPlayer);
    FrameAt(10);  // less than 30 ms: the movie's frame runs anyway
    EXPECT_EQ(w.mnFrameTime, 30);
    ASSERT_EQ(mScreen->Calls().size(), 1u);
    EXPECT_TRUE(mScreen->Calls()[0].wholeFrame);
    EXPECT_EQ(ScreenNumber(), 0);
    EXPECT_EQ(w.waits, (std::vector<uint32_t>{30})) << "picture 1 is 30 ms away";
    FrameAt(40);
    EXPECT_EQ(ScreenNumber(), 1);
    EXPECT_EQ(w.waits, (std::vector<uint32_t>{30}));
    FrameAt(115);
    EXPECT_EQ(w.mnFrameTime, 60);
    EXPECT_EQ(ScreenNumber(), 2);
    EXPECT_EQ(w.waits, (std::vector<uint32_t>{5}));
}

// The main window's pause and activation reach the movie; pauses nest.
TEST_F(MainWindowMovieTest, PauseAndDeactivationPauseTheMovie)
{
    ASSERT_TRUE(w.mpVideoPlayer->Play("OP.MPG", true));
    FrameAt(10);
    FrameAt(100);
    ASSERT_EQ(ScreenNumber(), 2);
    w.PauseGame(true);
    EXPECT_TRUE(w.mpVideoPlayer->IsPaused());
    w.OnActivate(platform::WA_INACTIVE, 0);
    w.OnActivate(platform::WA_ACTIVE, 0);
    EXPECT_TRUE(w.mpVideoPlayer->IsPaused()) << "still paused by the game";
    FrameAt(600);
    EXPECT_TRUE(mScreen->Calls().empty()) << "a paused game presents nothing";
    EXPECT_EQ(w.waits, (std::vector<uint32_t>{30})) << "and waits a period, not spinning";
    w.PauseGame(false);
    EXPECT_FALSE(w.mpVideoPlayer->IsPaused());

    w.OnActivate(platform::WA_INACTIVE, 0);
    EXPECT_TRUE(w.mpVideoPlayer->IsPaused());
    FrameAt(630);  // inactive: the pause's end frame is shown
    EXPECT_EQ(ScreenNumber(), 2);
    w.OnActivate(platform::WA_ACTIVE, 0);
    EXPECT_FALSE(w.mpVideoPlayer->IsPaused());
    FrameAt(670);
    EXPECT_EQ(ScreenNumber(), 3) << "the clock stood still while paused";
}

// A repaint while the movie plays shows the movie's picture; once the movie is
// stopped the screens' picture comes back whole.
TEST_F(MainWindowMovieTest, PaintShowsTheMovieAndTheScreensComeBackAfterIt)
{
    w.mpDirtyRgn->mpImage->FillFull(0xFF336699u);
    ASSERT_TRUE(w.mpVideoPlayer->Play("OP.MPG", true));
    FrameAt(10);
    FrameAt(140);
    mScreen->ClearCalls();
    w.OnPaint(0);
    ASSERT_EQ(mScreen->Calls().size(), 1u);
    EXPECT_EQ(ScreenNumber(), 3);
    FrameAt(145);
    EXPECT_TRUE(mScreen->Calls().empty()) << "no new picture";
    w.OnEraseBkGnd(0);
    FrameAt(150);
    EXPECT_EQ(mScreen->Calls().size(), 1u) << "a repaint request presents the movie again";
    EXPECT_EQ(ScreenNumber(), 3);

    w.mpVideoPlayer->Stop();
    FrameAt(180);
    FrameAt(210);
    ASSERT_FALSE(mScreen->Calls().empty());
    EXPECT_EQ(mScreen->Screen()[0], 0xFF336699u);
    EXPECT_EQ(mScreen->Screen()[800 * 600 - 1], 0xFF336699u);
}

// The movie player is made after the sound players, on their device.
TEST_F(MainWindowMovieTest, CreateVideoPlayerUsesTheSoundDevice)
{
    delete w.mpVideoPlayer;
    w.mpVideoPlayer = nullptr;
    w.mpSaveData = new CSaveData();  // the window deletes it
    ASSERT_TRUE(w.CreateSoundPlayers(platform::SoundDevice::CreateManual(44100, 2)));
    ASSERT_TRUE(w.CreateVideoPlayer());
    ASSERT_NE(w.mpVideoPlayer, nullptr);
    EXPECT_EQ(w.mpVideoPlayer->GetEndFrame()->GetWidth(), 800);
    ASSERT_TRUE(w.mpVideoPlayer->Play("S.MPG", true));
    EXPECT_TRUE(w.mpVideoPlayer->GetMoviePlayer()->HasSound());
    w.mpVideoPlayer->Cleanup();
}
