// The frame routine against a fake clock, scripted input and a recording presenter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/InputState.h"
#include "platform/MessageQueue.h"
#include "platform/Presenter.h"
#include "scenario/CSaveData.h"
#include "framework/CInput.h"
#include "shell/CMainWindow.h"
#include "shell/CRootFlow.h"

namespace {

using platform::RecordingPresenter;

// The main window with its players, flow and wait replaced by a log.
class FrameWindow : public CMainWindow {
public:
    std::vector<std::string> log;
    std::vector<uint32_t> waits;
    bool movie = false;
    uint32_t drawColor = 0xFF00FF00u;
    platform::FakeClock* moveClock = nullptr;
    uint32_t moveCost = 0;  // ms the flow's move takes

    bool IsMoviePlaying() override { return movie; }
    void MovePlayers(int32_t ms) override { log.push_back("players " + std::to_string(ms)); }
    void PausePlayers(bool pause) override { log.push_back(pause ? "pause" : "resume"); }
    void MoveFlow() override
    {
        log.push_back("flow move");
        if (moveClock) moveClock->Advance(moveCost);
        DIBINCLRECT r{10, 20, 19, 29};
        if (mpDirtyRgn) mpDirtyRgn->AddRect(&r);
    }
    void DrawFlow() override
    {
        // The flow draws by the region data made after the moves.
        const bool hasRect = mpDirtyRgn && mpDirtyRgn->mpRgnData && !mpDirtyRgn->mpRgnData->rects.empty();
        log.push_back(hasRect ? "flow draw (regions)" : "flow draw");
        if (mpDirtyRgn) mpDirtyRgn->mpImage->FillFull(drawColor);
    }
    void DrawMovie(platform::Presenter*) override { log.push_back("movie draw"); }
    void FrameWait(uint32_t ms) override
    {
        log.push_back("wait " + std::to_string(ms));
        waits.push_back(ms);
    }
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFakes.Use(mClock).Use(mKeys).Use(mDisplay);
        mKeys.MoveTo(400, 300);
        mRgn = std::make_unique<CDIBDirtyRgn>();
        ASSERT_TRUE(mRgn->Initialize());
        mInput = std::make_unique<CInput>();
        mInput->Initialize(nullptr, nullptr);
        mFlow = std::make_unique<CRootFlow>();
        mScreen = std::make_shared<RecordingPresenter>();
        w.mpDirtyRgn = mRgn.get();
        w.mpInput = mInput.get();
        w.mpRootFlow = mFlow.get();
        w.mpPresenter = mScreen;
        w.mbRunning = 1;
        w.mnFrameStart = kStart;
        mClock.Set(kStart + 600);  // past the input guard
        w.mnFrameStart = kStart + 600;
        gbAlphaFlip = false;
    }
    void TearDown() override
    {
        w.mpDirtyRgn = nullptr;
        w.mpInput = nullptr;
        w.mpRootFlow = nullptr;
        mFakes.Restore();
    }
    // Runs OnIdle `elapsed` ms after the last frame start.
    void IdleAfter(uint32_t elapsed)
    {
        mClock.Set(w.mnFrameStart + elapsed);
        w.log.clear();
        w.waits.clear();
        mScreen->ClearCalls();
        w.OnIdle();
    }

    static constexpr uint32_t kStart = 10000;
    platform::FakeClock mClock{kStart};
    platform::FakeInputState mKeys;
    platform::FakeDisplay mDisplay;
    platform::FakeScope mFakes;
    std::unique_ptr<CDIBDirtyRgn> mRgn;
    std::unique_ptr<CInput> mInput;
    std::unique_ptr<CRootFlow> mFlow;
    std::shared_ptr<RecordingPresenter> mScreen;
    FrameWindow w;
};

TEST_F(FrameTest, TimingTable)
{
    struct Row {
        uint32_t elapsed;
        bool movie;
        bool frame;
        int32_t frameMs;
    };
    const Row rows[] = {
        {0, false, false, 0},   {29, false, false, 0}, {30, false, true, 30},  {45, false, true, 45},
        {60, false, true, 60},  {61, false, true, 60}, {200, false, true, 60}, {5000, false, true, 60},
        // A stall past 2^31 ms is still one 60 ms frame, not a wait of weeks.
        {0x80000000u, false, true, 60}, {0xFFFFFFF0u, false, true, 60},
        {0, true, true, 30},    {10, true, true, 30},  {45, true, true, 45},   {200, true, true, 60},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("elapsed " + std::to_string(r.elapsed) + (r.movie ? " movie" : ""));
        w.movie = r.movie;
        const uint32_t before = w.mnFrameStart;
        w.mnFrameTime = -1;
        IdleAfter(r.elapsed);
        if (r.frame) {
            EXPECT_EQ(w.mnFrameTime, r.frameMs);
            EXPECT_EQ(w.mnFrameStart, before + r.elapsed);
            EXPECT_EQ(w.log.front(), "players " + std::to_string(r.frameMs));
        } else {
            EXPECT_EQ(w.mnFrameTime, -1);
            EXPECT_EQ(w.mnFrameStart, before);
            // No frame: the rest of the period is spent waiting on messages, not spinning.
            EXPECT_EQ(w.log, (std::vector<std::string>{"wait " + std::to_string(30 - r.elapsed)}));
            mClock.Set(before + 30);
            w.mnFrameStart = before;
        }
    }
}

TEST_F(FrameTest, ClockWrapStillCountsTheElapsedTime)
{
    w.mnFrameStart = 0xFFFFFFF0u;
    mClock.Set(0xFFFFFFF0u);
    mInput->mnEnableTime = 0xFFFFFFF0u - 1000;
    IdleAfter(45);
    EXPECT_EQ(w.mnFrameTime, 45);
    EXPECT_EQ(w.mnFrameStart, 0x1Du);
}

TEST_F(FrameTest, OrderOfAFrameOnTheRectanglePath)
{
    IdleAfter(30);
    EXPECT_EQ(w.log, (std::vector<std::string>{"players 30", "flow move", "flow draw (regions)", "wait 30"}));
    ASSERT_EQ(mScreen->Calls().size(), 1u);
    const auto& call = mScreen->Calls()[0];
    EXPECT_FALSE(call.wholeFrame);
    ASSERT_EQ(call.rects.size(), 1u);  // only what changed
    EXPECT_EQ(call.rects[0].left, 10);
    EXPECT_EQ(call.rects[0].right, 20);
    EXPECT_EQ(call.rects[0].bottom, 30);
    // Presented after the draw: the new picture inside, nothing outside.
    EXPECT_EQ(mScreen->Screen()[25 * 800 + 15], 0xFF00FF00u);
    EXPECT_EQ(mScreen->Screen()[0], 0u);
}

TEST_F(FrameTest, RendererPathPresentsTheWholeFrameAndStillWaits)
{
    w.mbD3D = 1;
    mScreen = std::make_shared<RecordingPresenter>(platform::Presenter::Kind::kRenderer);
    w.mpPresenter = mScreen;
    IdleAfter(30);
    ASSERT_EQ(mScreen->Calls().size(), 1u);
    EXPECT_TRUE(mScreen->Calls()[0].wholeFrame);
    EXPECT_EQ(mScreen->Screen()[0], 0xFF00FF00u);
    EXPECT_EQ(w.waits, (std::vector<uint32_t>{30}));
}

TEST_F(FrameTest, RendererPathSkipsFramesInWhichNothingChanged)
{
    w.mbD3D = 1;
    mScreen = std::make_shared<RecordingPresenter>(platform::Presenter::Kind::kRenderer);
    w.mpPresenter = mScreen;
    w.mbRunning = 0;  // the flow adds nothing
    mRgn->Flip();
    mRgn->Flip();
    IdleAfter(30);
    EXPECT_TRUE(mScreen->Calls().empty());
    w.OnEraseBkGnd(0);  // a repaint request: the next frame presents again
    IdleAfter(30);
    EXPECT_EQ(mScreen->Calls().size(), 1u);
}

TEST_F(FrameTest, WaitIsTheRestOfThePeriodAfterASlowFrame)
{
    // A frame whose own work takes 12 ms waits 18; one that takes 40 does not wait.
    w.moveClock = &mClock;
    w.moveCost = 12;
    IdleAfter(30);
    EXPECT_EQ(w.waits, (std::vector<uint32_t>{18}));
    w.moveCost = 40;
    IdleAfter(30);
    EXPECT_TRUE(w.waits.empty());
    w.moveCost = 0;
    w.movie = true;  // the movie paces itself: no wait
    IdleAfter(30);
    EXPECT_TRUE(w.waits.empty());
}

TEST_F(FrameTest, LostDeviceSleepsRecoversAndPresentsNothingMeanwhile)
{
    w.mbD3D = 1;
    mScreen = std::make_shared<RecordingPresenter>(platform::Presenter::Kind::kRenderer);
    w.mpPresenter = mScreen;
    mScreen->Lose(1);  // the first recovery fails
    IdleAfter(30);
    EXPECT_TRUE(mScreen->Calls().empty());
    EXPECT_EQ(mScreen->RecoverCalls(), 1);
    EXPECT_EQ(mClock.NowMs() - w.mnFrameStart, 100u);  // slept 100 ms
    EXPECT_TRUE(w.waits.empty());                      // and then the period was over
    IdleAfter(30);
    EXPECT_EQ(mScreen->RecoverCalls(), 2);
    ASSERT_EQ(mScreen->Calls().size(), 1u);
    EXPECT_TRUE(mScreen->Calls()[0].wholeFrame);
}

TEST_F(FrameTest, NotRunningDrawsAndPresentsButDoesNotMoveTheFlow)
{
    w.mbRunning = 0;
    DIBINCLRECT r{0, 0, 9, 9};  // changed in the frame before
    mRgn->AddRect(&r);
    IdleAfter(30);
    EXPECT_EQ(w.log, (std::vector<std::string>{"players 30", "flow draw", "wait 30"}));
    ASSERT_EQ(mScreen->Calls().size(), 1u);
    EXPECT_EQ(mScreen->Calls()[0].rects.size(), 1u);
    EXPECT_EQ(mScreen->Screen()[0], 0xFF00FF00u);
}

TEST_F(FrameTest, PausedDoesNothingButTimingAndWait)
{
    w.mbPause = 1;
    mKeys.Press(VK_SPACE);
    IdleAfter(45);
    EXPECT_EQ(w.log, (std::vector<std::string>{"wait 30"}));
    EXPECT_EQ(w.mnFrameTime, 45);
    EXPECT_TRUE(mScreen->Calls().empty());
    EXPECT_FALSE(mInput->mKey[VK_SPACE].bDown);  // not polled
}

TEST_F(FrameTest, AltEnterFrameOnlyPresentsAndSwitches)
{
    w.mbAltAndEnter = 1;
    w.mpSaveData = new CSaveData();  // owned by the window
    w.mpSaveData->mConfig.nScreenMode = 0;
    mKeys.Press(VK_LMENU);
    mKeys.Press(VK_RETURN);
    IdleAfter(30);
    EXPECT_EQ(w.mbFullScreen, 1);
    EXPECT_EQ(w.mpSaveData->mConfig.nScreenMode, 1);  // the new mode is the setting
    EXPECT_EQ(w.log, (std::vector<std::string>{"wait 30"}));  // nothing moved or drawn
    ASSERT_EQ(mScreen->Calls().size(), 1u);
    EXPECT_EQ(mScreen->Screen()[0], 0u);  // the old picture, all of it
    EXPECT_EQ(mScreen->Calls()[0].rects.size(), 1u);
    EXPECT_EQ(mScreen->Calls()[0].rects[0].right, 800);
    // Enter still held: no second switch; the next frame runs normally.
    IdleAfter(30);
    EXPECT_EQ(w.mbFullScreen, 1);
    EXPECT_EQ(w.log.front(), "players 30");
    // A new press with the right Alt switches back.
    mKeys.Lift(VK_RETURN);
    mKeys.Lift(VK_LMENU);
    IdleAfter(30);
    mKeys.Press(VK_RMENU);
    mKeys.Press(VK_RETURN);
    IdleAfter(30);
    EXPECT_EQ(w.mbFullScreen, 0);
    EXPECT_EQ(w.mpSaveData->mConfig.nScreenMode, 0);
}

TEST_F(FrameTest, AltEnterDoesNothingWhenTheSettingIsOff)
{
    w.mbAltAndEnter = 0;
    mKeys.Press(VK_LMENU);
    mKeys.Press(VK_RETURN);
    IdleAfter(30);
    EXPECT_EQ(w.mbFullScreen, 0);
    EXPECT_EQ(mDisplay.enterCalls, 0);
    EXPECT_EQ(w.log.front(), "players 30");
}

TEST_F(FrameTest, ResetLossTimeDropsTheLoadingTime)
{
    IdleAfter(30);
    mClock.Advance(400);  // a screen loads for 400 ms inside the frame
    w.ResetLossTime();
    EXPECT_EQ(w.mnLossTime, 0);
    IdleAfter(30);
    EXPECT_EQ(w.mnFrameTime, 30);
    // Without the reset the next frame would have received 60.
    mClock.Advance(400);
    IdleAfter(400 + 30);
    EXPECT_EQ(w.mnFrameTime, 60);
}

TEST_F(FrameTest, WithoutAScreenFlowNothingHappens)
{
    w.mpRootFlow = nullptr;
    IdleAfter(100);
    EXPECT_TRUE(w.log.empty());
    EXPECT_TRUE(mScreen->Calls().empty());
}

// ---- activation ----

TEST_F(FrameTest, DeactivationPausesAndStopsTheFlowReactivationGuardsInput)
{
    w.mbLastActivation = 1;
    w.mbWindowActive = 1;
    w.mbAppActive = 1;
    w.OnActivate(platform::WA_INACTIVE, 0);
    EXPECT_EQ(w.log, (std::vector<std::string>{"pause"}));
    EXPECT_EQ(w.mbRunning, 0);
    EXPECT_EQ(mInput->mbEnable, 0);
    w.OnActivateApp(0, 0);
    EXPECT_EQ(w.mbDeactivated, 1);

    IdleAfter(30);  // inactive: the flow does not move but is drawn
    EXPECT_EQ(w.log, (std::vector<std::string>{"players 30", "flow draw", "wait 30"}));

    w.log.clear();
    w.OnActivateApp(1, 0);
    const uint32_t activatedAt = mClock.NowMs();
    w.OnActivate(platform::WA_ACTIVE, 0);
    EXPECT_EQ(w.log, (std::vector<std::string>{"resume"}));
    EXPECT_EQ(w.mbRunning, 1);
    EXPECT_EQ(mInput->mnEnableTime, activatedAt);
    EXPECT_EQ(w.mbDeactivated, 0);

    // A click in the first 500 ms is lost.
    mKeys.Press(VK_LBUTTON);
    IdleAfter(30);
    EXPECT_FALSE(mInput->mKey[VK_LBUTTON].bDown);
    mClock.Set(activatedAt + 500);
    w.mnFrameStart = activatedAt + 500 - 30;
    w.OnIdle();
    EXPECT_TRUE(mInput->mKey[VK_LBUTTON].bPush);
}

TEST_F(FrameTest, NonePauseKeepsRunningButFullScreenIsStillLeft)
{
    w.mbNonePause = 1;
    w.mbLastActivation = 1;
    w.mbWindowActive = 1;
    w.mbAppActive = 1;
    w.ChangeScreenMode(1);
    ASSERT_EQ(w.mbFullScreen, 1);
    w.OnActivate(platform::WA_INACTIVE, 0);
    w.OnActivateApp(0, 0);
    EXPECT_TRUE(w.log.empty());  // players not paused
    EXPECT_EQ(w.mbRunning, 1);
    EXPECT_EQ(w.mbFullScreen, 0);
    EXPECT_EQ(w.mbMinimizedByDeactivate, 1);
    // Back: full screen returns.
    w.OnActivateApp(1, 0);
    w.OnActivate(platform::WA_ACTIVE, 0);
    EXPECT_EQ(w.mbFullScreen, 1);
    EXPECT_EQ(w.mbMinimizedByDeactivate, 0);
}

TEST_F(FrameTest, ActivationWhileMinimisedIsNotActive)
{
    w.mbLastActivation = 0;
    w.OnActivate(platform::MakeWParam(platform::WA_ACTIVE, 1), 0);
    EXPECT_EQ(w.mbRunning, 0);
    EXPECT_EQ(w.mbWindowActive, 0);
    EXPECT_TRUE(w.log.empty());  // no change of activation seen
}

TEST_F(FrameTest, PaintPresentsTheRegionsAndEraseAddsTheWholeScreen)
{
    IdleAfter(30);
    IdleAfter(30);
    IdleAfter(30);  // nothing new: the regions empty out
    mScreen->ClearCalls();
    w.OnEraseBkGnd(0);
    w.OnPaint(0);
    ASSERT_EQ(mScreen->Calls().size(), 1u);
    ASSERT_EQ(mScreen->Calls()[0].rects.size(), 1u);
    EXPECT_EQ(mScreen->Calls()[0].rects[0].right, 800);
    EXPECT_EQ(mScreen->Calls()[0].rects[0].bottom, 600);
}

TEST_F(FrameTest, AlphaFlipClearsAlphaOfWhatIsPresented)
{
    // The rectangle path presents the flow's rectangle: its alpha is cleared
    // before it reaches the screen, the rest of the image keeps its alpha.
    gbAlphaFlip = true;
    IdleAfter(30);
    EXPECT_EQ(mScreen->Screen()[25 * 800 + 15], 0x0000FF00u);
    EXPECT_EQ(mRgn->mpImage->GetBits()[25 * 800 + 15], 0x0000FF00u);
    EXPECT_EQ(mRgn->mpImage->GetBits()[0], 0xFF00FF00u);
    gbAlphaFlip = false;
}

TEST_F(FrameTest, AlphaFlipOnTheRendererPathClearsTheWholeFrame)
{
    auto renderer = std::make_shared<RecordingPresenter>(platform::Presenter::Kind::kRenderer);
    w.mpPresenter = renderer;
    w.mbD3D = 1;
    gbAlphaFlip = true;
    IdleAfter(30);
    ASSERT_EQ(renderer->Calls().size(), 1u);
    EXPECT_EQ(renderer->Screen()[0], 0x0000FF00u);
    EXPECT_EQ(renderer->Screen()[599 * 800 + 799], 0x0000FF00u);
    EXPECT_EQ(mRgn->mpImage->GetBits()[300 * 800 + 400], 0x0000FF00u);
    gbAlphaFlip = false;
    w.mbD3D = 0;
}

}  // namespace
