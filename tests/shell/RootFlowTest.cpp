// Screen flow with test screens: change, call, return, two transitions, the
// music change, the skip, and when dropped screens are deleted.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/CDIBBaseScreen.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/InputState.h"
#include "framework/CInput.h"
#include "shell/CMainWindow.h"
#include "shell/CRootFlow.h"
#include "resources/CFileJoin.h"
#include "tests/support/ImageDiff.h"
#include "tests/support/SnrFixture.h"
#include "tests/support/TestEnv.h"

namespace {

using keva_test::RectIs;

// One ordered record that the test screens write to, their destructors included. Tests compare it
// whole to prove the order of events, or search it with Logged when only one event matters. SetUp
// and Start empty it, so a comparison covers only what happened since then.
std::vector<std::string> gLog;

// Compares whole entries, so "S25 delete" does not match "S256 delete".
bool Logged(const std::string& e)
{
    for (const auto& s : gLog)
        if (s == e) return true;
    return false;
}

// A solid-colour screen that logs the calls the flow makes on it. The flow takes over every screen
// handed to it and deletes it, so the tests keep only raw pointers and must not follow them after
// the deletion is logged.
class TestScreen : public CDIBBaseScreen {
public:
    // A light screen has no pictures (its capture and draw do nothing).
    TestScreen(std::string name, uint32_t color, bool light = false)
        : CDIBBaseScreen(nullptr), mName(std::move(name)), mColor(color)
    {
        if (light) return;
        EXPECT_TRUE(Initialize());
        mpBackImage->FillFull(color);
        mpDrawImage->FillFull(color);
    }
    ~TestScreen() override
    {
        // The entry must be pushed before the next line, which overwrites the name it is built
        // from.
        gLog.push_back(mName + " delete");
        mName = "(deleted)";
    }
    void Move(int32_t ms) override
    {
        CDIBBaseScreen::Move(ms);
        gLog.push_back(mName + " move");
        if (onMove) {
            // The callback is copied out and the member cleared before the call, so it runs once.
            // The copy also keeps the running function alive if the callback sets onMove again.
            auto f = onMove;
            onMove = nullptr;
            f();
        }
    }
    void OnChangeScreen1st() override { gLog.push_back(mName + " 1st"); }
    void OnChangeScreen2nd() override { gLog.push_back(mName + " 2nd"); }
    void ResetForcusInAll() override
    {
        gLog.push_back(mName + " reset");
        CDIBBaseScreen::ResetForcusInAll();
    }
    int32_t Reaction(int32_t tag, int32_t result) override
    {
        // Unlike onMove this callback is not cleared, so it runs on each Reaction.
        if (onReaction) onReaction();
        // Still running after the flow let this screen go: its members must stay valid.
        mReactions += tag + result;
        gLog.push_back(mName + " reacted");
        return 0;
    }

    std::string mName;
    uint32_t mColor;
    int mReactions = 0;
    std::function<void()> onMove;
    std::function<void()> onReaction;
};

// Builds a transition from an effect id and a length in milliseconds; Clear comes first so that
// the fields not set here do not hold leftover values.
OVPARAM Effect(int32_t id, int32_t time)
{
    OVPARAM p;
    p.Clear();
    p.nEffect = id;
    p.time.nTime = time;
    return p;
}

class RootFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog.clear();
        // The flow is given no window as an argument, so the global has to point at the fixture's
        // window before Initialize and for as long as the flow is used.
        gpMainWindow = &window;
        ASSERT_TRUE(flow.Initialize());
        ASSERT_TRUE(target.Create(800, 600));
        // A colour that no test screen uses, so a frame that draws nothing cannot pass for a
        // screen's picture.
        target.FillFull(0x11111111);
    }
    // Release runs while gpMainWindow still points at the window; the pointers are cleared only
    // after that.
    void TearDown() override
    {
        flow.Release();
        window.mpInput = nullptr;
        gpMainWindow = nullptr;
    }

    // A flow whose start check always passes (the check has its own test).
    class Flow : public CRootFlow {
    protected:
        bool CheckStartScenario() override { return true; }
    };

    // Move comes before Draw, so the picture checked after a Frame shows the state that its Move
    // left behind.
    void Frame()
    {
        flow.Move(frameMs);
        flow.Draw(&target);
    }
    // Makes a screen current through a 1 ms plain copy.
    TestScreen* Start(const char* name, uint32_t color)
    {
        auto* s = new TestScreen(name, color);
        // With 30 ms frames, a 1 ms effect reaches its end in the first Frame, and the second
        // Frame's Move completes the change. That is why the tests pair OV_BLT and 1 with two
        // Frames.
        OVPARAM p = Effect(OV_BLT, 1);
        flow.ChangeScreen(&p, nullptr, nullptr, s, false);
        Frame();
        Frame();
        EXPECT_EQ(flow.GetCurrentScreen(), s);
        // Drops the entries of the starting change, so a test's log begins with its own actions.
        // The previous current screen, if there was one, is already deleted here.
        gLog.clear();
        return s;
    }

    // Members are destroyed in reverse order, so the window, declared first, outlives the flow.
    CMainWindow window;
    Flow flow;
    CDIBImage target;
    // The step of one Frame. Effect lengths and music delays in the tests are chosen against it,
    // so another value shifts the expected frame counts.
    int32_t frameMs = 30;
};

// Follows a 60 ms fade frame by frame. The end time is reached in the second Frame, but A stays
// current so that the final picture is shown once; the third Move makes the swap.
TEST_F(RootFlowTest, ChangeFadesAndSwapsOnTheMoveAfterTheEnd)
{
    TestScreen* a = Start("A", 0xFF0000FF);
    auto* b = new TestScreen("B", 0xFF00FF00);
    OVPARAM fade = Effect(OV_FADE, 60);
    flow.ChangeScreen(&fade, nullptr, nullptr, b, false);
    EXPECT_EQ(gLog, (std::vector<std::string>{"B 1st"}));
    flow.Draw(&target);  // the call's own frame draws the start of the fade: A * 255 >> 8
    // The factor applies to each byte, alpha too: 0xFF * 255 >> 8 is 254, or 0xFE, which turns
    // 0xFF0000FF into 0xFE0000FE.
    EXPECT_TRUE(RectIs(target, 0, 0, 800, 600, 0xFE0000FE));
    Frame();  // 30 ms
    Frame();  // 60 ms: the final picture
    EXPECT_TRUE(RectIs(target, 0, 0, 800, 600, 0xFF00FF00));
    EXPECT_EQ(flow.GetCurrentScreen(), a);
    Frame();  // the transition ends, the change completes
    EXPECT_EQ(flow.GetCurrentScreen(), b);
    // The full comparison also proves what is absent: A is not moved while the change runs, and B
    // is not moved in the frame that completes it. B's first move comes one Frame later.
    EXPECT_EQ(gLog, (std::vector<std::string>{"B 1st", "A delete", "B 2nd", "B reset"}));
    gLog.clear();
    Frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"B move"}));
}

TEST_F(RootFlowTest, ChangeWithoutAnEffectCompletesOnTheNextMove)
{
    // None of these ids starts a transition, so the 500 ms is not waited for and a single Frame
    // completes the change. From the second round on, Start replaces the B left by the round
    // before.
    for (int32_t id : {0, 16, -3}) {
        Start("A", 0xFF0000FF);
        auto* b = new TestScreen("B", 0xFF00FF00);
        OVPARAM none = Effect(id, 500);
        flow.ChangeScreen(&none, nullptr, nullptr, b, false);
        EXPECT_TRUE(flow.IsChanging());
        Frame();
        EXPECT_EQ(flow.GetCurrentScreen(), b) << id;
        EXPECT_FALSE(Logged("A move")) << id;
        EXPECT_TRUE(RectIs(target, 0, 0, 800, 600, 0xFF00FF00)) << id;
    }
}

// The flow owns a refused screen as well, so the caller must not delete it. C is not captured, as
// the missing "C 1st" shows, and is gone by the time B has become current.
TEST_F(RootFlowTest, ASecondChangeWhileOneRunsIsIgnoredAndItsScreenDeleted)
{
    Start("A", 0xFF0000FF);
    auto* b = new TestScreen("B", 0xFF00FF00);
    auto* c = new TestScreen("C", 0xFFFF0000);
    OVPARAM fade = Effect(OV_FADE, 60);
    flow.ChangeScreen(&fade, nullptr, nullptr, b, false);
    flow.ChangeScreen(&fade, nullptr, nullptr, c, false);
    EXPECT_EQ(flow.GetNextScreen(), b);
    EXPECT_FALSE(Logged("C delete"));  // not while the caller may still hold it
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(flow.GetCurrentScreen(), b);
    EXPECT_TRUE(Logged("C delete"));
    EXPECT_FALSE(Logged("C 1st"));
}

TEST_F(RootFlowTest, CallAndReturnOneLevel)
{
    TestScreen* a = Start("A", 0xFF0000FF);
    auto* b = new TestScreen("B", 0xFF00FF00);
    OVPARAM blt = Effect(OV_BLT, 1);
    // The last argument keeps the caller: A goes on the stack instead of being deleted when B
    // takes over.
    flow.ChangeScreen(&blt, nullptr, nullptr, b, true);
    Frame();
    Frame();
    EXPECT_EQ(flow.GetCurrentScreen(), b);
    EXPECT_EQ(flow.GetStackDepth(), 1);
    EXPECT_EQ(flow.GetStackScreen(0), a);
    EXPECT_FALSE(Logged("A delete"));
    gLog.clear();

    // The stack is popped inside the call, so the depth is 0 at once, while B stays alive until
    // the change completes two Frames later.
    flow.ReturnScreen(&blt, nullptr, nullptr, 1);
    EXPECT_EQ(flow.GetStackDepth(), 0);
    EXPECT_FALSE(Logged("A 1st"));  // a returning screen is only captured
    Frame();
    Frame();
    EXPECT_EQ(flow.GetCurrentScreen(), a);
    EXPECT_EQ(gLog, (std::vector<std::string>{"B delete", "A 2nd", "A reset"}));
}

TEST_F(RootFlowTest, ReturnTwoLevelsDeletesTheScreenBetween)
{
    TestScreen* a = Start("A", 0xFF0000FF);
    OVPARAM blt = Effect(OV_BLT, 1);
    flow.ChangeScreen(&blt, nullptr, nullptr, new TestScreen("B", 0xFF00FF00), true);
    Frame();
    Frame();
    flow.ChangeScreen(&blt, nullptr, nullptr, new TestScreen("C", 0xFFFF0000), true);
    Frame();
    Frame();
    EXPECT_EQ(flow.GetStackDepth(), 2);
    gLog.clear();
    flow.ReturnScreen(&blt, nullptr, nullptr, 2);
    EXPECT_FALSE(Logged("B delete"));  // dropped, deleted when the change ends
    Frame();
    Frame();
    EXPECT_EQ(flow.GetCurrentScreen(), a);
    EXPECT_EQ(flow.GetStackDepth(), 0);
    // The screen being left is deleted first, then the one dropped from the stack, and only then
    // does A get its 2nd and reset calls.
    EXPECT_EQ(gLog, (std::vector<std::string>{"C delete", "B delete", "A 2nd", "A reset"}));
}

// Here A is current and X lies on the stack. Accepting either as the next screen would leave the
// flow holding one screen in two places, or deleting a screen it is about to show, so all four
// combinations must leave the state as it was.
TEST_F(RootFlowTest, AChangeToAScreenTheFlowAlreadyHoldsIsIgnored)
{
    TestScreen* x = Start("X", 0xFF0000FF);
    OVPARAM blt = Effect(OV_BLT, 1);
    auto* a = new TestScreen("A", 0xFF00FF00);
    flow.ChangeScreen(&blt, nullptr, nullptr, a, true);
    Frame();
    Frame();
    gLog.clear();
    struct Case {
        CDIBBaseScreen* next;
        bool keep;
    };
    for (Case c : {Case{a, false}, Case{a, true}, Case{x, false}, Case{x, true}}) {
        flow.ChangeScreen(&blt, nullptr, nullptr, c.next, c.keep);
        EXPECT_FALSE(flow.IsChanging());
        Frame();
        Frame();
        EXPECT_EQ(flow.GetCurrentScreen(), a);
        EXPECT_EQ(flow.GetStackDepth(), 1);
        EXPECT_EQ(flow.GetStackScreen(0), x);
    }
    EXPECT_FALSE(Logged("A delete"));
    EXPECT_FALSE(Logged("X delete"));
}

TEST_F(RootFlowTest, ReturnWithAnEmptyStackDoesNothing)
{
    TestScreen* a = Start("A", 0xFF0000FF);
    OVPARAM blt = Effect(OV_BLT, 1);
    flow.ReturnScreen(&blt, nullptr, nullptr, 1);
    EXPECT_FALSE(flow.IsChanging());
    Frame();
    EXPECT_EQ(flow.GetCurrentScreen(), a);
    // The move shows that the refused return did not hold up the current screen.
    EXPECT_TRUE(Logged("A move"));
}

// Five levels are asked for but the stack holds two, A above X. There is no screen to return to,
// so both are dropped, no change starts and B carries on.
TEST_F(RootFlowTest, ReturnPastTheWholeStackDropsItAndKeepsTheCurrentScreen)
{
    Start("X", 0xFF0000FF);
    OVPARAM blt = Effect(OV_BLT, 1);
    flow.ChangeScreen(&blt, nullptr, nullptr, new TestScreen("A", 0xFF00FF00), true);
    Frame();
    Frame();
    auto* b = new TestScreen("B", 0xFFFF0000);
    flow.ChangeScreen(&blt, nullptr, nullptr, b, true);
    Frame();
    Frame();
    gLog.clear();
    flow.ReturnScreen(&blt, nullptr, nullptr, 5);
    EXPECT_EQ(flow.GetStackDepth(), 0);
    EXPECT_FALSE(flow.IsChanging());
    EXPECT_TRUE(gLog.empty());  // not while the caller runs
    Frame();
    EXPECT_EQ(flow.GetCurrentScreen(), b);
    // The dropped screens are deleted by the next Move, top of the stack first, before B itself is
    // moved.
    EXPECT_EQ(gLog, (std::vector<std::string>{"A delete", "X delete", "B move"}));
}

TEST_F(RootFlowTest, ACallBeyondTheStackDeletesTheCallerInsteadOfPushingIt)
{
    Start("S0", 0xFF000000);
    OVPARAM blt = Effect(OV_BLT, 1);
    // Round i pushes its caller, S(i-1). With 256 places, rounds 1 to 256 store S0 to S255, and
    // round 257 finds no place for S256, which is deleted while S257 becomes current. The screens
    // are light so that hundreds of them need no pictures.
    for (int i = 1; i <= kRootFlowStack + 1; ++i) {
        flow.ChangeScreen(&blt, nullptr, nullptr, new TestScreen("S" + std::to_string(i), 0, true), true);
        flow.Move(frameMs);
        flow.Move(frameMs);
    }
    EXPECT_EQ(flow.GetStackDepth(), kRootFlowStack);
    // These names are written out for a stack size of 256 and must be changed together with
    // kRootFlowStack.
    EXPECT_TRUE(Logged("S256 delete"));
    EXPECT_FALSE(Logged("S255 delete"));
}

// A null next screen means closing: the fade runs to black, A is deleted, no screen is current,
// and from then on Draw leaves the target as it is.
TEST_F(RootFlowTest, ANullNextScreenClosesWithoutTheQuestion)
{
    Start("A", 0xFF0000FF);
    OVPARAM fade = Effect(OV_FADE, 30);
    flow.ChangeScreen(&fade, nullptr, nullptr, nullptr, false);
    Frame();
    EXPECT_TRUE(RectIs(target, 0, 0, 800, 600, 0x00000000));  // faded to black
    EXPECT_EQ(window.mbForceClose, 0);
    Frame();
    EXPECT_EQ(flow.GetCurrentScreen(), nullptr);
    EXPECT_TRUE(Logged("A delete"));
    EXPECT_EQ(window.mbForceClose, 1);  // the close is posted; no screen asks
    target.FillFull(0x12345678);
    Frame();
    EXPECT_TRUE(RectIs(target, 0, 0, 800, 600, 0x12345678));  // nothing drawn
}

TEST_F(RootFlowTest, AClosingChangeWaitingForItsMusicShowsBlack)
{
    Start("A", 0xFF0000FF);
    OVPARAM none = Effect(0, 0);
    BGMCHANGE bgm = {};
    bgm.nDelay = 90;
    flow.ChangeScreen(&none, nullptr, &bgm, nullptr, false);
    target.FillFull(0x12345678);
    // The music delay is 90 ms, so after 30 ms the change is still open. With no next picture to
    // show, the flow must paint black over the old target contents.
    Frame();  // no transition runs; the music delay holds the change
    EXPECT_TRUE(RectIs(target, 0, 0, 800, 600, 0x00000000));
    EXPECT_EQ(window.mbForceClose, 0);
    // The limit of six frames lets a close that does not come fail the next check instead of
    // looping forever.
    for (int i = 0; i < 6 && !window.mbForceClose; ++i) Frame();
    EXPECT_EQ(window.mbForceClose, 1);
    EXPECT_TRUE(Logged("A delete"));
}

// With mbNoneEffect set, the 3000 ms fade takes as long as the shortest transition: one Frame for
// the final picture and one for the swap.
TEST_F(RootFlowTest, NoneEffectShowsTheFinalPictureFirstAndSwapsNext)
{
    TestScreen* a = Start("A", 0xFF0000FF);
    window.mbNoneEffect = 1;
    auto* b = new TestScreen("B", 0xFF00FF00);
    OVPARAM fade = Effect(OV_FADE, 3000);
    flow.ChangeScreen(&fade, nullptr, nullptr, b, false);
    Frame();
    EXPECT_TRUE(RectIs(target, 0, 0, 800, 600, 0xFF00FF00));
    EXPECT_EQ(flow.GetCurrentScreen(), a);
    Frame();
    EXPECT_EQ(flow.GetCurrentScreen(), b);
}

TEST_F(RootFlowTest, AClickBringsTheFinalPictureNextFrameAndEndsTheFrameAfter)
{
    platform::FakeClock clock(1000);
    platform::FakeInputState keys;
    platform::FakeScope fakes;
    fakes.Use(clock).Use(keys);
    CInput input;
    ASSERT_TRUE(input.Initialize(nullptr, nullptr));
    clock.Advance(CInput::kGuardMs);
    window.mpInput = &input;

    TestScreen* a = Start("A", 0xFF0000FF);
    auto* b = new TestScreen("B", 0xFF00FF00);
    OVPARAM fade = Effect(OV_FADE, 3000);
    flow.ChangeScreen(&fade, nullptr, nullptr, b, false);
    input.Poll();
    Frame();
    // After 30 of 3000 ms the fade has hardly begun, so one pixel is enough to show that the final
    // picture is not there yet.
    EXPECT_NE(target.GetRow(0)[0], 0xFF00FF00u);
    keys.Press(VK_LBUTTON);
    input.Poll();
    Frame();
    EXPECT_TRUE(RectIs(target, 0, 0, 800, 600, 0xFF00FF00));
    EXPECT_EQ(flow.GetCurrentScreen(), a);
    // The button is up again before the last Frame, so the press alone has to carry the skip
    // through to its end.
    keys.Lift(VK_LBUTTON);
    input.Poll();
    Frame();
    EXPECT_EQ(flow.GetCurrentScreen(), b);

    // The input is a local of this test, but TearDown calls flow.Release before it clears mpInput.
    // The pointer must therefore go here, while the input still exists.
    window.mpInput = nullptr;
    fakes.Restore();
}

TEST_F(RootFlowTest, TwoTransitionsPassThroughBlack)
{
    Start("A", 0xFF0000FF);
    auto* b = new TestScreen("B", 0xFF00FF00);
    OVPARAM first = Effect(OV_BLT, 30);
    OVPARAM second = Effect(OV_BLT, 30);
    flow.ChangeScreen(&first, &second, nullptr, b, false);
    EXPECT_FALSE(Logged("B 1st"));  // captured only when the second transition starts
    flow.Draw(&target);
    // A plain copy shows its destination from time 0, so the first transition is black before any
    // Move.
    EXPECT_TRUE(RectIs(target, 0, 0, 800, 600, 0x00000000));
    Frame();  // first at its end
    Frame();  // first ends; the second starts from black
    EXPECT_TRUE(Logged("B 1st"));
    // The second copy likewise shows B in the very frame it starts, yet B is not current until two
    // more Frames have run out its 30 ms.
    EXPECT_TRUE(RectIs(target, 0, 0, 800, 600, 0xFF00FF00));
    EXPECT_FALSE(Logged("B 2nd"));
    Frame();
    Frame();
    EXPECT_EQ(flow.GetCurrentScreen(), b);
}

TEST_F(RootFlowTest, ScreensDroppedByAChangeAreDeletedWhenItEnds)
{
    // X calls A; A asks X, and X replaces everything while its own code runs.
    TestScreen* x = Start("X", 0xFF0000FF);
    auto* a = new TestScreen("A", 0xFF00FF00);
    OVPARAM blt = Effect(OV_BLT, 1);
    flow.ChangeScreen(&blt, nullptr, nullptr, a, true);
    Frame();
    Frame();
    ASSERT_EQ(flow.GetStackScreen(0), x);
    auto* b = new TestScreen("B", 0xFFFF0000);
    // This change is made from inside X's own Reaction, called from A's Move, and it does not keep
    // the caller. It drops both A and X while code of both is still on the call stack.
    x->onReaction = [&] {
        OVPARAM fade = Effect(OV_FADE, 30);
        flow.ChangeScreen(&fade, nullptr, nullptr, b, false);
    };
    a->onMove = [&] { x->Reaction(1, 1); };
    gLog.clear();
    Frame();  // A moves; X reacts and keeps running after the change was made
    // Reaction adds 1 + 1 after the callback returns; if the change had deleted X at once, that
    // would write to freed memory.
    EXPECT_EQ(x->mReactions, 2);
    EXPECT_EQ(flow.GetStackDepth(), 0);
    EXPECT_FALSE(Logged("X delete"));
    Frame();
    Frame();
    EXPECT_EQ(flow.GetCurrentScreen(), b);
    // "X reacted" comes after "B 1st" and before both deletions: the new screen is captured inside
    // the call, but the old ones live until the change completes, the current one going before the
    // stacked one.
    EXPECT_EQ(gLog, (std::vector<std::string>{"A move", "B 1st", "X reacted", "A delete", "X delete", "B 2nd",
                                              "B reset"}));
}

// Flow overrides none of the music methods that MusicFlow does, so the base class answers here,
// and the change must still complete.
TEST_F(RootFlowTest, MusicStepsWithoutAPlayerSeeNoMusicAndTheChangeCompletes)
{
    Start("A", 0xFF0000FF);
    auto* b = new TestScreen("B", 0xFF00FF00);
    OVPARAM blt = Effect(OV_BLT, 1);
    BGMCHANGE bgm = {};
    std::snprintf(bgm.szName, sizeof(bgm.szName), "%s", "TRACK01");
    bgm.nFlag = BGM_PLAY | BGM_STOP;
    bgm.nDelay = 60;
    flow.ChangeScreen(&blt, nullptr, &bgm, b, false);
    int frames = 0;
    // The limit of 20 frames turns a change that hangs in a music step into a failed count.
    while (flow.GetCurrentScreen() != b && frames < 20) {
        Frame();
        ++frames;
    }
    // Delay 30, 60; then stop, wait (nothing plays), play (nothing reads), done.
    EXPECT_EQ(frames, 7);
    EXPECT_EQ(flow.GetCurrentScreen(), b);
}

// A music player that the test drives by hand.
class MusicFlow : public CRootFlow {
public:
    // The music calls in the order they were made, with their arguments. The three state queries
    // are not recorded, so the number of times the flow polls does not affect a comparison.
    std::vector<std::string> calls;
    // The tests set these states directly. No time passes in this player, so a fade lasts until a
    // test clears the flag.
    bool playing = false;
    bool fading = false;
    std::string track;

protected:
    bool CheckStartScenario() override { return true; }
    bool BGMCache(const char* name) override
    {
        calls.push_back(std::string("cache ") + name);
        return true;
    }
    bool BGMRead(const char* name) override
    {
        calls.push_back(std::string("read ") + name);
        // Reading sets only the track; it counts as playing once BGMPlay has run.
        track = name;
        return true;
    }
    bool BGMPlay(int32_t fadeIn, bool loop) override
    {
        calls.push_back("play " + std::to_string(fadeIn) + (loop ? " loop" : ""));
        playing = true;
        fading = fadeIn > 0;
        return true;
    }
    void BGMStop(int32_t fadeOut) override
    {
        calls.push_back("stop " + std::to_string(fadeOut));
        // A stop with a fade, such as 300, leaves the music playing and fading until the test ends
        // it; a stop with 0 is over at once.
        fading = fadeOut > 0;
        playing = fadeOut > 0;
    }
    bool BGMCheckPlaying(const char* name) override { return playing && track == name; }
    bool BGMIsPlaying() override { return playing; }
    bool BGMIsFading() override { return fading; }
    // Only recorded; the fading flag is left as it was.
    void BGMFinishFade() override { calls.push_back("finish"); }
};

class RootFlowMusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog.clear();
        gpMainWindow = &window;
        ASSERT_TRUE(flow.Initialize());
        ASSERT_TRUE(target.Create(800, 600));
    }
    void TearDown() override
    {
        flow.Release();
        gpMainWindow = nullptr;
    }
    // Runs frames until s is current and returns how many that took, or 50 if it did not happen.
    // The callback gets the frame number, counted from 1, after that frame's Move and Draw, so
    // what it changes is first seen by the next frame.
    int FramesUntilCurrent(CDIBBaseScreen* s, const std::function<void(int)>& each = nullptr)
    {
        int n = 0;
        while (flow.GetCurrentScreen() != s && n < 50) {
            flow.Move(frameMs);
            flow.Draw(&target);
            ++n;
            if (each) each(n);
        }
        return n;
    }
    CMainWindow window;
    MusicFlow flow;
    CDIBImage target;
    int32_t frameMs = 30;
};

// BGM_PLAY without BGM_RESTART, for a track that already plays, must cause no read and no play;
// the 500 ms fade-in goes unused.
TEST_F(RootFlowMusicTest, SameTrackPlayingContinuesWithoutARestart)
{
    flow.playing = true;
    flow.track = "TRACK01";
    auto* a = new TestScreen("A", 0xFF0000FF);
    OVPARAM blt = Effect(OV_BLT, 1);
    BGMCHANGE bgm = {};
    std::snprintf(bgm.szName, sizeof(bgm.szName), "%s", "TRACK01");
    bgm.nFlag = BGM_PLAY;
    bgm.nFadeIn = 500;
    flow.ChangeScreen(&blt, nullptr, &bgm, a, false);
    FramesUntilCurrent(a);
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"cache TRACK01"}));
}

TEST_F(RootFlowMusicTest, RestartFlagPlaysAgainAndWaitsForTheFadeIn)
{
    flow.playing = true;
    flow.track = "TRACK01";
    auto* a = new TestScreen("A", 0xFF0000FF);
    OVPARAM blt = Effect(OV_BLT, 1);
    BGMCHANGE bgm = {};
    std::snprintf(bgm.szName, sizeof(bgm.szName), "%s", "TRACK01");
    bgm.nFlag = BGM_PLAY | BGM_RESTART;
    bgm.nFadeIn = 500;
    flow.ChangeScreen(&blt, nullptr, &bgm, a, false);
    // The fade-in ends after the fifth frame; the change waits for it.
    int n = FramesUntilCurrent(a, [&](int frame) {
        // BGMPlay sets the flag again, so it must be cleared after the play call. Frame 6 is the
        // first to see the fade ended, and the change completes in frame 7.
        if (frame == 5) flow.fading = false;
    });
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"cache TRACK01", "read TRACK01", "play 500 loop"}));
    EXPECT_EQ(n, 7);
}

TEST_F(RootFlowMusicTest, StopFirstHoldsTheSecondTransitionUntilTheMusicStops)
{
    flow.playing = true;
    flow.track = "OLD";
    auto* a = new TestScreen("A", 0xFF0000FF);
    OVPARAM blt = Effect(OV_BLT, 1);
    BGMCHANGE bgm = {};
    std::snprintf(bgm.szName, sizeof(bgm.szName), "%s", "NEW");
    bgm.nFlag = BGM_PLAY | BGM_STOP;
    bgm.nFadeOut = 300;
    flow.ChangeScreen(&blt, &blt, &bgm, a, false);
    int started = 0;
    FramesUntilCurrent(a, [&](int frame) {
        // Keeps the first frame in which A was captured, which marks the start of the second
        // transition.
        if (!started && Logged("A 1st")) started = frame;
        // The stop asked for a 300 ms fade, so the player reports playing until this point. NEW
        // may be read only afterwards.
        if (frame == 6) flow.playing = flow.fading = false;  // the fade-out ends
    });
    EXPECT_GT(started, 6);  // the second transition waited for the stop
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"cache NEW", "stop 300", "read NEW", "play 0 loop"}));
}

TEST_F(RootFlowMusicTest, ALongDelayCountsUpWithoutWrapping)
{
    // Two such steps add up to 2^31, one more than INT32_MAX, so a plain 32-bit sum would turn
    // negative and the delay would not end. The count has to stop at the limit instead.
    frameMs = 0x40000000;
    auto* a = new TestScreen("A", 0xFF0000FF);
    OVPARAM blt = Effect(OV_BLT, 1);
    BGMCHANGE bgm = {};
    bgm.nDelay = INT32_MAX;
    flow.ChangeScreen(&blt, nullptr, &bgm, a, false);
    // 2^30, INT32_MAX, then the stop, play and done steps.
    EXPECT_EQ(FramesUntilCurrent(a), 6);
}

TEST_F(RootFlowMusicTest, NoneEffectSkipsTheDelayAndFinishesFades)
{
    window.mbNoneEffect = 1;
    auto* a = new TestScreen("A", 0xFF0000FF);
    OVPARAM blt = Effect(OV_BLT, 1);
    BGMCHANGE bgm = {};
    bgm.nFlag = 0;
    // At 30 ms a frame this delay would need 3334 frames, far past the helper's limit of 50, so a
    // result below 6 proves it was skipped.
    bgm.nDelay = 100000;
    flow.ChangeScreen(&blt, nullptr, &bgm, a, false);
    int n = FramesUntilCurrent(a);
    EXPECT_LT(n, 6);
    // Must be an ASSERT, since front on an empty vector is undefined.
    ASSERT_FALSE(flow.calls.empty());
    EXPECT_EQ(flow.calls.front(), "finish");
}

class StartCheckFlow : public CRootFlow {
public:
    // Can be switched between calls, so one flow can fail Initialize and then pass it.
    bool pass = false;

protected:
    bool CheckStartScenario() override { return pass; }
};

TEST(RootFlowStartTest, UnreadableStartFailsInitialize)
{
    CMainWindow window;
    gpMainWindow = &window;
    StartCheckFlow flow;
    EXPECT_FALSE(flow.Initialize());
    // A failed Initialize leaves no overlap object behind, and the same flow can be initialized
    // again.
    EXPECT_EQ(flow.GetOverlap(), nullptr);
    flow.pass = true;
    EXPECT_TRUE(flow.Initialize());
    EXPECT_NE(flow.GetOverlap(), nullptr);
    // Without any data source the real check fails too.
    CRootFlow real;
    EXPECT_FALSE(real.Initialize());
    gpMainWindow = nullptr;
}

TEST(RootFlowStartTest, TheStartScenarioIsReadFromTheScenarioSource)
{
    CMainWindow window;
    gpMainWindow = &window;
    std::string dir = keva_test::MakeTempDir("rootflow-start");
    std::filesystem::create_directories(dir + "/MSD");
    CFileJoin msd;
    ASSERT_TRUE(msd.Initialize((dir + "/").c_str(), "MSD", ".MSD"));
    window.mpFileJoin[game::MSD] = &msd;

    // The file exists and opens but does not hold a scenario, so its presence alone must not
    // satisfy the check.
    keva_test::WriteFileBytes(dir + "/MSD/START.MSD", "not a scenario");
    CRootFlow broken;
    EXPECT_FALSE(broken.Initialize());

    snrasm::AsmResult r = keva_test::AssembleSnr("MOV 5, 10\n");
    ASSERT_TRUE(r.ok);
    // Building the string from the iterator range keeps zero bytes, where a plain C string would
    // end at the first one.
    keva_test::WriteFileBytes(dir + "/MSD/START.MSD", std::string(r.bytes.begin(), r.bytes.end()));
    CRootFlow flow;
    EXPECT_TRUE(flow.Initialize());
    EXPECT_NE(flow.GetOverlap(), nullptr);

    // The file source is declared after the window and is destroyed before it, so the window gives
    // up its pointer first.
    window.mpFileJoin[game::MSD] = nullptr;
    gpMainWindow = nullptr;
}

}  // namespace
