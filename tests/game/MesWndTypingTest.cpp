// The message window's operation loop: typing speed, click waits, auto and
// skip, pages and clears, driven frame by frame.
#include <gtest/gtest.h>

#include <string>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"
#include "tests/game/MesWndRig.h"

namespace {

using keva_test::MesWndRig;

// Ten two-byte characters.
std::string Ten() { return Sj("あいうえおかきくけこ"); }

TEST(MesWndTyping, MessageSpeedGivesCharactersPerFrame)
{
    // Message speed -> tenths of characters per 30 ms frame (speed 10-100 cps).
    struct Case {
        int32_t mesSpeed;
        int32_t tenthsPerFrame;
    };
    for (const Case c : {Case{0, 3}, Case{25, 3}, Case{128, 15}, Case{200, 23}, Case{254, 29}}) {
        SCOPED_TRACE(c.mesSpeed);
        MesWndRig rig("typing");
        ASSERT_TRUE(rig.MakeOpen());
        rig.save.mConfig.nMesSpeed = c.mesSpeed;
        rig.Say(Ten());
        for (int k = 1; k <= 12; ++k) {
            rig.Frame();
            // Drawn in frame k: what the progress of the frames before it holds.
            EXPECT_EQ(rig.wnd->GetDrawCount(), std::min(10, c.tenthsPerFrame * (k - 1) / 10)) << "frame " << k;
        }
    }
}

TEST(MesWndTyping, FullSpeedShowsEachRunAtOnceAndGoesOn)
{
    MesWndRig rig("fullspeed");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    rig.Message({MESCODE_CLEAR, Ten(), MESCODE_CLICK, Ten(), MESCODE_CLICK});
    rig.Frame();
    EXPECT_EQ(rig.CharsPlayed(), 10);
    EXPECT_EQ(rig.wnd->GetOps()[rig.wnd->GetPC()].nType, MESOP_CLICK);
    EXPECT_TRUE(rig.wnd->IsWaitShown());
    // One click ends one wait: the second run shows at once and its own wait holds.
    rig.Frame({VK_LBUTTON});
    EXPECT_EQ(rig.CharsPlayed(), 20);
    EXPECT_TRUE(rig.wnd->IsBusy());
    EXPECT_TRUE(rig.wnd->IsWaitShown());
    rig.Frame({VK_RETURN});
    EXPECT_FALSE(rig.wnd->IsBusy());
}

TEST(MesWndTyping, ClickCompletesTheRunAndTheWaitNeedsAnotherClick)
{
    MesWndRig rig("clickrun");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 0;
    rig.Say(Ten(), 5);
    rig.Frame();
    rig.Frame();
    EXPECT_EQ(rig.wnd->GetDrawCount(), 0);
    rig.Frame({VK_LBUTTON});
    EXPECT_EQ(rig.CharsPlayed(), 10);
    EXPECT_TRUE(rig.wnd->IsBusy());
    for (int i = 0; i < 5; ++i) rig.Frame();
    EXPECT_TRUE(rig.wnd->IsBusy());
    EXPECT_FALSE(rig.save.CheckKidokuFlag(5));
    // The wheel turned down counts as a click.
    rig.Frame({}, {}, -120);
    EXPECT_FALSE(rig.wnd->IsBusy());
    EXPECT_TRUE(rig.wnd->IsClicked());
    EXPECT_TRUE(rig.save.CheckKidokuFlag(5));  // set at the end operation
}

TEST(MesWndTyping, FocusedControlKeepsAClickFromEndingTheWait)
{
    MesWndRig rig("focusclick");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    rig.Say(Ten());
    rig.Frame();
    rig.wnd->SetForcusReq(MESBTN_SYSTEM);
    rig.wnd->UpdateForcus();
    ASSERT_TRUE(rig.wnd->IsForcusInAll());
    rig.Frame({VK_LBUTTON});
    EXPECT_TRUE(rig.wnd->IsBusy());
    rig.wnd->SetForcusReq(kForcusKillAll);
    rig.wnd->UpdateForcus();
    rig.Frame({VK_LBUTTON});
    EXPECT_FALSE(rig.wnd->IsBusy());
}

TEST(MesWndTyping, SignalOperationsPassInTheSameFrame)
{
    MesWndRig rig("signals");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    rig.Message({MESCODE_CLEAR, 5, 7, Ten(), 7, 5});
    rig.Frame();
    EXPECT_FALSE(rig.wnd->IsBusy());
    EXPECT_EQ(rig.CharsPlayed(), 10);
}

TEST(MesWndTyping, AutoTimeFollowsAutoSpeedAndOperationCount)
{
    struct Case {
        int32_t autoSpeed;
        int chars;
        int32_t ms;
    };
    // (255 - speed) x 100 x n / 255, held to 2000-8000.
    for (const Case c : {Case{255, 40, 2000}, Case{0, 100, 8000}, Case{0, 30, 3000}, Case{0, 10, 2000},
                         Case{128, 100, 4980}, Case{-20, 30, 3000}, Case{999, 100, 2000}}) {
        SCOPED_TRACE(c.autoSpeed);
        MesWndRig rig("autotime");
        ASSERT_TRUE(rig.Make());
        rig.save.mConfig.nAutoSpeed = c.autoSpeed;
        rig.wnd->AddOutString(std::string(size_t(c.chars), 'a').c_str());
        rig.wnd->OutStart(-1);
        EXPECT_EQ(rig.wnd->CalcAutoTime(0), c.ms);
        EXPECT_EQ(rig.wnd->GetAutoWait(), c.ms);
    }
}

TEST(MesWndTyping, AutoEndsTheWaitWhenItsTimeHasRunDown)
{
    MesWndRig rig("autowait");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    rig.save.mConfig.nAutoSpeed = 0;
    rig.wnd->SetMesAuto(true);
    EXPECT_TRUE(rig.wnd->IsAuto());
    // The clear and 29 characters: 30 operations, 3000 ms, counted down in every
    // frame of the loop, typing included.
    rig.Say(std::string(29, 'a'));
    EXPECT_EQ(rig.wnd->GetAutoWait(), 3000);
    int frames = rig.RunUntilIdle();
    EXPECT_EQ(frames, 101);  // 100 frames reach 0; the wait ends in the next
}

// Kept: the auto wait is set when a message starts and after a page scroll,
// not after a click operation, so a second click wait of one message passes at once.
TEST(MesWndTyping, AutoWaitIsNotRenewedAfterAClickOperation)
{
    MesWndRig rig("autoclick");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    rig.save.mConfig.nAutoSpeed = 0;
    rig.wnd->SetMesAuto(true);
    rig.Message({MESCODE_CLEAR, std::string(29, 'a'), MESCODE_CLICK, std::string(30, 'b'), MESCODE_CLICK});
    EXPECT_EQ(rig.wnd->GetAutoWait(), 3000);
    int frames = 0;
    while (rig.CharsPlayed() < 59 && frames < 500) {
        rig.Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 101);
    EXPECT_FALSE(rig.wnd->IsBusy());  // the second wait passed in the same frame
}

TEST(MesWndTyping, SkipAllPassesEveryWaitAndReadOnlyStopsAtUnreadText)
{
    struct Case {
        int32_t skipMode;  // 0 all, 1 read only
        bool read;
        bool passes;
    };
    for (const Case c : {Case{0, false, true}, Case{0, true, true}, Case{1, false, false}, Case{1, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.skipMode << " " << c.read);
        MesWndRig rig("skip");
        ASSERT_TRUE(rig.MakeOpen());
        rig.save.mConfig.nMesSpeed = 0;
        rig.save.mConfig.nSkipMode = c.skipMode;
        if (c.read) rig.save.SetKidokuFlag(9);
        rig.wnd->SetMesSkip(true);
        ASSERT_TRUE(rig.wnd->IsSkip());
        rig.Say(Ten(), 9);
        rig.Frame();
        // The text shows at once in either mode.
        EXPECT_EQ(rig.CharsPlayed(), 10);
        EXPECT_EQ(rig.wnd->IsBusy(), !c.passes);
    }
}

TEST(MesWndTyping, ControlPassesEveryWaitAndShiftOnlyReadOnes)
{
    for (bool read : {false, true}) {
        SCOPED_TRACE(read);
        MesWndRig rig("ctrlshift");
        ASSERT_TRUE(rig.MakeOpen());
        rig.save.mConfig.nMesSpeed = 255;
        if (read) rig.save.SetKidokuFlag(3);
        rig.Say(Ten(), 100);  // unread
        rig.Frame({}, {VK_MBUTTON});  // the middle button held counts as Control
        EXPECT_FALSE(rig.wnd->IsBusy());
        rig.Say(Ten(), 3);
        rig.Frame({}, {VK_SHIFT});
        EXPECT_EQ(rig.wnd->IsBusy(), !read);
    }
}

TEST(MesWndTyping, SkipAndAutoAreExclusive)
{
    MesWndRig rig("exclusive");
    ASSERT_TRUE(rig.MakeOpen());
    rig.wnd->SetMesAuto(true);
    rig.wnd->SetMesSkip(true);
    EXPECT_TRUE(rig.wnd->IsSkip());
    EXPECT_FALSE(rig.wnd->IsAuto());
    rig.wnd->SetMesAuto(true);
    EXPECT_FALSE(rig.wnd->IsSkip());
    EXPECT_TRUE(rig.wnd->IsAuto());
    rig.wnd->SetMesAuto(false);
    EXPECT_FALSE(rig.wnd->IsSkip() || rig.wnd->IsAuto());
}

// Enter on a focused check box flips it; its decision the frame after switches
// the mode (and the other mode off).
TEST(MesWndTyping, CheckBoxesSwitchTheModes)
{
    MesWndRig rig("checkboxes");
    ASSERT_TRUE(rig.MakeOpen());
    rig.wnd->SetMesAuto(true);
    rig.wnd->SetForcusReq(MESBTN_SKIP);
    rig.wnd->UpdateForcus();
    auto frameWith = [&](bool down) {
        for (auto& k : rig.input.mKey) k = CInput::KeyData{};
        if (down)
            rig.input.mKey[VK_RETURN].bTrigger = rig.input.mKey[VK_RETURN].bDown = 1;
        else
            rig.input.mKey[VK_RETURN].bRelease = 1;
        rig.wnd->Move(30);
    };
    frameWith(true);
    frameWith(false);
    rig.Frame();  // decided
    EXPECT_FALSE(rig.wnd->IsSkip());
    rig.Frame();  // acts
    EXPECT_TRUE(rig.wnd->IsSkip());
    EXPECT_FALSE(rig.wnd->IsAuto());
}

TEST(MesWndTyping, PageWaitsThenScrollsOverItsWholeTimeEvenWhenSkipping)
{
    MesWndRig rig("page");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    rig.Message({MESCODE_CLEAR, Ten(), MESCODE_PAGE, Ten()});
    rig.Frame();
    EXPECT_EQ(rig.wnd->GetOps()[rig.wnd->GetPC()].nType, MESOP_PAGE);
    EXPECT_TRUE(rig.wnd->IsWaitShown());
    rig.save.mConfig.nSkipMode = 0;
    rig.wnd->SetMesSkip(true);  // passes the wait, does not shorten the scroll
    rig.Frame();
    EXPECT_EQ(rig.wnd->GetPagePhase(), 1);
    EXPECT_FALSE(rig.wnd->IsWaitShown());
    const int32_t height = rig.wnd->GetTextImage(0)->GetHeight();
    for (int k = 1; k <= 33; ++k) {
        rig.Frame();
        EXPECT_EQ(rig.wnd->GetScrollOffset(), 30 * k * height / 1000) << k;
    }
    rig.Frame();  // elapsed 1000: the last scroll step
    EXPECT_EQ(rig.wnd->GetScrollOffset(), height);
    rig.Frame();
    EXPECT_EQ(rig.wnd->GetPagePhase(), 2);
    EXPECT_EQ(rig.wnd->GetScrollOffset(), 0);
    rig.Frame();  // the next page begins cleared, at the top
    EXPECT_EQ(rig.wnd->GetPagePhase(), 0);
    EXPECT_TRUE(rig.wnd->GetTextImage(0)->GetRGN()->IsEmpty());
    rig.Frame();
    EXPECT_FALSE(rig.wnd->IsBusy());
    EXPECT_EQ(rig.wnd->GetOps()[rig.wnd->GetPC() - 1].nY, 8);
}

// A run completed at once (skip) draws over the runs before it on the page
// instead of clearing them.
TEST(MesWndTyping, RunShownAtOnceKeepsTheEarlierRunsOfThePage)
{
    MesWndRig rig("keepruns");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 0;
    rig.Message({MESCODE_CLEAR, "AB", MESCODE_CLICK, "CD", MESCODE_CLICK});
    rig.Frame({}, {VK_CONTROL});
    EXPECT_FALSE(rig.wnd->IsBusy());
    const MESTEXTOP* ops = rig.wnd->GetOps();
    const DIBRECT box = rig.wnd->GetTextImage(0)->GetRGN()->GetBox();
    // Both runs stay in the text image: the region spans from A to D.
    EXPECT_EQ(box.left, ops[0].nX - 8);
    EXPECT_EQ(box.right, ops[4].nX - 8 + 24 + 2);
    int inked = 0;
    const CDIBImage* text = rig.wnd->GetTextImage(0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 12; ++x) inked += (text->GetRow(y)[ops[0].nX - 8 + x] >> 24) != 0;
    EXPECT_GT(inked, 0);
}

TEST(MesWndTyping, MessageWithoutClearGoesOnWhereTheLastEnded)
{
    MesWndRig rig("goeson");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    rig.Message({MESCODE_CLEAR, "ab"});
    rig.Frame();
    ASSERT_FALSE(rig.wnd->IsBusy());
    rig.wnd->AddOutString("cd");
    rig.wnd->OutStart(-1);
    // The new message takes the slots from the first; its pen goes on.
    EXPECT_EQ(rig.wnd->GetOps()[0].nX, 8 + 2 * 13);
    EXPECT_EQ(rig.wnd->GetOps()[0].nY, 8);
    rig.Frame();
    EXPECT_EQ(rig.CharsPlayed(), 2);
    // Both messages stay in the text image.
    const DIBRECT box = rig.wnd->GetTextImage(0)->GetRGN()->GetBox();
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 3 * 13 + 26);
}

TEST(MesWndTyping, ClearMovesTheNextMessageToTheFirstSlot)
{
    MesWndRig rig("clear");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    for (int m = 0; m < 3; ++m) {
        rig.Say(Ten());
        rig.Frame();
        rig.Frame({VK_RETURN});
        ASSERT_FALSE(rig.wnd->IsBusy());
        EXPECT_EQ(rig.wnd->GetPC(), 11);  // ten characters and the click, from slot 0
    }
}

TEST(MesWndTyping, PlateNumbersAreCheckedAgainstThePlates)
{
    MesWndRig rig("plates");
    ASSERT_TRUE(rig.MakeOpen());
    EXPECT_TRUE(rig.wnd->SetOutNameNo(2));
    EXPECT_FALSE(rig.wnd->SetOutNameNo(3));  // three plates: 0-2
    rig.Say("a");
    EXPECT_EQ(rig.wnd->GetShowName(), 2);
    EXPECT_TRUE(rig.wnd->SetOutNameNo(-7));
    rig.Say("b");
    EXPECT_EQ(rig.wnd->GetShowName(), -1);
}

TEST(MesWndTyping, VoiceButtonFollowsTheMessageVoice)
{
    MesWndRig rig("voicebtn");
    ASSERT_TRUE(rig.MakeOpen());
    rig.wnd->SetOutVFName("V001");
    rig.Say("a");
    EXPECT_STREQ(rig.wnd->GetVoiceName(), "V001");
    EXPECT_TRUE(rig.wnd->GetCtrl(MESBTN_VOICE)->IsEnable());
    rig.wnd->SetOutVFName("");
    rig.Say("b");
    EXPECT_FALSE(rig.wnd->GetCtrl(MESBTN_VOICE)->IsEnable());
}

}  // namespace
