// Screen and window bases: the control list, focus requests, timers, the
// window's timed open and close, and the screen's changed-region redraw.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/CBaseGame.h"
#include "framework/CDIBBaseScreen.h"
#include "framework/CDIBBaseWnd.h"
#include "framework/CDIBButtonCtrl.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "tests/framework/CtrlFixture.h"

namespace {

using keva_test::CtrlFixture;

TEST(SprtMotionTest, LoopingTimerWrapsToZeroAndDropsTheRemainder)
{
    CBaseGame game(nullptr);
    SprtMotion m = {};
    game.SetSprtMotion(&m, 7, 100, true);
    std::vector<int32_t> seen;
    for (int i = 0; i < 4; ++i) seen.push_back(game.MoveSprtMotion(&m, 30)->nCount);
    // The fourth step would reach 120, past the duration of 100. The count restarts at 0, not at
    // the 20 left over.
    EXPECT_EQ(seen, (std::vector<int32_t>{30, 60, 90, 0}));
    EXPECT_EQ(m.nValue, 7);
    EXPECT_EQ(m.bMove, 1);
}

TEST(SprtMotionTest, OneShotTimerStopsAtItsDurationAndSkipJumpsThere)
{
    CBaseGame game(nullptr);
    SprtMotion m = {};
    game.SetSprtMotion(&m, 0, 100, false);
    std::vector<int32_t> seen;
    for (int i = 0; i < 5; ++i) seen.push_back(game.MoveSprtMotion(&m, 30)->nCount);
    // 90 + 30 is cut to 100, and further calls leave the count there with bMove cleared.
    EXPECT_EQ(seen, (std::vector<int32_t>{30, 60, 90, 100, 100}));
    EXPECT_EQ(m.bMove, 0);

    game.SetSprtMotion(&m, 0, 1000, false);
    // A skip fills the count in one 30 ms step but leaves bMove set on that call, so bMove alone
    // does not tell that the duration has been reached.
    m.bSkip = 1;
    game.MoveSprtMotion(&m, 30);
    EXPECT_EQ(m.nCount, 1000);
    EXPECT_EQ(m.bMove, 1);
}

TEST(SprtMotionTest, TimersNearTheTopOfTheRangeStopAtTheirDuration)
{
    // A frame time big enough that a plain int sum would wrap.
    constexpr int32_t kHuge = 0x40000000;
    CBaseGame game(nullptr);
    SprtMotion m = {};
    game.SetSprtMotion(&m, 0, INT32_MAX, false);
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i) seen.push_back(game.MoveSprtMotion(&m, kHuge)->nCount);
    // Two steps of 0x40000000 make 0x80000000, one more than INT32_MAX. The sum has to be limited
    // before it wraps negative, or the timer would never reach its end.
    EXPECT_EQ(seen, (std::vector<int32_t>{0x40000000, INT32_MAX, INT32_MAX}));
    game.SetSprtMotion(&m, 0, INT32_MAX, true);
    game.MoveSprtMotion(&m, kHuge);
    // The looping timer passes its duration on the same oversized sum and must restart at 0.
    EXPECT_EQ(game.MoveSprtMotion(&m, kHuge)->nCount, 0);

    CDIBBaseWnd wnd(nullptr);
    ASSERT_TRUE(wnd.Initialize());
    wnd.mnAnimeTime = INT32_MAX;
    wnd.Open(true);
    wnd.Move(kHuge);
    wnd.Move(kHuge);
    EXPECT_EQ(wnd.mnAnimeCount, INT32_MAX);
    // The window keeps its own counter with the same limit. Reaching the duration does not end the
    // animation; the next Move does.
    wnd.Move(kHuge);
    EXPECT_FALSE(wnd.IsAnimating());
}

TEST(BaseGameTest, RunRegisterAndDefaults)
{
    CBaseGame game(nullptr);
    // 0 is also a usable control id, so until Initialize sets kForcusNone the value reads as a
    // request for control 0.
    EXPECT_EQ(game.GetForcusReq(), 0);  // the constructor's value
    EXPECT_TRUE(game.Initialize());
    EXPECT_EQ(game.GetForcusReq(), kForcusNone);
    game.StartRun(5);
    EXPECT_TRUE(game.IsRun());
    EXPECT_EQ(game.mnRunMode, 5);
    EXPECT_EQ(game.mnRunStep, 0);
    EXPECT_EQ(game.Reaction(1, 2), 0);
    EXPECT_FALSE(game.IsForcusInAll());
    game.SetForcusReq(3);
    EXPECT_TRUE(game.IsForcusInAll());  // a pending request counts
}

class BaseGameCtrlTest : public CtrlFixture {};

TEST_F(BaseGameCtrlTest, MakeControlRefusesUnknownKindsAndAppendsInOrder)
{
    EXPECT_EQ(screen->MakeControl(4, nullptr), nullptr);
    EXPECT_EQ(screen->MakeControl(99, nullptr), nullptr);
    EXPECT_EQ(screen->GetCtrlCount(), 0);
    CDIBBaseCtrl* a = AddButton(0, 10, 10);
    CDIBBaseCtrl* b = screen->MakeControl(CTRL_CHECK, nullptr);  // uninitialised, still added
    CDIBBaseCtrl* c = AddButton(2, 100, 10);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(screen->GetCtrlCount(), 3);
    EXPECT_EQ(screen->GetCtrlTop(), a);
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_EQ(b->GetNext(), c);
    EXPECT_EQ(b->GetType(), 0);
    // A descriptor whose parts cannot be read makes nothing.
    CtrlParam p = ButtonParam(3, 0, 0);
    std::strcpy(p.szParts, "MISSING");
    EXPECT_EQ(screen->MakeControl(CTRL_BUTTON, &p), nullptr);
    // The control that failed to initialise must not stay in the list; otherwise the count would
    // be 4.
    EXPECT_EQ(screen->GetCtrlCount(), 3);
}

TEST_F(BaseGameCtrlTest, DeleteControlUnlinksEveryMatch)
{
    CDIBBaseCtrl* a = AddButton(0, 10, 10);
    CDIBBaseCtrl* b = AddButton(1, 100, 10);
    AddButton(2, 200, 10);
    // An id that no control has leaves the list as it was.
    screen->DeleteControl(7);
    EXPECT_EQ(screen->GetCtrlCount(), 3);
    // Removes the head, so the top pointer has to move on to b. From here on a points to a deleted
    // control and must not be dereferenced.
    screen->DeleteControl(0);
    EXPECT_EQ(screen->GetCtrlTop(), b);
    EXPECT_EQ(screen->GetCtrl(0), nullptr);
    (void)a;
    // Removes the tail, so b's link must become null instead of pointing to the deleted control.
    screen->DeleteControl(2);
    EXPECT_EQ(screen->GetCtrlCount(), 1);
    EXPECT_EQ(b->GetNext(), nullptr);
}

TEST_F(BaseGameCtrlTest, FocusRequestsApplyTheLastOneAndDropUnknownIds)
{
    CDIBBaseCtrl* a = AddButton(0, 10, 10);
    CDIBBaseCtrl* b = AddButton(1, 100, 10);
    screen->SetForcusReq(0);
    screen->SetForcusReq(1);  // a later request replaces the earlier one
    // Requests are only stored until this call, which moves the focus and resets the request to
    // kForcusNone.
    screen->UpdateForcus();
    EXPECT_FALSE(a->IsForcus());
    EXPECT_TRUE(b->IsForcus());
    EXPECT_EQ(screen->GetForcusReq(), kForcusNone);
    // No control has id 9. The request is used up all the same, and b keeps the focus it had.
    screen->SetForcusReq(9);
    screen->UpdateForcus();
    EXPECT_EQ(screen->GetForcusReq(), kForcusNone);
    EXPECT_TRUE(b->IsForcus());
    screen->SetForcusReq(kForcusKillAll);
    screen->UpdateForcus();
    EXPECT_FALSE(b->IsForcus());
    EXPECT_FALSE(screen->IsForcusInAll());
}

TEST_F(BaseGameCtrlTest, UpdateRedrawsOnlyChangedControlsOverTheBackImage)
{
    // Two overlapping buttons; only the second changes.
    CDIBButtonCtrl* a = AddButton(0, 100, 100);
    CDIBButtonCtrl* b = AddButton(1, 110, 100);
    screen->mpBackImage->FillFull(0xFF101010);
    // Lays the whole back image into the draw image first. Update restores only the areas of
    // changed controls, so pixels outside them would otherwise never receive the background.
    screen->CopyImage(screen->mpDrawImage);
    Frame();  // both start flagged: both drawn
    const uint32_t cellA = CellColor(a->GetState());
    EXPECT_EQ(screen->mpDrawImage->GetRow(100)[100], cellA);
    // A covers x 100 to 119 and B 110 to 129, so x 105 belongs to A alone while x 115, read at the
    // end, lies in the overlap.
    screen->mpDrawImage->GetRow(100)[105] = 0xFFABCDEF;  // marks A's picture where B does not reach
    b->SetShow(false);
    Frame();
    // B's area is restored from the back image; A is not redrawn, so the mark stays
    // and the part of A under B now shows the back image.
    EXPECT_EQ(screen->mpDrawImage->GetRow(100)[105], 0xFFABCDEFu);
    EXPECT_EQ(screen->mpDrawImage->GetRow(100)[115], 0xFF101010u);
}

TEST_F(BaseGameCtrlTest, UpdateHandsTheChangesToTheDirtyRegionAndDrawCopiesOnlyThose)
{
    CDIBDirtyRgn dirty;
    ASSERT_TRUE(dirty.Initialize());
    services.mpDirtyRgn = &dirty;
    AddButton(0, 100, 100);  // a 20 x 10 cell
    screen->mpBackImage->FillFull(0xFF101010);
    screen->CopyImage(screen->mpDrawImage);
    dirty.Flip();
    Frame();
    // Right and bottom are exclusive: a 20 x 10 cell at (100, 100) gives 120 and 110.
    EXPECT_EQ(dirty.GetUnion().GetBox(), (DIBRECT{100, 100, 120, 110}));
    dirty.MakeRgnData();
    CDIBImage out;
    ASSERT_TRUE(out.Create(800, 600));
    // A colour found in neither the back image nor the cell, so a pixel that Draw left alone can
    // be told from one it copied.
    out.FillFull(0xFF777777);
    screen->Draw(&out);
    EXPECT_EQ(out.GetRow(100)[100], CellColor(0));
    // (119, 109) is the last pixel inside the changed rectangle; row 110, checked next, is the
    // first one below it.
    EXPECT_EQ(out.GetRow(109)[119], CellColor(0));
    EXPECT_EQ(out.GetRow(110)[100], 0xFF777777u);  // outside the changed rectangles
    EXPECT_EQ(out.GetRow(0)[0], 0xFF777777u);
    // dirty is a local that dies before TearDown destroys the screen, so the services must let go
    // of it here.
    services.mpDirtyRgn = nullptr;
}

TEST_F(BaseGameCtrlTest, CopyImageDrawsTheBackImageAndTheShownControls)
{
    CDIBButtonCtrl* a = AddButton(0, 100, 100);
    CDIBButtonCtrl* b = AddButton(1, 300, 100);
    b->SetShow(false);
    screen->mpBackImage->FillFull(0xFF202020);
    CDIBImage out;
    ASSERT_TRUE(out.Create(800, 600));
    // No Frame has run before this, so the picture comes from CopyImage alone and does not depend
    // on an earlier Update.
    screen->CopyImage(&out);
    EXPECT_EQ(out.GetRow(100)[100], CellColor(a->GetState()));
    EXPECT_EQ(out.GetRow(100)[300], 0xFF202020u);
}

TEST(BaseWndTest, AnimatedOpenKeepsInputOffForTheDurationAndOneFrameMore)
{
    CDIBBaseWnd wnd(nullptr);
    ASSERT_TRUE(wnd.Initialize());
    wnd.mnAnimeTime = 300;
    wnd.Open(true);
    EXPECT_TRUE(wnd.IsOpening());
    EXPECT_TRUE(wnd.IsAnimating());
    std::vector<int32_t> seen;
    // Ten steps of 30 ms add up to exactly 300. The window still counts as animating on the tenth,
    // where the duration is reached.
    for (int i = 0; i < 10; ++i) {
        wnd.Move(30);
        seen.push_back(wnd.mnAnimeCount);
        EXPECT_TRUE(wnd.IsAnimating());
    }
    EXPECT_EQ(seen.front(), 30);
    EXPECT_EQ(seen.back(), 300);
    wnd.Move(30);  // the eleventh frame switches input back on
    EXPECT_FALSE(wnd.IsAnimating());
    wnd.Close(false);
    EXPECT_FALSE(wnd.IsOpening());
    EXPECT_FALSE(wnd.IsAnimating());
    // A close without animation takes effect at once and leaves the counter at the full duration,
    // not at 0.
    EXPECT_EQ(wnd.mnAnimeCount, 300);
}

TEST_F(BaseGameCtrlTest, WindowOpenAndCloseSwitchTheControlsInput)
{
    CDIBBaseWnd wnd(nullptr);
    ASSERT_TRUE(wnd.Initialize());
    CtrlParam p = ButtonParam(0, 10, 10);
    CDIBBaseCtrl* c = wnd.MakeControl(CTRL_BUTTON, &p);
    ASSERT_TRUE(c);
    // Two steps of 30 ms reach this duration, and a third ends the animation.
    wnd.mnAnimeTime = 60;
    wnd.Close(false);
    // Input off: the focused button loses its focus in its Move (not held).
    c->OnGetForcus();
    c->Move();
    EXPECT_FALSE(c->IsForcus());
    wnd.Open(true);
    wnd.Move(30);
    wnd.Move(30);
    c->OnGetForcus();
    c->Move();
    EXPECT_FALSE(c->IsForcus());  // still animating: deaf
    wnd.Move(30);                 // animation ends, input back on
    c->OnGetForcus();
    c->Move();
    EXPECT_TRUE(c->IsForcus());
}

}  // namespace
