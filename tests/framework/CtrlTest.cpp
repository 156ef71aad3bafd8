// Controls, headless, driven by a scripted input table through the real poller:
// decisions one frame late, focus by jump rows and by the mouse, hit maps,
// button, check box, image control and slider states.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Backends.h"
#include "platform/Font.h"
#include "platform/ByteStream.h"
#include "tests/support/ImageDiff.h"
#include "tests/framework/CtrlFixture.h"

namespace {

using keva_test::CtrlFixture;

// Drives real controls on one shared screen by scripting keys and cursor positions, then checks
// focus, state, value and drawn pixels. A test adds its controls, sets the input with Hold or
// MoveCursor and calls Frame, which lets the controls react; PollInput is used where only the hit
// test is wanted. Input set between frames has no effect until the next one, so the order of Hold,
// MoveCursor and Frame is the substance of each test. A choice made by a release is reported by
// IsDecide one frame after it, which is why many tests run an extra Frame before checking.
class CtrlTest : public CtrlFixture {
protected:
    // Key press (one frame down, then the frames given up).
    void Tap(uint8_t vk)
    {
        Hold(vk, true);
        Frame();
        Hold(vk, false);
        Frame();
    }
    // SetForcusReq only files the request and UpdateForcus carries it out. No frame runs here, so
    // the focus changes without any input being read. kForcusKillAll may be passed in place of an
    // id.
    void Focus(int32_t id)
    {
        screen->SetForcusReq(id);
        screen->UpdateForcus();
    }
    CDIBCheckCtrl* AddCheck(int32_t id, int32_t x, int32_t y, bool checked)
    {
        CtrlParam p = BaseParam(id, x, y);
        // Each of the ten states gets its own cell. A checked box uses the unchecked state plus 5:
        // focused is 1 or 6, pushed 2 or 7, disabled 3 or 8.
        for (int i = 0; i < 10; ++i) p.check.nCell[i] = i;
        p.check.bCheck = checked ? 1 : 0;
        return static_cast<CDIBCheckCtrl*>(screen->MakeControl(CTRL_CHECK, &p));
    }
    // A slider on cells 10-14 (track) and 15-19 (thumb), all kCellW x kCellH.
    CDIBScrollCtrl* AddSlider(int32_t id, int32_t x, int32_t y, int32_t type, int32_t min, int32_t max,
                              int32_t value, int32_t startMargin = 0, int32_t endMargin = 0)
    {
        CtrlParam p = BaseParam(id, x, y);
        for (int i = 0; i < 10; ++i) p.scroll.nCell[i] = 10 + i;
        // 0 lays the track along x and 1 along y.
        p.scroll.nType = type;
        // The minimum is the value at the start of the track and may be larger than the maximum,
        // which gives a reversed slider.
        p.scroll.nMin = min;
        p.scroll.nMax = max;
        p.scroll.nPos = value;
        p.scroll.nStartMargin = startMargin;
        p.scroll.nEndMargin = endMargin;
        return static_cast<CDIBScrollCtrl*>(screen->MakeControl(CTRL_SCROLL, &p));
    }
};

// ---- decisions ----

TEST_F(CtrlTest, EnterPressAndReleaseDecidesExactlyOneFrameLater)
{
    CDIBButtonCtrl* b = AddButton(0, 100, 100);
    Focus(0);
    EXPECT_EQ(b->GetState(), BTN_FORCUS);
    Hold(VK_RETURN, true);
    Frame();
    // The press alone only pushes the button and takes the screen's push lock; nothing is chosen
    // until the key comes up.
    EXPECT_EQ(b->GetState(), BTN_PUSH);
    EXPECT_TRUE(screen->IsPushLock());
    Hold(VK_RETURN, false);
    Frame();  // the release chooses the button
    // The release frame already frees the lock and restores the focused look, yet the decision is
    // still pending.
    EXPECT_FALSE(b->IsDecide());
    EXPECT_FALSE(screen->IsPushLock());
    EXPECT_EQ(b->GetState(), BTN_FORCUS);
    Frame();
    EXPECT_TRUE(b->IsDecide());
    // A decision lasts for a single frame, so a caller that skips the frame in between misses it.
    Frame();
    EXPECT_FALSE(b->IsDecide());
}

TEST_F(CtrlTest, AHiddenControlStillReportsAChoiceMadeBeforeAndThenReadsNothing)
{
    CDIBButtonCtrl* b = AddButton(0, 100, 100);
    Focus(0);
    Hold(VK_RETURN, true);
    Frame();
    Hold(VK_RETURN, false);
    Frame();
    // Hidden after the release frame but before the frame that reports it, so the pending choice
    // has to survive the hiding.
    b->SetShow(false);
    Frame();
    EXPECT_TRUE(b->IsDecide());
    Hold(VK_RETURN, true);
    Frame();
    EXPECT_FALSE(b->IsDecide());
    EXPECT_FALSE(screen->IsPushLock());  // a hidden control reads no input
}

TEST_F(CtrlTest, InputOffDropsTheFocusButKeepsAChoiceMadeBefore)
{
    CDIBButtonCtrl* b = AddButton(0, 100, 100);
    Focus(0);
    Hold(VK_RETURN, true);
    Frame();
    Hold(VK_RETURN, false);
    Frame();
    // Switched off between the release and its report. The next frame still delivers the decision
    // and leaves the focus alone; the focus goes only in the frame after that.
    screen->SetAllCtrlInput(false);
    Frame();
    EXPECT_TRUE(b->IsDecide());
    EXPECT_TRUE(b->IsForcus());  // the decision frame reads nothing
    Frame();
    EXPECT_FALSE(b->IsForcus());
    EXPECT_EQ(b->GetState(), BTN_NORMAL);
}

// ---- focus by keys ----

TEST_F(CtrlTest, FocusMovesByJumpRowsAndSkipsHiddenTargets)
{
    CtrlParam p0 = ButtonParam(0, 100, 100);
    // Rows are tried in order for the pressed direction. Down finds control 1 in row 0, which is
    // hidden, and then takes control 2 from row 1.
    p0.nJumpCount = 2;
    p0.nJump[0][JUMP_DOWN] = 1;
    p0.nJump[1][JUMP_DOWN] = 2;
    p0.nJump[0][JUMP_TAB] = 2;
    CDIBBaseCtrl* b0 = screen->MakeControl(CTRL_BUTTON, &p0);
    CDIBBaseCtrl* b1 = AddButton(1, 100, 200);
    CDIBBaseCtrl* b2 = AddButton(2, 100, 300);
    b1->SetShow(false);
    Focus(0);
    Tap(VK_DOWN);
    EXPECT_FALSE(b0->IsForcus());
    EXPECT_FALSE(b1->IsForcus());
    EXPECT_TRUE(b2->IsForcus());

    // With one row a hidden target means no move.
    CtrlParam p3 = ButtonParam(3, 300, 100);
    p3.nJump[0][JUMP_RIGHT] = 1;
    CDIBBaseCtrl* b3 = screen->MakeControl(CTRL_BUTTON, &p3);
    // Takes the focus from control 2, so that the next move starts from control 3 alone.
    Focus(kForcusKillAll);
    Focus(3);
    Tap(VK_RIGHT);
    EXPECT_TRUE(b3->IsForcus());
    EXPECT_FALSE(b1->IsForcus());
    // A disabled target is accepted.
    b1->SetShow(true);
    // Control 3 still has the focus after the refused move, so the same key is tried again. Being
    // hidden blocks a jump; being disabled does not.
    b1->SetEnable(false);
    Tap(VK_RIGHT);
    EXPECT_TRUE(b1->IsForcus());
    EXPECT_EQ(static_cast<CDIBButtonCtrl*>(b1)->GetState(), BTN_FORCUS_DISABLE);
}

TEST_F(CtrlTest, ArrowsWithNoControlFocusedDoNothing)
{
    CtrlParam p0 = ButtonParam(0, 100, 100);
    // The row exists, but a jump starts from the focused control, so without one it is not
    // followed.
    p0.nJump[0][JUMP_DOWN] = 1;
    CDIBBaseCtrl* b0 = screen->MakeControl(CTRL_BUTTON, &p0);
    CDIBBaseCtrl* b1 = AddButton(1, 100, 200);
    Tap(VK_DOWN);
    Tap(VK_TAB);
    EXPECT_FALSE(b0->IsForcus());
    EXPECT_FALSE(b1->IsForcus());
}

TEST_F(CtrlTest, WhileOneControlIsHeldFocusMovesAreRefused)
{
    CDIBBaseCtrl* b0 = AddButton(0, 100, 100);
    CDIBBaseCtrl* b1 = AddButton(1, 100, 200);
    Focus(0);
    Hold(VK_RETURN, true);
    Frame();
    // Enter stays down for the rest of the test, since the two refusals below depend on the lock
    // being held.
    ASSERT_TRUE(screen->IsPushLock());
    // The lock works in both directions: another control cannot take the focus and the holder
    // cannot give it up.
    EXPECT_FALSE(b1->OnGetForcus());
    EXPECT_FALSE(b0->OnKillForcus());
    EXPECT_TRUE(b0->IsForcus());
}

// ---- the mouse ----

TEST_F(CtrlTest, HoverGivesTheFocusAndTheLaterOfTwoOverlappingControlsWins)
{
    CDIBBaseCtrl* a = AddButton(0, 100, 100);
    CDIBBaseCtrl* b = AddButton(1, 110, 100);  // overlaps a at x 110-119
    // x 115 lies in both cells, a covering 100-119 and b 110-129, so the control made later gets
    // the focus. At x 105 only a is under the cursor.
    MoveCursor(115, 105);
    Frame();
    EXPECT_FALSE(a->IsForcus());
    EXPECT_TRUE(b->IsForcus());
    MoveCursor(105, 105);
    Frame();
    EXPECT_TRUE(a->IsForcus());
    EXPECT_FALSE(b->IsForcus());
    // Over no control at all, the focus gained by hovering is lost again.
    MoveCursor(500, 500);
    Frame();
    EXPECT_FALSE(a->IsForcus());
}

TEST_F(CtrlTest, PressOutsideMoveOntoAButtonAndReleaseChoosesIt)
{
    CDIBButtonCtrl* b = AddButton(0, 100, 100);
    MoveCursor(400, 400);
    Frame();
    // The button goes down over empty space, so the control never sees a press on itself. Holding
    // while entering and releasing on top is enough to choose it.
    Hold(VK_LBUTTON, true);
    Frame();
    MoveCursor(105, 105);
    Frame();  // gains the focus on the way
    EXPECT_TRUE(b->IsForcus());
    Hold(VK_LBUTTON, false);
    Frame();
    EXPECT_FALSE(b->IsDecide());
    Frame();
    EXPECT_TRUE(b->IsDecide());
}

TEST_F(CtrlTest, DraggingOffAPressedButtonAndReleasingOutsideChoosesNothing)
{
    CDIBButtonCtrl* b = AddButton(0, 100, 100);
    MoveCursor(105, 105);
    Frame();
    Hold(VK_LBUTTON, true);
    Frame();
    EXPECT_EQ(b->GetState(), BTN_PUSH);
    EXPECT_TRUE(screen->IsPushLock());
    MoveCursor(300, 300);
    Frame();
    // Leaving the cell drops the pushed look although the mouse button is still down. Coming back
    // restores it without a new press.
    EXPECT_EQ(b->GetState(), BTN_NORMAL);
    MoveCursor(106, 105);
    Frame();
    EXPECT_EQ(b->GetState(), BTN_PUSH);
    MoveCursor(300, 300);
    Frame();
    Hold(VK_LBUTTON, false);
    Frame();
    // The first frame handles the release; this second one is where a decision would show up, so
    // checking earlier would prove nothing.
    Frame();
    EXPECT_FALSE(b->IsDecide());
    EXPECT_FALSE(screen->IsPushLock());
    EXPECT_FALSE(b->IsForcus());
}

TEST_F(CtrlTest, QuadHitIncludesTheEdges)
{
    CDIBButtonCtrl* b = AddButton(0, 100, 100);
    struct Case {
        int x, y;
        // The cell is 20 x 10 pixels at 100,100, so the last pixels hit are x 119 and y 109, while
        // x 120 and y 110 are already outside.
        bool hit;
    } cases[] = {{100, 100, true}, {119, 109, true}, {120, 105, false}, {99, 105, false}, {110, 110, false}};
    for (const Case& c : cases) {
        MoveCursor(c.x, c.y);
        // IsHit is asked straight after the poll, with no frame run, so neither focus nor state
        // plays a part in the answer.
        PollInput();
        EXPECT_EQ(b->IsHit(), c.hit) << c.x << "," << c.y;
    }
}

TEST_F(CtrlTest, CellsOutsideThePartsPictureAreHitWhereTheyAreDrawn)
{
    // Cell 0 hangs half off the parts picture's right edge (200 wide), cell 1 lies
    // wholly beyond it; cell 2 is no cell of the table.
    mpParts->SetElement(0, 190, 0, kCellW, kCellH);
    // Starts at x 200, one past the last column of the picture, so nothing of it can be drawn or
    // hit. Cell 0 starts at 190 and keeps 10 of its 20 columns, which land on x 100-109.
    mpParts->SetElement(1, 200, 10, kCellW, kCellH);
    struct Case {
        int32_t cell;
        int x, y;
        bool hit;
    } cases[] = {{0, 100, 100, true}, {0, 109, 109, true}, {0, 110, 105, false}, {0, 119, 105, false},
                 {1, 100, 100, false}, {1, 110, 105, false}, {1, 0, 0, false},   {99, 100, 100, false},
                 {99, 0, 0, false}};
    for (const Case& c : cases) {
        CtrlParam p = ButtonParam(0, 100, 100);
        // Every state gets the same cell, so the result does not depend on which state the button
        // is in.
        for (int32_t& cell : p.button.nCell) cell = c.cell;
        CDIBBaseCtrl* b = screen->MakeControl(CTRL_BUTTON, &p);
        ASSERT_TRUE(b);
        MoveCursor(c.x, c.y);
        PollInput();
        EXPECT_EQ(b->IsHit(), c.hit) << "cell " << c.cell << " at " << c.x << "," << c.y;
        // The next case makes its control under id 0 again, so this one has to go first.
        screen->DeleteControl(0);
    }
    // Drawn, the half cell shows its inside half only.
    CtrlParam p = ButtonParam(0, 100, 100);
    for (int32_t& cell : p.button.nCell) cell = 0;
    CDIBBaseCtrl* b = screen->MakeControl(CTRL_BUTTON, &p);
    // Paints just the ten columns that lie inside the picture. On the black image column 109 then
    // shows the colour and column 110 keeps the background.
    mpParts->FillBox(0xFF123456u, 190, 0, 10, kCellH);
    screen->mpDrawImage->FillFull(0xFF000000u);
    b->Draw(screen->mpDrawImage, false);
    EXPECT_EQ(screen->mpDrawImage->GetRow(105)[109], 0xFF123456u);
    EXPECT_EQ(screen->mpDrawImage->GetRow(105)[110], 0xFF000000u);
}

TEST_F(CtrlTest, HitMapDecidesWhereTheControlIsHit)
{
    UseHitMap("HIT.BMP", [](int x, int y) { return (x >= 200 && x < 300 && y >= 200 && y < 250) ? 3 : 0; });
    CtrlParam p = ButtonParam(0, 100, 100);  // its cell is elsewhere: only the map counts
    std::strcpy(p.szHitMap, "HIT.BMP");
    // The control counts as hit where the map holds this number, here x 200-299 and y 200-249.
    p.nHitNo = 3;
    CDIBBaseCtrl* b = screen->MakeControl(CTRL_BUTTON, &p);
    MoveCursor(250, 220);
    PollInput();
    EXPECT_TRUE(b->IsHit());
    MoveCursor(105, 105);
    PollInput();
    EXPECT_FALSE(b->IsHit());
    // A click inside the map's area chooses the button; one on its cell does not.
    MoveCursor(250, 220);
    Frame();
    EXPECT_TRUE(b->IsForcus());
    Hold(VK_LBUTTON, true);
    Frame();
    Hold(VK_LBUTTON, false);
    Frame();
    Frame();
    EXPECT_TRUE(b->IsDecide());
    // Back on the drawn cell, where the map reads 0 and not 3, so the focus is lost and the click
    // that follows has no target.
    MoveCursor(105, 105);
    Frame();
    EXPECT_FALSE(b->IsForcus());
    Hold(VK_LBUTTON, true);
    Frame();
    Hold(VK_LBUTTON, false);
    Frame();
    Frame();
    EXPECT_FALSE(b->IsDecide());
    EXPECT_TRUE(b->SetHitFName("HIT.BMP"));
    // The new name is stored even though the call reports failure. Lookups then use the missing
    // map, and its -1 does not match the hit number 3.
    EXPECT_FALSE(b->SetHitFName("NONE.BMP"));
    EXPECT_STREQ(b->GetHitFName(), "NONE.BMP");
    MoveCursor(250, 220);
    PollInput();
    EXPECT_FALSE(b->IsHit());  // a missing map yields -1
}

TEST_F(CtrlTest, ImageControlIgnoresTheMouseButDecidesOnEnter)
{
    CtrlParam p = BaseParam(0, 100, 100);
    p.image.nCell = 7;
    CDIBBaseCtrl* img = screen->MakeControl(CTRL_IMAGE, &p);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->GetType(), CTRL_IMAGE);
    MoveCursor(105, 105);
    Frame();
    EXPECT_FALSE(img->IsForcus());
    Hold(VK_LBUTTON, true);
    Frame();
    Hold(VK_LBUTTON, false);
    Frame();
    Frame();
    EXPECT_FALSE(img->IsDecide());
    // The focus has to be requested, because hovering does not give it to this control. Once
    // focused, it follows the same press, release and report sequence as a button.
    Focus(0);
    Hold(VK_RETURN, true);
    Frame();
    Hold(VK_RETURN, false);
    Frame();
    Frame();
    EXPECT_TRUE(img->IsDecide());
}

// ---- button looks ----

TEST_F(CtrlTest, DisabledButtonLooksAndReleaseOfThePushLock)
{
    CDIBButtonCtrl* b = AddButton(0, 100, 100);
    b->SetEnable(false);
    EXPECT_EQ(b->GetState(), BTN_DISABLE);
    Focus(0);
    // Disabling does not keep a control from being focused; the two conditions combine into a look
    // of their own.
    EXPECT_EQ(b->GetState(), BTN_FORCUS_DISABLE);
    b->SetEnable(true);
    EXPECT_EQ(b->GetState(), BTN_FORCUS);
    Hold(VK_RETURN, true);
    Frame();
    ASSERT_TRUE(screen->IsPushLock());
    b->SetEnable(false);  // a focused control that changes releases the lock
    EXPECT_FALSE(screen->IsPushLock());
    // Enter is still held in this frame, and the button must stay in its disabled look.
    Frame();
    screen->CopyImage(screen->mpDrawImage);
    // The pixel at 100,100 is the button's top left corner, so its colour tells which cell was
    // drawn.
    EXPECT_EQ(screen->mpDrawImage->GetRow(100)[100], CellColor(BTN_FORCUS_DISABLE));
}

TEST_F(CtrlTest, CaptionSpriteStacksTheFiveCellsAndCanBeReset)
{
    // Cells 10-14 of heights 20-24 and widths 100, 120, 90, 120, 80.
    auto* parts = new keva_test::TestPartsSprite();
    ASSERT_TRUE(parts->Create(200, 200));
    // The table has to reach index 14, the last cell set up below.
    ASSERT_TRUE(parts->InitSprtInfo(15, 6));
    const int16_t widths[5] = {100, 120, 90, 120, 80};
    for (int i = 0; i < 5; ++i) {
        // Cells start 30 rows apart and the tallest is 24 high, so none overlaps the next in the
        // source picture.
        parts->SetElement(10 + i, 0, int16_t(i * 30), widths[i], int16_t(20 + i));
        parts->FillBox(CellColor(i), 0, i * 30, widths[i], 20 + i);
    }
    // The key has to be set by now, because the control below finds this sprite by the name copied
    // into szParts.
    parts->SetUniqueName();
    ASSERT_TRUE(cache.Add(parts));
    cache.Free(parts);
    CtrlParam p = ButtonParam(0, 100, 100);
    std::strcpy(p.szParts, parts->GetKey());
    for (int i = 0; i < 5; ++i) p.button.nCell[i] = 10 + i;
    auto* b = static_cast<CDIBButtonCtrl*>(screen->MakeControl(CTRL_BUTTON, &p));
    ASSERT_TRUE(b);

    CtrlFontParam font = {};
    // Drawing clears the update flag, so the check after SetCaption sees only what that call did.
    b->Draw(screen->mpDrawImage, false);
    b->SetCaption(&font, 0, 0, 0, 0xFFFFFFFF, "x", false);  // no caption sprite yet: nothing
    EXPECT_FALSE(b->IsUpdate());

    ASSERT_TRUE(b->InitCaption());
    CDIBSprite* cap = b->GetCaptionSprite();
    ASSERT_TRUE(cap);
    // Wide enough for the widest cell, 120, and as high as all five together: 20 + 21 + 22 + 23 +
    // 24 = 110.
    EXPECT_EQ(cap->GetWidth(), 120);
    EXPECT_EQ(cap->GetHeight(), 110);
    // Each cell begins where the one above ends: 20, then 20 + 21 = 41, 41 + 22 = 63 and 63 + 23 =
    // 86.
    const int ys[5] = {0, 20, 41, 63, 86};
    for (int i = 0; i < 5; ++i) {
        // The cells keep their numbers 10-14 in the caption sprite, so the button's cell numbers
        // stay valid when it switches to that sprite.
        const SprtInfo* e = cap->GetSprtInfo(10 + i);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->x, 0);
        EXPECT_EQ(e->y, ys[i]);
        EXPECT_EQ(e->height, 20 + i);
        EXPECT_EQ(cap->GetRow(ys[i])[0], CellColor(i));
    }
    // The button now draws its caption cells; after painting over one, reset restores it.
    cap->FillBox(0xFF00FF00, 0, 0, 100, 20);
    b->Draw(screen->mpDrawImage, true);
    EXPECT_EQ(screen->mpDrawImage->GetRow(100)[100], 0xFF00FF00u);
    // Brings the original cell pictures back over whatever was painted, which also wipes text set
    // earlier.
    b->ResCaption();
    b->Draw(screen->mpDrawImage, true);
    EXPECT_EQ(screen->mpDrawImage->GetRow(100)[100], CellColor(0));

    // Text lands in the cell of the given state, placed from the cell's corner.
    platform::FakeScope fakes;
    fakes.UseFakeGlyphs();
    std::strcpy(font.szFace, "fake");
    font.nHeight = 16;
    font.nWeight = 400;
    // State 1 owns the second cell, which starts at y 20, so an offset of 2,2 puts the text at
    // 2,22 in the sprite.
    b->SetCaption(&font, 1, 2, 2, 0xFF0000C8, "A", false);
    fakes.Restore();
    EXPECT_TRUE(b->IsUpdate());
    EXPECT_TRUE(keva_test::RectIs(*cap, 3, 20 + 2, 6, 12, 0xFF0000C7));  // the fake glyph's box
    // This pixel lies just left of the glyph's box and keeps the cell's colour, so text is laid
    // over the picture without filling behind it.
    EXPECT_EQ(cap->GetRow(22)[2], CellColor(1));
    EXPECT_EQ(cap->GetRow(2)[3], CellColor(0));  // the state 0 cell is untouched
}

TEST_F(CtrlTest, ButtonSaveRecordRoundTrips)
{
    CtrlParam p = ButtonParam(4, 120, 130);
    p.nJump[0][JUMP_DOWN] = 9;
    auto* b = static_cast<CDIBButtonCtrl*>(screen->MakeControl(CTRL_BUTTON, &p));
    // Focused before saving, so that the record carries the focus and the loaded copy must come up
    // in the focused state.
    Focus(4);
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    b->Save(w);
    EXPECT_EQ(bytes.size(), 5674u + 24u);
    EXPECT_EQ(bytes[530], 1);  // focus
    CDIBButtonCtrl copy(screen.get());
    ByteReader r(bytes.data(), bytes.size());
    ASSERT_TRUE(copy.Load(r));
    EXPECT_EQ(r.Pos(), bytes.size());
    EXPECT_EQ(copy.GetID(), 4);
    EXPECT_EQ(copy.GetJumpID(0, JUMP_DOWN), 9);
    EXPECT_EQ(copy.GetState(), BTN_FORCUS);
    // The copy ends up with the very same sprite object and not with a second one of equal
    // content.
    EXPECT_EQ(copy.GetPartsSprite(), b->GetPartsSprite());
    EXPECT_EQ(copy.GetVertex().pos[0].x, 120);
    // Only 100 of the 5698 bytes, so Load has to report failure when the record ends early.
    ByteReader shortRecord(bytes.data(), 100);
    CDIBButtonCtrl other(screen.get());
    EXPECT_FALSE(other.Load(shortRecord));
}

TEST_F(CtrlTest, CheckAndSliderSaveRecordsCarryTheirTails)
{
    CDIBCheckCtrl* c = AddCheck(0, 100, 100, true);
    CDIBScrollCtrl* s = AddSlider(1, 100, 200, 1, -5, 40, 17, 3, 4);
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    c->Save(w);
    const size_t checkSize = bytes.size();
    // Written straight behind the check box record. Both loads below share one reader, so the
    // first must consume exactly its own bytes or the second starts in the wrong place.
    s->Save(w);
    EXPECT_EQ(checkSize, 5674u + 40u + 4u + 1u);
    EXPECT_EQ(bytes.size() - checkSize, 5674u + 40u + 7u * 4u);
    ByteReader r(bytes.data(), bytes.size());
    CDIBCheckCtrl c2(screen.get());
    CDIBScrollCtrl s2(screen.get());
    ASSERT_TRUE(c2.Load(r));
    ASSERT_TRUE(s2.Load(r));
    EXPECT_EQ(r.Pos(), bytes.size());
    EXPECT_TRUE(c2.GetCheck());
    EXPECT_EQ(c2.GetState(), 5);
    EXPECT_EQ(s2.GetScrollPos(), 17);
    // The track starts at y 200 with a start margin of 3, so y 203 is the first usable place and
    // gives the minimum. This holds only if type, minimum and margin were all restored.
    EXPECT_EQ(s2.CalcScrollPos(0, 200 + 3), -5);
    EXPECT_EQ(s2.GetTrackVertex().pos[0].y, 200);
}

// ---- check box ----

TEST_F(CtrlTest, CheckBoxStatesOnEnterAndDisable)
{
    CDIBCheckCtrl* c = AddCheck(0, 100, 100, false);
    EXPECT_EQ(c->GetState(), 0);
    Focus(0);
    EXPECT_EQ(c->GetState(), 1);
    Hold(VK_RETURN, true);
    Frame();
    EXPECT_EQ(c->GetState(), 2);
    Hold(VK_RETURN, false);
    Frame();
    // The value flips in the release frame itself, while IsDecide follows one frame later.
    EXPECT_TRUE(c->GetCheck());
    EXPECT_EQ(c->GetState(), 6);
    Frame();  // the decision frame reads no input
    EXPECT_TRUE(c->IsDecide());
    Hold(VK_RETURN, true);
    Frame();
    EXPECT_EQ(c->GetState(), 7);
    Hold(VK_RETURN, false);
    Frame();
    EXPECT_FALSE(c->GetCheck());
    EXPECT_EQ(c->GetState(), 1);

    CDIBCheckCtrl* d = AddCheck(1, 200, 100, true);
    d->SetEnable(false);
    EXPECT_EQ(d->GetState(), 8);
    Focus(kForcusKillAll);
    Focus(1);
    EXPECT_EQ(d->GetState(), 9);
    // Clears the update flag, so that the repeated SetEnable can be seen to leave it unset.
    d->Draw(screen->mpDrawImage, false);
    d->SetEnable(false);  // the same value: not even a redraw
    EXPECT_FALSE(d->IsUpdate());
    d->SetCheck(false);
    EXPECT_EQ(d->GetState(), 3);
}

TEST_F(CtrlTest, CheckBoxFlipsOnAReleaseOverIt)
{
    CDIBCheckCtrl* c = AddCheck(0, 100, 100, false);
    MoveCursor(105, 105);
    Frame();
    Hold(VK_LBUTTON, true);
    Frame();
    EXPECT_EQ(c->GetState(), 2);
    Hold(VK_LBUTTON, false);
    Frame();
    EXPECT_TRUE(c->GetCheck());
    Frame();
    EXPECT_TRUE(c->IsDecide());
    // A release away from the box keeps the value.
    Hold(VK_LBUTTON, true);
    Frame();
    MoveCursor(300, 300);
    Frame();
    // Checked but no longer focused or pushed: dragging away drops the pushed look while the mouse
    // button is still down.
    EXPECT_EQ(c->GetState(), 5);
    Hold(VK_LBUTTON, false);
    Frame();
    EXPECT_TRUE(c->GetCheck());
}

// ---- slider ----

TEST_F(CtrlTest, SliderValueFromAPlaceAtItsBounds)
{
    // A 200-pixel track with margins 10 and 10, values 0-255.
    CDIBScrollCtrl* s = AddSlider(0, 100, 100, 0, 0, 255, 0, 10, 10);
    // The usable part is 200 - 10 - 10 = 180 pixels, from x 110 to x 290. Places outside it are
    // clamped to the nearer end, and x 200 gives 90 / 180 * 255 = 127.5, cut to 127.
    SetTrackWidth(200);
    struct Case {
        int cx;
        int32_t value;
    } cases[] = {{200, 127}, {100, 0}, {105, 0}, {110, 0}, {290, 255}, {400, 255}, {110 + 90, 127}};
    for (const Case& c : cases) EXPECT_EQ(s->CalcScrollPos(c.cx, 0), c.value) << c.cx;
    // Reversed range.
    CDIBScrollCtrl* r = AddSlider(1, 100, 300, 0, 100, 0, 50, 10, 10);
    EXPECT_EQ(r->CalcScrollPos(110, 0), 100);
    EXPECT_EQ(r->CalcScrollPos(290, 0), 0);
    // Vertical, and an unknown orientation.
    CDIBScrollCtrl* v = AddSlider(2, 0, 0, 1, 0, 10, 0);
    // Only y counts on a vertical track. It is one cell, 10 pixels, high, so y 5 is half way and
    // gives 5 of 10.
    EXPECT_EQ(v->CalcScrollPos(0, 5), 5);
    CDIBScrollCtrl* o = AddSlider(3, 0, 0, 7, 0, 10, 0);
    EXPECT_EQ(o->CalcScrollPos(5, 5), 0);
}

TEST_F(CtrlTest, SliderThumbSitsOnItsValue)
{
    CDIBScrollCtrl* s = AddSlider(0, 100, 100, 0, 0, 255, 127, 10, 10);
    SetTrackWidth(200);
    // The slider was made before the track got its width, so the thumb has to be placed again. The
    // same call is needed after each change of value below.
    s->UpdateVertex();
    // Centre at 10 + trunc(180 * 127 / 255) = 99 from the track's start, thumb 20 wide.
    EXPECT_EQ(s->GetThumbVertex().pos[0].x, 100 + 99 - 10);
    EXPECT_EQ(s->GetThumbVertex().pos[0].y, 100);
    s->SetScrollPos(0);
    s->UpdateVertex();
    EXPECT_EQ(s->GetThumbVertex().pos[0].x, 100 + 10 - 10);
    // Cut to the maximum 255, which puts the thumb's centre at 10 + 180 = 190 and its left edge at
    // 280.
    s->SetScrollPos(999);
    EXPECT_EQ(s->GetScrollPos(), 255);
    s->UpdateVertex();
    EXPECT_EQ(s->GetThumbVertex().pos[0].x, 100 + 190 - 10);
    // No range: the thumb rests at the start margin.
    CDIBScrollCtrl* flat = AddSlider(1, 100, 300, 0, 5, 5, 5, 10, 10);
    EXPECT_EQ(flat->GetThumbVertex().pos[0].x, 100 + 10 - 10);
}

TEST_F(CtrlTest, ReversedSliderKeysAndClamping)
{
    CDIBScrollCtrl* s = AddSlider(0, 100, 100, 0, 100, 0, 50);
    // Limits apply by size and not by name: with minimum 100 and maximum 0, the value is kept
    // within 0-100.
    s->SetScrollPos(150);
    EXPECT_EQ(s->GetScrollPos(), 100);
    // A change made by SetScrollPos is reported at once, with no frame in between.
    EXPECT_TRUE(s->IsDecide());
    s->SetScrollPos(-5);
    EXPECT_EQ(s->GetScrollPos(), 0);
    s->SetScrollPos(50);
    Focus(0);
    Tap(VK_LEFT);  // toward the minimum, 100: up
    EXPECT_EQ(s->GetScrollPos(), 51);
    Tap(VK_RIGHT);
    // Two steps toward the maximum, 0, take the value from 51 down to 49.
    Tap(VK_RIGHT);
    EXPECT_EQ(s->GetScrollPos(), 49);
    // Without the focus a value key does nothing.
    Focus(kForcusKillAll);
    Tap(VK_RIGHT);
    EXPECT_EQ(s->GetScrollPos(), 49);
}

TEST_F(CtrlTest, HoldingRightStepsAtThePressThenEvery100msAfter500)
{
    CDIBScrollCtrl* s = AddSlider(0, 100, 100, 0, 0, 100, 0);
    Focus(0);
    Hold(VK_RIGHT, true);
    std::vector<int32_t> values;
    std::vector<bool> decided;
    for (int i = 0; i < 24; ++i) {  // 24 frames of 30 ms
        Frame();
        values.push_back(s->GetScrollPos());
        decided.push_back(s->IsDecide());
        // The clock moves after the values are read, so pass i is polled at i * 30 ms.
        Advance(30);
    }
    // Press at 0; repeats at the first polls at or after 500, 600, 700 ms.
    EXPECT_EQ(values[0], 1);
    EXPECT_TRUE(decided[0]);
    EXPECT_EQ(values[16], 1);  // 480 ms
    EXPECT_FALSE(decided[16]);
    EXPECT_EQ(values[17], 2);  // 510 ms
    EXPECT_TRUE(decided[17]);
    EXPECT_EQ(values[20], 2);  // 600 ms: the next repeat is due at 610
    EXPECT_EQ(values[21], 3);  // 630 ms
    // The repeat at 630 ms puts the next one at 730, and the last poll is at 690.
    EXPECT_EQ(values[24 - 1], 3);
}

TEST_F(CtrlTest, VerticalSliderMovesFocusWithLeftRightAndTab)
{
    CtrlParam p = BaseParam(0, 100, 100);
    for (int i = 0; i < 10; ++i) p.scroll.nCell[i] = 10 + i;
    // A vertical track takes Up and Down for its value, which leaves Left and Right free to follow
    // the jump rows.
    p.scroll.nType = 1;
    p.scroll.nMax = 10;
    p.nJump[0][JUMP_RIGHT] = 1;
    auto* s = static_cast<CDIBScrollCtrl*>(screen->MakeControl(CTRL_SCROLL, &p));
    CDIBBaseCtrl* b = AddButton(1, 300, 100);
    Focus(0);
    Tap(VK_DOWN);
    EXPECT_EQ(s->GetScrollPos(), 1);
    Tap(VK_UP);
    EXPECT_EQ(s->GetScrollPos(), 0);
    Tap(VK_RIGHT);
    EXPECT_TRUE(b->IsForcus());
}

TEST_F(CtrlTest, DraggingTheThumbPastTheEndKeepsTheMaximum)
{
    CDIBScrollCtrl* s = AddSlider(0, 100, 100, 0, 0, 255, 0, 10, 10);
    SetTrackWidth(200);
    MoveCursor(150, 105);
    Frame();
    Hold(VK_LBUTTON, true);
    Frame();
    EXPECT_EQ(s->GetState(), 2);
    const int32_t first = s->GetScrollPos();
    // A press on the track moves the value there at once: x 150 is 40 pixels past the start
    // margin, and 40 / 180 * 255 = 56.7 is cut to 56.
    EXPECT_EQ(first, 0 + int32_t(40.0f / 180.0f * 255.0f));
    // Far off the track the held drag still sets the value, clamped to the maximum. Since it
    // changed from 56 to 255, it counts as a decision.
    MoveCursor(700, 105);
    Frame();
    EXPECT_EQ(s->GetScrollPos(), 255);
    EXPECT_TRUE(s->IsDecide());
    MoveCursor(710, 105);
    Frame();
    EXPECT_EQ(s->GetScrollPos(), 255);
    EXPECT_FALSE(s->IsDecide());  // no change, no decision
    EXPECT_EQ(s->GetState(), 0);  // off the track
    // The drag lasts as long as the mouse button is held, so returning to the track picks up the
    // value and the pushed look without a new press.
    MoveCursor(200, 105);
    Frame();
    EXPECT_EQ(s->GetScrollPos(), 127);
    EXPECT_TRUE(s->IsDecide());
    EXPECT_EQ(s->GetState(), 2);
}

}  // namespace
