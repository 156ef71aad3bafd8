// Display switching, the private messages and the cursor slots of the main window,
// with a real (headless) window and a scripted display.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/CDIBDirtyRgn.h"
#include "platform/Backends.h"
#include "platform/Cursor.h"
#include "platform/Display.h"
#include "platform/FileIo.h"
#include "platform/MessageQueue.h"
#include "platform/Presenter.h"
#include "platform/ByteStream.h"
#include "resources/CFileJoin.h"
#include "framework/CInput.h"
#include "shell/CMainWindow.h"
#include "tests/support/TestEnv.h"

namespace {

using platform::DisplayMode;

// Runs the real main window against a scripted display and checks how it switches between window
// and full screen and how its 256 cursor slots behave. The fixture installs the fake display
// before it creates the window; tests then send messages or call the window directly and read its
// state fields and the fake's call counters. The derived cursor fixture adds a data directory with
// a good and a broken cursor file and a mouse position, since a cursor change depends on where the
// mouse is. Objects lent to the window are owned by the tests and taken back before its frame is
// released.
class DisplayWindow : public CMainWindow {
public:
    int cursorMessages = 0;
    // Counts the message and passes it on, so the window still handles it as usual.
    intptr_t WndProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        if (message == platform::WM_CHANGECURSOR) ++cursorMessages;
        return CMainWindow::WndProc(message, wParam, lParam);
    }
    bool HasCurrentScreen() const override { return false; }
};

// A 32 x 32 cursor, 1 bit a pixel, hot spot (hx, hy).
std::vector<uint8_t> MakeCursorFile(uint16_t hx, uint16_t hy)
{
    std::vector<uint8_t> pic;
    ByteWriter p(pic);
    p.U32(40);
    p.I32(32);
    // Twice the real height, as a cursor picture stacks the colour rows and the mask rows.
    p.I32(64);
    p.U16(1);
    p.U16(1);
    p.Zeros(24);
    p.U32(0);
    p.U32(0x00FFFFFF);
    // Rows are stored from the bottom up, so the first 16, all ones, are the lower half of the
    // picture. At 1 bit a pixel, 32 pixels fill one 32-bit word and need no padding.
    for (int y = 0; y < 32; ++y) p.U32(y < 16 ? 0xFFFFFFFFu : 0u);  // colour
    for (int y = 0; y < 32; ++y) p.U32(0u);                          // mask: all shown
    std::vector<uint8_t> out;
    ByteWriter o(out);
    o.U16(0);
    // Type 2 marks a cursor, for which the two fields after the colour count hold the hot spot.
    o.U16(2);
    o.U16(1);
    o.U8(32);
    o.U8(32);
    o.U8(2);
    o.U8(0);
    o.U16(hx);
    o.U16(hy);
    o.U32(uint32_t(pic.size()));
    // The picture starts after the 6-byte file header and a single 16-byte entry.
    o.U32(22);
    o.Bytes(pic.data(), pic.size());
    return out;
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before CreateWnd, so that the window is created on the scripted display.
        mFakes.Use(mDisplay);
        ASSERT_TRUE(w.CreateWnd("display test", "GAMECLASS", platform::WS_POPUP | platform::WS_CAPTION, 100, 50, 800,
                                600, nullptr, nullptr, 107, 107));
        w.mWindowRect[0] = 100;
        w.mWindowRect[1] = 50;
        w.mpPresenter = std::make_shared<platform::RecordingPresenter>();
    }
    void TearDown() override
    {
        // The window does not own these objects. The region in SwitchRepaintsTheWholePicture is a
        // local that is already gone here, so the pointers are cleared before ReleaseFrame can use
        // them.
        w.mpFileJoin[0] = nullptr;
        w.mpInput = nullptr;
        w.mpDirtyRgn = nullptr;
        w.ReleaseFrame();
        // Restored last, so that releasing the frame still runs against the fake display.
        mFakes.Restore();
    }
    // Declared before the scope and the window, so it is destroyed after both.
    platform::FakeDisplay mDisplay;
    platform::FakeScope mFakes;
    DisplayWindow w;
};

TEST_F(DisplayTest, FullScreenTwiceChangesTheDisplayOnce)
{
    w.WndProc(platform::WM_CHANGESCREENMODE, 1, 0);
    EXPECT_EQ(w.mbFullScreen, 1);
    EXPECT_EQ(w.mnDisplayMode, 1);
    EXPECT_TRUE(mDisplay.modeChanged);  // the display offers 800 x 600 at its rate
    EXPECT_EQ(w.mFullScreenMode, (DisplayMode{800, 600, 32, 60}));
    w.WndProc(platform::WM_CHANGESCREENMODE, 1, 0);
    // The second request finds the window in full screen and does not reach the display.
    EXPECT_EQ(mDisplay.enterCalls, 1);
    EXPECT_EQ(w.mbFullScreen, 1);

    w.WndProc(platform::WM_CHANGESCREENMODE, 2, 0);  // any other value: window
    EXPECT_EQ(w.mbFullScreen, 0);
    EXPECT_EQ(w.mnDisplayMode, 0);
    EXPECT_EQ(mDisplay.leaveCalls, 1);
    w.WndProc(platform::WM_CHANGESCREENMODE, 0, 0);
    // Leaving twice is treated the same way: the window is already in its normal state.
    EXPECT_EQ(mDisplay.leaveCalls, 1);
}

TEST_F(DisplayTest, DisplayWithoutTheModeGivesLetterboxedFullScreen)
{
    // The size is there but not at the current rate, so no mode fits. The window still goes full
    // screen and the picture is scaled into the display as it is.
    mDisplay.modes = {{640, 480, 32, 60}, {800, 600, 32, 75}, {1920, 1080, 32, 60}};  // 800 x 600 at another rate
    w.ChangeScreenMode(1);
    EXPECT_EQ(w.mbHaveFullScreenMode, 0);
    EXPECT_EQ(w.mbFullScreen, 1);
    EXPECT_EQ(w.mnDisplayMode, 1);
    EXPECT_TRUE(mDisplay.fullScreen);
    EXPECT_FALSE(mDisplay.modeChanged);
    const platform::Viewport v = mDisplay.GetViewport(nullptr);
    // On 1920 x 1080 the 4:3 picture is 1440 wide, which leaves bars of (1920 - 1440) / 2 = 240.
    // Its right edge, 240 + 1440 = 1680, is the first column outside.
    EXPECT_EQ(v.picture.left, 240);
    EXPECT_EQ(v.picture.right, 1680);
    int32_t x, y;
    // The last picture pixel: (1679 - 240) * 800 / 1440 is 799.4 and 1079 * 600 / 1080 is 599.4,
    // rounded down to (799, 599).
    platform::ToLogical(v, 1679, 1079, x, y);
    EXPECT_EQ(x, 799);
    EXPECT_EQ(y, 599);
}

TEST_F(DisplayTest, ARefusedModeChangeStillGoesFullScreen)
{
    mDisplay.refuseModeChange = true;
    w.ChangeScreenMode(1);
    EXPECT_EQ(w.mbFullScreen, 1);
    EXPECT_TRUE(mDisplay.fullScreen);
    // Full screen and mode change are separate steps. A refused mode leaves the display in its old
    // mode and does not undo the first step.
    EXPECT_FALSE(mDisplay.modeChanged);
}

TEST_F(DisplayTest, AFailedRestoreStillEndsInWindowState)
{
    w.ChangeScreenMode(1);
    mDisplay.refuseLeave = true;
    w.ChangeScreenMode(0);
    // On this path the window's state follows the request even when the display refuses to leave.
    EXPECT_EQ(w.mnDisplayMode, 0);
    EXPECT_EQ(w.mbFullScreen, 0);
}

TEST_F(DisplayTest, RendererPathSwitchesEachTimeAndKeepsTheDisplayState)
{
    w.mbD3D = 1;
    w.ChangeScreenMode(1);
    w.ChangeScreenMode(1);
    // With mbD3D set a repeated request is passed on again, unlike in
    // FullScreenTwiceChangesTheDisplayOnce.
    EXPECT_EQ(mDisplay.enterCalls, 2);
    EXPECT_EQ(w.mbFullScreen, 1);
    // Neither the 1 nor the 0 that the other path stores: this path keeps its state in
    // mbFullScreen alone.
    EXPECT_EQ(w.mnDisplayMode, 255);
    w.ChangeScreenMode(0);
    EXPECT_EQ(w.mbFullScreen, 0);
    EXPECT_EQ(mDisplay.leaveCalls, 1);
}

TEST_F(DisplayTest, RendererPathKeepsTheFlagWhenTheSwitchFails)
{
    w.mbD3D = 1;
    mDisplay.refuseFullScreen = true;
    w.ChangeScreenMode(1);
    EXPECT_EQ(mDisplay.enterCalls, 1);
    EXPECT_EQ(w.mbFullScreen, 0);
    mDisplay.refuseFullScreen = false;
    w.ChangeScreenMode(1);
    EXPECT_EQ(w.mbFullScreen, 1);
    mDisplay.refuseLeave = true;
    w.ChangeScreenMode(0);
    EXPECT_EQ(mDisplay.leaveCalls, 1);
    // Here the flag follows the result of the switch, not the request. A failed leave keeps it at
    // 1, just as the failed enter above kept it at 0.
    EXPECT_EQ(w.mbFullScreen, 1);
}

TEST_F(DisplayTest, SwitchRepaintsTheWholePicture)
{
    CDIBDirtyRgn rgn;
    ASSERT_TRUE(rgn.Initialize());
    w.mpDirtyRgn = &rgn;
    w.ChangeScreenMode(1);
    rgn.MakeRgnData();
    ASSERT_EQ(rgn.mpRgnData->rects.size(), 1u);
    // The region is given in picture coordinates, so it is 800 x 600 whatever the size of the
    // display.
    EXPECT_EQ(rgn.mpRgnData->rects[0], (DIBRECT{0, 0, 800, 600}));
}

TEST(DisplayModes, FullScreenModeChoiceTable)
{
    // Its refresh rate decides which modes qualify. Its size does not matter, as the wanted mode
    // is 800 x 600 in any case.
    const DisplayMode current{1280, 1024, 32, 60};
    struct Row {
        std::vector<DisplayMode> modes;
        bool found;
        DisplayMode want;
    };
    // Depth is preferred in the order 32, 24, 16, whatever the order of the list, and 8 bits do
    // not qualify. A mode listed twice is no obstacle.
    const Row rows[] = {
        {{{800, 600, 16, 60}, {800, 600, 32, 60}}, true, {800, 600, 32, 60}},  // the deepest class first
        {{{800, 600, 16, 60}, {800, 600, 24, 60}}, true, {800, 600, 24, 60}},
        {{{800, 600, 16, 60}}, true, {800, 600, 16, 60}},
        {{{800, 600, 8, 60}}, false, {}},
        {{{800, 600, 32, 75}}, false, {}},  // another refresh rate
        {{{1024, 768, 32, 60}}, false, {}},
        {{}, false, {}},
        {{{800, 600, 32, 60}, {800, 600, 32, 60}}, true, {800, 600, 32, 60}},
    };
    for (const Row& r : rows) {
        DisplayMode got;
        EXPECT_EQ(platform::FindFullScreenMode(r.modes, current, got), r.found);
        // When nothing is found the content of the result is left unchecked, so callers should not
        // rely on it.
        if (r.found) {
            EXPECT_EQ(got, r.want);
        }
    }
}

TEST(DisplayModes, CursorMappingThroughTheLetterbox)
{
    struct Row {
        int32_t ww, wh;        // window
        int32_t wx, wy;        // window pixel
        int32_t x, y;          // picture coordinate
    };
    // Points outside the picture are not clamped, and the division rounds down. In a 1024 x 1024
    // window the picture is 768 high and starts at row 128; row 127 gives -600 / 768, about -0.8,
    // and must become -1, as 0 would put the bar inside the picture.
    const Row rows[] = {
        {800, 600, 0, 0, 0, 0},          {800, 600, 799, 599, 799, 599}, {800, 600, 800, 600, 800, 600},
        {1600, 1200, 1599, 1199, 799, 599}, {1600, 1200, 1, 1, 0, 0},      {1920, 1080, 240, 0, 0, 0},
        {1920, 1080, 239, 0, -1, 0},     {1920, 1080, 1680, 540, 800, 300}, {1024, 1024, 0, 127, 0, -1},
        {1024, 1024, 0, 128, 0, 0},      {1024, 1024, 1023, 895, 799, 599},
    };
    for (const Row& r : rows) {
        platform::Viewport v;
        v.windowWidth = r.ww;
        v.windowHeight = r.wh;
        v.picture = (r.ww == 800 && r.wh == 600) ? platform::Rect{0, 0, 800, 600} : platform::Letterbox(r.ww, r.wh);
        int32_t x, y;
        platform::ToLogical(v, r.wx, r.wy, x, y);
        EXPECT_EQ(x, r.x) << r.ww << "x" << r.wh << " at " << r.wx << "," << r.wy;
        EXPECT_EQ(y, r.y) << r.ww << "x" << r.wh << " at " << r.wx << "," << r.wy;
    }
}

// ---- cursors ----

class CursorSlotTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        std::string root = keva_test::MakeTempDir("cursor-slots");
        platform::MakeDirectory(root + "/DATA");
        std::vector<uint8_t> cur = MakeCursorFile(3, 4);
        keva_test::WriteFileBytes(root + "/DATA/POINT.CUR", std::string(cur.begin(), cur.end()));
        // Cut after 40 bytes: the 22 bytes of headers are whole and announce a picture of 304
        // bytes, but 18 of them follow.
        keva_test::WriteFileBytes(root + "/DATA/BROKEN.CUR", std::string(cur.begin(), cur.begin() + 40));
        ASSERT_TRUE(mJoin.Initialize((root + "/").c_str(), "DATA", ".DAT"));
        w.mpFileJoin[0] = &mJoin;
        // Inside the client area, as ChangeCursor ignores requests made while the mouse is
        // outside.
        mInput.mnMouseX = 400;
        mInput.mnMouseY = 300;
        w.mpInput = &mInput;
        w.InitCursorList();
    }
    CFileJoin mJoin;
    CInput mInput;
};

TEST_F(CursorSlotTest, SlotsStartAsTheArrowAndFilesSwitchTheCursor)
{
    // Cursors are compared by address throughout, which relies on System returning the same object
    // for the same id.
    platform::Cursor* arrow = platform::Cursor::System(platform::IDC_ARROW);
    for (const auto& s : w.mCursorSlot) ASSERT_EQ(s.hCursor, arrow);
    EXPECT_EQ(platform::Cursor::Current(), arrow);

    EXPECT_TRUE(w.SetCursorList(2, "POINT.CUR"));
    ASSERT_NE(w.mCursorSlot[2].hCursor, nullptr);
    EXPECT_EQ(w.mCursorSlot[2].bSystem, 0);
    EXPECT_STREQ(w.mCursorSlot[2].szName, "POINT.CUR");
    EXPECT_EQ(w.mCursorSlot[2].hCursor->Data().frames[0].hotX, 3);
    EXPECT_EQ(platform::Cursor::Current(), arrow);  // not the current slot

    // Set to 0 because setting up the slots may already have sent messages.
    w.cursorMessages = 0;
    w.ChangeCursor(2);
    EXPECT_EQ(platform::Cursor::Current(), w.mCursorSlot[2].hCursor);
    EXPECT_EQ(w.cursorMessages, 1);
    w.ChangeCursor(2);  // the same cursor: nothing sent
    EXPECT_EQ(w.cursorMessages, 1);

    // Setting the current slot refreshes the cursor at once.
    EXPECT_TRUE(w.SetCursorList(2, 5));
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::System(platform::IDC_HAND));
    EXPECT_EQ(w.cursorMessages, 2);
    EXPECT_EQ(w.mCursorSlot[2].nId, platform::IDC_HAND);
    // Slot 2 was the last user of the file cursor, so replacing it must release the cursor from
    // the store.
    EXPECT_TRUE(w.mCursorStore.empty());  // the file cursor is no longer held
}

TEST_F(CursorSlotTest, MouseOutsideTheClientKeepsTheSlot)
{
    w.SetCursorList(1, "POINT.CUR");
    mInput.mnMouseX = 801;
    w.ChangeCursor(1);
    // The request is dropped, not kept for later: the current slot stays 0 even after the mouse
    // comes back.
    EXPECT_EQ(w.mnCursorIndex, 0);
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::System(platform::IDC_ARROW));
    // A later set of the requested slot does not refresh the cursor either.
    w.SetCursorList(1, 3);
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::System(platform::IDC_ARROW));
    mInput.mnMouseX = 800;  // 800 counts as inside here
    mInput.mnMouseY = 600;
    w.ChangeCursor(1);
    EXPECT_EQ(w.mnCursorIndex, 1);
    // Slot 1 was given system cursor 3, the help cursor, while it was not current, and shows it
    // once it is chosen.
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::System(platform::IDC_HELP));
}

TEST_F(CursorSlotTest, MissingOrBrokenFilesLeaveTheSlotsCursorInForce)
{
    platform::Cursor* arrow = platform::Cursor::System(platform::IDC_ARROW);
    ASSERT_TRUE(w.SetCursorList(2, "POINT.CUR"));
    platform::Cursor* point = w.mCursorSlot[2].hCursor;
    w.ChangeCursor(2);
    ASSERT_EQ(platform::Cursor::Current(), point);

    // A bad file for the current slot and for others: each slot keeps what it had.
    ::testing::internal::CaptureStderr();
    // The result is true even for a bad file, so callers learn of the failure from the message on
    // stderr. The old cursor has to outlive the failed load, as it is the one being shown.
    EXPECT_TRUE(w.SetCursorList(2, "BROKEN.CUR"));
    EXPECT_TRUE(w.SetCursorList(4, "MISSING.CUR"));
    EXPECT_TRUE(w.SetCursorList(5, "BROKEN.CUR"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cursor BROKEN.CUR is missing or damaged; slot 2 keeps its cursor"), std::string::npos) << err;
    EXPECT_EQ(w.mCursorSlot[2].hCursor, point);
    EXPECT_STREQ(w.mCursorSlot[2].szName, "POINT.CUR");
    EXPECT_EQ(platform::Cursor::Current(), point);
    EXPECT_EQ(w.mCursorSlot[4].hCursor, arrow);
    // Slot 4 had no file before, so what it keeps is the system arrow from InitCursorList.
    EXPECT_EQ(w.mCursorSlot[4].nId, platform::IDC_ARROW);
    EXPECT_EQ(w.mCursorSlot[5].hCursor, arrow);

    // Later changes still work, to and from the slots that met a bad file.
    w.ChangeCursor(4);
    EXPECT_EQ(platform::Cursor::Current(), arrow);
    w.ChangeCursor(2);
    EXPECT_EQ(platform::Cursor::Current(), point);
    w.ChangeCursor(0);
    EXPECT_EQ(platform::Cursor::Current(), arrow);
}

TEST_F(CursorSlotTest, OutOfRangeSlotsAndIndexesChangeNothing)
{
    EXPECT_TRUE(w.SetCursorList(256, "POINT.CUR"));
    EXPECT_TRUE(w.SetCursorList(-1, "POINT.CUR"));
    // Slots run from 0 to 255. A rejected slot must not leave a loaded cursor in the store, where
    // no slot would ever release it.
    EXPECT_TRUE(w.mCursorStore.empty());
    // Index 16 lies past the end of the system cursor list, so slot 0 keeps the arrow.
    EXPECT_TRUE(w.SetCursorList(0, 16));
    EXPECT_TRUE(w.SetCursorList(0, -1));
    EXPECT_EQ(w.mCursorSlot[0].nId, platform::IDC_ARROW);
    w.ChangeCursor(256);
    w.ChangeCursor(-1);
    EXPECT_EQ(w.mnCursorIndex, 0);
}

TEST_F(CursorSlotTest, WindowSetCursorMessageLeavesTheCursorAlone)
{
    // Slot 0 is current, so the file cursor is shown at once. The system sends WM_SETCURSOR as the
    // mouse moves, and handling it with a default cursor would replace this one.
    w.SetCursorList(0, "POINT.CUR");
    platform::Cursor* shown = platform::Cursor::Current();
    EXPECT_EQ(w.WndProc(platform::WM_SETCURSOR, reinterpret_cast<uintptr_t>(w.GetHwnd()), 0), 0);
    EXPECT_EQ(platform::Cursor::Current(), shown);
}

}  // namespace
