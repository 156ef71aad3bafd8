// Checks against a real display, run by scripts/xvfb-check and
// scripts/bench-idle-cpu under Xvfb (skipped in the headless suite).
//
// A test screen (not the product's) moves a red bar over grey; the frames run
// through the real loop, presenter and display. Marker lines on stdout tell the
// script when the picture is ready for a screenshot:
//   KEVA-READY <name> <x> <y> <hex colour>   (a screen pixel and its expected colour)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Display.h"
#include "platform/FileIo.h"
#include "platform/InputState.h"
#include "platform/MessageQueue.h"
#include "platform/Presenter.h"
#include "platform/ByteStream.h"
#include "resources/CFileJoin.h"
#include "framework/CInput.h"
#include "shell/CMainWindow.h"
#include "shell/CRootFlow.h"
#include "tests/support/TestEnv.h"

namespace {

// Opaque colours in ARGB order: the top byte is alpha and Ready masks it off before printing.
constexpr uint32_t kGrey = 0xFF404040u;
constexpr uint32_t kRed = 0xFFFF0000u;
// The bar starts at x 0 and moves 8 pixels a step, so it reaches 400 after exactly 50 steps. At
// rest it covers x 400 to 439 and y 250 to 349.
constexpr int32_t kBarW = 40, kBarH = 100, kBarY = 250, kBarStop = 400;

// Counts what reaches the real presenter.
class CountingPresenter : public platform::Presenter {
public:
    // Takes ownership of the real presenter and passes the calls on to it, so the loop sees the
    // real kind, the real results and the real lost state.
    explicit CountingPresenter(std::unique_ptr<platform::Presenter> real) : mReal(std::move(real)) {}
    Kind GetKind() const override { return mReal->GetKind(); }
    // Records the area in pixels before forwarding, so a failed present is counted too.
    // Overlapping rectangles would be added up twice. A renderer presenter is booked as the whole
    // picture whatever the list says, 800 x 600 = 480000.
    bool PresentRects(const uint32_t* p, int32_t w, int32_t h, const platform::Rect* r, size_t n) override
    {
        int64_t area = 0;
        for (size_t i = 0; i < n; ++i) area += int64_t(r[i].Width()) * r[i].Height();
        if (GetKind() == Kind::kRenderer) area = int64_t(w) * h;  // the renderer shows it all
        areas.push_back(area);
        return mReal->PresentRects(p, w, h, r, n);
    }
    bool PresentFrame(const uint32_t* p, int32_t w, int32_t h) override
    {
        areas.push_back(int64_t(w) * h);
        return mReal->PresentFrame(p, w, h);
    }
    bool IsLost() const override { return mReal->IsLost(); }
    bool Recover() override { return mReal->Recover(); }
    void WindowChanged() override { mReal->WindowChanged(); }
    std::vector<int64_t> areas;

private:
    std::unique_ptr<platform::Presenter> mReal;
};

// Replaces the game's move and draw steps with one moving bar and leaves the rest of the frame to
// CMainWindow. The two steps share barX and the dirty region: MoveFlow marks what changed,
// DrawFlow repaints what was marked.
class BarWindow : public CMainWindow {
public:
    int32_t barX = 0;
    int paints = 0;
    bool HasCurrentScreen() const override { return false; }
    intptr_t OnPaint(uintptr_t wParam) override
    {
        ++paints;
        return CMainWindow::OnPaint(wParam);
    }
    // Marks the old place before barX changes and the new place after it. Without the first
    // rectangle the bar would leave a red trail, without the second its leading edge would not
    // appear. DIBINCLRECT includes its last row and column, hence the - 1: at barX 0 the bar
    // covers x 0 to 39.
    void MoveFlow() override
    {
        if (barX >= kBarStop || !mpDirtyRgn) return;
        DIBINCLRECT old{barX, kBarY, barX + kBarW - 1, kBarY + kBarH - 1};
        mpDirtyRgn->AddRect(&old);
        barX += 8;
        DIBINCLRECT now{barX, kBarY, barX + kBarW - 1, kBarY + kBarH - 1};
        mpDirtyRgn->AddRect(&now);
    }
    void DrawFlow() override
    {
        // As the screens do: redraw only the changed regions.
        if (!mpDirtyRgn || !mpDirtyRgn->mpRgnData) return;
        CDIBImage* img = mpDirtyRgn->mpImage;
        // Fills the whole rectangle grey first, then the part of the bar inside it. The rectangles
        // here exclude right and bottom, unlike those given to AddRect. With barX 8 and a
        // rectangle spanning x 0 to 48, l is 8 and rr is 48, so 40 red columns follow 8 grey ones.
        for (const DIBRECT& r : mpDirtyRgn->mpRgnData->rects) {
            img->FillBox(kGrey, r.left, r.top, r.right - r.left, r.bottom - r.top);
            const int32_t l = std::max(r.left, barX), t = std::max(r.top, kBarY);
            const int32_t rr = std::min(r.right, barX + kBarW), b = std::min(r.bottom, kBarY + kBarH);
            // The test skips rectangles the bar does not touch, where the width or height would
            // come out zero or negative.
            if (l < rr && t < b) img->FillBox(kRed, l, t, rr - l, b - t);
        }
    }
};

// The scripts ask for the X11 video driver on their Xvfb display; every other
// run (the headless suite, a plain run on a desktop) skips these checks.
bool OnDisplay()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return std::getenv("DISPLAY") && driver && std::string(driver) == "x11";
}

// Runs the loop (one message a pass, then a frame) for `ms` of real time.
void RunLoop(CMainWindow& w, uint32_t ms)
{
    auto& queue = platform::MessageQueue::Instance();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        platform::Message m;
        // Messages without a window and WM_QUIT are taken off the queue and dropped, so a quit
        // does not end the run early. The deadline is checked between passes, so a slow OnIdle can
        // overrun it.
        if (queue.PeekOne(m) && m.window && m.message != platform::WM_QUIT) queue.Dispatch(m);
        w.OnIdle();
    }
}

void Ready(const char* name, int32_t x, int32_t y, uint32_t argb)
{
    std::printf("KEVA-READY %s %d %d %06X\n", name, x, y, argb & 0xFFFFFFu);
    // Output to a pipe or file is block buffered; without the flush the script could get the
    // marker after the time for its screenshot has passed.
    std::fflush(stdout);
}

// Holds the window and the services it points to. The window gets plain addresses of the other
// members, so they have to be detached before anything here is destroyed.
struct Rig {
    BarWindow w;
    CDIBDirtyRgn rgn;
    CInput input;
    CRootFlow flow;
    CountingPresenter* counter = nullptr;

    bool Start(bool renderer)
    {
        if (!w.CreateWnd("frame check", "GAMECLASS", platform::WS_POPUP | platform::WS_CAPTION, 0, 0, 800, 600,
                         nullptr, nullptr, 107, 107))
            return false;
        w.GetHwnd()->Show();
        if (!rgn.Initialize()) return false;
        input.Initialize(w.GetHwnd(), nullptr);
        w.mpDirtyRgn = &rgn;
        w.mpInput = &input;
        w.mpRootFlow = &flow;
        w.mbRunning = 1;
        w.mbD3D = renderer ? 1 : 0;
        gbAlphaFlip = false;  // the setting's default once "Novel.ini" is read
        auto real = renderer ? platform::Presenter::CreateRendererPresenter(w.GetHwnd())
                             : platform::Presenter::CreateRectPresenter(w.GetHwnd());
        if (!real) return false;
        auto c = std::make_shared<CountingPresenter>(std::move(real));
        // Borrowed pointer for reading the areas; the shared pointer in w.mpPresenter keeps the
        // object alive.
        counter = c.get();
        w.mpPresenter = c;
        // Marks the whole picture, so the first frame paints the grey background everywhere. Later
        // frames add just the bar's places.
        rgn.AddAll();
        w.mnFrameStart = platform::NowMs();
        return true;
    }
    ~Rig()
    {
        // Detaches the borrowed objects first, so neither ReleaseFrame nor the window's own
        // destructor can reach them. A file source set by a test may already be gone by now, so
        // its pointer is overwritten and not followed.
        w.mpDirtyRgn = nullptr;
        w.mpInput = nullptr;
        w.mpRootFlow = nullptr;
        w.mpFileJoin[0] = nullptr;
        w.ReleaseFrame();
    }
};

void MovingBar(bool renderer)
{
    if (!OnDisplay()) GTEST_SKIP() << "needs an X display with SDL_VIDEODRIVER=x11 (scripts/xvfb-check)";
    Rig rig;
    ASSERT_TRUE(rig.Start(renderer));
    RunLoop(rig.w, 2500);
    ASSERT_EQ(rig.w.barX, kBarStop);
    // After the first whole frame, the rectangle path presents only the bar's
    // old and new places; the renderer path presents whole frames.
    ASSERT_GT(rig.counter->areas.size(), 30u);
    for (size_t i = 2; i < 40; ++i) {
        if (renderer) EXPECT_EQ(rig.counter->areas[i], 800 * 600) << i;
        else EXPECT_LE(rig.counter->areas[i], int64_t(kBarW + 16) * kBarH) << i;
    }
    const char* tag = renderer ? "renderer" : "rects";
    std::string bar = std::string(tag) + "-bar", grey = std::string(tag) + "-grey";
    const platform::Rect client = rig.w.GetHwnd()->GetClientRect();  // a window manager may have moved it
    Ready(bar.c_str(), client.left + kBarStop + kBarW / 2, client.top + kBarY + kBarH / 2, kRed);
    Ready(grey.c_str(), client.left + 100, client.top + 100, kGrey);
    RunLoop(rig.w, 3000);  // screenshot time

    // Alt+Enter (scripted keys, real display): full screen with bars around
    // the picture when the display has no 800 x 600 mode.
    platform::FakeInputState keys;
    keys.MoveTo(400, 300);
    platform::FakeScope fakes;
    fakes.Use(keys);
    rig.w.mbAltAndEnter = 1;
    rig.input.mnEnableTime = platform::NowMs() - 1000;
    keys.Press(VK_LMENU);
    keys.Press(VK_RETURN);
    RunLoop(rig.w, 200);
    keys.LiftAll();
    EXPECT_EQ(rig.w.mbFullScreen, 1);
    RunLoop(rig.w, 1500);
    const platform::Viewport v = platform::GetDisplay().GetViewport(rig.w.GetHwnd());
    EXPECT_TRUE(platform::GetDisplay().IsFullScreen(rig.w.GetHwnd()));
    const platform::Rect full = rig.w.GetHwnd()->GetClientRect();
    const int32_t sx = full.left + v.picture.left + (kBarStop + kBarW / 2) * v.picture.Width() / 800;
    const int32_t sy = full.top + v.picture.top + (kBarY + kBarH / 2) * v.picture.Height() / 600;
    std::string fullName = std::string(tag) + "-full-bar";
    Ready(fullName.c_str(), sx, sy, kRed);
    if (v.picture.top > 0) {
        std::string edge = std::string(tag) + "-full-edge";
        Ready(edge.c_str(), full.left + 5, full.top + v.picture.top / 2, 0);
    }
    RunLoop(rig.w, 3000);

    // And back to the window.
    keys.Press(VK_RMENU);
    keys.Press(VK_RETURN);
    RunLoop(rig.w, 200);
    keys.LiftAll();
    EXPECT_EQ(rig.w.mbFullScreen, 0);
    RunLoop(rig.w, 500);
    EXPECT_FALSE(platform::GetDisplay().IsFullScreen(rig.w.GetHwnd()));
    fakes.Restore();
}

TEST(FrameXvfb, MovingBarOnTheRectanglePath) { MovingBar(false); }
TEST(FrameXvfb, MovingBarOnTheRendererPath) { MovingBar(true); }

TEST(FrameXvfb, CursorFileSwitchesTheCursor)
{
    if (!OnDisplay()) GTEST_SKIP() << "needs an X display with SDL_VIDEODRIVER=x11 (scripts/xvfb-check)";
    Rig rig;
    ASSERT_TRUE(rig.Start(false));
    // A 32 x 32 two-colour cursor file.
    std::vector<uint8_t> cur;
    {
        std::vector<uint8_t> pic;
        ByteWriter p(pic);
        p.U32(40);
        p.I32(32);
        p.I32(64);
        p.U16(1);
        p.U16(1);
        p.Zeros(24);
        p.U32(0);
        p.U32(0x00FFFFFF);
        for (int y = 0; y < 32; ++y) p.U32(0xAAAAAAAAu);
        for (int y = 0; y < 32; ++y) p.U32(0);
        ByteWriter o(cur);
        o.U16(0);
        o.U16(2);
        o.U16(1);
        o.U8(32);
        o.U8(32);
        o.U8(2);
        o.U8(0);
        o.U16(16);
        o.U16(16);
        o.U32(uint32_t(pic.size()));
        o.U32(22);
        o.Bytes(pic.data(), pic.size());
    }
    std::string root = keva_test::MakeTempDir("xvfb-cursor");
    platform::MakeDirectory(root + "/DATA");
    keva_test::WriteFileBytes(root + "/DATA/CHECK.CUR", std::string(cur.begin(), cur.end()));
    CFileJoin join;
    ASSERT_TRUE(join.Initialize((root + "/").c_str(), "DATA", ".DAT"));
    rig.w.mpFileJoin[0] = &join;
    rig.input.mnMouseX = 10;
    rig.input.mnMouseY = 10;
    rig.w.InitCursorList();
    rig.w.SetCursorList(0, "CHECK.CUR");
    ASSERT_NE(rig.w.mCursorSlot[0].hCursor, nullptr);
    EXPECT_EQ(platform::Cursor::Current(), rig.w.mCursorSlot[0].hCursor);
    RunLoop(rig.w, 500);
    rig.w.ChangeCursor(0);
    rig.w.SetCursorList(1, 5);
    rig.w.ChangeCursor(1);
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::System(platform::IDC_HAND));
    RunLoop(rig.w, 300);
}

// An idle window: the picture does not change; the loop must wait, not spin.
TEST(FrameXvfb, IdleWindowCpu)
{
    if (!OnDisplay()) GTEST_SKIP() << "needs an X display with SDL_VIDEODRIVER=x11 (scripts/bench-idle-cpu)";
    const bool renderer = std::getenv("KEVA_IDLE_RENDERER") != nullptr;
    Rig rig;
    ASSERT_TRUE(rig.Start(renderer));
    rig.w.barX = kBarStop;  // nothing moves
    RunLoop(rig.w, 1000);
    const std::clock_t c0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    RunLoop(rig.w, 10000);
    const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("KEVA-IDLE %s cpu %.3f s wall %.3f s share %.2f %% (%zu presents, %d paints)\n",
                renderer ? "renderer" : "rects", cpu, wall, 100.0 * cpu / wall, rig.counter->areas.size(), rig.w.paints);
    std::fflush(stdout);
    EXPECT_LT(cpu / wall, 0.05);
}

}  // namespace
