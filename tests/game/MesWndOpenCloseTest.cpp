// Opening and closing the message window (alpha, slide, the buttons), the
// right-button cascade, hiding, the wait cell and what a frame hands the
// dirty-region manager.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CDIBButtonCtrl.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBSprite.h"
#include "tests/game/MesWndRig.h"

namespace {

using keva_test::MesWndRig;

struct Sample {
    int frame;  // 30 ms frames since Open / Close
    int32_t alpha;
    int32_t offset;
};

// Plays frames and checks alpha and offset at the sampled ones; false when a
// sample was missed.
void CheckSamples(MesWndRig& rig, std::initializer_list<Sample> samples)
{
    int frame = 0;
    for (const Sample& s : samples) {
        while (frame < s.frame) {
            rig.Frame();
            ++frame;
        }
        EXPECT_EQ(rig.wnd->GetAnimeAlpha(), s.alpha) << "frame " << s.frame;
        EXPECT_EQ(rig.wnd->GetAnimeOffset(), s.offset) << "frame " << s.frame;
    }
}

TEST(MesWndOpenClose, OpeningSlidesUpAndFadesInDuringItsSecondHalf)
{
    MesWndRig rig("opening");
    ASSERT_TRUE(rig.Make());
    rig.wnd->Close(false);
    rig.wnd->Open(true);
    EXPECT_TRUE(rig.wnd->IsAnimating());
    // 500 ms, slide 200: offset 200 - t * 200 / 500; alpha 0 until 250, then (t - 250) * 255 / 250.
    CheckSamples(rig, {{1, 0, 188}, {8, 0, 104}, {9, 20, 92}, {16, 234, 8}, {17, 255, 0}});
    EXPECT_TRUE(rig.wnd->IsAnimating());
    rig.Frame();  // the frame after the time is up ends it
    EXPECT_FALSE(rig.wnd->IsAnimating());
    EXPECT_TRUE(rig.wnd->IsOpening());

    // The buttons moved with the window and took its colour.
    auto* button = static_cast<CDIBButtonCtrl*>(rig.wnd->GetCtrl(MESBTN_SYSTEM));
    EXPECT_EQ(button->GetPos()->y, CDIBMesWnd::sLayout.ctrl[MESBTN_SYSTEM].nY);
    EXPECT_EQ(button->GetVertex().color, 0xFFFFFFFFu);
    // The window quad: the frame's size at the window's place.
    const DIBVERTEX& quad = rig.wnd->GetWndVertex();
    EXPECT_EQ(quad.pos[DIBVERTEX::TL].x, 15);
    EXPECT_EQ(quad.pos[DIBVERTEX::TL].y, 469);
    EXPECT_EQ(quad.pos[DIBVERTEX::BR].x, 15 + keva_test::kFrameW - 1);
    EXPECT_EQ(quad.pos[DIBVERTEX::BR].y, 469 + keva_test::kFrameH - 1);
    EXPECT_EQ(quad.color, 0xFFFFFFFFu);
}

TEST(MesWndOpenClose, ButtonsMoveAndFadeWithTheWindow)
{
    MesWndRig rig("openinput");
    ASSERT_TRUE(rig.Make());
    rig.wnd->Close(false);
    rig.wnd->SetButtonsLive(true);
    rig.wnd->Open(true);
    auto* button = static_cast<CDIBButtonCtrl*>(rig.wnd->GetCtrl(MESBTN_SYSTEM));
    for (int k = 1; k <= 17; ++k) {
        rig.Frame();
        EXPECT_EQ(button->GetPos()->y, CDIBMesWnd::sLayout.ctrl[MESBTN_SYSTEM].nY + rig.wnd->GetAnimeOffset());
        EXPECT_EQ(button->GetVertex().color >> 24, uint32_t(rig.wnd->GetAnimeAlpha()));
    }
    EXPECT_EQ(button->GetPos()->y, CDIBMesWnd::sLayout.ctrl[MESBTN_SYSTEM].nY);
    rig.Frame();
    EXPECT_FALSE(rig.wnd->IsAnimating());
}

TEST(MesWndOpenClose, ClosingFadesOutInItsFirstHalfWhileSlidingDown)
{
    MesWndRig rig("closing");
    ASSERT_TRUE(rig.MakeOpen());
    ASSERT_TRUE(rig.wnd->SetOutNameNo(1));
    rig.Say("a");
    EXPECT_EQ(rig.wnd->GetShowName(), 1);
    rig.wnd->Close(true);
    CheckSamples(rig, {{1, 225, 12}, {8, 11, 96}, {9, 0, 108}, {17, 0, 200}});
    auto* button = static_cast<CDIBButtonCtrl*>(rig.wnd->GetCtrl(MESBTN_SYSTEM));
    EXPECT_EQ(button->GetPos()->y, CDIBMesWnd::sLayout.ctrl[MESBTN_SYSTEM].nY + 200);
    EXPECT_EQ(button->GetVertex().color, 0x00FFFFFFu);
    rig.Frame();
    EXPECT_FALSE(rig.wnd->IsAnimating());
    // A closed window has no plate.
    EXPECT_EQ(rig.wnd->GetShowName(), -1);
}

// An odd time ends its opening at alpha 255 (by the halves' rule it would pass
// 255 and wrap to 0, leaving the window invisible).
TEST(MesWndOpenClose, OddTimeEndsFullyShown)
{
    CDIBMesWnd::ResetStatic();
    MesWndRig rig("oddtime");
    CDIBMesWnd::sLayout.nOpenCloseTime = 501;
    ASSERT_TRUE(rig.Make());
    rig.wnd->Close(false);
    rig.wnd->Open(true);
    // half 250: at 270 (270 - 250) * 255 / 250 = 20; at 501, 256 held to 255.
    CheckSamples(rig, {{9, 20, 200 - 270 * 200 / 501}, {16, 234, 200 - 480 * 200 / 501}, {17, 255, 0}, {18, 255, 0}});
    EXPECT_FALSE(rig.wnd->IsAnimating());
    rig.wnd->Close(true);
    CheckSamples(rig, {{1, 225, 30 * 200 / 501}, {9, 0, 270 * 200 / 501}, {17, 0, 200}});
}

// Below 2 ms there is no half to fade over: the window opens or closes at once.
TEST(MesWndOpenClose, TimeBelowTwoChangesAtOnce)
{
    for (int32_t time : {1, 0, -40}) {
        SCOPED_TRACE(time);
        MesWndRig rig("tinytime");
        CDIBMesWnd::sLayout.nOpenCloseTime = time;
        ASSERT_TRUE(rig.Make());
        rig.wnd->Close(false);
        rig.wnd->Open(true);
        rig.Frame();
        EXPECT_FALSE(rig.wnd->IsAnimating());
        EXPECT_EQ(rig.wnd->GetAnimeAlpha(), 255);
        EXPECT_EQ(rig.wnd->GetAnimeOffset(), 0);
        rig.wnd->Close(true);
        rig.Frame();
        EXPECT_FALSE(rig.wnd->IsAnimating());
        EXPECT_EQ(rig.wnd->GetAnimeAlpha(), 0);
        EXPECT_EQ(rig.wnd->GetAnimeOffset(), 200);
    }
}

TEST(MesWndOpenClose, SkipKeysAndNoneEffectEndTheAnimationAtOnce)
{
    enum How { kSkip, kLeft, kReturn, kControl, kShift, kMiddle, kNoneEffect };
    for (How how : {kSkip, kLeft, kReturn, kControl, kShift, kMiddle, kNoneEffect}) {
        SCOPED_TRACE(int(how));
        MesWndRig rig("openskip");
        ASSERT_TRUE(rig.Make());
        rig.wnd->Close(false);
        if (how == kSkip) rig.wnd->SetMesSkip(true);
        if (how == kNoneEffect) rig.services.mbNoneEffect = 1;
        rig.wnd->Open(true);
        switch (how) {
        case kLeft: rig.Frame({VK_LBUTTON}); break;
        case kReturn: rig.Frame({VK_RETURN}); break;
        case kControl: rig.Frame({}, {VK_CONTROL}); break;
        case kShift: rig.Frame({}, {VK_SHIFT}); break;
        case kMiddle: rig.Frame({}, {VK_MBUTTON}); break;
        default: rig.Frame(); break;
        }
        EXPECT_FALSE(rig.wnd->IsAnimating());
        EXPECT_EQ(rig.wnd->GetAnimeAlpha(), 255);
    }
}

TEST(MesWndOpenClose, NothingIsDrawnBeforeTheWindowIsPlaced)
{
    keva_test::ExactPixels exact;
    MesWndRig rig("notready");
    ASSERT_TRUE(rig.Make());
    rig.wnd->Close(false);
    CDIBImage target;
    ASSERT_TRUE(target.Create(800, 600));
    target.FillFull(0xFF000000);
    rig.wnd->Draw(&target);
    EXPECT_EQ(target.GetRow(500)[100], 0xFF000000u);
    rig.wnd->Open(true);
    rig.Frame({}, {VK_CONTROL});
    rig.wnd->Draw(&target);
    EXPECT_EQ(target.GetRow(500)[100], keva_test::kFrameColor);  // the frame at (15, 469)
}

TEST(MesWndOpenClose, RightButtonTakesBackOneThingAtATime)
{
    MesWndRig rig("rightbutton");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    // A recorded page in the backlog, then a second message to look back from.
    rig.Message({MESCODE_CLEAR, 10, "page one", MESCODE_CLICK});
    rig.Frame();
    rig.Frame({VK_RETURN});
    rig.Say("page two");
    rig.Frame();
    ASSERT_NE(rig.wnd->GetBLNext(), rig.wnd->GetBLOldest());
    rig.Frame({}, {}, 120);  // wheel up: into the backlog
    ASSERT_TRUE(rig.wnd->IsBackLogView());
    rig.wnd->SetMesSkip(true);
    rig.save.mConfig.nSkipMode = 1;  // the open page is unread: skip does not pass it

    rig.Frame({VK_RBUTTON});
    EXPECT_FALSE(rig.wnd->IsBackLogView());
    EXPECT_TRUE(rig.wnd->IsSkip());
    rig.Frame({VK_ESCAPE});
    EXPECT_FALSE(rig.wnd->IsSkip());
    rig.wnd->SetMesAuto(true);
    rig.Frame({VK_RBUTTON});
    EXPECT_FALSE(rig.wnd->IsAuto());
    EXPECT_TRUE(rig.wnd->IsVisible());
    // Kept: the same right click that hides the window also counts as a skip
    // of a running transition (the flow's skip keys hold the right button).
    rig.Frame({VK_RBUTTON});
    EXPECT_FALSE(rig.wnd->IsVisible());
    EXPECT_TRUE(rig.input.CheckKeyTbl(kSkipKeyTbl));
    EXPECT_FALSE(rig.wnd->IsForcusInAll());

    // Hidden: a click does not advance the text, nothing is drawn.
    const int32_t pc = rig.wnd->GetPC();
    rig.Frame({VK_LBUTTON});
    rig.Frame({VK_RETURN});
    EXPECT_EQ(rig.wnd->GetPC(), pc);
    EXPECT_TRUE(rig.wnd->IsBusy());
    rig.Frame({VK_RBUTTON});
    EXPECT_TRUE(rig.wnd->IsVisible());
    rig.Frame({VK_RETURN});
    EXPECT_FALSE(rig.wnd->IsBusy());
}

TEST(MesWndOpenClose, RightButtonNeitherHidesAnAnimatingWindowNorActsWithAFocus)
{
    MesWndRig rig("rightbusy");
    ASSERT_TRUE(rig.Make());
    rig.wnd->Close(false);
    rig.wnd->Open(true);
    rig.Frame({VK_RBUTTON});
    EXPECT_TRUE(rig.wnd->IsVisible());
    rig.Frame({}, {VK_CONTROL});
    rig.Frame();
    rig.wnd->SetForcusReq(MESBTN_EXIT);
    rig.wnd->UpdateForcus();
    rig.Frame({VK_RBUTTON});
    EXPECT_TRUE(rig.wnd->IsVisible());
}

TEST(MesWndOpenClose, WaitCellPulsesOnceASecond)
{
    MesWndRig rig("waitcell");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    rig.Say("a");
    int32_t largest = 0;
    for (int k = 1; k <= 40; ++k) {
        rig.Frame();
        ASSERT_TRUE(rig.wnd->IsWaitShown());
        // The cell (element 67, 10 x 10) grows by g = trunc(10 sin(clock x pi / 1000)) about its place.
        const int32_t clock = (30 * k) % 1000;
        const int32_t grow = int32_t(10.0f * std::sin(float(clock) * 0.0031415927f));
        const DIBVERTEX& q = rig.wnd->GetWaitVertex();
        EXPECT_EQ(q.pos[DIBVERTEX::TL].x, 663 - grow / 2) << k;
        EXPECT_EQ(q.pos[DIBVERTEX::TL].y, 563 - grow / 2) << k;
        EXPECT_EQ(q.pos[DIBVERTEX::BR].x - q.pos[DIBVERTEX::TL].x + 1, 10 + grow) << k;
        largest = std::max(largest, grow);
    }
    EXPECT_EQ(largest, 9);  // 510 ms: sin just below 1
    // The wait ends: the clock starts again at 0 next time.
    rig.Frame({VK_RETURN});
    EXPECT_FALSE(rig.wnd->IsWaitShown());
}

TEST(MesWndOpenClose, VisibleWindowHandsItsQuadsToTheDirtyRegions)
{
    MesWndRig rig("dirty");
    CDIBDirtyRgn dirty;
    ASSERT_TRUE(dirty.Initialize());
    rig.services.mpDirtyRgn = &dirty;
    ASSERT_TRUE(rig.MakeOpen());
    dirty.Flip();
    rig.Frame();
    EXPECT_TRUE(dirty.GetUnion().Contains(100, 500));   // the window
    EXPECT_TRUE(dirty.GetUnion().Contains(705, 455));   // a button
    dirty.Flip();
    rig.Frame({VK_RBUTTON});  // hidden from now on
    EXPECT_FALSE(rig.wnd->IsVisible());
    dirty.Flip();
    rig.Frame();
    EXPECT_FALSE(dirty.GetUnion().Contains(100, 500));
    rig.services.mpDirtyRgn = nullptr;
}

}  // namespace
